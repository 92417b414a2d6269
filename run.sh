#!/usr/bin/env bash
# Builds the programs optimised, builds the sample data set, and runs the program on it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALE_TESTS=OFF -DORVALE_BENCH=OFF
cmake --build build/release -j "$(nproc)"

echo "Orvale has no program to run yet: the libraries are built in build/release."
