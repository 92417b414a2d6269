/*
 * Exercises a repairer unit with a repair tool attached: it orders work on a neighbouring target,
 * steps the unit until it is idle and checks both the states passed through and what happened to
 * the target. The fixture defines two tools and a shielded target, and its helpers place a fresh
 * repairer and target for the individual tests. An accepted order puts the unit in state 42, work
 * runs in one of the states 47 to 50, state 51 plays the end, and 0 is idle. The tests also cover
 * refused orders, a missing or lost tool, a move order during work, and saving in the middle of a
 * repair.
 */
#include "units/Repairer.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "objects/RepairEquipment.h"
#include "units/MoveFixture.h"
#include "world/ClassIds.h"
#include "world/ParameterTable.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Work times of the test tool: repair interval, conversion, repainting, upgrading. */
constexpr i32 ToolTimes[4] = {3, 6, 5, 4};
/** Hit points and electronics per repair step. */
constexpr i32 ToolHitPoints = 20;
constexpr i32 ToolElectronics = 40;
constexpr u16 ShieldTableId = 0x66;

/** A repair tool record with capability bits @p caps (0x20: can upgrade). */
i32 DefineTool(const char* name, i32 caps)
{
	i32 words[44] = {};
	words[0] = 0x202;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[CRepairEquipment::eWordCapabilities] = caps;
	for (i32 i = 0; i < 4; ++i)
	{
		words[CRepairEquipment::eWordWorkTimes + i] = ToolTimes[i];
	}
	// Start, work and end of repair, conversion and repainting: two frames each, the end ranges backward.
	const i32 ranges[18] = {0, 2, 2, 4, 4, 2, 0, 2, 2, 4, 4, 2, 0, 2, 2, 4, 4, 2};
	// Nine from-to pairs, three for each of the three kinds of work: 0 to 2 for the start, 2 to 4
	// for the work and 4 back to 2 for the end.
	for (i32 i = 0; i < 18; ++i)
	{
		words[CRepairEquipment::eWordFrameRanges + i] = ranges[i];
	}
	words[CRepairer::eToolWordHitPointsPerStep] = ToolHitPoints;
	words[CRepairer::eToolWordElectronicsPerStep] = ToolElectronics;
	return ParameterDatabase.AddRecord(0x63, name, words, 44, "TestModel");
}

/** The memory a saved repairer is written to. */
struct SRepairerBytes
{
	// The writing stream fills in both fields through their addresses, and the reading stream is
	// given the same two. The destructor frees the memory, so copying is forbidden: two copies
	// would free it twice.
	u8* data = nullptr;
	u32 size = 0;
	SRepairerBytes() = default;
	SRepairerBytes(const SRepairerBytes&) = delete;
	SRepairerBytes& operator=(const SRepairerBytes&) = delete;
	~SRepairerBytes() { FreeMemory(data); }
};

class CRepairerTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		SMoverDefinition vehicle;
		vehicle.classId = 0x20c00101;
		repairerDefinition = DefineMover("Repairer", vehicle, 0x64);
		fullTool = DefineTool("FullTool", 0x3F);
		unitTool = DefineTool("UnitTool", 0x15); // repairs, converts and repaints units only, no upgrades
		for (i32 version = 0; version < 2; ++version)
		{
			// The second word grows with the version: 50 for Shield0, 100 for Shield1.
			const i32 words[3] = {100, 50 * (version + 1), 4};
			shieldIds[version] =
				ParameterDatabase.AddRecord(ShieldTableId, version == 0 ? "Shield0" : "Shield1", words, 3, "");
		}
		ParameterDatabase.tables[ShieldTableId].kind = 7;
		CActiveDefinition shielded;
		// Targets start from Shield0 and may go up to version 1, which leaves exactly one step for
		// the upgrade test; it expects shieldGenerator to end at 1.
		shielded.shieldTable = shieldIds[0];
		shielded.shieldMaxVersion = 1;
		targetDefinition = Define("Target", shielded, 0x65);
	}

	/** A repairer of @p player at (@p x, @p y) carrying a tool of @p tool (-1: none), facing east. */
	CRepairer* Repairer(i32 x, i32 y, i32 tool, i32 player = 0)
	{
		CRepairer* repairer = MakeActive<CRepairer>(repairerDefinition, player, x, y);
		if (tool != -1)
		{
			CWorldObject* part = CWorldObject::CreateObjectForDefinition(tool);
			EXPECT_NE(part, nullptr);
			EXPECT_EQ(repairer->AttachPart(part, 0, 0), 1);
			// Gives up the reference held since creation; from here on the tool lives by the
			// references the repairer took when it was attached.
			part->Release();
		}
		repairer->AfterCreate();
		// Set after AfterCreate so that this direction stands; a target one cell further along x
		// is then straight ahead.
		repairer->direction = 64;
		return repairer;
	}

	// In these tests player 0 owns the repairer, player 1 is its ally and player 2 its enemy, so
	// the player number picks the relation under test.
	CActive* Target(i32 player, i32 x, i32 y) { return MakeActive<CActive>(targetDefinition, player, x, y); }

	/** Ticks the repairer until it is idle; answers the states it went through, without repeats. */
	static std::vector<i32> RunWork(CRepairer* repairer, i32 limit = 500)
	{
		std::vector<i32> states;
		// A unit that is idle already gives an empty list. One that is still busy after the limit
		// gives a list that doesn't end in 0, which is how callers notice work that never
		// finishes.
		for (i32 tick = 0; tick < limit && repairer->unitState != 0; ++tick)
		{
			++GameTickCounter;
			repairer->StepState();
			// The state is read after the step and only neighbouring repeats are dropped: 47, 47,
			// 51, 51, 0 becomes 47, 51, 0. A state entered again later is listed again, and the
			// state before the first step is not listed unless the unit stays in it.
			if (states.empty() || states.back() != repairer->unitState)
			{
				states.push_back(repairer->unitState);
			}
		}
		return states;
	}

	// -1 is also what Repairer() takes as "no tool".
	i32 repairerDefinition = -1;
	i32 fullTool = -1;
	i32 unitTool = -1;
	i32 targetDefinition = -1;
	i32 shieldIds[2] = {};
};
} // namespace

