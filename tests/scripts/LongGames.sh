# The long games: every skirmish map of the sample data set played by computer players alone to its end under the
# long-game check (Sample, Highlands and Riverside with 2 players, Crossroads with 2, 3 and 4), each game twice, within
# 150,000 ticks, and the sides' campaigns once each. A game passes when it ends with a winner, the check finds nothing,
# and both runs print the same report and state. Prints a line per game (map, players, the sides, the winner and its
# side, the tick) and exits 1 when a game did not pass. Then, per side, the building kinds (definition names) that its
# tables offered in these games and that it never raised in any of them. Then the census of the games and campaigns
# (what each mechanic of the war did, per game or campaign and in all), which fails the set when a mechanic never
# happened in any of them. Hours under the sanitizers, minutes optimised: not part of the test run.
# Usage: bash tests/scripts/LongGames.sh <source folder> <orvale> <databuilder> [parallel games, default 2]
source "$(dirname "$0")/Common.sh"
orvale=$(realpath "$2")
builder=$(realpath "$3")
jobs=${4:-2}
ticks=150000

"$builder" "$work/data" "$work/machine.reg" >/dev/null
export ORVALE_MACHINE_REGISTRY="$work/machine.reg" ORVALE_USER_REGISTRY="$work/user.reg"
cd "$work"

games=("Sample 2" "Highlands 2" "Riverside 2" "Crossroads 2" "Crossroads 3" "Crossroads 4")
play() {
	local map=$1 players=$2 run=$3 status=0
	"$orvale" --headless --level "$map" --ticks "$ticks" --players "$players" --report 10000 --check \
		>"$map-$players-$run.out" 2>"$map-$players-$run.err" || status=$?
	echo "$status" >"$map-$players-$run.status"
}
running=0
for game in "${games[@]}"; do
	for run in 1 2; do
		play $game $run &
		running=$((running + 1))
		if ((running >= jobs)); then
			wait -n
			running=$((running - 1))
		fi
	done
done
wait
# The sides' campaigns, played headless to their end beside the games: their census joins the set's (the transport
# between the levels of a campaign, the capture and the tunnels of its missions happen in no skirmish).
campaigns=(RIR ED LC)
for side in "${campaigns[@]}"; do
	"$orvale" --headless --campaign "$side\\Campaign$side" --ticks 4000 >"Campaign$side.out" 2>"Campaign$side.err" &
done
wait

printf '%-11s %-7s %-15s %-14s %-8s %s\n' map players sides winner tick result
for game in "${games[@]}"; do
	set -- $game
	first="$1-$2-1" second="$1-$2-2"
	sides=$(sed -n 's/^tick [0-9]* player \([0-9]*\) side \([A-Z]*\) .*/\2/p' "$first.out" | head -"$2" | paste -sd,)
	winner=$(sed -n 's/^winner player \([0-9]*\) at tick \([0-9]*\)$/\1/p' "$first.out")
	tick=$(sed -n 's/^winner player [0-9]* at tick \([0-9]*\)$/\1/p' "$first.out")
	side=""
	if [[ -n "$winner" ]]; then
		side=$(sed -n "s/^tick $tick player $winner side \([A-Z]*\) .*/\1/p" "$first.out" | head -1)
	fi
	result=pass
	if [[ -z "$winner" ]]; then
		result="no winner: $(grep '^no winner' "$first.out" || true)"
	fi
	if grep -q '^check failed' "$first.out"; then
		result="$(grep '^check failed' "$first.out" | head -1)"
	elif [[ "$(cat "$first.status")" != 0 && -n "$winner" ]]; then
		result="exited $(cat "$first.status"): $(head -1 "$first.err")"
	fi
	if [[ "$(grep -v '^statistics: ' "$first.out")" != "$(grep -v '^statistics: ' "$second.out")" ]]; then
		result="$result; the two runs differ"
	fi
	[[ "$result" == pass ]] || failures=$((failures + 1))
	printf '%-11s %-7s %-15s %-14s %-8s %s\n' "$1" "$2" "$sides" "${winner:+player $winner $side}" "${tick:--}" \
		"$result"
done

# The census of each game (its first run), of each campaign and of the whole set: a line per mechanic, its count in
# each game and campaign and in all of them (for the peak units, the largest); a mechanic that counts 0 over the whole
# set fails the set.
columns=() labels=()
for game in "${games[@]}"; do
	set -- $game
	columns+=("$1-$2-1.out")
	labels+=("$1 $2")
done
for side in "${campaigns[@]}"; do
	columns+=("Campaign$side.out")
	labels+=("Campaign$side")
done
printf '%-28s' census
for label in "${labels[@]}"; do
	printf ' %13s' "$label"
done
printf ' %9s\n' total
never=()
for name in $(sed -n 's/^census \([a-z-]*\) .*/\1/p' "${columns[@]}" | awk '!seen[$0]++'); do
	total=0
	printf '%-28s' "$name"
	for column in "${columns[@]}"; do
		count=$(sed -n "s/^census $name \([0-9]*\).*/\1/p" "$column")
		printf ' %13s' "${count:--}"
		if [[ "$name" == peak-units ]]; then
			((${count:-0} <= total)) || total=${count:-0}
		else
			total=$((total + ${count:-0}))
		fi
	done
	printf ' %9s\n' "$total"
	((total > 0)) || never+=("$name")
done
for game in "${games[@]}"; do
	set -- $game
	sed -n "s/^census \(research-finished\|peak-units\) [0-9]* *\(.*\)/$1 $2 \1: \2/p" "$1-$2-1.out"
done
if ((${#never[@]})); then
	echo "census: never happened in these games: ${never[*]}"
	failures=$((failures + 1))
fi

# kinds <raised|unraised> <side>: the building kinds so listed for the side's players in the first runs, one a line.
kinds() { sed -n "s/^$1 building kinds player [0-9]* side $2://p" ./*-1.out | tr ' ' '\n' | sed '/^$/d' | sort -u; }
for side in RIR ED LC; do
	never=$(comm -23 <(kinds unraised $side) <(kinds raised $side) | paste -sd' ')
	echo "side $side never raised: ${never:-nothing}"
done
finish
