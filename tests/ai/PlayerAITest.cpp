// The computer player: the building names, the switches, the first update, the order queue, the economy counts, the
// save record.
#include "ai/PlayerAI.h"

#include "../script/ScriptTestSupport.h"
#include "../world/ActiveFixture.h"
#include "ai/ProductionPlanner.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "game/Player.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/Repairer.h"
#include "world/Command.h"

#include <cstring>
#include <vector>

namespace
{
/** The computer players of the active-object world; player 0 is of side 1, player 2 of side 3. */
class CPlayerAITest : public CActiveWorldTest
{
protected:
	i32 buildingDefinition = -1;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		CActiveDefinition building;
		building.classId = 0x10101;
		buildingDefinition = Define("AiDepot", building, 0x61);
		players[0]->race = 1;
		players[2]->race = 3;
		CurrentLevel = map;
	}

	void TearDown() override
	{
		CurrentLevel = nullptr;
		CActiveWorldTest::TearDown();
	}

	CPlayerAI& Ai(i32 player) { return *PlayerAIOf(levelPlayers[player]); }

	/** Platoon list @p list of player 0's computer player: one platoon per entry of @p members, with that many
	 * tanks each. */
	void Platoons(i32 list, const std::vector<i32>& members)
	{
		CActiveDefinition platoonDefinition;
		platoonDefinition.classId = 0x20101;
		const i32 platoonId = Define("AiPlatoon", platoonDefinition, 0x6A);
		CActiveDefinition tankDefinition;
		tankDefinition.classId = 0xc00101;
		const i32 tankId = Define("AiTank", tankDefinition, 0x6B);
		for (i32 count : members)
		{
			CPlatoon* platoon = MakeActive<CPlatoon>(platoonId, 0, 0, 0, 0, false);
			for (i32 i = 0; i < count; ++i)
			{
				CMovingUnit* tank = MakeActive<CMovingUnit>(tankId, 0, 10 + nextCell % 40, 10 + nextCell / 40);
				++nextCell;
				EXPECT_EQ(platoon->AddMember(tank), 1);
			}
			AppendCounted(Ai(0).Platoons[list], platoon);
		}
	}

	i32 nextCell = 0;

	/** Makes building definition @p name known and available to player @p player on level slot 0. */
	i32 Available(i32 player, const char* name)
	{
		CActiveDefinition building;
		building.classId = 0x10101;
		const i32 id = Define(name, building, static_cast<u16>(0x62 + ParameterDatabase.GetTableCount() % 8));
		players[player]->technology.levelAvailableBuildings[0].Insert(id);
		return id;
	}

	/** A building of kind @p kind of player @p player at a cell, listed by its level player (which tags it). */
	CBuilding* Building(i32 player, i32 x, i32 y, i32 kind)
	{
		CBuilding* building = MakeActive<CBuilding>(buildingDefinition, player, x, y);
		building->buildingKind = kind;
		levelPlayers[player]->RemoveBuilding(building);
		building->SetAITag(0);
		levelPlayers[player]->AddBuilding(building);
		return building;
	}
};

std::vector<u8> AiSave(CPlayerAI* ai)
{
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(ai);
		archive.WriteByte(0x5A);
		EXPECT_EQ(archive.Close(), 1);
	}
	return buffer.Bytes();
}

CPlayerAI* AiLoad(const std::vector<u8>& bytes)
{
	CBuffer buffer;
	buffer.Set(bytes);
	CPlayerAI* loaded = nullptr;
	u8 guard = 0;
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	archive.ReadByte(guard);
	if (archive.Close() != 1 || guard != 0x5A)
	{
		if (loaded)
		{
			loaded->Release();
		}
		return nullptr;
	}
	return loaded;
}

bool HasBytes(const std::vector<u8>& bytes, const std::vector<u8>& pattern)
{
	return std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) != bytes.end();
}
} // namespace