// Runs each of the four kinds of work once from order to idle. Every case gets its own repairer
// and target on the same cells, which is why the objects are removed at the end of each pass.
TEST_F(CRepairerTest, EachModeWorksOnItsTargetAndEndsIdle)
{
	struct SCase
	{
		const char* name;
		i32 targetPlayer;
		i32 mode;
		i32 workState;
	};
	const SCase cases[] = {
		{"repair an ally", 1, CRepairer::eModeRepair, 47},
		{"convert a disabled enemy", 2, CRepairer::eModeConvert, 48},
		{"repaint an ally", 1, CRepairer::eModeRepaint, 49},
		{"upgrade an own unit's shield", 0, CRepairer::eModeUpgrade, 50},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		CRepairer* repairer = Repairer(20, 20, fullTool);
		CActive* target = Target(c.targetPlayer, 21, 20);
		switch (c.mode)
		{
		case CRepairer::eModeRepair:
			// Below the maximum, as an undamaged target would be refused.
			target->hitPoints = 30;
			repairer->StartCommand19(target);
			break;
		case CRepairer::eModeConvert:
			// Only a disabled enemy can be converted; the conversion clears the flag again and
			// hands the unit to the repairer's player.
			target->Disable();
			repairer->StartCommand20(target);
			break;
		case CRepairer::eModeRepaint:
			repairer->StartCommand21(target, 3);
			break;
		default:
			// The better shield has to be known to the repairer's owner, player 0, before the
			// upgrade is ordered.
			players[0]->technology.AddResearched(shieldIds[1]);
			repairer->StartCommand22(target);
			break;
		}
		ASSERT_EQ(repairer->unitState, 42);
		EXPECT_EQ(repairer->repairMode, c.mode);
		// The four answers add up to 1 only when a single mode is reported as active.
		EXPECT_EQ(
			repairer->IsRepairing() + repairer->IsConverting() + repairer->IsRepainting() + repairer->IsUpgrading(), 1);
		const std::vector<i32> states = RunWork(repairer);
		ASSERT_FALSE(states.empty());
		EXPECT_EQ(states.back(), 0);
		EXPECT_NE(std::find(states.begin(), states.end(), c.workState), states.end());
		EXPECT_NE(std::find(states.begin(), states.end(), 51), states.end()) << "ends with the end animation";
		EXPECT_EQ(repairer->target.Get(), nullptr);
		switch (c.mode)
		{
		case CRepairer::eModeRepair:
			EXPECT_EQ(target->hitPoints, target->GetMaxHP());
			break;
		case CRepairer::eModeConvert:
			EXPECT_EQ(target->owner, levelPlayers[0]);
			EXPECT_EQ(target->flags & CWorldObject::eFlagDisabled, 0u);
			break;
		case CRepairer::eModeRepaint:
			EXPECT_EQ(target->colourIndex, 3);
			EXPECT_EQ(target->owner, levelPlayers[1]) << "a repaint changes colours, not owners";
			break;
		default:
			EXPECT_EQ(target->shieldGenerator, 1);
			EXPECT_EQ(target->hasShield, 1);
			break;
		}
		RemoveAllObjects();
	}
}

