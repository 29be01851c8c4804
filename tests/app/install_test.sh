#!/usr/bin/env bash
# `cmake --install` puts the program, its desktop entry and its icon where a
# desktop finds them.
# usage: install_test.sh BUILD-FOLDER
set -uo pipefail
prefix=$(mktemp -d "${TMPDIR:-/tmp}/cipherdesk-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test FAILED: $*" >&2; exit 1; }
cmake --install "$1" --prefix "$prefix" --component window >/dev/null || fail "cmake --install failed"
[[ -x "$prefix/bin/cipherdesk" ]] || fail "no bin/cipherdesk"
desktop="$prefix/share/applications/cipherdesk.desktop"
[[ -f "$desktop" ]] || fail "no share/applications/cipherdesk.desktop"
grep -qx "Exec=cipherdesk" "$desktop" || fail "the desktop entry does not start cipherdesk"
grep -qx "Icon=cipherdesk" "$desktop" || fail "the desktop entry does not name the icon cipherdesk"
icon="$prefix/share/icons/hicolor/32x32/apps/cipherdesk.xpm"
[[ -f "$icon" ]] || fail "no share/icons/hicolor/32x32/apps/cipherdesk.xpm"
grep -q '"32 32 ' "$icon" || fail "the icon is not 32 x 32"
echo "installed: bin/cipherdesk, its desktop entry and its icon"
