/*
 * Tests three kinds of equipment mounted on units: repair tools with their animations and arc,
 * container arms that take and hand over a crate, and special equipment that affects the objects
 * around its owner at intervals. Repair tools and arms are driven by direct calls that pick a
 * frame range and then step through it. Special equipment is only updated; after a full interval
 * the test looks for traces of its effect on objects of several players. Fog, light, the tunnel
 * level, distance and buildings each show where an effect must stop, and the use census is checked
 * alongside.
 */
#include "../app/CensusReport.h"
#include "EquipFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "objects/ContainerEquipment.h"
#include "objects/RepairEquipment.h"
#include "objects/SpecialEquipment.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Supplies one definition each for a repair tool, a container arm and a crate, all sharing the
// test model with its twelve frames.
class CEquipmentTest : public CEquipWorldTest
{
protected:
	i32 repairId = -1;
	i32 armId = -1;
	i32 crateId = -1;

	void SetUp() override
	{
		CEquipWorldTest::SetUp();
		testModel->FrameCounts = 12u << 24;
		// Repairs units, converts units, repaints; ranges: repair start 2-5, work 5-9, end 9-3 (backward),
		// conversion end 1-4, repaint start 14-15 (beyond the model's twelve frames).
		repairId = DefinePart("Repair", 0x202,
							  {{CAttachedObject::eWordTurnSpeed, 8},
							   {CRepairEquipment::eWordCapabilities, 0x15},
							   {CRepairEquipment::eWordWorkTimes + 0, 30},
							   {CRepairEquipment::eWordWorkTimes + 3, 90},
							   {CRepairEquipment::eWordFrameRanges + 0, 2},
							   {CRepairEquipment::eWordFrameRanges + 1, 5},
							   {CRepairEquipment::eWordFrameRanges + 2, 5},
							   {CRepairEquipment::eWordFrameRanges + 3, 9},
							   {CRepairEquipment::eWordFrameRanges + 4, 9},
							   {CRepairEquipment::eWordFrameRanges + 5, 3},
							   {CRepairEquipment::eWordFrameRanges + 10, 1},
							   {CRepairEquipment::eWordFrameRanges + 11, 4},
							   {CRepairEquipment::eWordFrameRanges + 12, 14},
							   {CRepairEquipment::eWordFrameRanges + 13, 15}});
		// Arm: empty range 0-4, loaded range 5-9.
		armId = DefinePart("Arm", 0x402,
						   {{CContainerEquipment::eWordEmptyFirst, 0},
							{CContainerEquipment::eWordEmptyLast, 4},
							{CContainerEquipment::eWordLoadedFirst, 5},
							{CContainerEquipment::eWordLoadedLast, 9}});
		crateId = DefinePart("Crate", 0x2, {});
	}
};

TEST_F(CEquipmentTest, RepairCapabilitiesAndWorkTimes)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CRepairEquipment* tool = Mount<CRepairEquipment>(unit, repairId, 0);
	ASSERT_NE(tool, nullptr);
	EXPECT_NE(tool->CanRepairUnits(), 0);
	EXPECT_EQ(tool->CanRepairBuildings(), 0);
	EXPECT_NE(tool->CanConvertUnits(), 0);
	EXPECT_EQ(tool->CanConvertBuildings(), 0);
	EXPECT_NE(tool->CanRepaint(), 0);
	EXPECT_EQ(tool->GetWorkTime(0), 30);
	EXPECT_EQ(tool->GetWorkTime(3), 90);
	// An index past the last work time must answer 0 and not whatever word follows in the
	// definition.
	EXPECT_EQ(tool->GetWorkTime(4), 0) << "only four work times";
}

