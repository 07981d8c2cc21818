#!/usr/bin/env bash
# Throughput of a 50 MB workspace file over loopback: the storage requests (bench/workspace_bench:
# chunked gzip upload with its commit, framed download with its hash check) beside the curl
# command line posting and fetching the same number of bytes over the plain test routes of the
# same stand-in, in one run so that the ratios are measured on the same machine.
#   bench/workspace_curl_compare.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/release}"
runs="${2:-3}"
server="$build/tools/standin_server/tavrik_standin"
bench="$build/bench/workspace_bench"
require_built "$server" "$bench"
require_commands curl

bytes=50000000
begin_work_folder
start_standin "$server" --data "$work/service"

TAVRIK_STANDIN_PORT="$port" "$bench" --benchmark_counters_tabular=true

head -c "$bytes" /dev/urandom >"$work/payload"
echo
echo "curl over the same stand-in, $runs runs of $bytes bytes (median MB/s):"
measure() {
  local label="$1"; shift
  local rates=()
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    rates+=("$(awk -v b="$bytes" -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", b / 1e6 / (e - s) }')")
  done
  printf '  %-9s %s MB/s\n' "$label" "$(printf '%s\n' "${rates[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")"
}
measure upload curl -s -o /dev/null --data-binary @"$work/payload" "http://127.0.0.1:$port/test/echo"
measure download curl -s -o /dev/null "http://127.0.0.1:$port/test/bytes?size=$bytes"
