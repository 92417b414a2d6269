#!/usr/bin/env bash
# Checks that scripts/deps.sh is complete: every program that the build and the tests call comes from a package that
# deps.sh lists, or from a package that a listed one depends on directly, or from an essential package (those are on
# every Debian machine). A program that is there only because this machine happens to have it fails the check, so a
# fresh machine cannot miss it.
#
# Usage: scripts/check-deps.sh [build folder]   (default build/test; it must have been configured)
# The programs: every program path in the build folder's CMakeCache.txt (compilers, the linker and binary tools,
# ninja, ccache, llvm-rc, pkg-config, cmake and ctest, and any other find_program result; the C compiler is also the
# resource scripts' preprocessor), and the ones that scripts and tests start by name.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/test}"
cache="$build/CMakeCache.txt"
if [[ ! -f "$cache" ]]; then
	echo "check-deps.sh: $cache is missing: configure the build first" >&2
	exit 2
fi
clone="$(pwd -P)"
buildPath="$(cd "$build" && pwd -P)"

# Accepted packages and why. Dependencies: "a (>= 1) | b, c:any" gives a, b and c.
declare -A accepted=()
mapfile -t listed < <(scripts/deps.sh --list)
while read -r p depends; do
	accepted[$p]="listed"
	for d in $depends; do
		[[ -n "${accepted[$d]:-}" ]] || accepted[$d]="a dependency of $p"
	done
done < <(dpkg-query -W -f='${Package} ${Depends}, ${Pre-Depends}\n' "${listed[@]}" 2>/dev/null |
	sed -E 's/\([^)]*\)//g; s/[|,]/ /g; s/:[a-z0-9]+//g' || true)
for p in "${listed[@]}"; do
	accepted[$p]="listed"
done
while read -r p essential; do
	[[ "$essential" != "yes" || -n "${accepted[$p]:-}" ]] || accepted[$p]="essential"
done < <(dpkg-query -W -f='${Package} ${Essential}\n')

# name=path pairs of the programs to check: cache entries that name an executable file outside the clone and the
# build folder (libraries that find_library or pkg-config found are not programs the build calls).
programs=()
while IFS= read -r line; do
	case "$line" in
	*:FILEPATH=/* | CMAKE_COMMAND:INTERNAL=/* | CMAKE_CTEST_COMMAND:INTERNAL=/*) ;;
	*) continue ;;
	esac
	value=${line#*=}
	[[ -f "$value" && -x "$value" ]] || continue
	[[ "$value" =~ \.(so(\.[0-9]+)*|a)$ ]] && continue
	[[ "$value" == "$clone"/* || "$value" == "$buildPath"/* ]] && continue
	programs+=("${line%%:*}=$value")
done <"$cache"
# Started by name: the dialog tests' virtual display, xvfb-run for ./run.sh without a display, the format check, the
# locale test's localedef, and the instance-lock test's flock.
for tool in Xvfb xvfb-run xauth clang-format localedef flock; do
	programs+=("$tool=$(command -v "$tool" || true)")
done

# Each program's path, the links it goes through and where it ends; with merged /usr, dpkg may know /usr/bin/x as
# /bin/x or the other way round, so both forms of each.
declare -A chains=()
for entry in "${programs[@]}"; do
	path=${entry#*=}
	[[ -n "$path" ]] || continue
	steps=("$path")
	for _ in 1 2 3 4 5 6 7 8; do
		[[ -L "$path" ]] || break
		target=$(readlink "$path")
		[[ "$target" == /* ]] || target="${path%/*}/$target"
		path=$target
		steps+=("$path")
	done
	steps+=("$(readlink -f "${entry#*=}")")
	chain=""
	for step in "${steps[@]}"; do
		chain+="$step"$'\n'
		case "$step" in
		/usr/bin/* | /usr/sbin/* | /usr/lib/* | /usr/lib64/*) chain+="${step#/usr}"$'\n' ;;
		/bin/* | /sbin/* | /lib/* | /lib64/*) chain+="/usr$step"$'\n' ;;
		esac
	done
	chains[$entry]=$chain
done

# The owners of every path, from one query (each query reads the whole package database). Lines are
# "package[, package...]: path"; a diversion line names no owning package.
declare -A owners=()
mapfile -t allPaths < <(printf '%s' "${chains[@]}" | sort -u)
while IFS= read -r line; do
	[[ "$line" == diversion\ by* || "$line" != *": /"* ]] && continue
	path="/${line#*: /}"
	packages=${line%%: /*}
	packages=${packages//,/ }
	for p in $packages; do
		owners[$path]+=" ${p%%:*}"
	done
done < <(dpkg-query -S "${allPaths[@]}" 2>/dev/null || true)

failures=()
for entry in "${programs[@]}"; do
	name=${entry%%=*}
	path=${entry#*=}
	if [[ -z "$path" ]]; then
		failures+=("$name: not found on PATH")
		continue
	fi
	ok=""
	found=""
	while IFS= read -r step; do
		[[ -n "$step" ]] || continue
		for p in ${owners[$step]:-}; do
			[[ "$found " == *" $p "* ]] || found+=" $p"
			if [[ -n "${accepted[$p]:-}" ]]; then
				ok=$p
				break 2
			fi
		done
	done <<<"${chains[$entry]}"
	if [[ -n "$ok" ]]; then
		echo "ok: $name ($path) from $ok, ${accepted[$ok]}"
	elif [[ -n "$found" ]]; then
		failures+=("$name ($path) comes from${found}, which scripts/deps.sh does not list")
	else
		failures+=("$name ($path) belongs to no Debian package")
	fi
done

if ((${#failures[@]})); then
	echo "check-deps.sh: scripts/deps.sh does not install everything the build calls:" >&2
	printf '  %s\n' "${failures[@]}" >&2
	echo "Add the package to scripts/deps.sh (or configure the build with a program from a listed package)." >&2
	exit 1
fi
echo "check-deps.sh: all ${#programs[@]} programs come from packages that scripts/deps.sh installs"
