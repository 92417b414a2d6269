// Removing a level while another one stays: what stood on it, and what its level-players owned off the grid, leaves
// the world with it and is freed; the other level's objects stay and its ticks go on.
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class LevelRemovalTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		CDataSet data(DataRoot());
		AddCampaignBaseLevel(data);
		ASSERT_EQ(data.GetFailures(), 0);
		Rescan();
	}

	/** A platoon of @p owner with an id, off the grid as platoons are; the owner's platoon list holds it. */
	static CPlatoon* AddPlatoon(CLevelPlayer* owner)
	{
		CPlatoon* platoon = new CPlatoon;
		platoon->SetAttached();
		platoon->owner.Set(owner);
		AddToLazyList(*owner->GetPlatoonList(), platoon);
		platoon->RegisterId();
		(void)platoon->Release();
		return platoon;
	}
};

/** An object with an id, held by the test, and the level it belongs to. */
struct SHeld
{
	i32 id;
	CMapObject* object;
	bool onRemovedLevel;
};

TEST_F(LevelRemovalTest, ARemovedLevelsObjectsLeaveTheWorldAndTheOtherLevelPlaysOn)
{
	// The mission in slot 0 beside a base in slot 1, as a campaign plays them.
	ASSERT_EQ(StartLevel(CampaignBaseMissionGuid, 0, 15, 1, 0), 1);
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* const mission = LevelTable[0];
	CLevelMap* const base = LevelTable[1];
	ASSERT_NE(mission, nullptr);
	ASSERT_NE(base, nullptr);
	// The campaign's players, kept from one mission to the next.
	PlayerTable[0]->keepFlag = PlayerTable[1]->keepFlag = 1;
	CLevelPlayer* const baseOwner = PlayerTable[0]->GetLevelPlayer(1);
	ASSERT_NE(baseOwner, nullptr);
	CWorldObject* headquarters =
		CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIR_Headquarters"), baseOwner, 0);
	ASSERT_NE(headquarters, nullptr);
	(void)static_cast<CMapObject*>(headquarters)->PlaceAtCell(base->x0 + 20, base->y0 + 20, 0, 0, 3);
	(void)headquarters->Release();
	(void)AddPlatoon(PlayerTable[1]->GetLevelPlayer(0));
	(void)AddPlatoon(baseOwner);

	std::vector<SHeld> held;
	std::set<u32> removedClasses;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		if (!object)
		{
			continue;
		}
		const CLevelPlayer* owner = object->GetLevelPlayer();
		const i32 cellX = object->position.x >> 8;
		const bool removed = owner ? owner->GetLevelMap() == mission : cellX >= mission->x0 && cellX < mission->x1;
		object->AddRef();
		held.push_back(SHeld{static_cast<i32>(id), object, removed});
		if (removed)
		{
			removedClasses.insert(object->GetTypeId());
		}
	}
	for (u32 classId : {0x101u, 0x10101u, 0x201u, 0x20101u})
	{
		EXPECT_EQ(removedClasses.count(classId), 1u) << std::hex << classId << " on the mission level";
	}

	RemoveLevel(0);
	ASSERT_EQ(LevelTable[0], nullptr);
	ASSERT_EQ(LevelTable[1], base);
	EXPECT_EQ(PlayerTable[0]->GetLevelPlayer(0), nullptr);
	for (const SHeld& entry : held)
	{
		if (!entry.onRemovedLevel)
		{
			continue;
		}
		SCOPED_TRACE(entry.id);
		EXPECT_EQ(FindObjectById(entry.id), nullptr);
		EXPECT_EQ(GetObjectIdEntry(entry.id), nullptr) << "the id table lets go of it";
		EXPECT_EQ(entry.object->flags & CWorldObject::eFlagAttached, 0u);
		EXPECT_EQ(entry.object->refCount, 1) << "only the test holds it: it is freed with the test's release";
	}
	for (i32 tick = 1; tick <= 42; ++tick)
	{
		EXPECT_EQ(base->Tick(tick % 21 == 0 ? 2u : 0u), 0);
	}
	i32 staying = 0;
	for (const SHeld& entry : held)
	{
		if (!entry.onRemovedLevel)
		{
			EXPECT_EQ(FindObjectById(entry.id), entry.object) << entry.id << ": the base's objects stay";
			++staying;
		}
		(void)entry.object->Release();
	}
	EXPECT_EQ(staying, 2) << "the headquarters and the platoon of the base";
	EXPECT_EQ(GetObjectIdCount(), staying);
	EXPECT_EQ(CountObjects(*base), 1);
}

