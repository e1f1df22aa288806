#!/usr/bin/env bash
# Checks that every C++ source the repository tracks is formatted as .clang-format says; lists
# the files that are not and exits non-zero. With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

clang_format=${CLANG_FORMAT:-clang-format}
fix=false
[ "${1:-}" = "--fix" ] && fix=true

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if $fix; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi

unformatted=()
for file in "${files[@]}"; do
  if ! "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "Not formatted (run scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "All ${#files[@]} sources are formatted."
