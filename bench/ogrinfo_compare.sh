#!/usr/bin/env bash
# Times GDAL's `ogrinfo -al -so` on the NOAA cell with its updates applied beside our decoding of
# the same cell (bench s57_reader_bench, DecodeCellWithUpdates), in one run, and prints the ratio.
# Usage: bench/ogrinfo_compare.sh [build folder] [runs of ogrinfo]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/bench}"
runs="${2:-5}"
cell="$root/../shared/data/s57/noaa_US4MD81M/US4MD81M.000"
bench="$build/bench/s57_reader_bench"

[ -f "$cell" ] || { echo "$compare_name: shared S-57 data missing: $cell" >&2; exit 1; }
require_commands ogrinfo
[ -x "$bench" ] || cmake --build "$build" --target s57_reader_bench >/dev/null

ours_ms="$("$bench" --benchmark_filter='^DecodeCellWithUpdates$' --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"?DecodeCellWithUpdates/ { print $3 }')"

start=$(date +%s%N)
for _ in $(seq "$runs"); do
  ogrinfo -ro -al -so -oo UPDATES=APPLY "$cell" >/dev/null
done
gdal_ms=$(( ($(date +%s%N) - start) / runs / 1000000 ))

echo "our decoding with updates: ${ours_ms} ms"
echo "ogrinfo -al -so with updates: ${gdal_ms} ms (mean of $runs runs)"
awk -v g="$gdal_ms" -v o="$ours_ms" 'BEGIN { if (o > 0) printf "ogrinfo / ours: %.2f\n", g / o }'
