// Two armed groups fight on their own for 3,000 ticks of the level's tick: instant shells against homing rockets with
// area damage, impacts, explosions and kills. The outcome is the same in two runs.
#include "MissileFixture.h"
#include "objects/ExplosionMarks.h"
#include "world/GameRandom.h"

#include <vector>

namespace
{
// Runs one battle from a fixed start and boils it down to a comparable outcome. Whatever a battle
// changes outside its towers has to be reset in Fight, or the second run would start from a
// different state.
class CBattleTest : public CMissileWorldTest
{
protected:
	/** What a battle left: every tower's hit points (0 once destroyed) and kills, and the shots still in the air. */
	struct SOutcome
	{
		std::vector<i32> hitPoints;
		std::vector<i32> kills;
		u32 shotsInFlight = 0;
		// Compares both lists element by element, so towers must be recorded in the same order in
		// every run.
		bool operator==(const SOutcome&) const = default;
	};

	SOutcome Fight(i32 westTower, i32 eastTower, i32 westAmmo, i32 eastAmmo)
	{
		// Seed and tick counter are set before any tower exists, so that random numbers and times
		// drawn while placing them repeat as well.
		SetGameRandomSeed(5);
		GameTickCounter = 0;
		std::vector<CBuilding*> towers;
		for (i32 i = 0; i < 4; ++i)
		{
			// West and east are added in turn, which puts west at even and east at odd indices;
			// the test sums up the sides by that.
			towers.push_back(Tower(westTower, westAmmo, 0, 30, 30 + 2 * i));
			towers.push_back(Tower(eastTower, eastAmmo, 2, 34, 31 + 2 * i));
		}
		for (i32 tick = 0; tick < 3000; ++tick)
		{
			(void)map->Tick(1);
			++GameTickCounter;
		}
		SOutcome outcome;
		for (CBuilding* tower : towers)
		{

			// A destroyed tower is no longer initialised and counts as 0 instead of being asked
			// for its hit points.
			outcome.hitPoints.push_back(tower->flags & CWorldObject::eFlagInitialised ? tower->GetHP() : 0);
			outcome.kills.push_back(tower->kills);
		}
		outcome.shotsInFlight = MissilePool.GetLiveCount();
		// The outcome is taken before this, since the towers are gone afterwards. Ground and
		// explosion marks are restored too, because craters and marks would otherwise carry over
		// into the next battle.
		RemoveAllObjects();
		RaiseGround();
		std::fill(std::begin(ExplosionMarkMap), std::end(ExplosionMarkMap), u8{0});
		return outcome;
	}

	CBuilding* Tower(i32 definition, i32 ammo, i32 player, i32 x, i32 y)
	{
		CBuilding* tower = MakeActive<CBuilding>(definition, player, x, y);
		tower->AddVisibility(0xFFFF);
		OnGround(tower);
		SetCellMark(eOccupancyMovingUnit, x, y, 0, 0); // as the building's placement marks it
		// The cast gives null for a tower whose first part is no weapon; such a tower simply stays
		// unarmed.
		if (CWeapon* gun = dynamic_cast<CWeapon*>(tower->GetPart(0)))
		{
			gun->SetAmmo(ammo, 1000);
		}
		return tower;
	}
};
} // namespace

TEST_F(CBattleTest, TheSameBattleTwice)
{
	const i32 shell = DefineAmmo("BattleShell", {{CMissile::eWordFlightType, 4},
												 {CMissile::eWordSpeed, 64},
												 {CWeapon::eAmmoWordRange, 6},
												 {CWeapon::eAmmoWordDamage, 7}});
	const i32 rocket = DefineAmmo("BattleRocket", {{CMissile::eWordFlightType, 6},
												   {CMissile::eWordSpeed, 48},
												   {CWeapon::eAmmoWordRange, 6},
												   {CWeapon::eAmmoWordDamage, 12},
												   {CMissile::eWordAreaDamage, 1},
												   {CMissile::eWordAreaRadius, 1}});
	const i32 cannon =
		DefineWeapon("BattleCannon", 5,
					 {{CWeapon::eWordDefaultAmmo, shell}, {CWeapon::eWordRange, 6}, {CWeapon::eWordCapacity, 1000}});
	const i32 launcher = DefineWeapon("BattleLauncher", 6,
									  {{CWeapon::eWordDefaultAmmo, rocket},
									   {CWeapon::eWordRange, 6},
									   {CWeapon::eWordReloadTime, 45},
									   {CWeapon::eWordCapacity, 1000}});
	const i32 west = DefineTower("WestTower", cannon);
	const i32 east = DefineTower("EastTower", launcher);

	const SOutcome first = Fight(west, east, shell, rocket);
	i32 damage = 0;
	i32 kills = 0;
	for (std::size_t i = 0; i < first.hitPoints.size(); ++i)
	{
		// Each tower starts with 100 hit points, so four untouched towers make the 400 a side is
		// compared with below.
		damage += 100 - first.hitPoints[i];
		kills += first.kills[i];
	}
	EXPECT_GT(damage, 0) << "the groups fought";
	EXPECT_GT(kills, 0) << "and destroyed towers";
	i32 sideHitPoints[2] = {};
	for (std::size_t i = 0; i < first.hitPoints.size(); ++i)
	{
		sideHitPoints[i % 2] += first.hitPoints[i];
	}
	EXPECT_LT(sideHitPoints[0], 400) << "the shells hit";
	EXPECT_LT(sideHitPoints[1], 400) << "the rockets hit";
	// The first run was checked for damage and kills, so equality here cannot come from two
	// battles in which nothing happened.
	EXPECT_EQ(Fight(west, east, shell, rocket), first);
}
