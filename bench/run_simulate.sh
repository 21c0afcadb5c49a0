#!/usr/bin/env bash
# Seconds of wall time and of CPU per simulated hour of the balancing simulator, per style.
#   bench/run_simulate.sh [path/to/simulate_bench] [extra benchmark flags]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build/simulate_bench}"
[ $# -gt 0 ] && shift
if [ ! -x "$BIN" ]; then
  echo "no benchmark at $BIN (build it: cmake --build build --target simulate_bench)" >&2
  exit 1
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The machine is shared: its load goes with the figures.
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
"$BIN" --benchmark_format=csv "$@" 2>/dev/null |
awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) { if ($i ~ /wall_s_per_sim_hour/) col = i; if ($i ~ /cpu_s_per_sim_hour/) cpu = i }; next }
  col { name = $1; gsub(/"/, "", name); sub(/^BM_Simulate\//, "", name); sub(/\/iterations:1$/, "", name)
        printf "%-8s %6.2f s of wall time, %6.2f s of CPU per simulated hour\n", name, $col, cpu ? $cpu : -1; n++ }
  END { if (!n) { print "no results" > "/dev/stderr"; exit 1 } }'
