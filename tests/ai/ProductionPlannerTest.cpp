// The production planner: weapon values, research costs over damaged prerequisite data, the design slots, the
// research choice and the save record.
#include "ai/ProductionPlanner.h"

#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "game/Player.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
/** A database of one side's chassis and weapons, and a player of side 1 that has them all. */
class CProductionPlannerTest : public ::testing::Test
{
protected:
	CPlayer player;

	void SetUp() override
	{
		SetGameRandomSeed(1);
		player.race = 1;
		player.kind = 1;
	}

	void TearDown() override
	{
		ParameterDatabase.Clear();
		SetGameRandomSeed(1);
	}

	/** Adds record @p name to table @p table (kind @p kind, side 1) with the words at the given byte offsets. */
	static i32 Record(u16 table, i32 kind, const char* name, std::vector<std::pair<i32, i32>> words)
	{
		i32 values[60] = {};
		for (const auto& [offset, value] : words)
		{
			values[offset / 4] = value;
		}
		const i32 id = ParameterDatabase.AddRecord(table, name, values, 60, "");
		ParameterDatabase.tables[table].kind = kind;
		ParameterDatabase.tables[table].race = 1;
		return id;
	}

	/** Makes @p id available in list @p list of the player's technology. */
	void Give(i32 list, i32 id) { player.technology.availableRecords[list].Insert(id); }

	/** Research entries 0..n-1 of side 0, cost 100 and time 1 each, with the given prerequisites. */
	static void Research(const std::vector<std::vector<i32>>& prerequisites)
	{
		ParameterDatabase.research.SetSize(static_cast<i32>(prerequisites.size()), -1, 1);
		for (size_t i = 0; i < prerequisites.size(); ++i)
		{
			CResearchEntry& entry = ParameterDatabase.research[static_cast<i32>(i)];
			entry.costOneLevel = entry.costSeveralLevels = 100;
			entry.timeOneLevel = entry.timeSeveralLevels = 1;
			for (i32 p : prerequisites[i])
			{
				entry.requirements.Add(p);
			}
		}
	}
};
} // namespace

TEST_F(CProductionPlannerTest, WeaponValuesByModeAndDamagedRecords)
{
	// Words: 92 barrels N, 120 mode M, 124 reload (T = word + 1), 128 no sustained fire, 132 V floor, 136 damage A.
	const struct
	{
		const char* name;
		i32 mode, reload, barrels, damage, floor, noSustained;
		u32 burst, shot, sustained;
	} cases[] = {
		{"ModeZero", 0, 9, 1, 30, 0, 0, 300, 100, 100},
		{"ModeZeroSlowFloor", 0, 9, 1, 30, 20, 0, 300, 100, 50},
		{"ModeOne", 1, 3, 2, 40, 0, 0, 80, 500, 500},
		{"ModeTwo", 2, 3, 2, 40, 0, 0, 40, 250, 250},
		{"NoSustained", 0, 9, 1, 30, 0, 1, 300, 100, 0},
		{"OtherMode", 3, 9, 1, 30, 0, 0, 0, 0, 0},
		// Damaged data that would divide by zero counts 0 instead.
		{"ReloadMinusOne", 0, -1, 1, 30, 0, 0, 0, 0, 0},
		{"NoBarrels", 1, 3, 0, 40, 0, 0, 0, 0, 0},
	};
	for (const auto& c : cases)
	{
		const i32 id = Record(
			2, 2, c.name,
			{{92, c.barrels}, {120, c.mode}, {124, c.reload}, {128, c.noSustained}, {132, c.floor}, {136, c.damage}});
		u32 burst = 1;
		u32 shot = 1;
		u32 sustained = 1;
		ComputeWeaponValues(id, burst, shot, sustained);
		EXPECT_EQ(burst, c.burst) << c.name;
		EXPECT_EQ(shot, c.shot) << c.name;
		EXPECT_EQ(sustained, c.sustained) << c.name;
	}
}

