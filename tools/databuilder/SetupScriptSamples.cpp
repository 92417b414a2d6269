// The scripts that the set-up screens list: a game type with two options and a computer player.

#include "databuilder/SampleData.h"

namespace
{
/**
 * The sample game type. Function 2 sets the defaults; commands 4 (money, word 2) and 6 (races, word 3) store the
 * state they are told; event 9 answers word 3, so that "Chosen" leaves the races to the players.
 */
const char* const SampleGameTypeScript = R"(
name "translateSampleGameType"
kind 16
variables 16
state idle
function 2 init
function 4 setMoney row money
function 6 setRaces row races
event 9 racesFree
data
money:  word 2, 8, 0, 0, @moneyName, @moneyLow, @moneyHigh, @moneyName
races:  word 2, 12, 0, 0, @racesName, @racesFixed, @racesChosen, @racesName
moneyName:  key "translateSampleOptionMoney"
moneyLow:   key "translateSampleOptionMoneyLow"
moneyHigh:  key "translateSampleOptionMoneyHigh"
racesName:  key "translateSampleOptionRaces"
racesFixed: key "translateSampleOptionRacesFixed"
racesChosen: key "translateSampleOptionRacesFree"
code
idle:   0x1600 eax, 1000
        0x1B00 4
init:   0x1600 eax, [esp+4]
        0x1600 dword [eax+8], 1
        0x1600 dword [eax+12], 0
        0x1600 eax, 0
        0x1B00 4
setMoney: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]
        0x1600 dword [eax+8], ecx
        0x1600 eax, 0
        0x1B00 8
setRaces: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]
        0x1600 dword [eax+12], ecx
        0x1600 eax, 0
        0x1B00 8
racesFree: 0x1600 eax, [esp+4]
        0x1600 eax, dword [eax+12]
        0x1B00 4
)";

/** The sample computer player: it only waits (the computer player's own code does the work). */
const char* const SampleComputerPlayerScript = R"(
name "translateSampleComputerPlayer"
kind 17
variables 8
state idle
code
idle:   0x1600 eax, 1000
        0x1B00 4
)";
} // namespace

const GUID SampleGameTypeScriptGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01}};
const GUID SampleComputerPlayerScriptGuid = {
	0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x02}};

void AddSetupScriptSamples(CDataSet& data)
{
	AddScriptSample(data, "Scripts\\GameTypes\\SampleGame.eco", SampleGameTypeScriptGuid, SampleGameTypeScript);
	AddScriptSample(data, "Scripts\\AIPlayers\\SampleComputer.eco", SampleComputerPlayerScriptGuid,
					SampleComputerPlayerScript);
}
