#include "../game/ParameterFixture.h"
#include "objects/Weapon.h"

namespace
{
class CWeaponSampleTest : public CParameterFixture
{
};
} // namespace

TEST_F(CWeaponSampleTest, SampleWeaponsCoverEveryFireGroup)
{
	ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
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
		ASSERT_EQ(GetWeaponRatings(id, firepower, range, antiAir, capacity), 1);
		EXPECT_GT(firepower, 0) << w.name;
		EXPECT_EQ(range, weapon->GetWord(CWeapon::eWordRange) + ammo->GetWord(CWeapon::eAmmoWordRange));
		EXPECT_GE(capacity, w.roundsPerSalvo) << w.name << ": holds at least one salvo";

		const i32 tower = ParameterDatabase.FindRecordIdByName((std::string(w.name) + "Tower").c_str());
		ASSERT_NE(tower, -1) << w.name;
		EXPECT_EQ(GetDefinitionRecord(tower)->GetWord(35), id) << w.name << ": the tower carries it";
	}
	i32 firepower = 0, range = 0, antiAir = 0, capacity = 0;
	EXPECT_EQ(GetWeaponRatings(-1, firepower, range, antiAir, capacity), 0);
	EXPECT_EQ(firepower, -1);
}
