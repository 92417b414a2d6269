#!/usr/bin/env bash
# Builds the programs optimised, builds the sample data set, and starts setup on it.
set -euo pipefail
cd "$(dirname "$0")"

# Ctrl+C ends whatever step runs (apt, the build, setup and the game all get it) and then this script, with a line.
trap 'echo; echo "run.sh: stopped by Ctrl+C."; exit 130' INT

# One game at a time: setup and the game hold these locks while they run (their instance locks). A second start would
# otherwise build the data again under the running game and then end at once.
lockFolder=${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}
for lock in "$lockFolder/orvale-Orvale_Setup-$(id -u).lock" "$lockFolder/orvale-Orvale-$(id -u).lock"; do
	if [[ -e "$lock" ]] && ! flock -n "$lock" true 2>/dev/null; then
		echo "run.sh: Orvale runs already (setup or the game of an earlier start): end it first (Quit in the game" \
			"menu, Exit in the main menu, or Ctrl+C where it was started)." >&2
		exit 1
	fi
done

# The packages first: the virtual display below comes with them.
echo "run.sh: 1/4 the Debian packages the build and the game need (scripts/deps.sh): on a fresh machine apt installs" \
	"about 630 packages, about 5 minutes; a second or two once they are there."
scripts/deps.sh
# setup and the game open windows. Without a display they open on a virtual one (Xvfb) that lasts as long as the
# game: nothing shows on this machine's screen, and the game ends when setup is cancelled or the game is quit.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
	echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): running setup and the game on a virtual display (xvfb-run)."
	ORVALE_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# ccache lives outside the clone.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
build=build/release
jobs=${ORVALE_JOBS:-$(nproc)}
echo "run.sh: 2/4 building setup, the game and the data builder optimised in $build with $jobs jobs: the first time" \
	"about 30 processor minutes (about 8 minutes on 4 cores), seconds when nothing changed."
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALE_TESTS=OFF -DORVALE_BENCH=OFF
cmake --build "$build" -j "$jobs" --target setup orvale glide3x orvale_databuilder

# The sample data set, and the machine's registry file beside the programs naming it as the data folder and the
# output folder.
bin="$build/bin"
echo "run.sh: 3/4 building the sample data set in $build/data (about 420 files, about half a minute)."
# The game keeps its players' profiles, saves and screenshots in build/release/output.
"$build/tools/databuilder/orvale_databuilder" "$PWD/$build/data" "$PWD/$bin/machine.reg" "$PWD/$build/output"

# setup lists the render devices and display modes and writes the choice to the user's registry file
# (~/.config/orvale/user.reg); its OK starts the game on the sample level (further words go to the game). setup
# stays until the game ends, so that a virtual display started around this script (xvfb-run) lasts as long.
echo "run.sh: 4/4 starting setup: choose the renderer and the display mode, and OK starts the game on the sample level."
if [[ -n "${ORVALE_VIRTUAL_DISPLAY:-}" ]]; then
	echo "run.sh: setup and the game are on the virtual display $DISPLAY, which nothing on this machine shows" \
		"(a VNC server started on it would, for example x11vnc -display $DISPLAY -auth $XAUTHORITY). setup waits" \
		"for its OK: Return is OK, sent to it with DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY xdotool key Return." \
		"Ctrl+C here ends setup, the game and the virtual display."
else
	echo "run.sh: setup's window is on the display ${DISPLAY:-$WAYLAND_DISPLAY}; Return is OK," \
		"Escape Cancel. Ctrl+C here ends setup and the game."
fi
# Not exec: this script stays to say how the game ended when Ctrl+C ends it.
ORVALE_SETUP_WAIT=1 "$bin/setup" "$PWD/$bin/orvale" --level Sample "$@"