TEST_F(CEquipmentTest, RepairAnimationsPlayTheirRanges)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	CRepairEquipment* tool = Mount<CRepairEquipment>(unit, repairId, 0);
	struct CCase
	{
		const char* name;
		void (CRepairEquipment::*play)();
		u8 firstFrame;
		std::vector<u8> frames; ///< the frame after each step while the animation runs
	};
	// The first frame shows as soon as the animation is started, so range 2 to 5 leaves three
	// steps: 3, 4, 5. If the last frame is below the first it runs backward, 9 down to 3 in six
	// steps.
	const CCase cases[] = {
		{"repair start, forward", &CRepairEquipment::PlayRepairStart, 2, {3, 4, 5}},
		{"repair work, forward", &CRepairEquipment::PlayRepairWork, 5, {6, 7, 8, 9}},
		{"repair end, last below first: backward", &CRepairEquipment::PlayAnimation1, 9, {8, 7, 6, 5, 4, 3}},
		{"conversion end, forward", &CRepairEquipment::PlayAnimation2, 1, {2, 3, 4}},
	};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// The flag left by an earlier action is cleared, so the one checked next must come from
		// starting this animation.
		tool->ClearChangeFlags(0xFF);
		(tool->*c.play)();
		EXPECT_EQ(tool->animation[0], c.firstFrame);
		EXPECT_TRUE(tool->changeFlags & CRepairEquipment::eChangeAnimating);
		for (u8 frame : c.frames)
		{
			EXPECT_EQ(tool->StepAnimation(), 1);
			EXPECT_EQ(tool->animation[0], frame);
		}
		// The step after the last frame is the one that clears the flag. Asking once more shows
		// that the end is stable and does not run on or start over.
		for (i32 again = 0; again < 2; ++again)
		{
			EXPECT_EQ(tool->StepAnimation(), 0) << "an ended animation answers 0 every time";
			EXPECT_FALSE(tool->changeFlags & CRepairEquipment::eChangeAnimating);
			EXPECT_EQ(tool->animation[0], c.frames.back());
		}
	}
	// A range beyond the model's frames counts its frames but leaves the picture alone.
	tool->animation[0] = 7;
	// Range 14 to 15 leaves one step to go, although the model's frames end at 11. The picture
	// stays at the 7 set before, while the counting still lets the work take its time.
	tool->PlayRepaintStart();
	EXPECT_EQ(tool->animation[0], 7);
	EXPECT_EQ(tool->framesLeft, 1);
}

TEST_F(CEquipmentTest, RepairToolFacesWithinItsArc)
{
	// Set before mounting, since the tool copies the arc when it is set up.
	SetMountArc(0, 0, 32);
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	unit->direction = 64;
	CRepairEquipment* tool = Mount<CRepairEquipment>(unit, repairId, 0);
	const struct
	{
		i32 relative;
		i32 canFace;
	} cases[] = {{0, 1}, {29, 1}, {-29, 1}, {30, 0}, {-30, 0}, {100, 0}};
	for (const auto& c : cases)
	{
		// Facing is stricter than turning: with a half range of 32 an offset of 29 counts as
		// reachable and 30 no longer does.
		EXPECT_EQ(tool->CanFace(static_cast<u8>(64 + c.relative)), c.canFace) << c.relative << " from ahead";
	}
	// It cannot face 30 to the right, yet turning there stops at the edge of its arc.
	i32 ticks = 0;
	// At 8 a tick the tool goes 8, 16, 24 and then snaps to 30.
	while (!tool->TurnTo(static_cast<u8>(64 + 30)) && ticks < 10)
	{
		++ticks;
	}
	EXPECT_EQ(tool->direction, 30);
	tool->SetDirection(0);
	EXPECT_EQ(tool->TurnTo(static_cast<u8>(64 + 40)), 0);
	// Many more calls than the four steps to the edge, so overshooting would show.
	for (i32 i = 0; i < 10; ++i)
	{
		tool->TurnTo(static_cast<u8>(64 + 40));
	}
	EXPECT_EQ(tool->direction, 32) << "stops at the edge";

	// Back to rest on request; a new turn cancels the request.
	tool->RequestReturnToRest();
	// The request only sets a flag; the turning is done by the update, one step from 32 to 24.
	tool->Update(0);
	EXPECT_EQ(tool->direction, 24);
	// The tool already stands at 24, so the call answers 1 without moving, and still cancels the
	// return.
	EXPECT_EQ(tool->TurnTo(static_cast<u8>(64 + 24)), 1);
	EXPECT_EQ(tool->repairFlags & CRepairEquipment::eReturnRequested, 0);
	tool->RequestReturnToRest();
	// Three updates bring it from 24 to 0; the other two check that it stays there.
	for (i32 i = 0; i < 5; ++i)
	{
		tool->Update(0);
	}
	EXPECT_EQ(tool->direction, 0);
	EXPECT_EQ(tool->repairFlags & CRepairEquipment::eReturnRequested, 0) << "arrival clears the request";

	SetMountArc(0, 0, 128);
	// Changing the model does not reach a mounted tool by itself; this call takes the mount's
	// values over again.
	tool->UpdateMount();
	EXPECT_EQ(tool->CanFace(static_cast<u8>(64 + 128)), 1) << "a full circle faces everything";
}

