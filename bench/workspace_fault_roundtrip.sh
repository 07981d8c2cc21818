#!/usr/bin/env bash
# A 50 MB workspace round trip through the engine (bench/workspace_transfer_run) under each fault
# the stand-in can inject into the storage requests: every upload and download must either end
# complete, with the file byte for byte the same, or report its failure, leaving the workspace
# with the file it had before (an upload) or no file at all (a download). Prints one line per
# fault and exits 1 when any round trip lost or mixed up data.
#   bench/workspace_fault_roundtrip.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build/release}"
server="$build/tools/standin_server/tavrik_standin"
run="$build/bench/workspace_transfer_run"
require_built "$server" "$run"
require_commands curl cmp

begin_work_folder
start_standin "$server" --data "$work/service" --test-controls  # its storage faults
mkdir -p "$work/before" "$work/after" "$work/back"
bytes=50000000
# The same workspace name with two contents: the one committed before and the one sent.
"$run" make "$work/before/round.bin" "$bytes"
"$run" make "$work/after/round.bin" "$((bytes + 1))"
before_hash="$("$run" hash "$work/before/round.bin")"
after_hash="$("$run" hash "$work/after/round.bin")"
lock="$("$run" lock "$port")"

set_faults() {
  curl -sS --fail -o /dev/null --data-binary "$1" "http://127.0.0.1:$port/standin/storage/faults"
}

# Commits `before` with no fault, so that each round starts from a known workspace.
reset_workspace() {
  set_faults '[]'
  "$run" upload "$port" "$lock" "$work/before/round.bin" 2>/dev/null
}

lost=0
check_download() {  # label, expected hash, expected file, exit code of the download
  if [ "$4" -eq 0 ]; then
    if cmp -s "$work/back/round.bin" "$3"; then echo "$1: complete and identical"
    else echo "$1: LOST: the download differs"; lost=1; fi
  elif [ -e "$work/back/round.bin" ]; then echo "$1: LOST: a failed download left a file"; lost=1
  else echo "$1: reported (exit $4), nothing left behind"; fi
}

for fault in '{"path":"/storage/5","dropAfter":0}' '{"path":"/storage/5","dropAfter":5}' \
             '{"path":"/storage/5","refuseAfterChunks":100}' '{"path":"/storage/5","delayMs":1500}' \
             '{"path":"/storage/5","result":14}' '{"path":"/storage/9","result":10}' \
             '{"path":"/storage/9","dropAfter":0}' '{"path":"/storage/9","stallCommitMs":1500}'; do
  reset_workspace
  set_faults "[$fault]"
  code=0
  "$run" upload "$port" "$lock" "$work/after/round.bin" 2>/dev/null || code=$?
  set_faults '[]'
  rm -f "$work/back/round.bin"
  # The workspace holds one whole file: the new one when the upload said so, else the old one.
  # A commit whose answer was lost may have applied, so then either whole file will do.
  if [ "$code" -eq 0 ]; then expected=after
  elif "$run" download "$port" round.bin "$after_hash" "$work/back/round.bin" 2>/dev/null; then expected=after
  else expected=before; fi
  rm -f "$work/back/round.bin"
  hash_var="${expected}_hash"
  download=0
  "$run" download "$port" round.bin "${!hash_var}" "$work/back/round.bin" 2>/dev/null || download=$?
  [ "$download" -eq 0 ] || { echo "upload $fault: LOST: the workspace holds neither whole file"; lost=1; continue; }
  check_download "upload $fault (exit $code, workspace holds $expected)" "${!hash_var}" "$work/$expected/round.bin" 0
done

reset_workspace
for fault in '{"path":"/storage/2","dropAfter":0}' '{"path":"/storage/2","dropAfter":20000000}' \
             '{"path":"/storage/2","corrupt":true}' '{"path":"/storage/2","delayMs":1500}' \
             '{"path":"/storage/2","result":1}'; do
  set_faults "[$fault]"
  rm -f "$work/back/round.bin"
  code=0
  "$run" download "$port" round.bin "$before_hash" "$work/back/round.bin" 2>/dev/null || code=$?
  check_download "download $fault" "$before_hash" "$work/before/round.bin" "$code"
done
set_faults '[]'
exit "$lost"
