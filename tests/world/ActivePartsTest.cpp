/*
 * Checks what an active object carries: parts with their sub-parts, cargo, shield generators,
 * ammunition and mines, and what it costs to change them. SetUp writes small part, ammunition and
 * shield records into ParameterDatabase; parts are then created from these ids and attached,
 * bought or upgraded through the unit. Prices come out of the owner's money, and what may be
 * bought or refilled depends on the player's researched technology. The tests therefore check
 * money, statistics and the listener's events along with the parts. The last tests cover
 * regeneration, base temperature and single repair steps.
 */
#include "ActiveFixture.h"
#include "objects/AttachedObject.h"
#include "objects/PartExchange.h"
#include "objects/Weapon.h"
#include "units/Sapper.h"

namespace
{
// Holds the ids of the records that SetUp creates anew for each test. The prices, ranges and masks
// written there are the source of the numbers the tests expect.
class CActivePartsTest : public CActiveWorldTest
{
protected:
	// Table numbers under which the records are filed. Guns and rockets have tables of their own,
	// so a record counts as a newer version only within its table.
	static constexpr u16 PartTable = 0x50;
	static constexpr u16 SubPartTable = 0x51;
	static constexpr u16 ShieldTable = 0x52;
	static constexpr u16 AmmoTable = 0x53;

	i32 weaponIds[3] = {}; ///< versions 0..2 of the weapon
	i32 rocketIds[2] = {}; ///< versions 0..1 of a sub-part weapon
	i32 shieldIds[3] = {}; ///< versions 0..2 of the shield generator
	i32 turretId = -1;     ///< a part that is not a weapon
	i32 ammoId = -1;
	i32 shieldedDefinition = -1;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		// Part records: word 0 class, 4 price, 15 the mask a carrier must match, 16 the mask of sub-parts it carries,
		// 28 the firing range in cells.
		for (i32 version = 0; version < 3; ++version)
		{
			i32 words[40] = {};
			words[0] = 0x102;
			// Prices 100, 200 and 300, and further down ranges of 5, 6 and 7 cells, for versions 0
			// to 2.
			words[4] = 100 * (version + 1);
			words[7] = -1;
			words[11] = -1;
			words[13] = -1;
			words[15] = 0x2;
			// With the two masks a gun asks for 0x2 in its carrier and itself takes sub-parts that
			// ask for 0x4, as the rockets do.
			words[16] = 0x4;
			words[28] = 5 + version;
			weaponIds[version] = ParameterDatabase.AddRecord(PartTable, ("Gun" + std::to_string(version)).c_str(),
															 words, 40, "TestModel");
		}
		for (i32 version = 0; version < 2; ++version)
		{
			i32 words[40] = {};
			words[0] = 0x102;
			// Both rocket versions cost the same, so an upgrade is charged on the price of the new
			// version, not on a difference.
			words[4] = 60;
			words[7] = -1;
			words[11] = -1;
			words[13] = -1;
			words[15] = 0x4;
			words[28] = 9 + version;
			rocketIds[version] = ParameterDatabase.AddRecord(SubPartTable, ("Rocket" + std::to_string(version)).c_str(),
															 words, 40, "TestModel");
		}
		{
			i32 words[40] = {};
			// Class 0x2, where the guns and rockets have 0x102, makes this a part that does not
			// count as a weapon.
			words[0] = 0x2;
			words[4] = 50;
			words[7] = -1;
			words[11] = -1;
			words[13] = -1;
			words[16] = 0x8; // rockets (mask 0x4) do not fit on it
			turretId = ParameterDatabase.AddRecord(0x54, "Turret", words, 40, "TestModel");
			// The ammunition record reuses the turret's array, so words that are not overwritten,
			// such as the 50 in word 4, carry over.
			words[0] = 0;
			// The cells that this ammunition adds to the range of the weapon firing it.
			words[29] = 3;
			ammoId = ParameterDatabase.AddRecord(AmmoTable, "Shells", words, 40, "");
		}
		// Shield generators: word 0 price, word 1 points, word 2 period.
		for (i32 version = 0; version < 3; ++version)
		{
			// Versions 0 to 2 cost 200, 300 and 400, give 50, 100 and 150 points and have periods
			// 4, 5 and 6.
			const i32 words[3] = {200 + 100 * version, 50 * (version + 1), 4 + version};
			shieldIds[version] =
				ParameterDatabase.AddRecord(ShieldTable, ("Shield" + std::to_string(version)).c_str(), words, 3, "");
		}
		// The kinds by which the player's technology files what research unlocks.
		ParameterDatabase.tables[PartTable].kind = 2;
		ParameterDatabase.tables[SubPartTable].kind = 2;
		ParameterDatabase.tables[AmmoTable].kind = 3;
		ParameterDatabase.tables[ShieldTable].kind = 7;
		CActiveDefinition definition;
		// The definition names version 0 and allows up to version 1. Version 2 exists but lies
		// above the limit, which the research test depends on.
		definition.shieldTable = shieldIds[0];
		definition.shieldMaxVersion = 1;
		shieldedDefinition = Define("Shielded", definition);
	}

