#!/usr/bin/env bash
# Installs what is missing, builds the shipped programs in a Release tree and
# makes the Debian package build/package/cipherdesk_<version>_amd64.deb with
# CPack (its Depends come from dpkg-shlibdeps). Runs lintian on it when
# lintian is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

tree=build/package
cmake --preset package
cmake --build --preset package
# What ships carries no switch that makes it fail on purpose.
tests/packaging/fault_seams_test.sh - "$tree/cli/cipherdesk-cli" "$tree/app/cipherdesk"
rm -f "$tree"/*.deb
cpack --config "$tree/CPackConfig.cmake" -B "$PWD/$tree"
deb=$(ls "$tree"/cipherdesk_*_amd64.deb)
echo "package: $deb"
if command -v lintian >/dev/null; then
  lintian --info --display-info "$deb"
fi
