/** @file
 * Save-game names and slots.
 *
 * Save games are numbered files in the current profile's folder ("%06d" and the extension of string 7170):
 *
 * | number | kind |
 * |---|---|
 * | 20000-20003 | quicksaves, four rotating slots |
 * | 40000 + mission | end-of-mission saves |
 * | 99999 | autosave |
 * | 100000 + n | companion of save n: the mission-start save as it was when save n was written |
 * | 999999 | mission-start save |
 * | others | player saves |
 *
 * The paths of the other data files come from base/ResourcePaths.h.
 *
 * Threading: the saves run where SaveGame and LoadGame run (under the world semaphore).
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "controller/GameFileActions.h"
#include "platform/Types.h"

/** Reserved save numbers. */
enum ESaveNumber : i32
{
	eSaveQuickFirst = 20000,
	eSaveQuickSlots = 4,
	eSaveEndMissionBase = 40000,
	eSaveAuto = 99999,
	eSaveCompanionOffset = 100000,
	eSaveMissionStart = 999999,
};

/** The file name of save @p number: profile folder, a backslash when needed, "%06d", ".sav". Answers @p out. */
CCountedString& MakeSaveFileName(CCountedString& out, i32 number);

/**
 * The level that titles a save: level 0 when loaded, else the first further level on which the local player has a
 * level-player of role 1. @p name = the translation of its name (empty when none); @p playTime = level 0's ticks, or
 * -1 for another level. Without such a level the name is empty and @p playTime is left alone.
 */
void GetLevelDisplayName(CCountedString& name, i32& playTime);
/** GetLevelDisplayName's name, followed (when the play time is known) by a blank and the time as text. */
void GetLevelNameWithTime(CCountedString& name);
/** @p ticks (20 to the second) as the minutes-and-seconds text, or hours-minutes-seconds from one hour. */
void FormatPlayTime(CCountedString& out, i32 ticks);

/** The autosave (nothing in network games and in the editor); SaveGame's result. */
i32 AutoSave();
/**
 * Whether the numbered saves (quicksaves, autosaves, end-of-mission and mission-start saves) are written; when not,
 * their functions answer 0. The headless runner, which has no player to keep them for, turns them off.
 */
extern bool KeepNumberedSaves;

/** The next quicksave slot, keeping the slot after it free; SaveGame's result. */
i32 QuickSave();
/** The end-of-mission save of mission @p mission; SaveGame's result. */
i32 SaveEndMission(i32 mission);
/** The mission-start save (no companion); SaveGame's result. */
i32 SaveMissionStartGame();
/** Loads the mission-start save; LoadGame's result. */
i32 RestartMission();
/** Deletes a save and, for a numbered player save, its companion; 1 when the save itself was deleted. */
i32 DeleteSaveGame(const char* name);
