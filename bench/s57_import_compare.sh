#!/usr/bin/env bash
# Times the import of a folder of S-57 cells as the import dialog runs it (s57_import_run: one
# process, the cells collected, converted, written and catalogued one by one) against the
# conversion tool (convert_cell_run) run once per cell of the same folder, both with the rules of
# one stand-in. Prints the medians and the ratio (import / tool: the goal is at most 1.2).
# Usage: bench/s57_import_compare.sh [build folder] [runs]   (a Release build without sanitizers)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/bench/compare_common.sh"
build="${1:-$root/build-rel}"
runs="${2:-10}"
shared="$root/../shared/data/s57"

[ -d "$shared/ecdis_chart1" ] && [ -d "$shared/noaa_US4MD81M" ] || { echo "$compare_name: shared S-57 data missing in $shared" >&2; exit 1; }
require_commands hyperfine
cmake --build "$build" --target s57_import_run convert_cell_run tavrik_standin >/dev/null
bin="$build/bench"
require_built "$bin/s57_import_run" "$bin/convert_cell_run"

begin_work_folder
start_standin "$build/tools/standin_server/tavrik_standin"
# The Chart 1 cells and the NOAA cell with its updates, in one folder as a user would pick it
# (copied: the import never descends into linked folders).
mkdir -p "$work/source"
cp -r "$shared/ecdis_chart1/ENC_ROOT" "$work/source/chart1"
cp -r "$shared/noaa_US4MD81M" "$work/source/noaa"
find "$work/source" -name '*.000' | sort >"$work/cells.txt"
cat >"$work/tool.sh" <<SCRIPT
#!/usr/bin/env bash
set -e
while read -r cell; do "$bin/convert_cell_run" "\$cell" "$work/tool/\$(basename "\$cell" .000).oec" $port >/dev/null; done <"$work/cells.txt"
SCRIPT
chmod +x "$work/tool.sh"
mkdir -p "$work/tool"

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  --prepare "rm -rf '$work/import'" \
  -n tool "$work/tool.sh" \
  -n import "$bin/s57_import_run '$work/source' '$work/import' $port" >/dev/null
awk '/"command"/ { gsub(/[",]/, ""); name = $2 } /"median"/ { gsub(/[",]/, ""); printf "%-7s median %8.1f ms\n", name, $2 * 1000 }' "$work/times.json"
print_median_ratio "$work/times.json" "import / tool"