TEST(PlayerAIStaticTest, BuildingNamesPerSide)
{
	const struct
	{
		i32 side;
		i32 kind;
		const char* name;
	} cases[] = {
		{1, 1, "RIRBPP"}, {2, 1, "EDBPP"},   {3, 1, "LCBPP"},  {3, 15, "LCBRC"},   {2, 16, "EDBAB"},
		{3, 23, "LCBWC"}, {1, 26, "RIRBHQ"}, {2, 26, "EDBHQ"}, {1, 30, "RIRBEN1"}, {3, 30, nullptr},
		{2, 2, nullptr},  {1, 0, nullptr},   {1, 31, nullptr}, {0, 1, nullptr},    {4, 1, nullptr},
	};
	for (const auto& c : cases)
	{
		const char* name = CPlayerAI::BuildingNameOf(c.side, c.kind);
		if (c.name)
		{
			EXPECT_STREQ(name, c.name) << "side " << c.side << " kind " << c.kind;
		}
		else
		{
			EXPECT_EQ(name, nullptr) << "side " << c.side << " kind " << c.kind;
		}
	}
	for (i32 kind : {1, 15, 16, 23, 26})
	{
		for (i32 side = 1; side <= 3; ++side)
		{
			EXPECT_NE(CPlayerAI::BuildingNameOf(side, kind), nullptr) << "side " << side << " kind " << kind;
		}
	}
}

TEST(PlayerAIStaticTest, SetFeaturesNeverChangesTheFixedBits)
{
	CPlayerAI* ai = new CPlayerAI;
	ai->Features = 0x5;
	ai->SetFeatures(0xFFFFFFFF, 1);
	EXPECT_EQ(ai->Features, 0xFFFFFFF7u) << "0x8 stays clear";
	ai->SetFeatures(0xFFFFFFFF, 0);
	EXPECT_EQ(ai->Features, 0x5u) << "only 0x1 and 0x4 of the previous value remain";
	ai->Release();
}

TEST_F(CPlayerAITest, FirstUpdateOfHumanAndOfComputerWithoutStartPoint)
{
	players[1]->kind = 1;
	(void)Ai(1).Update(0);
	EXPECT_EQ(Ai(1).Features, 1u);
	EXPECT_EQ(Ai(1).Features2, 0u);

	// A computer player on a level without its start point keeps its switches but the planner.
	(void)Ai(0).Update(0);
	EXPECT_EQ(Ai(0).Features, 0xFFFFFFFFu & ~0x8u & ~0x100000u);
	EXPECT_EQ(Ai(0).Features2, 0xFFFFFFFFu);
	ASSERT_NE(Ai(0).GetPlanner(), nullptr) << "the player's production planner comes with the first update";

	// With its start point set the planner runs: at tick 3 the existing units are collected once.
	map->description.startPoints[3].flags = CStartPoint::eSet;
	(void)Ai(3).Update(0);
	EXPECT_NE(Ai(3).Features & 0x100000u, 0u);
	map->tickCount = 2;
	(void)Ai(3).Update(0);
	EXPECT_NE(Ai(3).Features2 & 0x1u, 0u);
	map->tickCount = 3;
	(void)Ai(3).Update(0);
	EXPECT_EQ(Ai(3).Features2 & 0x1u, 0u);
}

