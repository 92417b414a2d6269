/** @file
 * CGameController: the console lines of the levels, the pause text, the texts of the resource and information bars,
 * the alliance notices and the end-mission question; the interface settings the controller reads.
 */
#include "controller/ConsoleLines.h"

#include "base/GameMode.h"
#include "buildings/Building.h"
#include "controller/ControllerDialogs.h"
#include "controller/GameController.h"
#include "controller/InterfaceMessages.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/controls/Control.h"
#include "level/LevelMap.h"
#include "platform/Terminal.h"
#include "scriptapi/CampaignState.h"
#include "units/MovingUnit.h"
#include "world/ClassIds.h"

#include <cstring>

// Turns game state into text for the two interface bars and into notices. Bar numbers are mapped
// to controls by GetBarControl, and SetBarText drops a text whose control is missing. Console
// lines are kept per level slot and written at once only for the local player's level while the
// game runs; ending a pause rereads the stored line. The controller remembers the last values
// written, so the resource bar is rewritten only on a change and a forced redraw works by
// resetting them.
const u32 PlayerColours[16] = {0xFF2AD3D7, 0xFF0B10D9, 0xFF19D90A, 0xFFD9110A, 0xFF0A6CD9, 0xFFD9D42B,
							   0xFF2D00B3, 0xFFD90ABD, 0xFFD9D9D9, 0xFF6D6D6D, 0xFF1B1B1B, 0xFF007C7E,
							   0xFF6CB5D9, 0xFF9ED9AE, 0xFFD9B2D9, 0xFFD98985};

// Optional sink for notices; while it is null, WriteInterfaceMessage prints to the terminal
// instead. Its result is ignored.
int (*InterfaceMessageWriter)(const char* text) = nullptr;

void WriteInterfaceMessage(const char* text)
{
	if (InterfaceMessageWriter)
	{
		(void)InterfaceMessageWriter(text);
	}
	else
	{
		PrintTerminalLine(text ? text : "");
	}
}

namespace
{
/** Bar control numbers (GetBarControl). */
enum : i32
{
	// Numbers up to 7 select the resource bar and higher ones the information bar, so 10 becomes
	// control 8464 - 8 + 10 = 8466.
	eBarMoney = 0,
	eBarPower = 1,
	eBarConsole = 10,
};

// Defaults that hold until the setters run. Clock and temperature share one control, so at most
// one of them starts switched on.
struct SInterfaceSettings
{
	i32 projectedSelection = 0;
	i32 showTemperature = 0;
	i32 showClock = 1;
	i32 pauseInConstruction = 1;
	i32 pauseInResearch = 0;
	i32 pauseInUpgrade = 1;
};
SInterfaceSettings Settings;

// Lengths are compared first, so memcmp stays within both texts.
bool SameText(const CCountedString& a, const CCountedString& b)
{
	return a.Length() == b.Length() && std::memcmp(a.Text(), b.Text(), static_cast<std::size_t>(a.Length())) == 0;
}

/** The information bar shows its values afresh at the next refresh. */
void ResetInformationBar()
{
	// The setters store their value before calling this, so without a controller the setting is
	// still kept and there is just nothing to reset.
	if (GameMode > eModeEditor || !GameController)
	{
		return;
	}
	// Values no real reading takes (the lowest i32, hour 255, minute 255), so the next comparison
	// with a real value finds a difference.
	GameController->lastTemperature = static_cast<i32>(0x80000000u);
	GameController->lastWind[0] = static_cast<i32>(0x80000000u);
	GameController->lastClockHour = 255;
	GameController->lastClockMinute = 255;
	GameController->shownConsoleLine = CCountedString();
}

/** The power of @p levelPlayer's live power sources. */
i32 TotalPower(CLevelPlayer& levelPlayer)
{
	i32 power = 0;
	for (i32 i = 0; CWorldObject* source = NextLiveObject(*levelPlayer.GetPowerSourceList(), i); ++i)
	{
		// The class test must precede the cast; a source that is not a building adds nothing to
		// the sum.
		if (IsOfClass(source, eClassBuilding))
		{
			power += static_cast<CBuilding*>(source)->GetPowerSupply();
		}
	}
	return power;
}

void WriteNumber(i32 n, i32 value)
{
	CCountedString text;
	(void)FormatString(text, "%d", value);
	::SetBarText(n, text.Text());
}
} // namespace

