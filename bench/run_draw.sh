#!/usr/bin/env bash
# The drawn busy frame at full size: a real X window (Xvfb) of 540x960 and of
# 1080x1920 with SDL's software renderer writing the window's own pixels
# (SDL_FRAMEBUFFER_ACCELERATION=0: no OpenGL copy of the frame), for each
# game_bench given. The game moves on between drawings; only the drawing is
# timed. Medians of 5, CPU ms per frame. With --instructions, also the
# instructions of one drawing at each size counted by callgrind (steadier
# than times on a busy machine; a few minutes).
#   bench/run_draw.sh [--instructions] [GAME_BENCH ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
COUNT=0
[ "${1:-}" = --instructions ] && { COUNT=1; shift; }
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/game_bench")
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed (apt-get install xvfb)" >&2; exit 1; }
DIR="$(mktemp -d /tmp/motos-draw-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$ROOT/bench/prepare_board.sh" busy "$DIR/busy" "$ROOT/build/motos"
in_window() {  # size, command...
  local size="$1"; shift
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    xvfb-run -a -s "-screen 0 1200x2100x24" "$@" --data-dir "$DIR/busy" --size "$size" --benchmark_filter=Draw
}
printf "%-44s %14s %14s\n" "drawn busy frame, CPU ms, median of 5" 540x960 1080x1920
for b in "${BINS[@]}"; do
  row=$(printf "%-44s" "$b")
  for size in 540x960 1080x1920; do
    in_window "$size" "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
      --benchmark_format=csv > "$DIR/out.csv" 2>/dev/null || true
    ms=$(awk -F, '$1 ~ /_median"$/ { printf "%.2f", $4 / 1000 }' "$DIR/out.csv")
    row="$row $(printf "%14s" "$ms")"
  done
  echo "$row"
done
[ $COUNT = 1 ] || exit 0
command -v valgrind >/dev/null || { echo "valgrind is needed for --instructions" >&2; exit 1; }
echo
printf "%-44s %14s %14s\n" "callgrind, instructions per drawing (M)" 540x960 1080x1920
# Only the timed drawings are counted (TimedDraw, 120 of them).
for b in "${BINS[@]}"; do
  row=$(printf "%-44s" "$b")
  for size in 540x960 1080x1920; do
    rm -f "$DIR/dr.out"
    in_window "$size" valgrind --tool=callgrind --collect-atstart=no \
      "--toggle-collect=motos::(anonymous namespace)::TimedDraw(motos::SdlBackend&, motos::Engine&)" \
      --callgrind-out-file="$DIR/dr.out" "$b" >/dev/null 2>&1 || true
    ir=$(callgrind_annotate "$DIR/dr.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    row="$row $(awk -v ir="${ir:-0}" 'BEGIN { printf "%14.1f", ir / 120 / 1e6 }')"
  done
  echo "$row"
done
