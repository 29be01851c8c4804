#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DCIPHERDESK_BUILD_TESTS=OFF
cmake --build build/release
exec build/release/cli/cipherdesk-cli "${@:---help}"