// ---- Bars and shared texts ----

CControl* GetBarControl(i32 n)
{
	// The bars are the interface's: the one lookup that the tick's bar writing uses too.
	CDialog* resources = GetInterfaceBar ? GetInterfaceBar(eResourceBar) : nullptr;
	if (!resources)
	{
		return nullptr;
	}
	if (n <= 7)
	{
		return resources->GetControl(eBarFirstControl + n);
	}
	// Reached only when the resource bar was found, which also proves that GetInterfaceBar is set.
	CDialog* information = GetInterfaceBar(eInformationBar);
	return information ? information->GetControl(eBarFirstControl - 8 + n) : nullptr;
}

void SetBarText(i32 n, const char* text)
{
	if (CControl* control = GetBarControl(n))
	{
		control->SetText(text);
	}
}

void ColorTextByPlayer(CCountedString& text, i32 colourIndex)
{
	// A colour outside the table has no colour of its own: the text stays plain.
	if (colourIndex < 0 || colourIndex > 15)
	{
		return;
	}
	// Built in a second string because the tag goes in front: index 3 turns "Ann" into
	// "<0xFFD9110A>Ann<*>".
	CCountedString coloured;
	(void)FormatString(coloured, "<0x%X>", PlayerColours[colourIndex]);
	coloured += text;
	coloured += "<*>";
	text = coloured;
}

void GetDefaultPlayerName(CCountedString& text, i32 race)
{
	// A name already present is kept. Races 1 and 3 have their own default, and every other number
	// gets the ED one.
	if (!text.IsEmpty())
	{
		return;
	}
	(void)GetTranslationCallback()(text, race == 1   ? "translatePlayerNameRIR"
										 : race == 3 ? "translatePlayerNameLC"
													 : "translatePlayerNameED");
}

// The order matters: '<' is removed first, so a name made only of '<' becomes empty and gets the
// default name. Colouring comes last because its own tags contain '<'.
CCountedString PlayerNoticeName(const CPlayer& player, i32 colourIndex)
{
	CCountedString name;
	for (i32 i = 0; i < player.name.Length(); ++i)
	{
		if (player.name[i] != '<')
		{
			name += player.name[i];
		}
	}
	GetDefaultPlayerName(name, player.race);
	ColorTextByPlayer(name, colourIndex);
	return name;
}

i32 IsNetworkGamePaused()
{
	CControllerLink& link = GameController ? GameController->Link() : GetControllerLink();
	return link.IsGamePaused() && (link.SessionFlags() & eSessionRunning) ? 1 : 0;
}

// ---- Settings ----

void SetProjectedSelectionOption(i32 value)
{
	Settings.projectedSelection = value;
}

i32 GetProjectedSelectionOption()
{
	return Settings.projectedSelection;
}

void SetShowTemperature(i32 on)
{
	Settings.showTemperature = on;
	// Switching one display on switches the other off, but switching it off does not bring the
	// other back, so both can be off.
	if (on)
	{
		Settings.showClock = 0;
	}
	ResetInformationBar();
}

i32 GetShowTemperature()
{
	return Settings.showTemperature;
}

void SetShowClock(i32 on)
{
	Settings.showClock = on;
	if (on)
	{
		Settings.showTemperature = 0;
	}
	ResetInformationBar();
}

i32 GetShowClock()
{
	return Settings.showClock;
}

void SetPauseInConstructionDialog(i32 on)
{
	Settings.pauseInConstruction = on;
}

i32 GetPauseInConstructionDialog()
{
	return Settings.pauseInConstruction;
}

void SetPauseInResearchDialog(i32 on)
{
	Settings.pauseInResearch = on;
}

i32 GetPauseInResearchDialog()
{
	return Settings.pauseInResearch;
}

void SetPauseInUpgradeDialog(i32 on)
{
	Settings.pauseInUpgrade = on;
}

i32 GetPauseInUpgradeDialog()
{
	return Settings.pauseInUpgrade;
}

// ---- Console lines ----

