#!/bin/sh
# A script over a loaded folder: the tree of bench/filelist.sh (10,000 tagged files) is loaded as
# the window loads it, then a script upper-cases the ID3v2 title of every file. Target: the script
# takes less than a tenth of the load (medians of 5 rounds; the program fails otherwise).
# Usage: bench/script_tags.sh BUILD_DIR
set -eu
build=${1:-build}
maker="$build/bin/filelist_bench"
program="$build/bin/bench_script_tags"
if [ ! -x "$maker" ] || [ ! -x "$program" ]; then
    echo "script_tags: $maker or $program is not built; skipped"
    exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenta-script-tags-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/tree"
"$maker" make "$work/tree" >/dev/null
"$program" "$work/tree"
