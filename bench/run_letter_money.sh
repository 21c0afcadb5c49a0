#!/usr/bin/env bash
# Letter money against GMP on the game's money workload, one run, side by side.
# Prints the median real and CPU time of each variant and how many times
# faster (in CPU time) letter money is than each GMP variant.
#   bench/run_letter_money.sh [path/to/letter_money_bench] [extra benchmark flags]
# With --instructions, counts instead the instructions of one step of the
# money job's path under callgrind (runs of 1,000 and 11,000 steps, the
# difference over 10,000: start-up does not count), for each binary given:
#   bench/run_letter_money.sh --instructions [letter_money_bench ...]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--instructions" ]; then
  shift
  BINS=("$@"); [ ${#BINS[@]} -eq 0 ] && BINS=("$ROOT/build/letter_money_bench")
  command -v valgrind >/dev/null || { echo "valgrind is needed for --instructions" >&2; exit 1; }
  tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
  printf "%-52s %-4s %14s\n" "instructions per step (callgrind)" size instructions
  for b in "${BINS[@]}"; do
    for z in Q ZZ; do
      for n in 1000 11000; do
        valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.$n" "$b" --steps "$z" "$n" >/dev/null 2>&1
      done
      ir() { awk '/^summary:|^totals:/ { print $2; exit }' "$1"; }
      printf "%-52s %-4s %14.0f\n" "$b" "$z" "$(awk -v a="$(ir "$tmp/cg.1000")" -v c="$(ir "$tmp/cg.11000")" 'BEGIN { print (c - a) / 10000 }')"
    done
  done
  exit 0
fi
BIN="${1:-$ROOT/build/letter_money_bench}"
[ $# -gt 0 ] && shift
if [ ! -x "$BIN" ]; then
  echo "no benchmark at $BIN (build it: cmake --build build --target letter_money_bench)" >&2
  exit 1
fi
"$BIN" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
       --benchmark_format=csv "$@" 2>/dev/null |
awk -F, '
  $1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    r[name] = $3; t[name] = $4; order[++n] = name
  }
  END {
    if (n == 0) { print "no results" > "/dev/stderr"; exit 1 }
    printf "%-32s %10s %10s\n", "median of 5, ns per workload", "real", "CPU"
    for (i = 1; i <= n; i++) printf "%-32s %10.0f %10.0f\n", order[i], r[order[i]], t[order[i]]
    print ""
    printf "%-6s %-22s %10s %10s\n", "size", "letter money", "vs GMP str", "vs GMP div"
    split("Q ZZ", sizes, " ")
    for (s = 1; s <= 2; s++) {
      z = sizes[s]
      split("LetterMoney LetterMoneyResolved", lm, " ")
      for (v = 1; v <= 2; v++) {
        a = "BM_" lm[v] "_" z
        if (!(a in t)) continue
        printf "%-6s %-22s %9.2fx %9.2fx\n", z, lm[v], t["BM_Gmp_" z] / t[a], t["BM_GmpDivision_" z] / t[a]
      }
    }
  }'
