#!/usr/bin/env bash
# Uses the file and string commands of the built window program as a person
# would, on the virtual display that xvfb-run provides: "檔案加密" (answering
# the key setup's boxes and its own with Enter), "檔案解密", "字串加密" and
# "字串解密"; checks the files that the first two leave on drive C byte for
# byte, reads the text boxes back through the clipboard as a person would copy
# them, and saves a screenshot after each command. Then picks a file of its
# own with "任何檔案加解密 , 巡迴測試" in the file dialog and checks that the
# round trip next to it gives the same bytes back.
#
# usage: real_window_commands_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
#          FORM-GEOMETRY-TOOL FORM-DESCRIPTION
set -uo pipefail

program=$1
close_request=$2
out=$3
source "$(dirname "$0")/real_window_common.sh"
real_window_setup real-window-commands xdotool xclip import cmp od
load_form_places "$4" "$5"
drive_c="$XDG_DATA_HOME/cipherdesk/drive_c"
expected="$home/expected-1.txt"
printf 'AAAAAA\r\nBBBBBB\r\n11111111\r\n99999999\r\n' >"$expected"

# Clicks the middle of the button $2, answers its $3 boxes and saves a
# screenshot named $4.
run_command() {
  local command=$1 button=$2 boxes=$3 shot=$4
  click_control "$button"
  answer_boxes "$command" "$boxes"
  # No box of this command is left: make sure none appears late.
  sleep 0.5
  if [[ -n "$(search_windows --onlyvisible --name "^$title\$")" ]]; then
    fail "\"$command\" showed more boxes than the $boxes expected"
  fi
  import -window root "$out/$shot" || fail "the screenshot after \"$command\" could not be saved"
  echo "screenshot: $out/$shot"
}

