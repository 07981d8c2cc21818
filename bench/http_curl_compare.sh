#!/usr/bin/env bash
# Requests per second against the loopback stand-in server: our socket transport over one
# kept-alive connection (bench/http_bench) beside the curl command line fetching the same URLs
# over one kept-alive connection, in one run so that the ratio is measured on the same machine.
#   bench/http_curl_compare.sh [build folder] [requests]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/release}"
requests="${2:-2000}"
server="$build/tools/standin_server/tavrik_standin"
bench="$build/bench/http_bench"
require_built "$server" "$bench"
require_commands curl

"$bench" --benchmark_filter='BM_RawHttpKeepAlive' --benchmark_counters_tabular=true

begin_work_folder
config="$work/curl.config"
start_standin "$server" --test-controls  # its /test/bytes route

echo
echo "curl, $requests requests per size over one connection:"
for size in 0 1024 65536; do
  : >"$config"
  for _ in $(seq "$requests"); do
    echo "url = \"http://127.0.0.1:$port/test/bytes?size=$size\"" >>"$config"
    echo "output = \"/dev/null\"" >>"$config"
  done
  start=$(date +%s.%N)
  curl -s --config "$config"
  end=$(date +%s.%N)
  awk -v n="$requests" -v s="$start" -v e="$end" -v size="$size" \
    'BEGIN { printf "  size %6d: %8.0f requests/s\n", size, n / (e - s) }'
done
