#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default
# 60), then prints a table of executions per second and inputs run. The
# window toolkit is built too, for the form description parser's target
# (which runs on Qt's offscreen platform, without a display).
#
# Each target's options in fuzz/options/<target> (see its README) come first.
# The corpus each target grows is kept outside the tree, in
# CIPHERDESK_FUZZ_CORPUS (default ~/.cache/cipherdesk-fuzz), so later runs go
# on from it; the seeds in fuzz/corpus/<target> are read, never written.
# CIPHERDESK_WERROR=ON (scripts/test.sh sets it) makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
corpus_root=${CIPHERDESK_FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/cipherdesk-fuzz}

CIPHERDESK_WERROR="${CIPHERDESK_WERROR:-OFF}" cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets that reach the key store use one of their own, never the real one.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME"
chmod -R 700 "$work/home"

summary="$work/summary"
status=0
for fuzzer in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  corpus="$corpus_root/$name"
  mkdir -p "$corpus"
  seeds=()
  [[ -d "fuzz/corpus/${name#fuzz_}" ]] && seeds=("fuzz/corpus/${name#fuzz_}")
  mapfile -t options < <(scripts/fuzz-options.sh "$name")
  echo "-- $name for ${seconds}s"
  log="$work/$name.log"
  if ! "$fuzzer" "${options[@]}" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    status=1
    tail -n 40 "$log"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  printf '%-22s %12s %10s\n' "$name" "${runs:-?}" "${per_second:-?}" >>"$summary"
done

printf '\n%-22s %12s %10s\n' target inputs exec/s
cat "$summary"
awk '{ total += $2 } END { printf "%-22s %12d\n", "all", total }' "$summary"
exit "$status"
