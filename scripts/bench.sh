#!/usr/bin/env bash
# Builds the command line and the benchmark in release mode and runs it:
# `cipherdesk-cli encrypt` and `decrypt` against `openssl enc -rc4`, in
# /dev/shm and on the build folder's disk, with the cipher-only limit.
# CIPHERDESK_BENCH_MIB sets the file size (default 256), CIPHERDESK_BENCH_RUNS
# the number of alternating runs (default 7). Not a test: it asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset bench
cmake --build --preset bench
exec build/bench/bench/cipherdesk_bench build/bench/cli/cipherdesk-cli build/bench "$@"
