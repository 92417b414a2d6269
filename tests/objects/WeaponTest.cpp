/*
 * Drives weapons mounted on a unit through orders, ammunition and states, and checks state,
 * target, round count and the notes left with the owner. The usual path is to define a weapon
 * record, mount it, load it with SetAmmo and then give a target; a weapon without rounds keeps the
 * target but waits in eNoAmmo. Some steps write state or counters directly to reach a situation
 * without running ticks. Player 0 owns the weapons, 1 is an ally, 2 an enemy and 3 neutral.
 */
#include "WeaponFixture.h"
#include "objects/PassiveObject.h"

#include <functional>
#include <string>

namespace
{
/** A unit that flies and has not landed. */
class CFlyingUnit : public CWeaponOwner
{
public:
	i32 IsFlying() override { return 1; }
};

class CWeaponTest : public CWeaponWorldTest
{
};
} // namespace

TEST_F(CWeaponTest, KindsDecideTurningElevationAndCannonType)
{
	struct SKind
	{
		i32 kind;
		bool turns, elevates, defensive;
		i32 cannonType;
	} kinds[] = {
		{1, true, true, false, 0},    {2, true, false, true, 1},     {3, true, true, false, 2},
		{4, true, true, false, 3},    {5, true, true, false, 4},     {6, true, true, false, 5},
		{7, true, false, false, 7},   {8, false, false, false, 8},   {9, true, true, true, 9},
		{10, true, false, false, 10}, {11, false, false, false, 11}, {12, true, true, false, 12},
		{13, true, true, false, 13},  {14, false, false, false, 14}, {0, false, true, false, 3},
	};
	for (const SKind& k : kinds)
	{
		CWeapon weapon;
		ASSERT_EQ(weapon.InitFromDefinition(DefineWeapon(("Kind" + std::to_string(k.kind)).c_str(), k.kind)), 1);
		EXPECT_EQ((weapon.weaponFlags & CWeapon::eWeaponTurns) != 0, k.turns) << "kind " << k.kind;
		EXPECT_EQ((weapon.weaponFlags & CWeapon::eWeaponElevates) != 0, k.elevates) << "kind " << k.kind;
		EXPECT_EQ((weapon.weaponFlags & CWeapon::eWeaponDefensive) != 0, k.defensive) << "kind " << k.kind;
		EXPECT_EQ(weapon.GetCannonType(), k.cannonType) << "kind " << k.kind;
		EXPECT_EQ(weapon.mode, CWeapon::eModeOnOrder);
		weapon.ReleaseReferences();
	}

	CWeapon launcher;
	ASSERT_EQ(launcher.InitFromDefinition(DefineWeapon("Launcher", 6, {{CWeapon::eWordLauncherKind, 1}})), 1);
	// Both bits are masked: launcher kind 1 shows rockets and also loses the elevation that kind 6
	// otherwise has.
	EXPECT_EQ(launcher.weaponFlags & (CWeapon::eWeaponShowsRockets | CWeapon::eWeaponElevates),
			  CWeapon::eWeaponShowsRockets);
	CWeapon fixed;
	ASSERT_EQ(fixed.InitFromDefinition(DefineWeapon("Fixed", 5, {{CWeapon::eWordLauncherKind, 2}})), 1);
	EXPECT_EQ(fixed.weaponFlags & CWeapon::eWeaponElevates, 0);
	CWeapon homing;
	const i32 homingAmmo = DefineAmmo("Homing", {{CWeapon::eAmmoWordVariant, 2}});
	ASSERT_EQ(homing.InitFromDefinition(DefineWeapon("Homing", 6)), 1);
	// Loaded before the question, because kind 6 answers 5 or 6 depending on its ammunition.
	homing.SetAmmo(homingAmmo, 1);
	EXPECT_EQ(homing.GetCannonType(), 6) << "a rocket whose ammunition is not of variant 1 is the auto rocket";
}

