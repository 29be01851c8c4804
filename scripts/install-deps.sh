#!/usr/bin/env bash
# Installs, with apt-get, whatever the build and the tests need and this
# Debian 12 machine does not have yet.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libssl-dev openssl libicu-dev libcli11-dev libmagic-dev libmagic-mgc
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-translations-l10n libx11-dev libfontconfig-dev fonts-wqy-zenhei
  xvfb xauth xdotool xclip imagemagick openbox x11-utils
  qt6-wayland weston
  desktop-file-utils appstream lintian man-db
  xdg-utils libglib2.0-bin shared-mime-info python3
  at-spi2-core python3-pyatspi dbus
  strace
  age zlib1g-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
