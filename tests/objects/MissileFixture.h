/** @file
 * The missile tests' world: the weapon tests' world on ground raised to height 1024 (so that a shot can go below the
 * floor), the level rectangle of the 128 x 128 level, missile definitions by flight type, and a launch that follows
 * the creators' order.
 */
#pragma once

#include "WeaponFixture.h"
#include "objects/Missile.h"
#include "world/CellGrid.h"

#include <initializer_list>
#include <utility>

class CMissileWorldTest : public CWeaponWorldTest
{
protected:
	static constexpr u16 GroundLevel = 1024;

	void SetUp() override
	{
		CWeaponWorldTest::SetUp();
		CurrentLevelRect = CCellRect{0, 0, 128, 128};
		RaiseGround();
	}

	static void RaiseGround()
	{
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			GroundHeights[i] = GroundLevel;
			TerrainHeights[i] = GroundLevel;
		}
	}

	/** Every object gone and the ground raised again, for the next case of a table. */
	void ClearWorld()
	{
		RemoveAllObjects();
		RaiseGround();
	}

	void TearDown() override
	{
		CurrentLevelRect = CCellRect{0, 0, 0, 0};
		CWeaponWorldTest::TearDown();
	}

	/** A missile definition of flight type @p type: speed 64, range 1536 (6 cells), damage 10; @p words on top. */
	i32 DefineMissile(const char* name, i32 type, std::initializer_list<std::pair<i32, i32>> words = {})
	{
		i32 values[36] = {};
		values[0] = 0x10401;
		values[7] = values[11] = values[13] = -1;
		values[CMissile::eWordTrail] = -1;
		values[CWeapon::eAmmoWordShownRocket] = -1;
		values[CMissile::eWordImpactExplosion] = -1;
		values[CMissile::eWordFlightType] = type;
		values[CMissile::eWordSpeed] = 64;
		values[CMissile::eWordRange] = 1536;
		values[CMissile::eWordDamage] = 10;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		return ParameterDatabase.AddRecord(AmmoTable, name, values, 36, "TestModel");
	}

	/** Moves @p object onto the raised ground. */
	static void OnGround(CWorldObject* object)
	{
		CPosition p = object->position;
		p.z = static_cast<u16>((p.z & 0xE000) | GroundLevel);
		(void)object->SetPosition(p, object->direction, 0, 0, 3);
	}

	/** A unit of @p player on the raised ground at cell (@p x, @p y), its cell marked as the movement code marks it. */
	template <class T = CActive>
	T* MakeGroundTarget(i32 player, i32 x, i32 y, i32 definition = -1)
	{
		T* unit = MakeActive<T>(definition == -1 ? unitDefinition : definition, player, x, y);
		OnGround(unit);
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
		return unit;
	}

	/**
	 * A missile of @p ammo made, launched by @p shooter and placed at @p from with @p pitch, as its creators do; the
	 * test holds the creation reference (release it with Drop).
	 */
	CMissile* Make(i32 ammo, CWorldObject* shooter, const CPosition& from, u8 pitch = 0)
	{
		CWorldObject* made = CWorldObject::CreateObjectForDefinition(ammo);
		CMissile* missile = dynamic_cast<CMissile*>(made);
		EXPECT_NE(missile, nullptr);
		if (!missile)
		{
			return nullptr;
		}
		missile->SetVisibilityMask(0xFFFF);
		missile->Launch(0, 0, shooter, 0, 0);
		(void)missile->SetPosition(from, 0, pitch, 0, 1);
		return missile;
	}

	/** The point @p height above the middle of cell (@p x, @p y). */
	static CPosition Above(i32 x, i32 y, i32 height)
	{
		return CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
						 static_cast<u16>(GroundLevel + height)};
	}

	/** Updates @p missile until it leaves the grid, at most @p limit ticks; the ticks it flew. */
	static i32 Fly(CMissile* missile, i32 limit = 400)
	{
		i32 ticks = 0;
		while ((missile->flags & CWorldObject::eFlagOnGrid) && ticks < limit)
		{
			missile->Update(0);
			++ticks;
		}
		return ticks;
	}

	static void Drop(CMissile* missile)
	{
		missile->RemoveIfPlaced();
		missile->ReleaseReferences();
		missile->Release();
	}
};
