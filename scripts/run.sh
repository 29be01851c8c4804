#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window program (it says so
# and ends with status 1 when there is no display to open it on).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build/release/app/cipherdesk
