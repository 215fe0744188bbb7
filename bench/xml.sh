#!/bin/sh
# XML library: reading a 5 MB document of web-service search answers with TXMLLib, against
# `xmllint --noout` on the same file in the same run. Target: less than 10 times xmllint.
# Usage: bench/xml.sh BUILD_DIR
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
program="$build/bin/xml_bench"
if [ ! -x "$program" ]; then
    echo "xml: $program is not built; skipped"
    exit 0
fi
"$root/tools/install-deps.sh" libxml2-utils time
work=$(mktemp -d "${TMPDIR:-/tmp}/orlenta-xml-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
doc="$work/answers.xml"
"$program" make "$doc"
xmllint --noout "$doc"
elements=$("$program" load "$doc")

# Processor time (user + system, microseconds) of one run of a command: on a busy machine the
# wall-clock time says more about the other processes than about the reader.
cpu_us() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null
    awk '{ printf "%d", ($1 + $2) * 1000000 }' "$work/time"
}
now() { date +%s%N; }
wall_us() {
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    echo $(( (end - start) / 1000 ))
}
min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# The best of seven runs of each, taken in turns so that both see the same load.
xmllint_cpu=
ours_cpu=
xmllint_wall=
ours_wall=
for run in 1 2 3 4 5 6 7; do
    xmllint_cpu=$(min "$xmllint_cpu" "$(cpu_us xmllint --noout "$doc")")
    ours_cpu=$(min "$ours_cpu" "$(cpu_us "$program" load "$doc")")
    xmllint_wall=$(min "$xmllint_wall" "$(wall_us xmllint --noout "$doc")")
    ours_wall=$(min "$ours_wall" "$(wall_us "$program" load "$doc")")
done
size=$(wc -c <"$doc")
ratio=$(awk -v a="$ours_cpu" -v b="$xmllint_cpu" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')
wall_ratio=$(awk -v a="$ours_wall" -v b="$xmllint_wall" 'BEGIN { printf "%.2f", a / b }')
echo "xml: $size bytes, $elements elements; processor time xmllint ${xmllint_cpu} us, TXMLLib ${ours_cpu} us;" \
    "ratio ${ratio} (target < 10); wall-clock ratio ${wall_ratio}"
awk -v r="$ratio" 'BEGIN { exit !(r < 10) }'
