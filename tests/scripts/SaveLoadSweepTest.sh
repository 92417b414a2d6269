# A loaded game is the saved game: a game saved at a tick, loaded and run on is the straight run of the same length,
# tick for tick. For each game: the straight run to its last tick (or the end of the game), then for every save point
# a run to that tick with --save and a run of the rest from the save with --load; the state hash after each of the
# first $compared ticks after every load (ORVALE_STATE_TICKS) and the end lines (tick and state hash) are compared
# with the straight run's. One save point is loaded, run on half way, saved again and loaded again.
# Run by ctest as "bash SaveLoadSweepTest.sh <source folder> <orvale> <databuilder>" (the short form of CI), or by hand
# with a fourth word "full" (Crossroads with 4 players saved every 2,000 ticks to 40,000, Highlands to its winner, the
# sample level to 40,000 and a side campaign to its end). ORVALE_SWEEP_JOBS runs that many games at once (default 4).
source "$(dirname "$0")/Common.sh"
orvale=$2
builder=$3
form=${4:-short}
jobs=${ORVALE_SWEEP_JOBS:-4}
# Ticks after each load whose state is compared with the straight run's.
compared=200

"$builder" "$work/data" "$work/machine.reg" >/dev/null
export ORVALE_MACHINE_REGISTRY="$work/machine.reg" ORVALE_USER_REGISTRY="$work/user.reg"
cd "$work"

# The tick and state of a run's end line ("level ... tick T state H" or "campaign ... tick T mission M state H").
endOf() {
	sed -n 's/^\(level\|campaign\) .* tick \([0-9]*\) .*state \([0-9a-f]\{16\}\)$/\2 \3/p' "$1"
}

# The first tick after a load, among the lines "tick T state H" of the loaded run $1 that the straight run ($2) hashed
# too, whose state differs from the straight run's, as "T: H, the straight run H"; nothing when every tick is alike.
firstDifference() {
	awk 'NR == FNR { if ($1 == "tick" && $3 == "state") straight[$2] = $4; next }
		$1 == "tick" && $3 == "state" && ($2 in straight) && straight[$2] != $4 {
			print $2 ": " $4 ", the straight run " straight[$2]; exit }' "$2" "$1"
}

# Waits until fewer than $jobs runs are under way.
throttle() {
	while (($(jobs -rp | wc -l) >= jobs)); do
		wait -n || true
	done
}

# One save point: save at $save ticks, load and run to $end; a load of a load when $again is set (saved again half
# way to $ran, the ticks the straight run ran: a game that has ended is not saved again).
savePoint() {
	local name=$1 end=$2 save=$3 again=$4 ran=$5
	shift 5
	"$orvale" --headless "$@" --ticks "$save" --save "$name-$save.sav" >"$name-$save.first" 2>&1 || return 0
	if [[ -z "$again" ]]; then
		ORVALE_STATE_TICKS=$compared "$orvale" --headless --load "$name-$save.sav" --ticks $((end - save)) \
			>"$name-$save.out" 2>&1 || true
		return 0
	fi
	local half=$(((ran - save) / 2))
	ORVALE_STATE_TICKS=$compared "$orvale" --headless --load "$name-$save.sav" --ticks "$half" \
		--save "$name-$save-again.sav" >"$name-$save.half" 2>&1 || return 0
	ORVALE_STATE_TICKS=$compared "$orvale" --headless --load "$name-$save-again.sav" --ticks $((end - save - half)) \
		>"$name-$save.out" 2>&1 || true
}

# sweep NAME END "SAVE POINTS" ARGS...: the straight run of ARGS to END ticks, then each save point.
sweep() {
	local name=$1 end=$2 points=$3
	shift 3
	# The straight run hashes the ticks that the loaded runs compare: after each save point, and after the second
	# save of the first one (half way to the end; a game that ends earlier has no such window to compare).
	local windows="" first=1
	for save in $points; do
		windows+="${windows:+,}$((save + 1))-$((save + compared))"
		if [[ -n "$first" ]]; then
			local half=$(((end - save) / 2))
			windows+=",$((save + half + 1))-$((save + half + compared))"
			first=
		fi
	done
	ORVALE_STATE_TICKS=$windows "$orvale" --headless "$@" --ticks "$end" >"$name.straight" 2>&1 || true
	local straight
	straight=$(endOf "$name.straight")
	if [[ -z "$straight" ]]; then
		echo "FAIL: $name: the straight run did not end:"
		cat "$name.straight"
		failures=$((failures + 1))
		return
	fi
	# A game that ended early (a winner, the campaign's end) is saved only before its end.
	local ran
	ran=$(sed -n 's/^statistics: \([0-9]*\) ticks .*/\1/p' "$name.straight")
	first=1
	for save in $points; do
		if ((save >= ran)); then
			continue
		fi
		throttle
		savePoint "$name" "$end" "$save" "$first" "$ran" "$@" &
		first=
	done
	wait
	local bad=0 count=0
	for save in $points; do
		if ((save >= ran)); then
			continue
		fi
		count=$((count + 1))
		local loaded=""
		if [[ -f "$name-$save.out" ]]; then
			loaded=$(endOf "$name-$save.out")
		fi
		local differs=""
		for run in "$name-$save.half" "$name-$save.out"; do
			if [[ -z "$differs" && -f "$run" ]]; then
				differs=$(firstDifference "$run" "$name.straight")
			fi
		done
		if [[ -n "$differs" ]]; then
			echo "FAIL: $name saved at $save ticks differs from the straight run after its load at tick $differs"
			bad=$((bad + 1))
		elif [[ "$loaded" != "$straight" ]]; then
			echo "FAIL: $name saved at $save ticks ends at \"$loaded\", the straight run at \"$straight\":"
			cat "$name-$save.first" "$name-$save.out" 2>/dev/null | grep -v '^tick [0-9]*[: ]' || true
			bad=$((bad + 1))
		fi
	done
	if ((bad)); then
		failures=$((failures + 1))
	else
		echo "ok: $name: $count save points loaded and run on are the straight run at every tick compared" \
			"and at the end ($straight)"
	fi
}

if [[ $form == full ]]; then
	# Mid-mission and between missions (the first mission ends after 872 ticks).
	sweep CampaignED 4000 "100 500 872 873 1000 1500 2000 2500" --campaign 'ED\CampaignED'
	sweep SampleCampaign 400 "30 50 51 200" --campaign SampleCampaign
	sweep Highlands2 80000 "$(seq -s ' ' 2000 2000 78000)" --level Highlands --players 2
	sweep Crossroads4 40000 "$(seq -s ' ' 2000 2000 38000)" --level Crossroads --players 4
	sweep SampleHuman 20000 "5000 10000 15000" --level Sample
	sweep Crossroads3 20000 "$(seq -s ' ' 2500 2500 17500)" --level Crossroads --players 3
	sweep Sample2 40000 "$(seq -s ' ' 5000 5000 35000)" --level Sample --players 2
else
	sweep Crossroads4 2400 "800 1600" --level Crossroads --players 4
	# 4,330 lies in the first spell of weather (rain from about tick 4,200), between two of its area's events.
	sweep Highlands2 4600 "1000 4330" --level Highlands --players 2
	sweep CampaignED 1000 "500 872 900" --campaign 'ED\CampaignED'
fi
finish