	// The caller owns one reference to the new part and has to release it, also after attaching
	// the part.
	CWorldObject* MakePart(i32 id)
	{
		CWorldObject* part = CWorldObject::CreateObjectForDefinition(id);
		EXPECT_NE(part, nullptr);
		return part;
	}

	/** Attaches a new part of @p id (and a sub-part of @p subId when not -1) in @p slot of @p object. */
	void Equip(CActive* object, i32 slot, i32 id, i32 subId = -1)
	{
		CWorldObject* part = MakePart(id);
		// A failed ASSERT leaves only this helper; the calling test goes on.
		ASSERT_EQ(object->AttachPart(part, slot, 0), 1);
		// The object holds its own reference from here on, so the part lives as long as it stays
		// attached.
		part->Release();
		if (subId != -1)
		{
			CWorldObject* sub = MakePart(subId);
			ASSERT_EQ(object->AttachPart(sub, slot, 1), 1);
			sub->Release();
		}
	}
};

// Slots 0, 1 and 3 are closed in the definition, which leaves slot 2. A slot of -1 asks AttachPart
// to find a free allowed one.
TEST_F(CActivePartsTest, AttachPartFollowsTheDefinitionSlots)
{
	CActiveDefinition definition;
	definition.slots[0] = 0;
	definition.slots[1] = 0;
	definition.slots[3] = 0;
	CActive* unit = MakeActive(Define("OneSlot", definition), 0, 10, 10);
	CWorldObject* turret = MakePart(turretId);
	CWorldObject* gun = MakePart(weaponIds[0]);
	EXPECT_EQ(unit->AttachPart(gun, 1, 1), 0) << "no part to carry a sub-part";
	EXPECT_EQ(unit->GetPart(1), nullptr);
	EXPECT_EQ(unit->AttachPart(turret, -1, 0), 1);
	EXPECT_EQ(unit->GetPart(2), turret) << "the first slot the definition allows";
	EXPECT_EQ(turret->carrier, unit);
	EXPECT_EQ(unit->AttachPart(gun, -1, 0), 0) << "no allowed slot left";
	EXPECT_EQ(unit->AttachPart(gun, 4, 0), 0);
	EXPECT_EQ(unit->AttachPart(gun, 2, 0), 0) << "an occupied slot";
	// The turret alone does not arm the unit; the bit comes with the gun, even though the gun is
	// only a sub-part.
	EXPECT_EQ(unit->roleFlags & CActive::eRoleArmed, 0);
	EXPECT_EQ(unit->AttachPart(gun, 2, 1), 1) << "as the sub-part of the turret";
	EXPECT_EQ(turret->GetPart(0), gun);
	EXPECT_EQ(unit->roleFlags & CActive::eRoleArmed, CActive::eRoleArmed);
	// Slots are numbered in pairs: slot 2 gives 2 * 2 = 4 for the part and 5 for its sub-part.
	EXPECT_EQ(unit->FindPartSlot(turret), 4);
	EXPECT_EQ(unit->FindPartSlot(gun), 5);
	EXPECT_EQ(unit->FindPartSlot(unit), -1);
	EXPECT_EQ(unit->DetachPart(gun, -1), 0) << "a sub-part is not in a slot of the unit";
	EXPECT_EQ(unit->DetachPart(turret, -1), 1);
	EXPECT_EQ(unit->GetPart(2), nullptr);
	EXPECT_EQ(turret->carrier, nullptr);
	EXPECT_EQ(unit->roleFlags & CActive::eRoleArmed, CActive::eRoleArmed) << "the armed bit stays";
	// These are the test's own references from MakePart; attaching did not use them up.
	turret->Release();
	gun->Release();
}

