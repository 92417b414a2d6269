#!/usr/bin/env bash
# The route a new user takes, on a freshly installed Debian 12 made with debootstrap in a folder: a user with sudo
# clones the repository and runs the README's two commands as written, first without a display and then with one.
#
#   sudo bash tests/scripts/FreshMachineTest.sh [work folder, default /var/tmp/orvale-fresh] [--keep] [--no-tests]
#
# Needs root (debootstrap, chroot, mounts) and the network to Debian's package mirror; takes a few minutes for the
# system and about as long as a clean ./test.sh for the tests. Not run by ./test.sh. What it checks:
#   1. ./run.sh without DISPLAY says each step before it runs it, installs its packages, says that it runs on a
#      virtual display, builds, says how the display can be seen and setup answered, shows setup (Return presses OK)
#      and starts the game, whose window appears; Ctrl+C (SIGINT to everything the run started, as a terminal sends it
#      to its foreground processes) ends the game, setup, the virtual display and the script with its line;
#   2. ./run.sh with a display (an Xvfb the script starts) shows setup, OK starts the game in a window; a second
#      ./run.sh meanwhile says that the game runs and ends with 1, leaving the data files alone;
#   3. ./test.sh passes (left out with --no-tests).
# The chroot is removed at the end unless --keep is given.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd -P)
root=/var/tmp/orvale-fresh
keep=0
tests=1
for argument in "$@"; do
	case "$argument" in
	--keep) keep=1 ;;
	--no-tests) tests=0 ;;
	*) root=$argument ;;
	esac
done
if [[ $(id -u) -ne 0 ]]; then
	echo "FreshMachineTest.sh: run it as root (it makes a chroot)" >&2
	exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap >/dev/null

mounted=()
cleanup() {
	# Whatever still runs inside the folder goes first.
	for process in /proc/[0-9]*; do
		if [[ "$(readlink "$process/root" 2>/dev/null)" == "$root" ]]; then
			kill -9 "${process#/proc/}" 2>/dev/null || true
		fi
	done
	for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
		umount -l "${mounted[i]}" 2>/dev/null || true
	done
	if ((keep == 0)); then
		rm -rf "$root"
	fi
}
trap cleanup EXIT

# The mirror this machine's apt uses.
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
mirror=${mirror:-$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2>/dev/null)}
rm -rf "$root"
echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase --include=sudo,git,ca-certificates bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
	{
		tail -n 30 "$root.log"
		exit 1
	}
for folder in proc sys dev dev/pts; do
	mount --bind "/$folder" "$root/$folder"
	mounted+=("$root/$folder")
done
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
chroot "$root" useradd -m -s /bin/bash player
echo 'player ALL=(ALL) NOPASSWD:ALL' >"$root/etc/sudoers.d/player"
git clone -q "$source" "$root/home/player/orvale"
chroot "$root" chown -R player:player /home/player/orvale

inside() { chroot "$root" su - player -c "cd ~/orvale && $*"; }
failures=0
check() {
	if eval "$2"; then
		echo "ok: $1"
	else
		echo "FAIL: $1"
		failures=$((failures + 1))
	fi
}

# The processes that run inside the folder and whose command line matches $1.
insideProcesses() {
	for process in /proc/[0-9]*; do
		if [[ "$(readlink "$process/root" 2>/dev/null)" == "$root" ]] &&
			tr '\0' ' ' <"$process/cmdline" 2>/dev/null | grep -q -- "$1"; then
			echo "${process#/proc/}"
		fi
	done
}

# Waits up to $2 seconds for a window named $1 on display $3 (with the X authority file $4, may be empty).
waitWindow() {
	local name=$1 seconds=$2 display=$3 auth=$4
	for ((i = 0; i < seconds; ++i)); do
		if chroot "$root" env DISPLAY="$display" XAUTHORITY="$auth" xdotool search --onlyvisible --name "$name" >/dev/null 2>&1; then
			return 0
		fi
		sleep 1
	done
	return 1
}

