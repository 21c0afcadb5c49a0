#!/usr/bin/env bash
# One busy frame, update and drawing, and one save of the busy game
# (bench/game_bench.cpp), for each game_bench given (default build/game_bench):
# medians of 5 runs, CPU time. With --instructions, also the instructions of
# one update and one drawing counted by callgrind (steadier than times on a
# busy machine; takes a minute or two).
#   bench/run_frame.sh [--instructions] [GAME_BENCH ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COUNT=0
[ "${1:-}" = --instructions ] && { COUNT=1; shift; }
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/game_bench")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
DIR="$(mktemp -d /tmp/motos-frame-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
"$ROOT/bench/prepare_board.sh" busy "$DIR/busy" "$ROOT/build/motos"
printf "%-44s %12s %12s %12s\n" "median of 5, CPU" "update µs" "draw µs" "save µs"
for b in "${BINS[@]}"; do
  "$b" --data-dir "$DIR/busy" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
       --benchmark_format=csv 2>/dev/null |
  awk -F, -v bin="$b" '$1 ~ /_median"$/ { if ($1 ~ /Update/) u = $4; if ($1 ~ /Draw/) d = $4; if ($1 ~ /Save/) s = $4 }
    END { printf "%-44s %12.1f %12.1f %12.1f\n", bin, u, d, s }'
done
[ $COUNT = 1 ] || exit 0
echo
printf "%-44s %16s %16s\n" "callgrind, instructions per frame" "update" "draw"
for b in "${BINS[@]}"; do
  row="$b"
  for what in Update Draw; do
    valgrind --tool=callgrind --callgrind-out-file="$DIR/cg.out" "$b" --data-dir "$DIR/busy" \
      --benchmark_filter="$what" >/dev/null 2>&1
    callee=$([ $what = Update ] && echo "Engine::Frame(" || echo "SdlBackend::Render")
    n=$([ $what = Update ] && echo 3600 || echo 120)
    # What the timed loop calls (the settling before it runs Frame through StepSeconds).
    ir=$(callgrind_annotate --tree=calling --inclusive=yes "$DIR/cg.out" 2>/dev/null |
         awk -v fn="BM_BusyFrame${what}(" -v callee="$callee" '
           /^ *[0-9,]+ .*\* / { inside = index($0, fn) > 0; next }
           inside && !done && index($0, "> ") && index($0, callee) { x = $1; gsub(",", "", x); print x; done = 1 }')
    row="$row $(awk -v a="$ir" -v n="$n" 'BEGIN { printf "%16.0f", a / n }')"
  done
  echo "$row"
done
