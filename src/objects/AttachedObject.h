/** @file
 * `CAttachedObject` (class id 0x2): the root of every part mounted on a unit, a building or another part.
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Position.h"
#include "world/WorldObject.h"

class CActive;
class CRecordIo;

/**
 * A part mounted on a carrier: a unit or building (four part slots) or another part (which carries one sub-part). A
 * part never stands on the cell grid: its world position is its carrier's plus the mount offset the carrier answers
 * for it, and its direction byte is relative to its carrier. It may carry one sub-part and up to four riding map
 * objects (attachments, answered through the cargo operations so that a save's carrier links are checked against
 * them).
 *
 * Mount and turning: Setup finds the owner (the first carrier up the chain that is an active object), reads the mount
 * from the carrier (offset, rest direction and half range of the arc; half range 128 is a full circle) and faces the
 * rest direction. TurnToward turns one step toward a target; a part with a limited arc never turns through the back
 * of its arc and stops at its edges.
 *
 * Ownership: the sub-part and the attachments are counted; `owner` is not (it is checked against the carrier chain
 * before use, see GetOwner). Threading: game thread, or the main thread for queries; both under the world semaphore.
 */
class CAttachedObject : public CWorldObject
{
public:
	/** Definition words that every part reads (our layout of the part records). */
	enum : i32
	{
		eWordViewRange = 14,      ///< sight range the part gives its carrier (the carrier's sight units)
		eWordPrice = 4,           ///< price of the part
		eWordProductionTime = 5,  ///< ticks a part exchange waits for this part
		eWordPartClassMask = 15,  ///< bit 0 for flying carriers; the other bits what carriers or parts accept it
		eWordSubPartMask = 16,    ///< the sub-parts the part accepts (matched against their class mask)
		eWordTurnSpeed = 17,      ///< direction units per tick when turning
		eWordElevationSpeed = 18, ///< elevation units per tick (weapons)
	};

	/** Places for riding objects. */
	static constexpr i32 AttachmentCount = 4;
	/** Half range of a part that turns full circle. */
	static constexpr u8 FullCircle = 128;

	/** Node of the class registry (class id 0x2). */
	static CClassRegistration classRegistration;

	CAttachedObject() = default;
	/** Releases the four attachments and the sub-part. */
	~CAttachedObject() override;

	/** 0x2. */
	u32 GetTypeId() const override { return 0x2; }
	/** The world-object record, then the part record (objects/AttachedObject.cpp); 0 when the world-object
	 * record fails. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** Clears the carrier of the sub-part and of each attachment and releases them; then the world-object form, which
	 * detaches this part from its carrier. */
	void ClearAttached() override;
	/** The world-object initialisation (0 when it fails); releases the attachments; takes the turn and elevation
	 * steps from the definition. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Finds the owner, reads the mount, faces the rest direction; both elevation limits 0. @p slotCode is not used
	 * here. */
	void Setup(i32 slotCode) override;
	/** Passes the call to the sub-part and to each attachment. */
	void ReleaseReferences() override;
	void OnLevelRemoved(i32 level) override;
	/** A missile launched at the carrier: passed to the sub-part. */
	void TrackMissile(CWorldObject* missile) override;
	/** Passes the value to the sub-part, then stores it. */
	void SetLight(u8 value) override;

	// The sub-part (objects/AttachedObjectParts.cpp).

	/** The sub-part, whatever @p index (not counted for the caller). */
	CWorldObject* GetPart(i32 index) override;
	/** Makes @p part the sub-part (counted; a previous one is let go) and sets its carrier when it has none; 1, or 0
	 * for null. */
	i32 AttachPart(CWorldObject* part, i32 index, i32 asSubPart) override;
	/** Clears the sub-part's carrier and releases it; 1, or 0 when there is none. */
	i32 DetachAllParts(i32 index) override;
	/** Lets @p part go: the sub-part (as DetachAllParts) or an attachment (as RemoveAttachment); 0 when this part holds
	 * neither as @p part. */
	i32 DetachPart(CWorldObject* part, i32 index) override;
	/** For the sub-part: mount point 0 of this part's model, relative to this part (the world position adds this
	 * part's own mount offset). */
	void GetPartMountOffset(CWorldObject* part, CPosition& out) override;
	/** For the sub-part: the rest direction and half range of mount point 0 of this part's model. */
	void GetPartMountAngles(CWorldObject* part, u8& first, u8& second) override;

	// Attachments, also answered through the cargo operations (objects/AttachedObjectParts.cpp).

