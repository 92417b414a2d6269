/*
 * Turns what a set-up screen shows into the record a game starts from. BuildGameSetup finds the
 * level, copies the controls and SetupState into an SSetupChoices, and hands it to
 * AssembleGameSetup, which no longer touches the dialog. There slot numbers (screen rows) and
 * start points (record positions) are separate indices, joined by the drawn order. The order is
 * drawn before the races, all from the one game generator, so a changed sequence of draws changes
 * the result for a given seed.
 */
#include "frontend/GameSetupAssembly.h"

#include "frontend/SetupLists.h"
#include "gui/Dialog.h"
#include "gui/controls/Control.h"
#include "level/LevelDescription.h"
#include "net/GameSetup.h"
#include "platform/Input.h"
#include "script/ScriptInstance.h"
#include "world/GameRandom.h"

#include <utility>

namespace
{
/** Swaps of the start points' shuffle. */
constexpr i32 ShuffleSwaps = 10;

// Takes one draw; the two values are equally likely when draws spread evenly over 0 to 32767.
i32 OneOf(i32 low, i32 high)
{
	return NextGameRandom() <= 16383 ? low : high;
}
} // namespace

void OrderSetupStartPoints(i32 (&order)[SetupSlots], i32 startPoints, bool shuffle)
{
	for (i32 m = 0; m < SetupSlots; ++m)
	{
		order[m] = m;
	}
	if (!shuffle || startPoints <= 0)
	{
		return;
	}
	for (i32 swap = 0; swap < ShuffleSwaps; ++swap)
	{
		// Both indices stay below startPoints, so later entries keep their identity value. Equal
		// indices swap nothing but still use up two draws.
		const i32 i = NextGameRandomIndex(startPoints);
		const i32 j = NextGameRandomIndex(startPoints);
		std::swap(order[i], order[j]);
	}
}

i32 DrawSetupRace(i32 row)
{
	switch (row)
	{
	case 0:
		// Over draws of 0 to 32767 the first test takes about a third, and the second draw halves
		// the rest, so each race gets about a third.
		return NextGameRandom() < 10922 ? eRaceRIR : OneOf(eRaceLC, eRaceED);
	case 1:
		return eRaceRIR;
	case 2:
		return eRaceED;
	case 3:
		return eRaceLC;
	case 4:
		return OneOf(eRaceLC, eRaceED);
	case 5:
		return OneOf(eRaceLC, eRaceRIR);
	case 6:
		return OneOf(eRaceRIR, eRaceED);
	default:
		return eRaceRIR;
	}
}

void AssembleGameSetup(const SSetupChoices& choices, const CLevelDescription& level, const GUID& levelId,
					   CGameSetup& out, i32 races[SetupSlots])
{
	out = CGameSetup();
	out.SetLevel(levelId, nullptr, choices.modeEvent ? 0 : 15, choices.racesFree, choices.network);
	const i32 n = CountSetupStartPoints(level);
	// Entry m: the slot whose occupant starts at the m-th start point in use.
	i32 order[SetupSlots];
	OrderSetupStartPoints(order, n, choices.randomPositions);
	// After a shuffle a slot's combo no longer belongs to the point its occupant starts at, so
	// fixed races are read from the level instead.
	const bool fixedRaces = !choices.racesFree && choices.randomPositions;
	const i32 computers = static_cast<i32>(choices.computerPlayers.size());
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		races[k] = 0;
	}
	for (i32 j = 0, m = 0; j < SetupSlots; ++j)
	{
		if (!(level.startPoints[j].flags & StartPointInUse))
		{
			out.SetPlayerSlot(j, eSlotEmpty, eRaceRIR, 0, nullptr, 0);
			continue;
		}
		// m counts only points in use: with points 0 and 2 used and no shuffle, point 2 gets slot
		// 1.
		const i32 k = order[m++];
		const i32 v = choices.slotValues[k];
		u32 kind = eSlotEmpty;
		i32 local = 0;
		const char* name = nullptr;
		i32 script = -1;
		if (choices.network || v == 0)
		{
			if (v >= eSlotFirstHuman)
			{
				kind = static_cast<u32>(v - eSlotFirstHuman);
				local = v == choices.localSlotValue ? 1 : 0;
				name = choices.slotNames[k].c_str();
			}
			else if (v >= eSlotFirstComputer)
			{
				kind = eSlotComputer;
				script = v - eSlotFirstComputer;
			}
		}
		else if (v > computers)
		{
			// In a skirmish the computer scripts come first: with three scripts, rows 1 to 3 are
			// computers and row 4 is the human.
			kind = 0;
			local = 1;
			name = choices.slotNames[k].c_str();
		}
		else if (v > 0)
		{
			kind = eSlotComputer;
			script = v - 1;
		}
		// A free race is drawn for an empty slot too. The race is stored by slot k for the screen
		// and by point j for the record.
		const i32 race = fixedRaces ? StartPointRace(level, j) : DrawSetupRace(choices.raceRows[k]);
		races[k] = race;
		out.SetPlayerSlot(j, kind, static_cast<u32>(race), local, name, 0);
		if (script >= 0 && script < computers)
		{
			out.aiScripts[j] = choices.computerPlayers[static_cast<size_t>(script)].c_str();
		}
	}
	// The 16th position never has a slot on the screens.
	out.SetPlayerSlot(CGameSetup::eSlots - 1, eSlotEmpty, eRaceRIR, 0, nullptr, 0);
}

i32 BuildGameSetup(CDialog* dialog, i32 localSlotValue, i32 network, i32 levelFromList, CGameSetup& out,
				   const GUID& levelId)
{
	GUID id = levelId;
	if (levelFromList)
	{
		const i32 row = SetupControlSelection(dialog, eSetupLevelList);
		if (row < 0 || row >= static_cast<i32>(SetupState.levelIds.size()))
		{
			return 0;
		}
		id = SetupState.levelIds[static_cast<size_t>(row)];
	}
	const CLevelHeader* level = FindSetupLevel(id);
	if (!level)
	{
		return 0;
	}
	SSetupChoices choices;
	choices.localSlotValue = localSlotValue;
	choices.network = network;
	choices.computerPlayers = SetupState.computerPlayers;
	choices.racesFree = GameTypeRacesFree();
	choices.modeEvent =
		SetupState.gameTypeInstance && SendScriptEvent(SetupState.gameTypeInstance, GameTypeModeEvent) != 0 ? 1 : 0;
	const CControl* box = dialog->GetControl(eSetupRandomPositions);
	choices.randomPositions = box && (box->state & ControlChecked) ? 1 : 0;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		choices.slotValues[k] = SetupState.slots.values[k];
		// A race combo fixed by its start point is disabled but still shows that race.
		choices.raceRows[k] = SetupControlRow(dialog, eSetupRaceCombo + k);
		choices.slotNames[k] = SetupControlRowText(dialog, eSetupSlotCombo + k);
	}
	if (levelFromList)
	{
		// Must come before AssembleGameSetup, which makes the draws.
		SetGameRandomSeed(static_cast<i32>(InputTickCount()));
	}
	i32 races[SetupSlots];
	AssembleGameSetup(choices, *level, id, out, races);
	// The screen keeps the instance until the game starts with the record.
	out.script = SetupState.gameTypeInstance;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		if (races[k] != 0)
		{
			// Rows 1 to 3 of the combo are the races themselves, so the race number serves as the
			// row.
			SetupSelectRow(dialog, eSetupRaceCombo + k, races[k]);
		}
	}
	return 1;
}
