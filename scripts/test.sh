#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suites in a normal
# build, again under AddressSanitizer and UndefinedBehaviorSanitizer, the file
# stream tests under ThreadSanitizer, and the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
# Warnings are errors here, and so in CI; a tree without tests is an error too.
export CIPHERDESK_WERROR=ON

echo "== layout"
# Every C++ file is laid out as .clang-format says.
scripts/check-format.sh

echo "== tests"
# The configurations are CMakePresets.json's.
cmake --preset test
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/sanitizers/lsan.supp" \
  ctest --preset sanitize -j "$jobs"

echo "== file stream tests under ThreadSanitizer"
scripts/tsan.sh

echo "== fuzz targets"
scripts/fuzz.sh 20
