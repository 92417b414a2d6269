/*
 * Tests flying lifters that carry a building to a cell, hang it below them and set it down. The
 * fixture adds the lifter and building records; a test then creates a lead lifter, calls
 * StartDelivery, whose answer is the number of lifters that took off or 0 for a refusal, and ticks
 * the lead until it leaves the map. Partners, building and beams are never ticked by the tests:
 * they are expected to follow from the lead's Update. Objects that drop out of the delivery on the
 * way are given an extra reference first, so that they can still be checked afterwards.
 */
#include "ai/PlayerAI.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "buildings/Building.h"
#include "buildings/BuildingFixture.h"
#include "engine/model/Model.h"
#include "game/ConstructionOrders.h"
#include "game/Player.h"
#include "units/LinkedAircraft.h"
#include "world/CellGrid.h"
#include "world/Command.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Bytes of a saved lifter. */
struct SLifterBytes
{
	// Both members are filled through their addresses by the writing stream and read the same way
	// by the reading one, so this object has to outlive both archives.
	u8* data = nullptr;
	u32 size = 0;
	SLifterBytes() = default;
	// The destructor frees the block, so a copy would free it a second time.
	SLifterBytes(const SLifterBytes&) = delete;
	SLifterBytes& operator=(const SLifterBytes&) = delete;
	~SLifterBytes() { FreeMemory(data); }
};

/** Speed of the test lifter. */
constexpr i32 LifterSpeed = 128;

/** The building world with a lifter definition, a one-cell "Hut" and a 2 x 2 "Hall" that it carries. */
class CBuildingLifterTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		i32 words[35] = {};
		words[0] = 0x1040101;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = words[17] = words[18] = 100;
		words[21] = 3;
		words[23] = words[25] = -1;
		words[CAircraft::eWordSpeed] = LifterSpeed;
		words[34] = -1;
		// Lifter() reads this member at each call, so a test can put in another definition before
		// it creates its lifter.
		lifterDefinition = ParameterDatabase.AddRecord(0x68, "Lifter", words, 35, "One");
		hut = Define(0x41, "Hut", 12, "One");
		hall = Define(0x41, "Hall", 12, "Two");
	}

	/** A lead lifter for the level player, kept by the fixture. */
	CBuildingLifter* Lifter()
	{
		CWorldObject* object = CreateObjectFromDefinition(lifterDefinition, levelPlayer, 1);
		// EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
		// be used in a function that returns one.
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		return static_cast<CBuildingLifter*>(object);
	}

	/** A delivering order of the player for @p record at the cell, as the player keeps it while lifters fly. */
	void KeepDeliveringOrder(i32 record, i32 x, i32 y)
	{
		CCommand* command = new CCommand(292);
		// Cells are stored as bytes, so x and y must lie within 0 to 255.
		command->cellX = static_cast<u8>(x);
		command->cellY = static_cast<u8>(y);
		command->cellLayer = 0;
		command->cell2X = 1;
		command->value = record;
		player->deliveringOrders.Add(CPlayerOrder(command, levelPlayer, nullptr, -1, -1, -1, -1, 1));
		// Gives up the reference held since new; from here on the command is reached through the
		// order in the player's list.
		command->Release();
		// Matches the three lifters that a Hall needs. Each one that reports gone is expected to
		// take one off, so a full delivery ends at 0.
		player->constructionDeliveries = 3;
	}

	/** Ticks of the lead until it has left the map; the ticks taken, limit + 1 when it never did. */
	template <class Step>
	static i32 RunLead(CBuildingLifter* lead, i32 limit, Step step)
	{
		// The step runs after each update, including the one in which the lead leaves the map, so
		// it must cope with partners that are already gone. A result of limit + 1 makes the
		// callers' check against the limit fail.
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			(void)lead->Update(0);
			step();
			if (!(lead->flags & CWorldObject::eFlagOnGrid))
			{
				return tick;
			}
		}
		return limit + 1;
	}

	i32 lifterDefinition = -1;
	i32 hut = -1;
	i32 hall = -1;
	const i32 noValues[4] = {-1, -1, -1, -1};
};
} // namespace

