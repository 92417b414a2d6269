/** @file
 * The weapon tests' world: the active-object world (four players, 0 and 2 enemies, 3 neutral, a 128 x 128 level),
 * ammunition and weapon definitions made from the words a test names, and an owner that records what its weapons
 * tell it.
 */
#pragma once

#include "../world/ActiveFixture.h"
#include "buildings/Building.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

#include <initializer_list>
#include <utility>
#include <vector>

/** An active object that records the notifications of its weapons. */
class CWeaponOwner : public CActive
{
public:
	struct SNote
	{
		char what; ///< 'l' ammunition low, 'o' out, 'e' end of fire, 'f' target found
		i32 value; ///< the end-of-fire reason
	};
	std::vector<SNote> notes;
	i32 takeOver = 0; ///< the answer to OnWeaponTargetFound

	i32 OnAmmoLow(CWorldObject*) override
	{
		notes.push_back({'l', 0});
		return 0;
	}
	i32 OnAmmoOut(CWorldObject*) override
	{
		notes.push_back({'o', 0});
		return 0;
	}
	i32 OnCannonEndFire(CWorldObject*, i32 reason) override
	{
		notes.push_back({'e', reason});
		return 0;
	}
	i32 OnWeaponTargetFound(CWorldObject*, CWorldObject*) override
	{
		notes.push_back({'f', 0});
		return takeOver;
	}
	void RequestSupply(i32) override {}
	/** The notes as letters, end-of-fire reasons as digits after an 'e'. */
	std::string Notes() const
	{
		std::string text;
		for (const SNote& note : notes)
		{
			text += note.what;
			if (note.what == 'e')
			{
				text += static_cast<char>('0' + note.value);
			}
		}
		return text;
	}
};

class CWeaponWorldTest : public CActiveWorldTest
{
protected:
	static constexpr u16 WeaponTable = 0x50;
	static constexpr u16 AmmoTable = 0x51;

	i32 shellId = -1;  ///< a shell: range 2 cells, damage 10
	i32 bulletId = -1; ///< a traced bullet (flight type 4, it hits at once): range 2 cells, damage 10
	i32 laserId = -1;  ///< a laser beam: lifetime 6 ticks, range 2 cells, damage 4

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		shellId = DefineAmmo("Shell", {{CWeapon::eAmmoWordRange, 2}, {CWeapon::eAmmoWordDamage, 10}});
		bulletId = DefineAmmo(
			"Bullet", {{CMissile::eWordFlightType, 4}, {CWeapon::eAmmoWordRange, 2}, {CWeapon::eAmmoWordDamage, 10}});
		laserId = DefineAmmo(
			"LaserBeam",
			{{CWeapon::eAmmoWordRange, 2}, {CWeapon::eAmmoWordDamage, 4}, {CWeapon::eAmmoWordBeamLifetime, 6}});
	}

	void TearDown() override
	{
		RemoveAllObjects();
		EXPECT_EQ(MissilePool.GetLiveCount(), 0u) << "every shot went back to its pool";
		CActiveWorldTest::TearDown();
	}

	/** An ammunition definition with @p words on top of an empty missile record. */
	i32 DefineAmmo(const char* name, std::initializer_list<std::pair<i32, i32>> words)
	{
		i32 values[36] = {};
		values[0] = 0x10401;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[CWeapon::eAmmoWordShownRocket] = -1;
		values[35] = -1;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		return ParameterDatabase.AddRecord(AmmoTable, name, values, 36, "TestModel");
	}

	/**
	 * A weapon definition of @p kind: turn and elevation speed 8 and 4, tolerances 4, one barrel, range 4 cells,
	 * reload 20 ticks, finite ammunition, capacity 10, view range 3 blocks, the shell as default ammunition; @p words
	 * on top.
	 */
	i32 DefineWeapon(const char* name, i32 kind, std::initializer_list<std::pair<i32, i32>> words = {})
	{
		i32 values[37] = {};
		values[0] = 0x102;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[CWeapon::eWordViewRange] = 3;
		values[CWeapon::eWordTurnSpeed] = 8;
		values[CWeapon::eWordElevationSpeed] = 4;
		values[CWeapon::eWordTurnTolerance] = 4;
		values[CWeapon::eWordElevationTolerance] = 4;
		values[CWeapon::eWordBarrels] = 1;
		values[CWeapon::eWordDefaultAmmo] = shellId;
		values[CWeapon::eWordKind] = kind;
		values[CWeapon::eWordRange] = 4;
		values[CWeapon::eWordReloadTime] = 20;
		values[CWeapon::eWordFiniteAmmo] = 1;
		values[CWeapon::eWordCapacity] = 10;
		values[CWeapon::eWordMuzzleEffect] = -1;
		for (const auto& [index, value] : words)
		{
			values[index] = value;
		}
		return ParameterDatabase.AddRecord(WeaponTable, name, values, 37, "TestModel");
	}

	/** A building definition (kind 0, hit points 100) whose first part slot carries weapon @p weapon. */
	i32 DefineTower(const char* name, i32 weapon)
	{
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		for (i32 i = 27; i < 31; ++i)
		{
			values[i] = 1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordFirstPartDefinition] = weapon;
		return ParameterDatabase.AddRecord(0x58, name, values, 82, "TestModel");
	}

	/** A weapon of @p definition mounted in the first free slot of @p owner and set up (no ammunition is researched: it
	 * waits in eNoAmmo). Not counted for the caller. */
	CWeapon* Mount(CActive* owner, i32 definition)
	{
		CWorldObject* part = CWorldObject::CreateObjectForDefinition(definition);
		EXPECT_NE(part, nullptr);
		CWeapon* weapon = dynamic_cast<CWeapon*>(part);
		EXPECT_NE(weapon, nullptr);
		EXPECT_EQ(owner->AttachPart(part, -1, 0), 1);
		part->Release();
		weapon->Setup(-1);
		return weapon;
	}

	/** A unit of player @p player standing at cell (@p x, @p y): placed, and its cell marked as the movement code
	 * marks it, so that lines of fire meet it. */
	template <class T = CActive>
	T* MakeTarget(i32 player, i32 x, i32 y)
	{
		T* unit = MakeActive<T>(unitDefinition, player, x, y);
		unit->AddVisibility(0xFFFF);
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0);
		return unit;
	}

	/** Runs @p ticks updates of @p weapon. */
	static void Run(CWeapon* weapon, i32 ticks)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			weapon->Update(0);
		}
	}
};