TEST_F(CPlayerAITest, RequestBuildingQueuesOneOrderPerKindWithFreshTags)
{
	CPlayerAI& ai = Ai(0);
	EXPECT_EQ(ai.RequestBuilding(15, -1, -1, -1, 0), 0) << "the definition is not available on the level";
	(void)Available(0, "RIRBRC");
	(void)Available(0, "RIRBPP");
	(void)Available(0, "RIRBRF");
	EXPECT_EQ(ai.RequestBuilding(2 + 1, -1, -1, -1, 0), 0) << "side 1 has no building of kind 3";
	EXPECT_EQ(ai.RequestBuilding(15, -1, -1, -1, 0), 1);
	EXPECT_EQ(ai.RequestBuilding(15, -1, -1, -1, 0), 1);
	ASSERT_EQ(ai.BuildOrders.size(), 1u) << "a waiting order of the kind absorbs the request";
	EXPECT_EQ(ai.BuildOrders[0].Tag, 0xF0000u);

	EXPECT_EQ(ai.RequestBuilding(1, -1, -1, -1, 0), 1);
	EXPECT_EQ(ai.RequestBuilding(7, -1, 20, 30, 0), 1);
	// Urgent: the waiting order moves to index 1, never to the head.
	EXPECT_EQ(ai.RequestBuilding(7, -1, -1, -1, 255), 1);
	ASSERT_EQ(ai.BuildOrders.size(), 3u);
	EXPECT_EQ(ai.BuildOrders[0].BuildingKind, 15u);
	EXPECT_EQ(ai.BuildOrders[1].BuildingKind, 7u);
	EXPECT_EQ(ai.BuildOrders[1].X, 20);
	EXPECT_EQ(ai.BuildOrders[2].BuildingKind, 1u);
	EXPECT_EQ(ai.RequestBuilding(15, -1, -1, -1, 255), 1);
	EXPECT_EQ(ai.BuildOrders[0].BuildingKind, 15u) << "the head is not moved";

	// Once a building carries 0xF0000 the next fresh tag is 0xF0001; when it is gone, 0xF0000 again.
	CBuilding* centre = Building(0, 40, 40, 12);
	EXPECT_EQ(centre->GetAITag(), 0xF0000u) << "a research centre added without a pending order gets a fresh tag";
	EXPECT_EQ(ai.FreshTag(15), 0xF0001u);
	EXPECT_EQ(ai.CountBuildings(15), 1);
	centre->ClearAttached();
	EXPECT_EQ(ai.FreshTag(15), 0xF0000u);
	EXPECT_EQ(ai.CountBuildings(15), 0);

	// A building kind without a tag kind gets none; one added at a pending cell takes the pending tag.
	EXPECT_EQ(Building(0, 44, 40, 3)->GetAITag(), 0u);
	ai.AddPendingBuild(nullptr, 48, 40, buildingDefinition, 0x70005);
	CBuilding* refinery = MakeActive<CBuilding>(buildingDefinition, 0, 0, 0, 0, false);
	refinery->buildingKind = 10;
	refinery->position.x = 48 << 8 | 0x80;
	refinery->position.y = 40 << 8 | 0x80;
	levelPlayers[0]->AddBuilding(refinery);
	EXPECT_EQ(refinery->GetAITag(), 0x70005u);
	EXPECT_TRUE(ai.PendingBuildings.empty());
}

TEST_F(CPlayerAITest, OrdersWaitForAFreeBuilderAndSideThreeCountsConstructionWeight)
{
	CPlayerAI& ai = Ai(0);
	(void)Available(0, "RIRBPP");
	ASSERT_EQ(ai.RequestBuilding(1, -1, -1, -1, 0), 1);
	EXPECT_EQ(ai.DispatchBuilders(), 1) << "no builder: the order waits";
	EXPECT_EQ(ai.BuildOrders.size(), 1u);
	EXPECT_TRUE(ai.PendingBuildings.empty());

	// Side 3 builds without builders, up to a construction weight of 6: a single cell weighs 1, more cells 3.
	CPlayerAI& lc = Ai(2);
	CBuilding* trial = MakeActive<CBuilding>(buildingDefinition, 2, 0, 0, 0, false);
	i32 weight = 0;
	lc.ConstructionLoad = 4;
	trial->singleCell = 1;
	EXPECT_EQ(lc.FindFreeBuilder(trial, weight), nullptr);
	EXPECT_EQ(weight, 1);
	trial->singleCell = 0;
	(void)lc.FindFreeBuilder(trial, weight);
	EXPECT_EQ(weight, 0);
	lc.ConstructionLoad = 3;
	(void)lc.FindFreeBuilder(trial, weight);
	EXPECT_EQ(weight, 3);
}

TEST_F(CPlayerAITest, ALevelThatGoesLeavesNothingOfItsPlayersInTheLists)
{
	CPlayerAI& ai = Ai(0);
	CBuilding* target = MakeActive<CBuilding>(buildingDefinition, 2, 0, 0, 0, false);
	CLazyList* targets = &ai.AttackTargets;
	AddToLazyList(targets, target);
	ASSERT_EQ(ai.AttackTargets.count, 1);
	// Another level going leaves the entry; its own level going drops it.
	levelPlayers[0]->OnLevelRemoved(1);
	EXPECT_EQ(ai.AttackTargets.count, 1);
	levelPlayers[0]->OnLevelRemoved(0);
	EXPECT_EQ(ai.AttackTargets.count, 0);
}