TEST_F(CWeaponTest, BarrelsAndSalvoRuleNeverGiveAnEmptySalvo)
{
	// Rule 1 fires all barrels, rule 2 half of them and rule 7 one: 3 barrels give 3 and 1 rounds
	// under rules 1 and 7, 4 give 2 under rule 2. Both results have a floor of 1, so -2 barrels
	// end as 1 and 1.
	struct SCase
	{
		i32 barrels, rule, expectedBarrels, expectedRounds;
	} cases[] = {
		{0, 1, 1, 1}, // no barrels: one, so that the barrel turn never divides by zero
		{1, 2, 1, 1}, // half of one barrel: one shot, not a free salvo
		{4, 2, 4, 2}, {3, 1, 3, 3}, {3, 7, 3, 1}, {-2, 2, 1, 1},
	};
	for (const SCase& c : cases)
	{
		CWeapon weapon;
		const i32 id = DefineWeapon(("Salvo" + std::to_string(c.barrels) + "_" + std::to_string(c.rule)).c_str(), 5,
									{{CWeapon::eWordBarrels, c.barrels}, {CWeapon::eWordSalvoRule, c.rule}});
		ASSERT_EQ(weapon.InitFromDefinition(id), 1);
		EXPECT_EQ(weapon.barrels, c.expectedBarrels) << c.barrels << " barrels, rule " << c.rule;
		EXPECT_EQ(weapon.ammoPerShot, c.expectedRounds) << c.barrels << " barrels, rule " << c.rule;
	}
}

TEST_F(CWeaponTest, AmmunitionTransitions)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 13, 10);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	EXPECT_EQ(gun->state, CWeapon::eNoAmmo) << "nothing researched: no ammunition";
	EXPECT_EQ(gun->ammoRecord, shellId);
	EXPECT_EQ(gun->GetWeaponFirePower(), 10) << "damage 10 a salvo, one salvo per 20 ticks: 10 a second";

	gun->SetTargetObject(enemy, -1, 0);
	EXPECT_EQ(gun->state, CWeapon::eNoAmmo) << "a target while short of ammunition waits";
	EXPECT_EQ(gun->target, enemy);
	gun->SetAmmo(shellId, 25);
	EXPECT_EQ(gun->ammoCount, 10) << "capped at the capacity";
	EXPECT_EQ(gun->state, CWeapon::eAiming) << "the waiting attack resumes without a new order";

	// Out of reach when the ammunition comes: the target is let go.
	CWeapon* other = Mount(MakeTarget<CWeaponOwner>(0, 40, 40), DefineWeapon("Gun2", 5));
	other->SetTargetObject(enemy, -1, 0);
	other->SetAmmo(shellId, 3);
	EXPECT_EQ(other->state, CWeapon::eIdle);
	EXPECT_EQ(other->target, nullptr);

	// The round count tells the owner when it runs short (capacity 10, one round a salvo).
	struct SCount
	{
		i32 count;
		const char* notes;
	} counts[] = {{0, "o"}, {5, "l"}, {6, ""}, {10, ""}};
	// The limit is half the capacity: 5 of 10 notes l, 6 nothing. An empty weapon notes o alone,
	// not both.
	for (const SCount& c : counts)
	{
		unit->notes.clear();
		gun->SetAmmoCount(c.count);
		EXPECT_EQ(unit->Notes(), c.notes) << c.count << " rounds";
	}

	CWeapon* launcher = Mount(unit, DefineWeapon("Launcher", 6, {{CWeapon::eWordLauncherKind, 1}}));
	launcher->SetAmmo(shellId, 10);
	EXPECT_EQ(launcher->ammoCount, 4) << "a launcher shows at most four rockets";
	EXPECT_EQ(launcher->GetAmmo(), 4);
}

