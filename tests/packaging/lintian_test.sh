#!/usr/bin/env bash
# Makes the Debian package of this build tree with CPack, in a folder of its
# own, and fails if lintian reports an error on it or it does not recommend
# Qt's Wayland platform (without it the window cannot run on Wayland) and
# bash-completion (without its loader the installed completion is never read).
# usage: lintian_test.sh CPACK BUILD-FOLDER
set -uo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-lintian.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "lintian test FAILED: $*" >&2; exit 1; }
"$1" --config "$2/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb=$(ls "$work"/cipherdesk_*.deb 2>/dev/null) || fail "cpack made no cipherdesk_*.deb"
recommends=$(dpkg-deb --field "$deb" Recommends)
for wanted in qt6-wayland bash-completion; do
  grep -qE "(^|, *)$wanted( |,|\$)" <<<"$recommends" \
    || fail "$(basename "$deb") recommends \"$recommends\", not $wanted"
done
# Errors fail the test; warnings are shown for whoever reads the log.
lintian --fail-on error --display-info "$deb" || fail "lintian reports errors on $(basename "$deb")"
echo "lintian: no error on $(basename "$deb")"
