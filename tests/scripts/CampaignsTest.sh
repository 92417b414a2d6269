# The sides' campaigns and tutorials of the sample data set, played headless to their end: each of their missions
# (the campaigns' four: destroy, reach, build, survive; the tutorials' three lessons) starts, its goal is met (by the
# mission's own units, or by its demonstration when nobody plays) and it hands over to the next, and after the last
# the campaign ends. Two runs of one campaign give the same course and the same state.
# Run by ctest as "bash CampaignsTest.sh <source folder> <orvale> <databuilder>".
source "$(dirname "$0")/Common.sh"
orvale=$2
builder=$3

"$builder" "$work/data" "$work/machine.reg" >/dev/null
export ORVALE_MACHINE_REGISTRY="$work/machine.reg" ORVALE_USER_REGISTRY="$work/user.reg"
cd "$work"

# The course every one of them takes: the waiting base on slot 1 (the entry after the missions), then the missions
# one after the other on slot 0.
course() {
	echo "mission $1 started on slot 1"
	for ((mission = 0; mission < $1; ++mission)); do
		echo "mission $mission started on slot 0"
		echo "mission $mission ended with result 1"
	done
	echo "the campaign ended"
}

names=()
missions=()
for side in RIR ED LC; do
	names+=("$side\\Campaign$side" "$side\\Tutorial$side")
	missions+=(4 3)
done
# Each run in its own folder (the headless campaign leaves its mission-start save in the current one), all at once.
pids=()
for i in "${!names[@]}"; do
	mkdir -p "run$i"
	(cd "run$i" && { "$orvale" --headless --campaign "${names[$i]}" --ticks 4000 >out 2>err; echo $? >status; }) &
	pids+=($!)
done
mkdir -p again
(cd again && exec "$orvale" --headless --campaign 'ED\CampaignED' --ticks 4000 >out 2>err) &
pids+=($!)
for pid in "${pids[@]}"; do
	wait "$pid" || true
done

for i in "${!names[@]}"; do
	name=${names[$i]}
	ran=$(sed -n 's/^tick [0-9]*: //p' "run$i/out")
	expected=$(course "${missions[$i]}")
	if [[ "$(cat "run$i/status")" != 0 ]]; then
		echo "FAIL: $name exited $(cat "run$i/status"):"
		cat "run$i/out" "run$i/err"
		failures=$((failures + 1))
	elif [[ "$ran" != "$expected" ]]; then
		echo "FAIL: $name took another course:"
		cat "run$i/out" "run$i/err"
		failures=$((failures + 1))
	elif grep -q "Error in script" "run$i/out" "run$i/err"; then
		echo "FAIL: $name reported script errors:"
		cat "run$i/out" "run$i/err"
		failures=$((failures + 1))
	else
		echo "ok: $name plays its ${missions[$i]} missions and ends ($(grep -c ' ended with ' "run$i/out") missions ended)"
	fi
done

# The last lines tell the game that ended: its tick (the tick after the campaign's end, not the front end's 6144), its
# players, and the ticks that actually ran (not the 4,000 asked for).
last=$(sed -n 's/^campaign .* tick \([0-9]*\) mission 3 state [0-9a-f]\{16\}$/\1/p' run2/out)
ended=$(sed -n 's/^tick \([0-9]*\): the campaign ended$/\1/p' run2/out)
if [[ -n "$last" && -n "$ended" ]] && ((last == ended + 1)) &&
	grep -q "^statistics: $((last - 6144)) ticks in .* [1-9] players$" run2/out; then
	echo "ok: the last lines of an ended campaign tell its end"
else
	echo "FAIL: the last lines of the ED campaign:"
	cat run2/out
	failures=$((failures + 1))
fi

# The ticks at which the missions end and the state at the end are the same in a second run.
if [[ "$(grep -v '^statistics' run2/out)" == "$(grep -v '^statistics' again/out)" ]]; then
	echo "ok: a second run of the ED campaign takes the same course"
else
	echo "FAIL: two runs of the ED campaign differ:"
	diff run2/out again/out || true
	failures=$((failures + 1))
fi
finish
