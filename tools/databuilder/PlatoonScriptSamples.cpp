// The built-in platoon scripts of the sample data set.
#include "databuilder/SampleData.h"

#include <string>

namespace
{
/**
 * The platoon script. Commands: stop (5) halts the formation and is done at once; move (7) sends the platoon to the
 * command's cell and keeps the command until the leader stands there with no member in transit, then ends it (the
 * platoon's queue moves on); attack (8) gives every member the target; dispose (47) dissolves the platoon; the turns
 * (50, 51) turn the formation a quarter. Between commands the script sleeps. Variable words 2, 3, 4 keep the move's
 * cell; function 1 saves and loads them with the state. The computer player's version keeps its formation at the end of
 * every journey (@START@ below).
 */
const char* const PlatoonScriptText = R"(
name "@NAME@"
kind 11                                 ; platoon
variables 24
state idle
state moving
function 1 stream
function 3 start
function 5 stop
function 7 move
function 8 attack
function 47 dispose
function 50 turnLeft
function 51 turnRight
code
idle:   0x1600 eax, 10                  ; sleep ten ticks
        0x1B00 4
stream: 0x1600 eax, [esp+4]             ; the state and the move's cell go with the game
        0x1900 eax
        host ScriptStreamValue
        0x1600 eax, [esp+4]
        0x604 ecx, [eax+8]
        0x1900 ecx
        host ScriptStreamValue
        0x1600 eax, [esp+4]
        0x604 ecx, [eax+12]
        0x1900 ecx
        host ScriptStreamValue
        0x1600 eax, [esp+4]
        0x604 ecx, [eax+16]
        0x1900 ecx
        host ScriptStreamValue
        0x1600 eax, 1
        0x1B00 4
start:
@START@
        0x1600 eax, 1
        0x1B00 4
moving: 0x1600 eax, [esp+4]
        0x1600 ecx, [eax-12]            ; any member in transit?
        0x1900 ecx
        host 306
        0x307 eax, 0
        0x1105 wait
        0x1600 eax, [esp+4]             ; the leader at the cell of the move?
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host GetPlatoonLocationX
        0x1600 ecx, [esp+4]
        0x307 eax, [ecx+8]
        0x1105 wait
        0x1600 eax, [esp+4]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host GetPlatoonLocationY
        0x1600 ecx, [esp+4]
        0x307 eax, [ecx+12]
        0x1105 wait
        0x1600 eax, [esp+4]             ; arrived: EndCommand (0), back to idle
        0x1600 dword [eax], 0
        0x1900 0
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host 348
        0x1600 eax, 0
        0x1B00 4
wait:   0x1600 eax, 5
        0x1B00 4
stop:   0x1600 eax, [esp+4]
        0x1600 dword [eax], 0           ; idle
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host 305                        ; the formation stops
        0x1600 eax, 0                   ; done at once
        0x1B00 4
move:   0x1600 eax, [esp+4]             ; the variable block; then x, y, level
        0x1600 ecx, [esp+8]
        0x1600 dword [eax+8], ecx
        0x1600 ecx, [esp+12]
        0x1600 dword [eax+12], ecx
        0x1600 ecx, [esp+16]
        0x1600 dword [eax+16], ecx
        0x1600 dword [eax], 1           ; next state: moving, from the next tick on
        0x1600 dword [eax-8], 0
        0x1900 ecx                      ; MovePlatoon (platoon, x, y, level)
        0x1600 ecx, [eax+12]
        0x1900 ecx
        0x1600 ecx, [eax+8]
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host MovePlatoon
        0x1600 eax, 1                   ; the command stays until the platoon is there
        0x1B00 16
attack: 0x1600 eax, [esp+4]
        0x1600 ecx, [esp+8]             ; MembersSetWeaponTarget (platoon, target)
        0x1900 ecx
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host MembersSetWeaponTarget
        0x1600 eax, 0
        0x1B00 8
dispose: 0x1600 eax, [esp+4]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host DisbandPlatoon
        0x1600 eax, 0
        0x1B00 4
turnLeft: 0x1900 192
        0x1600 eax, [esp+8]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host TurnFormation
        0x1600 eax, 0
        0x1B00 4
turnRight: 0x1900 64
        0x1600 eax, [esp+8]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host TurnFormation
        0x1600 eax, 0
        0x1B00 4
)";

/** The computer player's start: SetPlatoonFlags (platoon, "platoonKeepFormation", 1). */
const char* const KeepFormationStart = R"(        0x1900 1
        0x1900 imm32 0x20000000
        0x1600 eax, [esp+12]
        0x1600 ecx, [eax-12]
        0x1900 ecx
        host SetPlatoonFlags)";

void Replace(std::string& text, const std::string& key, const std::string& value)
{
	const std::string::size_type at = text.find(key);
	if (at != std::string::npos)
	{
		text.replace(at, key.size(), value);
	}
}
} // namespace

const GUID SamplePlatoonScriptGuids[2] = {
	{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}},
	{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09}},
};

std::string SamplePlatoonScript(int flag)
{
	std::string text = PlatoonScriptText;
	Replace(text, "@NAME@", flag ? "Sample computer platoon script" : "Sample platoon script");
	Replace(text, "@START@", flag ? KeepFormationStart : "");
	return text;
}

void AddPlatoonScriptSamples(CDataSet& data)
{
	AddScriptSample(data, "Scripts\\Platoons\\SamplePlatoon.eco", SamplePlatoonScriptGuids[0],
					SamplePlatoonScript(0).c_str());
	AddScriptSample(data, "Scripts\\Platoons\\SampleComputerPlatoon.eco", SamplePlatoonScriptGuids[1],
					SamplePlatoonScript(1).c_str());
}
