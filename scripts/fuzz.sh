#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS (default 60).
# CIPHERDESK_WERROR=ON (scripts/test.sh sets it) makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCIPHERDESK_BUILD_TESTS=OFF -DCIPHERDESK_BUILD_WINDOW=OFF -DCIPHERDESK_BUILD_FUZZ=ON \
  -DCIPHERDESK_WERROR="${CIPHERDESK_WERROR:-OFF}"
cmake --build build/fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The decryption fuzzer uses a key store of its own, never the real one.
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_DATA_HOME"

for fuzzer in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$fuzzer" ]] || continue
  name=$(basename "$fuzzer")
  mkdir -p "$work/corpus/$name"
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
    "$work/corpus/$name" 2>&1 | tail -n 12
done