// There are four cargo slots, filled from 0 when -1 is passed, so the fifth box is refused and box
// 3 sits in slot 3.
TEST_F(CActivePartsTest, CargoSlots)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CWorldObject* boxes[5];
	for (CWorldObject*& box : boxes)
	{
		box = MakePart(turretId);
	}
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(unit->AttachCargo(boxes[i], -1), 1);
	}
	EXPECT_EQ(unit->AttachCargo(boxes[4], -1), 0);
	EXPECT_EQ(unit->DetachCargo(boxes[3], -1), 1);
	EXPECT_EQ(unit->GetCargo(3), nullptr);
	EXPECT_EQ(unit->DetachCargo(boxes[3], 3), 0);
	EXPECT_EQ(unit->DetachAllCargo(-1), 1);
	for (CWorldObject* box : boxes)
	{
		EXPECT_EQ(box->carrier, nullptr);
		// Back to the reference from MakePart: detaching gave up the one that attaching took, and
		// the refused fifth box never gained one.
		EXPECT_EQ(box->refCount, 1);
		box->Release();
	}
}

// Fire range is the highest among the weapons, fire power is their sum, and sub-parts count in
// both.
TEST_F(CActivePartsTest, WeaponQuestions)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	EXPECT_EQ(unit->GetFireRange(), -1);
	EXPECT_EQ(unit->GetFirePower(), -1);
	// The rocket asks for 0x4 and the turret offers 0x8, yet AttachPart accepts it. The masks
	// matter when ExchangePart moves a sub-part over, not here.
	Equip(unit, 1, turretId, rocketIds[0]);
	EXPECT_EQ(unit->GetFireRange(), 9) << "a weapon carried as a sub-part counts";
	// This gun reaches 7 cells, less than the rocket's 9, so the answer stays the same.
	Equip(unit, 0, weaponIds[2]);
	EXPECT_EQ(unit->GetFireRange(), 9);
	// Level 4 adds 4 cells: 9 + 4 = 13.
	unit->experienceLevel = 4;
	EXPECT_EQ(unit->GetFireRange(), 13) << "plus the experience fire range";

	CWeapon* gun = static_cast<CWeapon*>(unit->GetPart(0));
	CWeapon* rocket = static_cast<CWeapon*>(unit->GetPart(1)->GetPart(0));
	gun->firePower = 30;
	rocket->firePower = 12;
	EXPECT_EQ(unit->GetFirePower(), 42);
	// Neither type 1 nor type 9 counts as usable. One weapon of type 3 is enough to change the
	// answer.
	gun->cannonType = 1;
	rocket->cannonType = 9;
	EXPECT_EQ(unit->HasUsableWeapon(), 0);
	rocket->cannonType = 3;
	EXPECT_EQ(unit->HasUsableWeapon(), 1);
	EXPECT_EQ(unit->HasWeaponPart(), 0);
	EXPECT_EQ(unit->NeedsAmmo(), 0);
	// Without this flag HasWeaponPart and NeedsAmmo pass over the weapon. With it, 8 of 8 rounds
	// need nothing and 3 of 8 do.
	rocket->weaponFlags = CWeapon::eWeaponSupplied;
	rocket->maxAmmo = 8;
	rocket->ammoCount = 8;
	EXPECT_EQ(unit->HasWeaponPart(), 1);
	EXPECT_EQ(unit->NeedsAmmo(), 0);
	rocket->ammoCount = 3;
	EXPECT_EQ(unit->NeedsAmmo(), 1);
	EXPECT_EQ(unit->GetAmmo(), 3) << "the turret answers the rounds of the rocket it carries";
}

// A sapper's mines take the place of weapon ammunition: they make HasWeaponPart and NeedsAmmo
// answer 1 without a part attached, and one refill raises the count from 0 to the maximum of 6.
TEST_F(CActivePartsTest, SapperMines)
{
	CActiveDefinition definition;
	definition.classId = 0x8c00101;
	CSapper* sapper = MakeActive<CSapper>(Define("Sapper", definition), 0, 10, 10);
	EXPECT_EQ(sapper->roleFlags & CActive::eRoleSapper, CActive::eRoleSapper);
	sapper->maxMines = 6;
	sapper->mineKind = 77;
	EXPECT_EQ(sapper->HasWeaponPart(), 1);
	EXPECT_EQ(sapper->NeedsAmmo(), 1);
	EXPECT_EQ(sapper->RegenerateAmmoInactive(), 0) << "no mines for self-reloading weapons";
	EXPECT_EQ(sapper->RegenerateAmmoActive(), 1);
	EXPECT_EQ(sapper->mineCount, 6);
	EXPECT_EQ(sapper->NeedsAmmo(), 0);
	EXPECT_EQ(sapper->RegenerateAmmo(), 0);
}