// Each row breaks one condition of an otherwise acceptable order, so the refusal can be put down
// to that condition. In the tool column -2 stands for the full tool, -3 for the unit tool and -1
// for none; the code column is the command number, 19 to 22.
TEST_F(CRepairerTest, RefusedOrdersLeaveTheRepairerIdle)
{
	struct SCase
	{
		const char* name;
		i32 tool;
		i32 targetPlayer;
		i32 x;
		i32 code;
		i32 paint;
		bool damaged;
		bool disabled;
	};
	const SCase cases[] = {
		{"repair of an undamaged ally", -2, 1, 21, 19, 0, false, false},
		{"repair of an enemy", -2, 2, 21, 19, 0, true, false},
		{"repair out of reach", -2, 1, 23, 19, 0, true, false},
		{"conversion of an enemy that is not disabled", -2, 2, 21, 20, 0, false, false},
		{"conversion of a disabled ally", -2, 1, 21, 20, 0, false, true},
		{"repaint with a paint number past the slots in use", -2, 1, 21, 21, 4, false, false},
		{"upgrade of an ally", -2, 1, 21, 22, 0, false, false},
		{"upgrade without the tool's upgrade bit", -3, 0, 21, 22, 0, false, false},
		{"repair without a tool", -1, 1, 21, 19, 0, true, false},
		{"conversion without a tool", -1, 2, 21, 20, 0, false, true},
	};
	// Researched up front, so that the two upgrade rows fail because of the target's owner or the
	// tool's missing bit and not for want of research.
	players[0]->technology.AddResearched(shieldIds[1]);
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		const i32 tool = c.tool == -2 ? fullTool : (c.tool == -3 ? unitTool : -1);
		CRepairer* repairer = Repairer(20, 20, tool);
		CActive* target = Target(c.targetPlayer, c.x, 20);
		if (c.damaged)
		{
			target->hitPoints = 10;
		}
		if (c.disabled)
		{
			target->Disable();
		}
		// Goes through the unit's stored command instead of calling StartCommand19 to 22 directly,
		// so the test can also see that the command is consumed. No tick runs before the checks:
		// the refusal has to be immediate.
		repairer->SetUnitCommandObjectParam(c.code, target, c.paint);
		EXPECT_EQ(repairer->unitState, 0);
		EXPECT_EQ(repairer->repairMode, CRepairer::eModeNone);
		EXPECT_EQ(repairer->HasUnitCommand(), 0) << "a refused order is used up";
		RemoveAllObjects();
	}
}

TEST_F(CRepairerTest, UnitToolsServeBuildingsOnlyWhenTheyCanRepairOrConvertUnits)
{
	CRepairer* repairer = Repairer(20, 20, unitTool);
	CActive* unit = Target(1, 21, 20);
	unit->hitPoints = 10;
	EXPECT_EQ(repairer->CanRepairObject(unit), 1);
	EXPECT_EQ(repairer->RepairerEquipment225(), 1) << "repairs units";
	EXPECT_EQ(repairer->RepairerEquipment226(), 0) << "not buildings";
	EXPECT_EQ(repairer->CanRepaint(), 0) << "the slot after the five answers whether the tool upgrades";
	// With four players the paint numbers run from 0 to 3. The refused 4 must leave the accepted 3
	// in place, as the check of paintNumber shows.
	EXPECT_EQ(repairer->SetRepairLevel(3), 1);
	EXPECT_EQ(repairer->SetRepairLevel(4), 0) << "four players in the table";
	EXPECT_EQ(repairer->paintNumber, 3);
	repairer->SetRepairFlag2(1);
	EXPECT_EQ(repairer->upgradeMask, CRepairer::eUpgradeParts | CRepairer::eUpgradeShield);
	repairer->SetRepairFlag2(0);
	EXPECT_EQ(repairer->upgradeMask, 7);
}

