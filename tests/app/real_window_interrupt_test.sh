#!/usr/bin/env bash
# The window program interrupted while it writes a file, on the virtual
# display that xvfb-run provides: it catches SIGTERM and SIGHUP (and SIGINT,
# where it was not ignored at its start, as a shell ignores it for a
# background job), and each ends it with 128 + the signal's number, leaving
# neither the output nor a temporary file of it.
#
# usage: real_window_interrupt_test.sh PROGRAM CLOSE-REQUEST-TOOL OUTPUT-FOLDER
#          FORM-GEOMETRY-TOOL FORM-DESCRIPTION
set -uo pipefail

program=$1
close_request=$2
out=$3
source "$(dirname "$0")/real_window_common.sh"
real_window_setup real-window-interrupt xdotool truncate
load_form_places "$4" "$5"

# caught PID SIGNAL: whether the process has a handler of its own for SIGNAL
# (its bit in the SigCgt mask of /proc/PID/status).
caught() {
  local mask number
  mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status")
  number=$(kill -l "$2")
  (((0x$mask >> (number - 1)) & 1))
}

for signal in TERM HUP; do
  start_program
  caught "$program_pid" "$signal" || fail "the program does not catch SIG$signal"
  work="$home/work-$signal"
  mkdir "$work"
  big="$work/big.bin"
  truncate -s 2000M "$big" || fail "could not make the 2000 MiB file $big"
  pick_file "$big"
  # The first run makes the key pairs: their three boxes come before the
  # progress box.
  [[ $signal == TERM ]] && answer_boxes "任何檔案加解密 , 巡迴測試" 3
  progress=$(find_window "檔案加密中…")
  [[ -n "$progress" ]] || fail "no progress box \"檔案加密中…\" within ${step_timeout}s"
  kill "-$signal" "$program_pid"
  wait "$program_pid"
  status=$?
  program_pid=""
  expected=$((128 + $(kill -l "$signal")))
  ((status == expected)) || fail "SIG$signal during the encryption: status $status, not $expected"
  left=$(ls -A "$work")
  [[ "$left" == big.bin ]] || fail "SIG$signal during the encryption left: $left"
  echo "SIG$signal during the encryption: status $status, nothing left beside the source"
done
