# The part that every real-window test shares, sourced by each: checks, a fresh
# home, starting the program and finding its window, and closing it again.
# The sourcing script sets program, close_request and out, then calls
# real_window_setup with its own name and the tools it needs.

step_timeout=30
caption='本範例使用 TFileStream 物件來處理檔案之加解密'

fail() {
  echo "$test_name FAILED: $*" >&2
  if [[ -s "$program_log" ]]; then
    echo "--- what the program printed:" >&2
    cat "$program_log" >&2
  fi
  exit 1
}

# real_window_setup NAME TOOL... : NAME names the log and the temporary home.
real_window_setup() {
  local name=$1 tool
  shift
  test_name="${name//-/ } test"
  test_name_base=$name
  program_log="$out/$name-program.log"
  [[ -n "${DISPLAY:-}" ]] || fail "no DISPLAY: run this under xvfb-run -a"
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
  done
  [[ -x "$program" ]] || fail "no program at $program"
  mkdir -p "$out"

  # A fresh home: the key store and drive C must not be anybody's real ones.
  home=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-$name.XXXXXX")
  program_pid=""
  trap real_window_cleanup EXIT
  export HOME="$home" XDG_DATA_HOME="$home/data"
  mkdir -p "$XDG_DATA_HOME"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
  # xdotool matches names with the locale's regular expressions: the caption
  # is Chinese.
  export LC_ALL=C.UTF-8

  # The application title: the program's file name with a capital first
  # letter.
  local base
  base=$(basename "$program")
  title="${base^}"
}

real_window_cleanup() {
  local pid
  for pid in "$program_pid" "${window_manager_pid:-}" "${cover_pid:-}"; do
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  rm -rf "$home"
}

# load_form_places TOOL DESCRIPTION: reads where the form description puts
# the window and each control (tests/app/form_geometry.cpp), for `place`.
declare -A form_places=()
load_form_places() {
  local name left top width height
  while read -r name left top width height; do
    form_places[$name]="$left $top $width $height"
  done < <("$1" "$2") || fail "could not read the form description $2"
  [[ -n "${form_places[Form1]:-}" ]] || fail "the form description $2 has no window Form1"
}

# place NAME: "LEFT TOP WIDTH HEIGHT" of the window or a control, as stored.
place() {
  [[ -n "${form_places[$1]:-}" ]] || fail "the form description has no control $1"
  echo "${form_places[$1]}"
}

# click_control NAME: clicks the middle of a control of the main window.
click_control() {
  local left top width height
  read -r left top width height < <(place "$1")
  xdotool mousemove --window "$window" $((left + width / 2)) $((top + height / 2)) click 1 \
    || fail "could not click $1"
}

# Starts openbox and waits until it manages the screen.
start_window_manager() {
  openbox --sm-disable >"$out/$test_name_base-openbox.log" 2>&1 &
  window_manager_pid=$!
  local deadline=$((SECONDS + step_timeout))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    ((SECONDS < deadline)) || fail "openbox did not take the screen within ${step_timeout}s"
    sleep 0.2
  done
  echo "window manager: openbox"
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

# search_windows ARG...: the ids that `xdotool search ARG...` finds, one a
# line. xdotool ends on the X error it gets when a window goes away while it
# looks at it (any other program's window closing meanwhile), with the status
# of "nothing found": such a search is run again, so that a window that is
# there is never missed.
search_windows() {
  local tries found errors="$home/xdotool-search-errors"
  for ((tries = 0; tries < 50; tries++)); do
    found=$(xdotool search "$@" 2>"$errors")
    if ! grep -q "X Error" "$errors"; then
      [[ -z "$found" ]] || printf '%s\n' "$found"
      return 0
    fi
  done
  echo "xdotool search $* failed with an X error $tries times running" >&2
  return 1
}

# The visible windows that have a name, one id a line (a window manager's
# frames have none).
visible_windows() {
  search_windows --onlyvisible --name '.' | sort
}

# Waits for a visible window that is not among those listed in the file $1.
find_new_window() {
  local before=$1 deadline=$((SECONDS + step_timeout)) found
  while :; do
    found=$(visible_windows | comm -13 "$before" - | head -n 1)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# pick_file PATH: clicks "任何檔案加解密 , 巡迴測試" (Button3), types PATH into
# the file dialog's name field, which has the focus, and confirms it. The
# dialog has no caption of its own, so it is known as the one window that was
# not there before the click.
pick_file() {
  local picked=$1 before="$home/windows-before-pick.txt" dialog deadline
  visible_windows >"$before"
  click_control Button3
  dialog=$(find_new_window "$before") || fail "the file dialog did not appear within ${step_timeout}s"
  echo "file dialog: $dialog ($(xdotool getwindowname "$dialog" 2>/dev/null))"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key ctrl+a || fail "could not select the file dialog's name field"
  xdotool type --delay 20 "$picked" || fail "could not type the file name into the file dialog"
  # The name field's completer may hold up its list of matches: the first
  # Enter then only closes the list.
  # Enter again only while the dialog is still there and has the keyboard:
  # a stray one would reach the box that the command shows next.
  local tries active
  for ((tries = 0; tries < 3; tries++)); do
    xdotool key Return || fail "could not press Enter in the file dialog"
    deadline=$((SECONDS + 3))
    while visible_windows | grep -qx "$dialog" && ((SECONDS < deadline)); do
      sleep 0.2
    done
    visible_windows | grep -qx "$dialog" || return 0
    # Without a window manager nothing tells which window is active.
    active=$(xdotool getactivewindow 2>/dev/null)
    [[ -z "$active" || "$active" == "$dialog" ]] || break
  done
  deadline=$((SECONDS + step_timeout))
  while visible_windows | grep -qx "$dialog"; do
    ((SECONDS < deadline)) || fail "the file dialog did not close on Enter after $picked was typed"
    sleep 0.2
  done
}

# The first visible window whose whole name is $1, waiting at most
# $step_timeout seconds.
find_window() {
  local deadline=$((SECONDS + step_timeout)) found
  while :; do
    found=$(search_windows --onlyvisible --name "^$1\$" | head -n 1)
    [[ -n "$found" ]] && { echo "$found"; return 0; }
    ((SECONDS < deadline)) || return 0
    sleep 0.1
  done
}

# Waits until window $1 (named $2) is no longer shown.
wait_until_gone() {
  local deadline=$((SECONDS + step_timeout))
  while search_windows --onlyvisible --name "^$2\$" | grep -qx "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Starts the program and sets `window` to its main window.
start_program() {
  "$program" >"$program_log" 2>&1 &
  program_pid=$!
  window=$(find_window "$caption")
  [[ -n "$window" ]] || fail "the main window \"$caption\" did not appear within ${step_timeout}s"
  echo "main window: $window"
}

# Closes the main window as its close button would; the program must end
# with status 0.
close_program() {
  "$close_request" "$window" || fail "could not ask the main window to close"
  local deadline=$((SECONDS + step_timeout)) status
  while kill -0 "$program_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the program did not end within ${step_timeout}s of closing its window"
    sleep 0.2
  done
  wait "$program_pid"
  status=$?
  program_pid=""
  ((status == 0)) || fail "the program ended with status $status after its window was closed"
  echo "window closed, program ended with status 0"
}
