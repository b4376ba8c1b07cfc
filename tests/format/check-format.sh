#!/usr/bin/env bash
# Every C++ file of the tree follows .clang-format; a file that differs fails the build's tests.
# To mend: clang-format -i FILE (or `git clang-format` for the lines of a change).
set -u
top="$1"
cd "$top" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/deps.sh installs it)"; exit 2; }
files=()
while IFS= read -r -d '' f; do files+=("$f"); done < <(find engine app tests tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
# One run over all files: each difference is reported as "FILE:LINE:COL: error: code should be clang-formatted".
differing=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)
if [ -n "$differing" ]; then
    printf 'differs from .clang-format: %s\n' $differing
    exit 1
fi
echo "${#files[@]} files as .clang-format has them"