/** What the hooks saw, in the order they saw it. */
std::vector<std::string> HookCalls;

void RecordAdded(CLevelMap* level)
{
	HookCalls.push_back("added " + std::to_string(FindLevelSlot(level)));
}

void RecordRemoving(CLevelMap* level)
{
	// The level is still listed, and its players still have their level-players there.
	const i32 slot = FindLevelSlot(level);
	HookCalls.push_back(
		"removing " + std::to_string(slot) +
		(PlayerTable[0] && PlayerTable[0]->GetLevelPlayer(slot) ? " with its players" : " without its players"));
}

void RecordRemovingPlayer(CPlayer* player)
{
	HookCalls.push_back("player " + std::to_string(player->number));
}

TEST_F(LevelRemovalTest, TheKeepersAreToldFirstAndARemovedPlayersObjectsLeaveTheLevelsThatStay)
{
	LevelTableHooks.added = &RecordAdded;
	LevelTableHooks.removing = &RecordRemoving;
	LevelTableHooks.removingPlayer = &RecordRemovingPlayer;
	HookCalls.clear();
	ASSERT_EQ(StartLevel(CampaignBaseMissionGuid, 0, 15, 1, 0), 1);
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	CLevelMap* const base = LevelTable[1];
	std::vector<i32> present;
	for (const CPlayer* player : PlayerTable)
	{
		if (player)
		{
			present.push_back(player->number);
		}
	}
	ASSERT_EQ(present, (std::vector<i32>{0, 1})) << "the start points give players 0 and 1";
	// A campaign keeps player 0; player 1 is not kept, and it owns a building on the base that must not keep a
	// dangling owner when the player goes.
	PlayerTable[0]->keepFlag = 1;
	CWorldObject* outpost = CreateObjectFromDefinition(ParameterDatabase.FindRecordIdByName("RIR_Headquarters"),
													   PlayerTable[1]->GetLevelPlayer(1), 0);
	ASSERT_NE(outpost, nullptr);
	(void)static_cast<CMapObject*>(outpost)->PlaceAtCell(base->x0 + 30, base->y0 + 30, 0, 0, 3);
	const i32 outpostId = static_cast<CMapObject*>(outpost)->objectId;
	ASSERT_EQ(FindObjectById(outpostId), outpost);
	EXPECT_EQ(HookCalls, (std::vector<std::string>{"added 1", "added 0"}));
	HookCalls.clear();

	// Both players still play on the base: the mission's end leaves them there.
	RemoveLevel(0);
	EXPECT_EQ(HookCalls, (std::vector<std::string>{"removing 0 with its players"}));
	ASSERT_NE(PlayerTable[0], nullptr);
	ASSERT_NE(PlayerTable[1], nullptr);
	EXPECT_EQ(FindObjectById(outpostId), outpost);

	// A player removed while it owns a building on a level that stays: the building leaves that level.
	EXPECT_EQ(RemovePlayer(PlayerTable[1]), 1);
	EXPECT_EQ(PlayerTable[1], nullptr);
	EXPECT_EQ(FindObjectById(outpostId), nullptr) << "a removed player's objects on the base leave it";
	EXPECT_EQ(outpost->flags & CWorldObject::eFlagAttached, 0u);
	EXPECT_EQ(outpost->refCount, 1) << "only the test holds it";
	(void)outpost->Release();
	for (i32 tick = 1; tick <= 21; ++tick)
	{
		EXPECT_EQ(base->Tick(tick % 21 == 0 ? 2u : 0u), 0);
	}
	EXPECT_EQ(CountObjects(*base), 0);

	// The last level goes: the kept player stays without one.
	RemoveLevel(1);
	EXPECT_EQ(HookCalls,
			  (std::vector<std::string>{"removing 0 with its players", "player 1", "removing 1 with its players"}));
	ASSERT_NE(PlayerTable[0], nullptr);
	EXPECT_EQ(RemovePlayer(PlayerTable[0]), 1);
	EXPECT_EQ(RemovePlayer(nullptr), 0);
	LevelTableHooks = SLevelTableHooks{};
}
} // namespace