TEST_F(CBuildingLifterTest, ThreeLiftersCarryALargeBuildingAndSetItDown)
{
	KeepDeliveringOrder(hall, 20, 20);
	CBuildingLifter* lead = Lifter();
	ASSERT_EQ(lead->StartDelivery(20, 20, 64, hall, nullptr, noValues), 3);
	CBuilding* building = lead->building.Get();
	ASSERT_NE(building, nullptr);
	// The Hall was defined with kind 12. It has kind 35 while it hangs from the lifters and gets
	// 12 back when it is set down.
	EXPECT_EQ(building->buildingKind, 35) << "carried";
	CBuildingLifter* partners[2] = {lead->partners[0].Get(), lead->partners[1].Get()};
	ASSERT_NE(partners[0], nullptr);
	ASSERT_NE(partners[1], nullptr);
	for (CBuildingLifter* partner : partners)
	{
		EXPECT_EQ(partner->lifterState, CBuildingLifter::ePartner);
		EXPECT_EQ(partner->building.Get(), building);
		// The extra references keep the partners and the building readable after the run, when the
		// lead has finished with them.
		objects.push_back(partner);
		partner->AddRef();
	}
	building->AddRef();
	objects.push_back(building);

	bool levelled = true;
	i32 lowest = lead->position.z;
	const i32 ticks = RunLead(lead, 400,
							  [&]
							  {
								  for (CBuildingLifter* partner : partners)
								  {
									  // A partner's height is compared only while it is on the
									  // map. One mismatch on any tick leaves levelled false for
									  // the rest of the run.
									  if (partner->flags & CWorldObject::eFlagOnGrid)
									  {
										  levelled = levelled && partner->position.z == lead->position.z;
									  }
								  }
								  lowest = lead->position.z < lowest ? lead->position.z : lowest;
							  });
	ASSERT_LE(ticks, 400);
	EXPECT_TRUE(levelled) << "the partners keep the lead's height throughout";
	// The building hangs HangingDepth below the lead, so at this height its own base is exactly at
	// ground level; going lower would push it into the ground.
	EXPECT_EQ(lowest, lead->groundHeight + CBuildingLifter::HangingDepth);
	EXPECT_EQ(building->buildingKind, 12) << "set down as an ordinary building";
	EXPECT_EQ(building->CellX(), 20);
	EXPECT_EQ(building->CellY(), 20);
	EXPECT_NE(building->flags & CWorldObject::eFlagOnGrid, 0u);
	for (CBuildingLifter* partner : partners)
	{
		EXPECT_EQ(partner->flags & CWorldObject::eFlagOnGrid, 0u) << "gone with the lead";
	}
	EXPECT_EQ(player->deliveringOrders.count, 0) << "the order's record is removed";
	EXPECT_EQ(player->constructionDeliveries, 0) << "three lifters reported gone";
	EXPECT_EQ(AirLayerGrid[CellIndex(20, 20)], 0);
}

TEST_F(CBuildingLifterTest, BlockedSiteRefusesTheDelivery)
{
	Place(hut, 30, 30);
	CBuildingLifter* lead = Lifter();
	EXPECT_EQ(lead->StartDelivery(30, 30, 64, hut, nullptr, noValues), 0);
	EXPECT_EQ(lead->building.Get(), nullptr);
	EXPECT_EQ(lead->flags & CWorldObject::eFlagOnGrid, 0u) << "the lifter never took off";
	EXPECT_EQ(AirLayerGrid[CellIndex(30, 30)], 0);
}

