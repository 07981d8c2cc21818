#!/usr/bin/env bash
# The installed program as a desktop user meets it: `cmake --install` into a fresh prefix places
# the program, its menu entry and its icon where a desktop looks; the menu entry passes the
# desktop-entry checker; started through that entry by the desktop's own launcher, the program
# opens its main window on a real X display and, since its own folder is not writable, keeps its
# application folder in the user's data folder.
#
# Usage: installed_program_test.sh BUILD_DIR
set -euo pipefail
build="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate gio xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/setup.sh installs it)"; exit 0; }
done

work="$(mktemp -d)"
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- installing -------------------------------------------------------------------------------
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/vostrafel.desktop"
icon="$prefix/share/icons/hicolor/128x128/apps/vostrafel.png"
[ -x "$prefix/bin/vostrafel" ] || fail "no program in $prefix/bin"
[ -f "$entry" ] || fail "no menu entry in share/applications"
[ -f "$icon" ] || fail "no icon in share/icons/hicolor/128x128/apps"
# A 128 x 128 PNG: the signature, then IHDR's width and height.
[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //;s/ $//')" = "0 0 0 128 0 0 0 128" ] ||
  fail "the icon is not 128 x 128"
desktop-file-validate "$entry" || fail "the menu entry does not validate"

# --- a display of our own ---------------------------------------------------------------------
# No access control: the program may run as another user than the display's owner; no reset when
# the last client leaves (the probes below come and go while the program starts). A display
# number is asked for explicitly, so that the server takes the number's lock file: with a number
# of its own choosing (-displayfd) it takes none, and a server started or stopped beside it by
# another test can unlink its socket.
display=
for number in $(seq 70 79); do
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp -noreset -ac >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    { [ -S "/tmp/.X11-unix/X$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; } && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1; then
    display=":$number"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
[ -n "$display" ] || fail "Xvfb did not start on any of :70-:79"

# --- the program's own folder is not the user's to write --------------------------------------
home="$work/home"
mkdir -p "$home"
chmod 755 "$work" "$prefix" "$home"
chmod -R a+rX "$prefix"
chmod a-w "$prefix/bin"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  # root writes anywhere: start the program as an ordinary user, as a desktop would.
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

# Started through the menu entry by the desktop's launcher, which finds `Exec=vostrafel` on PATH.
# The program gets an instance lock of its own and a service port where nothing answers, so that
# a program already running on this machine (a developer's, another test's under the same user)
# neither keeps it from starting nor answers it.
no_service_port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
launch() {
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
    TAVRIK_INSTANCE_LOCK="$home/instance.lock" TAVRIK_SERVICE_PORT="$no_service_port" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    "${as_user[@]}" gio launch "$entry" || fail "the desktop's launcher refused the menu entry"
}
installed_program_runs() {
  local process
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/exe" 2>/dev/null)" = "$prefix/bin/vostrafel" ] && return 0
  done
  return 1
}
launch
launches=1

# The sanitizer build on a loaded machine may take a while for its first window. Its main window
# is the one of its windows that names its process.
window=
program_pid=
for _ in $(seq 900); do
  for window in $(DISPLAY="$display" xdotool search --name '^Vostrafel' 2>/dev/null || true); do
    program_pid="$(DISPLAY="$display" xdotool getwindowpid "$window" 2>/dev/null || true)"
    [ -n "$program_pid" ] && break
  done
  [ -n "$program_pid" ] && break
  # On a loaded machine the display has now and then refused the program's first connection, and
  # the program ended at once ("could not connect to display"): the user would start it again.
  if [ "$launches" -lt 3 ] && ! installed_program_runs; then
    echo "the program ended without a window; started again from the menu entry" >&2
    launch
    launches=$((launches + 1))
  fi
  sleep 0.1
done
[ -n "$program_pid" ] || fail "no window titled Vostrafel with a process appeared within 90 s"
[ "$(readlink "/proc/$program_pid/exe")" = "$prefix/bin/vostrafel" ] ||
  fail "the window's program is not the installed one: $(readlink "/proc/$program_pid/exe")"

folder="$home/.local/share/Tavrik.Editor"
[ -d "$folder" ] || fail "no application folder in the user's data folder ($folder)"
# The data folder did not exist: it is made private, as the XDG convention asks.
[ "$(stat -c %a "$home/.local/share")" = 700 ] ||
  fail "the user's data folder was made $(stat -c %a "$home/.local/share"), not 700"
[ ! -e "$prefix/bin/Tavrik.Editor" ] || fail "an application folder appeared beside the installed program"

kill -TERM "$program_pid"
for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then fail "the program did not end on SIGTERM"; fi
program_pid=
echo "installed program: entry, icon and user data folder as a desktop expects"
