#!/usr/bin/env bash
# Uses the built window program as a person would, on the virtual display that
# xvfb-run provides: finds the main window by its caption, saves a screenshot,
# clicks "InitUser()", answers its three message boxes with Enter, checks the
# key store it leaves, and closes the window.
#
# usage: real_window_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
#          FORM-GEOMETRY-TOOL FORM-DESCRIPTION
set -uo pipefail

program=$1
close_request=$2
out=$3
source "$(dirname "$0")/real_window_common.sh"
real_window_setup real-window xdotool import
load_form_places "$4" "$5"
login=$(id -un)

start_program
echo "main window geometry: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

# Give the first paint a moment before the picture is taken.
sleep 1
screenshot="$out/real-window.png"
import -window root "$screenshot" || fail "the screenshot could not be saved"
echo "screenshot: $screenshot"

# "InitUser()" is Button6.
click_control Button6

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

close_program
