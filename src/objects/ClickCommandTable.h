/** @file
 * `CClickCommandTable`: for each category of click target, the command kind a left click gives the selection.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

/**
 * The default command of a left click, per click-target category (0..50): the game controller owns one, rebuilds it
 * when the selection changes from each selected object's contribution, merged by priority, and reads the entry of
 * the target under the cursor. Which category means which target and what each kind starts belong to the controller.
 *
 * Saved inside the controller's record: the 51 entries, signed 32-bit each, in index order. Game thread and main
 * thread under the world semaphore.
 */
class CClickCommandTable : public CSerializable
{
public:
	/** Click-target categories. */
	static constexpr i32 EntryCount = 51;
	/** Command kinds 0 .. LastKind rank in merges; a table holds no other kind. */
	static constexpr i32 LastKind = 41;

	/** Entries 0-5 and 45-50 kind 0, entries 6-44 kind 2. */
	CClickCommandTable();

	/** The 51 entries; 0 on a failed read, and then the table keeps what it held. A kind outside 0..41 is damaged
	 * data (status 2). */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** Puts back the contents of a new table. */
	void SetDefaults();
	/** Sets every entry to @p kind. */
	void Fill(i32 kind);
	/** Takes each entry of @p other whose kind ranks above this table's entry; equal ranks keep this table's. */
	void Merge(const CClickCommandTable& other);
	/** The rank of command kind @p kind in a merge: 1 lowest (0), 0 next (1), 2-24 their own value, 25-41 one more;
	 * -1 for a kind outside 0..41, which never wins. */
	static i32 Priority(i32 kind);

	/** The categories of the enemy's units, buildings and aircraft, which armed objects attack. */
	static constexpr i32 EnemyEntries[6] = {10, 11, 12, 16, 17, 47};
	/** Sets the @p count entries listed in @p indexes to @p kind. */
	void SetEntries(const i32* indexes, i32 count, i32 kind);

	i32 entries[EntryCount];
};
