#!/bin/sh
# The window loading the 10,000-file tree of bench/filelist.sh offscreen, recursively: the first
# rows must show within 1 s, the event loop must never wait longer than 100 ms, the whole load may
# take at most 1.3 times `orlenta-cli list -r` of the same tree, and the process at most 200 MiB at
# its peak. The window's load runs the automatic corrections (but for the two that ask about
# unknown artists, which nobody is there to answer), the bare list does not: the load with
# `--autocorrect` is shown beside it for comparison. Medians of the rounds; the script fails when a
# target is missed.
# Usage: bench/window.sh BUILD_DIR   (WINDOW_ROUNDS=n changes the number of rounds, 3)
set -eu
build=${1:-build}
maker="$build/bin/filelist_bench"
window="$build/bin/bench_window_load"
cli="$build/bin/orlenta-cli"
rounds=${WINDOW_ROUNDS:-3}
if [ ! -x "$maker" ] || [ ! -x "$window" ] || [ ! -x "$cli" ]; then
    echo "window: $maker, $window or $cli is not built; skipped"
    exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenta-window-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
tree="$work/tree"
mkdir "$tree"
files=$("$maker" make "$tree")
# The new tree is written out before the rounds, not by the kernel in the middle of them.
sync
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
# The media framework lists its plug-ins once, on a user's first start; later starts read the list.
export GST_REGISTRY="$work/gstreamer-registry.bin"
mkdir -p "$HOME"

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
"$cli" list -r "$tree" >/dev/null
"$window" "$tree" >/dev/null
round=0
while [ "$round" -lt "$rounds" ]; do
    start=$(now)
    "$cli" list -r "$tree" >/dev/null
    end=$(now)
    echo $(((end - start) / 1000000)) >>"$work/cli.ms"
    start=$(now)
    "$cli" list -r --autocorrect "$tree" >/dev/null
    end=$(now)
    echo $(((end - start) / 1000000)) >>"$work/corrected.ms"
    "$window" "$tree" >>"$work/window.txt"
    round=$((round + 1))
done
cli_ms=$(median <"$work/cli.ms")
corrected_ms=$(median <"$work/corrected.ms")
first=$(cut -d' ' -f1 "$work/window.txt" | median)
stall=$(cut -d' ' -f2 "$work/window.txt" | sort -n | tail -n 1)
load=$(cut -d' ' -f3 "$work/window.txt" | median)
peak=$(cut -d' ' -f4 "$work/window.txt" | sort -n | tail -n 1)
rows=$(cut -d' ' -f5 "$work/window.txt" | sort -n | head -n 1)
ratio=$(awk -v a="$load" -v b="$cli_ms" 'BEGIN { printf "%.2f", a / b }')
corrected_ratio=$(awk -v a="$load" -v b="$corrected_ms" 'BEGIN { printf "%.2f", a / b }')
echo "window: $files files, $rows rows, medians of $rounds rounds"
echo "  first rows ${first} ms (target <= 1000); longest event-loop wait ${stall} ms (target <= 100)"
echo "  whole load ${load} ms, orlenta-cli list -r ${cli_ms} ms: ratio ${ratio} (target <= 1.30)"
echo "  orlenta-cli list -r --autocorrect ${corrected_ms} ms: ratio ${corrected_ratio}"
echo "  peak $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB (target <= 200)"
awk -v f="$first" -v s="$stall" -v r="$ratio" -v k="$peak" -v n="$rows" -v m="$files" \
    'BEGIN { exit !(f >= 0 && f <= 1000 && s <= 100 && r <= 1.3 && k <= 200 * 1024 && n == m) }'
