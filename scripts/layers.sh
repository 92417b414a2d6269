#!/usr/bin/env bash
# Lists the includes that run from a lower folder of src/ up to a higher one. The folders stand on floors; a file may
# include headers of its own floor and the floors below:
#   platform < base < script < world < level, game < objects, units, buildings, ai, scriptapi < engine, render
#   < gui, sound, net < controller, interface, dialogs, editor, frontend < app, setup
#
# The libraries stand on the floors of their folders, and link only downward and without a loop.
#
# Usage: scripts/layers.sh                 prints every upward include as "src/from/File.cpp -> src/to/File.h"
#        scripts/layers.sh --check FILE    fails on an upward include that FILE does not list, and on a line of FILE
#                                          that no longer occurs, so that the list only ever shrinks
#        scripts/layers.sh --links BUILD   prints, from the configured build folder BUILD, every link from a library
#                                          up to a higher one, and every link between libraries of one floor that
#                                          lies on a loop, as "link from -> to"
#        scripts/layers.sh --check-links FILE BUILD
#                                          the same check as --check for those links: FILE's "link" lines
#        scripts/layers.sh --needs BUILD   prints, from the libraries built in BUILD, every library that uses a
#                                          symbol that only libraries it does not link define (a dependence no link
#                                          shows), as "needs from -> to"
#        scripts/layers.sh --check-needs FILE BUILD
#                                          the same check for those: FILE's "needs" lines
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

# The floor of each library: its folder's, for the libraries a folder holds besides the one named after it.
declare -A libraryFloor=()
for folder in "${!floor[@]}"; do
	libraryFloor[$folder]=${floor[$folder]}
done
libraryFloor+=([platformgtk]=0 [platformnet]=0 [glide3x]=0 [scriptmachine]=2 [scriptencoder]=2 [renderenum]=6
	[netgame]=7 [appprogram]=9 [setuplib]=9)

# Every link between two of the libraries above, "from to", from CMake's graph of the configured build folder $1.
links() {
	local graph
	graph=$(mktemp -d)
	cmake --graphviz="$graph/links.dot" "$1" >/dev/null
	sed -nE 's#^[[:space:]]*"node[0-9]+" -> "node[0-9]+".*// (.+) -> (.+)$#\1 \2#p' "$graph/links.dot" | LC_ALL=C sort -u
	rm -rf "$graph"
}

# The links that run upward, and the links that lie on a loop of the downward and level ones.
upwardLinks() {
	local from to
	local -a level=()
	while read -r from to; do
		[[ "$from" != "$to" && -n "${libraryFloor[$from]:-}" && -n "${libraryFloor[$to]:-}" ]] || continue
		if ((libraryFloor[$to] > libraryFloor[$from])); then
			echo "link $from -> $to"
		else
			level+=("$from $to")
		fi
	done < <(links "$1")
	# An edge from -> to lies on a loop when "to" reaches "from".
	printf '%s\n' "${level[@]}" | awk '
		NF == 2 { edge[NR] = $1 " " $2; out[$1] = out[$1] " " $2 }
		function reaches(a, b,   seen, queue, head, tail, n, next_, i, k) {
			head = 1; tail = 1; queue[1] = a; seen[a] = 1
			while (head <= tail) {
				n = split(out[queue[head++]], next_, " ")
				for (i = 1; i <= n; i++) {
					if (next_[i] == b) return 1
					if (!(next_[i] in seen)) { seen[next_[i]] = 1; queue[++tail] = next_[i] }
				}
			}
			return 0
		}
		END { for (k in edge) { split(edge[k], e, " "); if (reaches(e[2], e[1])) print "link " e[1] " -> " e[2] } }'
}

# Every pair "needs from -> to" where library "from" uses a symbol that no library it links (or itself) defines, but
# library "to" does: the dependence works only while some program happens to link both.
hiddenNeeds() {
	local name archive
	{
		links "$1" | sed 's/^/L /'
		for name in "${!libraryFloor[@]}"; do
			archive=$(find "$1/src" -name "lib$name.a" -print -quit)
			[[ -n "$archive" ]] || continue
			nm --defined-only "$archive" 2>/dev/null | awk -v lib="$name" 'NF == 3 && $2 ~ /^[TDBRVW]$/ { print "D " lib " " $3 }'
			nm --undefined-only "$archive" 2>/dev/null | awk -v lib="$name" '$1 == "U" { print "U " lib " " $2 }'
		done
	} | awk '
		$1 == "L" { out[$2] = out[$2] " " $3; next }
		$1 == "D" { defs[$3] = defs[$3] " " $2; next }
		$1 == "U" { need[$2 " " $3] = 1 }
		function closure(a,   head, tail, queue, n, next_, i) {
			delete reach; head = 1; tail = 1; queue[1] = a; reach[a] = 1
			while (head <= tail) {
				n = split(out[queue[head++]], next_, " ")
				for (i = 1; i <= n; i++) if (!(next_[i] in reach)) { reach[next_[i]] = 1; queue[++tail] = next_[i] }
			}
		}
		END {
			for (key in need) { split(key, k, " "); byLib[k[1]] = byLib[k[1]] " " k[2] }
			for (lib in byLib) {
				closure(lib)
				n = split(byLib[lib], syms, " ")
				for (i = 1; i <= n; i++) {
					if (!(syms[i] in defs)) continue
					m = split(defs[syms[i]], owners, " "); found = 0
					for (j = 1; j <= m; j++) if (owners[j] in reach) found = 1
					if (!found) for (j = 1; j <= m; j++) print "needs " lib " -> " owners[j]
				}
			}
		}' | LC_ALL=C sort -u
}

case "${1:-}" in
--check)
	allow="$2"
	found=$(upward)
	listed=$(grep -e '^src/' "$allow" | LC_ALL=C sort || true)
	;;
--links)
	upwardLinks "$2" | LC_ALL=C sort
	exit 0
	;;
--check-links)
	allow="$2"
	found=$(upwardLinks "$3" | LC_ALL=C sort)
	listed=$(grep -e '^link ' "$allow" | LC_ALL=C sort || true)
	;;
--needs)
	hiddenNeeds "$2"
	exit 0
	;;
--check-needs)
	allow="$2"
	found=$(hiddenNeeds "$3")
	listed=$(grep -e '^needs ' "$allow" | LC_ALL=C sort || true)
	;;
*)
	upward
	exit 0
	;;
esac
new=$(LC_ALL=C comm -23 <(echo "$found") <(echo "$listed") | grep -v '^$' || true)
gone=$(LC_ALL=C comm -13 <(echo "$found") <(echo "$listed") | grep -v '^$' || true)
status=0
if [[ -n "$new" ]]; then
	echo "layers.sh: these run from a lower folder up to a higher one (or link in a loop); declare the service in the lower folder instead:" >&2
	sed 's/^/  /' <<<"$new" >&2
	status=1
fi
if [[ -n "$gone" ]]; then
	echo "layers.sh: these lines of $allow no longer occur; remove them:" >&2
	sed 's/^/  /' <<<"$gone" >&2
	status=1
fi
exit $status
