/*
 * Checks how a linked pair of buildings passes a unit on, for teleports and for tunnel entrances.
 * A test puts a unit into heldObject, sets workState by hand and runs updates with Work. A sender
 * in state 28 hands the unit to its partner, which starts in state 26, passes through 5 when it
 * has a lift and door to move, and lets the unit out on the step from 6 to 7. The unit logs the
 * calls it gets, which shows where it was placed and who released it.
 */
#include "BuildingKindsFixture.h"

#include <vector>

namespace
{
/** A unit that records where buildings place it and which building lets it out. */
class CTravellingUnit : public CActive
{
public:
	static constexpr u32 TypeId = 0x48000101u;
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return TypeId; }
	void PlaceAt(const CPosition& point, i32, i32) override { placedAt.push_back(point); }
	void ExitBuilding(CActive* building, CWorldObject*) override { leftFrom.push_back(building); }
	std::vector<CPosition> placedAt;
	std::vector<CActive*> leftFrom;
};
CClassRegistration CTravellingUnit::classRegistration(CTravellingUnit::TypeId, sizeof(CTravellingUnit),
													  CreateRegisteredObject<CTravellingUnit>);

class CTeleportTransferTest : public CBuildingKindsTest
{
protected:
	void SetUp() override
	{
		CBuildingKindsTest::SetUp();
		ASSERT_NE(&CTravellingUnit::classRegistration, nullptr);
		AddTrackModel("Portal", 0x8000, {{46, 0, -256, 0}, {47, 0, 256, 0}}, {});
		// The 3s give slots 0 (door) and 2 (lift) three frames, 0 to 2. The portal's empty list
		// leaves it no door to wait for.
		AddTrackModel("Shaft", 0x8000, {{46, 0, -256, 0}, {47, 0, 256, 0}}, {3, 1, 3, 1});
		teleport = Define(2, "Portal", 16, "Portal", {{CBuilding::eWordActionEffect, -1}});
		entrance = Define(3, "Shaft", 25, "Shaft", {{CBuilding::eWordActionEffect, -1}});
		i32 words[40] = {};
		// Word 0 names the class to create, which is what makes the static_cast in MakeTraveller
		// valid.
		words[0] = static_cast<i32>(CTravellingUnit::TypeId);
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[23] = words[25] = -1;
		traveller = ParameterDatabase.AddRecord(5, "Traveller", words, 40, "One");
	}
	CTravellingUnit* MakeTraveller(i32 x, i32 y)
	{
		CWorldObject* object = CreateObjectFromDefinition(traveller, levelPlayer, 0);
		EXPECT_NE(object, nullptr);
		objects.push_back(object);
		CTravellingUnit* unit = static_cast<CTravellingUnit*>(object);
		(void)unit->PlaceAtCell(x, y, 0, 0, 1);
		return unit;
	}
	/** @p building holds @p unit, ready to send it on (state 28). */
	static void Hold(CBuilding* building, CActive* unit)
	{
		unit->AddRef();
		building->heldObject.Reset(unit);
		// The hand-over sets both linkState and workState back to 0.
		building->linkState = 1;
		building->workState = 28;
	}
	/** A working pair of teleports, @p from linked to @p to. */
	void Pair(CBuilding*& from, CBuilding*& to)
	{
		from = Place(teleport, 10, 10);
		to = Place(teleport, 30, 10);
		from->SetWorking(1);
		to->SetWorking(1);
		from->SetTeleportDestination(to);
	}

	i32 teleport = -1, entrance = -1, traveller = -1;
};

TEST_F(CTeleportTransferTest, ATeleportWithoutDoorsCarriesAUnitInThreeUpdates)
{
	CBuilding* from = nullptr;
	CBuilding* to = nullptr;
	Pair(from, to);
	CTravellingUnit* unit = MakeTraveller(10, 12);
	Hold(from, unit);

	Work(from);
	EXPECT_EQ(to->heldObject.Get(), unit) << "handed over";
	EXPECT_EQ(to->workState, 26);
	EXPECT_EQ(from->heldObject.Get(), nullptr);
	EXPECT_EQ(from->workState, 0);
	EXPECT_EQ(from->linkState, 0);
	EXPECT_FALSE(unit->flags & CWorldObject::eFlagOnGrid) << "the unit is off the map between the two";

	Work(to);
	// Exactly one entry is expected, so neither MakeTraveller nor the hand-over may go through
	// PlaceAt.
	ASSERT_EQ(unit->placedAt.size(), 1u);
	CPosition anchor;
	u8 heading = 0;
	to->GetAnchorPoint(anchor, heading);
	EXPECT_EQ(unit->placedAt[0].x, anchor.x);
	EXPECT_EQ(unit->placedAt[0].y, anchor.y);
	EXPECT_EQ(to->workState, 6);

	Work(to);
	EXPECT_EQ(to->workState, 7);
	ASSERT_EQ(unit->leftFrom.size(), 1u);
	EXPECT_EQ(unit->leftFrom[0], to);
}