	/** Attachment @p index, or null (also outside 0..3). */
	CWorldObject* GetAttachment(i32 index) const;
	/** Stores @p object (counted) in place @p index, -1 for the first free one; sets its carrier when it has none. 1,
	 * or 0 for null, an index of 4 or more, a taken place or no free place. */
	i32 AddAttachment(CWorldObject* object, i32 index);
	/** Lets go of attachment @p index, -1 for all: clears each one's carrier and releases it; 1. */
	i32 RemoveAttachments(i32 index);
	/** Lets go of @p object in place @p index (-1: the place that holds it); 0 when the place does not hold it. */
	i32 RemoveAttachment(CWorldObject* object, i32 index);
	CWorldObject* GetCargo(i32 index) override { return GetAttachment(index); }
	i32 AttachCargo(CWorldObject* object, i32 index) override { return AddAttachment(object, index); }
	i32 DetachAllCargo(i32 index) override { return RemoveAttachments(index); }
	i32 DetachCargo(CWorldObject* object, i32 index) override { return RemoveAttachment(object, index); }

	// Queries and the tick (objects/AttachedObject.cpp).

	/** The larger of the definition's view range and the sub-part's. */
	i32 GetSightRange() override;
	/** The world-object update (animation step; 0 stops), then the sub-part's; 1. */
	i32 Update(i32 tickFlags) override;
	/** The owner's, or everybody without one. */
	u16 GetVisibilityMask() override;
	/** The sub-part's (0 without one); weapons add their own. */
	u16 GetAmmo() override;
	u16 GetMaxAmmo() override;
	/** Passes the call to the sub-part. */
	void OnDestroyed() override;
	/** The world-object effect at the part's place, then the sub-part's. */
	void SpawnExplosion() override;
	/** The definition's remains where the part is (the damage is not used by parts), then the sub-part's; null. */
	CWorldObject* SpawnRemains(i32 damage, i32 damageFlags) override;
	/** Its own definition and the sub-part's (-1 without one). */
	void GetDesignSlot(i32& part, i32& partCarried) override
	{
		part = definitionId;
		partCarried = subPart ? subPart->definitionId : -1;
	}

	// New operations of parts.

	/** The owner's level player, or null. */
	virtual CLevelPlayer* GetOwnerLevelPlayer();
	/**
	 * One turning step from absolute direction @p current toward absolute direction @p target; 1 when the part
	 * faces the target (or the edge of its arc nearest to it, reached within the step), else 0.
	 */
	virtual i32 TurnToward(u8 current, u8 target);
	/** One step back toward the rest direction; 1 on arrival. */
	virtual i32 ReturnToRest();

	// Mount, owner and directions (objects/AttachedObjectMount.cpp).

	/** Passes the call to the sub-part, then reads the mount from the carrier. */
	void UpdateMount();
	/** The owner when it still stands on the carrier chain; otherwise it is looked up again. Null without carrier. */
	CWorldObject* GetOwner() const;
	/** The owner as an active object (unit or building), or null. */
	CActive* GetActiveOwner() const;
	/** Own direction plus every carrier's, 8-bit. */
	u8 GetAbsoluteDirection();
	/** The carriers' directions alone. */
	u8 GetCarrierDirection();
	/** The carriers' directions with @p topmost in place of the outermost carrier's. */
	u8 GetCarrierDirectionWith(u8 topmost);
	/** Own direction when the carrier is the owner, else own plus the carrier's. */
	u8 GetRelativeDirection();
	void SetDirection(u8 value) { direction = value; }
	/** True when the part turns full circle. */
	bool TurnsFullCircle() const { return fullCircle != 0; }

	CWorldObject* subPart = nullptr;                 ///< the part carried; counted
	CWorldObject* attachments[AttachmentCount] = {}; ///< riding objects; counted
	mutable CWorldObject* owner = nullptr;           ///< see GetOwner (a cache it refreshes); not counted
	u8 turnStep = 0;                                 ///< direction units per tick
	u8 elevationStep = 0;                            ///< elevation units per tick
	i8 mountRestDirection = 0;                       ///< the mount's rest direction
	i8 restDirection = 0;                            ///< where the part returns when idle
	u8 halfRange = FullCircle;                       ///< arc either side of the mount rest direction
	u32 fullCircle = 1;                              ///< 1 when halfRange is 128
	i8 highestElevation = 0;                         ///< weapons' upper elevation limit
	i8 lowestElevation = 0;                          ///< weapons' lower elevation limit
	CPosition mountOffset;                           ///< offset of the mount from the carrier's origin

protected:
	/** Walks the part record through @p io (shared by Load and Save; objects/AttachedObject.cpp). */
	void WalkPartRecord(CRecordIo& io);
	/** Clamps an offset from the mount rest direction to the arc and answers the direction byte. */
	u8 ClampToArc(i32 offset) const;
};
