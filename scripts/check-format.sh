#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what the project's .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
files=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] && files+=("$file") # a file deleted but not yet committed is no longer ours to check
done < <(git ls-files -z -- '*.h' '*.cpp' '*.mm')
clang-format --dry-run -Werror "${files[@]}"
