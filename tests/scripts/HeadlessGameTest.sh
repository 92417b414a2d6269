# The headless game program on the sample data set: 2,000 ticks of the sample level, exit code 0, the statistics
# line, and the same run twice gives the same state hash and the same saved file, which --load takes up again; the
# sample campaign into its second mission; two computer players with the report, and on Highlands to a winner; the
# skirmish maps twice alike. Bad command lines exit with 1.
# Run by ctest as "bash HeadlessGameTest.sh <source folder> <orvale> <databuilder>".
source "$(dirname "$0")/Common.sh"
orvale=$2
builder=$3

"$builder" "$work/data" "$work/machine.reg" >/dev/null
export ORVALE_MACHINE_REGISTRY="$work/machine.reg" ORVALE_USER_REGISTRY="$work/user.reg"
cd "$work"

run() {
	"$orvale" --headless --level Sample --ticks 2000 --save "$1" >"$1.out" 2>"$1.err"
}
status=0
run first.sav || status=$?
if ((status != 0)); then
	echo "FAIL: the first run exited $status:"
	cat first.sav.err
	failures=$((failures + 1))
else
	echo "ok: the first run exited 0"
fi
expectSuccess "the second run exits 0" run second.sav
if ! grep -q '^level Sample tick 8144 state [0-9a-f]\{16\}$' first.sav.out; then
	echo "FAIL: no tick counter and hash:"
	cat first.sav.out
	failures=$((failures + 1))
fi
if ! grep -q '^statistics: 2000 ticks in .* ticks a second), 2 players$' first.sav.out; then
	echo "FAIL: no statistics line:"
	cat first.sav.out
	failures=$((failures + 1))
fi
if [[ "$(head -1 first.sav.out)" != "$(head -1 second.sav.out)" ]] || ! cmp -s first.sav second.sav || [[ ! -s first.sav ]]; then
	echo "FAIL: two runs differ (or saved nothing)"
	failures=$((failures + 1))
else
	echo "ok: two runs give the same hash and the same saved state"
fi
expectSuccess "the short form runs" "$orvale" --headless Sample 10
# Notices name players in their colours on the screen; on standard error they read plain.
if grep -q '^Marshal is now your enemy\.$' first.sav.err && ! grep -q '<0x\|<\*>' first.sav.err; then
	echo "ok: notices on standard error carry no colour tags"
else
	echo "FAIL: the enemy notice is missing or coloured on standard error:"
	grep 'enemy' first.sav.err | head -3
	failures=$((failures + 1))
fi

# The saved file is a save game: --load starts from it at the tick it was saved at and goes on.
if "$orvale" --headless --load first.sav --ticks 1000 >loaded.out 2>loaded.err &&
	grep -q '^level first.sav tick 9144 state [0-9a-f]\{16\}$' loaded.out; then
	echo "ok: a headless save loads and goes on"
else
	echo "FAIL: the headless save did not load and go on:"
	cat loaded.out loaded.err
	failures=$((failures + 1))
fi
expectFailure "a file that is not a save game" 'the save game "machine.reg" did not load' \
	"$orvale" --headless --load machine.reg --ticks 5
expectFailure "a save that is not there" 'the save game "missing.sav" did not load: there is no such file' \
	"$orvale" --headless --load missing.sav --ticks 5

# Two computer players play the sample level by themselves: standard output carries only the report (a line per
# player every N ticks, then the end line), the same in two runs; messages go to standard error.
report() {
	"$orvale" --headless --level Sample --ticks 600 --players 2 --report 300 >"$1" 2>"$1.err"
}
expectSuccess "a game of two computer players runs" report report1.out
expectSuccess "and runs again" report report2.out
# The statistics line holds the time the run took; everything else is the same.
if [[ "$(grep -v '^statistics: ' report1.out)" == "$(grep -v '^statistics: ' report2.out)" ]] && grep -q '^tick 6300 player 0 side RIR units [0-9]* buildings [0-9]* money [0-9]* mined [0-9]* research [0-9]* produced [0-9]* lost [0-9]*$' report1.out &&
	grep -q '^tick 6300 player 1 side ED ' report1.out && grep -q '^no winner yet at tick 6744$' report1.out &&
	! grep -qv '^\(tick \|no winner\|winner\|level Sample tick\|statistics: \)' report1.out; then
	echo "ok: the report is the same in two runs and alone on standard output"
else
	echo "FAIL: the report:"
	cat report1.out report1.out.err
	failures=$((failures + 1))
fi

