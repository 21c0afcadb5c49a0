#!/usr/bin/env bash
# The drawn busy frame at full size: a real X window (Xvfb) of 540x960 and of
# 1080x1920 with SDL's software renderer writing the window's own pixels
# (SDL_FRAMEBUFFER_ACCELERATION=0: no OpenGL copy of the frame), for each
# game_bench given. The game moves on between drawings; only the drawing is
# timed. Medians of 5, CPU ms per frame.
#   bench/run_draw.sh [GAME_BENCH ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/game_bench")
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
DIR="$(mktemp -d /tmp/motos-draw-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$ROOT/bench/prepare_board.sh" busy "$DIR/busy" "$ROOT/build/motos"
printf "%-44s %14s %14s\n" "drawn busy frame, CPU ms, median of 5" 540x960 1080x1920
for b in "${BINS[@]}"; do
  row=$(printf "%-44s" "$b")
  for size in 540x960 1080x1920; do
    SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
      xvfb-run -a -s "-screen 0 1200x2100x24" "$b" --data-dir "$DIR/busy" --size "$size" \
      --benchmark_filter=Draw --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv > "$DIR/out.csv" 2>/dev/null || true
    ms=$(awk -F, '$1 ~ /_median"$/ { printf "%.2f", $4 / 1000 }' "$DIR/out.csv")
    row="$row $(printf "%14s" "$ms")"
  done
  echo "$row"
done
