#include "game/LevelPlayer.h"

#include "../world/ActiveFixture.h"
#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "game/ControllerNotices.h"
#include "game/SupplyCenters.h"
#include "objects/PassiveObject.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/Command.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
/** Cost (definition value 4) of the armed test unit, in limit units and money. */
constexpr i32 LpTankCost = 300;
/** Record id of the player talk pack of side 1 (special update 11). */
constexpr i32 LpTalkPackId = 0x00720000;

/**
 * The active-object world with its four level players bound as a game binds them: players 0 and 1 allies, 2 the
 * enemy of both, 3 neutral; all of side 1, level slot 0. Units are armed moving units that cost LpTankCost.
 */
class CLevelPlayerTest : public CActiveWorldTest
{
protected:
	i32 tankDefinition = -1;
	i32 buildingDefinition = -1;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		CActiveDefinition tank;
		tank.classId = 0xc00101;
		tankDefinition = Define("Tank", tank);
		SetWord(tankDefinition, 4, LpTankCost);
		CActiveDefinition building;
		building.classId = 0x10101;
		buildingDefinition = Define("Depot", building, 0x61);
		for (i32 n = 0; n < 4; ++n)
		{
			players[n]->race = 1;
			levelPlayers[n]->SetPlayer(players[n]);
			levelPlayers[n]->SetLevel(map, 0);
		}
		CurrentLevel = map;
	}

	void TearDown() override
	{
		CurrentLevel = nullptr;
		CActiveWorldTest::TearDown();
	}

	static void SetWord(i32 recordId, i32 index, i32 value)
	{
		ParameterDatabase.tables[recordId >> 16].GetRecord(recordId & 0xFFFF)->SetWord(index, value);
	}

	/** An armed tank of player @p player at cell (@p x, @p y), listed by its level player with kind @p kind. */
	CMovingUnit* Tank(i32 player, i32 x, i32 y, i32 kind = 0, i32 level = 0)
	{
		// Placed as a plain map object: a moving unit's own placing lists it with kind 0, and these tests list their
		// units by hand with the kinds they check.
		CMovingUnit* unit = MakeActive<CMovingUnit>(tankDefinition, player, x, y, level, false);
		unit->CMapObject::PlaceAtCell(x, y, level, 0, 1);
		unit->roleFlags = CActive::eRoleArmed;
		levelPlayers[player]->AddUnit(unit, kind, 0);
		return unit;
	}

	/** A working building of kind @p kind of player @p player at cell (@p x, @p y), listed by its level player. */
	CBuilding* Building(i32 player, i32 x, i32 y, i32 kind)
	{
		CBuilding* building = MakeActive<CBuilding>(buildingDefinition, player, x, y);
		building->buildingKind = kind;
		building->switchedOn = 1;
		// A placed building lists itself; it is listed once, after the kind was set.
		levelPlayers[player]->RemoveBuilding(building);
		levelPlayers[player]->AddBuilding(building);
		return building;
	}

	/** A command of @p kind with parameter bytes @p bytes (0..3) and value @p value; the caller releases it. */
	static CCommand* Order(u16 kind, std::vector<u8> bytes = {}, i32 value = 0)
	{
		CCommand* command = new CCommand(kind);
		bytes.resize(4);
		command->cellX = bytes[0];
		command->cellY = bytes[1];
		command->cellLayer = bytes[2];
		command->cell2X = bytes[3];
		command->value = value;
		return command;
	}

	/** Queues @p command for @p units on level player @p player and releases the caller's command reference. */
	void Queue(i32 player, CCommand* command, std::vector<CWorldObject*> units = {})
	{
		CLazyList list;
		for (CWorldObject* unit : units)
		{
			unit->AddRef();
			list.Add(unit);
		}
		levelPlayers[player]->QueueCommand(command, &list);
		command->Release();
	}

	static i32 ListCount(CLazyList* list) { return list ? list->count : -1; }
};

TEST_F(CLevelPlayerTest, ListsFollowCreationDeathAndChangeOfOwner)
{
	CLevelPlayer& own = *levelPlayers[0];
	CMovingUnit* first = Tank(0, 10, 10, 0);
	CMovingUnit* second = Tank(0, 11, 10, 1);
	CMovingUnit* third = Tank(0, 12, 10, 2);
	EXPECT_EQ(ListCount(own.units), 3);
	EXPECT_EQ(own.statistics.words[CPlayerStatistics::eUnitsGained], 2);
	EXPECT_EQ(own.statistics.words[CPlayerStatistics::eUnitsGainedKind2], 1);
	EXPECT_EQ(players[0]->unitsUsed, 2 * LpTankCost) << "kind 1 counts the unit but never charges the limit";

	// A unit that left the world stays listed until the next walk over the list.
	second->ClearAttached();
	EXPECT_EQ(ListCount(own.units), 3);
	EXPECT_EQ(own.CountMiners(), 0);
	EXPECT_EQ(ListCount(own.units), 2);

	// Handed to an ally through a queued order: both lists and both limits follow at the next tick.
	Queue(0, Order(289, {1}), {third});
	EXPECT_EQ(third->owner, &own) << "nothing acts before the tick";
	own.Tick(0);
	EXPECT_EQ(third->owner, levelPlayers[1]);
	EXPECT_EQ(ListCount(own.units), 1);
	EXPECT_EQ(ListCount(levelPlayers[1]->units), 1);
	EXPECT_EQ(players[0]->unitsUsed, LpTankCost);
	EXPECT_EQ(players[1]->unitsUsed, LpTankCost);

	// The last unit lost: counted, its limit given back, the list deleted.
	first->experienceLevel = 2;
	own.RemoveUnit(first, 0);
	EXPECT_EQ(own.units, nullptr);
	EXPECT_EQ(own.statistics.words[CPlayerStatistics::eUnitsLost], 1);
	EXPECT_EQ(own.statistics.words[CPlayerStatistics::eUnitsByExperience + 2], 1);
	EXPECT_EQ(players[0]->unitsUsed, 0);

	// Reason 3 removes without counting and keeps the charge.
	levelPlayers[1]->RemoveUnit(third, 3);
	EXPECT_EQ(levelPlayers[1]->units, nullptr);
	EXPECT_EQ(players[1]->unitsUsed, LpTankCost);
}

TEST_F(CLevelPlayerTest, HandingOverTakesOnlyOwnMovingUnitsToAllies)
{
	CMovingUnit* tank = Tank(0, 10, 10);
	CMovingUnit* enemyTank = Tank(2, 12, 10);
	CBuilding* depot = Building(0, 20, 20, 3);
	struct Case
	{
		const char* what;
		u8 receiver;
		CWorldObject* unit;
	};
	const Case cases[] = {
		{"to an enemy", 2, tank},
		{"to a player byte out of range", 200, tank},
		{"to oneself", 0, tank},
		{"a building", 1, depot},
		{"another player's unit, named by a peer", 1, enemyTank},
	};
	for (const Case& c : cases)
	{
		CLevelPlayer* before = c.unit->GetLevelPlayer();
		Queue(0, Order(289, {c.receiver}), {c.unit});
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(c.unit->GetLevelPlayer(), before) << c.what;
	}
	EXPECT_EQ(ListCount(levelPlayers[0]->units), 1);
	EXPECT_EQ(levelPlayers[1]->units, nullptr);

	// The receiver's full limit refuses the unit.
	players[1]->unitsLimit = LpTankCost - 1;
	Queue(0, Order(289, {1}), {tank});
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(tank->GetLevelPlayer(), levelPlayers[0]);
}

TEST_F(CLevelPlayerTest, MoneyOperationsKeepTheStatistics)
{
	CLevelPlayer& own = *levelPlayers[0];
	own.money = 0;
	own.EarnMoney(1000, CPlayerStatistics::eIncomeProduced);
	own.SpendMoney(1500, CPlayerStatistics::eSpentResearch);
	own.RefundMoney(200, CPlayerStatistics::eSpentResearch);
	own.AddMoney(50);
	own.RemoveMoney(20);
	EXPECT_EQ(own.money, -270) << "money may go below zero";
	own.SetMoney(500);
	const i32* w = own.statistics.words;
	EXPECT_EQ(own.money, 500);
	EXPECT_EQ(w[CPlayerStatistics::eIncomeTotal], 1000 + 50 - 20 + 500) << "SetMoney counts the new value";
	EXPECT_EQ(w[CPlayerStatistics::eIncomeProduced], 1000);
	EXPECT_EQ(w[CPlayerStatistics::eIncomeGifts], 50 - 20 + 500);
	EXPECT_EQ(w[CPlayerStatistics::eSpentTotal], 1300);
	EXPECT_EQ(w[CPlayerStatistics::eSpentResearch], 1300);
	own.EarnMoney(7, 500); // a slot outside the record counts only the total
	EXPECT_EQ(w[CPlayerStatistics::eIncomeTotal], 1537);
}

