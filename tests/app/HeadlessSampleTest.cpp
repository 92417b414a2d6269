// The headless game on the whole sample data set: the sample mission's objects are created with their models.
#include "app/Headless.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "engine/model/Model.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "game/RecordLayout.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class HeadlessSampleTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		BuildDefault();
	}
};
} // namespace

TEST_F(HeadlessSampleTest, TheSampleMissionCreatesItsObjectsWithTheirModels)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	for (i32 n = 0; n < 2; ++n)
	{
		CPlayer* player = new CPlayer;
		player->number = n;
		player->ownBit = static_cast<u16>(1u << n);
		player->visionMask = player->ownBit;
		player->race = n + 1;
		PlayerTable[n] = player;
	}
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	std::vector<std::string> created;
	i32 withModels = 0;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(id));
		// The computer players' platoons are not objects of the mission.
		if (object && !IsOfClass(object, eClassPlatoon))
		{
			created.push_back(object->definition ? object->definition->GetName() : "");
			withModels += object->model ? 1 : 0;
		}
	}
	std::sort(created.begin(), created.end());
	// Every object of the mission with an id but the tanks, which as moving units need the script runtime besides
	// their models; the four wall pieces took the shapes of their joins.
	EXPECT_EQ(created, std::vector<std::string>({"ED_Headquarters", "RIR_Headquarters", "SampleBridge", "SampleRock",
												 "SampleTeleport", "SampleTeleport", "SampleWall1", "SampleWall1",
												 "SampleWall2", "SampleWall3"}));
	EXPECT_EQ(withModels, static_cast<i32>(created.size())) << "every object found its model";
	TearDownSession();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}
