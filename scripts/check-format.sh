#!/usr/bin/env bash
# Fails, naming the files, where a C++ file of the tree is not laid out as
# .clang-format says; `clang-format -i FILE` lays it out. The reference data
# under tests/vectors is not ours to lay out.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ':!tests/vectors/*' 2>/dev/null ||
  find . -path ./build -prune -o -path ./tests/vectors -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
unformatted=()
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if ((${#unformatted[@]} > 0)); then
  echo "check-format: not laid out as .clang-format says (clang-format -i FILE):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files laid out as .clang-format says"
