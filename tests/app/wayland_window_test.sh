#!/usr/bin/env bash
# The window program natively on Wayland, as on a GNOME session, where the
# program draws its windows' frames: under weston's headless backend with no
# X server and no XWayland, QT_QPA_PLATFORM=wayland, read and driven over
# AT-SPI (weston gives the test no input of its own to send):
# - the program starts and shows its window;
# - "檔案加密" on a fresh home: the key setup's three boxes and the
#   encryption's own, each with its whole title "cipherdesk" in a title row
#   of its own beside one close button, the first kept as a screenshot;
# - `cipherdesk --encrypt` on a large file: its progress box the same, and
#   取消 ends the run with status 1;
# - every window's app id is the desktop entry's name, and no box carries a
#   title bar of Qt's, which offers minimise and maximise.
# Ends with status 77 (skipped) only where weston cannot start at all.
#
# usage: dbus-run-session -- wayland_window_test.sh PROGRAM OUTPUT-FOLDER DESKTOP-ENTRY
set -uo pipefail

program=$1
out=$2
entry=$3
test_name="wayland window test"
here=$(dirname "$0")
python=/usr/bin/python3
step_timeout=30

fail() {
  echo "$test_name FAILED: $*" >&2
  for log in "$out"/wayland-*.log; do
    [[ -s "$log" ]] && { echo "--- $log (last lines):" >&2; tail -n 15 "$log" >&2; }
  done
  exit 1
}

for tool in weston weston-screenshooter truncate; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
"$python" -c "import pyatspi" 2>/dev/null || fail "pyatspi is not installed (scripts/install-deps.sh installs python3-pyatspi)"
[[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || fail "no D-Bus session: run this under dbus-run-session"
mkdir -p "$out"
rm -f "$out"/wayland-*.log

# A fresh home and a runtime folder of our own, where the compositor's socket
# goes. (Each export on its own: HOME is set before XDG_DATA_HOME uses it.)
home=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-wayland.XXXXXX")
export HOME=$home
export XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
weston_pid="" program_pid=""
cleanup() {
  local pid
  for pid in "$program_pid" "$weston_pid"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$home"
}
trap cleanup EXIT

# Headless, drawn by pixman so that screenshots can be taken (--debug lets
# weston-screenshooter ask for them).
socket=cipherdesk-test-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --use-pixman --width=1280 --height=1024 \
  --debug >"$out/wayland-weston.log" 2>&1 &
weston_pid=$!
deadline=$((SECONDS + step_timeout))
until [[ -S "$XDG_RUNTIME_DIR/$socket" ]]; do
  if ! kill -0 "$weston_pid" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "$test_name SKIPPED: weston could not start here:" >&2
    tail -n 5 "$out/wayland-weston.log" >&2
    exit 77
  fi
  sleep 0.1
done
echo "compositor: weston, headless, on $socket"

unset DISPLAY
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 LC_ALL=C.UTF-8
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null \
  || fail "the accessibility bus (at-spi2-core) did not start"

# ends_with PID STATUS WHAT: waits for the program to end with STATUS.
ends_with() {
  local deadline=$((SECONDS + step_timeout)) status
  while kill -0 "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "$3: the program did not end within ${step_timeout}s"
    sleep 0.2
  done
  wait "$1"
  status=$?
  program_pid=""
  ((status == $2)) || fail "$3: the program ended with status $status, not $2"
}

# 1. The window and "檔案加密". Every request the program makes of the
#    compositor goes to its log.
WAYLAND_DEBUG=client "$program" 2>"$out/wayland-window.log" &
program_pid=$!
"$python" "$here/wayland_check.py" window "$out/wayland-message-box.png" \
  || fail "the window's boxes are not as they should be on Wayland"
kill -0 "$program_pid" 2>/dev/null || fail "the program ended while its boxes were answered"
# Nothing on Wayland asks the window to close but the compositor's own
# controls: the program is ended as a session would end it.
kill -TERM "$program_pid"
ends_with "$program_pid" 143 "SIGTERM"
"$python" "$here/wayland_check.py" log "$out/wayland-window.log" "$entry" cipherdesk=4 \
  || fail "the window's requests to the compositor are not as they should be"

# 2. A desktop run's progress box, on a large sparse file.
large="$home/large.bin"
truncate -s 2000M "$large" || fail "could not make $large"
WAYLAND_DEBUG=client "$program" --encrypt "$large" 2>"$out/wayland-progress.log" &
program_pid=$!
"$python" "$here/wayland_check.py" progress || fail "the progress box is not as it should be on Wayland"
ends_with "$program_pid" 1 "取消 on the progress box"
[[ ! -e "$large.EnCrypt" ]] || fail "the cancelled encryption left $large.EnCrypt"
"$python" "$here/wayland_check.py" log "$out/wayland-progress.log" "$entry" "檔案加密中…=1" \
  || fail "the progress box's requests to the compositor are not as they should be"
echo "wayland: the window natively on weston, every box's title whole, no title bar of Qt's, app id $(basename "$entry" .desktop)"
