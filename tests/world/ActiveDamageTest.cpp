/*
 * Pins down how an active object takes hits and recovers: shield, hit points, heat, the
 * electronics counter, reports of attacks, and the experience earned by kills. Each test builds
 * its objects in the small world of the base fixture, drives them through hits, kills or repeated
 * updates, then compares the fields with hand-computed results. Hits by missile share the one
 * missile of the test class, retyped for every shot, while splash and laser wall hits go straight
 * to the target. Table-driven tests make a new subject for each row, so rows do not inherit damage
 * from one another.
 */
#include "ActiveFixture.h"
#include "buildings/Building.h"
#include "objects/Missile.h"
#include "units/MovingUnit.h"

namespace
{
class CActiveDamageTest : public CActiveWorldTest
{
protected:
	CMissile* missile = nullptr;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		missile = new CMissile;
		missile->flightType = 0;
	}
	void TearDown() override
	{
		// Undoes SetUp in reverse: the missile made after the world gives up its reference before
		// the base class removes the objects and the players.
		missile->Release();
		CActiveWorldTest::TearDown();
	}

	/** Gives @p object a shield of @p points regenerating one point every @p period ticks. */
	static void FitShield(CActive* object, u16 points, u16 current, u8 period)
	{
		object->hasShield = 1;
		object->maxShield = points;
		object->shield = current;
		object->shieldPeriod = period;
		// With the countdown at 0, a test can tell whether a hit started a new period. Tests of
		// regeneration must set their own countdown after this call, since it is overwritten here.
		object->shieldCountdown = 0;
	}

	// Fires the shared missile at the target's own position and answers what Hit returns: 1 when
	// the target was destroyed, 0 otherwise. The tests use type 1 for lasers, 3 for electric, 12
	// for ion and 5 for a hit that costs plain hit points. @p absorbed may be null.
	i32 HitWith(CActive* target, i32 flightType, i32 damage, i32 flags, i32* absorbed, i32 report = 0)
	{
		missile->flightType = flightType;
		return target->Hit(missile, target->position, 0, damage, flags, absorbed, report);
	}
};

TEST_F(CActiveDamageTest, ShieldStep)
{
	struct CCase
	{
		const char* name;
		u16 shield;
		i32 damage;
		i32 flags;
		// Set to 1 only when the shield took the whole hit. A broken shield gives 0 although it
		// used up its points: 50 damage on 30 points leaves 20 for the hit points, 100 - 20 = 80.
		i32 absorbed;
		u16 shieldAfter;
		u16 hitPointsAfter;
		// The full period of 5 after a hit that drew on the shield, even one that broke it; still
		// 0 when the shield lost nothing.
		i8 countdownAfter;
	};
	const CCase cases[] = {
		{"absorbs below the shield", 30, 10, 4, 1, 20, 100, 5},
		{"damage equal to the shield is absorbed", 30, 30, 4, 1, 0, 100, 5},
		{"the rest goes through a broken shield", 30, 50, 4, 0, 0, 80, 5},
		{"flag 2 passes untouched", 30, 10, 2, 0, 30, 90, 0},
		{"neither flag: stopped by a shield with points", 30, 10, 0, 0, 30, 100, 0},
		{"an empty shield stops nothing", 0, 10, 0, 0, 0, 90, 0},
		{"flags 6 absorb", 30, 10, 6, 1, 20, 100, 5},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActive* target = MakeActive(unitDefinition, 2, 20, 20);
		FitShield(target, 50, c.shield, 5);
		// Starts at a value no row expects, so the check also proves that Hit writes the result,
		// including when it is 0.
		i32 absorbed = -1;
		EXPECT_EQ(HitWith(target, 5, c.damage, c.flags, &absorbed), 0);
		EXPECT_EQ(absorbed, c.absorbed);
		EXPECT_EQ(target->shield, c.shieldAfter);
		EXPECT_EQ(target->hitPoints, c.hitPointsAfter);
		EXPECT_EQ(target->shieldCountdown, c.countdownAfter);
	}
}

