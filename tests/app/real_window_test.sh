#!/usr/bin/env bash
# Uses the built window program as a person would, on the virtual display that
# xvfb-run provides: finds the main window by its caption, saves a screenshot,
# clicks "InitUser()", answers its three message boxes with Enter, checks the
# key store it leaves, and closes the window.
#
# usage: real_window_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
set -uo pipefail

program=$1
close_request=$2
out=$3
step_timeout=30

fail() {
  echo "real window test FAILED: $*" >&2
  if [[ -s "$out/real-window-program.log" ]]; then
    echo "--- what the program printed:" >&2
    cat "$out/real-window-program.log" >&2
  fi
  exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY: run this under xvfb-run -a"
for tool in xdotool import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
[[ -x "$program" ]] || fail "no program at $program"
mkdir -p "$out"

# A fresh home: the key store created below must not be anybody's real one.
home=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-real-window.XXXXXX")
program_pid=""
cleanup() {
  if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME="$home" XDG_DATA_HOME="$home/data"
mkdir -p "$XDG_DATA_HOME"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# xdotool matches names with the locale's regular expressions: the caption is
# Chinese.
export LC_ALL=C.UTF-8

caption='本範例使用 TFileStream 物件來處理檔案之加解密'
# The application title: the program's file name with a capital first letter.
name=$(basename "$program")
title="${name^}"
login=$(id -un)

# The first visible window whose whole name is $1, waiting at most
# $step_timeout seconds.
find_window() {
  timeout "$step_timeout" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Waits until window $1 is no longer shown.
wait_until_gone() {
  local deadline=$((SECONDS + step_timeout))
  while xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

"$program" >"$out/real-window-program.log" 2>&1 &
program_pid=$!

window=$(find_window "$caption")
[[ -n "$window" ]] || fail "the main window \"$caption\" did not appear within ${step_timeout}s"
echo "main window: $window"
echo "main window geometry: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

# Give the first paint a moment before the picture is taken.
sleep 1
screenshot="$out/real-window.png"
import -window root "$screenshot" || fail "the screenshot could not be saved"
echo "screenshot: $screenshot"

# "InitUser()" is Button6, at 352,40 and 75 x 25 in the client area: click its
# middle.
xdotool mousemove --window "$window" 389 52 click 1 || fail "could not click InitUser()"

messages=("Create key container '$login'" "Create signature key pair" "Create key exchange key pair")
for i in 0 1 2; do
  box=$(find_window "$title")
  [[ -n "$box" ]] || fail "message box $((i + 1)) (\"${messages[$i]}\") did not appear within ${step_timeout}s"
  if ((i == 0)); then
    import -window root "$out/real-window-message.png" && echo "screenshot: $out/real-window-message.png"
  fi
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  xdotool key Return || fail "could not press Enter in message box $((i + 1))"
  wait_until_gone "$box" "$title" || fail "message box $((i + 1)) did not close on Enter within ${step_timeout}s"
  echo "message box $((i + 1)) answered"
done

# The last box is shown before the key-exchange pair is made: wait for it.
keys="$XDG_DATA_HOME/cipherdesk/keys/$login"
deadline=$((SECONDS + step_timeout))
until [[ -f "$keys/signature.pem" && -f "$keys/exchange.pem" ]]; do
  ((SECONDS < deadline)) || fail "the key pairs did not appear in $keys within ${step_timeout}s"
  sleep 0.2
done
for pair in signature exchange; do
  mode=$(stat -c %a "$keys/$pair.pem")
  [[ "$mode" == 600 ]] || fail "$keys/$pair.pem has mode $mode, not 600"
  grep -q -- "-----BEGIN PRIVATE KEY-----" "$keys/$pair.pem" || fail "$keys/$pair.pem holds no private key"
done
echo "key pairs stored in $keys"

"$close_request" "$window" || fail "could not ask the main window to close"
deadline=$((SECONDS + step_timeout))
while kill -0 "$program_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the program did not end within ${step_timeout}s of closing its window"
  sleep 0.2
done
wait "$program_pid"
status=$?
program_pid=""
((status == 0)) || fail "the program ended with status $status after its window was closed"
echo "window closed, program ended with status 0"
