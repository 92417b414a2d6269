/*
 * Checks the sample parameter set from two sides: single weapon records with their ammunition, and
 * the totals of unit designs built from them. Each test loads the sample first, because names are
 * looked up in ParameterDatabase and the ids found there feed GetWeaponValues and
 * CalcDesignValues. Expected design totals are computed from the single weapons' values, so new
 * numbers in the sample do not break them as long as the adding rules hold.
 */
#include "../game/ParameterFixture.h"
#include "objects/Weapon.h"
#include "world/UnitDesign.h"

#include <algorithm>

namespace
{
class CWeaponSampleTest : public CParameterFixture
{
};
} // namespace

TEST_F(CWeaponSampleTest, SampleWeaponsCoverEveryFireGroup)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	// One row for each fire group; in the sample the ammunition's flight type equals the weapon's
	// kind, and kinds 1 and 3 fire beams.
	const struct
	{
		const char* name;
		i32 kind;
		i32 flightType; ///< of its ammunition
		i32 roundsPerSalvo;
		bool beam;
	} weapons[] = {
		{"MachineGun", 4, 4, 2, false}, {"HeavyCannon", 5, 5, 1, false},    {"RocketLauncher", 6, 6, 2, false},
		{"Laser", 1, 1, 1, true},       {"ElectricEmitter", 3, 3, 1, true},
	};
	for (const auto& w : weapons)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(w.name);
		ASSERT_NE(id, -1) << w.name;
		const CParameterRecord* weapon = GetDefinitionRecord(id);
		ASSERT_NE(weapon, nullptr);
		EXPECT_EQ(weapon->GetWord(0), 0x102) << w.name;
		EXPECT_EQ(weapon->GetWord(CWeapon::eWordKind), w.kind) << w.name;
		EXPECT_EQ(
			CWeapon::RoundsPerSalvoOf(weapon->GetWord(CWeapon::eWordSalvoRule), weapon->GetWord(CWeapon::eWordBarrels)),
			w.roundsPerSalvo)
			<< w.name;
		const CParameterRecord* ammo = GetDefinitionRecord(weapon->GetWord(CWeapon::eWordDefaultAmmo));
		ASSERT_NE(ammo, nullptr) << w.name << ": its ammunition resolves";
		EXPECT_EQ(ammo->GetWord(0), 0x10401) << w.name;
		EXPECT_EQ(ammo->GetWord(21), w.flightType) << w.name;
		EXPECT_EQ(ammo->GetWord(CWeapon::eAmmoWordBeamLifetime) > 0, w.beam) << w.name << ": beams last a while";
		i32 firepower = 0, range = 0, antiAir = 0, capacity = 0;
		ASSERT_EQ(GetWeaponValues(id, firepower, range, antiAir, capacity), 1);
		EXPECT_GT(firepower, 0) << w.name;
		// The reach is split between two records, so a change to either the weapon or its
		// ammunition moves the total.
		EXPECT_EQ(range, weapon->GetWord(CWeapon::eWordRange) + ammo->GetWord(CWeapon::eAmmoWordRange));
		EXPECT_GE(capacity, w.roundsPerSalvo) << w.name << ": holds at least one salvo";

		// The tower is found by name: MachineGun needs a record called MachineGunTower whose word
		// 35 holds the weapon's id.
		const i32 tower = ParameterDatabase.FindRecordIdByName((std::string(w.name) + "Tower").c_str());
		ASSERT_NE(tower, -1) << w.name;
		EXPECT_EQ(GetDefinitionRecord(tower)->GetWord(35), id) << w.name << ": the tower carries it";
	}
	i32 firepower = 0, range = 0, antiAir = 0, capacity = 0;
	// An id without a record answers 0, and firepower becomes -1 instead of keeping the 0 set
	// above.
	EXPECT_EQ(GetWeaponValues(-1, firepower, range, antiAir, capacity), 0);
	EXPECT_EQ(firepower, -1);
}

TEST_F(CWeaponSampleTest, DesignValuesAddTheWeaponsOfEverySlot)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
	const auto id = [](const char* name) { return ParameterDatabase.FindRecordIdByName(name); };
	struct SValues
	{
		i32 firepower, range, antiAir, count;
	};
	const auto weapon = [&](const char* name)
	{
		SValues v{};
		EXPECT_EQ(GetWeaponValues(id(name), v.firepower, v.range, v.antiAir, v.count), 1) << name;
		return v;
	};
	const SValues gun = weapon("MachineGun");
	const SValues cannon = weapon("HeavyCannon");
	const SValues laser = weapon("Laser");
	// A null chassis name becomes id -1; the listed slots are filled in order from index 0.
	const auto design = [&](const char* chassis, std::initializer_list<std::pair<i32, i32>> slots)
	{
		CUnitDesign d;
		d.chassis = chassis ? id(chassis) : -1;
		i32 i = 0;
		for (const auto& [part, subPart] : slots)
		{
			d.slots[i++] = CUnitDesignSlot{part, subPart};
		}
		SValues v{};
		CalcDesignValues(d, v.firepower, v.range, v.antiAir, v.count);
		return v;
	};
	const auto expectValues = [](const SValues& v, const SValues& expected, const char* what)
	{
		EXPECT_EQ(v.firepower, expected.firepower) << what;
		EXPECT_EQ(v.range, expected.range) << what;
		EXPECT_EQ(v.antiAir, expected.antiAir) << what;
		EXPECT_EQ(v.count, expected.count) << what;
	};
	// All four values are -1 when a design has no result: without a chassis even the machine gun
	// in its slot does not count.
	expectValues(design(nullptr, {{id("MachineGun"), -1}}), {-1, -1, -1, -1}, "no chassis");
	expectValues(design("RIR_Tank0", {}), {-1, -1, -1, -1}, "no weapon");
	expectValues(design("RIR_Tank0", {{id("MachineGun"), -1}, {id("HeavyCannon"), -1}}),
				 {gun.firepower + cannon.firepower, std::max(gun.range, cannon.range),
				  std::max(gun.antiAir, cannon.antiAir), gun.count + cannon.count},
				 "two weapons add their firepower and rounds");
	// A slot without part is skipped with its sub-part; a weapon as sub-part counts with its greater firepower.
	expectValues(design("RIR_Tank0", {{-1, id("HeavyCannon")}, {id("MachineGun"), id("Laser")}}),
				 {std::max(gun.firepower, laser.firepower), std::max(gun.range, laser.range),
				  std::max(gun.antiAir, laser.antiAir), gun.count + laser.count},
				 "a weapon in a sub-part socket");
	// With no weapon the first three values stay -1, but the count still reports the 6 mines.
	expectValues(design("RIR_Sapper", {}), {-1, -1, -1, 6}, "a sapper carries its mines");
}