TEST_F(CEquipmentTest, ContainerArmPickUpAndDrop)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	unit->direction = 40;
	CContainerEquipment* arm = Mount<CContainerEquipment>(unit, armId, 1);
	ASSERT_NE(arm, nullptr);
	arm->SetDirection(8);
	CWorldObject* crate = CWorldObject::CreateObjectForDefinition(crateId);
	// A direction nobody would expect later, to show that the arm resets it when it takes the
	// crate.
	crate->direction = 77;

	// A known time, so that the tick stored by the lowering can be told from a leftover 0.
	GameTickCounter = 500;
	arm->LowerEmpty();
	EXPECT_EQ(arm->animation[0], 0);
	EXPECT_TRUE(arm->changeFlags & CContainerEquipment::eChangeLowering);
	EXPECT_EQ(arm->eventTick, 500u);
	for (u8 frame = 1; frame <= 4; ++frame)
	{
		EXPECT_EQ(arm->StepForward(), 1);
		EXPECT_EQ(arm->animation[0], frame);
	}
	EXPECT_EQ(arm->StepForward(), 0);

	EXPECT_EQ(arm->TakeContainer(), nullptr) << "nothing to take yet";
	EXPECT_EQ(arm->HasContainer(), 0);
	// The arm takes a reference of its own; the test keeps the one from creation.
	EXPECT_EQ(arm->PutContainer(crate), 1);
	EXPECT_EQ(arm->HasContainer(), 1);
	EXPECT_EQ(crate->carrier, arm);
	u8 crateDirection = 0;
	crate->GetWorldDirection(crateDirection);
	// Unit 40 plus arm 8 gives 48, which leaves nothing for the crate's own direction: the 77 is
	// gone.
	EXPECT_EQ(crateDirection, 48) << "the container faces along the arm";
	CWorldObject* other = CWorldObject::CreateObjectForDefinition(crateId);
	other->direction = 5;
	// The refusal comes before anything is changed, so direction and reference count of the second
	// crate stay as they were.
	EXPECT_EQ(arm->PutContainer(other), 0) << "one container at a time";
	EXPECT_EQ(other->direction, 5);
	EXPECT_EQ(other->refCount, 1);

	arm->ClearChangeFlags(0xFF);
	// Starts the loaded range at its first frame, 5, with four steps to 9. The flags were cleared
	// just before, so any flag found would come from this call.
	arm->SetFrameRange1();
	EXPECT_EQ(arm->animation[0], 5);
	EXPECT_EQ(arm->framesLeft, 4);
	EXPECT_EQ(arm->changeFlags, 0) << "raising sets no flag";

	// Loaded lowering plays the same range from its end: it starts at 9 and the loop below steps
	// back to 5.
	arm->LowerLoaded();
	EXPECT_EQ(arm->animation[0], 9);
	EXPECT_TRUE(arm->changeFlags & CContainerEquipment::eChangeLowering);
	while (arm->StepBackward())
	{
	}
	EXPECT_EQ(arm->animation[0], 5);
	// The arm's reference passes to the caller, which is why the crate still counts 2 and has to
	// be released twice further down.
	CWorldObject* taken = arm->TakeContainer();
	EXPECT_EQ(taken, crate);
	EXPECT_EQ(arm->HasContainer(), 0);
	EXPECT_EQ(crate->carrier, nullptr);
	EXPECT_EQ(crate->refCount, 2) << "the creation reference and the one handed over";
	// Raising the empty arm starts at the last empty frame, 4, the end where lowering it stopped.
	arm->SetFrameRange2();
	EXPECT_EQ(arm->animation[0], 4);
	taken->Release();
	crate->Release();
	other->Release();
}

