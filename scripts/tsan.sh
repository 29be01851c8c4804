#!/usr/bin/env bash
# The file stream tests under ThreadSanitizer: the streams read ahead and
# write behind on a second thread, and nothing of that may race. Builds only
# the toolkit's test program (no window, no other suites) to keep the run short.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCIPHERDESK_BUILD_WINDOW=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build/tsan -j "$(nproc)" --target toolkit_tests
# The string stream and path tests start no thread and take long under TSan.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
  build/tsan/tests/platform/toolkit/toolkit_tests --gtest_filter="-StringStream*:SystemPath*"
