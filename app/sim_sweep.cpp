/*
 * Plays the simulator many times as child processes and turns the results into spreads over the
 * seeds. RunSweep queues one Job per style and seed, keeps up to the asked number running, and
 * once all have ended well reads the summary.csv and progress.csv that each left in its folder.
 * The pipe to a run carries only its progress and, by closing, the news that it is over.
 * SweepStatsOf and the band loop reduce the runs to percentiles, and the functions after RunSweep
 * only format those as CSV or text. One failed run fails the whole sweep.
 */
#include "app/sim_sweep.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

extern char** environ;

namespace motos {
namespace fs = std::filesystem;

double SimPercentile(std::vector<double> v, double q) {
  if (v.empty()) return -1;
  // Runs that never got there become infinity so that they sort behind the real times. With {100,
  // -1, 200} the sorted list is 100, 200, inf: q 0.5 lands on rank 1 and gives 200, while q 0.9 is
  // rank 1.8, between 200 and inf, and gives -1.
  const double inf = std::numeric_limits<double>::infinity();
  for (double& x : v)
    if (x < 0) x = inf;
  std::sort(v.begin(), v.end());
  double pos = q * static_cast<double>(v.size() - 1);
  size_t lo = static_cast<size_t>(std::floor(pos)), hi = static_cast<size_t>(std::ceil(pos));
  // Must come before the interpolation, which would yield infinity or, between two infinite ranks,
  // NaN.
  if (v[hi] == inf) return -1;
  return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
}

namespace {
constexpr std::array<double, 3> kQuantiles{0.1, 0.5, 0.9};

// Makes a style usable as one folder name: casual:15/105 becomes casual-15-105. A slash left in
// would split it into nested folders.
std::string Folder(const std::string& style) {
  std::string s = style;
  for (char& c : s)
    if (c == ':' || c == '/') c = '-';
  return s;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The minute, money exponent and highest model of each row of a run's progress.csv.
struct Point {
  double total, model;
};
// Picks columns by position, highest_model as the fourth and total_log10 as the ninth, so it must
// change together with SimCsv. A row's place in the list stands for its minute. Reading stops at
// the first row with fewer than nine fields, and a missing file gives an empty list.
std::vector<Point> ReadProgress(const fs::path& p) {
  std::vector<Point> out;
  std::ifstream f(p);
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    std::vector<std::string> c;
    std::stringstream ls(line);
    for (std::string x; std::getline(ls, x, ',');) c.push_back(x);
    if (c.size() < 9) break;
    out.push_back({std::strtod(c[8].c_str(), nullptr), std::strtod(c[3].c_str(), nullptr)});
  }
  return out;
}

std::string SelfExe() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// One child run from queue to result. pid and fd mean something only between launch and the run's
// end; buf holds text from the pipe that has no newline yet.
struct Job {
  std::string style;
  unsigned seed;
  fs::path dir;
  pid_t pid = -1;
  int fd = -1;
  double share = 0;
  std::string buf;
};

std::string Clock(double s) {
  long t = std::lround(std::max(0.0, s));
  char b[32];
  std::snprintf(b, sizeof b, "%ld:%02ld", t / 60, t % 60);
  return b;
}

std::string Num(double v, const char* fmt = "%.4f") {
  char b[64];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

std::string Hours(double s) {
  if (s < 0) return "-";
  long t = std::lround(s);
  char b[32];
  std::snprintf(b, sizeof b, "%ld:%02ld", t / 3600, t / 60 % 60);
  return b;
}
}  // namespace

SweepStats SweepStatsOf(const std::string& style, const std::vector<SimSummary>& runs) {
  SweepStats st;
  st.style = style;
  st.runs = static_cast<int>(runs.size());
  const size_t nm = SimMilestones().size();
  double stalls = 0, played = 0;
  st.income_share.assign(SimIncomeSources().size(), 0);
  for (size_t m = 0; m < nm; ++m) {
    std::vector<double> t;
    int never = 0;
    for (auto& r : runs) {
      double v = m < r.reach.size() ? r.reach[m] : -1;
      t.push_back(v);
      never += v < 0;
    }
    std::array<double, 3> p{};
    for (size_t q = 0; q < 3; ++q) p[q] = SimPercentile(t, kQuantiles[q]);
    st.reach.push_back(p);
    st.never.push_back(never);
  }
  for (auto& r : runs) {
    // Stalls and hours are summed over the runs before dividing, so a long run weighs more than a
    // short one: 1 stall in 8 hours and 3 in 2 hours give 4 / 10 = 0.4 per hour. The other totals
    // become plain means per run.
    stalls += r.stalls;
    played += r.played_s / 3600;
    for (size_t i = 0; i < st.income_share.size() && i < r.income_share.size(); ++i) st.income_share[i] += r.income_share[i];
    st.screws_earned += r.screws_earned, st.screws_spent += r.screws_spent;
    st.wheels_earned += r.wheels_earned, st.wheels_spent += r.wheels_spent;
    st.videos += r.videos;
  }
  if (!runs.empty()) {
    double n = static_cast<double>(runs.size());
    for (double& s : st.income_share) s /= n;
    st.screws_earned /= n, st.screws_spent /= n, st.wheels_earned /= n, st.wheels_spent /= n, st.videos /= n;
  }
  st.stalls_per_hour = played > 0 ? stalls / played : 0;
  return st;
}

bool RunSweep(const SweepOptions& o, SweepResult* out, std::string* error) {
  auto start = std::chrono::steady_clock::now();
  std::string exe = o.exe.empty() ? SelfExe() : o.exe;
  if (exe.empty()) {
    *error = "cannot find this program to start the runs";
    return false;
  }
  std::deque<Job> queue;
  for (auto& style : o.styles)
    for (unsigned s = o.first_seed; s <= o.last_seed; ++s) {
      Job j;
      j.style = style;
      j.seed = s;
      j.dir = fs::path(o.out) / "runs" / Folder(style) / ("seed-" + std::to_string(s));
      queue.push_back(std::move(j));
      // Without this the increment would wrap to 0 and the loop would never end when last_seed is
      // the largest unsigned value.
      if (s == std::numeric_limits<unsigned>::max()) break;
    }
  const size_t total = queue.size();
  std::vector<Job> done, running;
  const bool tty = isatty(2);
  int last_cells = -1, last_tenth = -1;
  (void)last_cells;
  // Counts a finished run as 1 and a running one as its share: with 4 runs, one done and one half
  // way, share is 1.5 / 4 = 0.375, which draws 11 of 30 cells and 37%. The time left assumes a
  // steady pace, so 60 s spent there leaves 100 s.
  auto show = [&] {
    if (!o.show_progress) return;
    double share = static_cast<double>(done.size());
    for (auto& j : running) share += j.share;
    share /= static_cast<double>(total);
    double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int cells = static_cast<int>(share * 30);
    if (tty) {
      last_cells = cells;
      std::fprintf(stderr, "\rsweep [%-30s] %3d%%  %zu/%zu runs  %s spent, %s left ", std::string(cells, '#').c_str(),
                   static_cast<int>(share * 100), done.size(), total, Clock(spent).c_str(),
                   share > 0.01 ? Clock(spent / share - spent).c_str() : "?");
      std::fflush(stderr);
    } else if (int tenth = static_cast<int>(share * 10); tenth != last_tenth) {
      last_tenth = tenth;
      std::fprintf(stderr, "sweep: %d%% (%zu/%zu runs)\n", tenth * 10, done.size(), total);
    }
  };
  bool ok = true;
  auto launch = [&](Job j) {
    std::error_code ec;
    // Files of an earlier sweep in the same place must go first, or an old summary.csv could be
    // read as this run's result.
    fs::remove_all(j.dir, ec);
    fs::create_directories(j.dir, ec);
    int p[2];
    if (ec || pipe(p) != 0) {
      *error = "cannot prepare the run in " + j.dir.string();
      return false;
    }
    std::vector<std::string> a{exe, "simulate", "--hours", Num(o.hours, "%.6g"), "--seed", std::to_string(j.seed),
                               "--style", j.style, "--out", j.dir.string(), "--no-plot", "--report-fd", "3"};
    if (!o.game_data.empty()) a.insert(a.end(), {"--game-data", o.game_data});
    if (o.video_cap >= 0) a.insert(a.end(), {"--videos", std::to_string(o.video_cap)});
    // argv points into the strings of a, so a must not change between here and posix_spawn.
    std::vector<char*> argv;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    std::string log = (j.dir / "run.log").string();
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_adddup2(&fa, p[1], 3);
    posix_spawn_file_actions_addclose(&fa, p[0]);
    int rc = posix_spawn(&j.pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its copy of the write end; while that stays open, read on the other end
    // never reports end of file and the run would never count as finished.
    close(p[1]);
    if (rc != 0) {
      close(p[0]);
      *error = "cannot start " + exe;
      return false;
    }
    j.fd = p[0];
    running.push_back(std::move(j));
    return true;
  };
  const size_t jobs = static_cast<size_t>(std::max(1, o.jobs));
  while (ok && (!queue.empty() || !running.empty())) {
    while (ok && running.size() < jobs && !queue.empty()) {
      Job j = queue.front();
      queue.pop_front();
      ok = launch(std::move(j));
    }
    std::vector<pollfd> fds;
    for (auto& j : running) fds.push_back({j.fd, POLLIN, 0});
    if (fds.empty()) break;
    // Waits for output from some run, but at most half a second, so that the time shown keeps
    // moving while the runs are silent.
    poll(fds.data(), fds.size(), 500);
    // fds and running match index by index, so a finished run is erased from both. The --i then
    // lets the loop visit the run that slid into its place; at 0 it wraps round and ++i brings it
    // back to 0.
    for (size_t i = 0; i < running.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Job& j = running[i];
      char b[512];
      ssize_t n = read(j.fd, b, sizeof b);
      if (n > 0) {
        j.buf.append(b, static_cast<size_t>(n));
        // Only the last full line counts, and the tail waits for the next read. From
        // 0.1000\n0.2000\n0.3 nl is 13 and prev 6, the share becomes 0.2, and 0.3 stays in buf.
        size_t nl = j.buf.rfind('\n');
        if (nl != std::string::npos) {
          size_t prev = nl == 0 ? std::string::npos : j.buf.rfind('\n', nl - 1);
          size_t from = prev == std::string::npos ? 0 : prev + 1;
          j.share = std::clamp(std::strtod(j.buf.substr(from, nl - from).c_str(), nullptr), 0.0, 1.0);
          j.buf.erase(0, nl + 1);
        }
        continue;
      }
      // The run closed its end: it has finished.
      close(j.fd);
      int status = 0;
      // Reaps the child and fetches its exit status. A run ended by a signal counts as failed, as
      // does an exit code other than 0.
      waitpid(j.pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = "the run of " + j.style + " with seed " + std::to_string(j.seed) + " failed (see " +
                 (j.dir / "run.log").string() + ")";
        ok = false;
      }
      j.share = 1;
      done.push_back(std::move(j));
      running.erase(running.begin() + static_cast<long>(i));
      fds.erase(fds.begin() + static_cast<long>(i));
      --i;
    }
    show();
  }
  // Only a failure leaves runs here. Each is stopped and waited for, so none goes on writing in
  // its folder after RunSweep returns.
  for (auto& j : running) {
    kill(j.pid, SIGTERM);
    close(j.fd);
    waitpid(j.pid, nullptr, 0);
  }
  if (o.show_progress && tty) std::fprintf(stderr, "\n");
  if (!ok) return false;

  // The runs in the order of the styles and seeds.
  std::map<std::string, std::vector<const Job*>> by_style;
  // done is in order of finishing, so the runs are regrouped here. The map holds pointers into
  // done, which must not grow from now on.
  for (auto& j : done) by_style[j.style].push_back(&j);
  out->runs.clear();
  out->stats.clear();
  out->bands.clear();
  for (auto& style : o.styles) {
    auto& js = by_style[style];
    std::sort(js.begin(), js.end(), [](const Job* a, const Job* b) { return a->seed < b->seed; });
    std::vector<SimSummary> runs;
    std::vector<std::vector<Point>> curves;
    for (const Job* j : js) {
      std::vector<SimSummary> one;
      // The parser accepts a header with no rows, so the count is checked too; a missing file
      // reads as empty text and fails on its header.
      if (!ParseSimSummaryCsv(ReadAll(j->dir / "summary.csv"), &one) || one.size() != 1) {
        *error = "the run in " + j->dir.string() + " left no summary";
        return false;
      }
      runs.push_back(one[0]);
      curves.push_back(ReadProgress(j->dir / "progress.csv"));
    }
    out->stats.push_back(SweepStatsOf(style, runs));
    out->runs.insert(out->runs.end(), runs.begin(), runs.end());
    size_t minutes = 0;
    for (auto& c : curves) minutes = std::max(minutes, c.size());
    // Goes minute by minute across the runs of a style. A run with fewer rows drops out of the
    // later minutes, and as minutes is the longest curve at least one value is left, which pct
    // needs.
    for (size_t m = 0; m < minutes; ++m) {
      SweepBand b;
      b.label = style;
      b.minute = static_cast<int>(m);
      std::vector<double> t, md;
      for (auto& c : curves)
        if (m < c.size()) t.push_back(c[m].total), md.push_back(c[m].model);
      // Unlike SimPercentile this takes negative values as they are, for here -1 is the exponent
      // of no money and not a time never reached.
      auto pct = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        double pos = q * static_cast<double>(v.size() - 1);
        size_t lo = static_cast<size_t>(std::floor(pos)), hi = static_cast<size_t>(std::ceil(pos));
        return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
      };
      for (size_t q = 0; q < 3; ++q) b.total_log10[q] = pct(t, kQuantiles[q]), b.model[q] = pct(md, kQuantiles[q]);
      out->bands.push_back(b);
    }
  }
  out->wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return true;
}

std::string SweepSummaryCsv(const std::vector<SweepStats>& stats) {
  std::ostringstream o;
  // Header and rows are built in the same order: style, milestones, stalls, income sources, then
  // the means. A new column has to go in both.
  o << "style,runs";
  for (int m : SimMilestones())
    o << ",moto" << m << "_p10_s,moto" << m << "_p50_s,moto" << m << "_p90_s,moto" << m << "_never";
  o << ",stalls_per_hour";
  for (auto& n : SimIncomeSources()) o << ",income_" << n;
  o << ",screws_earned,screws_spent,wheels_earned,wheels_spent,videos\n";
  for (auto& s : stats) {
    o << s.style << ',' << s.runs;
    for (size_t m = 0; m < s.reach.size(); ++m)
      o << ',' << Num(s.reach[m][0], "%.1f") << ',' << Num(s.reach[m][1], "%.1f") << ',' << Num(s.reach[m][2], "%.1f")
        << ',' << s.never[m];
    o << ',' << Num(s.stalls_per_hour);
    for (double v : s.income_share) o << ',' << Num(v);
    o << ',' << Num(s.screws_earned, "%.1f") << ',' << Num(s.screws_spent, "%.1f") << ','
      << Num(s.wheels_earned, "%.1f") << ',' << Num(s.wheels_spent, "%.1f") << ',' << Num(s.videos, "%.1f") << '\n';
  }
  return o.str();
}

std::string SweepSummaryTable(const std::vector<SweepStats>& stats) {
  std::ostringstream o;
  char b[256];
  for (auto& s : stats) {
    o << s.style << " (" << s.runs << " runs), game time at the 10th / 50th / 90th percentile:\n";
    for (size_t m = 0; m < s.reach.size(); ++m) {
      std::snprintf(b, sizeof b, "  Moto%-2d %6s %6s %6s   never: %d\n", SimMilestones()[m], Hours(s.reach[m][0]).c_str(),
                    Hours(s.reach[m][1]).c_str(), Hours(s.reach[m][2]).c_str(), s.never[m]);
      o << b;
    }
    std::snprintf(b, sizeof b, "  stalls per playing hour %.2f; videos %.1f a run\n", s.stalls_per_hour, s.videos);
    o << b << "  income:";
    auto names = SimIncomeSources();
    for (size_t i = 0; i < s.income_share.size(); ++i) {
      std::snprintf(b, sizeof b, " %s %.1f%%", names[i].c_str(), 100 * s.income_share[i]);
      o << b;
    }
    std::snprintf(b, sizeof b, "\n  screws earned %.0f, spent %.0f; wheels earned %.0f, spent %.0f (means)\n",
                  s.screws_earned, s.screws_spent, s.wheels_earned, s.wheels_spent);
    o << b;
  }
  return o.str();
}

std::string SweepBandsCsv(const std::vector<SweepBand>& bands) {
  std::ostringstream o;
  o << "label,minute,total_p10,total_p50,total_p90,model_p10,model_p50,model_p90\n";
  for (auto& b : bands)
    o << b.label << ',' << b.minute << ',' << Num(b.total_log10[0], "%.3f") << ',' << Num(b.total_log10[1], "%.3f") << ','
      << Num(b.total_log10[2], "%.3f") << ',' << Num(b.model[0], "%.1f") << ',' << Num(b.model[1], "%.1f") << ','
      << Num(b.model[2], "%.1f") << '\n';
  return o.str();
}

std::string SweepCompareCsv(const std::vector<SweepStats>& before, const std::vector<SweepStats>& after) {
  std::ostringstream o;
  o << "style,milestone,before_p10_s,before_p50_s,before_p90_s,before_never,after_p10_s,after_p50_s,after_p90_s,"
       "after_never,change_p50_s\n";
  // Styles are paired by their place, not by name, and milestones by index, so both sweeps must
  // come from the same list of styles.
  for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    for (size_t m = 0; m < before[i].reach.size(); ++m) {
      auto& a = before[i].reach[m];
      auto& b = after[i].reach[m];
      o << before[i].style << ",Moto" << SimMilestones()[m];
      for (double v : a) o << ',' << Num(v, "%.1f");
      o << ',' << before[i].never[m];
      for (double v : b) o << ',' << Num(v, "%.1f");
      o << ',' << after[i].never[m] << ',';
      // Negative means faster after the change: 3600 s before and 3000 s after give -600.0. The
      // field stays empty when either median was never reached.
      if (a[1] >= 0 && b[1] >= 0) o << Num(b[1] - a[1], "%.1f");
      o << '\n';
    }
  return o.str();
}

std::string SweepCompareTable(const std::vector<SweepStats>& before, const std::vector<SweepStats>& after) {
  std::ostringstream o;
  char b[256];
  o << "game time at the 10th / 50th / 90th percentile, before -> after (never: runs that did not get there)\n";
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    o << before[i].style << ":\n";
    for (size_t m = 0; m < before[i].reach.size(); ++m) {
      auto& x = before[i].reach[m];
      auto& y = after[i].reach[m];
      std::snprintf(b, sizeof b, "  Moto%-2d %6s %6s %6s (never %d)  ->  %6s %6s %6s (never %d)\n", SimMilestones()[m],
                    Hours(x[0]).c_str(), Hours(x[1]).c_str(), Hours(x[2]).c_str(), before[i].never[m],
                    Hours(y[0]).c_str(), Hours(y[1]).c_str(), Hours(y[2]).c_str(), after[i].never[m]);
      o << b;
    }
  }
  return o.str();
}

}  // namespace motos
