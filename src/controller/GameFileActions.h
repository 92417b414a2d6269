/** @file
 * The save games and level files as the controller, the dialogs, the front end and the editor ask for them: saving,
 * loading, listing and deleting the numbered saves, the quicksave, the restart from the mission-start save, the
 * end-of-mission save and a level opened from its land file alone. The program's own (app/SaveNames.h,
 * app/SaveGame.h) are installed at start-up (InstallGameFileActions); a request without one does nothing and answers
 * 0 (an empty name or title, a header that is not a save's).
 *
 * Main thread inside a frame, or the game thread inside a tick; the world semaphore is held.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

/** Codes of ReadSaveHeader. */
enum ESaveHeaderCode : i32
{
	eSaveHeaderValid = 0,
	eSaveHeaderLandChanged = 1,
	eSaveHeaderNotASave = 2,
	eSaveHeaderLandMissing = 3,
};

/** The number in a save's file name (the part after the last backslash up to the last dot); -1 when none. */
[[nodiscard]] i32 ParseSaveFileNumber(const char* path);

/** The installed actions; each answers what the program's function of the same name answers (1 done). */
struct SGameFileActions
{
	i32 (*saveGame)(const char* name, const char* title, i32 companion) = nullptr;
	i32 (*loadGame)(const char* name, i32 companion) = nullptr;
	i32 (*readSaveGameInfo)(const char* name, CCountedString& out) = nullptr; ///< an ESaveHeaderCode
	i32 (*deleteSaveGame)(const char* name) = nullptr;
	CCountedString& (*makeSaveFileName)(CCountedString& out, i32 number) = nullptr;
	void (*getLevelNameWithTime)(CCountedString& name) = nullptr; ///< the title a new save is offered
	i32 (*quickSave)() = nullptr;                                 ///< the next quicksave slot
	i32 (*restartMission)() = nullptr;                            ///< loads the mission-start save
	i32 (*saveEndMission)(i32 mission) = nullptr;                 ///< the end-of-mission save of @p mission
	i32 (*loadLandFile)(const GUID& guid, u32 version) = nullptr; ///< the level of a land file alone, in slot 0
};
extern SGameFileActions GameFileActions;

/** The installed action, or 0 without one. */
i32 RequestSaveGame(const char* name, const char* title, i32 companion);
i32 RequestLoadGame(const char* name, i32 companion);
/** The installed reading of a save's header; without one eSaveHeaderNotASave and @p out left alone. */
i32 RequestSaveGameInfo(const char* name, CCountedString& out);
i32 RequestDeleteSaveGame(const char* name);
/** The file name of save @p number, or @p out emptied without the action. Answers @p out. */
CCountedString& RequestSaveFileName(CCountedString& out, i32 number);
/** The title a new save is offered, or @p out emptied without the action. */
void RequestLevelNameWithTime(CCountedString& out);
i32 RequestQuickSave();
i32 RequestRestartMission();
i32 RequestEndMissionSave(i32 mission);
i32 RequestLandFileLoad(const GUID& guid, u32 version);
