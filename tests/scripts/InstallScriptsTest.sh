# scripts/deps.sh, scripts/format.sh and scripts/check-deps.sh on the machines they must handle: no root and no sudo,
# an unpacked archive without git, and a build that calls a program no listed package brings.
. "$(dirname "$0")/Common.sh"

bash=$(command -v bash)

# deps.sh as a user without sudo, with packages missing: it names the command to run as root and stops. The fake
# PATH holds an id that answers a user's number and a dpkg-query that knows no package, and no sudo.
mkdir -p "$work/user"
printf '#!%s\necho 1000\n' "$bash" >"$work/user/id"
printf '#!%s\nexit 1\n' "$bash" >"$work/user/dpkg-query"
chmod +x "$work/user/id" "$work/user/dpkg-query"
list=$("$source/scripts/deps.sh" --list | tr '\n' ' ')
expectFailure "deps.sh without root or sudo names the root command" \
	"apt-get update && apt-get install -y --no-install-recommends ${list% }" \
	env PATH="$work/user" "$bash" "$source/scripts/deps.sh"

# format.sh in an unpacked archive: no git, so it checks the files on disk, and finds none as an error.
tree="$work/archive"
mkdir -p "$tree/scripts" "$tree/src/base" "$tree/tests"
cp "$source/scripts/format.sh" "$tree/scripts/"
cp "$source/.clang-format" "$tree/"
expectFailure "format.sh finds no sources" "no .h or .cpp files found" "$bash" "$tree/scripts/format.sh" --check
printf 'int Answer()\n{\n\treturn 42;\n}\n' >"$tree/src/base/Good.cpp"
expectSuccess "format.sh passes formatted sources" "$bash" "$tree/scripts/format.sh" --check
printf 'int  Wrong( ) { return 1 ; }\n' >"$tree/tests/Bad.h"
expectFailure "format.sh finds a misformatted header on disk" "tests/Bad.h" "$bash" "$tree/scripts/format.sh" --check

# check-deps.sh on a cache that names a program of no package, and on one whose programs all come from listed ones.
mkdir -p "$work/build" "$work/tools"
printf '#!%s\n' "$bash" >"$work/tools/generator"
chmod +x "$work/tools/generator"
cmakePath=$(command -v cmake)
printf 'CMAKE_COMMAND:INTERNAL=%s\n' "$cmakePath" >"$work/build/CMakeCache.txt"
expectSuccess "check-deps.sh accepts programs of listed packages" "$source/scripts/check-deps.sh" "$work/build"
printf 'GENERATOR_PROGRAM:FILEPATH=%s\n' "$work/tools/generator" >>"$work/build/CMakeCache.txt"
expectFailure "check-deps.sh refuses a program of no package" \
	"GENERATOR_PROGRAM ($work/tools/generator) belongs to no Debian package" \
	"$source/scripts/check-deps.sh" "$work/build"

finish
