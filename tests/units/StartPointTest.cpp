/*
 * Places a start-point object on raised terrain, checks that its height follows the ground and its
 * gauge maxima read zero while its hit points stay its own, then takes it off the map and places
 * it again elsewhere.
 */
#include "units/StartPoint.h"

#include "units/MoveFixture.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"

#include <gtest/gtest.h>

namespace
{
class CStartPointObjectTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		CActiveDefinition start;
		start.classId = 0x80101;
		startDefinition = Define("Start", start, 0x6d);
	}

	i32 startDefinition = -1;
};
} // namespace

TEST_F(CStartPointObjectTest, StandsOnTheTerrainAndShowsNoGauges)
{
	// The ground is raised before the object is made, five cells to each side of (60, 60), so
	// placing it finds 400 all round.
	for (i32 y = 55; y < 66; ++y)
	{
		for (i32 x = 55; x < 66; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = 400;
		}
	}
	CStartPointObject* start = MakeActive<CStartPointObject>(startDefinition, 0, 60, 60, 0, false);
	ASSERT_TRUE(IsOfClass(start, eClassMarkedActive));
	ASSERT_EQ(start->PlaceAtCell(60, 60, 0, 0, 1), 1);
	EXPECT_EQ(start->CellX(), 60);
	// The mask keeps the low 13 bits, the height within a level.
	EXPECT_EQ(start->position.z & 0x1FFF, 400) << "lifted to the terrain";
	EXPECT_EQ(start->Update(0), 0);
	EXPECT_EQ(start->GetMaxShield(), 0);
	EXPECT_EQ(start->GetMaxExperienceLevel(), 0);
	EXPECT_EQ(start->GetMaxTemperature(), 0);
	EXPECT_EQ(start->GetMaxElectronics(), 0);
	EXPECT_EQ(start->GetMaxAmmo(), 0);
	EXPECT_EQ(start->GetHP(), start->hitPoints) << "current values stay the active object's";
	start->RemoveFromMap(0);
	EXPECT_EQ(start->flags & CWorldObject::eFlagOnGrid, 0u);
	ASSERT_EQ(start->PlaceAtCell(20, 20, 0, 0, 1), 1);
	EXPECT_EQ(start->CellY(), 20);
}