TEST_F(CActiveDamageTest, ShieldRegenerationTiming)
{
	struct CCase
	{
		const char* name;
		u8 bonusFlags;
		// The bits above the low byte replace the normal countdown step of 1. With 0x0300 the step
		// is 3, so 20 ticks count 60 and a period of 5 yields 12 points; with 0x0F00, 3 ticks
		// count 45 and yield 9.
		u16 bonusValues;
		i32 ticks;
		u16 expected;
	};
	const CCase cases[] = {
		{"one point per period", 0, 0, 20, 4},
		{"the first point after exactly one period", 0, 0, 4, 0},
		{"the bonus speeds the countdown", 0x08, 0x0300, 20, 12},
		{"a faster bonus than the period gives several points a tick", 0x08, 0x0F00, 3, 9},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActive* target = MakeActive(unitDefinition, 2, 30, 30);
		FitShield(target, 100, 0, 5);
		// Starts a whole period, so the first point is due on the fifth tick and four ticks give
		// none.
		target->shieldCountdown = 5;
		target->bonusFlags = c.bonusFlags;
		target->bonusValues = c.bonusValues;
		for (i32 tick = 0; tick < c.ticks; ++tick)
		{
			++GameTickCounter;
			target->Update(0);
		}
		EXPECT_EQ(target->shield, c.expected);
	}
}

TEST_F(CActiveDamageTest, ShieldRegenerationStopsWhenFull)
{
	CActive* target = MakeActive(unitDefinition, 2, 30, 30);
	FitShield(target, 3, 1, 2);
	target->shieldCountdown = 2;
	// Two missing points at a period of 2 need four ticks; the other six show that the shield
	// stays at its maximum and the countdown rests at 0.
	for (i32 tick = 0; tick < 10; ++tick)
	{
		target->Update(0);
	}
	EXPECT_EQ(target->shield, 3);
	EXPECT_EQ(target->shieldCountdown, 0);
	EXPECT_EQ(target->RegenerateShield(), 0) << "a full shield is not regenerating";
}

TEST_F(CActiveDamageTest, LaserHitsHeatAndDestroyAboveTheCapacity)
{
	struct CCase
	{
		const char* name;
		// Destruction needs a sum strictly above the capacity of 100: 60 + 40 survives, 61 + 40
		// does not. The shielded row starts at 90, so it survives only because the shield keeps
		// the heat out.
		u16 temperature;
		i32 damage;
		i32 destroyed;
		bool shielded;
	};
	const CCase cases[] = {
		{"heats", 0, 40, 0, false},
		{"exactly the capacity survives", 60, 40, 0, false},
		{"one point more destroys", 61, 40, 1, false},
		{"a full shield with flag 4 takes a laser hit", 90, 40, 0, true},
		{"a huge hit cannot wrap the temperature", 0, 70000, 1, false},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActive* target = MakeActive(unitDefinition, 2, 40, 40);
		target->temperature = c.temperature;
		if (c.shielded)
		{
			FitShield(target, 50, 50, 5);
		}
		EXPECT_EQ(HitWith(target, 1, c.damage, 4, nullptr), c.destroyed);
		EXPECT_EQ(target->hitPoints, 100) << "lasers never take hit points";
		if (!c.destroyed)
		{
			EXPECT_EQ(target->temperature, c.shielded ? c.temperature : c.temperature + c.damage);
			EXPECT_EQ(target->coolingCountdown, c.shielded ? 0 : 10);
			EXPECT_TRUE(target->flags & CWorldObject::eFlagAttached);
		}
		else
		{
			// The object can still be read after its destruction because the fixture holds a
			// reference until TearDown.
			EXPECT_FALSE(target->flags & CWorldObject::eFlagOnGrid) << "killed and off the map";
		}
	}
}

TEST_F(CActiveDamageTest, CoolingOnePointEveryTenTicks)
{
	CActive* target = MakeActive(unitDefinition, 2, 40, 40);
	target->temperature = 0;
	target->baseTemperature = 0;
	EXPECT_EQ(HitWith(target, 1, 3, 0, nullptr), 0);
	ASSERT_EQ(target->temperature, 3);
	std::vector<u16> seen;
	for (i32 tick = 1; tick <= 31; ++tick)
	{
		target->Update(0);
		// Samples the tick before each cooling step and the step itself. The hit starts a
		// countdown of 10, so 3 holds at tick 9, drops to 2 at tick 10, and reaches 0 at tick 30.
		if (tick % 10 == 9 || tick % 10 == 0)
		{
			seen.push_back(target->temperature);
		}
	}
	EXPECT_EQ(seen, (std::vector<u16>{3, 2, 2, 1, 1, 0}));
	EXPECT_EQ(target->coolingCountdown, 0) << "cooling stops at the base temperature";
}

