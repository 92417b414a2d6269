/** @file
 * `CFollowingEffect` (class id 0x80401): a particle emitter that may follow an object.
 */
#pragma once

#include "objects/TransientObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/ObjectPool.h"
#include "world/Position.h"

#include <cstddef>

class CMapObject;
class CModelPart;
class CRecordIo;
class CTrailRecord;

/** The pool that every CFollowingEffect comes from. */
extern constinit CObjectPool FollowingEffectPool;

/**
 * A particle emitter: smoke and flame plumes, trails of missiles, debris and aircraft, fires on scenery. It emits
 * particles (showing one of its definition's three models in turn) at intervals that follow three phases, lets them
 * drift with the wind and rise, and ages them out. It can follow a target, keeping its offset in the world (flag 0x08)
 * or turning with the target's heading (0x10), and its carrier can move it along (MoveTo). After phase 2 it holds
 * (phase 4), starts over (repeat) or dies out (phase 3): it emits no more and leaves the map once its last particle
 * has died. A target that goes away makes it die out.
 *
 * Save record after the CTransientObject record: a word (non-zero when particles follow) and per particle x, y, z
 * (u16), heading, model index (u8), ticks left, lifetime (u16) and a word (non-zero when another follows); then flags
 * (u8), phase, phase timer, emission timer (i32), last particle point (3 x u16), target (object reference), model
 * cycle (i32), last target position (3 x u16), angle offset (u8), distance, height offset (u16).
 *
 * Its memory comes from FollowingEffectPool and goes back there when the object is deleted (a reused slot is not
 * cleared: the constructor sets every field).
 */
class CFollowingEffect : public CTransientObject
{
public:
	/** Following-effect definition words. */
	enum : i32
	{
		eWordPhase0Explosion = 11, ///< explosion at the end of phase 0; -1 none
		eWordFollowUp = 13,        ///< effect started when the phases are over; -1 none
		eWordParticleModels = 21,  ///< three model names
		eWordParticleLifetimes = 24,
		eWordEmissionInterval = 27,
		eWordPhaseDurations = 28, ///< phases 0, 1, 2
		eWordRise = 31,
		eWordSpacing = 32,
	};
	/** Flag bits. */
	enum : u32
	{
		eFlagRepeat = 0x1,
		eFlagHold = 0x2,
		eFlagStill = 0x4,
		eFlagFollowPosition = 0x8,
		eFlagFollowTurning = 0x10,
		eFlagTargetVisibility = 0x20,
	};
	/** Phases. */
	enum : i32
	{
		ePhaseDyingOut = 3,
		ePhaseHeld = 4,
	};
	/** Timer value that never runs out in practice. */
	static constexpr i32 eNever = 100000;

	/** Node of the class registry (class id 0x80401). */
	static CClassRegistration classRegistration;

	CFollowingEffect() = default;
	/** Frees the particles and releases the models and the target. */
	~CFollowingEffect() override;

	/** 0x80401. */
	u32 GetTypeId() const override { return 0x80401; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The transient initialisation; phase 0, lifetime total 2, the three particle models. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** 0: placed with SetPosition only. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Releases the target. */
	void ReleaseReferences() override;
	/** Follows the target, runs the phases, emits and ages the particles; 0 once it has left the map. */
	i32 Update(i32 tickFlags) override;
	/** 0. */
	i32 HasObjectId() override { return 0; }
	/** 0. */
	i32 IsHittable() override { return 0; }
	/** With flag 0x20 and a target, the target's visibility. */
	void StepVisibility(i32 tickFlags) override;

	/** Follows @p object (counted; null lets go), recording the offsets that flags 0x08 and 0x10 keep. */
	void SetTarget(CWorldObject* object);
	void SetFlag1() { effectFlags |= eFlagRepeat; }
	void SetFlag4() { effectFlags |= eFlagStill; }
	void SetFlag0x20() { effectFlags |= eFlagTargetVisibility; }
	void SetFlags0x28() { effectFlags |= eFlagFollowPosition | eFlagTargetVisibility; }
	void SetFlags0x38() { effectFlags |= eFlagFollowPosition | eFlagFollowTurning | eFlagTargetVisibility; }
	/** Holds after the emitting phases (at once in phase 0). */
	void Hold();
	/** Emits again from phase 0. */
	void Restart();
	/** No more particles; the effect leaves when its particles have died. */
	void DieOut();
	/** Moves the effect to @p point; unless @p noEmission, emits when it moved farther than the particle spacing from
	 * the last particle. Answers that distance, or the new emission timer after an emission. */
	i32 MoveTo(const CPosition& point, i32 noEmission);
	/** The number of live particles. */
	i32 CountParticles() const;

	/**
	 * The damage effect of a hit map object: effect @p id, seen as @p object is, at its effect point @p pointIndex
	 * (-1: the one nearest to @p hitPosition) with its angles; on a moving unit or a flying object it follows the
	 * object. Nothing when @p id is no effect.
	 */
	static void StartDamageEffect(CMapObject* object, i32 id, const CPosition& hitPosition, i32 pointIndex);

	CTrailRecord* particles = nullptr; ///< newest first; owned
	u32 effectFlags = 0;
	i32 phase = 0;
	i32 phaseTimer = 0;
	i32 emissionTimer = 0;
	CPosition lastParticlePoint;
	CWorldObject* target = nullptr; ///< the followed object; counted
	i32 modelCycle = 0;
	CPosition lastTargetPosition;
	u8 angleOffset = 0;
	u16 distance = 0;
	u16 heightOffset = 0;
	CModelPart* particleModels[3] = {nullptr, nullptr, nullptr}; ///< counted

	/** The class FollowingEffectPool's slots are sized for (a larger subclass cannot be registered). */
	typedef CFollowingEffect PoolSlotClass;
	static void* operator new(std::size_t size) { return FollowingEffectPool.Allocate(size); }
	static void operator delete(void* memory) { FollowingEffectPool.Free(memory); }

private:
	i32 Word(i32 index) const { return DefinitionWord(index, 0); }
	void LoadParticleModels();
	void ReleaseParticleModels();
	void FreeParticles();
	void EmitParticle();
	void RestartEmissionTimer();
	/** Step 1 of the tick: following the target, or dying out when it went away. */
	void FollowTarget();
	/** Step 2: the phases and the emission. */
	void RunPhases();
	/** Step 3: ageing and drift. */
	void AgeParticles();
	void SpawnPhase0Explosion();
	void WalkRecord(CRecordIo& io);
};