# Two computer players on Highlands play to the end (about 20,000 ticks, 17 minutes of game time) under the long-game
# check, which finds nothing (exit 0): the beaten side loses its last building and unit (its repairers once stayed
# below the land, out of every weapon's reach), the game type's watch puts it out, and the report names the winner and
# the tick the game ended, within 60 minutes of game time. tests/scripts/LongGames.sh plays every map so.
status=0
"$orvale" --headless --level Highlands --ticks 72000 --players 2 --report 6000 --check >winner.out 2>winner.err ||
	status=$?
end=$(sed -n 's/^winner player \([01]\) at tick \([0-9]*\)$/\1 \2/p' winner.out)
if ((status == 0)) && [[ -n "$end" ]] && ! grep -q '^check failed' winner.out &&
	grep -q "^tick ${end#* } player $((1 - ${end% *})) side [A-Z]* units 0 buildings 0 .* out$" winner.out &&
	grep -q "^tick ${end#* } player ${end% *} side [A-Z]* units [1-9][0-9]* buildings [1-9][0-9]* .*[0-9]$" winner.out; then
	echo "ok: a game of two computer players on Highlands ends with a winner"
	# The statistics count the ticks that ran up to the end, not the 72,000 asked for.
	if grep -q "^level Highlands tick ${end#* } state " winner.out &&
		grep -q "^statistics: $((${end#* } - 6144)) ticks in " winner.out; then
		echo "ok: the last lines of the ended game tell its end"
	else
		echo "FAIL: the last lines of the ended game:"
		tail -2 winner.out
		failures=$((failures + 1))
	fi
else
	echo "FAIL: no winner on Highlands, or the long-game check failed (exit $status):"
	cat winner.out winner.err
	failures=$((failures + 1))
fi

# The skirmish maps of the data set: each plays, and twice the same way.
for map in Highlands Crossroads; do
	for n in 1 2; do
		"$orvale" --headless --level "$map" --ticks 1500 --save "$map$n.sav" >"$map$n.out" 2>"$map$n.err"
	done
	if grep -q "^level $map tick [0-9]* state [0-9a-f]\{16\}$" "${map}1.out" &&
		[[ "$(head -1 "${map}1.out")" == "$(head -1 "${map}2.out")" ]] && cmp -s "${map}1.sav" "${map}2.sav"; then
		echo "ok: the skirmish map $map plays the same way twice"
	else
		echo "FAIL: the skirmish map $map:"
		cat "${map}1.out" "${map}1.err" "${map}2.out"
		failures=$((failures + 1))
	fi
done

# The sample campaign: its first mission ends by script after 50 ticks and the second starts on the same slot.
if "$orvale" --headless --campaign SampleCampaign --ticks 100 >campaign.out 2>campaign.err &&
	grep -q '^campaign SampleCampaign tick 6244 mission 1 state [0-9a-f]\{16\}$' campaign.out; then
	echo "ok: the sample campaign plays into its second mission"
else
	echo "FAIL: the sample campaign:"
	cat campaign.out campaign.err
	failures=$((failures + 1))
fi
# A headless run writes only what --save names: no mission-start save in the working folder.
if compgen -G "$work/[0-9][0-9][0-9][0-9][0-9][0-9].sav" >/dev/null; then
	echo "FAIL: the headless runs wrote numbered saves of their own:"
	compgen -G "$work/[0-9][0-9][0-9][0-9][0-9][0-9].sav"
	failures=$((failures + 1))
else
	echo "ok: the headless runs wrote no saves of their own"
fi
expectFailure "an unknown campaign" 'the campaign "Nowhere" did not start' \
	"$orvale" --headless --campaign Nowhere --ticks 5

expectFailure "an unknown level" 'the level "Nowhere" is not in the data set' \
	"$orvale" --headless --level Nowhere --ticks 5
expectFailure "more players than the level has start points" \
	'the level "Highlands" has 2 start points, too few for 4 players' \
	"$orvale" --headless --level Highlands --ticks 5 --players 4
# A save into a folder that is not there is refused before the run, not after it.
expectFailure "a save into a missing place" 'the folder of "'"$work"'/first.sav/inside.sav" does not exist' \
	"$orvale" --headless --level Sample --ticks 5 --save "$work/first.sav/inside.sav"
expectFailure "a save into a missing folder" 'does not exist' \
	"$orvale" --headless --level Highlands --ticks 10000000 --save "$work/missing/inside.sav"
if [[ -e "$work/missing" ]]; then
	echo "FAIL: a save into a missing folder made the folder"
	failures=$((failures + 1))
else
	echo "ok: a save into a missing folder makes no folder"
fi
# Refused command lines: one line on standard error that says what was wrong, exit 1.
while IFS='|' read -r words why; do
	# shellcheck disable=SC2086
	output=$("$orvale" --headless $words 2>&1) && status=0 || status=$?
	if ((status == 1)) && [[ "$(wc -l <<<"$output")" == 1 && "$output" == "orvale: $why"* ]]; then
		echo "ok: refused: $words"
	else
		echo "FAIL: refused: $words: exit $status, expected one line \"orvale: $why\"; output:"$'\n'"$output"
		failures=$((failures + 1))
	fi
