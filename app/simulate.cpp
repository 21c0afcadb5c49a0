#include "app/simulate.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_check.h"
#include "app/game_app.h"
#include "app/sim_bot.h"
#include "board/inventory.h"
#include "board/start_line.h"
#include "board/turbo.h"
#include "core/game_store.h"
#include "core/management_app.h"
#include "core/threaded_job.h"
#include "core/wall_clock.h"
#include "platform/ad_sdk.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "services/norvane_ads.h"

extern char** environ;

namespace motos {
namespace {

constexpr double kStep = 1.0 / 60.0;
// The first start's date: a Monday morning, fixed so runs repeat.
const UtcTime kFirstStart = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + std::chrono::hours{8};

// Program-wide values go back to a fresh process's.
void NewProcess() {
  Program() = ProgramState();
  Program().final_letters.Clear();
  Program().money_letters.Clear();
  Program().money_letters_total.Clear();
  Program().money_persec_letters.Clear();
  // The board's and the turbo's state go with each stay's engine.
}

SimRow ReadRow(const std::string& style, int minute) {
  SimRow r;
  r.style = style;
  r.minute = minute;
  r.playing = true;
  ManagementApp* app = FindManagementApp();
  ProgramState& p = Program();
  r.balance = FormatMoney(p.money_letters);
  r.total = FormatMoney(p.money_letters_total);
  r.income = FormatMoney(p.money_persec_letters);
  r.balance_log10 = MoneyLog10(p.money_letters);
  r.total_log10 = MoneyLog10(p.money_letters_total);
  r.income_log10 = MoneyLog10(p.money_persec_letters);
  if (!app) return r;
  r.highest_model = app->unlock_motos;
  for (size_t i = 1; i <= app->list_motos.size(); ++i) {
    int s = ValueOr(app->moto_status, MotoKey(static_cast<int>(i), "Status"), 0);
    if (s >= 2) ++r.models_unlocked;
  }
  r.level = app->level;
  r.screws = app->screws_save;
  r.wheels = app->wheels_save;
  if (StartLine* line = FindStartLine()) r.riders = line->running_motos;
  r.turbo_s = app->turbo_time;
  return r;
}

std::string HoursText(double s) {
  if (s < 0) return "-";
  long t = std::lround(s);
  char b[32];
  std::snprintf(b, sizeof b, "%ld:%02ld:%02ld", t / 3600, t / 60 % 60, t % 60);
  return b;
}

struct Tracker {
  SimSummary sum;
  double best_income = -2;
  int best_model = 0;
  int flat_minutes = 0;
  int reached = 0;  // the highest model seen, frame by frame
  void Minute(const SimRow& r) {
    if (!r.playing) return;
    bool rose = r.income_log10 > best_income + 1e-9 || r.highest_model > best_model;
    best_income = std::max(best_income, r.income_log10);
    best_model = std::max(best_model, r.highest_model);
    if (rose) {
      flat_minutes = 0;
      return;
    }
    if (++flat_minutes == 10) {
      ++sum.stalls;
      if (!sum.first_stall_model) sum.first_stall_model = r.highest_model;
    }
    sum.longest_stall = std::max(sum.longest_stall, flat_minutes);
  }
};

}  // namespace

SimSummary Simulate(const SimOptions& o, std::vector<SimRow>* rows) {
  auto wall_start = std::chrono::steady_clock::now();
  BotHabits habits = BotHabits::For(o.style);
  Tracker track;
  track.sum.style = o.style;
  track.sum.reach.assign(SimMilestones().size(), -1);
  std::error_code ec;
  std::filesystem::remove_all(o.work_dir, ec);
  std::filesystem::create_directories(o.work_dir, ec);
  SetLogToStderr(false);
  SetLogFile(o.work_dir + "/motos.log");
  // The money jobs' results do not depend on their thread: the bot spares the start-ups.
  ThreadedJob::SetRunInline(true);

  const double end = o.hours * 3600;
  double now = 0;          // game-clock seconds since the first start
  double played = 0;       // seconds spent in the game
  double welcomed_at = -1; // when the introduction ended
  int next_minute = 0;
  SimRow last;  // a new game's counters until the game first shows its own
  last.style = o.style;
  last.balance = last.total = last.income = "0";
  SetWallClock([&now] { return kFirstStart + std::chrono::seconds(static_cast<long long>(now)); });
  auto minute_due = [&](SimRow row) {
    while (next_minute * 60.0 <= now + 1e-9 && next_minute * 60.0 <= end) {
      row.minute = next_minute;
      track.Minute(row);
      if (rows) rows->push_back(row);
      ++next_minute;
      if (o.progress) o.progress(std::min(1.0, now / end));
    }
  };

  for (int visit = 0; now < end - 1e-6; ++visit) {
    NewProcess();
    EngineOptions eo;
    eo.headless = true;
    eo.seed = o.seed * 1000003u + static_cast<unsigned>(visit);
    eo.seed_given = true;
    eo.data_dir = o.work_dir;
    eo.data_root = o.data_root;
    eo.device.language = "en";
    {
      Engine engine(eo);
      HeadlessBackend backend;
      engine.SetBackend(&backend);
      AdSdk::Instance().SetVideoPolicy(AdVideoPolicy::kWatch);
      BeforeFirstSceneLoaded(o.work_dir);
      std::string err;
      if (!engine.LoadScene("Loading", &err)) {
        Log("simulate: cannot start: " + err);
        break;
      }
      NorvaneAds::Create();
      AfterFirstSceneLoaded();
      SimBot bot(engine, habits);
      double stay = habits.visit_minutes < 0 ? end - now : std::min(habits.visit_minutes * 60, end - now);
      double leave = now + stay;
      while (now < leave - 1e-9 && !engine.quitting()) {
        bot.Step();
        engine.Frame(kStep);
        now += kStep;
        played += kStep;
        ManagementApp* app = FindManagementApp();
        // The introduction plays first; the player's clock starts when it ends.
        if (app && welcomed_at < 0 && app->Guide("Welcome") == 1) welcomed_at = played;
        if (app && app->unlock_motos > track.reached) {
          track.reached = app->unlock_motos;
          if (track.sum.first_new_model_s < 0 && app->unlock_motos >= 2)
            track.sum.first_new_model_s = played - std::max(0.0, welcomed_at);
          for (size_t i = 0; i < SimMilestones().size(); ++i)
            if (track.sum.reach[i] < 0 && app->unlock_motos >= SimMilestones()[i]) track.sum.reach[i] = now;
        }
        if (next_minute * 60.0 <= now + 1e-9) {
          // While the game is still loading, the counters are those it left with.
          if (FindManagementApp()) last = ReadRow(o.style, next_minute);
          last.playing = true;
          minute_due(last);
        }
      }
      track.sum.taps += bot.taps;
      track.sum.drags += bot.drags;
      track.sum.purchases += bot.purchases;
      // Leaving: the app quits as a phone closes it, and saves.
      if (FindManagementApp()) last = ReadRow(o.style, next_minute);
      engine.Quit(0);
      engine.Run();
    }
    GameStore().Close();
    if (habits.away_minutes <= 0) break;
    double away = std::min(habits.away_minutes * 60, end - now);
    SimRow gone = last;
    gone.playing = false;
    gone.riders = 0;
    double back = now + away;
    while (now < back - 1e-9) {
      now = std::min(back, next_minute * 60.0);
      minute_due(gone);
      if (next_minute * 60.0 > back) now = back;
    }
  }
  SetWallClock(nullptr);
  ThreadedJob::SetRunInline(false);
  SetLogFile("");
  track.sum.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  return track.sum;
}

std::string SimCsv(const std::vector<SimRow>& rows) {
  std::ostringstream o;
  o << "style,minute,playing,highest_model,models_unlocked,balance,balance_log10,total,total_log10,"
       "income_per_s,income_log10,level,screws,wheels,riders,turbo_s\n";
  char b[64];
  auto num = [&](double v) {
    std::snprintf(b, sizeof b, "%.3f", v);
    return std::string(b);
  };
  for (auto& r : rows)
    o << r.style << ',' << r.minute << ',' << (r.playing ? 1 : 0) << ',' << r.highest_model << ','
      << r.models_unlocked << ',' << r.balance << ',' << num(r.balance_log10) << ',' << r.total << ','
      << num(r.total_log10) << ',' << r.income << ',' << num(r.income_log10) << ',' << r.level << ',' << r.screws
      << ',' << r.wheels << ',' << r.riders << ',' << num(r.turbo_s) << '\n';
  return o.str();
}

std::string SimSummaryTable(const std::vector<SimSummary>& all) {
  std::ostringstream o;
  char b[256];
  std::snprintf(b, sizeof b, "%-8s %9s", "style", "Moto2");
  o << b;
  for (int m : SimMilestones()) {
    std::snprintf(b, sizeof b, " %9s", ("Moto" + std::to_string(m)).c_str());
    o << b;
  }
  o << "  stalls  longest  first stall at\n";
  for (auto& s : all) {
    std::snprintf(b, sizeof b, "%-8s %9s", s.style.c_str(),
                  s.first_new_model_s < 0 ? "-" : (std::to_string(std::lround(s.first_new_model_s)) + " s").c_str());
    o << b;
    for (double t : s.reach) {
      std::snprintf(b, sizeof b, " %9s", HoursText(t).c_str());
      o << b;
    }
    std::snprintf(b, sizeof b, "  %6d  %4d min  %s\n", s.stalls, s.longest_stall,
                  s.first_stall_model ? ("Moto" + std::to_string(s.first_stall_model)).c_str() : "-");
    o << b;
  }
  return o.str();
}

const char* SimulateHelp() {
  return R"(usage: motos simulate --hours H --seed S --out DIR [--style STYLE[,STYLE...]]

A player bot plays the real game headless, with a player's taps and drags,
for H hours of the game's clock, and writes in DIR:
  progress.csv   one row per style and game minute: style, minute, playing,
                 highest model, models for sale, balance and lifetime total
                 (letter money and base-10 exponent), income per second,
                 level, screws, wheels, riders, turbo seconds
  progress.png   money (log scale) and the highest model over time, one line
                 per style (drawn by tools/plot_progress.py with matplotlib)
  game-STYLE/    the bot's player folder: save, log
and prints a summary: seconds from the introduction's end to Moto2, game
time to Moto5, Moto10, Moto20, Moto30, Moto42, and the stalls (10 playing
minutes without a rise of income per second or of the highest model).

  --hours H     game-clock hours per style (default 8; fractions allowed)
  --seed S      seed of the run: the same seed gives the same rows (default 1)
  --out DIR     the folder for the files (needed)
  --style S     active (plays without a break), casual (15 minutes every two
                hours), idle (4 minutes every four hours); a comma list, or
                all (default)
  --no-plot     write the CSV only
)";
}

