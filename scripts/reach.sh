#!/usr/bin/env bash
# The reach of real games: builds the game, the sample-data builder and the player harness with clang's source-based
# coverage in build/reach, plays the long games (each skirmish map of tests/scripts/LongGames.sh once, under the
# long-game check), the sides' campaigns and tutorials (as tests/scripts/CampaignsTest.sh) and the player harness's
# scenarios (the play_tests program, in shards side by side), merges their profiles and prints the share of the
# functions and lines of src/ that they executed, in all and per folder of src/, then the functions of src/units,
# buildings, objects, world, game and scriptapi that none of them executed (file, line, name). The whole report is
# also kept in build/reach/reach.txt. Not part of the test run: an hour or more.
#
#   scripts/reach.sh [--ticks N] [--jobs N] [--skip GAMES,CAMPAIGNS,SCENARIOS]
#
# --ticks   the most ticks a long game runs (default 150000: every game to its winner); fewer give a quicker measure
# --jobs    builds and programs run side by side (default 3)
# --skip    a comma-separated list of the parts not to play (games, campaigns, scenarios)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

ticks=150000
jobs=3
skip=""
while (($#)); do
	case $1 in
	--ticks) ticks=$2 && shift 2 ;;
	--jobs) jobs=$2 && shift 2 ;;
	--skip) skip=$2 && shift 2 ;;
	*) echo "usage: scripts/reach.sh [--ticks N] [--jobs N] [--skip games,campaigns,scenarios]" >&2 && exit 1 ;;
	esac
done
for tool in clang clang++ llvm-profdata llvm-cov c++filt python3; do
	command -v "$tool" >/dev/null || {
		echo "reach.sh: $tool is missing (scripts/deps.sh installs it)" >&2
		exit 1
	}
done

build=$root/build/reach
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
# ORVALE_COVERAGE lets the harness's forked players write their profiles before they leave with _exit.
flags="-O1 -g0 -fprofile-instr-generate -fcoverage-mapping -DORVALE_COVERAGE"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Reach \
	-DCMAKE_CXX_FLAGS_REACH="$flags" -DCMAKE_C_FLAGS_REACH="$flags" \
	-DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" -DCMAKE_SHARED_LINKER_FLAGS="-fprofile-instr-generate" \
	-DORVALE_TESTS=ON -DORVALE_BENCH=OFF >/dev/null
echo "reach.sh: building in $build"
cmake --build "$build" -j "$jobs" --target orvale orvale_databuilder glide3x play_tests >"$build/build.log" 2>&1 || {
	tail -30 "$build/build.log"
	exit 1
}
orvale=$(find "$build" -name orvale -type f -perm -u+x | head -1)
builder=$(find "$build" -name orvale_databuilder -type f -perm -u+x | head -1)
play=$build/bin/play_tests

profiles=$build/profiles
work=$build/runs
rm -rf "$profiles" "$work"
mkdir -p "$profiles" "$work"
# %p: each process (and each forked player) writes a file of its own.
export LLVM_PROFILE_FILE="$profiles/%p.profraw"
"$builder" "$work/data" "$work/machine.reg" >/dev/null
export ORVALE_MACHINE_REGISTRY="$work/machine.reg" ORVALE_USER_REGISTRY="$work/user.reg"

# run <folder> <command...>: runs the command in its own folder under the job limit; its output stays there.
running=0
run() {
	local folder=$work/$1
	shift
	mkdir -p "$folder"
	(cd "$folder" && { "$@" >out 2>err; echo $? >status; }) &
	running=$((running + 1))
	if ((running >= jobs)); then
		wait -n || true
		running=$((running - 1))
	fi
}

if [[ ",$skip," != *,games,* ]]; then
	for game in "Sample 2" "Highlands 2" "Riverside 2" "Crossroads 2" "Crossroads 3" "Crossroads 4"; do
		set -- $game
		echo "reach.sh: long game $1 with $2 players, at most $ticks ticks"
		run "game-$1-$2" "$orvale" --headless --level "$1" --ticks "$ticks" --players "$2" --report 10000 --check
	done
