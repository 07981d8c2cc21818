#!/usr/bin/env bash
# Requests per second against the loopback stand-in server: our socket transport over one
# kept-alive connection (bench/http_bench) beside the curl command line fetching the same URLs
# over one kept-alive connection, in one run so that the ratio is measured on the same machine.
#   bench/http_curl_compare.sh [build folder] [requests]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/release}"
requests="${2:-2000}"
server="$build/tools/standin_server/tavrik_standin"
bench="$build/bench/http_bench"
for program in "$server" "$bench"; do
  [ -x "$program" ] || { echo "missing $program: build the release tree first" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }

"$bench" --benchmark_filter='BM_RawHttpKeepAlive' --benchmark_counters_tabular=true

port_file="$(mktemp)"
config="$(mktemp)"
trap 'kill "$server_pid" 2>/dev/null || true; rm -f "$port_file" "$config"' EXIT
"$server" --port 0 >"$port_file" &
server_pid=$!
for _ in $(seq 100); do grep -q '^port ' "$port_file" && break; sleep 0.05; done
port="$(sed -n 's/^port //p' "$port_file")"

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
