#!/usr/bin/env bash
# Peak memory of reading and writing a large GPX file: a one-million-point track of about 61 MB
# (latitude, longitude and elevation per point, as a logger writes them) through gpx_roundtrip,
# and gpsbabel on the same file, each under /usr/bin/time; prints each peak resident size and its
# ratio to the file's size. The goal is a peak within ten times the file.
# Then the route import (gpx_import_run, a whole import into a scratch workspace) on the same
# track, which it refuses past its point limit, and on 10,000 small routes of three way points:
# its peak and its time. The goals: the refused track within the memory of the point limit (tens
# of MB, not a multiple of the file), the small routes in a few seconds.
# Usage: bench/gpx_memory.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
tool="$build/tools/gpx_roundtrip/gpx_roundtrip"
import="$build/bench/gpx_import_run"

require_commands gpsbabel /usr/bin/time
require_built "$tool" "$import"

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

peak() {  # name, then the command; prints the peak resident size, its ratio to the input, the time
  local name="$1"
  shift
  /usr/bin/time -f '%M %e' -o "$work/usage" "$@" >"$work/said" 2>&1 || { echo "$name failed" >&2; cat "$work/said" >&2; exit 1; }
  local kib seconds
  read -r kib seconds <"$work/usage"
  awk -v n="$name" -v k="$kib" -v b="$bytes" -v s="$seconds" \
    'BEGIN { printf "%-13s peak %8.1f MB  %5.2f x the file  %7.2f s\n", n, k / 1024, k * 1024 / b, s }'
}
peak ours "$tool" "$track" "$work/ours.gpx"
peak gpsbabel gpsbabel -i gpx -f "$track" -o gpx -F "$work/babel.gpx"
peak import "$import" "$track" "$work/track-data"
sed 's/^/    /' "$work/said"

routes="$work/routes.gpx"
write_routes_gpx 10000 3 "$routes"
bytes=$(stat -c %s "$routes")
echo "input: $bytes bytes, 10000 routes of 3 way points"
peak import "$import" "$routes" "$work/routes-data"
sed 's/^/    /' "$work/said"
