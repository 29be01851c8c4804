#!/usr/bin/env bash
# The desktop files pass their validators: the desktop entry, the AppStream
# metainfo (without network: the screenshot is not fetched) and the manual
# pages (no warning from man's formatter, and the version in each footer).
# usage: metadata_test.sh desktop|metainfo FILE... | metadata_test.sh man VERSION FILE...
set -uo pipefail
kind=$1
shift
case $kind in
  desktop) output=$(desktop-file-validate "$@" 2>&1) ;;
  metainfo) output=$(appstreamcli validate --no-net --pedantic --explain "$@" 2>&1) || {
      echo "$output" >&2
      echo "metainfo test FAILED" >&2
      exit 1
    }
    output="" ;;
  man)
    version=$1
    shift
    output=""
    for page in "$@"; do
      output+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
      # The footer's centre: "cipherdesk VERSION", filled in when the page
      # was configured.
      footer=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null | tail -n 1)
      [[ $footer == *"cipherdesk $version"* ]] || output+="$page: the footer '$footer' does not carry the version $version"$'\n'
    done ;;
  *) echo "usage: $0 desktop|metainfo FILE... | $0 man VERSION FILE..." >&2; exit 2 ;;
esac
if [[ -n $output ]]; then
  echo "$output" >&2
  echo "$kind test FAILED: the validator had something to say" >&2
  exit 1
fi
echo "$kind valid: $*"
