#!/usr/bin/env bash
# Reads built programs with readelf and fails if one lacks a hardening
# property that the build gives every shipped binary: position independent
# executable, RELRO with immediate binding, stack protector, control-flow
# protection (IBT landing pads on x86-64) and, when the build optimises,
# fortified libc calls. Stack clash protection leaves no mark in the binary:
# the compile commands are checked for it instead.
# usage: hardening_test.sh COMPILE-COMMANDS-JSON FORTIFY(0|1) PROGRAM...
set -uo pipefail
commands=$1
fortify=$2
shift 2

failures=0
fail() { echo "hardening test FAILED: $*" >&2; failures=$((failures + 1)); }

for program in "$@"; do
  name=$(basename "$program")
  header=$(readelf --file-header --wide "$program") || { fail "$name: readelf cannot read it"; continue; }
  segments=$(readelf --program-headers --wide "$program")
  dynamic=$(readelf --dynamic --wide "$program")
  symbols=$(readelf --dyn-syms --wide "$program")
  notes=$(readelf --notes --wide "$program")

  grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" && grep -q 'PIE' <<<"$dynamic" ||
    fail "$name is not a position independent executable"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "$name has no RELRO segment (-z relro)"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$name is not bound immediately (-z now)"
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector (__stack_chk_fail)"
  if [[ $(uname -m) == x86_64 ]]; then
    # The IBT and SHSTK notes survive linking only when every object has them,
    # and Debian 12's own start files (crt1.o, crti.o) have none; so, failing
    # the notes, look for the landing pad that -fcf-protection puts first in
    # every function, here in main.
    if ! grep -q 'x86 feature:.*IBT' <<<"$notes"; then
      first=$(objdump --disassemble=main --no-show-raw-insn "$program" 2>/dev/null |
        awk '/<main>:/ { getline; print $2; exit }')
      [[ $first == endbr64 ]] ||
        fail "$name has no control-flow protection (no IBT note, main does not begin with endbr64)"
    fi
  fi
  if ((fortify)); then
    grep -Eq '__[a-z_]+_chk(@|[[:space:]])' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" ||
      fail "$name calls no fortified libc function (_FORTIFY_SOURCE)"
  fi
done

# Every source of this tree was compiled with stack clash protection.
if [[ -r "$commands" ]]; then
  compiled=$(grep -c '"command"' "$commands")
  protected=$(grep '"command"' "$commands" | grep -c -- '-fstack-clash-protection')
  ((compiled > 0 && protected == compiled)) ||
    fail "$((compiled - protected)) of $compiled sources compiled without -fstack-clash-protection"
else
  fail "cannot read $commands"
fi

((failures == 0)) || exit 1
echo "hardened: $*"
