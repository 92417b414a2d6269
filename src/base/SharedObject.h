/** @file
 * The counted root of shared game objects: map objects, commands, the delayed spawner, scheduled console lines.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

/**
 * A serialisable object with a flags word (bit 0: attached to the world or its owner) and a reference count that
 * starts at 1, the creator's reference. Every holder adds a reference and releases it when it lets go; the last
 * release calls ClearAttached when the attached bit is set, then deletes the object.
 *
 * Load and Save read and write the flags word and then the reference count. Read through an object archive, the
 * stored count is skipped: the archive counts the holders it hands the object to (ObjectArchive.h), so that a whole
 * object graph read back has one reference per holder; a lone object read from a plain stream takes the stored count.
 * Counts are plain integers: touch them only under the world lock.
 */
class CSharedObject : public CSerializable
{
public:
	u32 flags = 0;
	i32 refCount = 1;

	CSharedObject() = default;
	CSharedObject(const CSharedObject&) = delete;
	CSharedObject& operator=(const CSharedObject&) = delete;

	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Sets bit 0. */
	virtual void SetAttached() { flags |= 1; }
	/**
	 * Clears bit 0 when it is set. Subclasses override it to undo their attachment (detach from a carrier, release
	 * a model) and then call this one.
	 */
	virtual void ClearAttached()
	{
		if (flags & 1)
		{
			flags &= ~1u;
		}
	}

	/** Adds one reference. */
	void AddRef() { ++refCount; }
	/**
	 * The release rule: one reference less; at 0, ClearAttached when bit 0 of the flags is set, then the object is
	 * deleted. Answers the new count (0 when deleted).
	 */
	i32 Release();
};
