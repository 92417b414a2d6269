/** @file
 * `CWallConstructionSite` (class id 0x10201): the construction site of one wall or bridge piece.
 */
#pragma once

#include "objects/PassiveObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CLevelPlayer;
class CRecordIo;

/**
 * The site of one wall or bridge piece: it rises, takes the piece's cost from its owner in instalments while the
 * build time runs, places the finished piece and sinks away. Its own definition's passive type 0x100 makes it a bridge
 * site; its model's track 0 frame count is the rise animation, track 1 the progress animation.
 *
 * The owner is held without a reference: the level player goes with its level, and the site lets go of it in
 * ReleaseReferences, which the level runs on every object it removes; a site without owner stalls.
 *
 * Save record after the CPassiveObject record: owner (level-player reference), piece (object reference), remaining
 * time, build time (i32), state (u8), payment countdown, waiting for money, instalment, paid, cost, bridge height
 * (i32 each), bridge variant (i8).
 */
class CWallConstructionSite : public CPassiveObject
{
public:
	/** Definition words of a piece that a site builds. */
	enum : i32
	{
		eWordCost = 4,      ///< money the piece costs
		eWordBuildTime = 5, ///< ticks the site builds
		eWordSiteName = 22, ///< the site definition's name
		eWordSite = 23,     ///< the construction-site definition; -1: the piece is placed at once
	};
	/** States. */
	enum : u8
	{
		eRising = 0,
		eBuilding = 1,
		eSinking = 2,
	};

	/** Node of the class registry (class id 0x10201). */
	static CClassRegistration classRegistration;

	CWallConstructionSite() = default;
	/** Releases the piece. */
	~CWallConstructionSite() override;

	/** 0x10201. */
	u32 GetTypeId() const override { return 0x10201; }
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The CMapObject placement, without variation; a bridge site at the bridge height, else on the ground. 1. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Releases the piece, lets go of the owner, then the CPassiveObject form. */
	void ReleaseReferences() override;
	/** One tick of rising, building or sinking; 0 once the site has left the map. */
	i32 Update(i32 tickFlags) override;
	/** The standing height and minimap marks of the footprint; no occupancy code. In the sinking state clearing does
	 * nothing: the finished piece owns the cells by then. */
	void MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading) override;

	/** 1. */
	i32 IsConstructionSite() const { return 1; }
	/** Stores the owner (not counted). */
	void SetOwner(CLevelPlayer* levelPlayer) { owner = levelPlayer; }
	/** Stores the bridge height and variant (bridge sites). */
	void SetBridgeParams(i32 height, i32 newVariant);
	/** Keeps @p newPiece (counted) and starts the site: build time, cost and instalment from its definition. */
	void StartConstruction(CPassiveObject* newPiece);
	/** One tick of the building state: the instalments, the progress and the completion. */
	void BuildStep();

	/**
	 * Lays a piece of @p pieceId for @p levelPlayer at cell (@p x, @p y, @p level) with @p heading, as the builder
	 * does: a piece whose definition names a site gets one that builds it; another is placed at once (a bridge piece
	 * with @p bridgeHeight and @p bridgeVariant). Answers the site or the placed piece (the map holds it; no
	 * reference for the caller), or null when the piece or its site cannot be made.
	 */
	static CPassiveObject* LayPiece(i32 pieceId, CLevelPlayer* levelPlayer, i32 x, i32 y, i32 level, i32 heading,
									i32 bridgeHeight, i32 bridgeVariant);

	CLevelPlayer* owner = nullptr;   ///< pays; not counted
	CPassiveObject* piece = nullptr; ///< counted; the piece placed when built
	i32 remainingTime = 0;
	i32 buildTime = 0;
	u8 state = eRising;
	i32 paymentCountdown = 0;
	i32 waitingForMoney = 0;
	i32 instalment = 0;
	i32 paid = 0;
	i32 cost = 0;
	i32 bridgeHeight = 0;
	i8 bridgeVariant = -1;
	i32 riseFrame = 0;  ///< frame of the rise and sink animation
	i32 buildFrame = 0; ///< frame of the progress animation

private:
	void WalkRecord(CRecordIo& io);
	/** Takes up to @p amount from the owner towards the cost; 0 when the owner could not pay it all. */
	i32 TakeInstalment(i32 amount);
	/** Places the finished piece. */
	void Complete();
	i32 IsBridgeSite() const { return (PassiveType() & eFlagBridge) ? 1 : 0; }
	i32 RiseFrameCount() const;
	i32 BuildFrameCount() const;
};