TEST_F(CEquipmentTest, EquipmentRecordsRoundTrip)
{
	const i32 specialId = DefinePart("Radar", 0x802, {{CSpecialEquipment::eWordCapabilities, 0x2}});
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10, 0, false);
	CRepairEquipment* tool = Mount<CRepairEquipment>(unit, repairId, 0);
	CContainerEquipment* arm = Mount<CContainerEquipment>(unit, armId, 1);
	CSpecialEquipment* dish = Mount<CSpecialEquipment>(unit, specialId, 2);
	// Values are set by hand that a fresh set-up would not produce, such as a backward step
	// without a running animation, so they can only come back from the record.
	tool->framesLeft = 6;
	tool->frameStep = -1;
	tool->repairFlags = CRepairEquipment::eReturnRequested;
	arm->framesLeft = 3;
	CWorldObject* crate = CWorldObject::CreateObjectForDefinition(crateId);
	ASSERT_EQ(arm->PutContainer(crate), 1);
	// The arm now holds the crate alone, and the archive has to find it through the arm.
	crate->Release();
	dish->countdown = 9;
	dish->turnRate = 0x1234;

	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	auto* loadedTool = dynamic_cast<CRepairEquipment*>(loaded->GetPart(0));
	auto* loadedArm = dynamic_cast<CContainerEquipment*>(loaded->GetPart(1));
	auto* loadedDish = dynamic_cast<CSpecialEquipment*>(loaded->GetPart(2));
	ASSERT_NE(loadedTool, nullptr);
	ASSERT_NE(loadedArm, nullptr);
	ASSERT_NE(loadedDish, nullptr);
	EXPECT_EQ(loadedTool->framesLeft, 6);
	EXPECT_EQ(loadedTool->frameStep, -1);
	EXPECT_EQ(loadedTool->repairFlags, CRepairEquipment::eReturnRequested);
	EXPECT_EQ(loadedArm->framesLeft, 3);
	EXPECT_EQ(loadedArm->HasContainer(), 1);
	// The container is kept in the arm's first attachment place, and its link back to the arm must
	// be restored too.
	EXPECT_EQ(loadedArm->GetAttachment(0)->carrier, loadedArm);
	EXPECT_EQ(loadedDish->countdown, 9);
	EXPECT_EQ(loadedDish->capabilities, 0x2u);
	EXPECT_EQ(loadedDish->turnRate, 0x1234u);
	loaded->ReleaseReferences();
	loaded->Release();
}

/** The special equipment's world: an owner of player 0 at cell (40, 40) with a dish of two blocks' radius, and one
 * object of each kind of player around it. Players 0 and 1 are allies, 2 their enemy, 3 neutral. */
TEST_F(CEquipWorldTest, AUnitScriptAsksWhichSpecialEquipmentItCarries)
{
	const i32 mover = Define("Mover", CActiveDefinition{.classId = 0xc00101});
	CMovingUnit* unit = MakeActive<CMovingUnit>(mover, 0, 12, 12);
	// Asks the unit afresh on each call, so the same question can be put before and after
	// mounting. The answers stand in the order of the bits 1, 2, 4 and 8.
	auto answers = [unit]
	{
		return std::vector<i32>{unit->HasEquipmentCapability1(), unit->HasEquipmentCapability2(),
								unit->HasEquipmentCapability4(), unit->HasEquipmentCapability8()};
	};
	EXPECT_EQ(answers(), (std::vector<i32>{0, 0, 0, 0})) << "nothing carried";
	// A radar with a shadow generator in one part, a booster as the sub-part of another part, a jammer that is no
	// special equipment (a repair arm with that bit) counts for nothing.
	Mount<CSpecialEquipment>(unit, DefinePart("RadarShadow", 0x802, {{CSpecialEquipment::eWordCapabilities, 0xA}}), 1);
	// A plain part in between, so the booster is found only if the search also goes into
	// sub-parts.
	CAttachedObject* holder = Mount<CAttachedObject>(unit, DefinePart("Holder", 0x2, {}), 2);
	MountSub<CSpecialEquipment>(holder, DefinePart("Booster", 0x802, {{CSpecialEquipment::eWordCapabilities, 0x1}}));
	Mount<CRepairEquipment>(unit, DefinePart("NotAJammer", 0x202, {{CRepairEquipment::eWordCapabilities, 0x4}}), 3);
	// The mask 0xA on the first part answers for bits 2 and 8, and the booster on the holder for
	// bit 1. Bit 4 is set only on a repair tool, whose capability word has a different meaning, so
	// it must answer 0.
	EXPECT_EQ(answers(), (std::vector<i32>{1, 1, 0, 1}));
}

