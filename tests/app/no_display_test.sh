#!/usr/bin/env bash
# Without any display the window program must say so and end with status 1,
# not abort somewhere inside Qt.
# usage: no_display_test.sh PROGRAM
set -uo pipefail
errors=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1" 2>&1 >/dev/null)
status=$?
fail() { echo "no-display test FAILED: $*" >&2; echo "--- stderr: $errors" >&2; exit 1; }
((status == 1)) || fail "status $status, not 1"
grep -q "no display" <<<"$errors" || fail "stderr does not say that there is no display"
echo "no display: status 1 with the message"
