#!/usr/bin/env bash
# Drags two files of our own from another program onto the window of the
# built program, as from a file manager, on the virtual display that xvfb-run
# provides: each runs the any-file command in turn (its two messages and the
# final one, answered with Enter), leaving F.EnCrypt and an F.DeCrypt equal to
# F next to it; the drag source is told the drop was a copy.
#
# usage: real_window_drop_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
#          FORM-GEOMETRY-TOOL FORM-DESCRIPTION DRAG-SOURCE-TOOL
set -uo pipefail

program=$1
close_request=$2
out=$3
drag_source=$6
source "$(dirname "$0")/real_window_common.sh"
real_window_setup real-window-drop xdotool cmp
load_form_places "$4" "$5"

folder="$home/dropped files"
mkdir -p "$folder"
first="$folder/first.bin"
second="$folder/第二個.txt"
head -c 2500 /dev/urandom >"$first"
printf 'second file\r\n' >"$second"

start_program
sleep 1
# The key setup's three boxes come with the first encryption: run
# "InitUser()" first, so that the drop shows only the command's own boxes.
click_control Button6
answer_boxes "InitUser()" 3

# The drag source lies beside the window, clear of it.
read -r _ _ width height < <(place Form1)
source_left=$((192 + width + 40))
source_top=200
# It stays until the cleanup ends it: the program fetches the dropped names
# from it after the drop.
"$drag_source" "$source_left" "$source_top" "$first" "$second" >"$home/drag-answer.txt" 2>"$out/real-window-drop-source.log" &
cover_pid=$!
source_window=$(find_window "cipherdesk drag source")
[[ -n "$source_window" ]] || fail "the drag source did not appear within ${step_timeout}s"

# answer_of_drag WORD: waits until the drag source has printed WORD (a
# pattern) as a line of its own.
answer_of_drag() {
  local deadline=$((SECONDS + step_timeout))
  until grep -Eqx "$1" "$home/drag-answer.txt"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Press on the source, move onto an empty part of the window in small steps
# (the drag follows the pointer), release there once the window has had time
# to answer the last step.
xdotool mousemove --window "$source_window" 60 40 mousedown 1 || fail "could not press on the drag source"
answer_of_drag dragging || fail "the drag did not begin within ${step_timeout}s of the press"
read -r target_x target_y < <(xdotool getwindowgeometry --shell "$window" \
  | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x + 620, y + 420}')
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((source_left + 60 + (target_x - source_left - 60) * step / 10)) \
    $((source_top + 40 + (target_y - source_top - 40) * step / 10)) || fail "could not move the drag"
  sleep 0.15
done
xdotool mousemove $((target_x + 1)) "$target_y" && sleep 1
xdotool mouseup 1 || fail "could not release the drag"
answer_of_drag 'copy|move|ignore' || fail "the drag source was not answered within ${step_timeout}s of the drop"

answer_boxes "drop, first file" 3
answer_boxes "drop, second file" 3
answer=$(tail -n 1 "$home/drag-answer.txt")
[[ "$answer" == copy ]] || fail "the drag source was answered \"$answer\", not copy"
echo "drag source: the drop was a copy"

for file in "$first" "$second"; do
  [[ -f "$file" ]] || fail "the dropped file $file is gone"
  [[ -f "$file.EnCrypt" ]] || fail "no $file.EnCrypt next to the dropped file"
  cmp "$file" "$file.DeCrypt" || fail "$file.DeCrypt is not the dropped file byte for byte"
  cmp -s "$file" "$file.EnCrypt" && fail "$file.EnCrypt holds the dropped file unencrypted"
done
echo "both dropped files: .EnCrypt made, .DeCrypt equals the file"

close_program
