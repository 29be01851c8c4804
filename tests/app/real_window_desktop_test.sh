#!/usr/bin/env bash
# The built window program on a desktop with a window manager (openbox), on
# the virtual display that xvfb-run provides, as a new user meets it:
# - the frame's place and outer size are the stored ones;
# - Enter on the focused "檔案加密" runs it, and its message boxes are
#   dialogs over the main window with nothing to minimise or maximise;
# - a 2000 MiB file through "任何檔案加解密 , 巡迴測試" shows a progress box early
#   in the work; a window mapped over the form and taken away again leaves
#   the form's pixels as they were while the work goes on; Cancel ends the
#   command without a word;
# - closing the main window while a progress box is open ends the program;
# - scaled by 1.5, the window opens inside the 1280 x 1024 screen.
# Screenshots stay in the output folder.
#
# usage: real_window_desktop_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
#          FORM-GEOMETRY-TOOL FORM-DESCRIPTION [--cancel-leaves-no-output]
# The last option also checks that a cancelled encryption leaves no .EnCrypt.
set -uo pipefail

program=$1
close_request=$2
out=$3
source "$(dirname "$0")/real_window_common.sh"
real_window_setup real-window-desktop xdotool xprop xwininfo import compare display openbox truncate
load_form_places "$4" "$5"
cancel_leaves_no_output=false
[[ "${6:-}" == --cancel-leaves-no-output ]] && cancel_leaves_no_output=true
drive_c="$XDG_DATA_HOME/cipherdesk/drive_c"