TEST_F(CWeaponTest, OrdersAWeaponDoesNotFollow)
{
	CActive* enemy = MakeTarget(2, 13, 10);
	CActive* flyer = MakeTarget<CFlyingUnit>(2, 12, 12);
	// A null object stands for the weapon's own owner, which is made in the loop and cannot be
	// named here. The flyer row refuses just the object: a point in the same cell, (12, 12), is
	// taken.
	struct SOrder
	{
		const char* name;
		i32 kind;
		CWorldObject* object;
		i32 selector;
		bool taken;
		bool pointTaken;
	} orders[] = {
		{"defence laser", 2, enemy, 0, false, false},
		{"anti-rocket", 9, enemy, 0, false, false},
		{"ballistic rocket, selector -2", 7, enemy, -2, false, false},
		{"ballistic rocket", 7, enemy, 0, true, true},
		{"its own owner", 5, nullptr, 0, false, true},
		{"a flyer, ground weapon", 5, flyer, 0, false, true},
		{"an enemy", 5, enemy, 0, true, true},
	};
	for (const SOrder& o : orders)
	{
		CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
		CWeapon* weapon = Mount(unit, DefineWeapon(o.name, o.kind));
		weapon->SetAmmo(shellId, 10);
		weapon->SetTargetObject(o.object ? o.object : unit, -1, o.selector);
		EXPECT_EQ(weapon->target != nullptr, o.taken) << o.name;
		// Dropped first, so that pointTarget shows the answer to the point order alone.
		weapon->StopFiring();
		weapon->SetTargetPoint(12, 12, 0, -1, o.selector);
		EXPECT_EQ(weapon->pointTarget != 0, o.pointTaken) << o.name << ", a point";
	}

	CWeapon* antiAir =
		Mount(MakeTarget<CWeaponOwner>(0, 10, 10), DefineWeapon("AntiAir", 5, {{CWeapon::eWordAntiAir, 1}}));
	antiAir->SetAmmo(shellId, 10);
	antiAir->SetTargetObject(flyer, -1, 0);
	EXPECT_EQ(antiAir->target, flyer);
}

TEST_F(CWeaponTest, TargetAndModeTransitions)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 13, 10);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	gun->SetAmmo(shellId, 10);
	ASSERT_EQ(gun->state, CWeapon::eIdle);

	gun->SetTargetObject(enemy, 3, 0);
	EXPECT_EQ(gun->state, CWeapon::eAiming);
	EXPECT_EQ(gun->shotsLeft, 3);
	// Marks for the repeated order below, which must clear stateTicks but leave the aim point and
	// the 3 shots, although it asks for -1.
	gun->stateTicks = 50;
	gun->aimPoint.x = 1;
	gun->SetTargetObject(enemy, -1, 0);
	EXPECT_EQ(gun->stateTicks, 0) << "the same target again resets the give-up timer";
	EXPECT_EQ(gun->shotsLeft, 3) << "and nothing else";
	EXPECT_EQ(gun->aimPoint.x, 1);

	gun->SetMode(CWeapon::eModeOnOrder);
	EXPECT_EQ(gun->target, enemy) << "the current mode again changes nothing";
	// An attack under way ends in eCooling; the idle weapon further down goes straight to
	// eSearching, having no target to drop.
	gun->SetMode(CWeapon::eModeAuto);
	EXPECT_EQ(gun->target, nullptr) << "a new mode drops the target";
	EXPECT_EQ(gun->state, CWeapon::eCooling);
	EXPECT_EQ(gun->stateTicks, 40);

	gun->SetTargetPoint(14, 12, 0, 2, 0);
	EXPECT_EQ(gun->pointTarget, 1);
	// A cell is 256 units wide and the aim goes to its middle: 14 * 256 + 128 = 3712.
	EXPECT_EQ(gun->aimPoint.x, 14 * 256 + 128);
	EXPECT_EQ(gun->state, CWeapon::eAiming);
	gun->StopFiring();
	EXPECT_EQ(gun->state, CWeapon::eCooling);
	EXPECT_EQ(gun->pointTarget, 0);

	CWeapon* idle = Mount(unit, DefineWeapon("Idle", 5));
	idle->SetAmmo(shellId, 10);
	idle->SetMode(CWeapon::eModeAuto);
	EXPECT_EQ(idle->state, CWeapon::eSearching);
	EXPECT_EQ(idle->countdown, 40) << "a unit's weapon searches every 41 ticks";
	idle->SetMode(CWeapon::eModeOnOrder);
	EXPECT_EQ(idle->state, CWeapon::eIdle);

	// Finite ammunition short of a salvo: a target set while engaging cools down instead.
	gun->SetTargetObject(enemy, -1, 0);
	// Written directly, so that no setter reacts to the empty weapon before the new order does.
	gun->state = CWeapon::eEngaging;
	gun->ammoCount = 0;
	CActive* second = MakeTarget(2, 12, 11);
	gun->SetTargetObject(second, -1, 0);
	EXPECT_EQ(gun->state, CWeapon::eCooling);
}

