#!/usr/bin/env bash
# `PROGRAM --version` prints "NAME VERSION" on standard output and ends with
# status 0, with no display to open (packagers and scripts ask anywhere).
# usage: version_test.sh VERSION PROGRAM...
set -uo pipefail
version=$1
shift
errors_file=$(mktemp)
trap 'rm -f "$errors_file"' EXIT
failures=0
for program in "$@"; do
  name=$(basename "$program")
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --version 2>"$errors_file")
  status=$?
  errors=$(<"$errors_file")
  if ((status != 0)); then
    echo "version test FAILED: $name --version ended with status $status: $errors" >&2
    failures=$((failures + 1))
  elif [[ $output != "$name $version" ]]; then
    echo "version test FAILED: $name --version printed '$output', not '$name $version'" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0)) || exit 1
echo "versions: $*"
