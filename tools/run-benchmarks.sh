#!/bin/sh
# Runs the benchmarks: every bench_* program of a build and every bench/*.sh script.
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
for program in "$build"/bin/bench_*; do
    [ -x "$program" ] || continue
    # A program a script drives takes its arguments from that script.
    if grep -q "$(basename "$program")" "$root"/bench/*.sh; then
        continue
    fi
    echo "== $(basename "$program")"
    "$program"
done
for script in "$root"/bench/*.sh; do
    [ -f "$script" ] || continue
    echo "== $(basename "$script")"
    sh "$script" "$build"
done