// Places one object for each relation to the owner's player. A block is 4 cells, so the four
// neighbours are one block away, inside the dish's radius of 2, and the far object 16 cells away
// is outside it.
class CSpecialEquipmentTest : public CEquipWorldTest
{
protected:
	CActive* owner = nullptr;
	CActive* own = nullptr;     ///< player 0, one block away
	CActive* ally = nullptr;    ///< player 1
	CActive* enemy = nullptr;   ///< player 2
	CActive* neutral = nullptr; ///< player 3
	CActive* below = nullptr;   ///< player 2, under the owner on the tunnel level
	CActive* far = nullptr;     ///< player 2, four blocks away

	/** A dish with capability bits @p bits on the owner; amounts 3 experience, 2 regeneration, 4 shield. */
	CSpecialEquipment* MountDish(u32 bits)
	{
		// The bits go into the name, which gives dishes with different capabilities records of
		// different names.
		const i32 id = DefinePart(("Dish" + std::to_string(bits)).c_str(), 0x802,
								  {{CSpecialEquipment::eWordCapabilities, static_cast<i32>(bits)},
								   {CSpecialEquipment::eWordRadius, 2},
								   {CSpecialEquipment::eWordTurnRate, 0x105},
								   {CSpecialEquipment::eWordExperienceAmount, 3},
								   {CSpecialEquipment::eWordHitPointAmount, 2},
								   {CSpecialEquipment::eWordShieldAmount, 4}});
		return Mount<CSpecialEquipment>(owner, id, 0);
	}

	void SetUp() override
	{
		CEquipWorldTest::SetUp();
		owner = MakeActive(unitDefinition, 0, 40, 40);
		own = MakeActive(unitDefinition, 0, 44, 40);
		ally = MakeActive(unitDefinition, 1, 40, 44);
		enemy = MakeActive(unitDefinition, 2, 36, 40);
		neutral = MakeActive(unitDefinition, 3, 40, 36);
		below = MakeActive(unitDefinition, 2, 40, 40, 1);
		far = MakeActive(unitDefinition, 2, 56, 40);
		// Placing objects may already have marked them, so every field an effect writes is
		// cleared. Light is cleared as well, because a lit object is left out of the shadow.
		for (CActive* object : {owner, own, ally, enemy, neutral, below, far})
		{
			object->bonusFlags = 0;
			object->seenByCurrent = 0;
			object->visibilityMask = 0;
			object->light = 0;
		}
	}

	/** Runs @p dish through the 21 ticks of one application. */
	static void RunToApplication(CSpecialEquipment* dish)
	{
		for (i32 tick = 0; tick < CSpecialEquipment::ApplyInterval; ++tick)
		{
			dish->Update(0);
		}
	}
};

