/*
 * Turns save numbers into file names in the current profile's folder and picks the number, title
 * and companion flag before handing over to SaveGame or LoadGame. The autosave, quicksaves,
 * end-of-mission and mission-start saves meet in one helper that checks KeepNumberedSaves; loading
 * and deleting do not pass through it. Titles come from the session's level and player tables, so
 * these must hold still during a save. The folder is read anew for each name, so names follow a
 * change of profile.
 */
#include "app/SaveNames.h"

#include "app/PlayerProfile.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/ResourcePaths.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "interface/MessageList.h"
#include "level/LevelMap.h"
#include "platform/Resources.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
/** Deletes the companion of save @p number when it is a player save number (below 100000). */
void DeleteCompanion(i32 number)
{
	// The upper bound keeps companions and the mission-start save from being offset again: 20001
	// leads to 120001, while 120001 and 999999 are left alone.
	if (number >= 0 && number < eSaveCompanionOffset)
	{
		CCountedString companion;
		(void)DeleteDataFile(MakeSaveFileName(companion, number + eSaveCompanionOffset).Text());
	}
}

i32 SaveNumbered(i32 number, const char* title, i32 companion)
{
	if (!KeepNumberedSaves)
	{
		// Callers cannot tell this 0 from a failed write.
		return 0;
	}
	CCountedString name;
	return SaveGame(MakeSaveFileName(name, number).Text(), title, companion);
}
} // namespace

bool KeepNumberedSaves = true;

CCountedString& MakeSaveFileName(CCountedString& out, i32 number)
{
	const std::string pattern = LoadStringText(eStringSaveFile, ResourceTextSize);
	// Only the part from the last dot on is used; the rest of the string does not reach the name.
	const size_t dot = pattern.rfind('.');
	const std::string extension = dot == std::string::npos ? std::string() : pattern.substr(dot);
	const char* folder = CurrentProfile.folder.Text();
	const size_t length = std::strlen(folder);
	// An empty folder gets no backslash, which would otherwise point the name at the root.
	const char* separator = length > 0 && folder[length - 1] != '\\' ? "\\" : "";
	char text[512];
	std::snprintf(text, sizeof text, "%s%s%06d%s", folder, separator, number, extension.c_str());
	out = text;
	return out;
}

void GetLevelDisplayName(CCountedString& name, i32& playTime)
{
	const CLevelMap* level = LevelTable[0];
	i32 slot = 0;
	if (!level)
	{
		const CPlayer* local = nullptr;
		for (const CPlayer* player : PlayerTable)
		{
			if (player && player->localFlag)
			{
				local = player;
				break;
			}
		}
		// On a match slot stays above 0, which later makes the play time -1.
		for (slot = 1; local && slot < MaxLevelSlots; ++slot)
		{
			const CLevelPlayer* levelPlayer = local->GetLevelPlayer(slot);
			if (LevelTable[slot] && levelPlayer && levelPlayer->baseLevel == 1)
			{
				level = LevelTable[slot];
				break;
			}
		}
	}
	if (!level)
	{
		name = "";
		return;
	}
	name = level->name.Length() > 0 ? Translate(level->name.Text()) : "";
	playTime = slot == 0 ? level->tickCount : -1;
}

void FormatPlayTime(CCountedString& out, i32 ticks)
{
	char hours[16];
	char minutes[16];
	char seconds[16];
	// At 20 ticks a second, 78500 ticks give 1 hour, 65 % 60 = 05 minutes and 3925 % 60 = 25
	// seconds; 1500 ticks give 1 minute 15, the minutes unpadded because they lead.
	std::snprintf(hours, sizeof hours, "%d", ticks / 72000);
	std::snprintf(minutes, sizeof minutes, ticks / 72000 == 0 ? "%d" : "%02d", ticks / 1200 % 60);
	std::snprintf(seconds, sizeof seconds, "%02d", ticks / 20 % 60);
	if (ticks / 72000 == 0)
	{
		FormatTranslatedText(out, "translateSaveLoadMinSecFormat", minutes, seconds, nullptr);
	}
	else
	{
		FormatTranslatedText(out, "translateSaveLoadHourMinSecFormat", hours, minutes, seconds, nullptr);
	}
}

