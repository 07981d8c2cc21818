#!/usr/bin/env bash
# The README's run command, tools/run.sh, on a port of the test's own (TAVRIK_SERVICE_PORT): with
# another program answering HTTP on that port it opens no window, says that the port is taken,
# ends with a non-zero status and leaves that program running; with the port free it opens the
# window only once its own stand-in answers there, and stops the stand-in when the window closes.
# The build is left out: a make-believe build folder holds the real stand-in and, in the
# program's place, a script that records what answers on the port when it starts.
#
# Usage: run_command_test.sh STANDIN_EXECUTABLE
set -euo pipefail
standin="$(realpath "$1")"
root="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in curl python3 sqlite3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh installs it)"; exit 0; }
done

work="$(mktemp -d)"
other_pid=
cleanup() {
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

build="$work/build"
mkdir -p "$build/tools/standin_server" "$build/app" "$work/bin"
ln -s "$standin" "$build/tools/standin_server/tavrik_standin"
# The build's steps do nothing here: everything is built already.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
# The window: what answers a storage request on the port as it opens (the stand-in answers 200,
# another HTTP server something else).
cat >"$build/app/vostrafel" <<'PROGRAM'
#!/bin/sh
curl -s -o /dev/null -w '%{http_code}' -X POST --data x "http://127.0.0.1:$TAVRIK_SERVICE_PORT/storage/1" \
  >"$(dirname "$0")/opened"
PROGRAM
chmod +x "$work/bin/cmake" "$build/app/vostrafel"

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
run_command() {
  PATH="$work/bin:$PATH" DISPLAY=:0 TAVRIK_BUILD="$build" TAVRIK_SERVICE_PORT="$1" \
    timeout 120 bash "$root/tools/run.sh" >"$work/out" 2>"$work/err"
}
answers_on() { curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$1/" || true; }

# --- the port free ------------------------------------------------------------------------------
port="$(free_port)"
run_command "$port" || fail "the run command failed on a free port: $(cat "$work/err")"
[ "$(cat "$build/app/opened" 2>/dev/null)" = 200 ] || fail "the window did not open with the stand-in answering"
[ "$(answers_on "$port")" = 000 ] || fail "the stand-in still answers after the window closed"
rm "$build/app/opened"

# --- another program on the port ----------------------------------------------------------------
port="$(free_port)"
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work" >/dev/null 2>&1 &
other_pid=$!
for _ in $(seq 100); do
  [ "$(answers_on "$port")" = 200 ] && break
  sleep 0.1
done
[ "$(answers_on "$port")" = 200 ] || fail "the other server did not start"
status=0
run_command "$port" || status=$?
[ "$status" -ne 0 ] || fail "the run command ended with 0 beside another server"
[ ! -e "$build/app/opened" ] || fail "the window opened against the other server (it answered $(cat "$build/app/opened"))"
grep -q "port $port taken" "$work/err" || fail "the run command did not say that the port is taken: $(cat "$work/err")"
kill -0 "$other_pid" 2>/dev/null || fail "the other server is gone"
[ "$(answers_on "$port")" = 200 ] || fail "the other server no longer answers"
kill "$other_pid"
wait "$other_pid" 2>/dev/null || true
other_pid=
rm -f "$build/app/opened"

# --- a port that is no number -------------------------------------------------------------------
status=0
run_command 80x || status=$?
[ "$status" -ne 0 ] && [ ! -e "$build/app/opened" ] || fail "the run command took 80x for a port"
echo "PASS"
