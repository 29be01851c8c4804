#!/usr/bin/env bash
# The file stream tests under ThreadSanitizer: the streams read ahead and
# write behind on a second thread, and nothing of that may race; and the age
# layer's, whose chunks are sealed and opened on worker threads. Builds only
# those two test programs (no window, no other suites) to keep the run short.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset tsan
cmake --build --preset tsan -j "$(nproc)"
# The string stream and path tests start no thread and take long under TSan.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
  build/tsan/tests/platform/toolkit/toolkit_tests --gtest_filter="-StringStream*:SystemPath*"
# The age round trips and bit flips run the chunk pipeline's threads; the
# CCTV cases are one chunk or a few, and slow under TSan for their scrypt.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
  build/tsan/tests/format/age/age_tests --gtest_filter="Shapes/*:ReaderWriter.*:BitFlips.*"
