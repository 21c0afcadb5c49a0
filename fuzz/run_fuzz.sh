#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time. Exit 77 (skip) when it was not built.
set -u
bin=$1; corpus=$2; secs=${3:-30}
[ -x "$bin" ] || { echo "fuzz target not built: $bin"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null
# libFuzzer reports a crash with 77 unless told otherwise, which ctest would take for a skip.
exec "$bin" -error_exitcode=1 -timeout_exitcode=1 -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work"