/** Guards towers set down on cells a construction vehicle could not have used, and blocked orders lost for good. */
TEST_F(CBuildingLifterTest, ABlockedSiteHandsTheOrderBackButDropsATowers)
{
	const i32 tower = Define(0x42, "Tower", 27, "One");
	CPlayerAI* ai = PlayerAIOf(levelPlayer);
	ASSERT_NE(ai, nullptr);
	const i32 kind = player->kind;
	// The kind is saved above and put back at the end of the test.
	player->kind = 2; // a computer player takes its orders back
	Place(hut, 30, 30);
	struct SCase
	{
		const char* name;
		i32 record, x, y;
		i32 started;     ///< the lifter's answer
		size_t requeued; ///< orders handed back to the computer player
	};
	// The hut and the second case's tower aim at the same occupied cell, 30, 30, so the different
	// counts of returned orders, 1 and 0, come from the record and not from the site.
	const SCase cases[] = {
		{"a hut on a blocked site", hut, 30, 30, 0, 1},
		{"a tower on a blocked cell", tower, 30, 30, 0, 0},
		{"a tower off the level", tower, 64, 10, 0, 0},
		{"a tower on free ground", tower, 40, 40, 1, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Emptied for each case, so that the size below counts this case's orders alone.
		ai->DeferredCommands.clear();
		CBuildingLifter* lead = Lifter();
		EXPECT_EQ(lead->StartDelivery(c.x, c.y, 64, c.record, nullptr, noValues), c.started);
		EXPECT_EQ(ai->DeferredCommands.size(), c.requeued);
		if (c.requeued)
		{
			const CCommand* command = ai->DeferredCommands[0].Command.Get();
			ASSERT_NE(command, nullptr);
			EXPECT_EQ(command->cellX, c.x);
			EXPECT_EQ(command->cellY, c.y);
		}
		// Refused deliveries leave the lifter without a building; just the last case has one to
		// keep.
		if (CBuilding* carried = lead->building.Get())
		{
			carried->AddRef();
			objects.push_back(carried);
		}
	}
	ai->DeferredCommands.clear();
	player->kind = kind;
}

TEST_F(CBuildingLifterTest, LostPartnerAbortsAndTheBuildingFalls)
{
	KeepDeliveringOrder(hall, 20, 20);
	CBuildingLifter* lead = Lifter();
	ASSERT_EQ(lead->StartDelivery(20, 20, 64, hall, nullptr, noValues), 3);
	CBuilding* building = lead->building.Get();
	building->AddRef();
	objects.push_back(building);
	CBuildingLifter* partner = lead->partners[1].Get();
	partner->AddRef();
	objects.push_back(partner);
	(void)lead->Update(0);
	// The partner is lost between two ticks. The lead finds out in its next Update, which lets the
	// building go, returns the order and turns the lead to flying away.
	partner->RemoveFromMap(0);
	(void)lead->Update(0);
	EXPECT_EQ(lead->lifterState, CBuildingLifter::eFlyingAway);
	EXPECT_EQ(lead->building.Get(), nullptr);
	EXPECT_EQ(building->workState, 34) << "let go to fall";
	EXPECT_EQ(player->deliveringOrders.count, 0);
	ASSERT_EQ(player->waitingOrders.count, 1) << "the order goes back to the player";
	EXPECT_EQ(player->waitingOrders[0].paid, 1);
	EXPECT_LE(RunLead(lead, 200, [] {}), 200);
	// Of the 3 deliveries set up, the lead and the remaining partner take off one each, 3 - 2 = 1;
	// the partner removed by hand is not counted.
	EXPECT_EQ(player->constructionDeliveries, 1) << "the lead and the remaining partner reported gone";
}

TEST_F(CBuildingLifterTest, OneLifterCarriesASmallBuildingAndMakesItsEffectsOnce)
{
	CBuildingLifter* lead = Lifter();
	ASSERT_EQ(lead->StartDelivery(12, 14, 128, hut, nullptr, noValues), 1);
	EXPECT_EQ(lead->partners[0].Get(), nullptr);
	CBuilding* building = lead->building.Get();
	building->AddRef();
	objects.push_back(building);
	EXPECT_EQ(lead->CellX(), 12);
	EXPECT_EQ(lead->CellY(), 14);
	EXPECT_EQ(lead->position.z - building->position.z, CBuildingLifter::HangingDepth);
	i32 firstEffects = -1;
	i32 tick = 0;
	ASSERT_LE(RunLead(lead, 200,
					  [&]
					  {
						  ++tick;
						  // Remembers the first tick on which the flag is seen, so the height
						  // check runs once. By then the building may be at most 30 above the
						  // ground; -1 after the run means the effects never came.
						  if (lead->effectsDone && firstEffects == -1)
						  {
							  firstEffects = tick;
							  EXPECT_LE(building->position.z, lead->groundHeight + 30);
						  }
					  }),
			  200);
	EXPECT_NE(firstEffects, -1);
	EXPECT_EQ(building->buildingKind, 12);
	EXPECT_EQ(building->CellX(), 12);
	EXPECT_EQ(building->CellY(), 14);
	// The direction is the third argument given to StartDelivery.
	EXPECT_EQ(building->direction, 128);
}

TEST_F(CBuildingLifterTest, SavedMidDescentSetsDownAsAnUninterruptedRun)
{
	CBuildingLifter* lead = Lifter();
	ASSERT_EQ(lead->StartDelivery(12, 14, 128, hut, nullptr, noValues), 1);
	CBuilding* building = lead->building.Get();
	building->AddRef();
	objects.push_back(building);
	for (i32 i = 0; i < 5; ++i)
	{
		(void)lead->Update(0);
	}
	ASSERT_EQ(lead->lifterState, CBuildingLifter::eDescending);
	// Level players are saved with the game, not with these objects.
	lead->owner.Set(nullptr);
	building->owner.Set(nullptr);
	SLifterBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(lead);
		ASSERT_EQ(archive.Close(), 1);
	}
	lead->owner.Set(levelPlayer);
	building->owner.Set(levelPlayer);
	// Flies a lifter to the end and returns its trace: one number per tick, then the building's
	// kind and cell. A lead at 300 with its building at 100 gives 3000100, and cell 12, 14 gives
	// 12014. Equal traces therefore also mean equal numbers of ticks.
	auto run = [](CBuildingLifter* l)
	{
		std::vector<i32> heights;
		// The building needs a reference of its own here, since it is read after the lead has set
		// it down.
		CRefHolder<CBuilding> carried(l->building.Get());
		carried->AddRef();
		(void)RunLead(l, 200, [&] { heights.push_back(l->position.z * 10000 + carried->position.z); });
		heights.push_back(carried->buildingKind);
		heights.push_back(carried->CellX() * 1000 + carried->CellY());
		return heights;
	};
	const std::vector<i32> original = run(lead);
	// The kind is the last entry but one, just before the cell.
	ASSERT_EQ(original[original.size() - 2], 12) << "set down";
	// Clears the cell where the first run set its building down, so the loaded lifter meets the
	// same empty site.
	building->RemoveFromMap(0);

	CBuildingLifter* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	ASSERT_NE(loaded->building.Get(), nullptr);
	CBuilding* loadedBuilding = loaded->building.Get();
	loadedBuilding->AddRef();
	objects.push_back(loadedBuilding);
	// The owners were saved as null, so they are set by hand before the loaded pair flies.
	loaded->owner.Set(levelPlayer);
	loadedBuilding->owner.Set(levelPlayer);
	EXPECT_EQ(loaded->lifterState, CBuildingLifter::eDescending);
	EXPECT_EQ(run(loaded), original);
}

