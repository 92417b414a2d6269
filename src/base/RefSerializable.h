/** @file
 * A serialisable object with a reference count: the base of the computer player, the production planner and the
 * mission script host.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

/**
 * CSerializable with a reference count that starts at 1; its Load and Save keep the root's defaults. The release
 * that brings the count to 0 deletes the object. Counts are plain integers: touch them only under the world lock.
 */
class CRefSerializable : public CSerializable
{
public:
	i32 refCount = 1;

	CRefSerializable() = default;
	CRefSerializable(const CRefSerializable&) = delete;
	CRefSerializable& operator=(const CRefSerializable&) = delete;

	/** Adds one reference. */
	void AddRef() { ++refCount; }
	/** Drops one reference and deletes the object at 0; answers the new count (0 when deleted). */
	i32 Release();
};
