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
printf "%-44s %12s %12s %14s %12s\n" "callgrind, instructions" "update" "draw" "riders/frame" "per rider"
# Only the timed calls are counted (TimedFrame, TimedDraw); a rider's
# share is its Movement and its number disc's KeepUpright, per call.
per_call() {  # file, function pattern -> "inclusive calls"
  callgrind_annotate --tree=calling --inclusive=yes "$1" 2>/dev/null |
    awk -v fn="$2" '!done && index($0, ">   ") && index($0, fn) && match($0, /\(([0-9,]+)x\)/) {
                      c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c); x = $1; gsub(",", "", x); done = 1 }
                    END { printf "%d %d\n", x, c }'
}
# Callgrind counts calls whenever it instruments, collecting or not: the
# bench starts instrumenting when its timed frames start, so the riders'
# calls in the settling frames are left out. A game_bench built before it
# did so instruments from the start; its calls are then scaled by the share
# of timed frames among all (marked "~").
for b in "${BINS[@]}"; do
  approx=""
  valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no "--toggle-collect=motos::(anonymous namespace)::TimedFrame(motos::Engine&)" \
    --callgrind-out-file="$DIR/up.out" "$b" --data-dir "$DIR/busy" --benchmark_filter=Update >/dev/null 2>&1
  total=$(callgrind_annotate "$DIR/up.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  if ! [[ "$total" =~ ^[0-9]+$ ]] || [ "$total" = 0 ]; then
    approx="~"
    valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=motos::(anonymous namespace)::TimedFrame(motos::Engine&)" \
      --callgrind-out-file="$DIR/up.out" "$b" --data-dir "$DIR/busy" --benchmark_filter=Update >/dev/null 2>&1
  fi
  valgrind --tool=callgrind --collect-atstart=no "--toggle-collect=motos::(anonymous namespace)::TimedDraw(motos::SdlBackend&, motos::Engine&)" \
    --callgrind-out-file="$DIR/dr.out" "$b" --data-dir "$DIR/busy" --benchmark_filter=Draw >/dev/null 2>&1
  up=$(callgrind_annotate "$DIR/up.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  dr=$(callgrind_annotate "$DIR/dr.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
  read -r mv_ir mv_n < <(per_call "$DIR/up.out" "Movement::Update()")
  read -r ku_ir _ < <(per_call "$DIR/up.out" "KeepUpright::Update()")
  read -r _ frames < <(per_call "$DIR/up.out" "Engine::UpdateAll()")
  [ -n "$approx" ] && [ "${frames:-0}" -gt 0 ] && mv_n=$(( mv_n * 3600 / frames ))
  awk -v b="$b" -v up="$up" -v dr="$dr" -v mv="$mv_ir" -v n="$mv_n" -v ku="$ku_ir" -v a="$approx" 'BEGIN {
    printf "%-44s %12.0f %12.0f %14s %12s\n", b, up / 3600, dr / 120, a sprintf("%.1f", n / 3600), a sprintf("%.0f", (mv + ku) / (n > 0 ? n : 1)) }'
done
