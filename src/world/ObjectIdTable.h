/** @file
 * The object id table: how order messages of network games and scripts name map objects. Every game hands out ids;
 * every peer of a network game numbers the objects of the game in the same order from 0, so an id names the same
 * object on every peer.
 *
 * One global table of 17 buckets (bucket = (id >> 4) % 17) whose nodes come in blocks of 10; each node holds a
 * counted reference to its object. The bucket array is allocated at the first insertion and the whole table is freed
 * when its last entry goes. Game thread only, under the world semaphore: order messages are resolved there.
 */
#pragma once

#include "platform/Types.h"

class CMapObject;

/** The next object id; ids are handed out in increasing order from 0 (ResetObjectIds starts again at 0). */
extern u32 NextObjectId;

/** Starts the numbering again at 0 (the multiplayer set-up calls it with ClearObjectIdTable). */
void ResetObjectIds();
/** Enters @p object under @p id (a reference is added); the object held there before is released. */
void EnterObjectId(i32 id, CMapObject* object);
/** The live object registered with @p id, or null (also for a dead object); no reference is given to the caller. */
CMapObject* FindObjectById(i32 id);
/** The object entered under @p id, live or dead, or null; no reference is given to the caller. */
CMapObject* GetObjectIdEntry(i32 id);
/** Removes the entry of @p id, releasing its object; the table is freed when its last entry goes. 1 when found. */
i32 RemoveObjectId(i32 id);
/** Releases every entry's object and frees the table (session start, end and load). */
void ClearObjectIdTable();
/** Number of entries. */
i32 GetObjectIdCount();
/** The bucket that holds @p id's entry, or -1 when the table has none. */
i32 GetObjectIdBucket(i32 id);