namespace {

// Runs the plotting script without a shell, so no folder name can become a command.
int Plot(const std::string& script, const std::string& csv, const std::string& png) {
  // Debian's own interpreter first: it is the one python3-matplotlib serves.
  std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  std::vector<std::string> a{python, script, csv, png};
  std::vector<char*> argv;
  for (auto& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, a[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgressBar {
 public:
  ProgressBar(std::string label) : label_(std::move(label)), tty_(isatty(2)) {}
  void Show(double share) {
    int tenth = static_cast<int>(share * 10);
    int cells = static_cast<int>(share * 30);
    if (tty_) {
      if (cells == cells_) return;
      cells_ = cells;
      std::fprintf(stderr, "\r%-7s [%-30s] %3d%%", label_.c_str(), std::string(cells, '#').c_str(),
                   static_cast<int>(share * 100));
      std::fflush(stderr);
    } else if (tenth != tenth_) {
      tenth_ = tenth;
      std::fprintf(stderr, "%s: %d%%\n", label_.c_str(), tenth * 10);
    }
  }
  void Done(double wall) {
    if (tty_) std::fprintf(stderr, "\r%-7s [%-30s] 100%% (%.1f s)\n", label_.c_str(), std::string(30, '#').c_str(), wall);
  }

 private:
  std::string label_;
  bool tty_;
  int cells_ = -1, tenth_ = -1;
};

}  // namespace

int RunSimulateCommand(const std::vector<std::string>& args) {
  double hours = 8;
  unsigned seed = 1;
  std::string out;
  std::string styles = "all";
  bool plot = true;
  auto fail = [](const std::string& m) {
    std::fprintf(stderr, "motos simulate: %s (see motos simulate --help)\n", m.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string v = i + 1 < args.size() ? args[i + 1] : "";
    double d;
    if (a == "--help" || a == "-h") {
      std::fputs(SimulateHelp(), stdout);
      return 0;
    } else if (a == "--headless") {
      // Always headless; ./run play adds it.
    } else if (a == "--no-plot") {
      plot = false;
    } else if (a == "--hours") {
      if (!ParseFiniteNumber(v, &d) || d <= 0 || d > 24 * 365) return fail("--hours needs a number of hours above 0 (got '" + v + "')");
      hours = d, ++i;
    } else if (a == "--seed") {
      if (!ParseFiniteNumber(v, &d) || d < 0 || d > 4294967295.0 || d != std::floor(d))
        return fail("--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      seed = static_cast<unsigned>(d), ++i;
    } else if (a == "--out") {
      if (v.empty()) return fail("--out needs a folder");
      out = v, ++i;
    } else if (a == "--style") {
      if (v.empty()) return fail("--style needs active, casual, idle or all");
      styles = v, ++i;
    } else {
      return fail("unknown flag '" + a + "'");
    }
  }
  if (out.empty()) return fail("--out DIR is needed");
  std::vector<std::string> list;
  if (styles == "all") {
    list = BotHabits::Styles();
  } else {
    std::stringstream ss(styles);
    for (std::string s; std::getline(ss, s, ',');) {
      if (BotHabits::For(s).style.empty()) return fail("unknown style '" + s + "' (active, casual, idle or all)");
      list.push_back(s);
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "motos simulate: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  std::string data_root;
  if (const char* root = std::getenv("MOTOS_DATA_ROOT"); root && *root) data_root = root;

  // A broken install stops here, before hours of play on defaults.
  if (auto problem = CheckGameData(data_root.empty() ? std::string(MOTOS_DATA_DIR) : data_root)) {
    std::fprintf(stderr, "motos simulate: the game's files are damaged: %s\n", problem->c_str());
    return kExitBadGameData;
  }
  std::vector<SimRow> rows;
  std::vector<SimSummary> sums;
  for (auto& style : list) {
    ProgressBar bar(style);
    SimOptions o;
    o.hours = hours;
    o.seed = seed;
    o.style = style;
    o.work_dir = (std::filesystem::path(out) / ("game-" + style)).string();
    o.data_root = data_root;
    o.progress = [&bar](double share) { bar.Show(share); };
    sums.push_back(Simulate(o, &rows));
    bar.Done(sums.back().wall_seconds);
  }
  std::string csv = (std::filesystem::path(out) / "progress.csv").string();
  {
    std::ofstream f(csv, std::ios::trunc);
    f << SimCsv(rows);
    if (!f) {
      std::fprintf(stderr, "motos simulate: cannot write %s\n", csv.c_str());
      return 1;
    }
  }
  std::printf("%s", SimSummaryTable(sums).c_str());
  for (auto& s : sums)
    std::printf("%s: %.2f s of wall time per simulated hour; %lld taps, %lld drags, %lld purchases\n",
                s.style.c_str(), s.wall_seconds / hours, s.taps, s.drags, s.purchases);
  std::printf("wrote %s\n", csv.c_str());
  if (!plot) return 0;
  std::filesystem::path root = data_root.empty() ? std::filesystem::path(MOTOS_DATA_DIR) : std::filesystem::path(data_root);
  std::string script = (root.parent_path() / "tools" / "plot_progress.py").string();
  std::string png = (std::filesystem::path(out) / "progress.png").string();
  int rc = Plot(script, csv, png);
  if (rc != 0) {
    std::fprintf(stderr,
                 "motos simulate: progress.png not drawn (python3 %s failed; it needs python3-matplotlib); "
                 "the CSV is written\n",
                 script.c_str());
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}

}  // namespace motos
