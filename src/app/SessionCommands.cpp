#include "app/SessionCommands.h"

#include "app/Session.h"
#include "base/Console.h"
#include "controller/GameController.h"
#include "editor/LevelObjectText.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "level/LevelMap.h"
#include "objects/Mine.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/ResearchEntry.h"

#include <cstdio>
#include <vector>

SCheatState Cheats;

namespace
{
CheatKeysHeldFunction CheatKeysHeld = nullptr;
void (*QuitRequest)() = nullptr;
CheatViewCentreFunction ViewCentre = nullptr;

/** The enabling command's key combination, in key codes: both held, and none of the others down. */
constexpr u8 CheatKeysDown[] = {0x1D, 0x2A};           // left Ctrl, left Shift
constexpr u8 CheatKeysUp[] = {0x9D, 0x36, 0x38, 0xB8}; // right Ctrl, right Shift, left Alt, right Alt

/** Radius in cells of the commands that act around the view centre. */
constexpr i32 CheatRadius = 8;
/** Player-mask bit beyond the sixteen players that also selects passive objects. */
constexpr u32 PassiveObjectsBit = 0x8000;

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

/**
 * The view centre as a cell of the current level (clamped into its rectangle) and the level found there; null (and
 * the command refused) when no loaded level holds the cell.
 */
CLevelMap* ViewCentreLevel(i32& x, i32& y)
{
	const CLevelMap* current = CurrentLevel;
	if (!current)
	{
		return nullptr;
	}
	if (!ViewCentre || !ViewCentre(x, y))
	{
		// Without a view the centre of the current level stands for it.
		x = (current->x0 + current->x1) / 2;
		y = (current->y0 + current->y1) / 2;
	}
	x = x < current->x0 ? current->x0 : (x > current->x1 - 1 ? current->x1 - 1 : x);
	y = y < current->y0 ? current->y0 : (y > current->y1 - 1 ? current->y1 - 1 : y);
	return FindLevelAt(x, y);
}

/** The players the area commands that hurt act on: everyone but the local player, its allies and player 15. */
u32 OthersMask()
{
	const CPlayer* local = LocalPlayer();
	return ~(static_cast<u32>(local ? local->visionMask : 0) | PassiveObjectsBit);
}

/** Runs @p action on the level at the view centre, when the cheats are allowed and there is one. */
template <class F>
i32 AtViewCentre(F action)
{
	i32 x = 0;
	i32 y = 0;
	CLevelMap* level = CheatsAllowed() ? ViewCentreLevel(x, y) : nullptr;
	if (!level)
	{
		return 0;
	}
	action(level, x, y);
	return 1;
}

/** The live objects of the controller's selection (dead entries dropped from it on the way). */
template <class F>
void ForEachSelected(F action)
{
	CLazyList*& selection = *GameController->GetSelection();
	for (i32 i = 0; CWorldObject* object = NextLiveObject(selection, i); ++i)
	{
		action(object);
	}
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

i32 CreateObjectCheat(const char* line)
{
	return CheatsAllowed() && line ? (ParseObjectLine(line) ? 1 : 0) : 0;
}

i32 RepairSelection()
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	ForEachSelected(
		[](CWorldObject* object)
		{
			if ((object->GetTypeId() & 0x101) != 0x101)
			{
				return;
			}
			CActive* active = static_cast<CActive*>(object);
			(void)active->RegenerateHP();
			(void)active->RegenerateTemperature();
			(void)active->RegenerateElectronics();
			(void)active->RegenerateShield();
			(void)active->RegenerateAmmo();
			(void)active->RegenerateAmmoActive();
			(void)active->RegenerateAmmoInactive();
		});
	return 1;
}

i32 KillOthersCheat()
{
	return AtViewCentre([](CLevelMap* level, i32 x, i32 y) { KillInArea(level, OthersMask(), x, y, 0, CheatRadius); });
}

/** Half the side of the square of cells that Glowbombs mines around the view centre. */
constexpr i32 MineFieldReach = 12;

/**
 * Mines of the "EDMINE" definition for the local player in every cell up to MineFieldReach from the view centre that
 * lies inside the current level and holds no mine yet, row by row, on the surface (the level the view shows; without
 * an interface view the surface).
 */
i32 GlowbombsCheat()
{
	const i32 definition = ParameterDatabase.FindRecordIdByName("EDMINE");
	CLevelPlayer* owner = CheatsAllowed() ? GameController->GetLocalPlayer() : nullptr;
	if (definition < 0 || !owner)
	{
		return 0;
	}
	return AtViewCentre(
		[definition, owner](CLevelMap* level, i32 x, i32 y)
		{
			constexpr i32 layer = 0;
			const i32 left = x - MineFieldReach < level->x0 ? level->x0 : x - MineFieldReach;
			const i32 right = x + MineFieldReach > level->x1 - 1 ? level->x1 - 1 : x + MineFieldReach;
			const i32 top = y - MineFieldReach < level->y0 ? level->y0 : y - MineFieldReach;
			const i32 bottom = y + MineFieldReach > level->y1 - 1 ? level->y1 - 1 : y + MineFieldReach;
			for (i32 cy = top; cy <= bottom; ++cy)
			{
				for (i32 cx = left; cx <= right; ++cx)
				{
					CRefHolder<CMine> there;
					if (FindMineInCell(cx, cy, layer, there))
					{
						continue;
					}
					CWorldObject* made = CWorldObject::CreateObjectForDefinition(definition);
					if (CMine* mine = IsOfClass(made, eClassMine) ? static_cast<CMine*>(made) : nullptr)
					{
						mine->SetVisibilityMask(owner->visionMask);
						(void)mine->SetOwner(owner);
						(void)mine->PlaceAtCell(cx, cy, layer, 0, 1);
					}
					if (made)
					{
						made->Release();
					}
				}
			}
		});
}

/**
 * Destroys every enemy unit and building of the local player that the last frame drew: in each drawn block of the
 * visible rectangle, the active objects visible to the local player, owned by one of its enemies, standing on a drawn
 * cell of the view's level. Gathered first, then killed (those still alive).
 */
i32 FarewellCheat()
{
	CLevelPlayer* local = CheatsAllowed() ? GameController->GetLocalPlayer() : nullptr;
	const CPlayer* owner = local ? local->player : nullptr;
	if (!owner)
	{
		return 0;
	}
	const i32 level = CurrentView.SelectedView >= 0 && CurrentView.CurrentCamera.Layer != 0 ? 1 : 0;
	i32 blocks[4];
	GameController->GetVisibleBlockRect(blocks);
	std::vector<CRefHolder<CMapObject>> doomed;
	for (i32 by = blocks[1]; by >= 0 && by <= blocks[3]; ++by)
	{
		for (i32 bx = blocks[0]; bx >= 0 && bx <= blocks[2]; ++bx)
		{
			if (!GameController->IsBlockOnScreen(bx, by))
			{
				continue;
			}
			(void)ScanBlock(bx * 4, by * 4,
							[&](CMapObject& object)
							{
								CLevelPlayer* holder = object.GetLevelPlayer();
								if (IsOfClass(&object, eClassActive) && holder && (owner->enemyMask & holder->ownBit) &&
									object.IsVisibleTo(local->ownBit) &&
									IsCellOnScreen(object.CellX(), object.CellY()) && object.Level() == level)
								{
									object.AddRef();
									doomed.emplace_back(&object);
								}
								return false;
							});
		}
	}
	for (CRefHolder<CMapObject>& object : doomed)
	{
		if (object->flags & CWorldObject::eFlagAttached)
		{
			object->Kill(0, 0);
		}
	}
	return 1;
}

i32 KillAllCheat()
{
	return AtViewCentre([](CLevelMap* level, i32 x, i32 y) { KillInArea(level, 0xFFFF, x, y, 0, CheatRadius); });
}

i32 KillSelectionCheat()
{
	if (!CheatsAllowed())
	{
		return 0;
	}
	ForEachSelected([](CWorldObject* object) { object->Kill(0, 0); });
	(void)GameController->ClearSelection(nullptr);
	return 1;
}

i32 DamageOthersCheat()
{
	return AtViewCentre([](CLevelMap* level, i32 x, i32 y)
						{ DamageInArea(level, OthersMask(), x, y, 0, CheatRadius, 50); });
}

i32 ShowAreaCheat()
{
	return AtViewCentre(
		[](CLevelMap* level, i32 x, i32 y)
		{
			const CPlayer* local = LocalPlayer();
			ShowAreaToPlayers(level, local ? local->visionMask : 0, x, y, 0, CheatRadius);
		});
}

i32 HideAreaCheat()
{
	return AtViewCentre(
		[](CLevelMap* level, i32 x, i32 y)
		{
			const CPlayer* local = LocalPlayer();
			HideAreaFromPlayers(level, local ? local->visionMask : 0, x, y, 0, CheatRadius);
		});
}

i32 RevealLevelCheat()
{
	CPlayer* local = LocalPlayer();
	const CLevelPlayer* levelPlayer = CheatsAllowed() ? GameController->GetLocalPlayer() : nullptr;
	if (!local || !levelPlayer || !levelPlayer->GetLevelMap())
	{
		return 0;
	}
	local->RevealRect(levelPlayer->GetLevelMap(), 0);
	return 1;
}

i32 MeteorRainCheat()
{
	return AtViewCentre([](CLevelMap*, i32 x, i32 y)
						{ (void)CurrentLevel->MeteorRain(x, y, 12, 100, 500, 100, 10, 10, 32, 53); });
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

i32 CheatKeysHeldOnKeyboard()
{
	for (const u8 key : CheatKeysDown)
	{
		if (!(KeyboardState[key] & 0x80))
		{
			return 0;
		}
	}
	for (const u8 key : CheatKeysUp)
	{
		if (KeyboardState[key] & 0x80)
		{
			return 0;
		}
	}
	return 1;
}

void SetCheatKeysHeld(CheatKeysHeldFunction function)
{
	CheatKeysHeld = function;
}

void SetQuitRequest(void (*request)())
{
	QuitRequest = request;
}

void SetCheatViewCentre(CheatViewCentreFunction function)
{
	ViewCentre = function;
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
	(void)console->RegisterConsoleCommand(entry.InitIntTextCommand("Two_less_thanks", &CreateObjectCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Q-eve_bags", &RepairSelection));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("U_adore_my_tanks", &EarnMoneyCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntTextCommand("No_caps_today", &UnitsLimitCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("Newtonic", &InstantResearchAllCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntIntCommand("Save_us_quickly??", &InstantResearchHumansCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Hours_bend_often", &ResearchTimeCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Quick_lab_discounts", &ResearchCostCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("A_sword_for_Odinus", &KillOthersCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Rampages", &KillAllCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Glowbombs", &GlowbombsCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Farewell_to_all_chums", &FarewellCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("meet_me_other_day", &KillSelectionCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Wrong_hour_wrongly", &DamageOthersCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Hawk_look", &ShowAreaCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Night_falls_now", &HideAreaCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("All_are_seen", &DrawHiddenObjects));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("All_cards_shown", &RevealLevelCheat));
	(void)console->RegisterConsoleCommand(entry.InitIntCommand("Doomsdayer", &MeteorRainCheat));
	(void)console->RegisterConsoleCommand(entry.InitVoidCommand("Quit", &Quit));
}
