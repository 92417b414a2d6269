// Removing a level while another one stays: what stood on it, and what its level-players owned off the grid, leaves
// the world with it and is freed; the other level's objects stay and its ticks go on.
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "units/Platoon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"

#include <set>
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
		platoon->owner = owner;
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
} // namespace
