/** @file
 * `CCommandQueue`: the queued commands of an active object.
 */
#pragma once

#include "base/ObjectArchive.h"
#include "world/Command.h"

/**
 * A serialisable array of counted command references with the growth rule of every array. Stored form: count (u32),
 * grow step (u32), then every command as an object reference; loading reads the count and grow step (-1 keeps the
 * current step), empties the array and reads the references one at a time. Through an object-reference archive only.
 */
class CCommandQueue : public CArchivedObjectArray<CCommand>
{
public:
	/** Releases every command and frees the storage. */
	void RemoveAll() { SetSize(0, -1, 1); }
	/** Removes the entry at @p index (released); the later entries move down. */
	void RemoveAt(i32 index);
	/** Appends @p command with a reference of its own. */
	void AddCounted(CCommand* command);
};
