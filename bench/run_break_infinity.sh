#!/usr/bin/env bash
# Letter money against break_infinity.js (npm) on the same workload. The
# library is installed into bench/break_infinity/ on first use. The C++
# bench hands the workload and its display texts to node, which stops if any
# of 3000 texts differs; then both are timed (CPU, medians of 5).
#   bench/run_break_infinity.sh [path/to/letter_money_bench]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN="${1:-$ROOT/build/letter_money_bench}"
JS="$ROOT/bench/break_infinity"
[ -d "$JS/node_modules/break_infinity.js" ] || (cd "$JS" && npm ci --no-audit --no-fund >/dev/null)
declare -A lm
while IFS=, read -r name _ _ cpu _; do
  name="${name//\"/}"
  case "$name" in BM_LetterMoney_Q_median) lm[Q]=$cpu ;; BM_LetterMoney_ZZ_median) lm[ZZ]=$cpu ;; esac
done < <("$BIN" --benchmark_filter='BM_LetterMoney_(Q|ZZ)$' --benchmark_repetitions=5 \
           --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
printf "%-6s %18s %22s %10s\n" size "letter money ns" "break_infinity.js ns" faster
for z in Q ZZ; do
  js=$("$BIN" --workload "$z" 3000 | node "$JS/workload.js" 5 | awk '/^median_ns/ { print $2 }')
  [ -n "$js" ] || { echo "break_infinity.js check failed at $z" >&2; exit 1; }
  printf "%-6s %18.0f %22.0f %9.2fx\n" "$z" "${lm[$z]}" "$js" "$(awk -v a="$js" -v b="${lm[$z]}" 'BEGIN { print a / b }')"
done