fi
if [[ ",$skip," != *,campaigns,* ]]; then
	for side in RIR ED LC; do
		for kind in Campaign Tutorial; do
			echo "reach.sh: campaign $side\\$kind$side"
			run "campaign-$kind$side" "$orvale" --headless --campaign "$side\\$kind$side" --ticks 4000
		done
	done
fi
if [[ ",$skip," != *,scenarios,* ]]; then
	for ((shard = 0; shard < jobs; ++shard)); do
		echo "reach.sh: player harness scenarios, shard $((shard + 1)) of $jobs"
		run "scenarios-$shard" env -u ORVALE_MACHINE_REGISTRY -u ORVALE_USER_REGISTRY GTEST_TOTAL_SHARDS="$jobs" \
			GTEST_SHARD_INDEX="$shard" MESA_SHADER_CACHE_DIR="$build/mesa_shader_cache" "$play"
	done
fi
wait
for folder in "$work"/*/; do
	[[ -f "$folder/status" ]] || continue
	echo "reach.sh: $(basename "$folder") exited $(cat "$folder/status")"
done

llvm-profdata merge -sparse "$profiles"/*.profraw -o "$build/reach.profdata"
llvm-cov export -format=lcov -instr-profile "$build/reach.profdata" "$orvale" -object "$play" \
	-ignore-filename-regex='^/usr/|/(tests|tools|bench|fuzz)/' >"$build/reach.lcov"

# The lcov records: per file its functions (FN, FNDA) and lines (DA); only the files under src/ count.
python3 - "$build/reach.lcov" "$root/src/" <<'EOF' | tee "$build/reach.txt"
import collections, os, subprocess, sys

lcov, src = sys.argv[1], sys.argv[2]
functions = collections.defaultdict(lambda: [0, 0])
lines = collections.defaultdict(lambda: [0, 0])
never = []
path = None
starts = {}
for line in open(lcov):
    line = line.rstrip("\n")
    if line.startswith("SF:"):
        # The compiler names the sources as the build folder reached them (build/reach/../../src/...).
        path = os.path.normpath(line[3:])
        path = path if path.startswith(src) else None
        starts = {}
    elif path is None:
        continue
    elif line.startswith("FN:"):
        number, name = line[3:].split(",", 1)
        starts[name] = int(number)
    elif line.startswith("FNDA:"):
        count, name = line[5:].split(",", 1)
        folder = path[len(src):].split("/", 1)[0]
        functions[folder][1] += 1
        if int(count):
            functions[folder][0] += 1
        else:
            never.append((path[len(src):], starts.get(name, 0), name))
    elif line.startswith("DA:"):
        count = int(line[3:].split(",")[1])
        folder = path[len(src):].split("/", 1)[0]
        lines[folder][1] += 1
        if count:
            lines[folder][0] += 1

def share(pair):
    return f"{100 * pair[0] // max(pair[1], 1):3d} % ({pair[0]} of {pair[1]})"

total_functions = [sum(v[0] for v in functions.values()), sum(v[1] for v in functions.values())]
total_lines = [sum(v[0] for v in lines.values()), sum(v[1] for v in lines.values())]
print(f"src/ functions executed: {share(total_functions)}")
print(f"src/ lines executed:     {share(total_lines)}")
print(f"{'folder':<12} {'functions':<24} lines")
for folder in sorted(set(functions) | set(lines)):
    print(f"{folder:<12} {share(functions[folder]):<24} {share(lines[folder])}")

watched = ("units/", "buildings/", "objects/", "world/", "game/", "scriptapi/")
never = sorted(entry for entry in never if entry[0].startswith(watched))
names = subprocess.run(["c++filt"], input="\n".join(n for _, _, n in never), capture_output=True, text=True,
                       check=True).stdout.split("\n")
print(f"never executed in src/units, buildings, objects, world, game and scriptapi: {len(never)} functions")
for (file, number, _), name in zip(never, names):
    print(f"  {file}:{number} {name}")
EOF