// Each case mounts a dish with a single capability, runs one interval and asks the same question
// of every object. The question checks the written value as well as the flag where there is one.
TEST_F(CSpecialEquipmentTest, EachEffectReachesItsPlayers)
{
	const struct
	{
		const char* name;
		u32 bits;
		bool (*affected)(CActive*);
		bool own, ally, enemy, neutral;
	} cases[] = {
		{"experience", CSpecialEquipment::eBoostExperience,
		 [](CActive* o) { return (o->bonusFlags & 0x02) && (o->bonusValues & 0xF) == 3; }, true, true, false, false},
		{"radar", CSpecialEquipment::eRadar, [](CActive* o) { return (o->visibilityMask & 0x3) == 0x3; }, false, true,
		 true, true},
		{"jammer", CSpecialEquipment::eJammer, [](CActive* o) { return (o->bonusFlags & 0x01) != 0; }, false, false,
		 true, false},
		{"shadow", CSpecialEquipment::eShadow, [](CActive* o) { return o->seenByCurrent == 0x7FFC; }, true, true, false,
		 false},
		{"regeneration", CSpecialEquipment::eBoostRegeneration,
		 [](CActive* o) { return (o->bonusFlags & 0x04) && ((o->bonusValues >> 4) & 0xF) == 2; }, true, true, false,
		 false},
		{"shield", CSpecialEquipment::eBoostShieldRecharge,
		 [](CActive* o) { return (o->bonusFlags & 0x08) && ((o->bonusValues >> 8) & 0xF) == 4; }, true, true, false,
		 false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CSpecialEquipment* dish = MountDish(c.bits);
		ASSERT_NE(dish, nullptr);
		RunToApplication(dish);
		EXPECT_EQ(c.affected(own), c.own) << "own";
		EXPECT_EQ(c.affected(ally), c.ally) << "ally";
		EXPECT_EQ(c.affected(enemy), c.enemy) << "enemy";
		EXPECT_EQ(c.affected(neutral), c.neutral) << "neutral";
		EXPECT_FALSE(c.affected(below)) << "another level at the same place";
		EXPECT_FALSE(c.affected(far)) << "beyond the radius";
		// Frees slot 0, where the next case mounts its dish, and ends the effect of this one.
		EXPECT_EQ(owner->DetachAllParts(0), 1);
		for (CActive* object : {owner, own, ally, enemy, neutral, below, far})
		{
			// Traces of one case would otherwise answer for the next, as several effects write the
			// same fields.
			object->bonusFlags = 0;
			object->bonusValues = 0;
			object->seenByCurrent = 0;
			object->visibilityMask = 0;
		}
	}
}

TEST_F(CSpecialEquipmentTest, FirstApplicationAfterTwentyOneTicksWhileTheDishTurns)
{
	CSpecialEquipment* dish = MountDish(CSpecialEquipment::eJammer);
	const u8 start = dish->direction;
	// Runs 20 updates, one short of the interval, and stops at the first tick on which the effect
	// comes too early.
	for (i32 tick = 1; tick < CSpecialEquipment::ApplyInterval; ++tick)
	{
		dish->Update(0);
		ASSERT_EQ(enemy->bonusFlags, 0) << "tick " << tick;
	}
	// The turn rate is 0x105, and its low byte 5 over 20 ticks turns the dish by 100.
	EXPECT_EQ(dish->direction, static_cast<u8>(start + 20 * 5)) << "the low byte of the turn rate each tick";
	dish->Update(0);
	EXPECT_NE(enemy->bonusFlags & 0x01, 0);
	EXPECT_EQ(dish->countdown, CSpecialEquipment::ApplyInterval) << "counts down again";
}

// The census counted every turn of a radar or jammer as a use, with nothing around it as well: a game's count said
// how long the dishes stood, not that they worked. A turn counts now only when it reached an object, and a fogged
// surrounding (the dish reaches nothing) counts none.
TEST_F(CSpecialEquipmentTest, TheCensusCountsATurnOnlyWhenItReachedAnObject)
{
	const struct
	{
		const char* line;
		u32 bits;
	} cases[] = {{"radar-uses", CSpecialEquipment::eRadar}, {"jammer-uses", CSpecialEquipment::eJammer}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.line);
		ResetCensus();
		CSpecialEquipment* dish = MountDish(c.bits);
		ASSERT_NE(dish, nullptr);
		// Bit 0 stands for the owner's player, so every block is fogged for him and the dish
		// completes a turn without reaching anything.
		std::fill(std::begin(FogPlane), std::end(FogPlane), static_cast<u16>(0x0001));
		RunToApplication(dish);
		EXPECT_EQ(CensusTotals(CensusReport())[c.line], 0) << "nothing reached in the fog";
		std::fill(std::begin(FogPlane), std::end(FogPlane), static_cast<u16>(0));
		RunToApplication(dish);
		// The radar reaches the ally, the enemy and the neutral object in this turn, yet the count
		// is 1: turns are counted, not objects. The fogged turn before has added nothing.
		EXPECT_EQ(CensusTotals(CensusReport())[c.line], 1) << "the enemy beside it reached";
		EXPECT_EQ(owner->DetachAllParts(0), 1);
	}
	// The counters outlive the test, so they are left at zero for whatever runs next.
	ResetCensus();
}

