#!/usr/bin/env bash
# Every C++ file of the tree follows .clang-format; a file that differs fails the build's tests.
# To mend: clang-format -i FILE (or `git clang-format` for the lines of a change).
set -u
top="$1"
cd "$top" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/deps.sh installs it)"; exit 2; }
bad=0
while IFS= read -r -d '' f; do
    if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
        echo "differs from .clang-format: ${f#./}"
        bad=1
    fi
done < <(find ./engine ./app ./tests ./tools \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit $bad
