#!/usr/bin/env bash
# Peak memory (maximum resident set) of two minutes on the busy board,
# headless and in a window (SDL's dummy video driver and software renderer),
# for each motos given (default build/motos).
#   bench/run_memory.sh [MOTOS ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/motos")
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
DIR="$(mktemp -d /tmp/motos-memory-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
printf "%-40s %14s %14s\n" "peak memory, busy board" "headless MB" "windowed MB"
for b in "${BINS[@]}"; do
  "$ROOT/bench/prepare_board.sh" busy "$DIR/h" "$b"
  /usr/bin/time -f "%M" -o "$DIR/th" "$b" --headless --minutes 2 --seed 7 --data-dir "$DIR/h" >/dev/null 2>&1
  "$ROOT/bench/prepare_board.sh" busy "$DIR/w" "$b"
  /usr/bin/time -f "%M" -o "$DIR/tw" "$b" --minutes 0.2 --seed 7 --data-dir "$DIR/w" >/dev/null 2>&1
  printf "%-40s %14.1f %14.1f\n" "$b" "$(awk '{ print $1 / 1024 }' "$DIR/th")" "$(awk '{ print $1 / 1024 }' "$DIR/tw")"
done
