#!/usr/bin/env bash
# The window as a screen reader reads it: the program under a virtual X
# display with the accessibility bus (at-spi2-core, in a D-Bus session of its
# own), read by pyatspi. Every button and text box has a Traditional Chinese
# name and description; the key setup's message boxes and the error display
# are alerts that say their kind ("訊息", "錯誤", the error's icon named so);
# the progress box's bar reports its value and its Cancel can be pressed.
#
# usage: xvfb-run -a dbus-run-session -- accessibility_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
set -uo pipefail

program=$1
close_request=$2
out=$3
source "$(dirname "$0")/real_window_common.sh"
real_window_setup accessibility xdotool
checker="$(dirname "$0")/atspi_check.py"
# Debian's own Python, where python3-pyatspi is installed, whatever else
# stands first in PATH.
python=/usr/bin/python3
"$python" -c "import pyatspi" 2>/dev/null || fail "pyatspi is not installed (scripts/install-deps.sh installs python3-pyatspi)"
[[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]] || fail "no D-Bus session: run this under dbus-run-session"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
# The accessibility bus up before the program, as a desktop session has it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null \
  || fail "the accessibility bus (at-spi2-core) did not start"

start_program
"$python" "$checker" window || fail "the window does not read as it should"
close_program

# A large sparse file keeps the progress box up long enough to be read.
large="$home/large.bin"
truncate -s 2000M "$large" || fail "could not make $large"
"$program" --encrypt "$large" >"$program_log" 2>&1 &
program_pid=$!
"$python" "$checker" progress || fail "the progress box does not read as it should"
deadline=$((SECONDS + step_timeout))
while kill -0 "$program_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the program did not end after 取消 was pressed over AT-SPI"
  sleep 0.2
done
wait "$program_pid"
status=$?
program_pid=""
((status == 1)) || fail "a cancelled --encrypt ended with status $status, not 1"
[[ ! -e "$large.EnCrypt" ]] || fail "the cancelled encryption left $large.EnCrypt"
echo "accessibility: names, descriptions, the alerts and their kinds, the bar's value and 取消 read over AT-SPI"
