#!/usr/bin/env bash
# Every fuzz target for a long time, the corpus kept and grown under
# fuzz/corpus/TARGET, anything found kept under fuzz/crashes/TARGET.
#
#   fuzz/long_run.sh [SECONDS_PER_TARGET] [TARGETS_AT_ONCE]    (default 3600 and 4)
#
# Needs the fuzz build (./run test makes it, or:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DMOTOS_FUZZ_ONLY=ON && cmake --build build-fuzz -j8).
# Ends with one line per target: executions, crashes, corpus size.
# MOTOS_FUZZ_CORPUS=DIR keeps the corpus and the crashes under DIR instead.
set -u
cd "$(dirname "$0")/.."
base=${MOTOS_FUZZ_CORPUS:-fuzz}
secs=${1:-3600}
at_once=${2:-4}
logs=$(mktemp -d)
run_one() {
  local bin=$1 n
  n=$(basename "$bin")
  mkdir -p "$base/corpus/$n" "$base/crashes/$n"
  "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$base/crashes/$n/" "$base/corpus/$n" >"$logs/$n.log" 2>&1
}
shopt -s nullglob
targets=(build-fuzz/*_fuzz)
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in build-fuzz/" >&2; exit 1; }
running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$at_once" ]; then wait -n; running=$((running - 1)); fi
done
wait
printf "%-26s %12s %8s %8s\n" target executions crashes corpus
for t in "${targets[@]}"; do
  n=$(basename "$t")
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$n.log" | awk '{print $2}' | tail -1)
  crashes=$(ls "$base/crashes/$n" | wc -l)
  corpus=$(ls "$base/corpus/$n" | wc -l)
  printf "%-26s %12s %8s %8s\n" "$n" "${execs:-?}" "$crashes" "$corpus"
done
rm -rf "$logs"
