#!/usr/bin/env bash
# What one money job costs (a payment on a fresh worker thread, waited for:
# BM_AddMoneyJob_Q), for each letter_money_bench given, on a free machine and
# under load: two busy loops pinned to two cores and the bench pinned to the
# same two (CI's two cores, both taken by another process). Then, under the
# same load, MINUTES (default 20) of headless play on the busy board for each
# motos given with --motos. Medians of 5 (wall time: the wait is the cost).
#   bench/run_money_jobs.sh [LETTER_MONEY_BENCH ...] [--motos MOTOS ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BENCHES=(); GAMES=()
while [ $# -gt 0 ]; do
  if [ "$1" = --motos ]; then shift; GAMES=("$@"); break; fi
  BENCHES+=("$1"); shift
done
[ ${#BENCHES[@]} -eq 0 ] && BENCHES=("$ROOT/build/letter_money_bench")
CORES="${CORES:-2,3}"
MINUTES="${MINUTES:-20}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
DIR="$(mktemp -d /tmp/motos-jobs-XXXXXX)"
LOAD=()
stop_load() { for p in "${LOAD[@]}"; do kill "$p" 2>/dev/null || true; done; LOAD=(); }
trap 'stop_load; rm -rf "$DIR"' EXIT
start_load() {
  for _ in 1 2; do taskset -c "$CORES" bash -c 'while :; do :; done' & LOAD+=($!); done
  sleep 0.5
}
job() {  # bench, prefix command...
  local b=$1; shift
  "$@" "$b" --benchmark_filter='BM_AddMoneyJob_Q' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ { printf "%.1f", $3 / 1000 }'
}
printf "%-44s %14s %20s\n" "one money job, wall µs, median of 5" "free" "loaded, 2 cores"
for b in "${BENCHES[@]}"; do
  free=$(job "$b" env)
  start_load
  loaded=$(job "$b" taskset -c "$CORES")
  stop_load
  printf "%-44s %14s %20s\n" "$b" "$free" "$loaded"
done
[ ${#GAMES[@]} -eq 0 ] && exit 0
echo
printf "%-44s %10s %10s\n" "$MINUTES min headless, busy, loaded 2 cores" "wall s" "CPU s"
for g in "${GAMES[@]}"; do
  "$ROOT/bench/prepare_board.sh" busy "$DIR/run" "$g"
  start_load
  /usr/bin/time -f "%e %U %S" -o "$DIR/t" taskset -c "$CORES" "$g" --headless --minutes "$MINUTES" --seed 7 \
    --data-dir "$DIR/run" >/dev/null 2>&1
  stop_load
  awk -v g="$g" '{ printf "%-44s %10.2f %10.2f\n", g, $1, $2 + $3 }' "$DIR/t"
done