TEST_F(CPlayerAITest, SideOneMiningOrdersHarvestersForItsRefineries)
{
	CPlayerAI& ai = Ai(0);
	ai.Features = 0xFFFFFFFF & ~0x40u;
	(void)Building(0, 30, 30, 10);
	(void)Building(0, 40, 30, 10);
	ASSERT_EQ(ai.CountBuildings(7), 2);
	for (i32 i = 0; i < 5; ++i)
	{
		CMovingUnit* unit = MakeActive<CMovingUnit>(unitDefinition, 0, 50 + i, 50);
		AppendCounted(ai.Harvesters, unit);
	}
	const struct
	{
		i32 pending;
		size_t ordered;
	} cases[] = {{3, 0}, {2, 1}};
	for (const auto& c : cases)
	{
		ai.ProductionQueue.clear();
		for (i32 i = 0; i < c.pending; ++i)
		{
			ai.AddProductionRequest(1, -1);
		}
		ai.MiningStep();
		ASSERT_EQ(ai.ProductionQueue.size(), static_cast<size_t>(c.pending) + c.ordered) << c.pending << " pending";
		if (c.ordered)
		{
			EXPECT_EQ(ai.ProductionQueue.back().DesignSlot, 1u);
			EXPECT_EQ(ai.ProductionQueue.back().Purpose, 7);
			EXPECT_EQ(ai.StateBits & 0x2u, 0u);
		}
		else
		{
			EXPECT_NE(ai.StateBits & 0x2u, 0u) << "enough harvesters";
		}
	}
	EXPECT_EQ(ai.CountPending(1), 3);
}

TEST_F(CPlayerAITest, TheBlockedCellMapMarksLaserWallPostsAndBuildingsOrderedByAir)
{
	// A laser-wall post stands in no building list; one of player 0 and one of player 1.
	CBuilding* post = MakeActive<CBuilding>(buildingDefinition, 0, 20, 20);
	post->buildingKind = 27;
	levelPlayers[0]->RemoveBuilding(post);
	CBuilding* foreignPost = MakeActive<CBuilding>(buildingDefinition, 1, 40, 20);
	foreignPost->buildingKind = 27;
	levelPlayers[1]->RemoveBuilding(foreignPost);
	// A building player 0 ordered by air for this level, and one for another level player.
	for (const auto& [levelPlayer, x] : {std::pair{levelPlayers[0], 30}, std::pair{levelPlayers[1], 50}})
	{
		CCommand* command = NewAICellCommand(292, x, 30, 0, 0, buildingDefinition);
		players[0]->waitingOrders.Add(CPlayerOrder(command, levelPlayer, nullptr, -1, -1, -1, -1, 1));
		command->Release();
	}
	Ai(0).BuildBlockedMap();
	const struct
	{
		i32 x, y, blocked;
		const char* what;
	} cases[] = {
		{20, 20, 1, "the post's cell"}, {21, 21, 1, "beside the post"},          {22, 20, 0, "two cells from the post"},
		{40, 20, 0, "another's post"},  {30, 30, 1, "the ordered building"},     {29, 31, 1, "beside the order"},
		{50, 30, 0, "another's order"}, {32, 30, 0, "two cells from the order"},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(CPlayerAI::IsBlockedCell(c.x, c.y), c.blocked) << c.what;
	}
	players[0]->waitingOrders.SetSize(0);
}

TEST_F(CPlayerAITest, PickPlatoonPrefersTheLastOneWithMembersBelowTheSize)
{
	const struct
	{
		std::vector<i32> members;
		i32 sentIndex; // a platoon flagged as sent to attack, -1 none
		i32 picked;
	} cases[] = {
		{{0, 4, 10}, -1, 1}, {{0, 0, 10}, -1, 0}, {{3, 5, 2}, -1, 2}, {{10, 12}, -1, -1},
		{{3, 5}, 1, 0},      {{10, 5}, 1, 1}, // only the sent platoon has room: the second pass takes it
		{{}, -1, -1},
	};
	for (const auto& c : cases)
	{
		Ai(0).Platoons[0].SetSize(0, -1, 1);
		Platoons(0, c.members);
		if (c.sentIndex >= 0)
		{
			Ai(0).Platoons[0].items[c.sentIndex]->flags |= 0x10;
		}
		EXPECT_EQ(Ai(0).PickPlatoon(0, 10), c.picked) << c.members.size() << " platoons, sent " << c.sentIndex;
	}
}

