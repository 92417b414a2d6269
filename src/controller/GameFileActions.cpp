/*
 * Passes save-game and land-file requests on through one global table of function pointers. Each
 * request tests its own pointer and calls it, or gives a fixed neutral answer when it is null, so
 * actions can be installed one by one. Parsing a save's number works on the text alone and never
 * touches the table.
 */
#include "controller/GameFileActions.h"

#include <cstdio>
#include <cstring>

SGameFileActions GameFileActions;

// A path such as `saves\0012.sav` is cut to the stem `0012` and read as 12. Text after leading
// digits is ignored, so `12abc` also gives 12, while a stem that starts with letters gives -1.
i32 ParseSaveFileNumber(const char* path)
{
	if (!path)
	{
		return -1;
	}
	const char* slash = std::strrchr(path, '\\');
	const char* stem = slash ? slash + 1 : path;
	const char* dot = std::strrchr(stem, '.');
	char text[64];
	const size_t length = dot ? static_cast<size_t>(dot - stem) : std::strlen(stem);
	// The copy needs one byte for its terminating zero, so 63 characters is the longest stem
	// accepted.
	if (length >= sizeof text)
	{
		return -1;
	}
	std::memcpy(text, stem, length);
	text[length] = 0;
	i32 number = -1;
	return std::sscanf(text, "%d", &number) == 1 ? number : -1;
}

i32 RequestSaveGame(const char* name, const char* title, i32 companion)
{
	return GameFileActions.saveGame ? GameFileActions.saveGame(name, title, companion) : 0;
}

i32 RequestLoadGame(const char* name, i32 companion)
{
	return GameFileActions.loadGame ? GameFileActions.loadGame(name, companion) : 0;
}

i32 RequestSaveGameInfo(const char* name, CCountedString& out)
{
	return GameFileActions.readSaveGameInfo ? GameFileActions.readSaveGameInfo(name, out) : eSaveHeaderNotASave;
}

i32 RequestDeleteSaveGame(const char* name)
{
	return GameFileActions.deleteSaveGame ? GameFileActions.deleteSaveGame(name) : 0;
}

CCountedString& RequestSaveFileName(CCountedString& out, i32 number)
{
	if (GameFileActions.makeSaveFileName)
	{
		return GameFileActions.makeSaveFileName(out, number);
	}
	out = "";
	return out;
}

void RequestLevelNameWithTime(CCountedString& out)
{
	if (GameFileActions.getLevelNameWithTime)
	{
		GameFileActions.getLevelNameWithTime(out);
		return;
	}
	out = "";
}

i32 RequestQuickSave()
{
	return GameFileActions.quickSave ? GameFileActions.quickSave() : 0;
}

i32 RequestRestartMission()
{
	return GameFileActions.restartMission ? GameFileActions.restartMission() : 0;
}

i32 RequestEndMissionSave(i32 mission)
{
	return GameFileActions.saveEndMission ? GameFileActions.saveEndMission(mission) : 0;
}

i32 RequestLandFileLoad(const GUID& guid, u32 version)
{
	return GameFileActions.loadLandFile ? GameFileActions.loadLandFile(guid, version) : 0;
}
