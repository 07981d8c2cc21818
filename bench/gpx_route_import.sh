#!/usr/bin/env bash
# Peak memory and time of importing a GPX file of many routes: 8,000 routes of 300 way points
# each (about 96 MB, a way point as a logger writes it, with five decimals), through
# gpx_import_run (a whole route import into a scratch workspace, as the routes module runs it).
# Each run starts from an empty route store and is measured under /usr/bin/time; the medians of
# the peak resident size and of the time are printed. Then the peak of the same program only
# loading the route store the import wrote: the memory of the route list itself, which every
# start of the program with that store holds, beside which the import should need little more
# than one route.
# Usage: bench/gpx_route_import.sh [build folder] [runs] [data folder's parent]
# The data folder's parent decides the disk the store is written to (default: a scratch folder
# in the temporary folder); every route is committed in turn, so a disk that syncs slowly shows
# in the time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
runs="${2:-5}"
import="$build/bench/gpx_import_run"

require_commands /usr/bin/time
require_built "$import"

begin_work_folder
stores="${3:-$work}"
routes="$work/routes.gpx"
write_routes_gpx 8000 300 "$routes"
echo "input: $(stat -c %s "$routes") bytes, 8000 routes of 300 way points"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/peaks"
: >"$work/times"
for run in $(seq "$runs"); do
  data="$(mktemp -d "$stores/gpx-route-import.XXXXXX")"
  /usr/bin/time -f '%M %e' -o "$work/usage" "$import" "$routes" "$data" >"$work/said" 2>&1 ||
    { echo "import failed" >&2; cat "$work/said" >&2; exit 1; }
  read -r kib seconds <"$work/usage"
  echo "$kib" >>"$work/peaks"
  echo "$seconds" >>"$work/times"
  printf 'run %d: peak %7.1f MB  %7.2f s   %s\n' "$run" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" "$seconds" \
    "$(grep -m1 routes "$work/said")"
  [ "$run" = "$runs" ] && kept="$data" || rm -rf "$data"
done
printf 'import, median of %d: peak %.1f MB, %.2f s\n' "$runs" "$(median <"$work/peaks" | awk '{ print $1 / 1024 }')" \
  "$(median <"$work/times")"

/usr/bin/time -f '%M %e' -o "$work/usage" "$import" - "$kept" >"$work/said" 2>&1
read -r kib seconds <"$work/usage"
printf 'the route list of that store, loaded alone: peak %.1f MB, %.2f s   %s\n' "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')" \
  "$seconds" "$(grep -m1 routes "$work/said")"
rm -rf "$kept"
