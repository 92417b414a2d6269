/** @file
 * Save games: one compressed data file that holds a whole game. The tagged header carries the title as its name and
 * the value 0x01005347; the body, written through the object archive (shared objects once, references restored),
 * holds in order:
 *
 * | # | field |
 * |---|---|
 * | 1 | u32 version 0x01005347 |
 * | 2 | counted string title |
 * | 3 | saved at: year, month, day of week, day, hour, minute, second, milliseconds (u16 each) |
 * | 4 | counted string: display name of the level that titles the game |
 * | 5 | u32 ticks played on level 0, or -1 |
 * | 6 | u32 n, n x {counted string parameter file, its 16-byte GUID, u32 its header value} |
 * | 7 | 16-byte GUID of the terrain set |
 * | 8, 9 | u32 player count, u32 level count |
 * | 10 | per level: counted string land-file name, its GUID, i32 x0, y0, x1, y1 |
 * | 11 | u32 game mode |
 * | 12 | counted string terrain-set file name |
 * | 13 | u32 resource units per load, u32 money per load, u32 artefact regeneration divisor |
 * | 14 | the campaign block (Campaign.h) |
 * | 15-17 | object references: 4 levels, the current level, 16 players |
 * | 18-20 | u32 tick counter, four i32 world rectangle, u32 full-tick request |
 * | 21 | object reference: the game controller |
 * | 22 | the minimap block |
 * | 23 | the interface block (written by the installed interface hooks; nothing without them) |
 * | 24 | i32 the game random generator's seed, so that a loaded game draws the numbers the saved one would have |
 *
 * Fields 1-10 are the information block that the save and load dialogs read (ReadSaveGameInfo).
 *
 * Writing goes to a temporary file that replaces the old save only when everything was written: a failed save
 * leaves the old one whole. Loading checks the whole file before the loaded game replaces the running one; a file
 * refused after the running game was torn down brings the running game back from a copy taken in memory first.
 *
 * Threading: main thread inside a frame, or the game thread inside a tick; the world semaphore is held.
 */
#pragma once

#include "app/LoadProgress.h"
#include "base/CountedString.h"
#include "base/Guid.h"
#include "controller/GameFileActions.h"
#include "interface/SaveInterfaceHooks.h"
#include "platform/Types.h"

#include <vector>

class CStream;
class CObjectArchive;

/** The version word of a save game (and its header value). */
constexpr u32 SaveGameVersion = 0x01005347;

/** The economy words of a save game. */
extern i32 ArtefactRegenerationDivisor;

/** Level names and GUIDs of the last save header read (the session's two lists). */
extern std::vector<CCountedString> SaveHeaderLevelNames;
extern std::vector<GUID> SaveHeaderLevelGuids;

/**
 * Saves the running game as @p name with @p title. 1 when the whole file was written and put in place of the old
 * one; 0 when the name or title is missing, no GUID could be made, the file cannot be created or any write failed
 * (the old file, if any, stays as it was). With @p companion, save n also gets its companion (n + 100000), a copy of
 * the mission-start save.
 */
[[nodiscard]] i32 SaveGame(const char* name, const char* title, i32 companion);

/**
 * Saves the running game as SaveGame does, but to the file @p path of the disc (a program path, not a data-file
 * name), with @p title: what the headless program's --save writes. The file is made whole in memory first; 1 when it
 * was written, 0 when the game or the file could not be (a missing folder is made, as the file stream makes them).
 */
[[nodiscard]] i32 SaveGameToPath(const char* path, const char* title);

/**
 * Loads the save game in the file @p path of the disc (a program path: a save the game wrote into its output folder,
 * or one that SaveGameToPath wrote), as LoadGame loads a save by name. 0 when the file has no save game's header or is
 * refused as LoadGame refuses it.
 */
[[nodiscard]] i32 LoadGameFromPath(const char* path);

/**
 * Loads the save @p name and runs it in its saved mode with the game thread running. 1 when loaded. 0 when the file
 * is not a save game, a level's land file is missing or anything in it is refused: the running game (or the front
 * end) stays as it was. With @p companion, the save's companion goes back over the mission-start save.
 */
[[nodiscard]] i32 LoadGame(const char* name, i32 companion);

/**
 * Loads the land file with @p guid as the only level (slot 0), with empty cell data rebuilt: the editor's land import.
 * @p version: the load flags in the low word; a value above 0xFFFF must carry the land file's version in its high
 * word. 0 when the file is not a land file of this folder, its version or head is refused (the levels stay as they
 * were), or its body or size is refused (the session is then torn down to the front end); 1 loaded.
 */
[[nodiscard]] i32 LoadLandFile(const GUID& guid, u32 version);

/**
 * Reads fields 1-10 from @p stream: 0 valid, 1 a level's land file has another GUID, 2 not a save (bad version word or
 * a field that does not read), 3 a level's land file is missing. For 1 and 3 @p name is that land file's name.
 */
[[nodiscard]] i32 ReadSaveHeader(CStream& stream, CCountedString& name, GUID& terrainSet, i32& levelCount,
								 std::vector<CLoadRect>& rects, i32& playerCount);

/** ReadSaveHeader's code for the file @p name, or 3 with @p name itself in @p out when it does not open. */
[[nodiscard]] i32 ReadSaveGameInfo(const char* name, CCountedString& out);

/** A source of new GUIDs: 1 and @p out filled, or 0 when none could be made. */
using SaveGuidSource = int (*)(GUID& out);
/** Replaces the GUID source of SaveGame (null: the system's). */
void SetSaveGuidSource(SaveGuidSource source);
/** A clock for the saved-at field: eight u16 values. */
using SaveClockSource = void (*)(u16 out[8]);
/** Replaces the clock of SaveGame (null: local time). */
void SetSaveClockSource(SaveClockSource source);

/** Writes the body of a save game of the running session (fields 1-23) to @p archive; 1 while the archive is good. */
[[nodiscard]] i32 WriteSaveBody(CObjectArchive& archive, const char* title);

/** Installs the program's save games and land files (SaveGame, LoadGame, ReadSaveGameInfo, DeleteSaveGame,
 * MakeSaveFileName, GetLevelNameWithTime, QuickSave, RestartMission, SaveEndMission, LoadLandFile) as the screens'
 * GameFileActions (controller/GameFileActions.h). */
void InstallGameFileActions();