TEST_F(CWeaponTest, AntiRocketTakesAnIncomingMissile)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CWeapon* defence = Mount(unit, DefineWeapon("AntiRocket", 9, {{CWeapon::eWordFiniteAmmo, 0}}));
	defence->SetAmmo(shellId, 10);
	CWorldObject* missile = CWorldObject::CreateObjectForDefinition(shellId);
	ASSERT_NE(missile, nullptr);
	defence->SetTargetObject(missile, -1, 0);
	EXPECT_EQ(defence->target, nullptr) << "it takes no orders";
	unit->TrackMissile(missile); // the announcement reaches the owner's parts
	EXPECT_EQ(defence->target, missile);
	EXPECT_EQ(defence->fireGeometry, 2);
	// The weapon lets go of the missile before the test gives up its own reference.
	defence->StopFiring();
	missile->Release();
}

TEST_F(CWeaponTest, ShotThatHitsAFriendEndsTheAttack)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CActive* enemy = MakeTarget(2, 13, 10);
	CActive* otherEnemy = MakeTarget(2, 12, 12);
	CActive* ally = MakeTarget(1, 11, 10);
	CActive* neutral = MakeTarget(3, 11, 11);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	gun->SetAmmo(shellId, 10);
	struct SHit
	{
		const char* name;
		CWorldObject* hit;
		bool ends;
	} hits[] = {{"another enemy", otherEnemy, false}, {"an ally", ally, true}, {"a neutral", neutral, true}};
	for (const SHit& h : hits)
	{
		unit->notes.clear();
		// Target and state are set again for each row, because a row that ended the attack left no
		// target and eCooling.
		gun->SetTargetObject(enemy, -1, 0);
		gun->state = CWeapon::eEngaging;
		// The first argument is the object the shot was aimed at: the ally in the first row, null
		// in the others. Neither is the current target, so even a hit on a friend changes nothing.
		gun->OnShotHitOther(otherEnemy == h.hit ? ally : nullptr, h.hit);
		EXPECT_EQ(gun->target, enemy) << h.name << ": not fired at the current target, ignored";
		// A shell fired at the enemy hits h.hit: its report goes through the owner to the weapon of its slot code.
		CMissile* shell = dynamic_cast<CMissile*>(CWorldObject::CreateObjectForDefinition(shellId));
		ASSERT_NE(shell, nullptr);
		// Launch gives the shell its owner and slot code, SetTarget the object aimed at. The hit
		// report needs them to find this gun and match its current target.
		shell->Launch(0, 0, unit, gun->slotCode, 0);
		shell->SetTarget(enemy, enemy->position, 0, 0);
		shell->HitObject(h.hit, h.hit->position);
		shell->Release();
		EXPECT_EQ(gun->target == nullptr, h.ends) << h.name;
		EXPECT_EQ(unit->Notes(), h.ends ? "e1" : "") << h.name;
		EXPECT_EQ(gun->state, h.ends ? CWeapon::eCooling : CWeapon::eEngaging) << h.name;
	}
}

TEST_F(CWeaponTest, DirectionsForScriptsInEighthsOfATurn)
{
	// A full turn is 256, with 0 toward smaller y, 64 toward greater x and 128 toward greater y;
	// answers are multiples of 32.
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CWeapon* gun = Mount(unit, DefineWeapon("Gun", 5));
	EXPECT_EQ(gun->GetDirectionToObject(MakeTarget(2, 13, 10)), 64);
	// Two cells in x and one in y lie about 19 past 64: 83 / 32 is 2.6, rounded to 3, and 3 * 32 =
	// 96.
	EXPECT_EQ(gun->GetDirectionToObject(MakeTarget(2, 12, 11)), 96) << "83 rounds up to the next eighth";
	EXPECT_EQ(gun->GetDirectionToCell(13, 10), 64) << "toward the cell's corner: 56 rounds up";
	// The corner is half a cell left of the unit's centre, so the exact direction is about 134; it
	// rounds down to 128, to the nearest eighth.
	EXPECT_EQ(gun->GetDirectionToCell(10, 14), 128);
	gun->mountRestDirection = 64;
	EXPECT_EQ(gun->GetDirectionToCell(10, 14), 64) << "measured from the mount's rest direction";
	EXPECT_EQ(gun->GetDirectionToObject(nullptr), 0);
}

