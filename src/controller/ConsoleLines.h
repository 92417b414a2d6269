/** @file
 * The texts that the game controller shows: the bars of the interface and their controls, the cached translations,
 * the players' names in their colours, and the six interface settings the controller reads.
 *
 * The console lines themselves are members of CGameController (controller/ConsoleLines.cpp). Everything here runs
 * under the world semaphore.
 */
#pragma once

#include "base/CachedTranslation.h"
#include "base/CountedString.h"
#include "platform/Types.h"

class CControl;
class CDialog;
class CPlayer;

/** Control ids of the bars: resource bar 8464 money, 8465 power; information bar 8464 temperature or clock, 8465
 * wind, 8466 console line. */
enum : i32
{
	eBarFirstControl = 8464,
	eBarConsoleControl = 8466,
};

/** Control 8464 + @p n of the resource bar for n ≤ 7, control 8456 + n of the information bar for n ≥ 8, the bars as
 * the interface names them (GetInterfaceBar); null without the resource bar or the control. The information bar is
 * used only while the resource bar exists. */
CControl* GetBarControl(i32 n);
/** Writes @p text into bar control @p n; nothing when it is missing. */
void SetBarText(i32 n, const char* text);

/** The 16 player colours (ARGB) by colour index. */
extern const u32 PlayerColours[16];
/** @p text := "<0x%X>" with colour @p colourIndex, the text, "<*>"; a colour outside 0..15 leaves it plain. */
void ColorTextByPlayer(CCountedString& text, i32 colourIndex);
/** An empty @p text becomes the translated default name of race @p race. */
void GetDefaultPlayerName(CCountedString& text, i32 race);
/**
 * @p player's name for a notice: his name, or his race's default name, in colour @p colourIndex. The name comes from a
 * peer: the '<' that would open a colour tag of the text layout is dropped from it.
 */
CCountedString PlayerNoticeName(const CPlayer& player, i32 colourIndex);

/** 1 while the game is paused and a network session runs (dialogs ignore their buttons then). */
i32 IsNetworkGamePaused();

// The interface settings the controller reads; applied from the settings record.
void SetProjectedSelectionOption(i32 value);
i32 GetProjectedSelectionOption();
/** On clears show-clock; either setter makes the information bar show its values afresh. */
void SetShowTemperature(i32 on);
i32 GetShowTemperature();
/** On clears show-temperature. */
void SetShowClock(i32 on);
i32 GetShowClock();
void SetPauseInConstructionDialog(i32 on);
i32 GetPauseInConstructionDialog();
void SetPauseInResearchDialog(i32 on);
i32 GetPauseInResearchDialog();
void SetPauseInUpgradeDialog(i32 on);
i32 GetPauseInUpgradeDialog();