void CGameController::SetConsoleTextString(CLevelMap* level, const CCountedString& text)
{
	const i32 slot = FindLevelSlot(level);
	if (slot < 0)
	{
		return;
	}
	// The old line is copied before it is overwritten, so that setting the same text again does
	// not rewrite the control.
	const CCountedString before = consoleLines[slot];
	consoleLines[slot] = text;
	if (SameText(consoleLines[slot], before))
	{
		return;
	}
	if (!localPlayer || localPlayer->GetLevelMap() != level || Link().IsGamePaused())
	{
		return; // shown by the refresh, or when the game runs again
	}
	shownConsoleLine = consoleLines[slot];
	::SetBarText(eBarConsole, shownConsoleLine.Text());
}

void CGameController::SetConsoleText(CLevelMap* level, const char* text)
{
	// A null text clears the line.
	SetConsoleTextString(level, text ? CCountedString(text) : CCountedString());
}

void CGameController::SetConsoleTextColString(CLevelMap* level, i32 player, const CCountedString& text)
{
	// Works on a copy, so the caller's text stays without tags.
	CCountedString coloured = text;
	ColorTextByPlayer(coloured, player);
	SetConsoleTextString(level, coloured);
}

void CGameController::SetConsoleTextCol(CLevelMap* level, i32 player, const char* text)
{
	SetConsoleTextColString(level, player, CCountedString(text));
}

void CGameController::ShowPauseText(i32 show)
{
	// The open dialog's own pause note follows as well.
	if (openDialog && ControllerDialogs.pauseChanged)
	{
		ControllerDialogs.pauseChanged(openDialog);
	}
	if (!GetBarControl(eBarConsole))
	{
		return;
	}
	if (show)
	{
		// The pause text goes to the control only; consoleLines and shownConsoleLine keep the
		// level's own line for the way back.
		static CCountedString pauseText;
		::SetBarText(eBarConsole, CachedTranslation(pauseText, "translatePauseMode").Text());
		return;
	}
	// Read from the stored lines, so a line set during the pause appears now. The mask keeps the
	// index in 0..3.
	shownConsoleLine = consoleLines[currentLevel & 3];
	::SetBarText(eBarConsole, shownConsoleLine.Text());
}

void CGameController::ShowNetworkPauseText(const CPlayer& pauser)
{
	if (!GetBarControl(eBarConsole))
	{
		return;
	}
	static CCountedString pausedBy;
	CCountedString text;
	(void)FormatDataText(text, CachedTranslation(pausedBy, "translateNetPausedBy").Text(), {pauser.name.Text()});
	::SetBarText(eBarConsole, text.Text());
}

void CGameController::RefreshAfterNetworkPause(i32 flag)
{
	if (!flag)
	{
		return;
	}
	// The pause state is cleared even when there is no console control to rewrite.
	pausedByMe = 0;
	networkPauser = -1;
	if (GetBarControl(eBarConsole))
	{
		shownConsoleLine = consoleLines[currentLevel & 3];
		::SetBarText(eBarConsole, shownConsoleLine.Text());
	}
}

// ---- Resource bar ----

void CGameController::ResetResourceBarValues()
{
	// No amount of zero or more equals -1, so the next RefreshResourceBar writes both numbers
	// again.
	lastMoney = -1;
	lastPower = -1;
}

void CGameController::RefreshResourceBar()
{
	if (GameMode == eModeEditor || !localPlayer)
	{
		return;
	}
	// Each value is written when it changed; a bar without its control leaves that value alone.
	if (localPlayer->money != lastMoney)
	{
		// Remembered even if the control is missing, so a bar that appears later shows an
		// unchanged amount only after ResetResourceBarValues.
		lastMoney = localPlayer->money;
		WriteNumber(eBarMoney, lastMoney);
	}
	// Summed afresh from the power sources on each call; only the writing is skipped when the
	// total is the same.
	const i32 power = TotalPower(*localPlayer);
	if (power != lastPower)
	{
		lastPower = power;
		WriteNumber(eBarPower, lastPower);
	}
}

// ---- Texts of the information bar ----

