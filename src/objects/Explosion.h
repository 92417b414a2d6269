/** @file
 * `CExplosion` (class id 0x20401): a timed visual event on the map that starts its follow-ups and marks its cell.
 */
#pragma once

#include "objects/ExplosionMarks.h"
#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"

#include <cstddef>

class CLevelMap;
class CRecordIo;

/** The pool that every CExplosion comes from. */
extern constinit CObjectPool ExplosionPool;

/**
 * An explosion: plays its model's frames once, starts the follow-ups of its definition (a following effect, a spawned
 * object and a chained explosion) and marks its cell so that marking explosions of one kind do not pile up there.
 * A non-marking explosion starts its follower together with itself, a marking one hands over to it when it ends.
 * A start delay added to the lifetime remaining keeps it hidden and still until the delay has passed.
 *
 * Its memory comes from ExplosionPool and goes back there when the object is deleted (a reused slot is not cleared:
 * the constructor sets every field).
 */
class CExplosion : public CTransientObject
{
public:
	/** Node of the class registry (class id 0x20401). */
	static CClassRegistration classRegistration;

	CExplosion() = default;

	/** 0x20401. */
	u32 GetTypeId() const override { return 0x20401; }

	/** A version beyond the definition's versions becomes version 0; lifetime = duration. 0 for an unknown id. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** The transient-object record, then the frame index. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** 0: an explosion is placed with SetPosition only. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** One tick of the explosion's life; 0 when it has ended and left the map. */
	i32 Update(i32 tickFlags) override;
	/** The map-object registration, then the cell mark again (a loaded explosion marks its cell). */
	void RegisterId() override;
	/** 0: no object id. */
	i32 HasObjectId() override { return 0; }
	/** 0: never hit by shots or area damage. */
	i32 IsHittable() override { return 0; }
	/** Definition flags & 0xf. */
	i32 GetFlashLevel() const;

	/** After placing: sets the cell mark that the definition's flags ask for. */
	void MarkExplosionCells();

	/**
	 * Creates an explosion the way every creator does: from its pool, initialised from @p id, seen by @p mask, waiting
	 * @p delay ticks, placed at @p point with @p heading (pitch @p pitch) and marked. Returns it uncounted (the map
	 * holds it), or null when @p id is no explosion.
	 */
	static CExplosion* Create(i32 id, u16 mask, const CPosition& point, u8 heading, u8 pitch, i32 delay);
	/**
	 * Shows what definition @p id makes where something blew up: an explosion in version @p version (-1: as @p id
	 * says) seen by @p mask, waiting @p delay ticks, at @p point with @p heading; any other object is created later on
	 * @p map by an object spawner. Nothing for -1.
	 */
	static void ShowOrSpawn(i32 id, i32 version, CLevelMap* map, u16 mask, const CPosition& point, u8 heading,
							i32 delay);

	/** Next model frame to show; -1 without frame animation. The lifetime words of the transient object are the
	 * explosion's clock: a start delay keeps the remaining ticks above the total. */
	i32 frameIndex = 0;

	/** The class ExplosionPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CExplosion PoolSlotClass;
	static void* operator new(std::size_t size) { return ExplosionPool.Allocate(size); }
	static void operator delete(void* memory) { ExplosionPool.Free(memory); }

protected:
	/** The items of the record after the map-object part, in record order, for Load and Save alike. */
	void WalkRecord(CRecordIo& io);
	/** The definition's flags word. */
	i32 Flags() const;
	/** Starts the chained explosion @p nextId here unless it marks and the cell is marked on this level. */
	void StartNext(i32 nextId);
	/** The first tick: the following effect, the spawned object and a non-marking explosion's follower. */
	void StartFollowUps();
	/** The end: the mark cleared, a marking explosion's follower started, off the map. 0. */
	i32 End();
};

/** Lets the world objects show their explosions (CExplosion::ShowOrSpawn) and damage effects
 * (CFollowingEffect::StartDamageEffect) through EffectSpawner. */
void InstallEffectSpawner();
