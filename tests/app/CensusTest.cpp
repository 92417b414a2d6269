// The census of a game on the shipped data, as `orvale --headless ... --check` prints it: an event done through the
// mechanic's own code raises its count, and only its count; two runs of one game count alike.
#include "game/Census.h"

#include "CensusReport.h"
#include "app/Headless.h"
#include "app/LongGameCheck.h"
#include "app/ShippedGameFixture.h"
#include "base/GameTick.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Missile.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace
{
/** The first weapon on a unit of @p levelPlayer. */
CWeapon* FirstUnitWeapon(CLevelPlayer* levelPlayer)
{
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*levelPlayer->GetUnitList(), i); ++i)
	{
		// A weapon stands on a part of the unit, or on a part of that part (a turret's).
		for (i32 part = 0; part < 4; ++part)
		{
			CWorldObject* object = unit->GetPart(part);
			CWorldObject* inner = object ? object->GetPart(0) : nullptr;
			for (CWorldObject* candidate : {object, inner})
			{
				if (IsOfClass(candidate, eClassWeapon))
				{
					return static_cast<CWeapon*>(candidate);
				}
			}
		}
	}
	return nullptr;
}

using CensusTest = CShippedGameTest;
} // namespace

// Each event, done by the code of its mechanic in a game of two computer players on Highlands, raises the count of its
// line by one (a projectile the line of its flight step) and leaves every other line as it was.
TEST_F(CensusTest, AnEventRaisesItsOwnLineOnly)
{
	SHeadlessRun run;
	run.ticks = 1;
	ASSERT_EQ(RunHeadlessGame("Highlands", 2, run), 1);
	// Held to the end of the test, also when an assertion ends it early.
	struct SWorldHeld
	{
		SWorldHeld() { WorldSemaphore.acquire(); }
		~SWorldHeld() { WorldSemaphore.release(); }
	} held;
	CPlayer* player = PlayerTable[1];
	CLevelMap* map = player->GetLevelPlayer(0)->GetLevelMap();
	ASSERT_NE(map, nullptr);
	// The game goes on until a player has an armed unit (its first tank), without the census.
	CWeapon* weapon = nullptr;
	for (u32 tick = 0; tick < 8000 && !weapon; ++tick)
	{
		(void)GameTick(0);
		weapon = FirstUnitWeapon(PlayerTable[tick & 1]->GetLevelPlayer(0));
	}
	ASSERT_NE(weapon, nullptr) << "no armed unit by tick 8,000";
	ResetCensus();
	// The flight step the weapon's shots take, as the census names it.
	std::string flight = "projectiles-?";
	const struct
	{
		const char* what;
		std::function<void()> event;
		std::string line;
	} cases[] = {
		{"a research project finished",
		 [&]
		 {
			 const i32 rockets = FindEntryByName("ED_Rockets");
			 ASSERT_NE(rockets, -1);
			 player->StartResearch(rockets);
			 for (i32 i = 0; i < player->researchList.count; ++i)
			 {
				 player->currentResearch =
					 player->researchList[i].researchNumber == rockets ? i : player->currentResearch;
			 }
			 // Finished on the spot, as the instant-research cheat finishes it, by a research building of its own.
			 const i32 working = player->workingBuildingCount;
			 player->workingBuildingCount = 1;
			 InstantResearchAll = 1;
			 player->UpdateResearch();
			 InstantResearchAll = 0;
			 player->workingBuildingCount = working;
		 },
		 "research-finished"},
		{"a wind", [&] { (void)map->Wind(10, 100, 10, 8, 64); }, "winds"},
		{"a meteor rain", [&] { (void)map->MeteorRain(60, 60, 10, 10, 100, 10, 5, 0, -1, -1); }, "meteor-rains"},
		{"a calm", [&] { map->CalmWeatherAt(60, 60); }, "calms"},
		{"a shot of a tank's weapon",
		 [&]
		 {
			 CWorldObject* shot = weapon->LaunchShot(nullptr, weapon->position, 0xFFFF, -129);
			 ASSERT_NE(shot, nullptr);
			 const CMissile* missile = dynamic_cast<CMissile*>(shot);
			 ASSERT_NE(missile, nullptr);
			 flight = std::string("projectiles-") + CensusFlightNames[missile->step];
			 shot->Release();
		 },
		 ""},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		const std::map<std::string, long long> before = CensusTotals(CensusReport());
		ASSERT_FALSE(before.empty());
		c.event();
		const std::map<std::string, long long> after = CensusTotals(CensusReport());
		const std::string line = c.line.empty() ? flight : c.line;
		ASSERT_TRUE(after.contains(line)) << line;
		for (const auto& [name, total] : after)
		{
			EXPECT_EQ(total, before.at(name) + (name == line ? 1 : 0)) << name;
		}
	}
	// Research is counted per player.
	EXPECT_NE(CensusReport().find("census research-finished 1 player-1=1\n"), std::string::npos) << CensusReport();
}

// Two runs of one game under the long-game check print the same census, which shows the game as played: the players'
// peak unit counts (3,000 ticks on Highlands).
TEST_F(CensusTest, TwoRunsOfAGameCountAlike)
{
	std::string reports[2];
	for (std::string& report : reports)
	{
		char* text = nullptr;
		size_t size = 0;
		std::FILE* out = open_memstream(&text, &size);
		ASSERT_NE(out, nullptr);
		CLongGameCheck check;
		SHeadlessRun run;
		run.ticks = 3000;
		run.report = out;
		run.check = &check;
		ASSERT_EQ(RunHeadlessGame("Highlands", 2, run), 1);
		std::fclose(out);
		const std::string all(text, size);
		std::free(text);
		report = all.substr(all.find("census "));
	}
	EXPECT_EQ(reports[0], reports[1]);
	const std::map<std::string, long long> totals = CensusTotals(reports[0]);
	EXPECT_GT(totals.at("peak-units"), 0) << reports[0];
}