void CGameController::FormatWindText(i32 strength, i32 x, i32 y, CCountedString& out)
{
	static CCountedString format;
	static CCountedString directions[8];
	// The order must follow the sectors computed below. Heading 20 gives (20 + 16) / 32 = 1, SW;
	// heading 250 gives 266 & 255 = 10, sector 0, S, so the first sector wraps around zero.
	static const char* const keys[8] = {
		"translateWindDirectionS", "translateWindDirectionSW", "translateWindDirectionW", "translateWindDirectionNW",
		"translateWindDirectionN", "translateWindDirectionNE", "translateWindDirectionE", "translateWindDirectionSE"};
	(void)FormatDataText(out, CachedTranslation(format, "translateWindFormat").Text(), {strength});
	// Sectors of 32 steps, the first centred on heading 0.
	const i32 sector = ((HeadingOfDelta(x, y) + 16) & 255) / 32;
	out += " ";
	out += CachedTranslation(directions[sector], keys[sector]);
}

// Takes a 24-hour time: 13 becomes 1 and 12 stays 12 in the PM format, while hour 0 is passed to
// the AM format as 0.
void CGameController::FormatClockText(i32 hour, i32 minute, CCountedString& out)
{
	static CCountedString am, pm;
	if (hour < 12)
	{
		(void)FormatDataText(out, CachedTranslation(am, "translateClockTimeAM").Text(), {hour, minute});
		return;
	}
	(void)FormatDataText(out, CachedTranslation(pm, "translateClockTimePM").Text(),
						 {hour == 12 ? 12 : hour - 12, minute});
}

// ---- Notices and questions ----

void CGameController::ShowAllianceMessage(i32 a, i32 b, i32 kind)
{
	// A number outside the table gives null, which the next test turns into no notice.
	CPlayer* first = a >= 0 && a < MaxPlayers ? PlayerTable[a] : nullptr;
	CPlayer* second = b >= 0 && b < MaxPlayers ? PlayerTable[b] : nullptr;
	if (!first || !second || LevelTable[1] || LevelTable[2] || LevelTable[3] || Campaign.instance ||
		(first->kind == 2 && second->kind == 2) || !localPlayer)
	{
		return;
	}
	const i32 local = localPlayer->playerNumber;
	if (a != local && b != local)
	{
		return;
	}
	static CCountedString texts[5];
	static const char* const keys[5] = {"translateDialogPlayerBecomeAlly", "translateDialogPlayerBecomeNeutral",
										"translateDialogPlayerBecomeEnemy", "translateDialogAllianceRequest",
										"translateDialogAllianceRejected"};
	// The player the notice names, or null when this machine shows none. With a = 2 and b = 5,
	// player 2 reads about 5 for kinds 0 and 4, and player 5 reads about 2 for kinds 0 to 3.
	const CPlayer* named = nullptr;
	switch (kind)
	{
	case 0:
		named = a == local ? second : first;
		break;
	case 1:
	case 2:
		named = b == local && a != local ? first : nullptr;
		break;
	case 3:
		named = b == local ? first : nullptr;
		break;
	case 4:
		named = a == local ? second : nullptr;
		break;
	default:
		break;
	}
	// Also catches an unknown kind, so indexing texts and keys with it below stays within 0..4.
	if (!named)
	{
		return;
	}
	const CCountedString name = PlayerNoticeName(*named, named->colourIndex);
	CCountedString text;
	(void)FormatDataText(text, CachedTranslation(texts[kind], keys[kind]).Text(), {name.Text()});
	WriteInterfaceMessage(text.Text());
}

void CGameController::FormatEndMissionQuestion(CCountedString& out)
{
	// One cache for each wording, since a cached text belongs to a single key.
	static CCountedString plain, good, notSecure;
	CLevelPlayer* first = localPlayer && localPlayer->player ? localPlayer->player->GetLevelPlayer(0) : nullptr;
	i32 amount = 0;
	// The estimate fills amount, and its success decides whether the question mentions resources
	// at all. Without a local player, a level player 0 or an estimate, the plain question is used.
	if (first && first->EstimateRemainingResources(amount))
	{
		const CCountedString& format =
			first->AreResourcesSecure() ? CachedTranslation(good, "translateEndMissionQuestionGoodResources")
										: CachedTranslation(notSecure, "translateEndMissionQuestionResourcesNotSecure");
		(void)FormatDataText(out, format.Text(), {amount});
		return;
	}
	out = CachedTranslation(plain, "translateEndMissionQuestion");
}
