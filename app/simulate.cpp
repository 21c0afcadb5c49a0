/*
 * Plays the game headless with a bot, measures how fast it advances, and serves the simulate
 * command around that. RunSimulateCommand reads the flags, checks the data folders and then either
 * hands a range of seeds to RunSweep or plays each style here through Simulate. Simulate steps a
 * SimBot and an Engine frame by frame on a made-up clock, visit after visit, while a Tracker looks
 * for stalls; it yields a SimRow per game minute and a SimSummary per run. A sweep reads the CSV
 * text made here back from its child runs, so writer and reader must agree.
 */
#include "app/simulate.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/data_check.h"
#include "app/game_app.h"
#include "app/sim_bot.h"
#include "app/sim_sweep.h"
#include "board/inventory.h"
#include "board/start_line.h"
#include "board/turbo.h"
#include "core/game_store.h"
#include "core/income_ledger.h"
#include "core/management_app.h"
#include "core/threaded_job.h"
#include "core/wall_clock.h"
#include "platform/ad_sdk.h"
#include "platform/backend.h"
#include "platform/engine.h"
#include "platform/input_script.h"
#include "platform/log.h"
#include "platform/pref_store.h"
#include "services/norvane_ads.h"

extern char** environ;

namespace motos {
namespace {

// One frame of game time. The loop in Simulate adds it per frame and does not wait for real time,
// so an hour of play is 216000 frames at whatever speed the machine manages.
constexpr double kStep = 1.0 / 60.0;
// The first start's date: a Monday morning, fixed so runs repeat.
const UtcTime kFirstStart = std::chrono::sys_days{std::chrono::year{2027} / 1 / 4} + std::chrono::hours{8};

// Program-wide values go back to a fresh process's.
void NewProcess() {
  // Each visit stands for a new start of the app although the process goes on, so what the last
  // stay left in Program() is wiped by hand. A program-wide value added to the game later needs
  // the same, or it leaks into the next visit.
  Program() = ProgramState();
  Program().final_letters.Clear();
  Program().money_letters.Clear();
  Program().money_letters_total.Clear();
  Program().money_persec_letters.Clear();
  // The board's and the turbo's state go with each stay's engine.
}

// Reads the counters as they are now. The money fields come from Program() and are filled in
// either case; without a ManagementApp, as while loading, the rest keep SimRow's defaults.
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
    if (ToMotoStatus(s) >= MotoStatus::kMoney) ++r.models_unlocked;  // for sale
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

// Watches one run for stalls and carries the summary being built. best_income starts at -2, below
// the -1 that stands for no money, so the first playing minute counts as a rise. reached is
// separate from best_model because Simulate updates it on each frame to time the milestones.
struct Tracker {
  SimSummary sum;
  double best_income = -2;
  int best_model = 0;
  int flat_minutes = 0;
  int reached = 0;  // the highest model seen, frame by frame
  void Minute(const SimRow& r) {
    // Minutes away are skipped and do not reset the count, so a flat spell can run on from one
    // visit into the next.
    if (!r.playing) return;
    // Compared with the best so far, not with the last minute: income that drops and comes back to
    // its old height is no rise.
    bool rose = r.income_log10 > best_income + 1e-9 || r.highest_model > best_model;
    best_income = std::max(best_income, r.income_log10);
    best_model = std::max(best_model, r.highest_model);
    if (rose) {
      flat_minutes = 0;
      return;
    }
    // The test for exactly 10 counts a long spell once: 25 flat minutes make one stall and set
    // longest_stall to 25. Shorter spells go into longest_stall only, so 7 flat minutes can show
    // there with no stall.
    if (++flat_minutes == 10) {
      ++sum.stalls;
      if (!sum.first_stall_model) sum.first_stall_model = r.highest_model;
    }
    sum.longest_stall = std::max(sum.longest_stall, flat_minutes);
  }
};

}  // namespace

// Plays one game from a new start up to o.hours of game clock; rows may be null when the minutes
// are not wanted. It wipes work_dir and swaps the program-wide clock, job and disk settings for
// its own until it ends, so two calls must not overlap. An unknown style is played as active but
// reported under the name given.
SimSummary Simulate(const SimOptions& o, std::vector<SimRow>* rows) {
  auto wall_start = std::chrono::steady_clock::now();
  BotHabits habits;
  std::string why;
  if (!BotHabits::Parse(o.style, &habits, &why)) habits = BotHabits::For("active");
  if (o.video_cap >= 0) habits.videos_per_stay = o.video_cap;
  Tracker track;
  track.sum.style = o.style;
  track.sum.seed = o.seed;
  track.sum.hours = o.hours;
  // The ledger is program-wide and still holds the previous style's income when several are played
  // in one process.
  Income().Clear();
  track.sum.reach.assign(SimMilestones().size(), -1);
  std::error_code ec;
  std::filesystem::remove_all(o.work_dir, ec);
  std::filesystem::create_directories(o.work_dir, ec);
  SetLogToStderr(false);
  SetLogFile(o.work_dir + "/motos.log");
  // The money jobs' results do not depend on their thread: the bot spares the start-ups.
  ThreadedJob::RunInPlace(true);
  // The bot's folder is scratch: its saves (hundreds an hour) need not wait for the disk.
  PrefStore::SetWaitForDisk(false);

  const double end = o.hours * 3600;
  double now = 0;          // game-clock seconds since the first start
  double played = 0;       // seconds spent in the game
  double welcomed_at = -1; // when the introduction ended
  int next_minute = 0;
  SimRow last;  // a new game's counters until the game first shows its own
  last.style = o.style;
  last.balance = last.total = last.income = "0";
  // The lambda reads now by reference, so the game's date follows the simulated time, in whole
  // seconds, with no further calls.
  SetWallClock([&now] { return kFirstStart + std::chrono::seconds(static_cast<long long>(now)); });
  // Emits a row for each minute mark passed, which leaves no gaps when the clock jumps. The small
  // tolerance absorbs the rounding of adding 1/60 many times, and no minute after end is written:
  // 8 hours stop at minute 480.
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
    // Each visit gets a seed of its own, yet the same one when the run is repeated: seed 2 on
    // visit 3 gives 2 * 1000003 + 3 = 2000009. The unsigned product may wrap, which only picks
    // another value.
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
      // A failure leaves the visit loop altogether, so the summary then covers only what was
      // played before. The resets after the loop still run.
      if (!engine.LoadScene("Loading", &err)) {
        Log("simulate: cannot start: " + err);
        break;
      }
      NorvaneAds::Create();
      AfterFirstSceneLoaded();
      SimBot bot(engine, habits);
      // -1 marks that there is no earlier value to compare with. It is set anew on each visit, so
      // what the save brings back is not counted as earned.
      int screws = -1, wheels = -1;  // the counters a frame ago, once the game shows them
      double stay = habits.visit_minutes < 0 ? end - now : std::min(habits.visit_minutes * 60, end - now);
      double leave = now + stay;
      while (now < leave - 1e-9 && !engine.quitting()) {
        bot.Step();
        engine.Frame(kStep);
        now += kStep;
        played += kStep;
        ManagementApp* app = FindManagementApp();
        if (app && app->Guide(GuideStep::kWelcome) != 1) {
          screws = wheels = -1;  // the introduction shows counters of its own
        } else if (app) {
          // Earned and spent, from the counters' moves frame by frame.
          if (screws >= 0) {
            // Each frame's net move goes to one side: 120 to 100 adds 20 to spent. A gain and a
            // cost within one frame show only as their difference.
            int d = app->screws_save - screws;
            (d > 0 ? track.sum.screws_earned : track.sum.screws_spent) += std::abs(d);
            int w = app->wheels_save - wheels;
            (w > 0 ? track.sum.wheels_earned : track.sum.wheels_spent) += std::abs(w);
          }
          screws = app->screws_save;
          wheels = app->wheels_save;
        }
        // The introduction plays first; the player's clock starts when it ends.
        if (app && welcomed_at < 0 && app->Guide(GuideStep::kWelcome) == 1) {
          // Taken from played, not now, because first_new_model_s counts time in the game only.
          welcomed_at = played;
          Income().Clear();  // the introduction's riders pay a show of their own
        }
        // Checked on each frame, not each minute, so milestone times are exact to a frame. reached
        // outlives the visits, so models loaded from the save do not count again.
        if (app && app->unlock_motos > track.reached) {
          track.reached = app->unlock_motos;
          if (track.sum.first_new_model_s < 0 && app->unlock_motos >= 2)
            track.sum.first_new_model_s = played - std::max(0.0, welcomed_at);
          // Goes through the whole list because the model may jump past several milestones at
          // once. These times are on the game clock and include time away, unlike
          // first_new_model_s.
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
      track.sum.videos += bot.videos;
      track.sum.sprints += bot.sprints;
      // Leaving: the app quits as a phone closes it, and saves.
      if (FindManagementApp()) last = ReadRow(o.style, next_minute);
      engine.Quit(0);
      engine.Run();
    }
    GameStore().Close();
    // No time away means no further visit, so the run ends with this stay.
    if (habits.away_minutes <= 0) break;
    double away = std::min(habits.away_minutes * 60, end - now);
    // The minutes away repeat the last counters with no riders and playing off, which makes
    // Tracker ignore them.
    SimRow gone = last;
    gone.playing = false;
    gone.riders = 0;
    double back = now + away;
    // No frames run while away; the clock hops from minute mark to minute mark. After leaving at
    // 900 s for 105 minutes, back is 7200 and now goes 960, 1020 and so on to 7200. When the next
    // mark lies past back, now is set to back, which also ends the loop once minute_due has no
    // more minutes to write.
    while (now < back - 1e-9) {
      now = std::min(back, next_minute * 60.0);
      minute_due(gone);
      if (next_minute * 60.0 > back) now = back;
    }
  }
  // Needed before the return, because the clock still refers to the local now.
  SetWallClock(nullptr);
  ThreadedJob::RunInPlace(false);
  PrefStore::SetWaitForDisk(true);
  SetLogFile("");
  track.sum.played_s = played;
  auto shares = Income().Shares();
  track.sum.income_share.assign(shares.begin(), shares.end());
  track.sum.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  return track.sum;
}

// ReadProgress in the sweep finds highest_model and total_log10 by position, so a column put
// before them breaks it. num shares one buffer but returns copies, so several calls in one
// statement do not disturb each other.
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

std::vector<std::string> SimIncomeSources() {
  std::vector<std::string> v;
  for (int i = 0; i < kIncomeSources; ++i) v.push_back(IncomeSourceName(static_cast<IncomeSource>(i)));
  return v;
}

// ParseSimSummaryCsv compares a file's first line with this whole text, so a change here makes
// older files unreadable, and the row and the parser must change with it.
std::string SimSummaryCsvHeader() {
  std::string h = "style,seed,hours,played_h";
  for (int m : SimMilestones()) h += ",moto" + std::to_string(m) + "_s";
  h += ",stalls,longest_stall_min,first_stall_model,moto2_s,videos,sprints,screws_earned,screws_spent,"
       "wheels_earned,wheels_spent,taps,drags,purchases";
  for (auto& n : SimIncomeSources()) h += ",income_" + n;
  return h + ",wall_s";
}

// Writes the fields in the header's order. Hours carry four decimals, so a parsed played_s can be
// off by up to 0.18 s. Missing income shares are written as 0 to keep the column count; reach is
// written as it is and must hold one value per milestone.
std::string SimSummaryCsvRow(const SimSummary& s) {
  std::ostringstream o;
  char b[64];
  auto num = [&](double v) {
    std::snprintf(b, sizeof b, "%.4f", v);
    return std::string(b);
  };
  o << s.style << ',' << s.seed << ',' << num(s.hours) << ',' << num(s.played_s / 3600);
  for (double t : s.reach) o << ',' << num(t);
  o << ',' << s.stalls << ',' << s.longest_stall << ',' << s.first_stall_model << ',' << num(s.first_new_model_s) << ','
    << s.videos << ',' << s.sprints << ',' << s.screws_earned << ',' << s.screws_spent << ',' << s.wheels_earned << ','
    << s.wheels_spent << ',' << s.taps << ',' << s.drags << ',' << s.purchases;
  for (int i = 0; i < kIncomeSources; ++i) o << ',' << num(i < static_cast<int>(s.income_share.size()) ? s.income_share[i] : 0);
  o << ',' << num(s.wall_seconds);
  return o.str();
}

// Reads back what SimSummaryCsvHeader and SimSummaryCsvRow wrote and appends to out. It returns
// false on a different header or a wrong field count; rows read before the bad one stay in out. A
// header alone is valid and adds nothing.
bool ParseSimSummaryCsv(const std::string& text, std::vector<SimSummary>* out) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != SimSummaryCsvHeader()) return false;
  const size_t nm = SimMilestones().size();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::stringstream ls(line);
    for (std::string c; std::getline(ls, c, ',');) f.push_back(c);
    if (f.size() != 4 + nm + 13 + kIncomeSources + 1) return false;
    SimSummary s;
    size_t i = 0;
    // d and ll move i on by one field per call, so the reads below must keep the column order.
    // Those joined by commas still run left to right.
    auto d = [&] { return std::strtod(f[i++].c_str(), nullptr); };
    auto ll = [&] { return std::strtoll(f[i++].c_str(), nullptr, 10); };
    s.style = f[i++];
    s.seed = static_cast<unsigned>(ll());
    s.hours = d();
    s.played_s = d() * 3600;
    for (size_t m = 0; m < nm; ++m) s.reach.push_back(d());
    s.stalls = static_cast<int>(ll());
    s.longest_stall = static_cast<int>(ll());
    s.first_stall_model = static_cast<int>(ll());
    s.first_new_model_s = d();
    s.videos = ll(), s.sprints = ll(), s.screws_earned = ll(), s.screws_spent = ll(), s.wheels_earned = ll(),
    s.wheels_spent = ll(), s.taps = ll(), s.drags = ll(), s.purchases = ll();
    for (int k = 0; k < kIncomeSources; ++k) s.income_share.push_back(d());
    s.wall_seconds = d();
    out->push_back(s);
  }
  return true;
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
    // Moto2 is shown in seconds of play since the introduction, the milestones in hours, minutes
    // and seconds of the game clock, so the columns do not compare directly.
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
       motos simulate --seeds A-B|N [--jobs N] --hours H --out DIR [--style ...]
       motos simulate --seeds A-B|N --compare DATA_DIR --hours H --out DIR [--style ...]