TEST_F(CProductionPlannerTest, PrerequisiteCyclesAreOutOfReachWithoutOverflow)
{
	// 0 <- 1 <- 2 <- 0 is a cycle of three; 3 names itself; 4 needs 5, which is open and reachable.
	Research({{2}, {0}, {1}, {3}, {5}, {}});
	CProductionPlanner planner(&player);
	for (i32 number : {0, 1, 2, 3})
	{
		u32 time = 0;
		EXPECT_GE(planner.ResearchCost(number, time), CProductionPlanner::eUnreachable) << number;
		EXPECT_EQ(planner.FirstOpenResearch(number), -2) << number;
	}
	u32 time = 0;
	EXPECT_EQ(planner.ResearchCost(4, time), 200u);
	EXPECT_EQ(planner.FirstOpenResearch(4), 5);
	player.technology.completedResearch.Insert(5);
	time = 0;
	EXPECT_EQ(planner.ResearchCost(4, time), 100u);
	EXPECT_EQ(planner.FirstOpenResearch(4), 4);
	player.technology.completedResearch.Insert(4);
	EXPECT_EQ(planner.FirstOpenResearch(4), -1);
}

TEST_F(CProductionPlannerTest, BuilderMinerAndCombatSlots)
{
	// Two builders (the last one counts), two miners (the first one counts), a tank whose slot fits the cannon.
	const i32 firstBuilder = Record(1, 1, "BuilderA", {{0, 0x2C00101}});
	const i32 lastBuilder = Record(3, 1, "BuilderB", {{0, 0x2C00101}});
	const i32 firstMiner = Record(4, 1, "MinerA", {{0, 0x4C00101}});
	const i32 lastMiner = Record(5, 1, "MinerB", {{0, 0x4C00101}});
	const i32 tank = Record(6, 1, "TankA", {{0, 0xC00101}, {56, 300}, {64, 10}, {108, 0x3}, {124, 1}});
	const i32 cannon = Record(7, 2, "CannonA", {{0, 0x102}, {60, 0x3}, {104, 1}, {124, 9}, {136, 30}});
	// Shells of weapon kind 1 that hit for 5: the score of a weapon grows with the best hit of its available shells.
	(void)Record(8, 3, "ShellA", {{84, 1}, {132, 5}});
	for (i32 id : {firstBuilder, lastBuilder, firstMiner, lastMiner, tank})
	{
		Give(CTechnologyState::eRecordsDomain1, id);
	}
	Give(CTechnologyState::eRecordsKind2, cannon);
	CProductionPlanner planner(&player);
	(void)planner.Update(0);
	for (i32 slot = 0; slot < CProductionPlanner::eSlots; ++slot)
	{
		if (slot == 1 || slot == 7)
		{
			ASSERT_NE(planner.BestDesign[slot], -1) << slot;
		}
		else
		{
			EXPECT_EQ(planner.BestDesign[slot], -1) << "slot " << slot << " waits for a recomputation";
		}
	}
	const CUnitDesign* builder = player.technology.FindDesignAnyList(planner.BestDesign[7]);
	const CUnitDesign* miner = player.technology.FindDesignAnyList(planner.BestDesign[1]);
	ASSERT_NE(builder, nullptr);
	ASSERT_NE(miner, nullptr);
	EXPECT_EQ(builder->chassis, lastBuilder);
	EXPECT_EQ(miner->chassis, firstMiner);
	EXPECT_EQ(builder->scriptGuid.Data1, 0x7C41D2B9u);
	EXPECT_EQ(builder->scriptGuid.Data4[7], 3) << "the builder slot's GUID of a player not computer-controlled";
	EXPECT_EQ(builder->scriptGuid.Data4[6], 0);

	// Recomputing an unchanged slot keeps the number; the combat slot takes the tank with the cannon.
	const i32 number = planner.BestDesign[7];
	EXPECT_EQ(planner.GetBestDesign(7, 1), number);
	const i32 combat = planner.GetBestDesign(8, 1);
	ASSERT_NE(combat, -1);
	const CUnitDesign* design = player.technology.FindDesignAnyList(combat);
	ASSERT_NE(design, nullptr);
	EXPECT_EQ(design->chassis, tank);
	EXPECT_EQ(design->slots[0].part, cannon);
	EXPECT_EQ(planner.GetBestDesign(8, 1), combat) << "a player not computer-controlled gets the same design again";
	EXPECT_EQ(planner.GetBestDesign(9, 1), -1);

	// A weapon that fits nothing of value: the chassis is rejected and the slot is empty.
	player.technology.availableRecords[CTechnologyState::eRecordsKind2].Remove(cannon);
	EXPECT_EQ(planner.GetBestDesign(8, 1), -1);
}