// The player pays the new price minus the fitted one. Going from version 0 to 1 costs 300 - 200 =
// 100, and from 2 to 0 it is 200 - 400 = -200, which is paid back. Removing with -1 gives nothing
// back. Each purchase adds one to the statistic, even at no cost.
TEST_F(CActivePartsTest, ShieldPurchases)
{
	struct CCase
	{
		const char* name;
		i32 fitted;
		i32 bought;
		i32 moneyAfter;
		i32 spendingAfter;
		u16 maxShieldAfter;
		i32 changeKind;
	};
	const CCase cases[] = {
		{"a first generator costs its price", -1, 1, 700, 300, 100, 3},
		{"an upgrade costs the difference", 0, 1, 900, 100, 100, 3},
		{"the fitted generator again costs 0", 1, 1, 1000, 0, 100, 3},
		{"a cheaper one gives the difference back", 2, 0, 1200, -200, 50, 3},
		{"removing is free", 1, -1, 1000, 0, 0, 3},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		levelPlayers[0]->money = 1000;
		levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades] = 0;
		listener.events.clear();
		CActive* unit = MakeActive(shieldedDefinition, 0, 10, 10);
		// Fits the generator without payment or event and, unlike a purchase, is used here with
		// version 2, above the definition's limit.
		unit->SetShieldGenerator(c.fitted);
		unit->BuyShieldGenerator(c.bought);
		EXPECT_EQ(levelPlayers[0]->money, c.moneyAfter);
		EXPECT_EQ(unit->upgradeSpending, c.spendingAfter);
		EXPECT_EQ(unit->GetMaxShield(), c.maxShieldAfter);
		EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades], 1);
		ASSERT_EQ(listener.events.size(), 1u);
		EXPECT_EQ(listener.events[0], (CTalkEvent{"changed", 0, c.changeKind, 0, false}));
	}
}

TEST_F(CActivePartsTest, ShieldPurchaseWithoutMoneyChangesNothing)
{
	levelPlayers[0]->money = 50;
	levelPlayers[0]->side = 1;
	CActive* unit = MakeActive(shieldedDefinition, 0, 10, 10);
	// The price is 200 against 50 in hand. A refusal plays the owner's no-money talk and still
	// sends a changed event, with kind 0 instead of 3.
	unit->BuyShieldGenerator(0);
	EXPECT_EQ(levelPlayers[0]->money, 50);
	EXPECT_EQ(unit->hasShield, 0);
	EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades], 0);
	const std::vector<CTalkEvent> expected = {{"player", 0, 5, 0, false}, {"changed", 0, 0, 0, false}};
	EXPECT_EQ(listener.events, expected);
}

TEST_F(CActivePartsTest, ShieldUpgradesFollowResearchAndTheDefinitionLimit)
{
	CActive* unit = MakeActive(shieldedDefinition, 0, 10, 10);
	EXPECT_EQ(unit->IsShieldUpgradeAvailable(), 0) << "nothing researched";
	// Only version 2 is researched, but that also opens the lower version 1, the highest this
	// definition allows.
	players[0]->technology.AddResearched(shieldIds[2]);
	EXPECT_EQ(unit->GetShieldUpgrade(), shieldIds[1]) << "research beyond the allowed version gives the highest";
	unit->SetShieldGenerator(1);
	EXPECT_EQ(unit->IsShieldUpgradeAvailable(), 0) << "the highest allowed version is fitted";
	EXPECT_EQ(unit->UpgradeShield(), -1);
	EXPECT_EQ(unit->UpgradeShieldGenerator(5), 0) << "free upgrades stop at the allowed version too";
	unit->SetShieldGenerator(0);
	// Fitting version 1 fills the shield at once to 50 * 2 = 100 points and sets the period to 4 +
	// 1 = 5.
	EXPECT_EQ(unit->UpgradeShieldGenerator(5), 1);
	EXPECT_EQ(unit->shieldGenerator, 1);
	EXPECT_EQ(unit->GetShield(), 100);
	EXPECT_EQ(unit->shieldPeriod, 5);
}

