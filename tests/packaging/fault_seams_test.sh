#!/usr/bin/env bash
# The shipped programs carry no test seam: nothing in them can arm a fault
# that makes provider operations, file streams, buffer allocations or key
# store writes fail, or make the atomic writer take named temporary files
# (see cmake/FaultSeams.cmake). Reads their symbols with nm; a test program
# must show every seam, so that a renamed seam cannot let this pass by
# looking for a name that no longer exists. A tree built without
# the tests has no test program: "-" leaves that check out.
# usage: fault_seams_test.sh TEST-PROGRAM|- SHIPPED-PROGRAM...
set -uo pipefail
test_program=$1
shift

seams=(
  'cipherdesk::cryptoapi::InjectFault('
  'cipherdesk::cryptoapi::ClearFaults()'
  'cipherdesk::cryptoapi::SetPairWriteHookForTesting('
  'cipherdesk::toolkit::FailFileWritesAfter('
  'cipherdesk::toolkit::FailFileReads('
  'cipherdesk::toolkit::FailFileReadsAfter('
  'cipherdesk::toolkit::FailFileSyncs('
  'cipherdesk::toolkit::ClearStreamFaults()'
  'cipherdesk::FailBufferAllocation('
  'cipherdesk::ClearBufferAllocationFault()'
  'cipherdesk::kernel::ForceNamedTemporaryFilesForTesting('
)

failures=0
fail() { echo "fault seams test FAILED: $*" >&2; failures=$((failures + 1)); }

defined() { nm -C --defined-only "$1" | sed 's/^[0-9a-f]* [A-Za-z] //'; }

if [[ $test_program != - ]]; then
  symbols=$(defined "$test_program") || { echo "cannot read $test_program" >&2; exit 1; }
  for seam in "${seams[@]}"; do
    grep -qF -- "$seam" <<<"$symbols" || fail "$(basename "$test_program") lacks $seam: is the list out of date?"
  done
fi

for program in "$@"; do
  symbols=$(defined "$program") || { fail "cannot read $program"; continue; }
  for seam in "${seams[@]}"; do
    grep -qF -- "$seam" <<<"$symbols" && fail "$(basename "$program") carries the test seam $seam"
  done
done

((failures == 0)) && echo "no test seam in: $*"
exit $((failures > 0))
