#!/usr/bin/env bash
# Builds the programs optimised, builds the sample data set, and starts setup on it.
set -euo pipefail
cd "$(dirname "$0")"
# The packages first: the virtual display below comes with them.
scripts/deps.sh
# setup and the game open windows. Without a display they open on a virtual one (Xvfb) that lasts as long as the
# game: nothing shows on this machine's screen, and the game ends when setup is cancelled or the game is quit.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
	echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): running setup and the game on a virtual display (xvfb-run)."
	exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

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
