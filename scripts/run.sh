#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window program (it says so
# and ends with status 1 when there is no display to open it on).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIPHERDESK_BUILD_TESTS=OFF
cmake --build build/release
exec build/release/app/cipherdesk
