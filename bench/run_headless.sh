#!/usr/bin/env bash
# Two hours of headless play (432,000 frames), on a fresh board and on the
# busy board, for each motos given (default build/motos): median of 3 runs,
# wall and CPU seconds, and the update per frame that makes.
#   bench/run_headless.sh [MOTOS ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/motos")
REPS="${REPS:-3}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
DIR="$(mktemp -d /tmp/motos-headless-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The machine is shared: its load goes with the figures.
echo "load average before: $(cut -d" " -f1-3 /proc/loadavg) on $(nproc) cores"
printf "%-40s %-6s %10s %10s %14s\n" "2 hours headless, median of $REPS" board "wall s" "CPU s" "µs per frame"
for b in "${BINS[@]}"; do
  for board in fresh busy; do
    : > "$DIR/times"
    for r in $(seq "$REPS"); do
      "$ROOT/bench/prepare_board.sh" "$board" "$DIR/run" "$b"
      /usr/bin/time -f "%e %U %S" -o "$DIR/t" "$b" --headless --minutes 120 --seed 7 --data-dir "$DIR/run" \
        >/dev/null 2>&1
      cat "$DIR/t" >> "$DIR/times"
    done
    wall=$(awk '{ print $1 }' "$DIR/times" | median)
    cpu=$(awk '{ print $2 + $3 }' "$DIR/times" | median)
    printf "%-40s %-6s %10.2f %10.2f %14.2f\n" "$b" "$board" "$wall" "$cpu" \
      "$(awk -v c="$cpu" 'BEGIN { print c / 432000 * 1e6 }')"
  done
done
echo "load average after: $(cut -d" " -f1-3 /proc/loadavg)"