TEST_F(CActiveDamageTest, ElectronicsHits)
{
	struct CCase
	{
		i32 flightType;
		i32 damage;
		i32 hits;
		// Ion adds 110 per hit, so ten hits would make 1100 and stop at 1024. Electric adds 11 per
		// hit and reaches 110, above the threshold of 100, which disables the object.
		u16 counter;
		bool disabled;
	};
	const CCase cases[] = {
		{12, 11, 10, 1024, true}, // ion: ten times the damage, saturating, no hit points
		{3, 11, 10, 110, true},   // electric: the damage itself, and hit points as well
		{3, 5, 1, 5, false},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.flightType);
		CActiveDefinition definition;
		// Large enough that the ten electric hits, 110 points in total, do not destroy the target.
		definition.hitPoints = 1000;
		definition.threshold = 100;
		CActive* target = MakeActive(Define("Jammable", definition), 2, 50, 50);
		for (i32 hit = 0; hit < c.hits; ++hit)
		{
			HitWith(target, c.flightType, c.damage, 1, nullptr);
		}
		EXPECT_EQ(target->disabledCounter, c.counter);
		EXPECT_EQ(target->hitPoints, c.flightType == 12 ? 1000 : 1000 - c.damage * c.hits);
		EXPECT_EQ((target->flags & CWorldObject::eFlagDisabled) != 0, c.disabled);
	}
}

TEST_F(CActiveDamageTest, ElectronicsRecovery)
{
	struct CCase
	{
		const char* name;
		i32 recovers;
		u16 counter;
		i32 ticks;
		u16 counterAfter;
		bool disabledAfter;
	};
	const CCase cases[] = {
		{"a full counter never recovers by itself", 0, 1024, 50, 1024, true},
		{"with word 19 bit 0 it counts down", 1, 1024, 50, 974, true},
		{"enabled at the threshold", 1, 1024, 924, 100, false},
		{"below full it counts down anyway", 0, 1023, 923, 100, false},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CActiveDefinition definition;
		definition.recovers = c.recovers;
		definition.threshold = 100;
		CActive* target = MakeActive(Define("Recovering", definition), 2, 60, 60);
		target->disabledCounter = c.counter;
		// Writing the counter directly does not disable the object, so the test does it by hand.
		target->Disable();
		// Lit after Disable, so the darkness checked below cannot simply be left over from that
		// call.
		target->SetLight(255);
		for (i32 tick = 0; tick < c.ticks; ++tick)
		{
			target->Update(0);
		}
		EXPECT_EQ(target->disabledCounter, c.counterAfter);
		EXPECT_EQ((target->flags & CWorldObject::eFlagDisabled) != 0, c.disabledAfter);
		if (c.disabledAfter)
		{
			EXPECT_EQ(target->light, 0) << "a disabled object's light goes off";
		}
	}
}

TEST_F(CActiveDamageTest, DisableParksTheActivityFlags)
{
	CActive* target = MakeActive(unitDefinition, 2, 60, 60);
	target->changeFlags = 0x35;
	target->lightMode = 1;
	target->Disable();
	// Disable moves the bits 0x30 of 0x35 into the parked field and leaves 0x05; Enable merges
	// them back.
	EXPECT_EQ(target->changeFlags, 0x05);
	EXPECT_EQ(target->parkedChangeFlags, 0x30);
	target->SetLightMode(1);
	EXPECT_EQ(target->light, 0) << "a disabled object's forced light stays off";
	target->Enable();
	EXPECT_EQ(target->changeFlags, 0x35);
	EXPECT_EQ(target->light, 255);
}