// A platoon sent to attack that has lost every member, or whose leader has come within 5 cells of the attack point,
// is back in the pool (its flag 0x10 cleared, so that refills and the strength test count it again); one with members
// still on its way stays sent, and an unsent one stays unsent. (Nothing else clears the flag: an emptied first
// platoon once stopped every later attack, and survivors at the point kept a beaten side alive for ever.)
TEST_F(CPlayerAITest, ASentPlatoonWithoutMembersReturnsToThePool)
{
	const struct
	{
		i32 members;
		bool sent;     ///< flagged before
		bool sentThen; ///< flagged afterwards
		const char* what;
		i32 away = 0;  ///< cells between the leader and the attack point, along x
		i32 level = 0; ///< of the attack point
	} cases[] = {
		{0, true, false, "no member left"},
		{3, true, false, "members at the attack point"},
		{3, true, false, "members 5 cells from the attack point", 5},
		{3, true, true, "members 6 cells from the attack point, on their way", 6},
		{3, true, true, "members below the attack point, on another level", 0, 1},
		{0, false, false, "an empty platoon never sent"},
	};
	for (const auto& c : cases)
	{
		Ai(0).Platoons[0].SetSize(0, -1, 1);
		Platoons(0, {c.members});
		CPlatoon* platoon = static_cast<CPlatoon*>(Ai(0).Platoons[0].items[0]);
		platoon->flags = c.sent ? platoon->flags | 0x10 : platoon->flags & ~0x10u;
		if (c.members > 0)
		{
			Ai(0).AttackPoint = {static_cast<u16>(platoon->GetLeaderX() + c.away),
								 static_cast<u16>(platoon->GetLeaderY()), static_cast<u16>(c.level)};
		}
		Ai(0).ReturnSentPlatoons();
		EXPECT_EQ((platoon->flags & 0x10) != 0, c.sentThen) << c.what;
	}
}

// An attack goes out when any platoon of a list is full, not only the first: a first platoon thinned by a fight once
// kept a full one behind it at home while the beaten enemy's last tanks stood for ever.
TEST_F(CPlayerAITest, AListIsStrongEnoughWhenAnyOfItsPlatoonsIsFull)
{
	const struct
	{
		std::vector<i32> members;
		i32 divisor;
		bool strong;
	} cases[] = {
		{{4, 10}, 1, true}, {{10, 4}, 1, true}, {{4, 9, 0}, 1, false}, {{4, 5}, 2, true}, {{}, 1, false},
	};
	for (const auto& c : cases)
	{
		Ai(0).Platoons[0].SetSize(0, -1, 1);
		Platoons(0, c.members);
		EXPECT_EQ(Ai(0).ListStrongEnough(0, c.divisor), c.strong)
			<< c.members.size() << " platoons, divisor " << c.divisor;
	}
}

