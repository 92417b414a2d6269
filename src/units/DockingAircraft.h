/** @file
 * `CDockingAircraft` (class id 0x2040101): the resource aircraft, which docks at buildings to take or hand over loads.
 */
#pragma once

#include "base/RefCounted.h"
#include "game/PlayerAircraft.h"
#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

class CBuilding;

/**
 * The resource aircraft: flies to a building, lands on one of its anchors, waits until the building is ready, takes
 * (or hands over) a load and flies off the map. The player plans its legs and the buildings ask for it; this class
 * does the flying, the waiting and the reports at the end of each leg.
 *
 * Docking kinds (definition word 33): 1 lands on anchor 48 and adds its load to the building's store; 3 takes a
 * container load with its container object; 4 never flies (it unfolds on its anchor, takes a load and vanishes);
 * others take a container load.
 *
 * Docking states (`mode`): 0 idle, 1 descending to a pick-up, 2 climbing away with a load, 3 in transit, 4 descending
 * to a destination, 5 climbing away from it, 6 standing at the pick-up, 7 standing at the destination, 8 parked on
 * its building, 9 unfolding, 10 final animation.
 *
 * Ownership: the home building is a counted reference, dropped by ReleaseReferences and the destructor.
 */
class CDockingAircraft : public CAircraft, public CPlayerDockingAircraft
{
public:
	/** Node of the class registry (class id 0x2040101). */
	static CClassRegistration classRegistration;

	/** Definition words, besides the aircraft's. */
	enum : i32
	{
		eWordDockingKind = 33,
		eWordUnfoldingLength = 34,
		eWordTrailEffect = 36, ///< following effect of a launched aircraft, -1 none
	};
	/** Docking states. */
	enum : i32
	{
		eIdle = 0,
		eDescendToPickUp = 1,
		eClimbWithLoad = 2,
		eInTransit = 3,
		eDescendToDestination = 4,
		eClimbFromDestination = 5,
		eAtPickUp = 6,
		eAtDestination = 7,
		eParked = 8,
		eUnfolding = 9,
		eFinalAnimation = 10,
	};

	CDockingAircraft() = default;
	/** Releases the home building. */
	~CDockingAircraft() override;

	/** 0x2040101. */
	u32 GetTypeId() const override { return 0x2040101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Makes @p building (or null) the building of the current leg and flies to its landing anchor. */
	void SetHomeBuilding(CWorldObject* building) override;
	/** The home building, or null. */
	CWorldObject* GetHomeBuilding() const override { return homeBuilding.Get(); }
	/** Used by a building that launches its own aircraft: takes a container load and parks on the anchor. */
	void StartFromBuilding(CActive* building) override;
	/** The building's launch: the aircraft climbs away (state 5). */
	void LaunchFromBuilding() override { mode = eClimbFromDestination; }
	/** The flight to another level: state 3 for @p ticks ticks. */
	void StartTransit(i32 ticks);
	/** The player's wait for the flight between two levels: Update answers 1 at the update that uses up @p ticks
	 * (at once for 0). */
	void WaitForTransfer(i32 ticks) override;
	/** The state machine; in transit 1 once the flight time has run out, else 0 there. */
	i32 Update(i32 tickFlags) override;
	/** Drops the home building and the trail, then the aircraft's references. */
	void ReleaseReferences() override;
	/** The trail dies out on the map instead of vanishing; then the aircraft's removal. */
	void RemoveFromMap(i32 mode) override;
	/** The trail goes along to @p point first. */
	void MoveInAir(const CPosition& point, const u8 angles[3]) override;
	/** Tells the player, then the active object's end. */
	void OnDestroyed() override;
	/** `mode`. */
	i32 GetDockingState() const override { return mode; }
	/** `load`. */
	i32 GetLoad() const override { return load; }
	/** The definition's docking kind. */
	i32 DockingKind() const;

	// Fields, in record order (after the aircraft's).
	i32 mode = eIdle;               ///< docking state
	i32 transferWait = 0;           ///< countdown of states 3, 6 and 7
	i32 load = 0;                   ///< resources on board
	CRefHolder<CWorldObject> trail; ///< following effect of a launched aircraft (a CFollowingEffect)

private:
	CRefHolder<CWorldObject> homeBuilding; ///< the building of the current leg

	/** Lets the trail die out and drops it. */
	void DropTrail();

	/** The building's anchor for this docking kind: 48 for kind 1, else 20. */
	void GetDockingAnchor(CBuilding* building, CPosition& point, u8& heading) const;
	/** 1 when the home building is still set up on the map. */
	bool HomeSetUp() const;
	/** The end of a leg: the player hears of it, the home building goes, the aircraft leaves the map. */
	void EndClimb();
	/** States 6 and 7: the wait, the readiness question and the load. */
	void StandAtBuilding();
};
