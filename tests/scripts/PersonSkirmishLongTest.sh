# A person's whole skirmish through the player harness: Highlands against one computer player from the main menu,
# played with X input for twenty game minutes at least and on to its end and the statistics (the player harness's
# SkirmishWholeGame scenario). Minutes under the sanitizers: not part of the test run. Prints the scenario's findings,
# the tick of the game's end and each player's figures, and exits 1 when a check failed.
# Usage: bash tests/scripts/PersonSkirmishLongTest.sh <source folder> <play_tests>
source "$(dirname "$0")/Common.sh"
tests=$(realpath "$2")
cd "$work"
started=$(date +%s)
status=0
"$tests" --gtest_also_run_disabled_tests \
	--gtest_filter='SkirmishWholeGame.DISABLED_APersonPlaysASkirmishForTwentyMinutesToItsEndAndTheStatistics' ||
	status=$?
echo "run time: $(($(date +%s) - started)) s"
exit "$status"
