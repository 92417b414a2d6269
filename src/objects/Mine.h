/** @file
 * `CMine` (class id 0x801): a mine lying in one cell.
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/MapObject.h"
#include "world/ObjectPool.h"

#include <cstddef>

class CLevelPlayer;
class CRecordIo;

/** The pool that every CMine comes from. */
extern constinit CObjectPool MinePool;

/**
 * A mine lying in one cell. Every seventh tick it looks at its cell and goes off under the first enemy ground object
 * standing there. It is hidden from the enemy: seen by its owner's side and by whoever uncovered it, for as long as
 * the last two visibility refreshes say so. The cell's mine bit (bit 3 + level of ExplosionMarkMap) marks a cell that
 * holds a mine, so that the look-ups walk no list for a cell without one.
 *
 * The owner is held without a reference; the level removes its objects (ReleaseReferences) before its level players
 * go, and the mine lets go of the owner then. A mine without owner never goes off.
 *
 * Its memory comes from MinePool and goes back there when the object is deleted (a reused slot is not cleared: the
 * constructor sets every field).
 *
 * Save record after the CMapObject record: owner (level-player reference), check countdown (i32), previous visibility
 * mask (u16).
 */
class CMine : public CMapObject
{
public:
	/** Mine definition words. */
	enum : i32
	{
		eWordDamage = 22,
		eWordDamageFlags = 23,
	};
	/** Node of the class registry (class id 0x801). */
	static CClassRegistration classRegistration;

	CMine() = default;

	/** 0x801. */
	u32 GetTypeId() const override { return 0x801; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** At the cell centre on the ground (fitted to it with placement word 1); sets the cell's mine bit. 1. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Clears the cell's mine bit, then the CMapObject removal. */
	void RemoveFromMap(i32 mode) override;
	/** Lets go of the owner. */
	void ReleaseReferences() override;
	/** The CMapObject registration, then the cell's mine bit. */
	void RegisterId() override;
	/** 0: mines are not entered in the object id table. */
	i32 HasObjectId() override { return 0; }
	/** The own position. */
	void GetTargetPoint(i32 index, CPosition& out) override;
	i32 GetNearestTargetPoint(const CPosition& from, CPosition& out) override;
	i32 GetNearestEffectPoint(const CPosition& from, CPosition& out) override;
	/** The animation, then every seventh tick the check of the cell; 0 once the mine went off. */
	i32 Update(i32 tickFlags) override;
	/** Previous mask | current mask. */
	u16 GetVisibilityMask() override;
	/** @p mask & (previous | current mask). */
	i32 IsSeenBy(u16 mask) override;
	/** MakeVisibleTo. */
	void AddVisibility(u16 mask) override { MakeVisibleTo(mask); }
	/** RefreshVisibility (the level's visibility pass). */
	void StepVisibility(i32 tickFlags) override;

	/** Sets the owner. 1. */
	i32 SetOwner(CLevelPlayer* levelPlayer);
	/** ORs @p mask into the current visibility. */
	void MakeVisibleTo(u16 mask);
	/** previous = current; current = the owner's vision mask. */
	void RefreshVisibility();
	/** The check of the cell: the mine goes off under the first enemy standing there. 0 when it went off. */
	i32 CheckCell();
	/** The blast: the target takes the damage, the kill is counted, the mine is destroyed. */
	void GoOff(CMapObject* target);

	CLevelPlayer* owner = nullptr; ///< not counted
	i32 checkCountdown = 6;        ///< ticks to the next check
	u16 previousMask = 0;          ///< the visibility mask before the last refresh

	/** The class MinePool's slots are sized for (a larger subclass cannot be registered). */
	typedef CMine PoolSlotClass;
	static void* operator new(std::size_t size) { return MinePool.Allocate(size); }
	static void operator delete(void* memory) { MinePool.Free(memory); }

private:
	void WalkRecord(CRecordIo& io);
	void SetCellMineBit(bool on) const;
};

/** The first mine in cell (@p x, @p y, @p level), held in @p out; 1 when found. */
i32 FindMineInCell(i32 x, i32 y, i32 level, CRefHolder<CMine>& out);
/** The same for mines whose owner's player bit is in @p playerMask. */
i32 FindOwnMineInCell(i32 x, i32 y, i32 level, u16 playerMask, CRefHolder<CMine>& out);
