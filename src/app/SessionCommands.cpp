#include "app/SessionCommands.h"

#include "app/Session.h"
#include "base/Console.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/ResearchEntry.h"

#include <cstdio>

SCheatState Cheats;

namespace
{
CheatKeysHeldFunction CheatKeysHeld = nullptr;
void (*QuitRequest)() = nullptr;

/** The common check of the hidden commands: not a network game, cheats enabled, a game controller. */
bool CheatsAllowed()
{
	return GameMode != eModeNetwork && Cheats.enabled && GameController;
}

CPlayer* LocalPlayer()
{
	for (CPlayer* player : PlayerTable)
	{
		if (player && player->localFlag)
		{
			return player;
		}
	}
	return nullptr;
}

i32 EnableCheats()
{
	if (GameMode == eModeNetwork || !CheatKeysHeld || !CheatKeysHeld())
	{
		return 0;
	}
	Cheats.enabled = 1;
	return 1;
}

i32 EarnMoneyCheat(i32 amount)
{
	const CLevelPlayer* controlled = CheatsAllowed() ? GameController->GetLocalPlayer() : nullptr;
	if (!controlled)
	{
		return 0;
	}
	const_cast<CLevelPlayer*>(controlled)->EarnMoney(amount, 1);
	return 1;
}

i32 UnitsLimitCheat(const char* text)
{
	CPlayer* local = LocalPlayer();
	i32 limit = 0;
	if (!CheatsAllowed() || !local || !text || std::sscanf(text, "%d", &limit) != 1)
	{
		return 0;
	}
	local->SetMilitaryUnitsLimit(limit);
	return 1;
}

i32 InstantResearchAllCheat(i32 value)
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	InstantResearchAll = value;
	return 1;
}

i32 InstantResearchHumansCheat(i32 value)
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	InstantResearchHumans = value;
	return 1;
}

i32 ResearchTimeCheat()
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	ResearchTimeDivisor = 10;
	return 1;
}

i32 ResearchCostCheat()
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	ResearchCostDivisor = 10;
	return 1;
}

i32 DrawHiddenObjects()
{
	Cheats.drawHiddenObjects = 1;
	return 1;
}

void Quit()
{
	if (QuitRequest)
	{
		QuitRequest();
	}
}
} // namespace

void ResetCheats()
{
	Cheats = SCheatState{};
	InstantResearchAll = 0;
	InstantResearchHumans = 0;
	ResearchTimeDivisor = 1;
	ResearchCostDivisor = 1;
}

void SetCheatKeysHeld(CheatKeysHeldFunction function)
{
	CheatKeysHeld = function;
}

void SetQuitRequest(void (*request)())
{
	QuitRequest = request;
}

void RegisterSessionCommands()
{
	CConsole* console = GetConsole();
	if (!console)
	{
		return;
	}
	CConsoleCommand entry;
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Q_plead_bonus", &EnableCheats));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("U_adore_my_tanks", &EarnMoneyCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntTextCommand("No_caps_today", &UnitsLimitCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("Newtonic", &InstantResearchAllCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("Save_us_quickly??", &InstantResearchHumansCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Hours_bend_often", &ResearchTimeCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Quick_lab_discounts", &ResearchCostCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("All_are_seen", &DrawHiddenObjects));
	(void)console->RegisterConsoleCommand(entry.InitVoidCommand("Quit", &Quit));
}