// Fault: money and the income counters added in 32 bits and wrapped from the top to the bottom of the range.
TEST_F(CLevelPlayerTest, MoneyAndItsCountersSaturateInsteadOfWrapping)
{
	CLevelPlayer& own = *levelPlayers[0];
	const i32* w = own.statistics.words;
	struct SCase
	{
		const char* name;
		i32 start;
		void (*apply)(CLevelPlayer&);
		i32 money;
	};
	const SCase cases[] = {
		{"AddMoney at the top", INT32_MAX - 5, [](CLevelPlayer& p) { p.AddMoney(100); }, INT32_MAX},
		{"EarnMoney at the top", INT32_MAX,
		 [](CLevelPlayer& p) { p.EarnMoney(INT32_MAX, CPlayerStatistics::eIncomeProduced); }, INT32_MAX},
		{"RefundMoney at the top", INT32_MAX,
		 [](CLevelPlayer& p) { p.RefundMoney(1, CPlayerStatistics::eSpentResearch); }, INT32_MAX},
		{"SpendMoney at the bottom", INT32_MIN + 5,
		 [](CLevelPlayer& p) { (void)p.SpendMoney(100, CPlayerStatistics::eSpentResearch); }, INT32_MIN},
		{"RemoveMoney of the lowest amount", 0, [](CLevelPlayer& p) { p.RemoveMoney(INT32_MIN); }, INT32_MAX},
		{"SetMoney twice at the top", 0,
		 [](CLevelPlayer& p)
		 {
			 p.SetMoney(INT32_MAX);
			 p.SetMoney(INT32_MAX);
		 },
		 INT32_MAX},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		std::fill(std::begin(own.statistics.words), std::end(own.statistics.words), 0);
		own.money = c.start;
		c.apply(own);
		EXPECT_EQ(own.money, c.money);
		for (i32 word :
			 {static_cast<i32>(CPlayerStatistics::eIncomeTotal), static_cast<i32>(CPlayerStatistics::eIncomeGifts)})
		{
			EXPECT_GE(w[word], 0) << "a counter of money coming in never wraps below zero";
		}
	}
	std::fill(std::begin(own.statistics.words), std::end(own.statistics.words), 0);
	own.SetMoney(INT32_MAX);
	own.SetMoney(INT32_MAX);
	EXPECT_EQ(w[CPlayerStatistics::eIncomeTotal], INT32_MAX) << "the income statistic stops at the top";
}

TEST_F(CLevelPlayerTest, MoneyGiftsGoOnlyToAlliesAndNeverExceedTheMoney)
{
	struct Case
	{
		const char* what;
		i32 money;
		u8 receiver;
		i32 amount;
		i32 given;
	};
	const Case cases[] = {
		{"part of the money", 1000, 1, 300, 300},
		{"more than the money", 1000, 1, 5000, 1000},
		{"without money", 0, 1, 300, 0},
		{"in debt", -50, 1, 300, 0},
		{"a negative amount", 1000, 1, -300, 0},
		{"to an enemy", 1000, 2, 300, 0},
		{"to a player byte out of range", 1000, 99, 300, 0},
	};
	for (const Case& c : cases)
	{
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->money = 0;
			levelPlayer->statistics = CPlayerStatistics();
		}
		levelPlayers[0]->money = c.money;
		Queue(0, Order(290, {c.receiver}, c.amount));
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(levelPlayers[0]->money, c.money - c.given) << c.what;
		EXPECT_EQ(levelPlayers[0]->statistics.words[CPlayerStatistics::eSpentGifts], c.given) << c.what;
		EXPECT_EQ(levelPlayers[1]->money, c.receiver == 1 ? c.given : 0) << c.what;
		EXPECT_EQ(levelPlayers[1]->statistics.words[CPlayerStatistics::eIncomeGifts], c.receiver == 1 ? c.given : 0)
			<< c.what;
		EXPECT_EQ(levelPlayers[2]->money, 0) << c.what;
	}
}

TEST_F(CLevelPlayerTest, UnitOrdersReachOnlyOwnLiveUnitsAtTheNextTick)
{
	constexpr u16 StartRecording = 242;
	CMovingUnit* own = Tank(0, 10, 10);
	CMovingUnit* foreign = Tank(2, 12, 10);
	CMovingUnit* dead = Tank(0, 14, 10);
	Queue(0, Order(StartRecording), {own, foreign, dead});
	dead->ClearAttached();
	EXPECT_EQ(levelPlayers[0]->ordersPending, 1);
	EXPECT_EQ(own->queueFlags, 0u) << "queued orders wait for the tick";
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(own->queueFlags, static_cast<u32>(CActive::eQueueRecording));
	EXPECT_EQ(foreign->queueFlags, 0u) << "another player's unit named in a peer's order";
	EXPECT_EQ(dead->queueFlags, 0u);
	EXPECT_EQ(levelPlayers[0]->ordersPending, 0);
	EXPECT_EQ(levelPlayers[0]->orderQueue.count, 0);
}

TEST_F(CLevelPlayerTest, ForgedPlayerOrdersChangeNothing)
{
	// Research 0 for every side, 1 for side 2 only, 2 requires 0.
	ParameterDatabase.research.SetSize(3, -1, 1);
	for (CResearchEntry& entry : ParameterDatabase.research)
	{
		entry.costOneLevel = 100;
		entry.timeOneLevel = 1;
	}
	ParameterDatabase.research[1].race = 2;
	ParameterDatabase.research[2].requirements.Add(0);
	CMovingUnit* enemyTank = Tank(2, 12, 10);
	const i32 enemyShield = enemyTank->shieldGenerator;
	const u16 alliesBefore = players[0]->allyMask;
	const u16 enemiesBefore = players[2]->enemyMask;

	struct Case
	{
		const char* what;
		u16 kind;
		std::vector<u8> bytes;
		i32 value;
	};
	const std::vector<Case> cases = {
		{"research past the table", 278, {}, 3},
		{"research of a negative number", 278, {}, -1},
		{"research of another side", 278, {}, 1},
		{"research whose requirement is missing", 278, {}, 2},
		{"an alliance answered for another player", 288, {2, 1, 0, 1}, 0},
		{"an enemy declared for another player", 285, {2, 0}, 0},
		{"an alliance asked of a player out of range", 287, {0, 77}, 0},
		{"a gift from a player out of range", 290, {255}, 10},
	};
	for (const Case& c : cases)
	{
		Queue(0, Order(c.kind, c.bytes, c.value));
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(players[0]->researchList.count, 0) << c.what;
		EXPECT_EQ(players[0]->allyMask, alliesBefore) << c.what;
		EXPECT_EQ(players[2]->enemyMask, enemiesBefore) << c.what;
	}

	// Part and shield exchanges on another player's unit.
	for (u16 kind : {283, 284})
	{
		CCommand* exchange = Order(kind, {0, 1}, 0);
		exchange->SetTarget(enemyTank);
		Queue(0, exchange);
		levelPlayers[0]->Tick(0);
	}
	EXPECT_EQ(enemyTank->shieldGenerator, enemyShield);
	EXPECT_EQ(levelPlayers[0]->money, 1000);
	EXPECT_EQ(levelPlayers[2]->money, 1000);

	// Research switched off for the player by its level is not started either.
	players[0]->technology.disabledResearch.Insert(0);
	Queue(0, Order(278, {}, 0));
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(players[0]->researchList.count, 0) << "switched off";
	(void)players[0]->technology.disabledResearch.Remove(0);

	// The same research order, available, is carried out.
	Queue(0, Order(278, {}, 0));
	levelPlayers[0]->Tick(0);
	ASSERT_EQ(players[0]->researchList.count, 1);
	EXPECT_EQ(players[0]->researchList[0].researchNumber, 0);
	ParameterDatabase.research.SetSize(0, -1, 1);
}