TEST_F(CTeleportTransferTest, TheUnitWaitsForAWorkingFarEndAndLeavesWhereItCameInWhenTheLinkIsGone)
{
	CBuilding* from = nullptr;
	CBuilding* to = nullptr;
	Pair(from, to);
	CTravellingUnit* unit = MakeTraveller(10, 12);
	Hold(from, unit);
	to->working = 0;
	Work(from, 3);
	EXPECT_EQ(from->workState, 28) << "the far end does not work: the unit stays inside";
	EXPECT_EQ(from->heldObject.Get(), unit);

	// With the far end gone the sender stops waiting: it goes from 28 straight to 6 and releases
	// the unit itself.
	to->Kill(0, 0);
	Work(from);
	EXPECT_EQ(from->workState, 6);
	EXPECT_EQ(from->GetLinkedBuilding(), nullptr);
	Work(from);
	EXPECT_EQ(from->workState, 7);
	ASSERT_EQ(unit->leftFrom.size(), 1u);
	EXPECT_EQ(unit->leftFrom[0], from) << "let out at the sending teleport";
}

TEST_F(CTeleportTransferTest, TunnelEntrancesMoveTheLiftBeforeTheDoorAndSetTheLights)
{
	CBuilding* surface = Place(entrance, 20, 20, 0);
	CBuilding* tunnel = Place(entrance, 20, 20, 1);
	ASSERT_EQ(surface->Level(), 0);
	ASSERT_EQ(tunnel->Level(), 1);
	surface->SetLinkedBuilding(tunnel);
	tunnel->SetLinkedBuilding(surface);
	surface->working = tunnel->working = 1;
	CTravellingUnit* unit = MakeTraveller(20, 22);

	// Down: the tunnel end waits for the surface lift to reach its last frame before it opens its door.
	unit->AddRef();
	tunnel->heldObject.Reset(unit);
	tunnel->workState = 26;
	Work(tunnel);
	EXPECT_EQ(unit->GetLightMode(), 1) << "lights on in the tunnels";
	ASSERT_EQ(tunnel->workState, 5);
	// Only the tunnel end is updated, yet the surface lift moves, one frame per update from 0 to
	// 2. The tunnel end drives it through the link.
	Work(tunnel, 2);
	EXPECT_EQ(surface->animation[2], 2);
	EXPECT_EQ(tunnel->animation[0], 0) << "the door waits for the lift";
	EXPECT_EQ(WorkUntil(tunnel, 6), 3) << "then the door opens over its three frames";

	// Up: the surface end first brings its own lift back to frame 0.
	tunnel->heldObject.Reset();
	// The second half builds on the first: the surface lift still stands at frame 2, so two
	// updates bring it to 0 and the door then takes three more.
	tunnel->workState = 0;
	unit->AddRef();
	surface->heldObject.Reset(unit);
	surface->workState = 26;
	Work(surface);
	EXPECT_EQ(unit->GetLightMode(), 0) << "automatic lights on the surface";
	Work(surface, 2);
	EXPECT_EQ(surface->animation[2], 0);
	EXPECT_EQ(surface->animation[0], 0);
	EXPECT_EQ(WorkUntil(surface, 6), 3);
}

TEST_F(CTeleportTransferTest, TeleportLinksListTheWorkingTeleportsLeadingHere)
{
	CBuilding* a = Place(teleport, 10, 10);
	CBuilding* b = Place(teleport, 14, 10);
	CBuilding* c = Place(teleport, 18, 10);
	for (CBuilding* building : {a, b, c})
	{
		building->SetWorking(1);
	}
	b->SetTeleportDestination(a);
	c->SetTeleportDestination(a);
	// Both b and c lead to a, but b is switched off after linking, which leaves c alone in the
	// list.
	b->SetWorking(0);
	CBuildingArray links;
	a->GetTeleportLinks(links);
	ASSERT_EQ(links.Count(), 1);
	EXPECT_EQ(links[0], c);

	CBuilding* surface = Place(entrance, 30, 30, 0);
	CBuilding* tunnel = Place(entrance, 30, 30, 1);
	surface->SetLinkedBuilding(tunnel);
	// The array still holds c here, so without emptying the count would be 2. An entrance lists
	// the building its own link names, while a teleport lists those that point at it.
	surface->GetTeleportLinks(links);
	ASSERT_EQ(links.Count(), 1) << "the array is emptied first";
	EXPECT_EQ(links[0], tunnel);
}
} // namespace