TEST_F(CProductionPlannerTest, ResearchChoiceStartsOpenResearchOnlyWhenIdle)
{
	// Research 0 unlocks the second tank version; the first version needs nothing.
	Research({{}});
	player.technology.Rebuild(&player, 1);
	const i32 tank = Record(0, 1, "TankR", {{0, 0xC00101}, {56, 300}, {64, 10}});
	const i32 better = Record(0, 1, "TankR1", {{0, 0xC00101}, {56, 600}, {64, 10}});
	ParameterDatabase.tables[0].GetRecord(better & 0xFFFF)->numbers.Add(0);
	(void)tank;
	CProductionPlanner planner(&player);
	planner.RebuildCandidates();
	ASSERT_EQ(planner.ChassisCandidates.size(), 2u);
	EXPECT_EQ(planner.ChassisCandidates[0].Cost, 0u);
	EXPECT_EQ(planner.ChassisCandidates[1].Cost, 100u);
	EXPECT_EQ(planner.NextResearchFor(better), 0);
	planner.ChooseResearch();
	ASSERT_EQ(player.researchList.count, 1);
	EXPECT_EQ(player.researchList[0].researchNumber, 0);
	// While research is under way nothing more is chosen.
	planner.ChooseResearch();
	EXPECT_EQ(player.researchList.count, 1);
}

TEST_F(CProductionPlannerTest, SavedRecordStoresTheShotRateTwiceAndNoTime)
{
	const i32 cannon = Record(2, 2, "CannonS", {{0, 0x102}, {60, 0x3}, {104, 1}, {124, 9}, {136, 30}});
	CProductionPlanner* planner = new CProductionPlanner;
	planner->BestDesign[3] = 12;
	planner->Flags = 0;
	CWeaponCandidate weapon;
	weapon.Record = cannon;
	weapon.Cost = 5;
	weapon.ShotRate = 100;
	weapon.SustainedRate = 90;
	weapon.Time = 77;
	planner->WeaponCandidates.push_back(weapon);
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(planner);
		EXPECT_EQ(archive.Close(), 1);
	}
	const std::vector<u8> bytes = buffer.Bytes();
	const std::vector<u8> twice = {5, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 90, 0, 0, 0};
	EXPECT_NE(std::search(bytes.begin(), bytes.end(), twice.begin(), twice.end()), bytes.end());

	CBuffer in;
	in.Set(bytes);
	CProductionPlanner* back = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&in.data, &in.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(back);
		EXPECT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->BestDesign[3], 12);
	EXPECT_EQ(back->Flags, 0u);
	ASSERT_EQ(back->WeaponCandidates.size(), 1u);
	EXPECT_EQ(back->WeaponCandidates[0].Record, cannon);
	EXPECT_EQ(back->WeaponCandidates[0].SustainedRate, 90u);
	EXPECT_EQ(back->WeaponCandidates[0].Time, 0u) << "the time is not stored";
	back->Release();
	planner->Release();
}
