#!/usr/bin/env bash
# Letter money against break_infinity.js (npm) on the same workload. The
# library is installed into bench/break_infinity/ on first use. The C++
# bench hands the workload and its display texts to node, which stops if any
# of 3000 texts differs; then both are timed (CPU, medians of 5).
# Further letter_money_bench binaries (an older build) are timed beside the
# first; the workload and the texts always come from the first.
#   bench/run_break_infinity.sh [path/to/letter_money_bench ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/letter_money_bench")
JS="$ROOT/bench/break_infinity"
[ -d "$JS/node_modules/break_infinity.js" ] || (cd "$JS" && npm ci --no-audit --no-fund >/dev/null)
declare -A js
for z in Q ZZ; do
  js[$z]=$("${BINS[0]}" --workload "$z" 3000 | node "$JS/workload.js" 5 | awk '/^median_ns/ { print $2 }')
  [ -n "${js[$z]}" ] || { echo "break_infinity.js check failed at $z" >&2; exit 1; }
done
printf "%-44s %-4s %16s %22s %9s\n" "CPU, medians of 5" size "letter money ns" "break_infinity.js ns" faster
for b in "${BINS[@]}"; do
  declare -A lm=()
  while IFS=, read -r name _ _ cpu _; do
    name="${name//\"/}"
    case "$name" in BM_LetterMoney_Q_median) lm[Q]=$cpu ;; BM_LetterMoney_ZZ_median) lm[ZZ]=$cpu ;; esac
  done < <("$b" --benchmark_filter='BM_LetterMoney_(Q|ZZ)$' --benchmark_repetitions=5 \
             --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
  for z in Q ZZ; do
    printf "%-44s %-4s %16.0f %22.0f %8.2fx\n" "$b" "$z" "${lm[$z]}" "${js[$z]}" \
      "$(awk -v a="${js[$z]}" -v c="${lm[$z]}" 'BEGIN { print a / c }')"
  done
done
