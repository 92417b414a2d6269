/*
 * Checks what a missile does when it strikes: damage dealt in steps or once at the end, a shock
 * wave, credit for kills, mines at an aimed point and the trail after the impact. Each test adds
 * its records to the parameter database, makes targets and a missile through the fixture, and then
 * aims. Aiming alone may already show an impact or deal the hit; the rest comes from the updates
 * that follow. The outcome is read from hit points, from the recorded hits or from the explosions
 * found in the global block lists.
 */
#include "MissileFixture.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "objects/Mine.h"

#include <string>
#include <vector>

namespace
{
/** A unit that records the amount and the notify flag of every hit it takes. */
class CImpactRecorder : public CActive
{
public:
	struct SHit
	{
		i32 amount;
		i32 notify;
	};
	std::vector<SHit> hits;
	i32 Hit(CWorldObject* source, const CPosition& at, i32 pointIndex, i32 amount, i32 damageFlags, i32* result,
			i32 flag) override
	{
		// Recorded before the base class takes the damage, so the list holds the amount and flag
		// as they were passed, whatever the base then makes of them.
		hits.push_back({amount, flag});
		return CActive::Hit(source, at, pointIndex, amount, damageFlags, result, flag);
	}
};

class CMissileImpactTest : public CMissileWorldTest
{
protected:
	static constexpr u16 ImpactTable = 0x5c;

	/** Five versions of one impact explosion (ground, water, air, object hit, hit effect) of @p duration ticks; the
	 * id of version 0. */
	i32 DefineImpactExplosions(i32 duration)
	{
		i32 first = -1;
		// The tests name a version as the returned id plus its number, so the five records must be
		// added in one run, with no other record between them.
		for (i32 version = 0; version < 5; ++version)
		{
			i32 words[23] = {};
			words[0] = 0x20401;
			words[7] = -1;
			words[eExplosionWordEffect] = words[eExplosionWordNext] = words[eExplosionWordSpawned] = -1;
			words[eExplosionWordDuration] = duration;
			const std::string name = "Impact" + std::to_string(version);
			const i32 id = ParameterDatabase.AddRecord(ImpactTable, name.c_str(), words, 23, "TestModel");
			// Pass 0 replaces the starting -1; passes 1 to 4 write the value back unchanged.
			first = version == 0 ? id : first;
		}
		return first;
	}

	/** The explosions on the map, in block-list order. */
	static std::vector<CExplosion*> ExplosionsOnMap()
	{
		std::vector<CExplosion*> found;
		for (CBlockObjectList* list : BlockObjectLists)
		{
			// An entry of the block lists may be null, so the pointer is tested before its count
			// is read and such a block is passed over.
			for (i32 i = 0; list && i < list->count; ++i)
			{
				// The cast gives null for an object of another class as well as for an empty item,
				// so both drop out here.
				if (CExplosion* explosion = dynamic_cast<CExplosion*>(list->items[i]))
				{
					if (explosion->flags & CWorldObject::eFlagOnGrid)
					{
						found.push_back(explosion);
					}
				}
			}
		}
		return found;
	}
};
} // namespace

TEST_F(CMissileImpactTest, BeamDealsItsDamageInStepsAndShowsOneImpact)
{
	// Beam ticks 20, damage 100: 20 at updates 1, 6, 11 and 16, the remaining 20 when the lifetime runs out; only the
	// first step notifies the target and shows the impact explosion (version 3, an object hit).
	const i32 impact = DefineImpactExplosions(30);
	// 1000 hit points against 100 of damage keep the target alive through the whole beam, so no
	// step is lost to its death.
	const i32 tough = Define("Tough", CActiveDefinition{.hitPoints = 1000});
	CImpactRecorder* target = MakeGroundTarget<CImpactRecorder>(2, 14, 10, tough);
	CMissile* beam = Make(
		DefineMissile(
			"Beam", 15,
			{{CMissile::eWordBeamTicks, 20}, {CMissile::eWordDamage, 100}, {CMissile::eWordImpactExplosion, impact}}),
		nullptr, Above(10, 10, 64));
	ASSERT_NE(beam, nullptr);
	beam->SetTargetObject(target, 0);
	ASSERT_EQ(ExplosionsOnMap().size(), 1u) << "aiming shows the impact at the point";
	std::vector<i32> hitAt;
	for (i32 update = 1; update <= 20; ++update)
	{
		// Comparing the count before and after one update ties a hit to the update that dealt it.
		// Two hits in one update would log a single number, and the check for five hits would then
		// disagree with the list of updates.
		const std::size_t before = target->hits.size();
		beam->Update(0);
		if (target->hits.size() != before)
		{
			hitAt.push_back(update);
		}
	}
	EXPECT_EQ(hitAt, (std::vector<i32>{1, 6, 11, 16, 20}));
	ASSERT_EQ(target->hits.size(), 5u);
	i32 total = 0;
	for (std::size_t i = 0; i < target->hits.size(); ++i)
	{
		total += target->hits[i].amount;
		EXPECT_EQ(target->hits[i].notify, i == 0 ? 1 : 0) << i;
	}
	// 20 beam ticks make 20 / 4 = 5 steps of 100 / 5 = 20 each, so the four timed steps deal 80
	// and the end of the lifetime the last 20.
	EXPECT_EQ(total, 100);
	EXPECT_FALSE(beam->flags & CWorldObject::eFlagOnGrid);
	const std::vector<CExplosion*> shown = ExplosionsOnMap();
	// One explosion from aiming and one from the first hit; the four later steps add none. Index 1
	// below relies on the block-list order putting the hit's explosion second.
	ASSERT_EQ(shown.size(), 2u);
	EXPECT_EQ(shown[1]->definitionId, impact + 3) << "the object-hit version";
	Drop(beam);
}