# client_geometry WINDOW: "X Y WIDTH HEIGHT" of its client area on the screen.
client_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# outer_geometry WINDOW: "X Y WIDTH HEIGHT" of its frame, from the client area
# and the frame extents that the window manager announces.
outer_geometry() {
  local x y w h left right top bottom
  read -r x y w h < <(client_geometry "$1")
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  [[ -n "${bottom:-}" ]] || return 1
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

# Checks that window $1 (called $2) is a dialog standing over the main window
# that cannot be maximised, and that one minimised comes straight back:
# openbox offers to minimise every window, whatever its hints ask.
check_dialog() {
  local box=$1 what=$2 actions type transient deadline
  actions=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
  type=$(xprop -id "$box" _NET_WM_WINDOW_TYPE)
  transient=$(xprop -id "$box" WM_TRANSIENT_FOR)
  echo "$what: $actions"
  [[ "$actions" == *_NET_WM_ACTION_CLOSE* ]] || fail "$what: the window manager offers no close: $actions"
  [[ "$actions" != *_NET_WM_ACTION_MAXIMIZE* ]] || fail "$what can be maximised: $actions"
  [[ "$actions" != *_NET_WM_ACTION_RESIZE* ]] || fail "$what can be resized: $actions"
  [[ "$type" == *_NET_WM_WINDOW_TYPE_DIALOG* ]] || fail "$what is no dialog: $type"
  [[ "$transient" == *"window id # $(printf '0x%x' "$window")"* ]] || fail "$what is not transient for the main window: $transient"
  xdotool windowminimize "$box" || fail "could not minimise $what"
  sleep 0.5
  deadline=$((SECONDS + step_timeout))
  until search_windows --onlyvisible --name '' | grep -qx "$box" \
      && ! xprop -id "$box" WM_STATE | grep -q Iconic; do
    ((SECONDS < deadline)) || fail "$what stayed minimised, leaving the main window dead"
    sleep 0.2
  done
  echo "$what: a dialog over the main window, not maximisable, back at once when minimised"
}

# shot NAME [CROP]: a screenshot of the screen, or of the CROP region
# (WxH+X+Y), kept as $out/NAME.
shot() {
  if [[ -n "${2:-}" ]]; then
    import -window root -crop "$2" +repage "$out/$1" || fail "the screenshot $1 could not be saved"
  else
    import -window root "$out/$1" || fail "the screenshot $1 could not be saved"
  fi
}

# differing_pixels A B: how many pixels of two pictures differ.
differing_pixels() {
  compare -metric AE "$out/$1" "$out/$2" null: 2>&1 | awk '{print int($1)}'
}

start_window_manager
start_program

# 1. The frame where the description stores it, of its outer size, once the
#    window manager has put it on.
read -r _ stored_x stored_y stored_w stored_h < <(echo "Form1 $(place Form1)")
deadline=$((SECONDS + step_timeout))
until [[ "$(outer_geometry "$window")" == "$stored_x $stored_y $stored_w $stored_h" ]]; do
  ((SECONDS < deadline)) || fail "the frame is at $(outer_geometry "$window"), not $stored_x $stored_y $stored_w $stored_h"
  sleep 0.2
done
echo "frame: ${stored_w}x${stored_h} at $stored_x,$stored_y"
shot real-window-desktop.png

# 2. Enter on "檔案加密", which has the focus at start: the key setup's three
#    boxes, then the encryption's own. The first is looked at closely.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Return || fail "could not press Enter in the main window"
box=$(find_window "$title")
[[ -n "$box" ]] || fail "Enter on the focused \"檔案加密\" showed no message box within ${step_timeout}s"
check_dialog "$box" "the message box"
sleep 0.3
shot real-window-desktop-message.png
answer_boxes "檔案加密" 4
[[ -s "$drive_c/2.txt" ]] || fail "Enter on \"檔案加密\" left no drive_c/2.txt"
echo "Enter on the focused \"檔案加密\" ran it"

# 3. A 2000 MiB file of zeros that takes no room, through the any-file
#    command: near the largest source there is, so that no machine gets
#    through it before the steps below have looked at the form. Cancel comes
#    after a few seconds, so the size does not change how much is written.
big="$home/big file.bin"
truncate -s 2000M "$big" || fail "could not make the 2000 MiB file $big"
size=$(stat -c %s "$big")
pick_file "$big"
progress=$(find_window "檔案加密中…")
[[ -n "$progress" ]] || fail "no progress box \"檔案加密中…\" within ${step_timeout}s"
done_when_seen=$(stat -c %s "$big.EnCrypt" 2>/dev/null || echo 0)
echo "progress box: $progress, with $done_when_seen of $size bytes encrypted"
# Early: far less than a quarter of the work, about a second of it.
((done_when_seen < size / 4)) || fail "the progress box came only after $done_when_seen of $size bytes"
check_dialog "$progress" "the progress box"

# 4. Memo1's part of the form: covered by a grey window of another program,
#    then uncovered; the form must paint itself again while the work goes on.
read -r win_x win_y _ _ < <(client_geometry "$window")
read -r m_left m_top m_width m_height < <(place Memo1)
region="${m_width}x${m_height}+$((win_x + m_left))+$((win_y + m_top))"
shot real-window-desktop-memo1-before.png "$region"
cover="$home/cover.ppm"
printf 'P6\n%d %d\n255\n' "$((m_width + 40))" "$((m_height + 40))" >"$cover"
head -c $(((m_width + 40) * (m_height + 40) * 3)) /dev/zero | tr '\0' '\200' >>"$cover"
display -title cipherdesk-cover -geometry "+$((win_x + m_left - 20))+$((win_y + m_top - 40))" "$cover" &
cover_pid=$!
cover_window=$(find_window cipherdesk-cover)
[[ -n "$cover_window" ]] || fail "the covering window did not appear within ${step_timeout}s"
sleep 0.5
shot real-window-desktop-memo1-covered.png "$region"
covered=$(differing_pixels real-window-desktop-memo1-before.png real-window-desktop-memo1-covered.png)
((covered > 0)) || fail "the covering window did not cover Memo1 (no pixel changed)"
kill "$cover_pid" && wait "$cover_pid" 2>/dev/null
cover_pid=""
wait_until_gone "$cover_window" cipherdesk-cover || fail "the covering window did not go away"
# A few pumps of the event loop for the form to repaint.
sleep 0.5
shot real-window-desktop-memo1-after.png "$region"
search_windows --onlyvisible --name "^檔案加密中…\$" | grep -qx "$progress" \
  || fail "the encryption ended before the form's repaint could be checked"
left_over=$(differing_pixels real-window-desktop-memo1-before.png real-window-desktop-memo1-after.png)
((left_over == 0)) || fail "$left_over pixels of Memo1 stayed wrong after the covering window went away"
echo "Memo1 covered ($covered pixels) and painted back whole while the encryption ran"
shot real-window-desktop-progress.png

# 5. Cancel (the box's focused button, by Enter): the box goes, no message
#    box follows, the decryption never starts.
xdotool windowactivate --sync "$progress" 2>/dev/null || xdotool windowfocus --sync "$progress" 2>/dev/null || true
xdotool key Return || fail "could not press Enter on the progress box's Cancel"
wait_until_gone "$progress" "檔案加密中…" || fail "the progress box did not go on Cancel"
sleep 1
if [[ -n "$(search_windows --onlyvisible --name "^($title|檔案解密中…)\$")" ]]; then
  fail "Cancel was followed by a message box or the decryption"
fi
[[ ! -e "$big.DeCrypt" ]] || fail "the decryption ran after Cancel: $big.DeCrypt exists"
if $cancel_leaves_no_output; then
  [[ ! -e "$big.EnCrypt" ]] || fail "Cancel left $big.EnCrypt behind"
  echo "Cancel left no .EnCrypt"
fi
kill -0 "$program_pid" 2>/dev/null || fail "the program ended on Cancel"
echo "Cancel ended the command silently"

# 6. Closing the main window while the progress box is open ends the work and
#    the program (status 0).
pick_file "$big"
progress=$(find_window "檔案加密中…")
[[ -n "$progress" ]] || fail "no progress box on the second run within ${step_timeout}s"
close_program

# 7. Scaled by 1.5, the stored place would push the frame past the screen's
#    right edge: it opens inside the screen instead, all of it.
QT_SCALE_FACTOR=1.5 start_program
deadline=$((SECONDS + step_timeout))
until read -r x y w h < <(outer_geometry "$window") && ((w > stored_w)); do
  ((SECONDS < deadline)) || fail "the scaled window never got its frame"
  sleep 0.2
done
echo "scaled frame: ${w}x${h} at $x,$y"
((x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 1024)) || fail "the scaled frame ${w}x${h} at $x,$y leaves the 1280 x 1024 screen"
shot real-window-desktop-scaled.png
close_program
