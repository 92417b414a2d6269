/** @file
 * `CBuildingLifter` (class id 0x1040101): the aircraft that brings a new building to its site and sets it down.
 */
#pragma once

#include "base/RefCounted.h"
#include "objects/LinkBeam.h"
#include "platform/Types.h"
#include "units/Aircraft.h"
#include "world/ClassRegistry.h"

class CBuilding;

/**
 * The building lifter: creates the ordered building, carries it hanging below itself, descends, sets it down on its
 * cell and flies away off the map. A building of one cell takes one lifter; a larger one a lead and two partners that
 * the lead moves with itself. The player keeps the order and counts the lifters in flight; the lifter reports when
 * the delivery ends and when it is gone.
 *
 * Lifter states: 0 new, 1 descending with the building, 2 setting it down, 3 flying away, 4 partner (moved by the
 * lead).
 *
 * Ownership: counted references to the host building, the two partners and the building.
 */
class CBuildingLifter : public CAircraft
{
public:
	/** Node of the class registry (class id 0x1040101). */
	static CClassRegistration classRegistration;

	/** Lifter states. */
	enum : i32
	{
		eNew = 0,
		eDescending = 1,
		eSettingDown = 2,
		eFlyingAway = 3,
		ePartner = 4,
	};
	/** Definition word of the link beam's definition. */
	static constexpr i32 eWordLinkBeam = 34;
	/** Height below the carrying altitude at which the building hangs. */
	static constexpr i32 HangingDepth = 768;

	CBuildingLifter() = default;
	/** Releases the references. */
	~CBuildingLifter() override;

	/** 0x1040101. */
	u32 GetTypeId() const override { return 0x1040101; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Releases the host, partners, link beam and building, then the active object's references. */
	void ReleaseReferences() override;
	/** The state machine. */
	i32 Update(i32 tickFlags) override;
	/** The aircraft's move, then the link beam follows its two ends. */
	void MoveInAir(const CPosition& point, const u8 angles[3]) override;
	/** Tells the player; a lead gives the order back and lets its partners fly away. */
	void OnDestroyed() override;

	/**
	 * Starts the delivery of building definition @p recordId to cell (@p cellX, @p cellY) facing @p direction (a
	 * multiple of 64), for the host building @p target (null allowed); @p laserWall holds values handed through from
	 * the order. Answers the number of lifters now in flight (1 or 3), 0 when the building cannot be delivered (the
	 * player then refunds the order).
	 */
	i32 StartDelivery(i32 cellX, i32 cellY, i32 direction, i32 recordId, CWorldObject* target,
					  const i32 laserWall[4]) override;
	/** Joins a lead as a partner: holds @p carried and enters the air at @p point. */
	void JoinAsPartner(const CPosition& point, i32 newHeading, CBuilding* carried);
	/** 1 when the building can stand on the target cell. */
	i32 CanPlaceBuilding();

	// Fields, in record order (after the aircraft's).
	i32 lifterState = eNew;
	i32 hasHost = 0;
	i32 isLead = 0;
	CRefHolder<CBuilding> host;
	CRefHolder<CBuildingLifter> partners[2];
	CRefHolder<CLinkBeam> linkBeam; ///< from the lifter to the building it carries
	CRefHolder<CBuilding> building;
	i32 effectsDone = 0;
	i32 groundHeight = 0;
	i32 cellX = 0;
	i32 cellY = 0;
	i32 heading = 0;
	i32 laserWall[4] = {};

private:
	/** Moves each remaining partner to its own x and y at the lead's z, releasing partners that are gone. */
	void MovePartners();
	/** The order goes back to the player (unless a laser-wall tower) and its record is removed; the host gets its
	 * cell back; a building still set up starts to fall. */
	void AbortDelivery();
	/** Climbs away at twice the speed (state 3). */
	void Leave();
	/** A new link beam of the definition's beam definition (word 34) from the lifter to the building. */
	void ConnectBeam();
	/** Disconnects and lets go of the link beam. */
	void DropBeam();
	/** The building's definition id, or -1. */
	i32 BuildingRecord() const;
	/** 1 for a laser-wall tower (building kind 27, or definition kind 27). */
	bool IsLaserWallTower() const;
};

/** The lifter by the name of its class (eClassLinkedAircraft). */
using CLinkedAircraft = CBuildingLifter;