# Clicks the middle of the box $1 given by its place and size in the client
# area, so that the keys that follow go to it.
click_into() {
  local box=$1 left=$2 top=$3 width=$4 height=$5
  xdotool mousemove --window "$window" $((left + width / 2)) $((top + height / 2)) click 1 \
    || fail "could not click into $box"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

# Copies the whole text of the box whose client area is $2,$3 (left, top) and
# $4 x $5 (width, height) to the clipboard with the keyboard, and writes what
# the clipboard then holds to the file $6. A marker put on the clipboard first
# tells a stale answer from the box's own text; xclip is asked again until the
# program has answered, since taking over the selection is not instant.
copy_box_text() {
  local box=$1 left=$2 top=$3 width=$4 height=$5 to=$6
  local marker="cipherdesk-clipboard-marker-$RANDOM$RANDOM"
  printf '%s' "$marker" | xclip -selection clipboard -i || fail "$box: could not put a marker on the clipboard"
  click_into "$box" "$left" "$top" "$width" "$height"
  xdotool key ctrl+a ctrl+c || fail "could not press Ctrl+A, Ctrl+C in $box"
  local deadline=$((SECONDS + step_timeout))
  while :; do
    if xclip -o -selection clipboard >"$to" 2>/dev/null && [[ -s "$to" ]] \
        && [[ "$(cat "$to")" != "$marker" ]]; then
      return 0
    fi
    ((SECONDS < deadline)) || fail "$box: the clipboard did not get the box's text within ${step_timeout}s"
    sleep 0.2
  done
}

# Memo2 and Memo3 by their place and size in the client area.
read -r -a memo2 < <(place Memo2)
read -r -a memo3 < <(place Memo3)
# The four lines of the first box as the clipboard gives them back.
expected_lines="$home/expected-lines.txt"
printf 'AAAAAA\nBBBBBB\n11111111\n99999999\n' >"$expected_lines"

# Checks that Memo3 holds the four lines of the first box, after $1.
check_memo3_lines() {
  local copied="$home/memo3-after-$2.txt"
  copy_box_text Memo3 "${memo3[@]}" "$copied"
  cmp "$expected_lines" "$copied" \
    || fail "after \"$1\" Memo3 reads back as $(od -c "$copied" | head -n 4), not the four lines of the first box"
  echo "\"$1\": Memo3 reads back as the four lines"
}

start_program
sleep 1

# "檔案加密" (Button1): the key setup says three things the first time, then
# the encryption says it is done.
run_command "檔案加密" Button1 4 real-window-file-encrypt.png
cmp "$expected" "$drive_c/1.txt" || fail "drive_c/1.txt is not the 36 bytes of the first box"
header=$(od -An -tx1 -N4 "$drive_c/2.txt" | tr -d ' \n')
[[ "$header" == 8c010000 ]] || fail "drive_c/2.txt begins with $header, not the blob length 8c010000"
size=$(stat -c %s "$drive_c/2.txt")
((size == 4 + 396 + 36)) || fail "drive_c/2.txt has $size bytes, not 436"
echo "drive_c/1.txt and 2.txt as expected"

# "檔案解密" (Button2), enabled by the encryption.
run_command "檔案解密" Button2 1 real-window-file-decrypt.png
cmp "$expected" "$drive_c/3.txt" || fail "drive_c/3.txt is not the 36 bytes of the first box"
echo "drive_c/3.txt as expected"
check_memo3_lines "檔案解密" file-decrypt

# "字串加密" (Button4) and "字串解密" (Button5): one box each; the files on
# drive C stay as they are.
run_command "字串加密" Button4 1 real-window-string-encrypt.png
# The hex text of the 4-byte blob length, the 396-byte blob and the 36
# encrypted bytes: two capital hex digits a byte.
hex_copy="$home/memo2-after-string-encrypt.txt"
copy_box_text Memo2 "${memo2[@]}" "$hex_copy"
# A single line with no line break after it: the box holds just the hex text.
hex_size=$(stat -c %s "$hex_copy")
((hex_size == 2 * (40 + 396))) || fail "after \"字串加密\" Memo2 reads back as $hex_size bytes, not 872"
hex_text=$(<"$hex_copy")
[[ "$hex_text" =~ ^[0-9A-F]+$ ]] || fail "after \"字串加密\" Memo2 holds more than capital hex digits: $hex_text"
[[ "$hex_text" == 8C010000* ]] || fail "after \"字串加密\" Memo2 begins with ${hex_text:0:8}, not the blob length 8C010000"
echo "\"字串加密\": Memo2 reads back as 872 capital hex digits from 8C010000 on"
# Memo3 already holds the four lines from "檔案解密": overwrite them first by
# hand, so that reading them back afterwards shows "字串解密" wrote them.
click_into Memo3 "${memo3[@]}"
xdotool key ctrl+a && xdotool type --delay 20 "overwritten" || fail "could not overwrite Memo3 by typing"
overwritten="$home/memo3-overwritten.txt"
copy_box_text Memo3 "${memo3[@]}" "$overwritten"
[[ "$(<"$overwritten")" == overwritten ]] || fail "Memo3 reads back as \"$(<"$overwritten")\" after typing \"overwritten\" into it"
run_command "字串解密" Button5 1 real-window-string-decrypt.png
check_memo3_lines "字串解密" string-decrypt
cmp "$expected" "$drive_c/3.txt" || fail "the string commands changed drive_c/3.txt"

# "任何檔案加解密 , 巡迴測試" (Button3): a file of our own, every byte value and
# an odd length so the last block is a partial one, picked by typing its full
# path into the file dialog.
any_dir="$home/any file"
mkdir -p "$any_dir"
picked="$any_dir/sample.bin"
escapes=""
for ((i = 0; i < 1027; i++)); do
  printf -v byte '\\x%02x' $((i * 7 % 256))
  escapes+=$byte
done
printf '%b' "$escapes" >"$picked"
(($(stat -c %s "$picked") == 1027)) || fail "could not prepare the 1027-byte file $picked"
pick_file "$picked"
# "檔案加密作業完成！" and "檔案解密作業完成！", then the name of the restored
# file with " 檔案還原產生", whose picture is kept.
answer_boxes "任何檔案加解密 , 巡迴測試" 2
final_box=$(find_window "$title")
[[ -n "$final_box" ]] || fail "\"任何檔案加解密 , 巡迴測試\": the final message did not appear within ${step_timeout}s"
sleep 0.3
import -window root "$out/real-window-any-file.png" || fail "the screenshot of the final message could not be saved"
echo "screenshot: $out/real-window-any-file.png"
answer_boxes "任何檔案加解密 , 巡迴測試 (final message)" 1
[[ -f "$picked.EnCrypt" ]] || fail "no $picked.EnCrypt next to the picked file"
[[ -f "$picked.DeCrypt" ]] || fail "no $picked.DeCrypt next to the picked file"
cmp "$picked" "$picked.DeCrypt" || fail "$picked.DeCrypt is not the picked file byte for byte"
cmp -s "$picked" "$picked.EnCrypt" && fail "$picked.EnCrypt holds the picked file unencrypted"
echo "any file: sample.bin.EnCrypt made, sample.bin.DeCrypt equals sample.bin"

close_program