A player bot plays the real game headless, with a player's taps and drags,
for H hours of the game's clock, and writes in DIR:
  progress.csv   one row per style and game minute: style, minute, playing,
                 highest model, models for sale, balance and lifetime total
                 (letter money and base-10 exponent), income per second,
                 level, screws, wheels, riders, turbo seconds
  summary.csv    one row per style: game seconds to each milestone, stalls,
                 videos, sprints, screws and wheels earned and spent, each
                 income source's share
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
                all (default); STYLE:ON/OFF sets the minutes on and away
                (casual:15/105; OFF 0: never leaves)
  --videos N    rewarded videos per stay at most (default: the style's)
  --seeds A-B   a sweep: every seed from A to B (or 1 to N) for every style,
                each run a process of its own; DIR gets summary.csv (10th,
                50th, 90th percentile per milestone and style), runs.csv,
                bands.csv, progress.png (median and 10th-90th band), runs/
  --jobs N      runs at once in a sweep (default: the number of cores)
  --game-data D plays with the tables of data folder D instead of the game's
  --compare D   plays the seeds on the game's tables and on D's: before/,
                after/, compare.csv, compare.png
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
  // Looks a bare python3 up in PATH. The result is -1 when the script could not be started or was
  // ended by a signal, else its exit code.
  if (posix_spawnp(&pid, a[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rewrites one line on a terminal and prints a line per tenth elsewhere. As it is called for each
// game minute, it draws only when the number of filled cells, or the tenth, has changed: a share
// of 0.5 is 15 of 30 cells. Both start at -1 so that a share of 0 is drawn too.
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

namespace {
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::trunc);
  f << text;
  return static_cast<bool>(f);
}

// "A-B" or a count N (seeds 1 to N).
bool ParseSeeds(const std::string& v, unsigned* first, unsigned* last) {
  double a, b;
  size_t dash = v.find('-');
  if (dash == std::string::npos) {
    if (!ParseFiniteNumber(v, &a) || a < 1 || a > 100000 || a != std::floor(a)) return false;
    *first = 1, *last = static_cast<unsigned>(a);
    return true;
  }
  if (!ParseFiniteNumber(v.substr(0, dash), &a) || !ParseFiniteNumber(v.substr(dash + 1), &b)) return false;
  // b - a is one less than the number of seeds, so 1-100000 passes with 99999 and 0-100000 is
  // refused. The limits are checked before the casts, since converting a double that does not fit
  // into unsigned is undefined.
  if (a < 0 || b < a || b > 4294967295.0 || a != std::floor(a) || b != std::floor(b) || b - a >= 100000) return false;
  *first = static_cast<unsigned>(a), *last = static_cast<unsigned>(b);
  return true;
}

int CheckData(const std::string& dir) {
  if (auto problem = CheckGameData(dir)) {
    std::fprintf(stderr, "motos simulate: the game's files in %s are damaged: %s\n", dir.c_str(), problem->c_str());
    return kExitBadGameData;
  }
  return 0;
}

int DrawPlot(const std::string& csv, const std::string& png) {
  // The script is looked for beside the data folder, in tools under the parent of MOTOS_DATA_DIR.
  // A failed drawing gives exit code 1 although the CSV is already there.
  std::string script = (std::filesystem::path(MOTOS_DATA_DIR).parent_path() / "tools" / "plot_progress.py").string();
  if (Plot(script, csv, png) != 0) {
    std::fprintf(stderr,
                 "motos simulate: %s not drawn (python3 %s failed; it needs python3-matplotlib); the CSV is written\n",
                 png.c_str(), script.c_str());
    return 1;
  }
  std::printf("wrote %s\n", png.c_str());
  return 0;
}
}  // namespace

namespace {

// What `motos simulate` was asked for.
struct SimulateCommand {
  double hours = 8;
  unsigned seed = 1;
  std::string out;
  std::vector<std::string> styles;
  bool plot = true;
  bool sweep = false;
  unsigned first_seed = 1, last_seed = 1;
  int jobs = 0, report_fd = -1, video_cap = -1;
  std::string data_root;  // --game-data, MOTOS_DATA_ROOT, or empty for the built-in data
  std::string compare;
};

int SimulateFail(const std::string& m) {
  std::fprintf(stderr, "motos simulate: %s (see motos simulate --help)\n", m.c_str());
  return 2;
}

// A whole number from lo to hi, or false.
bool WholeIn(const std::string& v, double lo, double hi, double* d) {
  return ParseFiniteNumber(v, d) && *d >= lo && *d <= hi && *d == std::floor(*d);
}

// Reads the flags; an exit code when the command ends here (help, a bad flag).
std::optional<int> ParseSimulateArgs(const std::vector<std::string>& args, SimulateCommand& c) {
  std::string styles = "all";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The argument after the flag, or an empty string at the end of the list. Flags with a value
    // step over it with ++i only after it has passed its check.
    std::string v = i + 1 < args.size() ? args[i + 1] : "";
    double d;
    if (a == "--help" || a == "-h") {
      std::fputs(SimulateHelp(), stdout);
      return 0;
    } else if (a == "--headless") {
      // Always headless; ./run play adds it.
    } else if (a == "--no-plot") {
      c.plot = false;
    } else if (a == "--hours") {
      if (!ParseFiniteNumber(v, &d) || d <= 0 || d > 24 * 365)
        return SimulateFail("--hours needs a number of hours above 0 (got '" + v + "')");
      c.hours = d, ++i;
    } else if (a == "--seed") {
      if (!WholeIn(v, 0, 4294967295.0, &d)) return SimulateFail("--seed needs a whole number from 0 to 4294967295 (got '" + v + "')");
      c.seed = static_cast<unsigned>(d), ++i;
    } else if (a == "--seeds") {
      if (!ParseSeeds(v, &c.first_seed, &c.last_seed))
        return SimulateFail("--seeds needs a range A-B or a count N (at most 100000 seeds; got '" + v + "')");
      c.sweep = true, ++i;
    } else if (a == "--jobs") {
      if (!WholeIn(v, 1, 1024, &d)) return SimulateFail("--jobs needs a whole number from 1 to 1024 (got '" + v + "')");
      c.jobs = static_cast<int>(d), ++i;
    } else if (a == "--videos") {
      if (!WholeIn(v, 0, 100000, &d)) return SimulateFail("--videos needs a whole number of videos per stay (got '" + v + "')");
      c.video_cap = static_cast<int>(d), ++i;
    } else if (a == "--report-fd") {
      if (!WholeIn(v, 3, 1024, &d)) return SimulateFail("--report-fd needs a descriptor");
      c.report_fd = static_cast<int>(d), ++i;
    } else if (a == "--game-data") {
      if (v.empty()) return SimulateFail("--game-data needs a folder");
      c.data_root = v, ++i;
    } else if (a == "--compare") {
      if (v.empty()) return SimulateFail("--compare needs a folder");
      c.compare = v, ++i;
    } else if (a == "--out") {
      if (v.empty()) return SimulateFail("--out needs a folder");
      c.out = v, ++i;
    } else if (a == "--style") {
      if (v.empty()) return SimulateFail("--style needs active, casual, idle or all");
      styles = v, ++i;
    } else {
      return SimulateFail("unknown flag '" + a + "'");
    }
  }
  if (c.out.empty()) return SimulateFail("--out DIR is needed");
  if (styles == "all") {
    c.styles = BotHabits::Styles();
  } else {
    std::stringstream ss(styles);
    for (std::string s; std::getline(ss, s, ',');) {
      BotHabits h;
      std::string why;
      if (!BotHabits::Parse(s, &h, &why)) return SimulateFail(why);
      // A style named twice would play twice into the same folder, so repeats are dropped:
      // casual,idle,casual plays casual and idle.
      if (std::find(c.styles.begin(), c.styles.end(), s) == c.styles.end()) c.styles.push_back(s);
    }
    // getline gives no empty last piece, so a trailing comma has to be looked for here.
    if (c.styles.empty() || styles.back() == ',') return SimulateFail("--style needs active, casual, idle or all");
  }
  if (const char* root = std::getenv("MOTOS_DATA_ROOT"); c.data_root.empty() && root && *root) c.data_root = root;
  return std::nullopt;
}

// One sweep's files in dir: summary.csv, runs.csv, bands.csv.
bool PlaySweep(SweepOptions so, const std::string& dir, const std::string& data, SweepResult* r) {
  so.out = dir;
  so.game_data = data;
  std::string err;
  if (!RunSweep(so, r, &err)) {
    std::fprintf(stderr, "motos simulate: %s\n", err.c_str());
    return false;
  }
  std::string runs = SimSummaryCsvHeader() + "\n";
  for (auto& s : r->runs) runs += SimSummaryCsvRow(s) + "\n";
  std::filesystem::path d(dir);
  bool ok = WriteFile((d / "summary.csv").string(), SweepSummaryCsv(r->stats)) &&
            WriteFile((d / "runs.csv").string(), runs) && WriteFile((d / "bands.csv").string(), SweepBandsCsv(r->bands));
  if (!ok) std::fprintf(stderr, "motos simulate: cannot write in %s\n", dir.c_str());
  return ok;
}

// --seeds or --compare: every seed of every style, each run a process of its own.
int RunSweepCommand(SimulateCommand c) {
  // --compare without --seeds plays just the one seed of --seed on both sets of tables.
  if (!c.sweep) c.first_seed = c.last_seed = c.seed;
  SweepOptions so;
  so.styles = c.styles;
  so.first_seed = c.first_seed;
  so.last_seed = c.last_seed;
  so.hours = c.hours;
  // sysconf may return -1 when the count is unknown; max turns that into one job.
  so.jobs = c.jobs > 0 ? c.jobs : std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  so.video_cap = c.video_cap;
  size_t runs = c.styles.size() * (static_cast<size_t>(c.last_seed - c.first_seed) + 1);
  std::printf("%zu runs of %g hours on %d jobs\n", runs * (c.compare.empty() ? 1 : 2), c.hours, so.jobs);
  std::fflush(stdout);
  std::filesystem::path out(c.out);
  if (c.compare.empty()) {
    SweepResult r;
    if (!PlaySweep(so, c.out, c.data_root, &r)) return 1;
    std::printf("%s", SweepSummaryTable(r.stats).c_str());
    std::printf("sweep: %.1f s of wall time; wrote %s/summary.csv, runs.csv, bands.csv\n", r.wall_seconds, c.out.c_str());
    std::fflush(stdout);
    return c.plot ? DrawPlot((out / "bands.csv").string(), (out / "progress.png").string()) : 0;
  }
  SweepResult before, after;
  // The two sweeps run one after the other with the same styles and seeds, which lets the
  // comparison pair them by index. If the first fails, the second is not started.
  if (!PlaySweep(so, (out / "before").string(), c.data_root, &before) ||
      !PlaySweep(so, (out / "after").string(), c.compare, &after))
    return 1;
  std::printf("%s", SweepCompareTable(before.stats, after.stats).c_str());
  std::vector<SweepBand> both = before.bands;
  // The last part of the folder's path marks its curves, as in active (new) for data/new. A path
  // ending in a slash has an empty file name, hence the fallback.
  std::string tag = std::filesystem::path(c.compare).filename().string();
  if (tag.empty()) tag = "after";
  for (auto b : after.bands) {
    b.label += " (" + tag + ")";
    both.push_back(b);
  }
  std::string csv = (out / "compare.csv").string();
  std::string bands = (out / "compare_bands.csv").string();
  if (!WriteFile(csv, SweepCompareCsv(before.stats, after.stats)) || !WriteFile(bands, SweepBandsCsv(both))) {
    std::fprintf(stderr, "motos simulate: cannot write in %s\n", c.out.c_str());
    return 1;
  }
  std::printf("compare: %.1f s of wall time; wrote %s\n", before.wall_seconds + after.wall_seconds, csv.c_str());
  std::fflush(stdout);
  return c.plot ? DrawPlot(bands, (out / "compare.png").string()) : 0;
}

// Each style's game from a new start, with a progress bar (or shares written to --report-fd for a sweep).
std::vector<SimSummary> PlayStyles(const SimulateCommand& c, std::vector<SimRow>& rows) {
  std::vector<SimSummary> sums;
  for (auto& style : c.styles) {
    ProgressBar bar(style);
    SimOptions o;
    o.hours = c.hours;
    o.seed = c.seed;
    o.style = style;
    o.video_cap = c.video_cap;
    std::string folder = style;
    for (char& ch : folder)
      if (ch == ':' || ch == '/') ch = '-';
    o.work_dir = (std::filesystem::path(c.out) / ("game-" + folder)).string();
    o.data_root = c.data_root;
    // With a descriptor given, each share goes out as one line, the form RunSweep's reader splits
    // on. Otherwise the callback draws the bar, which it holds by reference and which lives until
    // the end of this turn of the loop.
    if (c.report_fd >= 0) {
      o.progress = [fd = c.report_fd](double share) {
        char b[32];
        int n = std::snprintf(b, sizeof b, "%.4f\n", share);
        if (write(fd, b, static_cast<size_t>(n)) < 0) {
          // The sweep went away; the run still finishes its files.
        }
      };
    } else {
      o.progress = [&bar](double share) { bar.Show(share); };
    }
    sums.push_back(Simulate(o, &rows));
    if (c.report_fd < 0) bar.Done(sums.back().wall_seconds);
  }
  return sums;
}

// Relates real time to game time: 12 s of wall time for 8 hours with 2 of them open is 1.50 s per
// simulated hour and 6.00 per open hour. A run without play prints 0 for the second.
void PrintSummary(const SimulateCommand& c, const std::vector<SimSummary>& sums) {
  std::printf("%s", SimSummaryTable(sums).c_str());
  for (auto& s : sums)
    std::printf("%s: %.2f s of wall time per simulated hour (%.2f per hour with the game open); %lld taps, %lld drags, "
                "%lld purchases, %lld videos, %lld sprints\n",
                s.style.c_str(), s.wall_seconds / c.hours, s.played_s > 0 ? s.wall_seconds / (s.played_s / 3600) : 0,
                s.taps, s.drags, s.purchases, s.videos, s.sprints);
}

}  // namespace

// Runs the whole command and returns its exit code: 0 when all went well, 2 for bad flags,
// kExitBadGameData for damaged tables and 1 when a folder, run, file or plot fails. In a sweep
// each child comes through here too, with one style and no --seeds, and takes the path below the
// sweep branch.
int RunSimulateCommand(const std::vector<std::string>& args) {
  SimulateCommand c;
  if (auto done = ParseSimulateArgs(args, c)) return *done;
  std::error_code ec;
  std::filesystem::create_directories(c.out, ec);
  if (ec) {
    std::fprintf(stderr, "motos simulate: cannot create %s: %s\n", c.out.c_str(), ec.message().c_str());
    return 1;
  }
  // A broken install or table stops here, before hours of play on defaults.
  if (int rc = CheckData(c.data_root.empty() ? std::string(MOTOS_DATA_DIR) : c.data_root)) return rc;
  // Checked before either sweep, so a damaged folder to compare with does not turn up only after
  // the first half has been played.
  if (!c.compare.empty())
    if (int rc = CheckData(c.compare)) return rc;
  if (c.sweep || !c.compare.empty()) return RunSweepCommand(c);

  std::vector<SimRow> rows;
  const std::vector<SimSummary> sums = PlayStyles(c, rows);
  std::string csv = (std::filesystem::path(c.out) / "progress.csv").string();
  std::string summary = SimSummaryCsvHeader() + "\n";
  for (auto& s : sums) summary += SimSummaryCsvRow(s) + "\n";
  if (!WriteFile(csv, SimCsv(rows)) || !WriteFile((std::filesystem::path(c.out) / "summary.csv").string(), summary)) {
    std::fprintf(stderr, "motos simulate: cannot write in %s\n", c.out.c_str());
    return 1;
  }
  PrintSummary(c, sums);
  std::printf("wrote %s\n", csv.c_str());
  std::fflush(stdout);
  return c.plot ? DrawPlot(csv, (std::filesystem::path(c.out) / "progress.png").string()) : 0;
}

}  // namespace motos
