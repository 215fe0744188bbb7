#!/bin/sh
# Runs every libFuzzer target of a fuzz build for FUZZ_SECONDS each (default 60). A target
# fuzz_<area>[_<more>] is seeded from fuzz/<area>/seeds and fuzz/<area>/regressions; the tag
# readers also from the shared corpus of real audio files when it is there, the script compiler
# from the acceptance programs, the XML reader from the test fixtures. Findings land in
# fuzz/findings/; keep each one as a regression input of its area once it is understood.
set -eu
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$root/../shared/corpus"
mkdir -p "$root/fuzz/findings"
for fuzzer in "$build"/bin/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    target=${name#fuzz_}
    area=${target%%_*}
    work="$build/fuzz-work/$name"
    mkdir -p "$work"
    set -- "$work"
    for seeds in "$root/fuzz/$area/seeds" "$root/fuzz/$area/regressions"; do
        [ -d "$seeds" ] && set -- "$@" "$seeds"
    done
    if [ "$area" = tags ] && [ -d "$corpus" ]; then
        set -- "$@" "$corpus"/*/
    fi
    # The script compiler starts from the acceptance programs, the XML reader from the fixtures.
    [ "$area" = script ] && set -- "$@" "$root/tests/scripting/acceptance"
    [ "$area" = xml ] && set -- "$@" "$root/tests/online/xml/fixtures"
    echo "== $name for ${seconds}s"
    "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=64 -timeout=10 \
        -artifact_prefix="$root/fuzz/findings/$name-" "$@"
done
