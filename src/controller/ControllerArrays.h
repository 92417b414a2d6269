/** @file
 * The controller's saved lists and the reference walks over object lists: the command buttons with their save form,
 * the selection groups, the 32-bit value lists, the object-id list of the network order message, and the walks that
 * drop detached objects from a held list.
 *
 * Every array grows by the rule of CDynArray (count / 8 clamped to 4 .. 1024 without a fixed step). Threading: the
 * owner's (the game controller runs on the game and interface threads under the world semaphore).
 */
#pragma once

#include "base/ObjectArchive.h"
#include "game/LevelPlayer.h"
#include "platform/Types.h"
#include "world/CommandList.h"
#include "world/WorldObject.h"

class CLevelMap;
class CStream;

/**
 * The controller's command buttons: the command list with its saved form. Each entry is written as the kind and
 * the four words after it, the first text, its word, the second text, its word and the third text; a text is a u32
 * length and that many bytes.
 */
class CCommandButtonArray : public CCommandList
{
public:
	CCommandButtonArray() = default;
	explicit CCommandButtonArray(CompareFunction order) { compare = order; }

	/** u32 count, u32 growth step, the entries. */
	[[nodiscard]] int Save(CStream& stream) override;
	/**
	 * Reads the count and the growth step (-1 keeps the list's own), empties the list and appends each entry read,
	 * each starting from a new entry (kind 2, zero words, -1 after the second text, empty texts). A damaged stream
	 * leaves the list empty with status 2. Answers 1.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
};

/** The controller's order of its command buttons: by the word after the second text, then, for entries of one kind,
 * by the word after the first text (both ascending). Non-zero when @p a comes first. */
i32 IsBeforeInButtonOrder(const CCommandButton& a, const CCommandButton& b);

/** One numbered selection group: the level slot it lies on (-1 for a new record) and its objects (counted). */
struct CSelectionGroup
{
	i32 levelSlot = -1;
	CLazyList objects;

	CSelectionGroup() = default;
	CSelectionGroup(CSelectionGroup&& other) noexcept = default;
	CSelectionGroup& operator=(CSelectionGroup&& other) noexcept = default;

	/** The level slot, then the object list in its own form. */
	[[nodiscard]] int Save(CStream& stream);
	/** As Save; a list that fails to load marks the stream as bad data and the record is still kept. */
	[[nodiscard]] int Load(CStream& stream);
};

/** The selection groups: u32 count, u32 growth step, then each record. SetSize gives new records slot -1 and an
 * empty list, and a shrink releases the references of the records it drops. */
typedef CDynArray<CSelectionGroup> CSelectionGroupList;

/** A saved list of 32-bit values: u32 count, u32 growth step, the values. */
typedef CDynArray<u32, CPersistentPlainKind<u32>> CValueList;

/**
 * The object ids of a network order message: at most 65535 ids, grown by 10 at a time. Not saved.
 */
class CIdList
{
public:
	CIdList() = default;
	CIdList(const CIdList&) = delete;
	CIdList& operator=(const CIdList&) = delete;
	~CIdList();

	/** Copies @p other's ids; the storage is replaced only when it is too small (then exactly other's count). */
	void Assign(const CIdList& other);
	/** The same from @p n plain ids (n 0 empties the list). */
	void AssignArray(const u32* ids, i32 n);
	/** Appends @p id, growing by 10 when full; 0 (nothing stored) once the list holds 65535 ids. */
	i32 Append(u32 id);

	u16 capacity = 0;
	u16 count = 0;
	u32* ids = nullptr;
};

/**
 * Drops the detached objects from the front of the list that @p holder points to, up to the first attached one;
 * a list that is or becomes empty is deleted and the holder set to null. Nothing without a list.
 */
void FirstLiveInHeldArray(CLazyList*& holder);
/** The first attached object of the held list (see FirstLiveInHeldArray), or null. */
CWorldObject* FirstLiveObject(CLazyList*& holder);
/** Releases the object that @p holder refers to (the holder is null first, so the release may reach it again) and
 * leaves the holder null; nothing for a null holder. */
void ReleaseObjectRef(CWorldObject*& holder);
/** Whether @p object's owner lives on @p map (an object without owner lies on no level). */
bool LiesOnLevel(CWorldObject* object, const CLevelMap* map);
