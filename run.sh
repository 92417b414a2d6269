#!/usr/bin/env bash
# Builds the programs optimised, builds the sample data set, and starts setup on it.
set -euo pipefail
cd "$(dirname "$0")"
# setup opens a window: without a display it could only fail after the build.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
	echo "run.sh: setup needs a display (DISPLAY or WAYLAND_DISPLAY is not set)." >&2
	echo "Without one, run it on a virtual display: xvfb-run -a ./run.sh" >&2
	exit 1
fi
scripts/deps.sh

# ccache lives outside the clone.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALE_TESTS=OFF -DORVALE_BENCH=OFF
cmake --build "$build" -j "${ORVALE_JOBS:-$(nproc)}" --target setup orvale glide3x orvale_databuilder

# The sample data set, and the machine's registry file beside the programs naming it as the data folder and the
# output folder.
bin="$build/bin"
# The game keeps its players' profiles, saves and screenshots in build/release/output.
"$build/tools/databuilder/orvale_databuilder" "$PWD/$build/data" "$PWD/$bin/machine.reg" "$PWD/$build/output"

# setup lists the render devices and display modes and writes the choice to the user's registry file
# (~/.config/orvale/user.reg); its OK starts the game on the sample level (further words go to the game). setup
# stays until the game ends, so that a virtual display started around this script (xvfb-run) lasts as long.
ORVALE_SETUP_WAIT=1 exec "$bin/setup" "$PWD/$bin/orvale" --level Sample "$@"