TEST_F(CActivePartsTest, ExchangeOfASubPartForAnEmptySlotTakesNoMoney)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	levelPlayers[0]->money = 1000;
	// Flag 2 asks for a sub-part in slot 1, where no part is fitted.
	unit->ExchangePart(2, 1, rocketIds[0], -1);
	EXPECT_EQ(levelPlayers[0]->money, 1000) << "nothing to mount the sub-part on: refused before paying";
	EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::eSpentTotal], 0);
	EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades], 0);
	EXPECT_EQ(unit->GetPart(1), nullptr);
}

// A newer version from the same table costs half its price: 200 / 2 = 100 for Gun1. A part of
// another table costs the full price, 50 for the turret. For both at once it is 300 / 2 + 60 / 2 =
// 180.
TEST_F(CActivePartsTest, ExchangePartPricesAndResults)
{
	struct CCase
	{
		const char* name;
		// Bit 1 exchanges the part and bit 2 the sub-part. With bit 2 alone, the first id names
		// the sub-part; with both, the second id does.
		i32 flags;
		i32 firstId;
		i32 secondId;
		i32 cost;
	};
	// The slot holds Gun0 carrying Rocket0; Gun1 costs 200, Gun2 300, Turret 50, Rocket1 60.
	const CCase cases[] = {
		{"a newer version of the part costs half", 1, 1, -1, 100},
		{"another part costs full price", 1, -2, -1, 50},
		{"a newer sub-part costs half", 2, -3, -1, 30},
		{"both", 3, 2, -3, 150 + 30},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Turns a row's code into a record id: -2 is the turret, -3 the newer rocket, and 0 or
		// more a gun version. -1 must not come in here, as it would index before the array, so the
		// call below passes it on directly.
		auto id = [&](i32 code) { return code == -2 ? turretId : (code == -3 ? rocketIds[1] : weaponIds[code]); };
		levelPlayers[0]->money = 1000;
		listener.events.clear();
		CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
		Equip(unit, 0, weaponIds[0], rocketIds[0]);
		// Cleared after equipping, so that finding the flag set later proves ExchangePart set it.
		unit->flags &= ~static_cast<u32>(CWorldObject::eFlagCommandsChanged);
		unit->ExchangePart(c.flags, 0, id(c.firstId), c.secondId == -1 ? -1 : id(c.secondId));
		EXPECT_EQ(levelPlayers[0]->money, 1000 - c.cost);
		EXPECT_EQ(levelPlayers[0]->statistics.words[CLevelPlayer::eSpentOnUnits], c.cost);
		EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades], 1);
		EXPECT_TRUE(unit->flags & CWorldObject::eFlagCommandsChanged);
		ASSERT_NE(unit->GetPart(0), nullptr);
		if (c.flags & 1)
		{
			EXPECT_EQ(unit->GetPart(0)->definitionId, id(c.firstId));
		}
		if (c.flags == 1)
		{
			// The old sub-part moves over only when it fits the new part: rockets fit guns, not the turret.
			EXPECT_EQ(unit->GetPart(0)->GetPart(0) != nullptr, c.firstId != -2);
		}
		if (c.flags & 2)
		{
			ASSERT_NE(unit->GetPart(0)->GetPart(0), nullptr);
			EXPECT_EQ(unit->GetPart(0)->GetPart(0)->definitionId, rocketIds[1]);
		}
		EXPECT_EQ(listener.events.back(), (CTalkEvent{"changed", 0, 2, 0, false}));
		// The statistics belong to the player and add up, so they go back to 0 for the next row's
		// new unit.
		levelPlayers[0]->statistics.words[CLevelPlayer::eSpentOnUnits] = 0;
		levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades] = 0;
	}
}