TEST_F(CLevelPlayerTest, ShieldOrdersNeedAnOwnTargetAndAResearchedGenerator)
{
	// Shield generators: word 0 price, word 1 points, word 2 period; versions 0 and 1, only 0 researched.
	i32 shields[2] = {};
	for (i32 version = 0; version < 2; ++version)
	{
		const i32 words[3] = {200, 50 * (version + 1), 4};
		shields[version] = ParameterDatabase.AddRecord(0x65, version ? "Shield1" : "Shield0", words, 3, "");
	}
	const i32 otherTable = ParameterDatabase.AddRecord(0x66, "Foreign0", std::vector<i32>{200, 80, 4}.data(), 3, "");
	ParameterDatabase.tables[0x65].kind = 7; // shield generators
	ParameterDatabase.tables[0x66].kind = 7;
	players[0]->technology.AddResearched(shields[0]);
	players[0]->technology.AddResearched(otherTable);
	CActiveDefinition shielded;
	shielded.classId = 0xc00101;
	shielded.shieldTable = shields[0];
	shielded.shieldMaxVersion = 1;
	CMovingUnit* own = MakeActive<CMovingUnit>(Define("Shielded", shielded), 0, 10, 10);
	CMovingUnit* foreign = MakeActive<CMovingUnit>(Define("Shielded2", shielded), 2, 14, 10);
	struct Case
	{
		const char* what;
		CMovingUnit* target;
		i32 generator;
		i32 fitted;
	};
	const Case cases[] = {
		{"a version not yet researched", own, shields[1], -1},
		{"a generator of another table", own, otherTable, -1},
		{"another player's unit", foreign, shields[0], -1},
		{"no target", nullptr, shields[0], -1},
		{"a researched generator on an own unit", own, shields[0], 0},
	};
	for (const Case& c : cases)
	{
		CCommand* exchange = Order(284, {}, c.generator);
		exchange->SetTarget(c.target);
		Queue(0, exchange);
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(own->shieldGenerator, c.fitted) << c.what;
		EXPECT_EQ(foreign->shieldGenerator, -1) << c.what;
	}
	EXPECT_EQ(levelPlayers[0]->money, 800);
	EXPECT_EQ(levelPlayers[2]->money, 1000);
}

TEST_F(CLevelPlayerTest, PlatoonsCycleThroughTheSidesDefinitions)
{
	// Programs link the class libraries whole; this test names the platoon's registration to have it.
	ASSERT_NE(CPlatoon::classRegistration.create, nullptr);
	CActiveDefinition platoon;
	platoon.classId = 0x20101;
	const i32 firstVersion = Define("Platoon", platoon, 0x62);
	(void)Define("Platoon2", platoon, 0x62);
	ParameterDatabase.SetSpecialUpdateId(6, firstVersion);
	CMovingUnit* a = Tank(0, 10, 10);
	CMovingUnit* b = Tank(0, 11, 10);
	CMovingUnit* foreign = Tank(2, 12, 10);

	Queue(0, Order(277), {a, foreign});
	levelPlayers[0]->Tick(0);
	ASSERT_EQ(ListCount(levelPlayers[0]->platoons), 1);
	CWorldObject* made = levelPlayers[0]->platoons->items[0];
	EXPECT_EQ(made->definitionId, firstVersion);
	EXPECT_EQ(a->GetPlatoon(), made);
	EXPECT_EQ(foreign->GetPlatoon(), nullptr) << "another player's unit does not join";
	EXPECT_EQ(made->GetLevelPlayer(), levelPlayers[0]);

	Queue(0, Order(277), {b});
	Queue(0, Order(277), {foreign});
	levelPlayers[0]->Tick(0);
	ASSERT_EQ(ListCount(levelPlayers[0]->platoons), 2) << "a platoon is never made from another player's units";
	EXPECT_EQ(levelPlayers[0]->platoons->items[1]->definitionId, firstVersion + 1);
	EXPECT_EQ(levelPlayers[0]->NextPlatoonDefinition(), firstVersion) << "the versions cycle";
	for (CWorldObject* entry : *levelPlayers[0]->platoons)
	{
		static_cast<CPlatoon*>(entry)->ReleaseReferences();
	}
}

/** Queues a gift of 100 to player 1 on a level player whenever it announces a new platoon (13). */
class CLpQueueingListener : public CRecordingListener
{
public:
	CLevelPlayer* giver = nullptr;

	i32 PlayerTalk(CLevelPlayer* levelPlayer, i32 index, const CPosition* at, i32 delayed) override
	{
		if (index == 13 && giver)
		{
			CCommand* gift = new CCommand(290);
			gift->cellX = 1;
			gift->value = 100;
			giver->QueueCommand(gift, nullptr);
			gift->Release();
		}
		return CRecordingListener::PlayerTalk(levelPlayer, index, at, delayed);
	}
};

TEST_F(CLevelPlayerTest, OrdersQueuedWhileTheQueueIsAppliedWaitForTheNextTick)
{
	ASSERT_NE(CPlatoon::classRegistration.create, nullptr);
	CActiveDefinition platoon;
	platoon.classId = 0x20101;
	ParameterDatabase.SetSpecialUpdateId(6, Define("Platoon", platoon, 0x62));
	CLpQueueingListener queueing;
	queueing.giver = levelPlayers[0];
	LevelPlayerListener = &queueing;
	Queue(0, Order(277), {Tank(0, 10, 10)});
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(ListCount(levelPlayers[0]->platoons), 1);
	EXPECT_EQ(levelPlayers[0]->money, 1000) << "the gift queued during the tick has not acted";
	EXPECT_EQ(levelPlayers[0]->ordersPending, 1);
	queueing.giver = nullptr;
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(levelPlayers[0]->money, 900);
	EXPECT_EQ(levelPlayers[1]->money, 1100);
	LevelPlayerListener = &listener;
	static_cast<CPlatoon*>(levelPlayers[0]->platoons->items[0])->ReleaseReferences();
}

TEST_F(CLevelPlayerTest, DisplayNumbersTakeTheLowestFreeNumberPerTable)
{
	CLevelPlayer& own = *levelPlayers[0];
	CBuilding* depot = MakeActive<CBuilding>(buildingDefinition, 0, 30, 30, 0, false);
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 30, 32, 0, false);
	EXPECT_EQ(own.AssignNumber(depot), 1);
	EXPECT_EQ(own.AssignNumber(depot), 2);
	EXPECT_EQ(own.AssignNumber(tank), 1) << "each definition table numbers its own";
	EXPECT_EQ(own.AssignNumber(depot), 3);
	own.ReleaseNumber(depot, 2);
	own.ReleaseNumber(depot, 9);
	EXPECT_EQ(own.AssignNumber(depot), 2);
	EXPECT_EQ(own.AssignNumber(depot), 4);
	own.ReleaseNumber(depot, 1);
	EXPECT_EQ(own.AssignNumber(depot), 1);
}

