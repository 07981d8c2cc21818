#!/usr/bin/env bash
# Peak memory of reading and writing a large GPX file: a one-million-point track of about 61 MB
# (latitude, longitude and elevation per point, as a logger writes them) through gpx_roundtrip,
# and gpsbabel on the same file, each under /usr/bin/time; prints each peak resident size and its
# ratio to the file's size. The goal is a peak within ten times the file.
# Usage: bench/gpx_memory.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
tool="$build/tools/gpx_roundtrip/gpx_roundtrip"

require_commands gpsbabel /usr/bin/time
require_built "$tool"

begin_work_folder
track="$work/track.gpx"
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>"
  for (i = 0; i < 1000000; i++)
    printf "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele></trkpt>\n", 31 + i * 1e-6, 121.5 + i * 2e-6, (i % 100) * 0.5
  print "</trkseg></trk></gpx>"
}' >"$track"
bytes=$(stat -c %s "$track")
echo "input: $bytes bytes, 1000000 points"

peak() {  # name, then the command; prints the peak resident size and its ratio to the input
  local name="$1"
  shift
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; exit 1; }
  local kib
  kib=$(tail -1 "$work/rss")
  awk -v n="$name" -v k="$kib" -v b="$bytes" 'BEGIN { printf "%-9s peak %8.1f MB  %5.2f x the file\n", n, k / 1024, k * 1024 / b }'
}
peak ours "$tool" "$track" "$work/ours.gpx"
peak gpsbabel gpsbabel -i gpx -f "$track" -o gpx -F "$work/babel.gpx"
