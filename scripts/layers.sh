#!/usr/bin/env bash
# Lists the includes that run from a lower folder of src/ up to a higher one. The folders stand on floors; a file may
# include headers of its own floor and the floors below:
#   platform < base < script < world < level, game < objects, units, buildings, ai, scriptapi < engine, render
#   < gui, sound, net < controller, interface, dialogs, editor, frontend < app, setup
#
# Usage: scripts/layers.sh                 prints every upward include as "src/from/File.cpp -> src/to/File.h"
#        scripts/layers.sh --check FILE    fails on an upward include that FILE does not list, and on a line of FILE
#                                          that no longer occurs, so that the list only ever shrinks
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A floor=(
	[platform]=0 [base]=1 [script]=2 [world]=3 [level]=4 [game]=4
	[objects]=5 [units]=5 [buildings]=5 [ai]=5 [scriptapi]=5 [engine]=6 [render]=6
	[gui]=7 [sound]=7 [net]=7 [controller]=8 [interface]=8 [dialogs]=8 [editor]=8 [frontend]=8
	[app]=9 [setup]=9
)

upward() {
	local file folder target top
	while IFS=: read -r file target; do
		folder=${file#src/}
		folder=${folder%%/*}
		top=${target%%/*}
		[[ -n "${floor[$folder]:-}" && -n "${floor[$top]:-}" ]] || continue
		if ((floor[$top] > floor[$folder])); then
			echo "$file -> src/$target"
		fi
	done < <(grep -rHo --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' src |
		sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)"$/:\1/') | LC_ALL=C sort
}

if [[ "${1:-}" != "--check" ]]; then
	upward
	exit 0
fi
allow="$2"
found=$(upward)
listed=$(grep -v -e '^#' -e '^[[:space:]]*$' "$allow" | LC_ALL=C sort || true)
new=$(LC_ALL=C comm -23 <(echo "$found") <(echo "$listed") | grep -v '^$' || true)
gone=$(LC_ALL=C comm -13 <(echo "$found") <(echo "$listed") | grep -v '^$' || true)
status=0
if [[ -n "$new" ]]; then
	echo "layers.sh: these includes run from a lower folder up to a higher one; declare the service in the lower folder instead:" >&2
	sed 's/^/  /' <<<"$new" >&2
	status=1
fi
if [[ -n "$gone" ]]; then
	echo "layers.sh: these lines of $allow no longer occur; remove them:" >&2
	sed 's/^/  /' <<<"$gone" >&2
	status=1
fi
exit $status
