#!/usr/bin/env bash
# Fills a player's folder for a benchmark run.
#   bench/prepare_board.sh fresh DIR          an empty folder: a first start
#   bench/prepare_board.sh busy DIR [MOTOS]   the busy board of bench/fixtures/busy_board.txt
# The busy save is stamped with the current minute and date, so the start
# opens neither the offline bonus nor a new day's reward.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
KIND="$1"; DIR="$2"; BIN="${3:-$ROOT/build/motos}"
rm -rf "$DIR"; mkdir -p "$DIR"
[ "$KIND" = fresh ] && exit 0
[ "$KIND" = busy ] || { echo "fresh or busy, not $KIND" >&2; exit 2; }
python3 - "$ROOT/bench/fixtures/busy_board.txt" "$DIR/busy.txt" <<'PY'
import sys, datetime
now = datetime.datetime.now(datetime.timezone.utc)
base = datetime.datetime(now.year - 1, 1, 1, tzinfo=datetime.timezone.utc)
minutes = int((now - base).total_seconds() // 60)
today = now.astimezone().strftime("%m/%d/%Y")
out = []
for line in open(sys.argv[1], encoding="utf-8"):
    key, _, text = line.rstrip("\n").partition("\t")
    parts = []
    for f in text.split("|"):
        k, _, v = f.partition(":")
        if k == "TotalMinutes": v = str(minutes)
        if k == "LastConnectionDate": v = today
        parts.append(k + ":" + v)
    out.append(key + "\t" + "|".join(parts))
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY
"$BIN" save import --data-dir "$DIR" "$DIR/busy.txt" >/dev/null
rm -f "$DIR/busy.txt"
