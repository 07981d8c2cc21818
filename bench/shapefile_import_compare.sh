#!/usr/bin/env bash
# Imports the 156,182-vertex China outline into an auxiliary chart (shapefile_import_bench, in
# vertices per second), then times the whole processes in one run under hyperfine: our import
# (reprojecting into Web Mercator centimetres) against ogr2ogr writing the same shapefile to
# SQLite, with the ratio of the medians.
# Usage: bench/shapefile_import_compare.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
runs="${2:-10}"
bench="$build/bench/shapefile_import_bench"
tool="$build/tools/shapefile_import/shapefile_import"
china="$root/../shared/data/shp/china_country/country.shp"

require_commands ogr2ogr hyperfine
[ -f "$china" ] || { echo "$compare_name: $china is missing" >&2; exit 1; }
[ -x "$bench" ] && [ -x "$tool" ] || cmake --build "$build" --target shapefile_import_bench shapefile_import >/dev/null

begin_work_folder
mkdir -p "$work/app/data"

"$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" \
  --prepare "rm -f '$work/app/data/china.ode' '$work/china.sqlite'" \
  -n ours "'$tool' '$china' '$work/app' china" \
  -n ogr2ogr "ogr2ogr -f SQLite '$work/china.sqlite' '$china'"
print_median_ratio "$work/times.json" "ogr2ogr / ours"