TEST_F(CRepairerTest, ARepairerWithoutItsToolNeverTouchesIt)
{
	CRepairer* repairer = Repairer(20, 20, -1);
	CActive* target = Target(1, 21, 20);
	target->hitPoints = 10;
	EXPECT_EQ(repairer->equipment.Get(), nullptr);
	for (i32 answer :
		 {repairer->RepairerEquipment225(), repairer->RepairerEquipment226(), repairer->RepairerEquipment227(),
		  repairer->RepairerEquipment228(), repairer->RepairerEquipment229(), repairer->CanRepaint(),
		  repairer->CanRepairObject(target), repairer->CanRepaintObject(target), repairer->SetRepairLevel(1)})
	{
		EXPECT_EQ(answer, 0);
	}
	// Abort, a cleared command and every work state run without a tool.
	for (i32 state = 42; state <= 53; ++state)
	{
		SCOPED_TRACE(state);
		repairer->unitState = state;
		repairer->repairMode = CRepairer::eModeRepair;
		repairer->AbortWork(1);
		// State and mode are set a second time since AbortWork may have changed them, and RunWork
		// should start from the forced state too.
		repairer->unitState = state;
		repairer->repairMode = CRepairer::eModeRepair;
		EXPECT_LE(RunWork(repairer, 50).size(), 4u);
		EXPECT_EQ(repairer->unitState, 0);
	}
	repairer->unitState = 47;
	repairer->ClearCommand();
	EXPECT_EQ(repairer->repairMode, CRepairer::eModeNone);

	// A tool lost in the middle of a repair winds the work down.
	CRepairer* working = Repairer(30, 20, fullTool);
	CActive* other = Target(1, 31, 20);
	other->hitPoints = 10;
	working->StartCommand19(other);
	// Stopping at idle as well keeps a refused order from looping forever; the assertion after the
	// loop then reports it.
	while (working->unitState != 47 && working->unitState != 0)
	{
		++GameTickCounter;
		working->StepState();
	}
	ASSERT_EQ(working->unitState, 47);
	working->equipment.Reset();
	const std::vector<i32> rest = RunWork(working);
	// The very next step leaves state 47, so 47 does not appear in the list: just the end state
	// and idle. The target stays short of its full hit points.
	EXPECT_EQ(rest, (std::vector<i32>{51, 0}));
	EXPECT_LT(other->hitPoints, other->GetMaxHP());
}

TEST_F(CRepairerTest, AMoveOrderWindsTheWorkDownAndRunsAfterIt)
{
	CRepairer* repairer = Repairer(20, 20, fullTool);
	CActive* target = Target(1, 21, 20);
	target->hitPoints = 10;
	repairer->StartCommand19(target);
	while (repairer->unitState != 47)
	{
		++GameTickCounter;
		repairer->StepState();
	}
	repairer->StartCommand2(25, 20, 0);
	EXPECT_EQ(repairer->unitState, 51) << "the end animation plays first";
	EXPECT_EQ(repairer->HasUnitCommand(), 1) << "the move waits";
	// The limit of 20 ticks keeps the loop finite if the end animation never finishes; the checks
	// below then fail.
	for (i32 tick = 0; tick < 20 && repairer->unitState == 51; ++tick)
	{
		++GameTickCounter;
		repairer->StepState();
	}
	EXPECT_EQ(repairer->HasUnitCommand(), 0) << "the move starts as the work ends";
	EXPECT_NE(repairer->unitState, 51);
}

// Saves a repairer at work, lets the original finish, then loads the copy and runs it from the
// same tick. Both must pass through the same states, repair to the same hit points and stop at the
// same tick.
TEST_F(CRepairerTest, SavedMidRepairTheRepairerFinishesAsAnUninterruptedOne)
{
	CRepairer* repairer = Repairer(20, 20, fullTool);
	CActive* target = Target(1, 21, 20);
	target->hitPoints = 10;
	repairer->StartCommand19(target);
	for (i32 tick = 0; tick < 12; ++tick)
	{
		++GameTickCounter;
		repairer->StepState();
	}
	ASSERT_EQ(repairer->unitState, 47);
	// The two bounds make sure the save falls between repair steps: at least one has been applied
	// (10 + 20 gives 30) and the work is not done yet.
	ASSERT_GT(target->hitPoints, 10);
	ASSERT_LT(target->hitPoints, 100);
	// Level players are saved with the game, not with these objects.
	repairer->SetLevelPlayer(nullptr);
	target->SetLevelPlayer(nullptr);
	SRepairerBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(repairer);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The owners were detached only for the writing; the original needs them back to finish its
	// work.
	repairer->SetLevelPlayer(levelPlayers[0]);
	target->SetLevelPlayer(levelPlayers[1]);
	const u32 savedAt = GameTickCounter;
	const std::vector<i32> original = RunWork(repairer);
	const i32 repairedTo = target->hitPoints;
	const u32 endedAt = GameTickCounter;

	// Turning the clock back gives the loaded repairer the same tick numbers as the original, so
	// that comparing the counter at the end compares the length of both runs.
	GameTickCounter = savedAt;
	CRepairer* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	ASSERT_NE(loaded->equipment.Get(), nullptr);
	// Only the repairer was written explicitly; its target came along through the reference. The
	// class is checked before the cast below relies on it.
	ASSERT_TRUE(IsOfClass(loaded->target.Get(), 0x101));
	CActive* loadedTarget = static_cast<CActive*>(loaded->target.Get());
	loadedTarget->AddRef(); // the repairer lets go of it when it is done
	objects.push_back(loadedTarget);
	loaded->SetLevelPlayer(levelPlayers[0]);
	loadedTarget->SetLevelPlayer(levelPlayers[1]);
	EXPECT_EQ(loaded->unitState, 47);
	EXPECT_EQ(RunWork(loaded), original);
	EXPECT_EQ(loadedTarget->hitPoints, repairedTo);
	EXPECT_EQ(GameTickCounter, endedAt);
}