TEST_F(CSpecialEquipmentTest, FogAndLightsKeepObjectsOut)
{
	// The enemy's block is fogged for player 0: the radar does not reveal it.
	const i32 enemyBlock = (enemy->position.y >> 10) * BlockGridSize + (enemy->position.x >> 10);
	FogPlane[enemyBlock] = 0x0001;
	// Both capabilities sit on one dish, so a single run shows fog stopping the radar and light
	// stopping the shadow.
	CSpecialEquipment* radar = MountDish(CSpecialEquipment::eRadar | CSpecialEquipment::eShadow);
	ally->light = 200;
	RunToApplication(radar);
	EXPECT_EQ(enemy->visibilityMask & 0x3, 0) << "a fogged block is skipped";
	// The neutral object in a clear block is the counter-check that the radar did work.
	EXPECT_EQ(neutral->visibilityMask & 0x3, 0x3);
	EXPECT_EQ(own->seenByCurrent, 0x7FFC) << "shadowed";
	EXPECT_EQ(ally->seenByCurrent, 0) << "a lit object stays visible";
	// The fog plane is shared, so the block is cleared again.
	FogPlane[enemyBlock] = 0;
}
} // namespace

namespace
{
/** Guards buildings that an enemy jammer jammed and a friendly shadow generator hid from the other players. */
TEST_F(CSpecialEquipmentTest, BuildingsAreNeitherJammedNorHidden)
{
	// A building needs a longer record than the parts above. Each word that refers to another
	// record is set to -1, because a 0 left there could be taken for a reference.
	i32 values[82] = {};
	values[0] = 0x10101;
	values[7] = values[9] = values[11] = values[13] = -1;
	values[14] = values[17] = values[18] = 100;
	values[21] = 3;
	values[23] = values[25] = -1;
	for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
	{
		values[reference] = -1;
	}
	values[CBuilding::eWordFoundationTerrain] = -1;
	values[CBuilding::eWordBuildingKind] = 1;
	const i32 id = ParameterDatabase.AddRecord(0x62, "Hut", values, 82, "TestModel");
	// Both huts stand two cells from the owner on each axis, well inside the radius, so distance
	// cannot be what spares them.
	CBuilding* ownHut = MakeActive<CBuilding>(id, 0, 42, 42);
	CBuilding* enemyHut = MakeActive<CBuilding>(id, 2, 38, 38);
	for (CActive* object : {static_cast<CActive*>(ownHut), static_cast<CActive*>(enemyHut)})
	{
		object->bonusFlags = 0;
		object->seenByCurrent = 0;
		object->light = 0;
	}
	RunToApplication(MountDish(CSpecialEquipment::eJammer | CSpecialEquipment::eShadow));
	// The units next to them are checked first: without an effect on them, untouched buildings
	// would prove nothing.
	EXPECT_NE(enemy->bonusFlags & 0x01, 0) << "the enemy's unit is jammed";
	EXPECT_EQ(own->seenByCurrent, 0x7FFC) << "the own unit is hidden";
	EXPECT_EQ(enemyHut->bonusFlags & 0x01, 0) << "the enemy's building is not jammed";
	EXPECT_EQ(ownHut->seenByCurrent, 0) << "the own building is not hidden";
}
} // namespace
