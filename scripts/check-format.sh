#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as the tree's own
# .clang-format says; lists the files that are not and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cc' '*.h')
unformatted=()
for f in "${files[@]}"; do
  clang-format --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  printf 'check-format.sh: not as .clang-format lays it out (clang-format --style=file -i FILE):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} files as .clang-format lays them out"
