#include "frontend/SkirmishSetup.h"

#include "base/GameClock.h"
#include "base/GameMode.h"
#include "frontend/GameSetupAssembly.h"
#include "frontend/SetupLists.h"
#include "gui/Dialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "net/GameSetup.h"
#include "net/GameSetupStarter.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"

namespace
{
/** Leave at the next timer message. */
constexpr u32 LeaveAtTimer = 0x200;
/** Frames per second of the frame pacing a started skirmish gets, and its catch-ups per second. */
constexpr u32 SkirmishFrameRate = 20;
constexpr u32 SkirmishCatchUps = 1;
/** Win32 show codes of the race combos. */
constexpr i32 ShowCodeHidden = 0;
constexpr i32 ShowCodeShown = 5;

/** Non-zero once Start has built the record; LeaveAtTimer when the lists could not be filled. */
u32 SkirmishScreenFlags = 0;
/** The record Start built, started when the screen closes. */
CGameSetup SkirmishRecord;

i32 ComputerCount()
{
	return static_cast<i32>(SetupState.computerPlayers.size());
}

i32 HumanValue()
{
	return ComputerCount() + 1;
}

bool RandomPositionsChecked(CDialog* dialog)
{
	const CControl* box = dialog->GetControl(eSetupRandomPositions);
	return box && (box->state & ControlChecked);
}

/** Hidden when the start points fix the races and the positions are drawn (a race chosen now could not hold). */
i32 RaceShowState(CDialog* dialog)
{
	return RandomPositionsChecked(dialog) && !GameTypeRacesFree() ? ShowCodeHidden : ShowCodeShown;
}

void SetSlot(CDialog* dialog, i32 slot, i32 value, i32 raceShow)
{
	SetupState.slots.values[slot] = value;
	SetupSelectRow(dialog, eSetupSlotCombo + slot, value);
	SetupShowControl(dialog, eSetupRaceCombo + slot, raceShow);
}

void SelectLevel(CDialog* dialog, i32 row)
{
	if (!SelectSetupLevel(dialog, row, nullptr))
	{
		return;
	}
	const i32 show = RaceShowState(dialog);
	SetSlot(dialog, 0, HumanValue(), show);
	if (SetupState.slots.values[1] != eSlotNoStartPoint)
	{
		SetSlot(dialog, 1, 1, show);
	}
}

void ApplyRandomPositions(CDialog* dialog)
{
	const i32 show = RaceShowState(dialog);
	for (i32 k = 0; k < SetupSlots && SetupState.slots.values[k] >= 0; ++k)
	{
		if (SetupState.slots.values[k] != 0)
		{
			SetupShowControl(dialog, eSetupRaceCombo + k, show);
		}
	}
}

/** Empties what the lists built; the game type goes with the record when one was started. */
void ForgetLists()
{
	ReleaseGameType();
	SetupState.levelCache.clear();
	SetupState.gameTypeIds.clear();
	SetupState.levelIds.clear();
	SetupState.slotItems.clear();
}

void StartBuiltGame()
{
	// The record's game type now belongs to the game: it runs as the level's mission script.
	SkirmishRecord.script = SetupState.gameTypeInstance;
	SetupState.gameTypeInstance = nullptr;
	const i32 started = GameSetupStarter ? GameSetupStarter(SkirmishRecord) : 0;
	SetTickRate(SkirmishTickRate);
	SetFramePacing(SkirmishFrameRate, SkirmishCatchUps);
	if (started && InterfaceMode != eInterfaceNone)
	{
		// The front end gives way to the game screen (the closing screen is kept alive by its Close).
		SetInterfaceMode(GameMode, 1);
	}
}
} // namespace

void SetSkirmishSlot(CDialog* dialog, i32 slot, i32 selection)
{
	if (slot < 0 || slot >= SetupSlots || selection < 0)
	{
		return;
	}
	i32* values = SetupState.slots.values;
	const i32 previous = values[slot];
	const i32 human = HumanValue();
	const i32 show = RaceShowState(dialog);
	i32 chosen = selection;
	if (chosen >= human)
	{
		// The human swaps places with the slot's previous occupant.
		chosen = human;
		for (i32 other = 0; other < SetupSlots; ++other)
		{
			if (other != slot && values[other] == human)
			{
				values[other] = previous;
				SetupSelectRow(dialog, eSetupSlotCombo + other, previous);
				if (previous == 0)
				{
					SetupShowControl(dialog, eSetupRaceCombo + other, ShowCodeHidden);
				}
			}
		}
	}
	else if (previous == human)
	{
		// The human cannot leave the game.
		chosen = human;
	}
	else if (chosen == 0 && previous >= 1 && previous <= ComputerCount())
	{
		bool anotherComputer = false;
		for (i32 other = 0; other < SetupSlots; ++other)
		{
			anotherComputer |= other != slot && values[other] >= 1 && values[other] <= ComputerCount();
		}
		if (!anotherComputer)
		{
			// At least one opponent remains.
			chosen = previous;
		}
	}
	SetSlot(dialog, slot, chosen, chosen != 0 ? show : ShowCodeHidden);
}

i32 SkirmishSetupProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		SkirmishScreenFlags = 0;
		if (!FillSetupLists(dialog, 0))
		{
			SkirmishScreenFlags = LeaveAtTimer;
		}
		else if (!SetupState.levelIds.empty())
		{
			SetupSelectRow(dialog, eSetupLevelList, 0);
			SelectLevel(dialog, 0);
		}
		return 1;
	case ListSelectionChanged:
		if (id == eSetupLevelList)
		{
			SelectLevel(dialog, static_cast<i32>(parameter));
		}
		return 1;
	case ComboChanged:
	{
		const i32 selection = SetupControlSelection(dialog, id);
		if (id >= eSetupSlotCombo && id < eSetupSlotCombo + SetupSlots)
		{
			SetSkirmishSlot(dialog, id - eSetupSlotCombo, selection);
		}
		else if (id >= eSetupOptionCombo && id < eSetupOptionCombo + SetupOptionRows)
		{
			SetGameOption(dialog, id - eSetupOptionCombo, selection);
		}
		else if (id == eSetupGameType)
		{
			SelectGameType(dialog, selection);
		}
		return 1;
	}
	case DialogButton:
		if (id == eSetupRandomPositions)
		{
			ApplyRandomPositions(dialog);
		}
		else if (id == eSetupBack)
		{
			ReleaseGameType();
			SkirmishScreenFlags = 0;
		}
		else if (id == eSetupStart)
		{
			static const GUID NoLevel{};
			SkirmishScreenFlags = static_cast<u32>(BuildGameSetup(dialog, 0, 0, 1, SkirmishRecord, NoLevel));
			(void)dialog->Close(-1);
			return 0;
		}
		return 1;
	case DialogClosed:
		if (SkirmishScreenFlags != 0)
		{
			SkirmishScreenFlags = 0;
			StartBuiltGame();
		}
		ForgetLists();
		return 1;
	case DialogTimer:
		if (SkirmishScreenFlags & LeaveAtTimer)
		{
			SkirmishScreenFlags = 0;
			(void)dialog->SendMessage(DialogButton, eSetupBack, 0);
		}
		return 1;
	default:
		return 1;
	}
}

void InstallSkirmishSetupScreen()
{
	FrontEndHooks.screenHandlers[0xA3 & 0x1F] = &SkirmishSetupProc;
}
