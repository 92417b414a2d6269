/** @file
 * `CPartExchange` (class id 0x1002): the stand-in that occupies a part slot while its equipment is replaced.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CActive;
class CRecordIo;

/**
 * A timed exchange of the part in a carrier's part slot, of its sub-part, or of both. StartExchange takes the old part
 * out of the slot, puts the exchange there and hangs the old part under it. The exchange then opens (the first half of
 * its model's frames, phase 0), waits the new definitions' production times (phase 1), builds the new equipment at the
 * end of the wait, closes (the other frames, phase 2), puts the part it holds back into the slot and removes itself.
 *
 * The part held during the exchange is the sub-part of the CAttachedObject record. The owner pays before it starts an
 * exchange and refuses one in a slot that already holds one. Game thread under the world semaphore.
 */
class CPartExchange : public CAttachedObject
{
public:
	/** `exchangeFlags` bits. */
	enum : i32
	{
		eNewPart = 0x1,
		eNewSubPart = 0x2,
	};

	/** Phases. */
	enum : i32
	{
		ePhaseIdle = -1,
		ePhaseOpening = 0,
		ePhaseWaiting = 1,
		ePhaseClosing = 2,
	};

	/** Change flags: started (event 2) and the new equipment built (event 4). */
	static constexpr u8 eChangeStarted = 0x02;
	static constexpr u8 eChangeBuilt = 0x04;

	/** Node of the class registry (class id 0x1002). */
	static CClassRegistration classRegistration;

	CPartExchange() = default;

	/** 0x1002. */
	u32 GetTypeId() const override { return 0x1002; }
	/** The part record, then phase, slot, flags, both definitions by name and the ticks left. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** For the part it holds: the exchange's own mount, as its carrier answers it. */
	void GetPartMountOffset(CWorldObject* part, CPosition& out) override;
	void GetPartMountAngles(CWorldObject* part, u8& first, u8& second) override;
	/** One step of the current phase; 0 on the step that finishes the exchange (it has left the slot then). */
	i32 Update(i32 tickFlags) override;
	/** 0: a slot under exchange counts no rounds. */
	u16 GetAmmo() override { return 0; }
	u16 GetMaxAmmo() override { return 0; }
	/** The part and the sub-part the slot will hold (GetWeaponId, GetAmmoId). */
	void GetDesignSlot(i32& part, i32& subPart) override
	{
		part = GetWeaponId();
		subPart = GetAmmoId();
	}

	/**
	 * Starts the exchange in part slot @p slot (0..3) of @p carrier: @p flags eNewPart and eNewSubPart; with both,
	 * @p firstId is the new part and @p secondId the new sub-part, otherwise @p firstId is the one new object. 1, or 0
	 * for a null carrier, a slot outside 0..3, a slot already under exchange or a slot the carrier refuses (nothing
	 * changes then).
	 */
	i32 StartExchange(CActive* carrier, i32 flags, i32 slot, i32 firstId, i32 secondId) override;
	/** Definition of the part the slot will hold (in phase 2 the part held); -1 none. */
	i32 GetWeaponId();
	/** Definition of the sub-part the slot will hold (in phase 2 the held part's sub-part); -1 none. */
	i32 GetAmmoId();

	i32 phase = ePhaseIdle;
	i32 slot = -1;             ///< the carrier's part slot the exchange occupies
	i32 exchangeFlags = 0;     ///< eNewPart, eNewSubPart
	i32 firstDefinition = -1;  ///< see StartExchange
	i32 secondDefinition = -1; ///< see StartExchange
	i32 ticksLeft = 0;         ///< waiting time left

private:
	void WalkExchangeRecord(CRecordIo& io);
	/** The end of the wait: the new equipment is built under the exchange. */
	void BuildNewEquipment();
	/** The end of the exchange: the held part goes back into the slot and the exchange leaves it. */
	void Finish();
	/** The frame count of the model, 1 for none. */
	i32 FrameCount() const;
};