TEST_F(CWeaponTest, LauncherShowsOneRocketPerLoadedRound)
{
	// Rockets shown as the ammunition itself, and as a rocket definition of their own.
	const i32 shownId = DefineAmmo("ShownRocket", {});
	const i32 labelledId = DefineAmmo("LabelledRocket", {{CWeapon::eAmmoWordShownRocket, shownId}});
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	// Capacity 8 exceeds the four places, so the places set the limit below; two barrels under
	// rule 1 make a salvo of two.
	CWeapon* launcher = Mount(unit, DefineWeapon("Pod", 6,
												 {{CWeapon::eWordLauncherKind, 1},
												  {CWeapon::eWordCapacity, 8},
												  {CWeapon::eWordBarrels, 2},
												  {CWeapon::eWordSalvoRule, 1}}));
	// Draws the launcher with one character for each place: a dot when empty, S for the separate
	// rocket definition, r for another. Every rocket found must also be carried by the launcher.
	const auto places = [&]()
	{
		std::string text;
		for (i32 i = 0; i < CAttachedObject::AttachmentCount; ++i)
		{
			CWorldObject* rocket = launcher->GetAttachment(i);
			text += rocket == nullptr ? '.' : (rocket->definitionId == shownId ? 'S' : 'r');
			if (rocket != nullptr)
			{
				EXPECT_NE(dynamic_cast<CPassiveObject*>(rocket), nullptr);
				EXPECT_EQ(rocket->carrier, launcher);
			}
		}
		return text;
	};
	EXPECT_EQ(places(), "....") << "set up without ammunition";

	// The steps build on each other: one round added to a full load leaves 4 but changes every
	// rocket shown, while one round after emptying gives 1.
	struct SStep
	{
		const char* what;
		std::function<void()> act;
		i32 rounds;
		const char* shown;
	} steps[] = {
		{"a full load", [&] { launcher->SetAmmo(shellId, 10); }, 4, "rrrr"},
		{"the round count set lower", [&] { launcher->SetAmmoCount(3); }, 3, "rrr."},
		{"a count above the places", [&] { launcher->SetAmmoCount(7); }, 4, "rrrr"},
		{"ammunition with rockets of its own", [&] { launcher->SetAmmo(labelledId, 1); }, 4, "SSSS"},
		{"emptied", [&] { launcher->SetAmmoCount(0); }, 0, "...."},
		{"one round", [&] { launcher->SetAmmo(shellId, 1); }, 1, "r..."},
	};
	for (const SStep& step : steps)
	{
		step.act();
		EXPECT_EQ(launcher->ammoCount, step.rounds) << step.what;
		EXPECT_EQ(places(), step.shown) << step.what;
	}

	// A salvo of two leaves two places empty, from the highest down.
	launcher->SetAmmo(shellId, 10);
	CActive* enemy = MakeTarget(2, 13, 10);
	launcher->SetTargetObject(enemy, -1, 0);
	// Stops at the first salvo, before a later one can change the count. The bound of 200 makes a
	// launcher that never fires fail the checks below instead of hanging.
	for (i32 tick = 0; tick < 200 && launcher->ammoCount == 4; ++tick)
	{
		launcher->Update(0);
	}
	EXPECT_EQ(launcher->ammoCount, 2);
	EXPECT_EQ(places(), "rr..") << "the rockets that flew left the launcher";
	launcher->StopFiring();
	RemoveAllObjects();
}

TEST_F(CWeaponTest, SelfReloadingLauncherLoadsARocketWithEachRound)
{
	CWeaponOwner* unit = MakeTarget<CWeaponOwner>(0, 10, 10);
	CWeapon* launcher = Mount(
		unit,
		DefineWeapon("Pod", 6,
					 {{CWeapon::eWordLauncherKind, 1}, {CWeapon::eWordFiniteAmmo, 0}, {CWeapon::eWordSelfReload, 5}}));
	launcher->SetAmmo(shellId, 1);
	for (i32 tick = 0; tick < 100; ++tick)
	{
		launcher->Update(0);
		i32 shown = 0;
		for (i32 i = 0; i < CAttachedObject::AttachmentCount; ++i)
		{
			shown += launcher->GetAttachment(i) != nullptr ? 1 : 0;
		}
		// Compared after every update, so a rocket that comes a tick before or after its round is
		// caught.
		ASSERT_EQ(shown, launcher->ammoCount) << "tick " << tick;
		ASSERT_LE(launcher->ammoCount, 4) << "never more rounds than places, whatever the capacity (10)";
	}
	// The checks in the loop would pass without a reload; this one shows that the count rose from
	// 1 to 4.
	EXPECT_EQ(launcher->ammoCount, 4);
}
