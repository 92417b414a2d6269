/** @file
 * `CWeapon` (class id 0x102): a weapon mounted on a unit or a building.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"

/**
 * A weapon mounted on a unit or a building. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CWeapon : public CAttachedObject
{
public:
	/** Node of the class registry (class id 0x102). */
	static CClassRegistration classRegistration;

	CWeapon() = default;

	/** 0x102. */
	u32 GetTypeId() const override { return 0x102; }

	// What the active objects use of a weapon (objects/WeaponAmmo.cpp).

	/** `weaponFlags` bit 0 (definition word 32): the ammunition comes by supply; a weapon without it reloads itself. */
	static constexpr u8 eWeaponSupplied = 0x01;

	/** Cannon type 0..14 (1 the anti-satellite laser, 9 the anti-rocket cannon). */
	i32 GetCannonType() const { return cannonType; }
	/** The script operation of the same name stays reachable beside the accessor. */
	using CAttachedObject::GetCannonType;
	/** Fire power; -1 when the weapon has none. */
	i32 GetFirePower() const { return firePower; }
	/** Loads ammunition of @p ammoRecordId, @p count added, capped by the maximum. */
	void SetAmmo(i32 ammoRecordId, i32 count);
	/** Sets the count; below one shot the carrier's OnAmmoOut and RequestSupply, at or below half the maximum its
	 * OnAmmoLow. */
	void SetAmmoCount(i32 count);
	void SetMode(i32 newMode) { mode = newMode; }
	/** (definition word 28 + word 29 of the ammunition record + the carrier's experience fire-range value) x 256. */
	i32 GetFiringRange() override;
	u16 GetAmmo() override { return static_cast<u16>(ammoCount); }
	u16 GetMaxAmmo() override { return static_cast<u16>(maxAmmo); }

	u8 weaponFlags = 0;  ///< eWeaponSupplied
	i32 ammoCount = 0;   ///< ammunition carried
	i32 mode = 0;        ///< firing mode
	i32 cannonType = 0;  ///< 0..14
	i32 firePower = -1;  ///< -1 none
	i32 maxAmmo = 0;     ///< the definition's maximum ammunition
	i32 ammoRecord = -1; ///< the ammunition record loaded
	i32 ammoPerShot = 1; ///< ammunition used per shot
};