done <<'EOF'
--level Sample|--ticks is needed
--ticks 5|one of --level, --campaign and --load is needed
--level Sample --ticks 0|--ticks "0" is not a number 1..10000000
--level Sample --ticks 5 --speed 2|unknown option "--speed"
--level Sample --level Sample --ticks 5|the option --level is given twice
--level Sample --ticks 5 --save|the option "--save" has no value
--ticks 5 --level|the option "--level" has no value
--level Sample --campaign SampleCampaign --ticks 5|only one of --level, --campaign and --load may be given
--level Sample --ticks 5 --players 5|--players "5" is not a number 2..4
--level Sample --ticks 5 --players 1|--players "1" is not a number 2..4
--campaign SampleCampaign --ticks 5 --report 5|--report does not go with --campaign
--level Sample --ticks 5 --report 0|--report "0" is not a number 1..10000000
--load x.sav --ticks 5 --players 2|--players goes with --level only
--level Sample --ticks 5 --check|--check goes with --players only
--level Sample --ticks 5 --players 2 --check --check|the option --check is given twice
Sample|the level "Sample" needs the number of ticks to run after it
--level TestLevel --ticks 5 --players 2|the level "TestLevel" is no skirmish map (32 x 32 cells, less than 96 wide)
--level SampleBase --ticks 5 --players 2|the level "SampleBase" is no skirmish map (64 x 80 cells, less than 96 wide)
EOF

# Refused files: one line on standard error that names the file and why, exit 1. What is no file (a pipe would wait
# for a writer for ever) is refused before the run. The damaged saves come from the first one: cut, or with its body
# (a zlib stream after the header's) changed and packed again.
mkfifo pipe.sav
mkdir folder.sav
: >empty.sav
size=$(stat -c %s first.sav)
head -c 100 first.sav >cut-header.sav
head -c $((size - 2900)) first.sav >cut-end.sav
python3 - <<'PY'
import struct, zlib
data = open("first.sav", "rb").read()
header = zlib.decompressobj()
header.decompress(data)
start = len(data) - len(header.unused_data)
body = zlib.decompress(header.unused_data)
def write(name, changed):
    assert changed != body
    open(name, "wb").write(data[:start] + zlib.compress(changed, 6))
# The level's class id (it occurs once) replaced by one that no class has.
level = struct.pack("<I", 0x4004)
assert body.count(level) == 1
write("replaced-class.sav", body.replace(level, struct.pack("<I", 0x7EAD4004)))
# The land of the level slot renamed: the third "Sample" of the header, after the title and the level's name.
land = struct.pack("<I", 6) + b"Sample"
at = body.find(land, body.find(land, body.find(land) + 1) + 1)
write("missing-land.sav", body[:at] + struct.pack("<I", 6) + b"Nowher" + body[at + len(land):])
PY
while IFS='|' read -r words why; do
	# shellcheck disable=SC2086
	output=$(timeout 120 "$orvale" --headless $words 2>&1) && status=0 || status=$?
	if ((status == 1)) && [[ "$(wc -l <<<"$output")" == 1 && "$output" == "orvale: $why"* ]]; then
		echo "ok: refused: $words"
	else
		echo "FAIL: refused: $words: exit $status, expected one line \"orvale: $why\"; output:"$'\n'"$output"
		failures=$((failures + 1))
	fi
done <<'EOF'
--load pipe.sav --ticks 5|the save game "pipe.sav" did not load: it is no regular file (a pipe, a device or a socket)
--load folder.sav --ticks 5|the save game "folder.sav" did not load: it is a folder
--load empty.sav --ticks 5|the save game "empty.sav" did not load: the file is empty
--load nothing.sav --ticks 5|the save game "nothing.sav" did not load: there is no such file
--load cut-header.sav --ticks 5|the save game "cut-header.sav" did not load: its save header is damaged or cut short
--load cut-end.sav --ticks 5|the save game "cut-end.sav" did not load: the file ends early: it is cut short
--load replaced-class.sav --ticks 5|the save game "replaced-class.sav" did not load: the data names the class id 0x7EAD4004, which no class has
--load missing-land.sav --ticks 5|the save game "missing-land.sav" did not load: the land "Nowher" it plays on is not in the data set
--level Sample --ticks 5 --save pipe.sav|the game cannot be saved to "pipe.sav": it is no regular file (a pipe, a device or a socket)
--level Sample --ticks 5 --save folder.sav|the game cannot be saved to "folder.sav": it is a folder
EOF
finish