// Only Gun2 is researched, so the upgrade goes straight from version 0 to 2. It costs 300 / 2 for
// the gun and 60 / 2 for the rocket and counts as one part upgrade in the statistics.
TEST_F(CActivePartsTest, UpgradeAllWeaponsKeepsAmmunitionAndMode)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	Equip(unit, 0, weaponIds[0], rocketIds[0]);
	CWeapon* gun = static_cast<CWeapon*>(unit->GetPart(0));
	CWeapon* rocket = static_cast<CWeapon*>(gun->GetPart(0));
	gun->ammoCount = 17;
	gun->maxAmmo = 40;
	gun->mode = 2;
	rocket->ammoCount = 5;
	rocket->maxAmmo = 40;
	rocket->mode = 3;
	players[0]->technology.AddResearched(weaponIds[2]);
	players[0]->technology.AddResearched(rocketIds[1]);
	EXPECT_EQ(unit->ArePartUpgradesAvailable(), 1);
	levelPlayers[0]->money = 1000;
	unit->UpgradeAllWeapons();
	EXPECT_EQ(levelPlayers[0]->money, 1000 - 150 - 30) << "half price each";
	// The weapons were replaced by new objects, so they are fetched again; the old pointers must
	// not be used after the upgrade.
	CWeapon* newGun = static_cast<CWeapon*>(unit->GetPart(0));
	ASSERT_NE(newGun, nullptr);
	EXPECT_EQ(newGun->definitionId, weaponIds[2]);
	CWeapon* newRocket = static_cast<CWeapon*>(newGun->GetPart(0));
	ASSERT_NE(newRocket, nullptr);
	EXPECT_EQ(newRocket->definitionId, rocketIds[1]);
	// The new weapons have no maximum yet: the count is what was taken over.
	EXPECT_EQ(newGun->ammoCount, 17);
	EXPECT_EQ(newGun->mode, 2);
	EXPECT_EQ(newRocket->ammoCount, 5);
	EXPECT_EQ(newRocket->mode, 3);
	EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::ePartUpgrades], 1);
	EXPECT_EQ(unit->ArePartUpgradesAvailable(), 0);
}

TEST_F(CActivePartsTest, UpgradeAllWeaponsWithoutMoneyReplacesNothing)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	Equip(unit, 0, weaponIds[0]);
	players[0]->technology.AddResearched(weaponIds[1]);
	// One short of the 100 that half the price of Gun1 comes to.
	levelPlayers[0]->money = 99;
	levelPlayers[0]->side = 2;
	CWorldObject* before = unit->GetPart(0);
	unit->UpgradeAllWeapons();
	EXPECT_EQ(unit->GetPart(0), before);
	EXPECT_EQ(levelPlayers[0]->money, 99);
	const std::vector<CTalkEvent> expected = {{"player", 0, 4, 0, false}};
	EXPECT_EQ(listener.events, expected);
}

// The rows share one unit and depend on their order: a row that damages something expects 1, and
// the row after it, with nothing prepared, expects 0 because the damage has just been repaired.
TEST_F(CActivePartsTest, Regeneration)
{
	CActive* unit = MakeActive(shieldedDefinition, 0, 10, 10);
	unit->SetShieldGenerator(0);
	struct CCase
	{
		const char* name;
		i32 (CActive::*operation)();
		void (*prepare)(CActive*);
		i32 answer;
	};
	const CCase cases[] = {
		{"hit points", &CActive::RegenerateHP, [](CActive* u) { u->hitPoints = 10; }, 1},
		{"full hit points", &CActive::RegenerateHP, [](CActive*) {}, 0},
		{"temperature while cooling", &CActive::RegenerateTemperature,
		 [](CActive* u)
		 {
			 u->temperature = 90;
			 u->coolingCountdown = 3;
		 },
		 1},
		{"temperature at rest", &CActive::RegenerateTemperature, [](CActive*) {}, 0},
		{"electronics", &CActive::RegenerateElectronics,
		 [](CActive* u)
		 {
			 // The counter is set before Disable; regeneration has to clear both the counter and
			 // the disabled flag.
			 u->disabledCounter = 500;
			 u->Disable();
		 },
		 1},
		{"clean electronics", &CActive::RegenerateElectronics, [](CActive*) {}, 0},
		{"regenerating shield", &CActive::RegenerateShield,
		 [](CActive* u)
		 {
			 u->shield = 3;
			 u->shieldCountdown = 2;
		 },
		 1},
		{"full shield", &CActive::RegenerateShield, [](CActive*) {}, 0},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		c.prepare(unit);
		EXPECT_EQ((unit->*c.operation)(), c.answer);
	}
	EXPECT_EQ(unit->hitPoints, 100);
	EXPECT_EQ(unit->temperature, unit->baseTemperature);
	EXPECT_EQ(unit->disabledCounter, 0);
	EXPECT_FALSE(unit->flags & CWorldObject::eFlagDisabled);
	// The full 50 points of generator version 0.
	EXPECT_EQ(unit->shield, 50);
}

