/** @file
 * Level-file mode: set while a level file is read or written, when object records store positions relative to the
 * level's origin and level-players as player indexes.
 */
#pragma once

#include "platform/Types.h"

/** 1 while a level file is read or written, else 0. */
int IsLevelFileMode();

/** The level slot (0..3) of the level whose file is being read or written. */
i32 GetLevelFileSlot();

/** Enters (@p on 1) level-file mode for the level in @p slot, or leaves it (@p on 0). The level-file reader and writer
 * call it around their work; game thread, under the world semaphore. */
void SetLevelFileMode(int on, i32 slot);

class CCountedString;
class CWorldObject;

/**
 * Creates the object of one level-file object line (the mission file's form: positions relative to the origin of the
 * level being read, the owner as player number) and places it. Forms: "bridge NAME X, Y, DIR, HEIGHT, CONNECTION",
 * 13 numbers (X, Y, LEVEL, DIR, PLAYER, HP, EXPERIENCE, DISABLED, SHIELD, LINK1X, LINK1Y, LINK2X, LINK2Y) or 9
 * numbers, then the definition name and, after "#", up to four part tokens. With @p refuseActives units, buildings
 * and mines are refused. Teleports and attached sub-buildings report their first link cell through @p linkX,
 * @p linkY, @p linkLevel (-1 when none). Answers the placed object (the level's block list holds it; no reference for
 * the caller), or null when the line is refused: unknown name, player without a level-player here, a cell outside the
 * level, or an object that did not get onto the grid.
 */
CWorldObject* LoadObjectLine(const char* line, i32 refuseActives, i32& linkX, i32& linkY, i32& linkLevel);
/** Writes the object line of @p object relative to origin (@p originX, @p originY) into @p out: 1; transient objects
 * and class 0x80101 are not written (empty, 0). */
i32 WriteObjectLine(CWorldObject* object, i32 originX, i32 originY, CCountedString& out);
/** The owner's player number of a unit or building (class 0x101, not 0x80101) that has an owner; else -1. */
i32 ObjectLinePlayer(CWorldObject* object);
