# The resource tools are checked when CMake configures: a missing or unfit llvm-rc or preprocessor stops the
# configuration with a message that says what to install, never the build with a parse error.
. "$(dirname "$0")/Common.sh"

cmake=$(command -v cmake)
ninja=$(command -v ninja)
cc=$(command -v cc)
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(ResourceProbe NONE)
include($source/cmake/Resources.cmake)
CMAKE

# configure <build folder> <PATH> <cmake arguments...>: no compiler is detected (languages NONE), so the only tools
# this configuration looks for are the ones the resource rules need.
configure() {
	local build=$1 path=$2
	shift 2
	env PATH="$path" "$cmake" -S "$work/project" -B "$work/$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" \
		-DCMAKE_C_COMPILER="$cc" "$@"
}

expectSuccess "configures with the installed tools" configure ok "$PATH"

# Without llvm-rc on PATH and without CMake's own search folders (which hold the installed one).
expectFailure "llvm-rc missing" "llvm-rc, the resource compiler, was not found. Install the packages that scripts/deps.sh" \
	configure no-rc /nonexistent -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF

# A preprocessor that is not there.
expectFailure "preprocessor missing" "The C preprocessor ($work/none/cc -E) failed" \
	configure no-cpp "$PATH" -DCMAKE_C_COMPILER="$work/none/cc"

# An llvm-rc older than /no-preprocess: it would read the #define lines as resource statements.
mkdir -p "$work/old"
printf '#!/bin/sh\necho "llvm-rc: unknown option /no-preprocess" >&2\nexit 1\n' >"$work/old/llvm-rc"
chmod +x "$work/old/llvm-rc"
expectFailure "llvm-rc without /no-preprocess" "cannot compile a preprocessed resource script" \
	configure old-rc "$PATH" -DLLVM_RC_PROGRAM="$work/old/llvm-rc"

finish
