// Wall time of the balancing simulator: seconds of wall time per simulated
// hour of game clock, for each player style (counter "wall_s_per_sim_hour"),
// and the process's CPU seconds beside them ("cpu_s_per_sim_hour": the
// machine is shared, and CPU time suffers less from its load).
// Each style plays from a new game long enough to show its habit: half an
// hour of active play, four hours of casual visits (two stays), eight hours
// of idle ones (two stays). bench/run_simulate.sh runs it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

#include "app/simulate.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_Simulate(benchmark::State& state, const char* style, double hours) {
  std::string dir = (std::filesystem::temp_directory_path() /
                     ("motos_sim_bench_" + std::to_string(::getpid()) + "_" + style))
                        .string();
  double wall = 0, cpu = 0;
  long runs = 0;
  for (auto _ : state) {
    motos::SimOptions o;
    o.hours = hours;
    o.seed = 1;
    o.style = style;
    o.work_dir = dir;
    const double cpu_start = CpuSeconds();
    motos::SimSummary s = motos::Simulate(o, nullptr);
    cpu += CpuSeconds() - cpu_start;
    wall += s.wall_seconds;
    ++runs;
  }
  std::filesystem::remove_all(dir);
  state.counters["wall_s_per_sim_hour"] = wall / runs / hours;
  state.counters["cpu_s_per_sim_hour"] = cpu / runs / hours;
}

BENCHMARK_CAPTURE(BM_Simulate, active, "active", 0.5)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Simulate, casual, "casual", 4.0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Simulate, idle, "idle", 8.0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
