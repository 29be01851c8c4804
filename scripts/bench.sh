#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. CIPHERDESK_BENCH_MIB
# sets the file size (default 256).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIPHERDESK_BUILD_TESTS=OFF -DCIPHERDESK_BUILD_WINDOW=OFF -DCIPHERDESK_BUILD_BENCH=ON
cmake --build build/bench
exec build/bench/bench/cipherdesk_bench "$@"
