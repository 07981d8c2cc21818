#!/usr/bin/env bash
# Peak memory and time of the route import on two files a user may meet: a logger's track of
# a million points (about 82 MB, latitude, longitude, elevation and time per point), which the
# import refuses for its size, and 10,000 small routes of three way points each. Each runs
# through gpx_import_run under /usr/bin/time; prints the peak resident size, the time and what
# the import said. The goals: the refused track within the memory of the point limit (tens of
# MB, not a multiple of the file), and the small routes in a few seconds.
# Usage: bench/gpx_import_memory.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
tool="$build/bench/gpx_import_run"

require_commands /usr/bin/time
require_built "$tool"

begin_work_folder
track="$work/track.gpx"
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>day</name><trkseg>"
  for (i = 0; i < 1000000; i++)
    printf "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-01T%02d:%02d:%02dZ</time></trkpt>\n", \
      31 + i * 1e-6, 121.5 + i * 2e-6, (i % 100) * 0.5, int(i / 3600) % 24, int(i / 60) % 60, i % 60
  print "</trkseg></trk></gpx>"
}' >"$track"
routes="$work/routes.gpx"
awk 'BEGIN {
  print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
  for (i = 0; i < 10000; i++) {
    printf "<rte><name>route %d</name>", i
    for (j = 0; j < 3; j++) printf "<rtept lat=\"%.5f\" lon=\"%.5f\"/>", 31 + i * 1e-4 + j * 1e-3, 121.5 + j * 1e-3
    print "</rte>"
  }
  print "</gpx>"
}' >"$routes"

run() {  # name, file
  local name="$1" file="$2"
  rm -rf "$work/data"
  /usr/bin/time -f '%M %e' -o "$work/usage" "$tool" "$file" "$work/data" >"$work/said" 2>&1 || true
  read -r kib seconds <"$work/usage"
  awk -v n="$name" -v k="$kib" -v s="$seconds" -v b="$(stat -c %s "$file")" \
    'BEGIN { printf "%-13s %6.1f MB file  peak %7.1f MB  %7.2f s\n", n, b / 1048576, k / 1024, s }'
  sed 's/^/    /' "$work/said"
}
run track "$track"
run small-routes "$routes"