// Two players without money, whose platoons were never full again, once stood for ever: an army whose platoons (the
// reserves too) hold more members than a beaten enemy (one that lost more units than it has fighting) has fighting
// units attacks. The enemy's service vehicles (a repairer and a miner, on the same chassis as its tanks) do not fight
// and are not counted.
TEST_F(CPlayerAITest, AnArmyOutnumbersABeatenEnemyByItsFightingUnits)
{
	CActiveDefinition tank;
	tank.classId = 0xc00101;
	const i32 tankId = Define("AiEnemyTank", tank, 0x6D);
	CActiveDefinition repairer;
	repairer.classId = 0x20c00101;
	const i32 repairerId = Define("AiEnemyRepairer", repairer, 0x6E);
	CActiveDefinition miner;
	miner.classId = 0x4c00101;
	const i32 minerId = Define("AiEnemyMiner", miner, 0x6F);
	// Player 1 has only service vehicles, player 2 those and three tanks.
	i32 cell = 0;
	for (i32 enemy : {1, 2})
	{
		(void)MakeActive<CRepairer>(repairerId, enemy, 80 + cell % 20, 80 + cell / 20);
		++cell;
		(void)MakeActive<CMiner>(minerId, enemy, 80 + cell % 20, 80 + cell / 20);
		++cell;
	}
	for (i32 i = 0; i < 3; ++i, ++cell)
	{
		(void)MakeActive<CMovingUnit>(tankId, 2, 80 + cell % 20, 80 + cell / 20);
	}
	const struct
	{
		i32 main;    ///< members of a platoon of list 0
		i32 reserve; ///< members of a platoon of list 3
		i32 enemy;
		i32 lost; ///< units the enemy lost
		bool outnumbers;
		const char* what;
	} cases[] = {
		{1, 0, 1, 1, true, "one tank against a beaten enemy's service vehicles"},
		{1, 0, 1, 0, false, "an enemy that lost nothing yet, as at a game's start"},
		{2, 2, 2, 4, true, "main and reserve together against fewer tanks"},
		{2, 1, 2, 4, false, "as many members as the enemy has tanks"},
		{4, 0, 2, 3, false, "an enemy that lost no more units than it has tanks"},
		{0, 0, 1, 5, false, "no army at all"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		for (i32 list : {0, 3})
		{
			Ai(0).Platoons[list].SetSize(0, -1, 1);
		}
		Platoons(0, {c.main});
		Platoons(3, {c.reserve});
		levelPlayers[c.enemy]->statistics.words[CPlayerStatistics::eUnitsLost] = c.lost;
		EXPECT_EQ(Ai(0).OutnumbersUnitsOf(levelPlayers[c.enemy]), c.outnumbers);
	}
	EXPECT_FALSE(Ai(0).OutnumbersUnitsOf(nullptr));
}

TEST_F(CPlayerAITest, ANewTankJoinsTheSmallerOfMainAndReservePlatoonTiesGoingToTheReserve)
{
	Platoons(0, {3});
	Platoons(3, {3});
	CPlatoon* main = static_cast<CPlatoon*>(Ai(0).Platoons[0].items[0]);
	CPlatoon* reserve = static_cast<CPlatoon*>(Ai(0).Platoons[3].items[0]);
	CActiveDefinition tankDefinition;
	tankDefinition.classId = 0xc00101;
	const i32 tankId = Define("AiNewTank", tankDefinition, 0x6C);
	CMovingUnit* first = MakeActive<CMovingUnit>(tankId, 0, 60, 60);
	Ai(0).AssignToPlatoonPair(0, 3, first, 10);
	EXPECT_EQ(first->platoon, reserve);
	CMovingUnit* second = MakeActive<CMovingUnit>(tankId, 0, 62, 60);
	Ai(0).AssignToPlatoonPair(0, 3, second, 10);
	EXPECT_EQ(second->platoon, main);
	EXPECT_EQ(main->members.count, 4);
	EXPECT_EQ(reserve->members.count, 4);
}

TEST_F(CPlayerAITest, AReplacedScriptIsDestroyed)
{
	ClearScriptHostTable();
	RegisterScriptBuiltins();
	CScriptClass* scriptClass = MakeScriptClass(R"(
kind 11
variables 8
state idle
code
idle:   0x1600 eax, 10
        0x1B00 4
)");
	ASSERT_NE(scriptClass, nullptr);
	CPlayerAI& ai = Ai(0);
	CScriptInstance* first = CreateScriptInstance(scriptClass, nullptr);
	CScriptInstance* second = CreateScriptInstance(scriptClass, nullptr);
	EXPECT_EQ(scriptClass->refCount, 3);
	EXPECT_EQ(ai.SetScript(first), first);
	EXPECT_EQ(first->owner, levelPlayers[0]) << "the owner level player is written into the instance";
	(void)ai.SetScript(second);
	EXPECT_EQ(scriptClass->refCount, 2) << "the replaced instance let go of its class: it was destroyed";
	EXPECT_EQ(ai.Script, second);
	(void)ai.SetScript(nullptr);
	EXPECT_EQ(scriptClass->refCount, 1);
	ReleaseScriptClass(scriptClass);
	ShutdownScriptRegistry();
	ClearScriptHostTable();
}

TEST_F(CPlayerAITest, AComputerPlayerAnswersAllianceRequestsByItsSwitch)
{
	// Player 3 is computer-controlled and gets its planner with its first update; player 2 is human.
	players[2]->kind = 1;
	CPlayer::RequestAlliance(2, 3);
	EXPECT_EQ(players[3]->allyMask & 0x4, 0) << "without a planner the request is refused";
	(void)Ai(3).Update(0);
	CPlayer::RequestAlliance(2, 3);
	EXPECT_EQ(players[3]->allyMask & 0x4, 0) << "Features 0x80000000 declines a human's request";
	Ai(3).Features &= ~0x80000000u;
	CPlayer::RequestAlliance(2, 3);
	EXPECT_EQ(players[3]->allyMask & 0x4, 0x4);
	EXPECT_EQ(players[2]->allyMask & 0x8, 0x8);
	Ai(3).Features |= 0x80000000u;
	CPlayer::RequestAlliance(0, 3);
	EXPECT_EQ(players[3]->allyMask & 0x1, 0x1) << "a computer player's request is accepted whatever the switch";
}

TEST_F(CPlayerAITest, SavedRecordKeepsItsOrderAndReadsBack)
{
	// A computer player of no level player: its owner reference is written as null.
	CPlayerAI* ai = static_cast<CPlayerAI*>(CPlayerAI::classRegistration.create());
	ai->ProductionQueue.push_back({7, 1});
	ai->ProductionQueue.push_back({-1, 8});
	ai->BuildOrders.push_back({});
	ai->BuildOrders[0].BuildingKind = 15;
	ai->BuildOrders[0].Tag = 0xF0000;
	ai->AttackTargetKinds = {5, 1};
	ai->PlacementRetry[15] = 64;
	ai->EnemyChoicePeriod = 300;
	ai->PlatoonSize[2] = 7;
	ai->EnemyPlayer = 2;
	ai->GuardPoints.SetSize(1, -1, 0);
	ai->GuardPoints.items[0] = {12, 13, 0};
	ai->AddPendingBuild(nullptr, 20, 21, buildingDefinition, 0x10000);
	const std::vector<u8> bytes = AiSave(ai);
	// A queue entry {purpose 7, slot 1} is stored slot first; "no attack point" is three i16 of -32768.
	EXPECT_TRUE(HasBytes(bytes, {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
	EXPECT_TRUE(HasBytes(bytes, {0x00, 0x80, 0x00, 0x80, 0x00, 0x80}));

	CPlayerAI* back = AiLoad(bytes);
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->ProductionQueue.size(), 2u);
	EXPECT_EQ(back->ProductionQueue[0].Purpose, 7);
	EXPECT_EQ(back->ProductionQueue[0].DesignSlot, 1u);
	EXPECT_EQ(back->AttackPoint.x, 0x8000);
	ASSERT_EQ(back->BuildOrders.size(), 1u);
	EXPECT_EQ(back->BuildOrders[0].Tag, 0xF0000u);
	EXPECT_EQ(back->AttackTargetKinds, (std::vector<u32>{5, 1}));
	EXPECT_EQ(back->PlacementRetry[15], 64);
	EXPECT_EQ(back->EnemyChoicePeriod, 300);
	EXPECT_EQ(back->PlatoonSize[2], 7);
	EXPECT_EQ(back->EnemyPlayer, 2);
	ASSERT_EQ(back->PendingBuildings.size(), 1u);
	EXPECT_EQ(back->PendingBuildings[0].X, 20);
	EXPECT_EQ(back->PendingBuildings[0].Tag, 0x10000u);
	ASSERT_EQ(back->GuardPoints.count, 1);
	EXPECT_EQ(back->GuardPoints.items[0].y, 13);
	EXPECT_EQ(back->LevelPlayer, nullptr);
	EXPECT_EQ(AiSave(back), bytes);
	back->Release();
	ai->Release();

	// Lists longer than the script calls let them grow (a forged save, or one of a game without the caps) load cut
	// to the caps, the first entries kept.
	CPlayerAI* forged = static_cast<CPlayerAI*>(CPlayerAI::classRegistration.create());
	forged->AttackTargetKinds.assign(CPlayerAI::MaxAttackTargetKinds + 100, 4);
	forged->AttackTargetKinds[0] = 9;
	forged->AttackTargets.SetSize(CPlayerAI::MaxAttackTargets + 300, -1, 1);
	CPlayerAI* capped = AiLoad(AiSave(forged));
	forged->Release();
	ASSERT_NE(capped, nullptr);
	EXPECT_EQ(capped->AttackTargetKinds.size(), CPlayerAI::MaxAttackTargetKinds);
	EXPECT_EQ(capped->AttackTargetKinds[0], 9u);
	EXPECT_EQ(capped->AttackTargets.count, CPlayerAI::MaxAttackTargets);
	capped->Release();

	// Cut records are refused without a crash.
	for (size_t cut : {bytes.size() / 2, bytes.size() - 2, size_t{9}})
	{
		std::vector<u8> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
		EXPECT_EQ(AiLoad(damaged), nullptr) << "cut at " << cut;
	}
}