TEST_F(CLevelPlayerTest, KillAndDamageSelectByMaskLevelAndOctagonalDistance)
{
	// Around cell (40, 40) with radius 3: octagonal distances 3 (in), 2 + 2 / 2 = 3 (in), 3 + 2 / 2 = 4 (out).
	CMovingUnit* edge = Tank(0, 43, 40);
	CMovingUnit* beyond = Tank(0, 43, 42);
	CMovingUnit* diagonal = Tank(0, 42, 42);
	CMovingUnit* ally = Tank(1, 41, 40);
	CMovingUnit* tunnel = Tank(0, 40, 40, 0, 1);
	KillInArea(map, 0x0001, 40, 40, 0, 3);
	EXPECT_FALSE(edge->flags & CWorldObject::eFlagOnGrid);
	EXPECT_FALSE(diagonal->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(beyond->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(ally->flags & CWorldObject::eFlagOnGrid) << "not in the mask";
	EXPECT_TRUE(tunnel->flags & CWorldObject::eFlagOnGrid) << "another height level";

	KillInArea(map, 0x0001, 40, 40, 0, -1);
	EXPECT_TRUE(beyond->flags & CWorldObject::eFlagOnGrid) << "a negative radius selects nothing";

	// A radius of 0 takes only the given cell.
	beyond->hitPoints = 100;
	ally->hitPoints = 60;
	DamageInArea(map, 0x0003, 43, 42, 0, 0, 50);
	EXPECT_EQ(beyond->hitPoints, 50);
	EXPECT_EQ(ally->hitPoints, 60);
	DamageInArea(map, 0x0002, 41, 40, 0, 1, 50);
	EXPECT_EQ(ally->hitPoints, 30) << "a percentage of the current hit points";
}

TEST_F(CLevelPlayerTest, EliminatingPlayerFifteenLeavesPassiveObjects)
{
	CPlayer* fifteen = new CPlayer;
	ASSERT_EQ(fifteen->Setup(0x8000, 1, 2, 0, "Last"), 1);
	PlayerTable[15] = fifteen;
	CLevelPlayer* fifteenOnLevel = CLevelPlayer::CreateOnLevel(fifteen, map, 0);
	ASSERT_NE(fifteenOnLevel, nullptr);
	CMovingUnit* unit = MakeActive<CMovingUnit>(tankDefinition, -1, 60, 60);
	unit->ChangeOwner(fifteenOnLevel);
	CActiveDefinition wall;
	wall.classId = 0x201;
	CPassiveObject* passive = new CPassiveObject;
	ASSERT_EQ(passive->InitFromDefinition(Define("Wall", wall, 0x63)), 1);
	passive->PlaceAtCell(61, 60, 0, 0, 1);

	EXPECT_EQ(EliminatePlayerOnLevel(16), 0);
	EXPECT_EQ(EliminatePlayerOnLevel(14), 0) << "no such player";
	ASSERT_NE(PlayerAIOf(fifteenOnLevel), nullptr);
	ASSERT_NE(PlayerAIOf(fifteenOnLevel)->Features & 1u, 0u);
	EXPECT_EQ(EliminatePlayerOnLevel(15), 1);
	EXPECT_EQ(PlayerAIOf(fifteenOnLevel)->Features & 1u, 0u) << "its computer player is out of the game";
	EXPECT_FALSE(unit->flags & CWorldObject::eFlagOnGrid);
	EXPECT_TRUE(passive->flags & CWorldObject::eFlagOnGrid) << "walls and pick-ups have no owner";

	// Passive objects go only when asked for by their own flag.
	CMovingUnit* another = MakeActive<CMovingUnit>(tankDefinition, -1, 60, 61);
	another->ChangeOwner(fifteenOnLevel);
	KillInArea(map, 0x8000 | AreaPassiveObjects, 60, 60, 0, 4);
	EXPECT_FALSE(passive->flags & CWorldObject::eFlagOnGrid);

	passive->Release();
	RemoveAllObjects();
	PlayerTable[15] = nullptr;
	delete fifteen;
}

/** The blocks refreshed by the local view during a test. */
std::vector<std::pair<i32, i32>> LpRefreshed;

TEST_F(CLevelPlayerTest, ShowAndHideAreasChangeTheFogOfWholeBlocks)
{
	LpRefreshed.clear();
	BlockVisibilityListener = [](i32 bx, i32 by, i32) { LpRefreshed.push_back({bx, by}); };
	auto fog = [](i32 bx, i32 by) { return FogPlane[by * BlockGridSize + bx]; };
	for (i32 i = 0; i < GridBlockCount; ++i)
	{
		FogPlane[i] = 0x0005;
	}

	// Around cell (40, 40), block (10, 10), radius 5 cells: 2 blocks, octagonal.
	ShowAreaToPlayers(map, 0x0004, 40, 40, 0, 5);
	EXPECT_EQ(fog(10, 10), 0x0001);
	EXPECT_EQ(fog(12, 10), 0x0001) << "showing reaches two whole blocks on each side";
	EXPECT_EQ(fog(11, 12), 0x0001) << "octagonal 2 + 1 / 2";
	EXPECT_EQ(fog(8, 8), 0x0005) << "octagonal 2 + 2 / 2 is beyond";
	EXPECT_EQ(fog(13, 10), 0x0005);
	EXPECT_TRUE(LpRefreshed.empty()) << "the local player is not in the mask";

	LocalViewMask = 0x0001;
	ShowAreaToPlayers(map, 0x0001, 40, 40, 0, 0);
	ShowAreaToPlayers(map, 0x0001, 40, 40, 0, 0);
	EXPECT_EQ(fog(10, 10), 0x0000);
	EXPECT_EQ(LpRefreshed, (std::vector<std::pair<i32, i32>>{{10, 10}})) << "only blocks that changed are refreshed";

	// Hiding scans the cells' block range: x 35..45 is blocks 8..11.
	HideAreaFromPlayers(map, 0x0002, 40, 40, 0, 5);
	EXPECT_EQ(fog(10, 10), 0x0002);
	EXPECT_EQ(fog(8, 10), 0x0003);
	EXPECT_EQ(fog(12, 10), 0x0001) << "beyond the cells' block range";
	EXPECT_EQ(fog(8, 8), 0x0005);
	EXPECT_EQ(FogPlane[GridBlockCount + 10 * BlockGridSize + 10], 0x0000) << "the tunnel level is its own";
	BlockVisibilityListener = nullptr;
	std::memset(FogPlane, 0, sizeof(FogPlane));
}

TEST_F(CLevelPlayerTest, RemainingResourcesCountLoadsRoundedUp)
{
	players[0]->race = 3;
	levelPlayers[0]->SetPlayer(players[0]);
	CBuilding* mine = Building(0, 20, 20, 31);
	struct Case
	{
		u8 resources;
		i32 money;
	};
	for (const Case& c : {Case{9, 500}, Case{8, 250}, Case{1, 250}, Case{0, 0}})
	{
		ResourceLayer[CellIndex(23, 17)] = c.resources;
		ResourceLayer[CellIndex(24, 20)] = 50; // outside the 7 x 7 cells around the mine
		i32 money = -1;
		EXPECT_EQ(levelPlayers[0]->EstimateRemainingResources(money), c.money > 0 ? 1 : 0) << int(c.resources);
		EXPECT_EQ(money, c.money) << int(c.resources);
	}

	// Two mines whose cells overlap count each cell once.
	ResourceLayer[CellIndex(23, 17)] = 9;
	ResourceLayer[CellIndex(26, 20)] = 4;
	(void)Building(0, 23, 20, 31);
	i32 mines = 0;
	EXPECT_EQ(levelPlayers[0]->CountResourcesAroundMines(mines), 9 + 50 + 4);
	EXPECT_EQ(mines, 2);
	mine->switchedOn = 0;
	EXPECT_EQ(levelPlayers[0]->CountResourcesAroundMines(mines), 9 + 50 + 4) << "one working mine: its own cells";
	EXPECT_EQ(mines, 1);

	// Side 2 needs a container transporter, whatever is left.
	players[0]->race = 2;
	levelPlayers[0]->SetPlayer(players[0]);
	(void)Building(0, 40, 40, 11);
	(void)Building(0, 44, 40, 9);
	i32 money = -1;
	EXPECT_EQ(levelPlayers[0]->EstimateRemainingResources(money), 0);
	EXPECT_EQ(money, 0);
}

TEST_F(CLevelPlayerTest, ResourcesAreSecureOnlyWithoutNeutralOrEnemyObjects)
{
	EXPECT_EQ(levelPlayers[0]->AreResourcesSecure(), 1);
	CMovingUnit* neutral = Tank(3, 50, 50);
	(void)Tank(1, 52, 50); // an ally does not count
	EXPECT_EQ(levelPlayers[0]->AreResourcesSecure(), 0);
	neutral->RemoveFromMap(0);
	neutral->ClearAttached();
	EXPECT_EQ(levelPlayers[0]->AreResourcesSecure(), 1);
	EXPECT_EQ(levelPlayers[3]->units, nullptr) << "a list without live entries goes on the way";
}

TEST_F(CLevelPlayerTest, TalkLimiterKeepsEachKindsInterval)
{
	// Player announcement delays: 23 values for 24 kinds, kind 5 waits 5 seconds.
	std::vector<i32> delays(23, 0);
	delays[5] = 5;
	ParameterDatabase.SetSpecialUpdateId(14, ParameterDatabase.AddRecord(0x64, "Delays", delays.data(), 23, ""));
	SetTickRate(20);
	CTalkLimiter limiter;
	struct Step
	{
		u32 tick;
		i32 kind;
		i32 plays;
	};
	const Step steps[] = {
		{0, 5, 1},                  // the ticks start at -10000: everything may play at once
		{99, 5, 0},                 // 99 ticks are 4 seconds
		{100, 5, 1},                // 5 seconds
		{101, 6, 1},                // another kind has its own tick
		{102, 23, 1},               // the kind past the delay values has none
		{103, 23, 1}, {104, 24, 0}, // no such kind
		{105, -1, 0},
	};
	for (const Step& step : steps)
	{
		GameTickCounter = step.tick;
		EXPECT_EQ(limiter.CanPlayPlayerTalk(step.kind), step.plays) << step.tick;
	}
	EXPECT_EQ(limiter.CanPlayUnitTalk(7), 0);
	EXPECT_EQ(limiter.CanPlayUnitTalk(6), 1) << "no unit delays: always";
}

TEST_F(CLevelPlayerTest, DelayedAnnouncementsWaitThreeSecondsAfterTheLast)
{
	CSoundPack* pack = new CSoundPack;
	pack->recordId = LpTalkPackId;
	AddSoundPackToCache(pack);
	i32 words[14] = {};
	ParameterDatabase.SetSpecialUpdateId(11, ParameterDatabase.AddRecord(0x72, "Voices", words, 14, ""));
	players[0]->localFlag = 1;
	levelPlayers[0]->SetPlayer(players[0]);
	ASSERT_NE(levelPlayers[0]->talkPack, nullptr);
	SetTickRate(20);
	listener.events.clear();

	GameTickCounter = 6144;
	EXPECT_EQ(levelPlayers[0]->PlayPlayerTalk(3, 1), 1);
	GameTickCounter = 6164;
	EXPECT_EQ(levelPlayers[0]->PlayPlayerTalk(4, 1), 1);
	ASSERT_EQ(listener.events.size(), 1u) << "the second waits";
	// Queued with 40 ticks left: it plays at the 41st tick, without asking the limiter again.
	for (i32 tick = 1; tick <= 41; ++tick)
	{
		GameTickCounter = 6164 + static_cast<u32>(tick);
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(listener.events.size(), tick < 41 ? 1u : 2u) << tick;
	}
	EXPECT_EQ(listener.events.back().index, 4);
	EXPECT_EQ(levelPlayers[0]->delayedTalk.count, 0);

	// Without a talk pack a delayed announcement is dropped silently.
	levelPlayers[1]->delayedTalk.Add(CLevelPlayer::CDelayedTalk{2, 0});
	levelPlayers[1]->Tick(0);
	EXPECT_EQ(levelPlayers[1]->delayedTalk.count, 0);
	EXPECT_EQ(listener.events.size(), 2u);
}

TEST_F(CLevelPlayerTest, ScoreFromTheSnapshot)
{
	CLevelPlayer& own = *levelPlayers[0];
	i32* w = own.statistics.words;
	w[CPlayerStatistics::eUnitsGained] = 3;
	w[CPlayerStatistics::eBuildingsBuilt] = 2;
	w[CPlayerStatistics::eUnitsGainedKind2] = 1;
	w[CPlayerStatistics::eResearchDone] = 1;
	w[CPlayerStatistics::eBuildingsDestroyed + 0] = 1; // its own
	w[CPlayerStatistics::eBuildingsDestroyed + 2] = 2;
	w[CPlayerStatistics::eUnitsDestroyed + 0] = 1; // its own
	w[CPlayerStatistics::eUnitsDestroyed + 2] = 4;
	(void)Tank(0, 10, 10, 1);
	w[CPlayerStatistics::eUnitsGained] = 3;
	own.money = 777;
	players[0]->name = "Ada";
	const CPlayerStatistics& snapshot = own.TakeStatisticsSnapshot();
	// 2 (3 + 2 x 2 + 4) + 5 (2 + 2 x 1) + 1 - 3 (1 + 1) = 37; 6 kills against 5 gains add 4 x 1.
	EXPECT_EQ(snapshot.words[CPlayerStatistics::eScore], 41);
	EXPECT_EQ(snapshot.words[CPlayerStatistics::eBuildingsDestroyedSum], 3);
	EXPECT_EQ(snapshot.words[CPlayerStatistics::eUnitsDestroyedSum], 5);
	EXPECT_EQ(snapshot.words[CPlayerStatistics::eUnitsByExperience], 1) << "the living unit of level 0";
	EXPECT_STREQ(snapshot.name.Text(), "Ada");
	EXPECT_EQ(snapshot.money, 777);
	EXPECT_EQ(snapshot.ownBit, 1);

	// Nothing of others destroyed, nothing researched: 2 x 3 + 4 x 2 + 1 minus three times its own losses.
	for (i32 p = 1; p < 16; ++p)
	{
		w[CPlayerStatistics::eBuildingsDestroyed + p] = 0;
		w[CPlayerStatistics::eUnitsDestroyed + p] = 0;
	}
	w[CPlayerStatistics::eResearchDone] = 0;
	EXPECT_EQ(own.TakeStatisticsSnapshot().words[CPlayerStatistics::eScore], 6 + 8 + 1 - 3 * 2);
}

TEST_F(CLevelPlayerTest, SunlightFollowsTheDayPhase)
{
	const std::pair<i32, i32> cases[] = {{0, 0},     {70, 0},   {71, 4},  {95, 100}, {96, 100},
										 {180, 100}, {181, 96}, {209, 3}, {210, 0},  {255, 0}};
	for (const auto& [phase, percent] : cases)
	{
		EXPECT_EQ(CLevelPlayer::SunlightPercent(phase), percent) << phase;
	}
}

/** Saves @p player through an archive with a guard byte after it. */
std::vector<u8> LpSave(CPlayer* player)
{
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(player);
		archive.WriteByte(0x5A);
		EXPECT_EQ(archive.Close(), 1);
	}
	return buffer.Bytes();
}

/** Reads what LpSave wrote; null when refused. */
CPlayer* LpLoad(const std::vector<u8>& bytes)
{
	CBuffer buffer;
	buffer.Set(bytes);
	CPlayer* loaded = nullptr;
	u8 guard = 0;
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	archive.ReadByte(guard);
	if (archive.Close() != 1 || guard != 0x5A)
	{
		delete loaded;
		return nullptr;
	}
	return loaded;
}

TEST_F(CLevelPlayerTest, SavedRecordReloadsAndSavesToTheSameBytes)
{
	// Programs link the class libraries whole; this test names the registrations of the classes it saves.
	ASSERT_NE(CMovingUnit::classRegistration.create, nullptr);
	ASSERT_NE(CBuilding::classRegistration.create, nullptr);
	CLevelPlayer& own = *levelPlayers[0];
	// Objects off the map: a loaded object is not on the grid until its level places it, and its record says so.
	CMovingUnit* tank = MakeActive<CMovingUnit>(tankDefinition, 0, 10, 10, 0, false);
	own.AddUnit(tank, 1, 0);
	CBuilding* depot = MakeActive<CBuilding>(buildingDefinition, 0, 20, 20, 0, false);
	own.AddBuilding(depot);
	own.AddPowerSource(depot);
	tank->flags = depot->flags = CWorldObject::eFlagAttached | CWorldObject::eFlagInitialised;
	// The level player's lists and queue hold them alone, as after a load (the counts are part of the record).
	objects.clear();
	tank->Release();
	depot->Release();
	(void)own.AssignNumber(depot);
	(void)own.AssignNumber(depot);
	(void)own.AssignNumber(tank);
	own.money = 4321;
	own.statistics.words[CPlayerStatistics::eScore] = 17;
	own.statistics.name = "Ada";
	own.delayedTalk.Add(CLevelPlayer::CDelayedTalk{4, 12});
	own.headquartersModes = 0x0A;
	own.countedInResults = 0;
	CCommand* order = Order(7, {3, 4});
	order->SetTarget(depot);
	Queue(0, order, {tank});
	own.QueueAddDesign(CUnitDesign{});
	// A walk that emptied a list leaves it in place: it is saved as an empty list.
	own.modules = new CLazyList;

	own.levelMap = nullptr; // a save game writes the levels first; this level has no land to write
	const std::vector<u8> bytes = LpSave(players[0]);
	own.levelMap = map;
	CPlayer* loaded = LpLoad(bytes);
	ASSERT_NE(loaded, nullptr);
	CLevelPlayer* back = loaded->levelPlayers[0];
	ASSERT_NE(back, nullptr);
	EXPECT_EQ(back->player, loaded);
	EXPECT_EQ(back->money, 4321);
	EXPECT_EQ(back->playerNumber, 0);
	ASSERT_EQ(ListCount(back->units), 1);
	EXPECT_EQ(back->units->items[0]->GetLevelPlayer(), back);
	ASSERT_EQ(ListCount(back->powerSources), 1);
	ASSERT_EQ(ListCount(back->buildings), 1);
	EXPECT_EQ(back->powerSources->items[0], back->buildings->items[0]) << "one building, two lists";
	EXPECT_EQ(ListCount(back->modules), 0);
	ASSERT_EQ(back->orderQueue.count, 2);
	EXPECT_EQ(back->orderQueue[0].command->target, back->buildings->items[0]);
	EXPECT_EQ(back->orderQueue[1].kind, CQueuedOrder::eAddDesign);
	EXPECT_EQ(back->delayedTalk[0].ticksLeft, 12);
	EXPECT_STREQ(back->statistics.name.Text(), "Ada");
	ASSERT_NE(back->numbering, nullptr);
	EXPECT_NE(PlayerAIOf(back), nullptr);
	EXPECT_EQ(LpSave(loaded), bytes);

	// Damaged records are refused: the level player's own record, found by its head (owner reference 1, no level,
	// slot 0, no controller, own bit 1, player index 0), with a player index out of range.
	std::vector<u8> damaged = bytes;
	const u8 head[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
	auto at = std::search(damaged.begin(), damaged.end(), std::begin(head), std::end(head));
	ASSERT_NE(at, damaged.end());
	at[18] = 16;
	EXPECT_EQ(LpLoad(damaged), nullptr);
	// A level reference that names another object of the save (reference 1, the owner) is no level: refused.
	damaged = bytes;
	at = std::search(damaged.begin(), damaged.end(), std::begin(head), std::end(head));
	ASSERT_NE(at, damaged.end());
	at[4] = 1;
	EXPECT_EQ(LpLoad(damaged), nullptr);

	for (CLazyList* list : {back->units, back->buildings})
	{
		for (CWorldObject* object : *list)
		{
			object->ReleaseReferences();
		}
	}
	delete loaded;
}
} // namespace

TEST_F(CLevelPlayerTest, DesignOrdersUseOnlyWhatThePlayerHasResearched)
{
	// A chassis with one slot for ground weapons, and a gun of which only version 0 is researched.
	CActiveDefinition chassis;
	chassis.classId = 0xc00101;
	chassis.slots[0] = 0x3;
	chassis.slots[1] = chassis.slots[2] = chassis.slots[3] = 0;
	const i32 walker = Define("PeerWalker", chassis, 0x62);
	ParameterDatabase.tables[0x62].kind = 1;
	i32 guns[2] = {};
	for (i32 version = 0; version < 2; ++version)
	{
		i32 words[40] = {};
		words[0] = 0x102;
		words[15] = 0x3;
		guns[version] = ParameterDatabase.AddRecord(0x63, version ? "PeerGun1" : "PeerGun0", words, 40, "");
	}
	ParameterDatabase.tables[0x63].kind = 2;
	CTechnologyState& technology = players[0]->technology;
	technology.AddResearched(walker);
	technology.AddResearched(guns[0]);

	struct Case
	{
		const char* what;
		i32 part;
		i32 slot;
		i32 stored;
	};
	const Case cases[] = {
		{"a researched gun", guns[0], 0, 1},
		{"a gun version not researched", guns[1], 0, 1},
		{"a slot the chassis lacks", guns[0], 1, 1},
		{"a definition outside the database", 0x7FFF0000, 0, 1},
		{"no part at all", -1, 0, 2},
	};
	for (const Case& c : cases)
	{
		CUnitDesign design;
		design.chassis = walker;
		design.slots[c.slot].part = c.part;
		levelPlayers[0]->QueueAddDesign(design);
		levelPlayers[0]->Tick(0);
		EXPECT_EQ(technology.militaryDesigns.count + technology.civilDesigns.count, c.stored) << c.what;
	}
	ASSERT_EQ(technology.militaryDesigns.count, 1);
	const i32 armed = technology.militaryDesigns[0].number;
	const i32 bare = technology.civilDesigns[0].number;

	// An update to a part that is not researched is dropped; one to a researched part is applied.
	CUnitDesign update = technology.militaryDesigns[0];
	update.slots[0].part = guns[1];
	levelPlayers[0]->QueueRemoveDesign(update);
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(technology.FindMilitaryDesign(armed)->slots[0].part, guns[0]);
	update.slots[0].part = -1;
	update.name = "Unarmed";
	levelPlayers[0]->QueueRemoveDesign(update);
	levelPlayers[0]->Tick(0);
	ASSERT_NE(technology.FindCivilDesign(armed), nullptr) << "moved to the civil list";
	EXPECT_STREQ(technology.FindCivilDesign(armed)->name.Text(), "Unarmed");

	// Moving after a design whose number is the four parameter bytes, then deleting by the value.
	ASSERT_EQ(technology.civilDesigns[0].number, armed);
	Queue(0, Order(282, {static_cast<u8>(bare), 0, 0, 0}, armed));
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(technology.civilDesigns[1].number, armed);
	Queue(0, Order(281, {}, bare));
	Queue(0, Order(281, {}, 12345));
	levelPlayers[0]->Tick(0);
	EXPECT_EQ(technology.FindDesignAnyList(bare), nullptr);
	ASSERT_EQ(technology.deletedDesigns.count, 1);
	EXPECT_EQ(technology.deletedDesigns[0].number, bare);
}

TEST(SupplyCenterChoiceTest, DistanceCostAndComparison)
{
	struct CostCase
	{
		i32 distance;
		i32 cost;
	};
	// Steps of one cell (256); each band starts where the one before ends.
	const CostCase costs[] = {{0, 0},
							  {255, 0},
							  {256, 5},
							  {4096, 80},
							  {4097, 80},
							  {4352, 90},
							  {9216, 280},
							  {9217, 360},
							  {9472, 375},
							  {25600, 1320},
							  {25601, 1680},
							  {25856, 1705},
							  {65535, 1680 + 155 * 25}};
	for (const CostCase& c : costs)
	{
		EXPECT_EQ(SupplyDistanceCost(c.distance), c.cost) << c.distance;
	}
	CPosition a, b;
	a.x = 1000;
	a.y = 50;
	b.x = 200;
	b.y = 450;
	EXPECT_EQ(SupplyDistance(a, b), 800 + 200);
	EXPECT_EQ(SupplyDistance(b, a), 1000);

	struct BeatCase
	{
		const char* what;
		CSupplyCenterFacts candidate, current;
		bool beats;
	};
	const BeatCase beats[] = {
		{"working beats idle, whatever the score", {1, 9, 0, 0, 900}, {0, 0, 0, 0, 0}, true},
		{"idle never beats working", {0, 0, 0, 0, 0}, {1, 9, 0, 0, 900}, false},
		{"suppliers beat none, whatever the distance", {1, 0, 1, 0, 1000}, {1, 0, 0, 0, 0}, true},
		{"none never beats suppliers", {1, 0, 0, 0, 0}, {1, 0, 1, 0, 1000}, false},
		{"a lower score wins", {1, 2, 1, 1, 0}, {1, 0, 1, 0, 40}, true},
		{"an equal score keeps the earlier", {1, 0, 0, 0, 50}, {1, 5, 0, 0, 0}, false},
	};
	for (const BeatCase& c : beats)
	{
		EXPECT_EQ(SupplyCenterBeats(c.candidate, c.current), c.beats) << c.what;
	}
}

TEST_F(CLevelPlayerTest, SupplyCentresAndTheTransportCentre)
{
	CMovingUnit* supplier = Tank(0, 10, 10);
	CLevelPlayer& own = *levelPlayers[0];
	EXPECT_EQ(own.FindSupplyCenter(supplier, nullptr), nullptr) << "no supply centre";

	CBuilding* farWorking = Building(0, 60, 10, 8);
	CBuilding* nearIdle = Building(0, 12, 10, 8);
	CBuilding* sameDistance = Building(0, 60, 10, 8);
	(void)Building(2, 11, 10, 8); // another player's
	// A placed building without power demand starts working: set the states the choice is about.
	farWorking->working = sameDistance->working = 1;
	nearIdle->working = 0;
	EXPECT_EQ(own.FindSupplyCenter(supplier, nullptr), farWorking) << "working far beats idle near; ties stay";
	EXPECT_EQ(own.FindSupplyCenter(supplier, farWorking), sameDistance) << "the excluded one is never chosen";
	farWorking->working = sameDistance->working = 0;
	EXPECT_EQ(own.FindSupplyCenter(supplier, nullptr), nearIdle) << "all idle: the nearest";

	// The first building of kind 29 is the transport centre; a later one does not replace it.
	CBuilding* first = Building(0, 30, 30, 29);
	CBuilding* second = Building(0, 34, 30, 29);
	EXPECT_EQ(own.GetTransportCenter(), first);
	EXPECT_EQ(own.CountTransportCenters(), 2);
	EXPECT_EQ(first->listValue, 1) << "the centre is marked";
	EXPECT_EQ(second->listValue, 0);
	EXPECT_EQ(own.SetTransportCenter(second, 1), 1);
	EXPECT_EQ(own.GetTransportCenter(), second);
	EXPECT_EQ(first->listValue, 0) << "the old centre loses its mark";
	EXPECT_EQ(second->listValue, 1);
	EXPECT_EQ(own.SetTransportCenter(second, 0), 1);
	EXPECT_EQ(own.GetTransportCenter(), first);
	EXPECT_EQ(first->listValue, 1);
	own.RemoveBuilding(first);
	EXPECT_EQ(own.GetTransportCenter(), second) << "the next one is promoted";
	EXPECT_EQ(second->listValue, 1);
	EXPECT_EQ(own.SetTransportCenter(second, 0), 0) << "no other building of kind 29";
	EXPECT_EQ(own.GetTransportCenter(), second);
	own.RemoveBuilding(second);
	EXPECT_EQ(own.GetTransportCenter(), nullptr);
	EXPECT_EQ(own.CountTransportCenters(), 0);
}

TEST_F(CLevelPlayerTest, SuppliersWaitForACentreAndFollowItsLoss)
{
	CLevelPlayer& own = *levelPlayers[0];
	CMovingUnit* first = Tank(0, 10, 10);
	CMovingUnit* second = Tank(0, 11, 10);
	CMovingUnit* dying = Tank(0, 12, 10);
	EXPECT_EQ(own.HandToSupplyCenter(first, 0), -1) << "no centre: the unit waits";
	own.HandToSupplyCenterOrWait(second, 77);
	EXPECT_EQ(own.HandToSupplyCenter(dying, 0), -1);
	EXPECT_EQ(own.HandToSupplyCenter(first, 1), 0) << "a waiting unit answers its place and is not listed twice";
	EXPECT_EQ(own.waitingSuppliers.count, 3);

	// A new centre takes every waiting unit that is alive at once.
	dying->flags &= ~CWorldObject::eFlagInitialised;
	CBuilding* centre = Building(0, 20, 10, 8);
	dying->flags |= CWorldObject::eFlagInitialised;
	EXPECT_EQ(own.waitingSuppliers.count, 0);
	EXPECT_TRUE(centre->HasSupplyTarget(first));
	EXPECT_TRUE(centre->HasSupplyTarget(second));
	EXPECT_FALSE(centre->HasSupplyTarget(dying)) << "a dead unit is dropped, not queued";

	// A unit that a centre serves stays with it even when a better centre comes.
	CBuilding* better = Building(0, 10, 11, 8);
	better->suppliers = new CObjectRefArray;
	CMovingUnit* supplier = Tank(0, 14, 14);
	supplier->AddRef();
	better->suppliers->Add(supplier);
	EXPECT_EQ(own.FindSupplyCenter(first, nullptr), better);
	EXPECT_EQ(own.HandToSupplyCenter(first, 0), 0);
	EXPECT_FALSE(better->HasSupplyTarget(first));
	EXPECT_EQ(own.HandToSupplyCenter(dying, 0), 0) << "a new supplier goes to the best centre";
	EXPECT_TRUE(better->HasSupplyTarget(dying));

	// A centre going away hands its units to another one, keeping each entry's queued tick and urgency.
	ASSERT_EQ(centre->supplyTargets[0].size(), 2u);
	centre->supplyTargets[0][1].values[CBuilding::eTargetUrgent] = 1;
	centre->supplyTargets[0][1].values[CBuilding::eTargetQueuedTick] = 500;
	own.HandUnitsToSupplyCenters(centre, centre->supplyTargets[0]);
	ASSERT_EQ(better->supplyTargets[0].size(), 3u);
	EXPECT_EQ(better->supplyTargets[0][0].unit.Get(), second) << "the urgent entry goes first";
	EXPECT_EQ(better->supplyTargets[0][0].values[CBuilding::eTargetQueuedTick], 500);
	EXPECT_EQ(better->supplyTargets[0][2].unit.Get(), first);

	// Without another centre the units wait again; the lost centre is never chosen.
	own.RemoveBuilding(centre);
	own.HandUnitsToSupplyCenters(better, better->supplyTargets[0]);
	EXPECT_EQ(own.waitingSuppliers.count, 3);
	EXPECT_EQ(own.FindWaitingSupplier(second), 0);
}

TEST_F(CLevelPlayerTest, SupplyCentreChoiceReadsTargetsAndSuppliers)
{
	CLevelPlayer& own = *levelPlayers[0];
	CMovingUnit* unit = Tank(0, 10, 10);
	CMovingUnit* other = Tank(0, 11, 11);
	CBuilding* a = Building(0, 20, 10, 8);
	CBuilding* b = Building(0, 20, 10, 8);
	EXPECT_EQ(own.FindSupplyCenter(unit, nullptr), a) << "a tie keeps the earlier centre";
	(void)a->FindSupplyTarget(other, -1, 0);
	EXPECT_EQ(own.FindSupplyCenter(unit, nullptr), b) << "each queued target costs 10";

	// A centre with a supplier beats those without, however far.
	CBuilding* far = Building(0, 120, 120, 8);
	far->suppliers = new CObjectRefArray;
	CMovingUnit* supplier = Tank(0, 100, 100);
	supplier->AddRef();
	far->suppliers->Add(supplier);
	i32 total = -1, idle = -1;
	far->CountSuppliers(total, idle);
	EXPECT_EQ(total, 1);
	EXPECT_EQ(own.FindSupplyCenter(unit, nullptr), far);

	// A supplier that left the world is dropped from the list and counts no more.
	supplier->flags &= ~CWorldObject::eFlagAttached;
	far->CountSuppliers(total, idle);
	supplier->flags |= CWorldObject::eFlagAttached;
	EXPECT_EQ(total, 0);
	EXPECT_EQ(far->suppliers->count, 0);
	EXPECT_EQ(own.FindSupplyCenter(unit, nullptr), b);
}

TEST_F(CLevelPlayerTest, SupplyTargetsQueueUrgentFirstAndAreFoundInEveryList)
{
	CBuilding* centre = Building(0, 20, 10, 8);
	CMovingUnit* units[6] = {};
	for (i32 i = 0; i < 6; ++i)
	{
		units[i] = Tank(0, 10 + i, 10);
	}
	GameTickCounter = 1000;
	struct Case
	{
		const char* what;
		i32 unit;
		i32 tick;
		i32 urgent;
		i32 index;
	};
	const Case cases[] = {
		{"the first entry", 0, 100, 0, 0},
		{"an urgent one goes before one that is not", 1, 200, 1, 0},
		{"an urgent one stays behind earlier urgent ones", 2, 50, 1, 1},
		{"one that is not urgent goes last, however early", 3, 10, 0, 3},
		{"queued now", 4, -1, 0, 4},
		{"a unit already queued answers its place", 1, 7, 0, 0},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(centre->FindSupplyTarget(units[c.unit], c.tick, c.urgent), c.index) << c.what;
	}
	ASSERT_EQ(centre->supplyTargets[0].size(), 5u);
	EXPECT_EQ(centre->supplyTargets[0][4].values[CBuilding::eTargetQueuedTick], 1000);
	EXPECT_EQ(centre->supplyTargets[0][0].values[CBuilding::eTargetQueuedTick], 200) << "kept, not requeued";

	// Waiting targets and requests are found too; nothing is added for them.
	SSupplyTarget waiting;
	units[5]->AddRef();
	waiting.unit.Reset(units[5]);
	centre->supplyTargets[1].push_back(std::move(waiting));
	EXPECT_TRUE(centre->HasSupplyTarget(units[5]));
	EXPECT_EQ(centre->FindSupplyTarget(units[5], -1, 1), 0);
	SSupplyRequest request;
	CMovingUnit* requested = Tank(0, 30, 30);
	requested->AddRef();
	request.unit.Reset(requested);
	centre->supplyRequests.push_back(std::move(request));
	EXPECT_FALSE(centre->HasSupplyTarget(requested)) << "a request is no target";
	EXPECT_EQ(centre->FindSupplyTarget(requested, -1, 0), 0);
	EXPECT_EQ(centre->supplyTargets[0].size(), 5u);
	EXPECT_EQ(centre->supplyTargets[1].size(), 1u);
	EXPECT_EQ(centre->FindSupplyTarget(nullptr, -1, 0), -1);
}

namespace
{
/** Records the technology notifications besides the talk. */
class CTechnologyListener : public CRecordingListener
{
public:
	struct SEvent
	{
		std::string what;
		i32 player;
		i32 a;
		i32 b;
		i32 c;
		bool operator==(const SEvent&) const = default;
	};
	std::vector<SEvent> technologyEvents;

	void DesignAdded(CLevelPlayer* levelPlayer, const CUnitDesign& design) override
	{
		technologyEvents.push_back({"added", levelPlayer->playerNumber, design.number, design.chassis, 0});
	}
	void DesignRemoved(CLevelPlayer* levelPlayer, i32 number, i32 other, i32 change) override
	{
		technologyEvents.push_back({"removed", levelPlayer->playerNumber, number, other, change});
	}
	void BuildingEnabled(CLevelPlayer* levelPlayer, i32 recordId, i32 flag) override
	{
		technologyEvents.push_back({"building", levelPlayer->playerNumber, recordId, flag, 0});
	}
};
} // namespace

TEST_F(CLevelPlayerTest, DesignAndSwitchChangesReachTheLevelPlayers)
{
	CTechnologyListener heard;
	LevelPlayerListener = &heard;
	CPlayer& player = *players[1];
	player.technology.AddResearched(tankDefinition);
	CUnitDesign design;
	design.chassis = tankDefinition;
	const i32 number = player.AddDesign(design);
	EXPECT_EQ(player.AddDesign(design), number) << "an equal design is told again with its stored number";
	CUnitDesign renamed = *player.technology.FindDesignAnyList(number);
	renamed.name = "Renamed";
	const i32 updated = player.UpdateDesign(renamed);
	player.MoveDesignAfter(number, 99);
	player.DeleteDesign(number);
	player.EnableBuildingOnLevel(0, "Depot", 0);
	player.EnableBuildingOnLevel(0, "NoSuchBuilding", 0);
	player.EnableBuildingOnLevel(1, "Depot", 1);
	player.EnableResearchByName("NoSuchResearch", 0);
	LevelPlayerListener = &listener;

	using SEvent = CTechnologyListener::SEvent;
	const std::vector<SEvent> expected = {
		{"added", 1, number, tankDefinition, 0}, {"added", 1, number, tankDefinition, 0},
		{"removed", 1, number, -1, updated},     {"removed", 1, number, 99, 3},
		{"removed", 1, number, -1, 0},           {"building", 1, buildingDefinition, 0, 0},
	};
	ASSERT_EQ(heard.technologyEvents.size(), expected.size());
	for (size_t i = 0; i < expected.size(); ++i)
	{
		EXPECT_EQ(heard.technologyEvents[i], expected[i]) << "event " << i << " " << heard.technologyEvents[i].what;
	}
	EXPECT_TRUE(heard.events.empty());
}

TEST_F(CLevelPlayerTest, ALandingBaseIsPlacedNearTheStartPoint)
{
	CLevelPlayer& own = *levelPlayers[0];
	EXPECT_EQ(own.GetOrCreateLandingBase(), nullptr) << "no transport centre definition available";

	CActiveDefinition pad;
	pad.classId = 0x10101;
	const i32 padDefinition = Define("LandingPad", pad, 0x64);
	SetWord(padDefinition, CBuilding::eWordBuildingKind, 29);
	players[0]->technology.levelAvailableBuildings[0].Insert(buildingDefinition);
	players[0]->technology.levelAvailableBuildings[0].Insert(padDefinition);
	map->description.SetStartPoint(0, 40, 40);
	// The start cell is taken: the base goes to the first free cell of the block around it.
	CBuilding* blocker = Building(1, 40, 40, 0);
	ASSERT_NE(blocker, nullptr);

	CWorldObject* base = own.GetOrCreateLandingBase();
	ASSERT_NE(base, nullptr);
	EXPECT_EQ(BuildingKindOf(base), 29);
	EXPECT_EQ(base->definitionId, padDefinition);
	EXPECT_EQ(own.GetTransportCenter(), base) << "placing it made it the transport centre";
	EXPECT_EQ(static_cast<CBuilding*>(base)->listValue, 1);
	EXPECT_EQ(base->position.x >> 8, 38);
	EXPECT_EQ(base->position.y >> 8, 38);
	EXPECT_EQ(own.GetOrCreateLandingBase(), base) << "a second call finds the centre";
	EXPECT_EQ(own.CountTransportCenters(), 1);
}

TEST(SupplyCenterChoiceTest, LandingCellsNearTheStartThenInsideTheBorder)
{
	struct STried
	{
		std::vector<std::pair<i32, i32>> cells;
		size_t acceptAt = 0; ///< the attempt that passes (counting from 1); 0 none
	};
	auto fits = [](void* context, i32 x, i32 y)
	{
		STried& tried = *static_cast<STried*>(context);
		tried.cells.emplace_back(x, y);
		return tried.cells.size() == tried.acceptAt;
	};
	CLandingArea area;
	area.hasStart = 1;
	area.startX = 5;
	area.startY = 7;
	area.originX = 64;
	area.width = 12;
	area.height = 11;
	area.borderWidth = 2;

	// Every cell refused: the start cell, the 15 other cells of its block, then the 4 x 3 cells inside the margin.
	STried refused;
	i32 x = -1, y = -1;
	EXPECT_EQ(FindLandingCell(area, fits, &refused, x, y), 0);
	ASSERT_EQ(refused.cells.size(), 1u + 15u + 4u * 3u);
	EXPECT_EQ(refused.cells[0], (std::pair<i32, i32>{69, 7}));
	EXPECT_EQ(refused.cells[1], (std::pair<i32, i32>{67, 5}));
	EXPECT_EQ(refused.cells[4], (std::pair<i32, i32>{70, 5}));
	EXPECT_EQ(refused.cells[11], (std::pair<i32, i32>{70, 7})) << "the start cell itself is skipped";
	EXPECT_EQ(refused.cells[16], (std::pair<i32, i32>{68, 4}));
	EXPECT_EQ(refused.cells.back(), (std::pair<i32, i32>{71, 6}));
	EXPECT_EQ(x, -1);

	STried second;
	second.acceptAt = 2;
	ASSERT_EQ(FindLandingCell(area, fits, &second, x, y), 1);
	EXPECT_EQ(x, 67);
	EXPECT_EQ(y, 5);

	// Without a start point only the inner cells are tried; a level smaller than its margins has none.
	area.hasStart = 0;
	STried inner;
	EXPECT_EQ(FindLandingCell(area, fits, &inner, x, y), 0);
	EXPECT_EQ(inner.cells.size(), 12u);
	area.width = 8;
	STried none;
	EXPECT_EQ(FindLandingCell(area, fits, &none, x, y), 0);
	EXPECT_EQ(none.cells.size(), 0u);
}

TEST(LevelPlayerComputerPlayer, NewPlayersTakeTheirComputerPlayerAndPlannerFromTheInstalledMakers)
{
	// Without the makers (a program that did not install them) the players go without: every call on them is
	// skipped, nothing crashes.
	ComputerPlayerMakers = SComputerPlayerMakers{};
	{
		CPlayer* player = new CPlayer;
		CLevelPlayer* levelPlayer = CLevelPlayer::CreateOnLevel(player, nullptr, 0);
		ASSERT_NE(levelPlayer, nullptr);
		EXPECT_EQ(levelPlayer->GetComputerPlayer(), nullptr);
		EXPECT_EQ(player->GetProductionPlanner(), nullptr);
		player->SetComputerPlayerData(3);
		levelPlayer->RequeueBuildOrder(1, 1, 0, 0, -1, nullptr);
		EXPECT_EQ(levelPlayer->SetHeadquartersAIMode(1, 1), 1);
		EXPECT_EQ(player->Tick(0), 1);
		delete player;
	}
	// With them, each new level player has a computer player bound to it and each new player a planner of its own.
	ComputerPlayerMakers = PlayerAIMakers;
	CPlayer* player = new CPlayer;
	CLevelPlayer* levelPlayer = CLevelPlayer::CreateOnLevel(player, nullptr, 0);
	ASSERT_NE(levelPlayer, nullptr);
	const CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	EXPECT_EQ(ai->LevelPlayer, levelPlayer);
	player->SetComputerPlayerData(3);
	EXPECT_EQ(ai->SetupData, 3) << "the set-up's data reaches the computer player";
	const CProductionPlanner* planner = dynamic_cast<const CProductionPlanner*>(player->GetProductionPlanner());
	ASSERT_NE(planner, nullptr);
	EXPECT_EQ(planner->Owner, player);
	delete player;
	ComputerPlayerMakers = SComputerPlayerMakers{};
}

TEST(LevelPlayerHeadquarters, ModesReachTheComputerPlayerAsTheirFeatures)
{
	// Only the low byte of the bit counts; bits without a feature switch nothing.
	const struct
	{
		i32 bit;
		u32 feature;
	} cases[] = {{1, 0x1000}, {2, 0x2}, {4, 0x20000000}, {8, 0x2000}, {16, 0}, {0x101, 0x1000}, {0x800, 0}};
	ComputerPlayerMakers = PlayerAIMakers;
	for (const auto& c : cases)
	{
		CLevelPlayer levelPlayer;
		CPlayerAI* ai = PlayerAIOf(&levelPlayer);
		ASSERT_NE(ai, nullptr);
		ai->Features = 0xFFFFFFF2;
		EXPECT_EQ(levelPlayer.SetHeadquartersAIMode(c.bit, 1), 1);
		EXPECT_EQ(ai->Features, 0xFFFFFFF2u) << c.bit << ": switching a mode on does not call the computer player";
		EXPECT_EQ(levelPlayer.IsHeadquartersAIModeOn(c.bit & 0xFF), c.bit & 0xFF);
		EXPECT_EQ(levelPlayer.SetHeadquartersAIMode(c.bit, 0), 1);
		EXPECT_EQ(ai->Features, 0xFFFFFFF2u & ~c.feature) << c.bit << ": off drops the work";
		EXPECT_EQ(levelPlayer.headquartersModes, 0);

		// The working headquarters' notice passes the feature both ways and leaves the mode bits alone.
		levelPlayer.headquartersModes = 0;
		ai->Features = 0xFFFFFFF2 & ~c.feature;
		EXPECT_EQ(levelPlayer.NotifyHeadquartersAIMode(c.bit, 1), 1);
		EXPECT_EQ(ai->Features, 0xFFFFFFF2u) << c.bit;
		EXPECT_EQ(levelPlayer.headquartersModes, 0);
		(void)levelPlayer.NotifyHeadquartersAIMode(c.bit, 0);
		EXPECT_EQ(ai->Features, 0xFFFFFFF2u & ~c.feature) << c.bit;
	}
	ComputerPlayerMakers = SComputerPlayerMakers{};
}

TEST_F(CLevelPlayerTest, ALevelPlayerThatGoesTellsTheController)
{
	// The controller may hold the level player as its local player: it hears of each one that is deleted, once.
	static const CLevelPlayer* going = nullptr;
	static i32 heard = 0;
	static i32 others = 0;
	heard = others = 0;
	const SControllerNotices saved = ControllerNotices;
	ControllerNotices.levelPlayerGone = [](CLevelPlayer* levelPlayer) { ++(levelPlayer == going ? heard : others); };
	CLevelPlayer* levelPlayer = new CLevelPlayer;
	going = levelPlayer;
	delete levelPlayer;
	EXPECT_EQ(heard, 1);
	EXPECT_EQ(others, 0);
	// Without the notice a level player goes all the same.
	ControllerNotices.levelPlayerGone = nullptr;
	delete new CLevelPlayer;
	EXPECT_EQ(heard, 1);
	ControllerNotices = saved;
}
