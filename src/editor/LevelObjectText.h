/** @file
 * Level object text lines: the one-line text form of map objects that mission files store, the map editor composes
 * and the console types, with the writer and the three readers (level file, editor, console).
 *
 * Grammar: tokens as a C scanf reads them (a blank matches any white space, commas must be there, numbers are signed
 * decimals). After the numbers come the definition name and, after a "#", up to four part tokens PART or PART@SUB.
 * A name or part token holds at most MaxObjectLineToken characters: a longer name refuses the line, a longer part
 * token ends the part list there (it is never cut into two tokens).
 *
 * Part tokens go to the object's free part slots in slot order: every slot of a unit, and the slots of a building
 * whose definition has no fixed part there. The writer writes the parts of those same slots in slot order, so a line
 * written from an object gives the same parts back.
 *
 * Every reader refuses a line silently (null or 0) and then creates nothing: unknown names, a player outside 0..15 or
 * without a level-player on the level, and cells outside the level being read (so a line cannot place an object on a
 * neighbouring level's land or off the grid). Levels above 1 read as 1, below 0 as 0; HP, EXPERIENCE, DISABLED and
 * SHIELD are clamped to their ranges.
 *
 * Threading: under the world semaphore (game thread inside a tick, or the main thread holding it).
 */
#pragma once

#include "platform/Types.h"

class CCountedString;
class CWorldObject;

/** Longest name or part token of an object line. */
constexpr i32 MaxObjectLineToken = 255;

/**
 * The numbers, name and part tokens of one object line, as a reader scanned them. Links are -1 when the line has
 * none; partCount counts the part tokens kept (an over-long token and everything after it are dropped).
 */
struct SObjectLineFields
{
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 direction = 0;
	i32 player = 0;
	i32 hitPercent = 100;
	i32 experience = 0;
	i32 disabledPercent = 0;
	i32 shield = -1;
	i32 links[4] = {-1, -1, -1, -1}; ///< LINK1X, LINK1Y, LINK2X, LINK2Y
	char name[MaxObjectLineToken + 1] = {};
	char parts[4][MaxObjectLineToken + 1] = {};
	i32 partCount = 0;
};

/** Which object form ScanObjectLine reads. */
enum EObjectLineForm
{
	eObjectLineLevel,   ///< 13 numbers (with links) or 9 numbers
	eObjectLineEditor,  ///< X, Y, DIR, PLAYER, HP, EXPERIENCE, DISABLED, SHIELD
	eObjectLineConsole, ///< X, Y, DIR or X, Y (DIR 0)
};

/**
 * Scans the numbers, the name and the part tokens of a non-bridge object line of @p form into @p out, without
 * looking anything up or clamping. Answers 1, or 0 when the numbers or the name are missing or the name is too long.
 */
[[nodiscard]] i32 ScanObjectLine(const char* line, EObjectLineForm form, SObjectLineFields& out);

/** The fields of a level-file bridge line "bridge NAME X, Y, DIR, HEIGHT, CONNECTION". */
struct SBridgeLineFields
{
	char name[MaxObjectLineToken + 1] = {};
	i32 x = 0;
	i32 y = 0;
	i32 direction = 0;
	i32 height = 0;
	i32 connection = 0;
};

/** Scans a level-file bridge line; 1 when all six fields were read and the name fits, else 0. */
[[nodiscard]] i32 ScanBridgeLine(const char* line, SBridgeLineFields& out);

/**
 * Creates the object of one level-file line (positions relative to the origin of the level being read, see
 * LevelFile.h's level-file mode, else of the current level) and places it. With @p refuseActives units, buildings
 * and mines are refused. Teleports and attached sub-buildings report their first link cell through @p linkX,
 * @p linkY, @p linkLevel (-1 when none). Answers the placed object (the level's block list holds it; no reference
 * for the caller), or null when the line is refused or the object did not get onto the grid.
 */
CWorldObject* LoadObjectLine(const char* line, i32 refuseActives, i32& linkX, i32& linkY, i32& linkLevel);

/**
 * Creates the object of one map-editor line (absolute cells; "bridge ID, X, Y, DIR, HEIGHT, CONNECTION" or
 * "X, Y, DIR, PLAYER, HP, EXPERIENCE, DISABLED, SHIELD NAME # parts"), on the shown level, visible to every player.
 * Answers the placed object (no reference for the caller) or null.
 */
CWorldObject* ParseEditorObjectLine(const char* line);

/**
 * Creates the object of one console line ("X, Y, DIR NAME # parts" or "X, Y NAME # parts") at absolute cells on the
 * shown level, owned by the controller's local level-player when the definition belongs to a side, visible to every
 * player. Answers 1 created, 0 refused.
 */
i32 ParseObjectLine(const char* line);

/** Writes the object line of @p object relative to origin (@p originX, @p originY) into @p out: 1; transient objects
 * and class 0x80101 are not written (empty, 0). The EXPERIENCE field carries the kill counter, which is what the
 * level reader restores. */
i32 WriteObjectLine(CWorldObject* object, i32 originX, i32 originY, CCountedString& out);

/** The owner's player number of a unit or building (class 0x101, not 0x80101) that has an owner; else -1. */
i32 ObjectLinePlayer(CWorldObject* object);

/** Gives the level's mission files this reader and writer (level/ObjectLines.h). */
void InstallObjectLineHooks();

/**
 * The level (0 surface, 1 tunnels) that the editor and console readers place objects on: the shown level of the
 * active view, asked through the hook that the interface installs (SetShownLevelHook); 0 without a hook.
 */
i32 GetShownLevel();
/** Installs the interface's answer to GetShownLevel (null removes it). */
void SetShownLevelHook(i32 (*hook)());
