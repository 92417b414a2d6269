# Network games in separate processes on loopback whose host changes, played on for 2,000 ticks after the last change:
# three players whose host is killed, three whose host quits, four whose host and then a client quit. Passes when the
# machines that stay agree at every tick. Minutes under the sanitizers: not part of the test run.
# Usage: bash tests/scripts/NetHostChangeLongTest.sh <source folder> <net_link_tests>
source "$(dirname "$0")/Common.sh"
tests=$(realpath "$2")
cd "$work"
"$tests" --gtest_also_run_disabled_tests \
	--gtest_filter='NetGameSurvivalTest.DISABLED_AfterAHostChangeTheSurvivorsPlayOneGameFor2000Ticks'
