#!/usr/bin/env bash
# fuzz-options.sh TARGET: prints the libFuzzer options of fuzz target TARGET
# (fuzz_NAME), one a line, from fuzz/options/NAME; nothing when it has none.
set -euo pipefail
cd "$(dirname "$0")/.."
file="fuzz/options/${1#fuzz_}"
[[ -f "$file" ]] || exit 0
grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*$' "$file" || true
