#!/bin/sh
# File finder: FindFiles "*.mp3" recursively over 100,000 files in 5,000 folders, against
# `find DIR -iname '*.mp3'` over the same tree in the same run. Target: at most 1.5 times find.
# Usage: bench/finder.sh BUILD_DIR
set -eu
build=${1:-build}
program="$build/bin/finder_bench"
if [ ! -x "$program" ]; then
    echo "finder: $program is not built; skipped"
    exit 0
fi
tree=$(mktemp -d "${TMPDIR:-/tmp}/orlenta-finder-bench.XXXXXX")
trap 'rm -rf "$tree"' EXIT INT TERM
"$program" make "$tree"

now() { date +%s%N; }
# Microseconds one run of a command takes.
elapsed_us() {
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    echo $(( (end - start) / 1000 ))
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

found_find=$(find "$tree" -iname '*.mp3' | wc -l)
found_ours=$("$program" find "$tree")
if [ "$found_find" -ne "$found_ours" ]; then
    echo "finder: FindFiles found $found_ours files, find $found_find" >&2
    exit 1
fi
# The best of seven runs of each, taken in turns so that both see the same load; the first
# runs warm the cache.
find "$tree" -iname '*.mp3' >/dev/null
"$program" find "$tree" >/dev/null
find_us=
ours_us=
for run in 1 2 3 4 5 6 7; do
    find_us=$(min "$find_us" "$(elapsed_us find "$tree" -iname '*.mp3')")
    ours_us=$(min "$ours_us" "$(elapsed_us "$program" find "$tree")")
done
ratio=$(awk -v a="$ours_us" -v b="$find_us" 'BEGIN { printf "%.2f", a / b }')
echo "finder: $found_ours MP3 files; find ${find_us} us, FindFiles ${ours_us} us; ratio ${ratio} (target <= 1.50)"
