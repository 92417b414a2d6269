#!/usr/bin/env bash
# Formats the sources with .clang-format; with --check, fails on any difference instead.
# In a git checkout the files are those git knows (tracked or new, not ignored); elsewhere (an unpacked archive)
# every .h and .cpp file below the source folders. Finding none is an error, not a pass.
set -euo pipefail
cd "$(dirname "$0")/.."
folders=(src tests bench tools fuzz)
if command -v git >/dev/null 2>&1 && [[ "$(git rev-parse --show-toplevel 2>/dev/null)" == "$(pwd -P)" ]]; then
	mapfile -t files < <(git ls-files -co --exclude-standard -- "${folders[@]/%//*}" | grep -E '\.(h|cpp)$' || true)
else
	mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort || true)
fi
if ((${#files[@]} == 0)); then
	echo "format.sh: no .h or .cpp files found in ${folders[*]} below $PWD" >&2
	exit 1
fi
if [[ "${1:-}" == "--check" ]]; then
	clang-format --dry-run --Werror "${files[@]}"
else
	clang-format -i "${files[@]}"
fi