TEST_F(CBuildingLifterTest, LinkBeamsHangTheBuildingAndGoWithTheDelivery)
{
	i32 beamWords[22] = {};
	beamWords[0] = 0x2100401;
	beamWords[7] = beamWords[9] = beamWords[11] = beamWords[13] = -1;
	// Added before the lifter's record, which stores this index in its link beam word.
	const i32 beam = ParameterDatabase.AddRecord(0x69, "LiftBeam", beamWords, 22, "One");
	i32 words[35] = {};
	words[0] = 0x1040101;
	words[7] = words[9] = words[11] = words[13] = -1;
	words[14] = words[17] = words[18] = 100;
	words[21] = 3;
	words[23] = words[25] = -1;
	words[CAircraft::eWordSpeed] = LifterSpeed;
	words[CBuildingLifter::eWordLinkBeam] = beam;
	lifterDefinition = ParameterDatabase.AddRecord(0x68, "BeamLifter", words, 35, "One");

	KeepDeliveringOrder(hall, 20, 20);
	CBuildingLifter* lead = Lifter();
	ASSERT_EQ(lead->StartDelivery(20, 20, 64, hall, nullptr, noValues), 3);
	CBuilding* building = lead->building.Get();
	building->AddRef();
	objects.push_back(building);
	std::vector<CLinkBeam*> beams;
	for (CBuildingLifter* lifter : {lead, lead->partners[0].Get(), lead->partners[1].Get()})
	{
		ASSERT_NE(lifter->linkBeam.Get(), nullptr);
		CLinkBeam* link = lifter->linkBeam.Get();
		EXPECT_EQ(link->objectA.Get(), lifter);
		EXPECT_EQ(link->objectB.Get(), building);
		EXPECT_NE(link->flags & CWorldObject::eFlagOnGrid, 0u);
		// The beams are kept in a list of their own, so each reference taken here is released by
		// hand at the end of the test.
		link->AddRef();
		beams.push_back(link);
		// Lifter() has already put the lead in the fixture's list; adding it again would enter it
		// twice.
		if (lifter != lead)
		{
			lifter->AddRef();
			objects.push_back(lifter);
		}
	}
	const u8 heading = beams[0]->direction;
	for (i32 tick = 0; tick < 5; ++tick)
	{
		(void)lead->Update(0);
	}
	EXPECT_EQ(beams[0]->position.z, lead->position.z) << "the start follows the lifter down";
	// The end follows the building as the lifter moves, before the building is lowered in the same tick.
	EXPECT_EQ(beams[0]->endPoint.z, building->position.z + LifterSpeed) << "the end follows the building";
	EXPECT_EQ(beams[0]->direction, heading) << "the heading stays as it was connected";
	ASSERT_LE(RunLead(lead, 400, [] {}), 400);
	for (CLinkBeam* link : beams)
	{
		EXPECT_EQ(link->flags & CWorldObject::eFlagOnGrid, 0u) << "disconnected when the building was set down";
		EXPECT_EQ(link->objectA.Get(), nullptr);
		link->Release();
	}
}
