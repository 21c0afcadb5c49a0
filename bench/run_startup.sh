#!/usr/bin/env bash
# Start to first frame: a headless process that starts on the busy board,
# runs one frame and quits (with the save the game makes when it quits),
# for each motos given (default build/motos). Median of 11 runs, wall ms.
# The quit's save is measured on its own by bench/run_frame.sh.
#   bench/run_startup.sh [MOTOS ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/motos")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
DIR="$(mktemp -d /tmp/motos-startup-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
printf "%-40s %10s %10s\n" "start, 1 frame, quit; median of 11" "busy ms" "fresh ms"
for b in "${BINS[@]}"; do
  row=$(printf "%-40s" "$b")
  for board in busy fresh; do
    : > "$DIR/times"
    for r in $(seq 11); do
      "$ROOT/bench/prepare_board.sh" "$board" "$DIR/run" "$b"
      # The first start of the busy folder opens the store the bench wrote.
      s=$(date +%s%N)
      "$b" --headless --minutes 0.0002 --seed 7 --data-dir "$DIR/run" >/dev/null 2>&1
      e=$(date +%s%N)
      echo $(( (e - s) / 1000 )) >> "$DIR/times"
    done
    row="$row $(sort -n "$DIR/times" | awk '{ v[NR] = $1 } END { printf "%10.1f", v[6] / 1000 }')"
  done
  echo "$row"
done
