/** @file
 * The root of everything the program writes to a stream and reads back, and its flagged variant.
 */
#pragma once

#include "base/Memory.h"
#include "platform/Types.h"

class CStream;

/**
 * Interface of everything that can be written to a stream and read back. No fields; objects come from AllocZeroed,
 * so every field of a subclass is zero before its constructor runs.
 *
 * Load and Save answer 1 for success and 0 for failure; a failed stream shows in the stream's status. The root reads
 * and writes nothing and answers 1.
 */
class CSerializable : public CZeroedAlloc
{
public:
	CSerializable() = default;
	virtual ~CSerializable() = default;

	/** The class id; the root answers 0. */
	virtual u32 GetTypeId() const { return 0; }
	/** Reads the object's fields. */
	[[nodiscard]] virtual int Load(CStream& stream);
	/** Writes the object's fields. */
	[[nodiscard]] virtual int Save(CStream& stream);
};

/**
 * A serialisable object with a flags word (bit 0: attached; higher bits belong to the subclasses). Load and Save
 * read and write the flags word. Base of the player, the level player, the level map, the controllers and the script
 * class bases.
 */
class CFlaggedSerializable : public CSerializable
{
public:
	u32 flags = 0;

	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Sets bit 0. */
	virtual void SetAttached() { flags |= 1; }
	/** Clears bit 0 when it is set. */
	virtual void ClearAttached()
	{
		if (flags & 1)
		{
			flags &= ~1u;
		}
	}
};
