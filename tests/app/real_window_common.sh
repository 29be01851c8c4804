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
  if [[ -n "$program_pid" ]] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  rm -rf "$home"
}

# The first visible window whose whole name is $1, waiting at most
# $step_timeout seconds.
find_window() {
  timeout "$step_timeout" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# Waits until window $1 (named $2) is no longer shown.
wait_until_gone() {
  local deadline=$((SECONDS + step_timeout))
  while xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$1"; do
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
