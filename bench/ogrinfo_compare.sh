#!/usr/bin/env bash
# Times GDAL's `ogrinfo -al -so` on the NOAA cell with its updates applied beside our whole-process
# decoding of the same cell (bench/decode_cell_run), both under hyperfine in one run, and prints
# the ratio of the medians.
# Usage: bench/ogrinfo_compare.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/release}"
runs="${2:-10}"
cell="$root/../shared/data/s57/noaa_US4MD81M/US4MD81M.000"
decode="$build/bench/decode_cell_run"

[ -f "$cell" ] || { echo "$compare_name: shared S-57 data missing: $cell" >&2; exit 1; }
require_commands ogrinfo hyperfine
require_built "$decode"

begin_work_folder
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  -n ours "'$decode' '$cell'" \
  -n ogrinfo "ogrinfo -ro -al -so -oo UPDATES=APPLY '$cell'" >/dev/null
print_median_ratio "$work/times.json" "ogrinfo / ours"
