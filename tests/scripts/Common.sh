# Shared by the script tests: a temporary folder removed at exit, and checks that report what they expected.
# Each test script runs from ctest as "bash <script> <source folder>".
set -euo pipefail
source=$(cd "$1" && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvale-script-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# expectFailure <what> <text the output must hold> <command...>: the command exits non-zero and says the text (runs
# of white space compare as one space: CMake wraps its messages).
expectFailure() {
	local what=$1 text=$2 output status=0
	shift 2
	output=$("$@" 2>&1) || status=$?
	if ((status == 0)); then
		echo "FAIL: $what: exited 0; output:"$'\n'"$output"
		failures=$((failures + 1))
	elif [[ "$(tr -s ' \t\n' '   ' <<<"$output")" != *"$text"* ]]; then
		echo "FAIL: $what: exited $status without saying \"$text\"; output:"$'\n'"$output"
		failures=$((failures + 1))
	else
		echo "ok: $what"
	fi
}

# expectSuccess <what> <command...>: the command exits 0.
expectSuccess() {
	local what=$1 output status=0
	shift
	output=$("$@" 2>&1) || status=$?
	if ((status != 0)); then
		echo "FAIL: $what: exited $status; output:"$'\n'"$output"
		failures=$((failures + 1))
	else
		echo "ok: $what"
	fi
}

finish() {
	if ((failures)); then
		echo "$failures check(s) failed"
		exit 1
	fi
}
