#!/usr/bin/env bash
# Formats the sources with .clang-format; with --check, fails on any difference instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*' 'tests/*' 'bench/*' 'tools/*' | grep -E '\.(h|cpp)$' || true)
((${#files[@]})) || exit 0
if [[ "${1:-}" == "--check" ]]; then
	clang-format --dry-run --Werror "${files[@]}"
else
	clang-format -i "${files[@]}"
fi
