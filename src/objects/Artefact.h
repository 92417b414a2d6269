/** @file
 * `CArtefact` (class id 0x1020201): the pick-up that gives its taker the effects its definition chooses, and the
 * game-wide respawn divisor.
 */
#pragma once

#include "objects/PickupBase.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CLevelMap;
class CRecordIo;

/** Divides every respawn delay of taken artefacts; -1: taken artefacts never come back. 4 at program start; save
 * games keep it (a stored 0 reads as 1). */
extern i32 ArtefactRespawnDivisor;

/**
 * An artefact: taken by a unit or building, it applies the effects of its definition's flags (repairs, ammunition,
 * shield, money, map reveal), tells the owner and disappears, to come back after its respawn delay (divided by
 * ArtefactRespawnDivisor) through the level's respawn list. A respawn delay of 0 makes an artefact that is never
 * used up. Script artefacts (flag 0x8000) ask the current level's mission script whether they are taken.
 *
 * Save record after the CPickupBase record: value, parameter (i32 each).
 */
class CArtefact : public CPickupBase
{
public:
	/** Artefact definition words. */
	enum : i32
	{
		eWordArtefactFlags = 24,
		eWordAmount = 25,
		eWordRespawnDelay = 26,
	};
	/** Flags of an artefact definition. */
	enum : i32
	{
		eArtefactHitPoints = 0x1,
		eArtefactTemperature = 0x2,
		eArtefactElectronics = 0x4,
		eArtefactShield = 0x8,
		eArtefactAmmoActive = 0x10,
		eArtefactAmmoInactive = 0x20,
		eArtefactShieldGenerator = 0x40,
		eArtefactMoney = 0x80,
		eArtefactReveal = 0x100,
		eArtefactScript = 0x8000,
	};

	/** Node of the class registry (class id 0x1020201). */
	static CClassRegistration classRegistration;

	CArtefact() = default;

	/** 0x1020201. */
	u32 GetTypeId() const override { return 0x1020201; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The animation frame, then the look for a taker. */
	i32 Update(i32 tickFlags) override;
	/** 0: shots and blasts pass it. */
	i32 IsHittable() override { return 0; }
	/** ORs @p mask into the visibility; the players of the mask on the current level hear talk 17 at it. */
	void AddVisibility(u16 mask) override;
	/** The effects on @p taker; 0 when the artefact left the map. */
	i32 OnTaken(CWorldObject* taker) override;

	i32 value = -1;     ///< the script event's value for script artefacts
	i32 parameter = -1; ///< script artefacts: 1 or 2 selects the talk played on success

private:
	/** The effects of flags 0x1 to 0x100 on @p taker; 1 when any counts as taken. */
	i32 ApplyEffects(CWorldObject* taker);
	/** Queues the return and leaves the map, or stays (delay 0); the update's result. */
	i32 RespawnAndRemove();
};

/**
 * Asks the mission script of @p level whether player @p player (0..15) takes script artefact @p value: non-zero lets
 * the pick-up happen. Installed by the script host API; while it is null a script artefact stays where it is.
 */
extern i32 (*ArtefactMissionHook)(CLevelMap* level, i32 value, i32 player);

/** Creates an artefact of the definition called @p name at cell (@p x, @p y, @p level); 0 for an unknown name. */
i32 CreateArtefactByName(const char* name, i32 x, i32 y, i32 level, i32 value, i32 parameter);
/** Creates an artefact of @p id at the cell with @p value and @p parameter; 1 made, 0 when creation failed. */
i32 CreateArtefactById(i32 id, i32 x, i32 y, i32 level, i32 value, i32 parameter);
