#!/usr/bin/env bash
# Builds every test program (-O1 with line tables, address and undefined-behaviour sanitizers) and runs them all,
# then runs every fuzz target for a short time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

# ccache lives outside the clone.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
jobs=$(nproc)

scripts/format.sh --check

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Test \
	-DCMAKE_CXX_FLAGS_TEST="-O1 -g1" -DCMAKE_C_FLAGS_TEST="-O1 -g1" \
	-DORVALE_SANITIZE=ON -DORVALE_WERROR=ON -DORVALE_TESTS=ON -DORVALE_BENCH=ON
cmake --build build/test -j "$jobs"

# Headless: SDL draws offscreen through Mesa and plays sound into a file; GTK has no display.
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1"
(cd build/test && ctest --output-on-failure -j "$jobs" --timeout 300 "$@")

# Every fuzz target runs briefly on its corpora (clang build in build/fuzz); ORVALE_FUZZ_SECONDS=0 leaves it out.
fuzzSeconds="${ORVALE_FUZZ_SECONDS:-20}"
if ((fuzzSeconds > 0)); then
	scripts/fuzz.sh "$fuzzSeconds"
fi
