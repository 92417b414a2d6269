# Tests that need loopback networking, run where it is down (a network namespace of their own, with its loopback
# device down): they fail, but cleanly — no sanitizer report, no crash, nothing left in the temporary folder.
# Run by ctest as "bash LoopbackDownTest.sh <source folder> <test program> <filter> [<test program> <filter> ...]".
source "$(dirname "$0")/Common.sh"
shift

if ! unshare -rn true 2>/dev/null && ! unshare -n true 2>/dev/null; then
	echo "FAIL: no network namespace can be made here (unshare -n), so loopback cannot be taken down"
	exit 1
fi
namespace=(unshare -n)
unshare -n true 2>/dev/null || namespace=(unshare -rn)

while (($# >= 2)); do
	program=$1 filter=$2
	shift 2
	name=$(basename "$program")
	mkdir -p "$work/tmp"
	status=0
	TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=1 "${namespace[@]}" "$program" --gtest_filter="$filter" \
		>"$work/$name.log" 2>&1 || status=$?
	if grep -qE "AddressSanitizer|LeakSanitizer|runtime error:|Segmentation fault" "$work/$name.log"; then
		echo "FAIL: $name ($filter) crashed without loopback:"
		grep -E -A12 "AddressSanitizer|LeakSanitizer|runtime error:" "$work/$name.log" | head -40
		failures=$((failures + 1))
	elif ((status == 0)); then
		echo "FAIL: $name ($filter) passed without loopback: it does not need it, or the namespace did not work"
		failures=$((failures + 1))
	elif ! grep -q "FAILED  \]" "$work/$name.log"; then
		echo "FAIL: $name ($filter) ended with $status without reporting a failed test:"
		tail -20 "$work/$name.log"
		failures=$((failures + 1))
	else
		echo "ok: $name ($filter) fails cleanly"
	fi
	left=$(find "$work/tmp" -mindepth 1 -maxdepth 1 ! -name 'orvale-*.lock')
	if [[ -n "$left" ]]; then
		echo "FAIL: $name ($filter) left files in the temporary folder:"$'\n'"$left"
		failures=$((failures + 1))
	fi
	rm -rf "$work/tmp"
done
finish
