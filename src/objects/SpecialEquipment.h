/** @file
 * `CSpecialEquipment` (class id 0x802): a part with an area effect (radar, jammer, shadow generator, field units).
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

class CRecordIo;

/**
 * A part with an area effect. Every 21 ticks it applies the effects its definition's capability bits name to the
 * units and buildings within its radius of its owner; between applications it turns at a fixed rate (a dish). The
 * effects are held by the affected objects for one visibility period. Game thread under the world semaphore.
 */
class CSpecialEquipment : public CAttachedObject
{
public:
	/** Definition words (our layout of the special equipment record). */
	enum : i32
	{
		eWordCapabilities = 19,
		eWordRadius = 20, ///< in blocks of 4 x 4 cells
		eWordTurnRate = 21,
		eWordExperienceAmount = 22,
		eWordHitPointAmount = 23,
		eWordShieldAmount = 24,
	};

	/** Capability bits. */
	enum : u32
	{
		eBoostExperience = 0x01,     ///< friendly objects count their experience as raised
		eRadar = 0x02,               ///< objects of every other player are revealed to the friendly players
		eJammer = 0x04,              ///< enemy objects are jammed
		eShadow = 0x08,              ///< friendly objects are hidden from every other player unless their light is on
		eBoostRegeneration = 0x10,   ///< friendly objects regenerate hit points faster
		eBoostShieldRecharge = 0x20, ///< friendly objects recharge their shields faster
	};

	/** Ticks between two applications. */
	static constexpr i32 ApplyInterval = 21;

	/** Node of the class registry (class id 0x802). */
	static CClassRegistration classRegistration;

	CSpecialEquipment() = default;

	/** 0x802. */
	u32 GetTypeId() const override { return 0x802; }
	/** The part record, then countdown, capability bits and turn rate. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The part initialisation, then the capability bits and the turn rate copied from the definition. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** The part update (0 stops); the dish turns by the turn rate's low byte; every 21st tick the effects apply. */
	i32 Update(i32 tickFlags) override;

	/** Applies the effects to the objects in range (see the class comment); nothing without an active owner. */
	void ApplyEffects();

	i32 countdown = ApplyInterval; ///< ticks to the next application
	u32 capabilities = 0;          ///< the definition's capability bits
	u32 turnRate = 0;              ///< its low byte is added to the direction every tick

private:
	void WalkSpecialRecord(CRecordIo& io);
};