void GetLevelNameWithTime(CCountedString& name)
{
	// Must start at -1, since GetLevelDisplayName leaves it untouched when it finds no level.
	i32 playTime = -1;
	GetLevelDisplayName(name, playTime);
	if (playTime != -1)
	{
		CCountedString time;
		FormatPlayTime(time, playTime);
		name += " ";
		name += time.Text();
	}
}

i32 AutoSave()
{
	if (GameMode == eModeNetwork || GameMode == eModeEditor)
	{
		return 0;
	}
	// Both texts are translated once, at the first autosave that gets this far, and then reused.
	static const CCountedString message(Translate("translateAutosaveMessage"));
	static const CCountedString title(Translate("translateAutosaveName"));
	// The player is told only of a save that was written: a run that keeps no saves, or a failed write, says nothing.
	const i32 saved = SaveNumbered(eSaveAuto, title.Text(), 1);
	if (saved)
	{
		(void)AddInterfaceMessage(message.Text());
	}
	return saved;
}

i32 QuickSave()
{
	bool taken[eSaveQuickSlots];
	const CFileSystem* files = GetFileSystem();
	for (i32 slot = 0; slot < eSaveQuickSlots; ++slot)
	{
		CCountedString name;
		taken[slot] = files && files->FileExists(MakeSaveFileName(name, eSaveQuickFirst + slot).Text()) != 0;
	}
	i32 chosen = -1;
	for (i32 slot = 0; slot < eSaveQuickSlots && chosen < 0; ++slot)
	{
		// The lowest free slot wins; without a file system every slot counts as free.
		chosen = taken[slot] ? -1 : slot;
	}
	if (chosen < 0)
	{
		// With all four slots taken, slot 0 is overwritten and none is freed.
		chosen = 0;
	}
	else
	{
		// Keep the slot after the newest quicksave free, so that the next one goes there.
		const i32 next = (chosen + 1) % eSaveQuickSlots;
		CCountedString name;
		// With slots 0 to 2 taken, the save goes to 3 and slot 0 is deleted, so the next one goes
		// to 0 and frees 1.
		if (taken[next] && DeleteDataFile(MakeSaveFileName(name, eSaveQuickFirst + next).Text()))
		{
			DeleteCompanion(eSaveQuickFirst + next);
		}
	}
	CCountedString title(Translate("translateQuickSaveNamePrefix"));
	CCountedString level;
	GetLevelNameWithTime(level);
	title += level.Text();
	return SaveNumbered(eSaveQuickFirst + chosen, title.Text(), 1);
}

i32 SaveEndMission(i32 mission)
{
	CCountedString title(Translate("translateEndMissionNamePrefix"));
	CCountedString level;
	i32 playTime = -1;
	GetLevelDisplayName(level, playTime);
	title += level.Text();
	return SaveNumbered(eSaveEndMissionBase + mission, title.Text(), 1);
}

i32 SaveMissionStartGame()
{
	CCountedString level;
	i32 playTime = -1;
	GetLevelDisplayName(level, playTime);
	// No companion here: a companion is a copy of this very save.
	return SaveNumbered(eSaveMissionStart, level.Text(), 0);
}

i32 RestartMission()
{
	CCountedString name;
	return LoadGame(MakeSaveFileName(name, eSaveMissionStart).Text(), 0);
}

i32 DeleteSaveGame(const char* name)
{
	// The save goes first, so a failed delete leaves its companion in place.
	if (!DeleteDataFile(name))
	{
		return 0;
	}
	const i32 number = ParseSaveFileNumber(name);
	if (number != -1)
	{
		DeleteCompanion(number);
	}
	return 1;
}
