/** @file
 * `CDebris` (class id 0x40401): a piece thrown into the air by an explosion or a destruction.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

class CFollowingEffect;
class CRecordIo;

/** The pool that every CDebris comes from. */
extern constinit CObjectPool DebrisPool;

/**
 * A piece of debris: it flies a ballistic arc with a speed, distance and launch pitch spread by one game random draw,
 * may leave a trail, and when it lands (or its lifetime runs out) makes its impact explosion and throws up to four
 * smaller pieces. During its first ticks only the terrain stops it, so that it leaves the object it came from. A piece
 * that leaves the level's rectangle disappears without impact.
 *
 * Save record after the CTransientObject record: step x, step y, speed, pitch accumulator, pitch step, ground-only
 * ticks (i32 each), the trail (object reference).
 *
 * Its memory comes from DebrisPool and goes back there when the object is deleted (a reused slot is not cleared: the
 * constructor sets every field).
 */
class CDebris : public CTransientObject
{
public:
	/** Debris definition words. */
	enum : i32
	{
		eWordTrail = 9,            ///< trail effect, -1 none
		eWordImpactExplosion = 11, ///< -1 none
		eWordFragments = 22,       ///< four slots of three words: name, definition id (-1 none), heading offset
		eWordLifetime = 34,
		eWordSpeed = 35,
		eWordThrowDistance = 36, ///< quarter cells; the low 24 bits count
		eWordLaunchPitch = 37,
	};

	/** Node of the class registry (class id 0x40401). */
	static CClassRegistration classRegistration;

	CDebris() = default;
	/** Releases the trail. */
	~CDebris() override;

	/** 0x40401. */
	u32 GetTypeId() const override { return 0x40401; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The transient initialisation and the definition's lifetime. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** 0: debris is thrown, never placed on a cell. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Releases the trail. */
	void ReleaseReferences() override;
	/** The trail dies out and is let go; then the CMapObject removal. */
	void RemoveFromMap(i32 mode) override;
	/** One tick of flight; 0 once the piece has landed or left. */
	i32 Update(i32 tickFlags) override;
	/** 0. */
	i32 HasObjectId() override { return 0; }
	/** 0. */
	i32 IsHittable() override { return 0; }

	/** Throws the piece from @p where with the angles (after InitFromDefinition and SetVisibilityMask). */
	void Throw(const CPosition& where, u8 newDirection, u8 newPitch, u8 newRoll) override;
	/** The impact explosion at the piece. */
	void SpawnImpact();
	/** The fragments of the four slots. */
	void SpawnFragments();

	i32 stepX = 0;
	i32 stepY = 0;
	i32 speed = 0;
	i32 pitchAccumulator = 0; ///< the pitch << 16
	i32 pitchStep = 0;
	i32 groundOnlyTicks = 0;
	CFollowingEffect* trail = nullptr; ///< counted

	/** The class DebrisPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CDebris PoolSlotClass;
	static void* operator new(std::size_t size) { return DebrisPool.Allocate(size); }
	static void operator delete(void* memory) { DebrisPool.Free(memory); }

private:
	i32 Word(i32 index) const { return DefinitionWord(index, 0); }
	void DropTrail();
	/** Impact, fragments and removal; 0. */
	i32 Land();
	void WalkRecord(CRecordIo& io);
};
