#!/usr/bin/env bash
# A 50 MB workspace file through the engine's storage requests beside curl sending the very same
# requests (the engine's own request bodies, recorded once) on one connection to the same
# stand-in, timed with hyperfine in one run: the upload is the file's chunk requests of about a
# megabyte each and the commit, the download the one download request written to a file. Then
# the engine's peak memory downloading a file of 50 MB and one of 1 GB.
#   bench/workspace_curl_compare.sh [build folder] [runs]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/release}"
runs="${2:-10}"
server="$build/tools/standin_server/tavrik_standin"
run="$build/bench/workspace_transfer_run"
require_built "$server" "$run"
require_commands curl hyperfine /usr/bin/time getconf

begin_work_folder
start_standin "$server" --data "$work/service"
mkdir -p "$work/upload" "$work/download"

"$run" make "$work/file" 50000000
lock="$("$run" lock "$port")"
# One run of each records its requests for curl and puts the file in place for the downloads.
"$run" upload "$port" "$lock" "$work/file" "$work/upload"
hash="$("$run" hash "$work/file")"
"$run" download "$port" file "$hash" "$work/file.back" "$work/download"
cmp "$work/file" "$work/file.back"

hyperfine --style basic --runs "$runs" --export-json "$work/upload.json" \
  -n engine "$run upload $port $lock '$work/file'" \
  -n curl "curl -sS --fail --config '$work/upload/curl.config'" >/dev/null
hyperfine --style basic --runs "$runs" --export-json "$work/download.json" \
  --prepare "rm -f '$work/file.back' '$work/download/download.out'" \
  -n engine "$run download $port file $hash '$work/file.back'" \
  -n curl "curl -sS --fail --config '$work/download/curl.config'" >/dev/null

# CPU seconds (user and system) per run, each side's own from hyperfine's means beside the
# stand-in's for one more run of that side: on few cores the sum of the two bounds the time, and
# only the engine compresses and inflates (curl replays the compressed bodies and keeps the
# compressed reply).
standin_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", ($14 + $15) / hz }' "/proc/$standin_pid/stat"; }
cpu_line() {
  local json="$1" what="$2" engine_run="$3" curl_run="$4" before middle after
  before="$(standin_cpu)"; eval "$engine_run" >/dev/null
  middle="$(standin_cpu)"; eval "$curl_run" >/dev/null
  after="$(standin_cpu)"
  awk -v what="$what" -v before="$before" -v middle="$middle" -v after="$after" '
    /"user"/ { gsub(/[",]/, ""); u[++n] = $2 } /"system"/ { gsub(/[",]/, ""); s[++m] = $2 }
    END { printf "%s CPU per run: engine %.2f s + stand-in %.2f s, curl %.2f s + stand-in %.2f s\n",
                 what, u[1] + s[1], middle - before, u[2] + s[2], after - middle }' "$json"
}

medians() { awk '/"median"/ { gsub(/[",]/, ""); printf "%s%.1f ms", (n++ ? ", curl " : "engine "), $2 * 1000 }' "$1"; }
echo "upload   ($(ls "$work/upload"/*.body | wc -l) requests): $(medians "$work/upload.json")"
print_median_ratio "$work/upload.json" "upload   curl / engine"
echo "download: $(medians "$work/download.json")"
print_median_ratio "$work/download.json" "download curl / engine"
cpu_line "$work/upload.json" "upload  " "$run upload $port $lock '$work/file'" \
  "curl -sS --fail --config '$work/upload/curl.config'"
cpu_line "$work/download.json" "download" "rm -f '$work/file.back'; $run download $port file $hash '$work/file.back'" \
  "curl -sS --fail --config '$work/download/curl.config'"

# Peak memory of a download must not grow with the file: the 50 MB file beside one of 1 GB. The
# large one is seeded straight into the stand-in's storage as a sparse blob listed in its
# manifest (uploading 1 GB at compression level 9 would take minutes), and removed afterwards.
large_bytes=$((1 << 30))
manifest="$(find "$work/service" -name manifest.json | head -1)"
[ -n "$manifest" ] || { echo "$compare_name: no workspace manifest after the upload" >&2; exit 1; }
truncate -s "$large_bytes" "$work/large"
large_hash="$("$run" hash "$work/large")"
blob="$(dirname "$manifest")/blobs/${large_hash^^}-$large_bytes"
truncate -s "$large_bytes" "$blob"
python3 - "$manifest" "$large_hash" "$large_bytes" <<'PY'
import json, sys
path, digest, size = sys.argv[1], int(sys.argv[2], 16), int(sys.argv[3])
files = json.load(open(path))
files.append({"name": "large", "hash": digest, "size": size, "time": files[0]["time"],
              "uploader": files[0]["uploader"]})
json.dump(files, open(path, "w"))
PY
for file in file large; do
  rm -f "$work/$file.back"
  kb="$(/usr/bin/time -f %M "$run" download "$port" "$file" "$("$run" hash "$work/$file")" "$work/$file.back" 2>&1 >/dev/null | tail -1)"
  cmp "$work/$file" "$work/$file.back"
  echo "download of $(stat -c %s "$work/$file") bytes: peak resident ${kb} kB, byte-identical"
  rm -f "$work/$file.back"
done
rm -f "$work/large" "$blob"
