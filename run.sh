#!/usr/bin/env bash
# Builds the programs optimised, builds the sample data set, and starts setup on it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvale-ccache}"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALE_TESTS=OFF -DORVALE_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target setup orvale_databuilder

# The sample data set, and the machine's registry file beside the programs naming it as the data folder.
bin="$build/bin"
"$build/tools/databuilder/orvale_databuilder" "$PWD/$build/data" "$PWD/$bin/machine.reg"

# setup lists the render devices and display modes and writes the choice to the user's registry file
# (~/.config/orvale/user.reg). The game program comes later, so setup is given no program to start.
exec "$bin/setup" "$@"
