/** @file
 * CScriptReferences: the references to host objects that one script instance holds through its handle built-ins.
 *
 * Scripts come from the data set, from campaigns and from other players, so a script may drop only what it took: a
 * drop releases a reference that this script added for that handle, and does nothing when it holds none, so that no
 * script can free an object that the map, the id table or another script still holds. What a script still holds
 * when its instance is destroyed goes back then. A script holds at most MaxHeld references, so that it cannot keep
 * objects alive without bound or drive an object's count towards overflow.
 *
 * Threading: under the world lock, like the scripts.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHandles.h"

#include <vector>

class CSharedObject;

/**
 * The references one script holds, counted per handle. Each entry keeps the object it counts, so a reference goes
 * back to its object even after the handle stopped naming it (the object left the map, or its id went). Entries are
 * kept in order of kind and handle (then of their making), which is also the order in which ReleaseAll releases
 * them: the same on every machine of a network game.
 */
class CScriptReferences
{
public:
	/**
	 * References one script may hold at a time. A compiled script counts one per object variable (and per
	 * temporary that holds an object), so even a script with a thousand object variables stays far below.
	 */
	static constexpr u32 MaxHeld = 4096;

	enum EResult
	{
		/** The reference was added or dropped. */
		eDone,
		/** Null handle, or a handle that names no counted object: nothing to do. */
		eNoObject,
		/** A drop of a handle for which the script holds no reference: refused. */
		eNotHeld,
		/** The script holds MaxHeld references already: the add is refused. */
		eFull,
	};

	CScriptReferences() = default;
	CScriptReferences(const CScriptReferences&) = delete;
	CScriptReferences& operator=(const CScriptReferences&) = delete;
	/** Releases what is still held. */
	~CScriptReferences() { ReleaseAll(); }

	/** Adds a reference to the counted object that @p handle names and records it. */
	EResult Add(EScriptHandleKind kind, u32 handle);
	/**
	 * Drops one of the references this script holds for @p handle (preferring the one of the object that the handle
	 * names now); nothing when it holds none.
	 */
	EResult Drop(EScriptHandleKind kind, u32 handle);
	/**
	 * Records a reference to @p object, the object of @p handle, that the caller has already taken (a reference read
	 * from an archive). When it cannot be held (no handle, the script is full) it is released at once.
	 */
	EResult Adopt(EScriptHandleKind kind, u32 handle, CSharedObject* object);
	/** Releases every reference held, in entry order. */
	void ReleaseAll();

	/** References held in all. */
	u32 GetHeld() const { return held; }
	/** References held for @p handle. */
	u32 GetHeld(EScriptHandleKind kind, u32 handle) const;
	/**
	 * The object of the first reference held for @p handle, or null: the object that the handle named when the
	 * reference was taken, even when the handle names nothing now (the object left the map).
	 */
	CSharedObject* GetHeldObject(EScriptHandleKind kind, u32 handle) const;

private:
	struct SEntry
	{
		u32 handle;
		u32 count;
		EScriptHandleKind kind;
		CSharedObject* object;
	};
	/** The first entry not ordered before (kind, handle). */
	std::vector<SEntry>::iterator LowerBound(EScriptHandleKind kind, u32 handle);
	/** Counts one more reference to @p object under (kind, handle); the reference is taken already. */
	void Record(EScriptHandleKind kind, u32 handle, CSharedObject* object);

	std::vector<SEntry> entries;
	u32 held = 0;
};
