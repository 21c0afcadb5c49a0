#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time. Exit 77 (skip) when it was not built.
set -u
bin=$1; corpus=$2; secs=${3:-30}
[ -x "$bin" ] || { echo "fuzz target not built: $bin"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null
# libFuzzer reports a crash with 77 unless told otherwise, which ctest would take for a skip.
# The suite's short runs start from a fixed seed, so a failure repeats; long
# runs (fuzz/long_run.sh) explore from fresh seeds.
exec "$bin" -seed="${MOTOS_FUZZ_SEED:-1}" -error_exitcode=1 -timeout_exitcode=1 -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"
