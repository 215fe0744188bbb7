#!/bin/sh
# Loading a folder: `orlenta-cli list -r DIR` over a generated tree of 10,000 tagged files
# (70% MP3 with ID3v2 and ID3v1.1, half of them with a cover of 60-120 KB; 15% FLAC, 10% Ogg
# Vorbis, 5% WAV), against a TagLib program reading the same fields and audio properties with
# FileRef, and against a bare reader that only opens each file and reads its first 4 KiB and its
# last 128 bytes. `list -r --json` is timed as well; its JSON hashes every picture (SHA-256), a cost
# of its own; so is `list -r --threads 1` (files are read on one thread per processor by default;
# TagLib's and the bare reader run on one). All run in turns over a warm cache; the medians are
# compared.
# Targets for `list -r`: at least 2 times as fast as TagLib and at most 150 MiB peak memory (both
# required; the script fails otherwise), at most 1.5 times the bare reader (the goal).
# Usage: bench/filelist.sh BUILD_DIR   (FILELIST_ROUNDS=n changes the number of rounds, 5)
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/filelist_bench"
cli="$build/bin/orlenta-cli"
taglib="$build/bin/filelist_taglib"
rounds=${FILELIST_ROUNDS:-5}
if [ ! -x "$program" ] || [ ! -x "$cli" ]; then
    echo "filelist: $program or $cli is not built; skipped"
    exit 0
fi
if ! "$cli" --help 2>&1 | grep -q '^  list '; then
    echo "filelist: this orlenta-cli has no list command; skipped"
    exit 0
fi
"$root/tools/install-deps.sh" time libtag1-dev
if [ ! -x "$taglib" ]; then
    # TagLib was installed only now: configure again so that its reader is built.
    cmake "$build" >/dev/null
    cmake --build "$build" --target filelist_taglib >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/orlenta-filelist-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
tree="$work/tree"
mkdir "$tree"
files=$("$program" make "$tree")

ours() { "$cli" list -r "$tree" --json; }
bare() { "$program" bare "$tree"; }
taglib() { "$taglib" "$tree"; }

# Each reader must see every file (and the TagLib reader a title in each) before it is timed.
listed=$(ours | wc -l)
read_bare=$(bare)
read_taglib=$(taglib | cut -d' ' -f1)
if [ "$listed" -ne "$files" ] || [ "$read_bare" -ne "$files" ] || [ "$read_taglib" -ne "$files" ]; then
    echo "filelist: $files files made; orlenta-cli listed $listed, the bare reader read $read_bare," \
        "TagLib found titles in $read_taglib" >&2
    exit 1
fi

now() { date +%s%N; }
# Runs a reader once (NAME COMMAND...); appends its wall-clock microseconds to $work/NAME.us and its
# peak resident size (KiB) to $work/NAME.kib.
measure() {
    name=$1
    shift
    start=$(now)
    /usr/bin/time -f %M -o "$work/time" "$@" >/dev/null
    end=$(now)
    echo $(((end - start) / 1000)) >>"$work/$name.us"
    tail -n 1 "$work/time" >>"$work/$name.kib"
}
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
maximum() { sort -n "$1" | tail -n 1; }

# One untimed run of each warms the cache; then the rounds, in turns so that all see the same load.
ours >/dev/null
"$cli" list -r "$tree" >/dev/null
bare >/dev/null
taglib >/dev/null
round=0
while [ "$round" -lt "$rounds" ]; do
    measure ours "$cli" list -r "$tree" --json
    measure rows "$cli" list -r "$tree"
    measure single "$cli" list -r "$tree" --threads 1
    measure taglib "$taglib" "$tree"
    measure bare "$program" bare "$tree"
    round=$((round + 1))
done

ours_us=$(median "$work/ours.us")
rows_us=$(median "$work/rows.us")
rows_kib=$(maximum "$work/rows.kib")
single_us=$(median "$work/single.us")
single_kib=$(maximum "$work/single.kib")
taglib_us=$(median "$work/taglib.us")
bare_us=$(median "$work/bare.us")
ours_kib=$(maximum "$work/ours.kib")
taglib_kib=$(maximum "$work/taglib.kib")
bare_kib=$(maximum "$work/bare.kib")
rate() { awk -v n="$files" -v us="$1" 'BEGIN { printf "%.0f", n / (us / 1e6) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

taglib_ratio=$(ratio "$taglib_us" "$ours_us")
bare_ratio=$(ratio "$ours_us" "$bare_us")
echo "filelist: $files files, medians of $rounds rounds (wall clock, warm cache)"
echo "  orlenta-cli list -r --json  $(rate "$ours_us") files/s  ${ours_us} us  peak $(mib "$ours_kib") MiB"
echo "  orlenta-cli list -r         $(rate "$rows_us") files/s  ${rows_us} us  peak $(mib "$rows_kib") MiB" \
    "($(nproc) processors)"
echo "  ... --threads 1             $(rate "$single_us") files/s  ${single_us} us  peak $(mib "$single_kib") MiB"
echo "  TagLib FileRef              $(rate "$taglib_us") files/s  ${taglib_us} us  peak $(mib "$taglib_kib") MiB"
echo "  bare reader                 $(rate "$bare_us") files/s  ${bare_us} us  peak $(mib "$bare_kib") MiB"
rows_ratio=$(ratio "$taglib_us" "$rows_us")
# The targets are for `list -r`; --json also hashes every picture (SHA-256) for its output.
echo "  rows:   TagLib time / ours ${rows_ratio} (target >= 2.00); ours / bare reader" \
    "$(ratio "$rows_us" "$bare_us") (goal <= 1.50); peak $(mib "$rows_kib") MiB (target <= 150)"
echo "  one thread: TagLib time / ours $(ratio "$taglib_us" "$single_us"); ours / bare reader" \
    "$(ratio "$single_us" "$bare_us")"
echo "  --json: TagLib time / ours ${taglib_ratio}; ours / bare reader ${bare_ratio}"
# A background load cancelled once half the files are listed: how long the cancel takes to take
# effect (goal: within 50 ms).
"$program" cancel "$tree" | tail -n 1 | sed 's/^/  /'
awk -v r="$rows_ratio" -v k="$rows_kib" 'BEGIN { exit !(r >= 2 && k <= 150 * 1024) }'