TEST_F(CMissileImpactTest, DelayedShotHitsOnceAtTheEnd)
{
	CImpactRecorder* target = MakeGroundTarget<CImpactRecorder>(2, 14, 10);
	CMissile* shot = Make(DefineMissile("Delayed", 2, {{CMissile::eWordBeamTicks, 5}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(shot, nullptr);
	shot->SetTargetObject(target, 0);
	i32 updates = 0;
	// The limit of 20 keeps a shot that never ends from hanging the test; the check for 5 updates
	// would then fail instead.
	while ((shot->flags & CWorldObject::eFlagOnGrid) && updates < 20)
	{
		// Checked before each update, the last one included, so the single hit found after the
		// loop must come from the update that took the shot off the map.
		EXPECT_TRUE(target->hits.empty()) << "no hit before the lifetime runs out";
		shot->Update(0);
		++updates;
	}
	EXPECT_EQ(updates, 5);
	ASSERT_EQ(target->hits.size(), 1u);
	// The definition names no damage, so 10 is the fixture's default, which the mine test below
	// relies on too.
	EXPECT_EQ(target->hits[0].amount, 10);
	Drop(shot);
}

TEST_F(CMissileImpactTest, AreaDamageBecomesAShockWave)
{
	// Radius 3 cells: 12 ticks growing 64 a tick; (768 - d) x damage / 768 by distance, the enemy at the centre first.
	CActive* shooter = MakeGroundTarget(0, 10, 10);
	CActive* centre = MakeGroundTarget(2, 30, 30);
	CActive* near = MakeGroundTarget(2, 31, 30);
	// 5 cells are 1280 units, beyond the radius of 3 x 256 = 768.
	CActive* far = MakeGroundTarget(2, 35, 30);
	// Read from the centre unit and used for all three enemies, which holds because they share the
	// fixture's default definition.
	const u16 full = centre->GetHP();
	CMissile* bomb = Make(
		DefineMissile("Bomb", 8,
					  {{CMissile::eWordAreaDamage, 1}, {CMissile::eWordAreaRadius, 3}, {CMissile::eWordDamage, 60}}),
		shooter, centre->position);
	ASSERT_NE(bomb, nullptr);
	bomb->SetTargetPoint(centre->position);
	bomb->Update(0); // the immediate shot strikes where it stands
	EXPECT_EQ(bomb->flightType, 18);
	EXPECT_FALSE(bomb->flags & CWorldObject::eFlagInitialised) << "a shock wave can no longer be hit";
	EXPECT_EQ(bomb->hitList.entries.size(), 2u) << "the far unit lies outside";
	const i32 ticks = Fly(bomb);
	EXPECT_EQ(ticks, 13) << "12 ticks of growth, then off the map";
	EXPECT_EQ(centre->GetHP(), full - 60);
	// One cell away, d is 256: 512 x 60 / 768 = 40 points, against the full 60 at the centre.
	EXPECT_EQ(near->GetHP(), full - (768 - 256) * 60 / 768);
	EXPECT_EQ(far->GetHP(), full);
	Drop(bomb);
}

TEST_F(CMissileImpactTest, KillsAreCreditedAndInstantShotsExplodeLater)
{
	// An instant shot (type 4) that destroys an enemy: the kill goes to the shooter, and the impact explosion waits
	// two ticks per cell the shot travelled.
	const i32 impact = DefineImpactExplosions(4);
	// 5 hit points lie below the default damage of 10, so one hit destroys the unit.
	const i32 frail = Define("Frail", CActiveDefinition{.hitPoints = 5});
	CActive* shooter = MakeGroundTarget(0, 10, 10);
	CActive* victim = MakeGroundTarget(2, 14, 10, frail);
	CMissile* shot =
		Make(DefineMissile("Shell", 4, {{CMissile::eWordImpactExplosion, impact}}), shooter, Above(10, 10, 64));
	ASSERT_NE(shot, nullptr);
	// No update follows: a type 4 shot strikes inside this call, so the kill and the explosion are
	// already there to be read.
	shot->SetTargetObject(victim, 0);
	EXPECT_EQ(shooter->kills, 1);
	EXPECT_FALSE(shot->flags & CWorldObject::eFlagOnGrid);
	const std::vector<CExplosion*> shown = ExplosionsOnMap();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0]->definitionId, impact + 3);
	// The waiting time is held as the excess of the remaining lifetime over the total: from cell
	// 10 to cell 14 at 2 ticks a cell makes 8.
	EXPECT_EQ(shown[0]->lifetimeRemaining - shown[0]->lifetimeTotal, 8) << "4 cells away: 8 ticks later";
	Drop(shot);
}

TEST_F(CMissileImpactTest, ADelayedShotAtAPointHitsTheMineThereTwice)
{
	// Aiming shows the impact and hits the mine; the end of the lifetime does both again. A mine a cell away is left.
	i32 words[24] = {};
	words[0] = 0x801;
	words[7] = words[9] = words[11] = words[13] = -1;
	// Word 14 gives the mine its 100 hit points; two hits of 10 take the aimed one to 90 and then
	// 80.
	words[14] = 100;
	const i32 mineId = ParameterDatabase.AddRecord(0x33, "ImpactMine", words, 24, "TestModel");
	auto lay = [mineId](i32 x, i32 y)
	{
		CMine* mine = dynamic_cast<CMine*>(CWorldObject::CreateObjectForDefinition(mineId));
		EXPECT_NE(mine, nullptr);
		mine->PlaceAtCell(x, y, 0, 0, 1);
		return mine;
	};
	CMine* aimed = lay(14, 10);
	CMine* aside = lay(15, 10);
	CMissile* shot =
		Make(DefineMissile("DelayedAtPoint", 2, {{CMissile::eWordBeamTicks, 3}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(shot, nullptr);
	shot->SetTargetPoint(aimed->position);
	EXPECT_EQ(aimed->GetHP(), 90);
	EXPECT_NE(aimed->GetVisibilityMask() & 0xFFFF, 0) << "revealed to the shot's players";
	Fly(shot);
	EXPECT_EQ(aimed->GetHP(), 80);
	EXPECT_EQ(aside->GetHP(), 100);
	Drop(shot);
	for (CMine* mine : {aimed, aside})
	{
		// Off the map first, while the test's own reference still holds the mine; Release then
		// gives that reference up.
		mine->RemoveFromMap(0);
		mine->Release();
	}
}

TEST_F(CMissileImpactTest, TheTrailFollowsTheFlightAndDiesOutAfterTheImpact)
{
	std::vector<i32> values(33, 0);
	values[0] = 0x80401;
	values[7] = values[9] = values[11] = values[13] = -1;
	for (i32 i = 0; i < 3; ++i)
	{
		// Three phases of 200 ticks make 600, far more than the 100 updates allowed at the end, so
		// an effect gone within those has ended because of the impact and not because its phases
		// ran out.
		values[static_cast<size_t>(CFollowingEffect::eWordPhaseDurations + i)] = 200;
		values[static_cast<size_t>(CFollowingEffect::eWordParticleLifetimes + i)] = 5;
	}
	values[CFollowingEffect::eWordEmissionInterval] = 2;
	values[CFollowingEffect::eWordSpacing] = 64;
	const i32 smoke = ParameterDatabase.AddRecord(0x34, "TrailSmoke", values.data(), 33, "TestModel");
	CActive* target = MakeGroundTarget(2, 16, 10);
	CMissile* rocket = Make(DefineMissile("Smoker", 13, {{CMissile::eWordTrail, smoke}}), nullptr, Above(10, 10, 64));
	ASSERT_NE(rocket, nullptr);
	rocket->SetTargetObject(target, 0);
	// A holder of the test's own: the rocket lets go of its trail at the impact, and the effect
	// must outlive that to be updated and read below.
	CRefHolder<CWorldObject> trail = rocket->trail;
	ASSERT_TRUE(IsOfClass(trail.Get(), eClassFollowingEffect));
	CFollowingEffect* effect = static_cast<CFollowingEffect*>(trail.Get());
	for (i32 tick = 0; tick < 20; ++tick)
	{
		rocket->Update(0);
		(void)effect->Update(0);
	}
	EXPECT_EQ(effect->position.x, rocket->position.x) << "the trail is carried along";
	EXPECT_GT(effect->CountParticles(), 0) << "and emits as it goes";
	Fly(rocket);
	EXPECT_EQ(rocket->trail.Get(), nullptr);
	i32 ticks = 0;
	while ((effect->flags & CWorldObject::eFlagOnGrid) && ticks < 100)
	{
		(void)effect->Update(0);
		++ticks;
	}
	EXPECT_FALSE(effect->flags & CWorldObject::eFlagOnGrid) << "dies out long before its phases end";
	EXPECT_LT(ticks, 100);
	Drop(rocket);
}