TEST_F(CActiveDamageTest, HitReportsTheAttack)
{
	CActiveDefinition definition;
	definition.voice = VoicePackId;
	CActive* target = MakeActive(Define("Reporter", definition), 0, 70, 70);
	CActive* shooter = MakeActive(unitDefinition, 2, 72, 72);
	CActive* ally = MakeActive(unitDefinition, 1, 74, 74);
	missile->shooter = ally;
	HitWith(target, 5, 10, 1, nullptr, 1);
	EXPECT_EQ(target->lastAttacker, nullptr) << "an ally's hit is not remembered";
	missile->shooter = shooter;
	target->stepCounter = 7;
	HitWith(target, 1, 10, 1, nullptr, 1);
	EXPECT_EQ(target->lastAttacker, shooter);
	EXPECT_EQ(target->stepCounter, 0) << "a laser hit clears the step counter";
	// Two events per hit: the ally's hit is announced like the enemy's, although only the enemy is
	// remembered as attacker.
	const std::vector<CTalkEvent> expected = {
		{"object", 0, 5, 0, true}, {"attack", 0, 0, 0, false}, {"object", 0, 5, 0, true}, {"attack", 0, 0, 0, false}};
	EXPECT_EQ(listener.events, expected);
	// The building hits below have no shooter and must be reported all the same.
	missile->shooter = nullptr;
	target->ClearLastAttacker();

	// Buildings report through the owner's player talk: 0 factories, 2 kind 28, 1 the others.
	CActiveDefinition buildingDefinition;
	buildingDefinition.classId = 0x10101;
	const i32 buildingId = Define("Building", buildingDefinition);
	for (const auto& [kind, talk] : {std::pair{5, 0}, std::pair{28, 2}, std::pair{3, 1}})
	{
		listener.events.clear();
		CBuilding* building = MakeActive<CBuilding>(buildingId, 0, 80, 80);
		building->buildingKind = kind;
		HitWith(building, 5, 1, 1, nullptr, 1);
		ASSERT_FALSE(listener.events.empty());
		EXPECT_EQ(listener.events[0], (CTalkEvent{"player", 0, talk, 0, true}));
	}
}

TEST_F(CActiveDamageTest, ArmourAndSplash)
{
	CActiveDefinition definition;
	definition.armour = 25;
	CActive* target = MakeActive(Define("Armoured", definition), 2, 90, 90);
	target->temperature = 0;
	EXPECT_EQ(target->HitBySplash(target->position, 0, 10, 0), 0);
	// Armour of 25 percent leaves 7.5 of 10 damage, rounded down to 7. Flag 1 in the next hit
	// bypasses armour, so the full 10 is lost.
	EXPECT_EQ(target->hitPoints, 93);
	EXPECT_EQ(target->HitBySplash(target->position, 0, 10, 1), 0);
	EXPECT_EQ(target->hitPoints, 83);
	FitShield(target, 10, 10, 4);
	EXPECT_EQ(target->HitBySplash(target->position, 0, 10, 0), 0);
	EXPECT_EQ(target->hitPoints, 83) << "a shielded object hit without flags 2 and 4 takes nothing";
	EXPECT_EQ(target->HitByLaserWall(25), 0);
	EXPECT_EQ(target->shield, 0);
	// The laser wall spends the 10 shield points first and heats with the other 15; armour does
	// not reduce it.
	EXPECT_EQ(target->temperature, 15);
}

TEST_F(CActiveDamageTest, KillsRaiseTheExperienceLevel)
{
	struct CCase
	{
		i32 kills;
		u8 level;
	};
	// From level 2 on, the steps fit 4 * (2^(level - 1) - 1): 4, 12, 28, up to 508 for level 8.
	// The next would be 1020, where the level stays at 8.
	const CCase cases[] = {{1, 1}, {3, 1}, {4, 2}, {12, 3}, {27, 3}, {28, 4}, {508, 8}, {1020, 8}, {1100, 8}};
	CActive* victim = MakeActive(unitDefinition, 2, 100, 100, 0, false);
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.kills);
		CActive* hunter = MakeActive(unitDefinition, 0, 100, 100, 0, false);
		for (i32 n = 0; n < c.kills; ++n)
		{
			// The same victim serves for every kill: AddKill credits each call and needs neither a
			// placed nor a destroyed object.
			hunter->AddKill(victim);
		}
		EXPECT_EQ(hunter->kills, c.kills);
		EXPECT_EQ(hunter->experienceLevel, c.level);
		EXPECT_EQ(hunter->GetMaxHP(), 100 + 10 * c.level);
		EXPECT_EQ(hunter->hitPoints, 100 + 10 * c.level) << "hit points are rescaled with the maximum";
	}
}

