#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, address and undefined-behaviour sanitizers) in build/fuzz and runs each
# for a fixed time on its corpora. A crash, a leak or an input that hangs stops that target and fails the script;
# the input is saved under build/fuzz/crashes/<target>/ (copy it to fuzz/regressions/<target>/ when the fault is
# mended).
#
#   scripts/fuzz.sh [seconds per target, default 600] [target, such as Script; default all]
#
# New inputs that the fuzzer finds collect in build/fuzz/corpus/<target>/ and are used again by the next run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
only="${2:-}"
jobs="${ORVALE_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Fuzz \
	-DCMAKE_CXX_FLAGS_FUZZ="-O1 -g1" -DCMAKE_C_FLAGS_FUZZ="-O1 -g1" \
	-DORVALE_FUZZ=ON -DORVALE_TESTS=OFF -DORVALE_BENCH=OFF >/dev/null
# Only the fuzz targets and what they need: the game's libraries and the sample-data builder for the seeds.
cmake --build build/fuzz -j "$jobs" --target fuzz_all

# Every reader's target (fuzz/<Reader>Fuzz.cpp) must have been built: a target that fuzz_all does not hold would
# otherwise be left out without a word.
readers=()
for source in fuzz/*Fuzz.cpp; do
	readers+=("$(basename "$source" Fuzz.cpp)")
done
missing=()
for reader in "${readers[@]}"; do
	[[ -x "build/fuzz/fuzz/${reader}Fuzz" ]] || missing+=("$reader")
done
if ((${#missing[@]})); then
	echo "Fuzz targets that fuzz_all did not build: ${missing[*]}"
	exit 1
fi
# Every target starts from seeds of its own (fuzz/corpus, the seeds the build made from the sample data, or
# fuzz/regressions): one without would begin from nothing and stay where it starts.
unseeded=()
for reader in "${readers[@]}"; do
	count=0
	for folder in "fuzz/corpus/$reader" "build/fuzz/fuzz/seeds/$reader" "fuzz/regressions/$reader"; do
		if [[ -d "$folder" ]]; then
			count=$((count + $(find "$folder" -type f | wc -l)))
		fi
	done
	((count > 0)) || unseeded+=("$reader")
done
if ((${#unseeded[@]})); then
	echo "Fuzz targets without a seed (fuzz/corpus/<target>, the build's seeds or fuzz/regressions/<target>): ${unseeded[*]}"
	exit 1
fi
if [[ -n "$only" && ! -e "fuzz/${only}Fuzz.cpp" ]]; then
	echo "No fuzz target $only"
	exit 1
fi

unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1"
failed=()
fuzzed=()
# One target: its corpora, its run, its figures; the answer says whether it held.
fuzzTarget()
{
	local target="$1" program="build/fuzz/fuzz/${1}Fuzz"
	local corpora=("build/fuzz/corpus/$target")
	mkdir -p "build/fuzz/corpus/$target" "build/fuzz/crashes/$target"
	for folder in "fuzz/corpus/$target" "build/fuzz/fuzz/seeds/$target" "fuzz/regressions/$target"; do
		[[ -d "$folder" ]] && corpora+=("$folder")
	done
	"$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
		-artifact_prefix="build/fuzz/crashes/$target/" "${corpora[@]}" 2>"build/fuzz/$target.log"
}
# The targets run side by side, as many at once as there are jobs; each one's report follows when it ends.
# Half the cores: each fuzzer may take up to 2 GB.
fuzzJobs="${ORVALE_FUZZ_JOBS:-$(((jobs + 1) / 2))}"
declare -A running=()
reportTarget()
{
	local target="$1" status="$2"
	echo "== $target: ${seconds} s"
	if ((status != 0)); then
		tail -n 60 "build/fuzz/$target.log"
		failed+=("$target")
	fi
	grep -E "^stat::number_of_executed_units|^Done [0-9]+ runs" "build/fuzz/$target.log" || true
}
waitForOne()
{
	local pid status=0
	wait -n -p pid "${!running[@]}" || status=$?
	reportTarget "${running[$pid]}" "$status"
	unset "running[$pid]"
}
for target in "${readers[@]}"; do
	[[ -z "$only" || "$only" == "$target" ]] || continue
	fuzzed+=("$target")
	while ((${#running[@]} >= fuzzJobs)); do
		waitForOne
	done
	fuzzTarget "$target" &
	running[$!]="$target"
done
while ((${#running[@]})); do
	waitForOne
done

# The check of completeness: a run over all targets fuzzed each reader's target.
if [[ -z "$only" && ${#fuzzed[@]} -ne ${#readers[@]} ]]; then
	echo "Fuzzed ${#fuzzed[@]} of ${#readers[@]} targets"
	exit 1
fi
echo "Fuzzed ${#fuzzed[@]} targets: ${fuzzed[*]}"
if ((${#failed[@]})); then
	echo "Fuzz targets that failed: ${failed[*]}"
	exit 1
fi
