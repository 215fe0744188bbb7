#!/bin/sh
# Runs every libFuzzer target of a fuzz build for FUZZ_SECONDS each (default 60), seeded from the
# project's fuzz seeds and the shared corpus when it is there. Findings land in fuzz/findings/.
set -eu
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
mkdir -p "$root/fuzz/findings"
for fuzzer in "$build"/bin/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    work="$build/fuzz-work/$name"
    mkdir -p "$work"
    seeds="$root/fuzz/seeds/$name"
    set -- "$work"
    [ -d "$seeds" ] && set -- "$@" "$seeds"
    [ -d "$corpus" ] && [ "${FUZZ_NO_CORPUS:-0}" = 0 ] && set -- "$@" "$corpus"/*/
    echo "== $name for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=10 \
        -artifact_prefix="$root/fuzz/findings/$name-" "$@"
done