TEST_F(CActivePartsTest, BaseTemperatureAtSetUpFollowsTheOwnersLevel)
{
	// A capacity of 345 makes the base temperature the ambient one plus 45.
	CActiveDefinition hot;
	hot.capacity = 345;
	const i32 definition = Define("Hot", hot);
	// The ambient temperature plus 45 in each row: -45 gives 0, 55 gives 100, and 300 gives 345,
	// the capacity itself.
	const struct
	{
		i32 ambient;
		u16 owned;
	} cases[] = {{-45, 0}, {0, 45}, {55, 100}, {300, 345}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.ambient);
		// Set before the object is made, because the base temperature is worked out at set-up from
		// the level of its owner.
		map->temperature = c.ambient;
		const CActive* owned = MakeActive(definition, 0, 4, 4, 0, false);
		EXPECT_EQ(owned->baseTemperature, c.owned);
		EXPECT_EQ(owned->temperature, c.owned);
		const CActive* ownerless = MakeActive(definition, -1, 4, 4, 0, false);
		EXPECT_EQ(ownerless->baseTemperature, 45) << "without an owner there is no level: ambient 0";
	}
}

// Two refills share the work by the supplied flag: RegenerateAmmoInactive fills weapons without
// it, here the rocket, and RegenerateAmmoActive those with it, here the gun. Neither fills
// anything before the ammunition record is researched.
TEST_F(CActivePartsTest, RefillUsesResearchedAmmunition)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	Equip(unit, 0, weaponIds[0], rocketIds[0]);
	CWeapon* gun = static_cast<CWeapon*>(unit->GetPart(0));
	CWeapon* rocket = static_cast<CWeapon*>(gun->GetPart(0));
	gun->maxAmmo = 10;
	gun->ammoRecord = ammoId;
	gun->weaponFlags = CWeapon::eWeaponSupplied;
	rocket->maxAmmo = 4;
	rocket->ammoRecord = ammoId;
	EXPECT_EQ(unit->RegenerateAmmo(), 0) << "no ammunition researched";
	players[0]->technology.AddResearched(ammoId);
	EXPECT_EQ(unit->RegenerateAmmoInactive(), 1);
	EXPECT_EQ(gun->ammoCount, 0);
	EXPECT_EQ(rocket->ammoCount, 4);
	EXPECT_EQ(unit->RegenerateAmmoActive(), 1);
	EXPECT_EQ(gun->ammoCount, 10);
	EXPECT_EQ(unit->RegenerateAmmo(), 0) << "everything full";
	// Gun0 reaches 5 cells and the ammunition adds 3, at 256 units to a cell: 8 * 256 = 2048.
	EXPECT_EQ(gun->GetFiringRange(), (5 + 3) * 256) << "the ammunition's range is added";
}

// One step either heals 30 hit points or takes 40 off the electronics counter; the last argument
// picks which comes first. Healing stops at 100, so 90 + 30 gives 100, and an unhurt unit has its
// electronics treated instead. 80 - 40 = 40 is low enough to answer 1, while 200 - 40 = 160 is
// not.
TEST_F(CActivePartsTest, RepairStep)
{
	struct CCase
	{
		const char* name;
		u16 hitPoints;
		u16 counter;
		i32 hitPointsFirst;
		u16 hitPointsAfter;
		u16 counterAfter;
		i32 answer;
	};
	// Threshold 100: repaired when unhurt and the counter is at most 50.
	const CCase cases[] = {
		{"hit points first", 50, 80, 1, 80, 80, 0},
		{"electronics first", 50, 80, 0, 50, 40, 0},
		{"unhurt: electronics down to half the threshold", 100, 80, 1, 100, 40, 1},
		{"still jammed above half", 100, 200, 1, 100, 160, 0},
		{"healing to full", 90, 0, 1, 100, 0, 1},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
		unit->hitPoints = c.hitPoints;
		unit->disabledCounter = c.counter;
		unit->Disable();
		EXPECT_EQ(unit->RepairStep(30, 40, c.hitPointsFirst), c.answer);
		EXPECT_EQ(unit->hitPoints, c.hitPointsAfter);
		EXPECT_EQ(unit->disabledCounter, c.counterAfter);
	}
}
} // namespace