echo "== 1. ./run.sh without a display"
inside "unset DISPLAY WAYLAND_DISPLAY; ./run.sh" >"$root/run-nodisplay.log" 2>&1 &
run=$!
# The packages and the build come first; then xvfb-run's display appears with setup on it.
display=""
auth=""
for ((i = 0; i < 3600; ++i)); do
	[[ -z "$display" ]] || break
	sleep 2
	socket=$(find "$root/tmp/.X11-unix" -name 'X*' 2>/dev/null | head -n1 || true)
	if [[ -n "$socket" ]]; then
		display=":${socket##*/X}"
		auth=$(find "$root/tmp" -path '*xvfb-run.*/Xauthority' 2>/dev/null | head -n1 || true)
		auth=${auth#"$root"}
	fi
	kill -0 "$run" 2>/dev/null || break
done
check "run.sh said that it runs on a virtual display" "grep -q 'running setup and the game on a virtual display' '$root/run-nodisplay.log'"
check "run.sh said what it installs and about how long it takes" "grep -q '^run.sh: 1/4 .*minutes' '$root/run-nodisplay.log'"
check "run.sh installed the packages with one line a step" "grep -q '^deps.sh: installing' '$root/run-nodisplay.log'"
check "setup's window appeared (after the build)" "waitWindow Orvale 3600 '$display' '$auth'"
check "run.sh said the build's and the data's steps with their times" "grep -q '^run.sh: 2/4 .*minutes' '$root/run-nodisplay.log' && grep -q '^run.sh: 3/4 ' '$root/run-nodisplay.log'"
check "run.sh said how to see the virtual display, answer setup and end it" "grep -q 'virtual display $display' '$root/run-nodisplay.log' && grep -q 'Return is OK' '$root/run-nodisplay.log' && grep -q 'Ctrl+C here ends' '$root/run-nodisplay.log'"
chroot "$root" env DISPLAY="$display" XAUTHORITY="$auth" xdotool key Return
check "Return pressed OK and the game started" "waitWindow Orvale 60 '$display' '$auth' && sleep 5 && [[ -n \"\$(insideProcesses 'bin/orvale --level Sample')\" ]]"
# Ctrl+C: the terminal's SIGINT to the run's foreground processes (xvfb-run, its display, run.sh, setup, the game).
for pid in $(insideProcesses 'xvfb-run\|Xvfb\|run.sh\|bin/setup\|bin/orvale'); do
	kill -INT "$pid" 2>/dev/null || true
done
ended=0
for ((i = 0; i < 30; ++i)); do
	if ! kill -0 "$run" 2>/dev/null; then
		ended=1
		break
	fi
	sleep 1
done
check "Ctrl+C ended the run within 30 s" "((ended))"
check "Ctrl+C ended it with run.sh's line" "grep -q '^run.sh: stopped by Ctrl+C.' '$root/run-nodisplay.log'"
check "nothing of the run is left" "[[ -z \"\$(insideProcesses 'Xvfb\|bin/setup\|bin/orvale')\" ]]"
for pid in $(insideProcesses 'bin/orvale --level Sample\|bin/setup\|Xvfb'); do
	kill -9 "$pid" 2>/dev/null || true
done
wait "$run" || true

echo "== 2. ./run.sh with a display"
chroot "$root" su - player -c "Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp" >/dev/null 2>&1 &
xvfb=$!
sleep 2
inside "DISPLAY=:77 ./run.sh" >"$root/run-display.log" 2>&1 &
run=$!
check "setup's window appeared on the display" "waitWindow Orvale 600 :77 ''"
chroot "$root" env DISPLAY=:77 xdotool key Return
check "the game started from setup" "sleep 5 && [[ -n \"\$(insideProcesses 'bin/orvale --level Sample')\" ]]"
# A second start while the game runs: told so, and no data file written under the running game.
stamp=$(find "$root/home/player/orvale/build/release/data" -type f -printf '%T@ %p\n' | sort | md5sum)
check "a second ./run.sh says that the game runs and ends with 1" \
	"inside 'DISPLAY=:77 ./run.sh' >'$root/run-second.log' 2>&1; [[ \$? -eq 1 ]] && grep -q 'runs already' '$root/run-second.log'"
check "the second start left the data files alone" \
	"[[ \"\$(find '$root/home/player/orvale/build/release/data' -type f -printf '%T@ %p\n' | sort | md5sum)\" == \"$stamp\" ]]"
for pid in $(insideProcesses 'bin/orvale --level Sample'); do
	kill "$pid" 2>/dev/null || true
done
wait "$run" || true
kill "$xvfb" 2>/dev/null || true

if ((tests)); then
	echo "== 3. ./test.sh"
	check "./test.sh passed" "inside ./test.sh >'$root/test.log' 2>&1"
fi

if ((failures)); then
	echo "FreshMachineTest.sh: $failures check(s) failed; logs in $root/*.log (kept)"
	keep=1
	exit 1
fi
echo "FreshMachineTest.sh: all checks passed"
