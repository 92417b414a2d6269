#!/usr/bin/env bash
# Builds every test program (-O1 with line tables, address and undefined-behaviour sanitizers) and the programs
# optimised with warnings as errors, and runs the tests,
# then runs every fuzz target for a short time (scripts/fuzz.sh; ORVALE_FUZZ_SECONDS=0 leaves it out). Before the
# build it checks the formatting, that no new include runs from a lower folder of src/ to a higher one, and, where
# ../shared/tools has it, that every function src/ defines is called.
# ORVALE_JOBS sets the build's and the tests' parallelism (default: the number of cores).
#
# The tests run with HOME and the XDG folders in a fresh temporary folder, and TMPDIR in another, and the run fails
# when they leave anything in either: tests write only to the build folder and remove their temporary files. It fails too when a test was skipped:
# scripts/deps.sh installs everything every test needs, so a skip means a missing tool. With CI=true it first checks
# that scripts/deps.sh lists the packages of every program the build calls (scripts/check-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

# ccache lives outside the clone.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
jobs="${ORVALE_JOBS:-$(nproc)}"

scripts/format.sh --check

# Every function that src/ defines has a caller in src/, or stands in scripts/uncalled.allow with the reason why not.
if [[ -f ../shared/tools/uncalled.py ]]; then
	python3 ../shared/tools/uncalled.py . --allow scripts/uncalled.allow
fi

# No new include runs from a lower folder up to a higher one; scripts/layers.allow lists the ones that still do.
scripts/layers.sh --check scripts/layers.allow

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Test \
	-DCMAKE_CXX_FLAGS_TEST="-O1 -g1" -DCMAKE_C_FLAGS_TEST="-O1 -g1" \
	-DORVALE_SANITIZE=ON -DORVALE_WERROR=ON -DORVALE_TESTS=ON -DORVALE_BENCH=ON
if [[ "${CI:-}" == "true" ]]; then
	scripts/check-deps.sh build/test
fi
# No library links up to a higher one or in a loop beyond the links scripts/layers.allow still lists.
scripts/layers.sh --check-links scripts/layers.allow build/test
cmake --build build/test -j "$jobs"
# No library uses a symbol of a library it does not link beyond the ones scripts/layers.allow still lists.
scripts/layers.sh --check-needs scripts/layers.allow build/test
# The programs as ./run.sh builds them, optimised, with warnings as errors: the optimiser sees warnings that the
# test build's level does not.
cmake -S . -B build/warnings -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALE_WERROR=ON -DORVALE_TESTS=OFF \
	-DORVALE_BENCH=OFF >/dev/null
cmake --build build/warnings -j "$jobs" --target setup orvale glide3x orvale_databuilder

# Headless: SDL draws offscreen through Mesa and plays sound into a file; GTK has no display.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1"
home=$(mktemp -d "${TMPDIR:-/tmp}/orvale-test-home.XXXXXX")
# The tests' temporary files go to a folder of their own, which must be empty again when they end.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvale-test-tmp.XXXXXX")
trap 'rm -rf "$home" "$tmp"' EXIT
export TMPDIR="$tmp"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
	XDG_STATE_HOME="$home/.local/state"

# The run times of the tests on an earlier run (tests/TestCosts.txt, copied from a build's
# Testing/Temporary/CTestCostData.txt): where the build folder has none of its own, ctest still starts the longest
# tests first instead of leaving one of them to run alone at the end.
costs=build/test/Testing/Temporary/CTestCostData.txt
if [[ ! -s "$costs" ]]; then
	mkdir -p "$(dirname "$costs")"
	cp tests/TestCosts.txt "$costs"
fi
cd build/test
set +e
ctest --output-on-failure -j "$jobs" --timeout 300 "$@" 2>&1 | tee ctest.log
status=${PIPESTATUS[0]}
set -e

written=$(cd "$home" && find . -mindepth 1 | sort)
if [[ -n "$written" ]]; then
	echo "test.sh: the tests wrote into the home folder (HOME=$home), which they must leave alone:" >&2
	sed 's|^\.|  ~|' <<<"$written" >&2
	status=1
fi
# The programs' instance lock files stay, as they do in the system's temporary folder.
left=$(cd "$tmp" && find . -mindepth 1 -maxdepth 1 ! -name 'orvale-*.lock' | sort)
if [[ -n "$left" ]]; then
	echo "test.sh: the tests left files in the temporary folder (TMPDIR=$tmp), which they must remove:" >&2
	sed 's|^\./|  |' <<<"$left" >&2
	status=1
fi
skipped=$(grep -E '\(Skipped\)$' ctest.log || true)
if [[ -n "$skipped" ]]; then
	echo "test.sh: tests were skipped (see their output in build/test/Testing/Temporary/LastTest.log):" >&2
	echo "$skipped" >&2
	echo "scripts/deps.sh installs what every test needs: install what the skip message names." >&2
	status=1
fi

# Every fuzz target runs briefly on its corpora (clang build in build/fuzz).
cd ../..
fuzzSeconds="${ORVALE_FUZZ_SECONDS:-20}"
if ((fuzzSeconds > 0)) && ! scripts/fuzz.sh "$fuzzSeconds"; then
	status=1
fi
exit "$status"