TEST_F(CActiveDamageTest, KillsOfFriendsCountOnlyInTheStatistics)
{
	CActive* hunter = MakeActive(unitDefinition, 0, 100, 100, 0, false);
	CActive* friendUnit = MakeActive(unitDefinition, 1, 100, 100, 0, false);
	CActive* neutral = MakeActive(unitDefinition, 3, 100, 100, 0, false);
	CActive* ownerless = MakeActive(unitDefinition, -1, 100, 100, 0, false);
	hunter->AddKill(friendUnit);
	hunter->AddKill(neutral);
	hunter->AddKill(ownerless);
	EXPECT_EQ(hunter->kills, 0);
	EXPECT_EQ(hunter->experienceLevel, 0);

	CActiveDefinition unitDefinitionWords;
	unitDefinitionWords.classId = 0xc00101;
	CMovingUnit* tank = MakeActive<CMovingUnit>(Define("Tank", unitDefinitionWords), 1, 100, 100, 0, false);
	hunter->AddKill(tank);
	// The statistics keep one word per owner of the victim, hence the offset 1 for player 1 here
	// and 2 for the enemy's buildings below.
	EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::eUnitsDestroyed + 1], 1)
		<< "an allied unit still counts in the statistics";

	CActiveDefinition buildingWords;
	buildingWords.classId = 0x10101;
	const i32 buildingId = Define("Structure", buildingWords);
	struct CCase
	{
		i32 kind;
		i32 level;
		i32 counted;
	};
	for (const CCase& c :
		 {CCase{3, 0, 1}, CCase{27, 0, 0}, CCase{20, 0, 0}, CCase{23, 0, 0}, CCase{25, 0, 1}, CCase{25, 1, 0}})
	{
		SCOPED_TRACE(c.kind);
		CBuilding* building = MakeActive<CBuilding>(buildingId, 2, 10, 10, c.level);
		building->buildingKind = c.kind;
		// The count builds up over the rows, so each row compares the difference. Kind 25 counts
		// on level 0 but not on level 1.
		const i32 before = levelPlayers[0]->statistics.words[CPlayerStatistics::eBuildingsDestroyed + 2];
		hunter->AddKill(building);
		EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::eBuildingsDestroyed + 2] - before, c.counted);
	}
}

TEST_F(CActiveDamageTest, TimedExperienceBonus)
{
	CActive* unit = MakeActive(unitDefinition, 0, 100, 100, 0, false);
	unit->experienceLevel = 6;
	unit->SetExperienceBonus(5);
	EXPECT_EQ(unit->GetExperienceLevel(), 8) << "capped at 8";
	EXPECT_EQ(unit->GetMaxHP(), 160) << "the maximum uses the raw level";
	// Unlike the maximum hit points, this uses the capped level 8, which the fixture's table maps
	// to 8 cells.
	EXPECT_EQ(unit->GetExperienceBonus(eExperienceFireRange), 8);
	unit->StepVisibility(0);
	EXPECT_EQ(unit->GetExperienceLevel(), 8) << "a bonus lasts into the next period";
	unit->StepVisibility(0);
	EXPECT_EQ(unit->GetExperienceLevel(), 6);
}

TEST_F(CActiveDamageTest, HitPointRegenerationEverySixteenTicks)
{
	CActiveDefinition definition;
	definition.regeneration = 3;
	CActive* unit = MakeActive(Define("Healing", definition), 0, 100, 100, 0, false);
	unit->hitPoints = 50;
	for (i32 tick = 1; tick <= 32; ++tick)
	{
		// Healing follows the global tick counter, so it must advance with the updates: 3 points
		// at ticks 16 and 32 turn 50 into 56.
		GameTickCounter = static_cast<u32>(tick);
		unit->Update(0);
	}
	EXPECT_EQ(unit->hitPoints, 56);
	unit->SetRegenerationBonus(4);
	GameTickCounter = 48;
	unit->Update(0);
	// The bonus multiplies the regeneration: 3 * 4 = 12, and 56 + 12 = 68.
	EXPECT_EQ(unit->hitPoints, 68);
	unit->hitPoints = 99;
	GameTickCounter = 64;
	unit->Update(0);
	EXPECT_EQ(unit->hitPoints, 100) << "at most the maximum";
}
} // namespace
