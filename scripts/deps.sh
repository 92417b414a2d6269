#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the programs need, but only those missing.
set -euo pipefail

packages=(
	build-essential cmake ninja-build ccache pkg-config clang-format llvm
	googletest libgtest-dev libgmock-dev libbenchmark-dev
	zlib1g-dev libsdl2-dev libgl1-mesa-dri libegl1 libegl-mesa0 libgl1 libgtk-3-dev
	xauth xvfb
	clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
	status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
	[[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
	echo "Installing: ${missing[*]}"
	sudo=""
	[[ $(id -u) -eq 0 ]] || sudo="sudo"
	$sudo apt-get update -qq
	DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
