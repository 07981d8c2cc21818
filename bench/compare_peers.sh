#!/usr/bin/env bash
# Times our whole-process programs against their peers with hyperfine, all in one run, and prints
# the median of each and the ratios (peer / ours: above 1 means ours is faster):
#   decoding US4MD81M with its updates   against ogrinfo -ro -oo UPDATES=APPLY -al -so
#   converting it to a chart cell        against ogr2ogr -f GPKG (rules from the stand-in)
# Both conversions write a new output file each run (hyperfine's --prepare removes the last one),
# and the stand-in's rule service is running before the first run, as a real service would be.
# Every command is started without a shell (-N): on a busy machine hyperfine's estimate of the
# shell's own start-up, which it subtracts otherwise, varies by more than a fast run takes.
#   100,000 rows into the feature store  against the same rows with plain SQLite statements
#   5,000 box queries of 2 km            against the same join statement in plain SQLite
# Usage: bench/compare_peers.sh [build folder] [runs]   (a Release build without sanitizers)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build-rel}"
runs="${2:-15}"
cell="$root/../shared/data/s57/noaa_US4MD81M/US4MD81M.000"

[ -f "$cell" ] || { echo "$compare_name: shared S-57 data missing: $cell" >&2; exit 1; }
require_commands hyperfine ogrinfo ogr2ogr
cmake --build "$build" --target decode_cell_run convert_cell_run feature_rows_run tavrik_standin >/dev/null

begin_work_folder
# The stand-in chart service, for the rules of the conversion.
start_standin "$build/tools/standin_server/tavrik_standin"

bin="$build/bench"
"$bin/feature_rows_run" insert ours "$work/query.ode" >/dev/null

hyperfine -N --style basic --warmup 2 --runs "$runs" --export-csv "$work/times.csv" \
  --prepare "rm -f '$work/out.oec' '$work/out.gpkg'" \
  -n decode "$bin/decode_cell_run '$cell'" \
  -n ogrinfo "ogrinfo -ro -oo UPDATES=APPLY -al -so '$cell'" \
  -n convert "$bin/convert_cell_run '$cell' '$work/out.oec' $port" \
  -n ogr2ogr "ogr2ogr -f GPKG '$work/out.gpkg' '$cell' -oo UPDATES=APPLY" \
  -n insert "$bin/feature_rows_run insert ours '$work/insert.ode'" \
  -n insert-plain "$bin/feature_rows_run insert plain '$work/insert.ode'" \
  -n query "$bin/feature_rows_run query ours '$work/query.ode'" \
  -n query-plain "$bin/feature_rows_run query plain '$work/query.ode'" >/dev/null

# Columns of the CSV: command, mean, stddev, median, ...
awk -F, '
  NR > 1 { median[$1] = $4; printf "%-13s median %8.1f ms\n", $1, $4 * 1000 }
  END {
    printf "\nratios (peer / ours)\n"
    printf "decode  vs ogrinfo:           %.2f\n", median["ogrinfo"] / median["decode"]
    printf "convert vs ogr2ogr:           %.2f\n", median["ogr2ogr"] / median["convert"]
    printf "insert  vs plain SQLite:      %.2f\n", median["insert-plain"] / median["insert"]
    printf "query   vs plain SQLite:      %.2f\n", median["query-plain"] / median["query"]
  }' "$work/times.csv"
