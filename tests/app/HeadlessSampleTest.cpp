// The headless game on the whole sample data set: the sample mission's objects are created with their models.
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "databuilder/SampleData.h"
#include "engine/model/Model.h"
#include "game/Player.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"

#include <gtest/gtest.h>

namespace
{
class HeadlessSampleTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		BuildSampleData(data);
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		WriteRegistry(data.GetDataPath(), "");
	}
};
} // namespace

TEST_F(HeadlessSampleTest, TheSampleMissionCreatesItsObjectsWithTheirModels)
{
	ASSERT_EQ(ProgramStartUp(), 1);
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
	i32 objects = 0;
	i32 withModels = 0;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		if (CMapObject* object = FindObjectById(static_cast<i32>(id)))
		{
			++objects;
			withModels += object->model ? 1 : 0;
		}
	}
	// The mission's eleven lines: tanks, headquarters, teleports, a rock and a bridge of several segments.
	EXPECT_GE(objects, 11);
	EXPECT_EQ(withModels, objects) << "every object found its model";
	TearDownSession();
	ReleaseAllModels();
	ProgramShutDown();
}
