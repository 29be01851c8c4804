#!/usr/bin/env bash
# Uses the file and string commands of the built window program as a person
# would, on the virtual display that xvfb-run provides: "檔案加密" (answering
# the key setup's boxes and its own with Enter), "檔案解密", "字串加密" and
# "字串解密"; checks the files that the first two leave on drive C byte for
# byte, and saves a screenshot after each command.
#
# usage: real_window_commands_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
set -uo pipefail

program=$1
close_request=$2
out=$3
step_timeout=30

fail() {
  echo "real window commands test FAILED: $*" >&2
  if [[ -s "$out/real-window-commands-program.log" ]]; then
    echo "--- what the program printed:" >&2
    cat "$out/real-window-commands-program.log" >&2
  fi
  exit 1
}

[[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY: run this under xvfb-run -a"
for tool in xdotool import cmp od; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done
[[ -x "$program" ]] || fail "no program at $program"
mkdir -p "$out"

# A fresh home: the key store and drive C below must not be anybody's real
# ones.
home=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-real-window-commands.XXXXXX")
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
name=$(basename "$program")
title="${name^}"
drive_c="$XDG_DATA_HOME/cipherdesk/drive_c"
expected="$home/expected-1.txt"
printf 'AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n' >"$expected"

find_window() {
  timeout "$step_timeout" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

wait_until_gone() {
  local deadline=$((SECONDS + step_timeout))
  while xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Answers $2 message boxes of the command $1 with Enter, one after the other.
answer_boxes() {
  local command=$1 count=$2 i box
  for ((i = 1; i <= count; i++)); do
    box=$(find_window "$title")
    [[ -n "$box" ]] || fail "\"$command\": message box $i of $count did not appear within ${step_timeout}s"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return || fail "\"$command\": could not press Enter in message box $i"
    wait_until_gone "$box" "$title" || fail "\"$command\": message box $i did not close on Enter"
  done
  echo "\"$command\": $count message box(es) answered"
}

# Clicks the middle of a button given by its place and size in the client
# area, answers its boxes and saves a screenshot named $6.
run_command() {
  local command=$1 left=$2 top=$3 boxes=$4 shot=$5
  xdotool mousemove --window "$window" $((left + 37)) $((top + 12)) click 1 || fail "could not click \"$command\""
  answer_boxes "$command" "$boxes"
  # No box of this command is left: make sure none appears late.
  sleep 0.5
  if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
    fail "\"$command\" showed more boxes than the $boxes expected"
  fi
  import -window root "$out/$shot" || fail "the screenshot after \"$command\" could not be saved"
  echo "screenshot: $out/$shot"
}

"$program" >"$out/real-window-commands-program.log" 2>&1 &
program_pid=$!

window=$(find_window "$caption")
[[ -n "$window" ]] || fail "the main window \"$caption\" did not appear within ${step_timeout}s"
sleep 1

# "檔案加密" (Button1 at 312,136): the key setup says three things the first
# time, then the encryption says it is done.
run_command "檔案加密" 312 136 4 real-window-file-encrypt.png
cmp "$expected" "$drive_c/1.txt" || fail "drive_c/1.txt is not the 36 bytes of the first box"
header=$(od -An -tx1 -N4 "$drive_c/2.txt" | tr -d ' \n')
[[ "$header" == 8c010000 ]] || fail "drive_c/2.txt begins with $header, not the blob length 8c010000"
size=$(stat -c %s "$drive_c/2.txt")
((size == 4 + 396 + 36)) || fail "drive_c/2.txt has $size bytes, not 436"
echo "drive_c/1.txt and 2.txt as expected"

# "檔案解密" (Button2 at 312,272), enabled by the encryption.
run_command "檔案解密" 312 272 1 real-window-file-decrypt.png
cmp "$expected" "$drive_c/3.txt" || fail "drive_c/3.txt is not the 36 bytes of the first box"
echo "drive_c/3.txt as expected"

# "字串加密" (Button4 at 400,136) and "字串解密" (Button5 at 400,272): one box
# each; the files on drive C stay as they are.
run_command "字串加密" 400 136 1 real-window-string-encrypt.png
run_command "字串解密" 400 272 1 real-window-string-decrypt.png
cmp "$expected" "$drive_c/3.txt" || fail "the string commands changed drive_c/3.txt"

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
