#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the programs need, but only those missing.
# With --list, prints the packages one a line and installs nothing (scripts/check-deps.sh reads the list that way).
# Not root and no sudo: prints the apt-get command to run as root and stops.
set -euo pipefail

# One package a line. Every program the build or the tests call must come from a package named here (or from one
# that a package named here depends on directly): CI checks it with scripts/check-deps.sh.
packages=(
	# Compilers and build tools. The C compiler's preprocessor also prepares the resource scripts for llvm-rc.
	build-essential
	gcc
	g++
	binutils
	cmake
	ninja-build
	ccache
	pkg-config
	clang-format
	# llvm-rc for the resource scripts; llvm-profdata and llvm-cov for scripts/reach.sh.
	llvm
	# scripts/reach.sh sums its coverage figures per folder.
	python3
	# Test and benchmark libraries.
	googletest
	libgtest-dev
	libgmock-dev
	libbenchmark-dev
	# Libraries of the programs.
	zlib1g-dev
	libsdl2-dev
	libx11-dev
	libgtk-3-dev
	# GTK's icon theme holds SVG icons: without their loader setup warns on every start.
	librsvg2-common
	# OpenGL through Mesa (offscreen in the tests).
	libgl1-mesa-dri
	libegl1
	libegl-mesa0
	libgl1
	# Video decoding (intro and mission videos).
	libavformat-dev
	libavcodec-dev
	libswscale-dev
	libswresample-dev
	# Network games: sessions over UDP.
	libenet-dev
	# clang and its fuzzing runtime: the fuzz targets (scripts/fuzz.sh).
	clang
	libclang-rt-14-dev
	# The virtual display of the dialog tests, and of `xvfb-run -a ./run.sh` on a machine without one.
	xauth
	xvfb
	# X test input for the tests that drive the programs' windows as a user does.
	xdotool
	# The keyboard layouts that the typing scenario sets on the virtual display (setxkbmap).
	x11-xkb-utils
	# The console font that the text overlay's glyph table is generated from (resources/fonts/README).
	console-setup-linux
	# The GUI's bitmap fonts: rasterised by FreeType, faces found by fontconfig, DejaVu as the fixed fallback face.
	libfreetype-dev
	libfontconfig-dev
	fonts-dejavu-core
)

if [[ "${1:-}" == "--list" ]]; then
	printf '%s\n' "${packages[@]}"
	exit 0
fi

missing=()
for p in "${packages[@]}"; do
	status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
	[[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]})) || exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
	if ! command -v sudo >/dev/null 2>&1; then
		echo "These packages are missing: ${missing[*]}" >&2
		echo "Install them as root (for example after 'su -'), then run this command again:" >&2
		echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
		exit 1
	fi
	sudo=(sudo)
fi
# One line a step; apt's own output only when a step fails.
log=$(mktemp "${TMPDIR:-/tmp}/orvale-deps.XXXXXX")
trap 'rm -f "$log"' EXIT
step() {
	local what=$1
	shift
	echo "deps.sh: $what"
	if ! "$@" >"$log" 2>&1; then
		cat "$log" >&2
		echo "deps.sh: failed: $what" >&2
		exit 1
	fi
}
echo "deps.sh: ${#missing[@]} Debian packages are missing: ${missing[*]}"
step "updating the package lists (apt-get update)" "${sudo[@]}" apt-get update -q
step "installing the ${#missing[@]} packages (apt-get install)" \
	"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "deps.sh: done"
