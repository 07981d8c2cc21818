# What the whole-process comparison scripts of this folder share; sourced by them, not run.
# Each script sets `set -euo pipefail` itself before sourcing this file.

compare_name="$(basename "$0" .sh)"

# Stops the script with a message unless every named command is installed.
require_commands() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$compare_name: $tool is not installed" >&2; exit 1; }
  done
}

# Stops the script unless every named program is built.
require_built() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "$compare_name: missing $program: build the release tree first" >&2; exit 1; }
  done
}

# Makes the scratch folder $work; on exit it is removed and the stand-in, when one was started,
# is stopped.
begin_work_folder() {
  work="$(mktemp -d)"
  standin_pid=""
  trap 'if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
}

# Starts the stand-in server (its path, then any further arguments) on a free port in the
# background and sets $port, which it names on its first line. Needs begin_work_folder first.
start_standin() {
  local program="$1"
  shift
  "$program" --port 0 "$@" >"$work/standin.out" &
  standin_pid=$!
  for _ in $(seq 100); do grep -q '^port ' "$work/standin.out" && break; sleep 0.05; done
  port="$(sed -n 's/^port //p' "$work/standin.out")"
  [ -n "$port" ] || { echo "$compare_name: the stand-in did not start" >&2; exit 1; }
}

# Prints the ratio of the second command's median over the first's from hyperfine's JSON export:
#   print_median_ratio times.json "gpsbabel / ours"
print_median_ratio() {
  awk -v label="$2" '/"median"/ { gsub(/[",]/, ""); m[++n] = $2 }
    END { if (m[1] > 0) printf "%s (medians): %.2f\n", label, m[2] / m[1] }' "$1"
}

# Writes a GPX file of numbered routes, each of the same number of way points with five decimals
# (as a logger writes them), one way point a line:
#   write_routes_gpx 8000 300 routes.gpx
write_routes_gpx() {
  awk -v routes="$1" -v points="$2" 'BEGIN {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
    for (i = 0; i < routes; i++) {
      printf "<rte><name>route %d</name>\n", i
      for (j = 0; j < points; j++) printf "<rtept lat=\"%.5f\" lon=\"%.5f\"/>\n", 31 + i * 1e-4 + j * 1e-5, 121.5 + j * 1e-5
      print "</rte>"
    }
    print "</gpx>"
  }' >"$3"
}
