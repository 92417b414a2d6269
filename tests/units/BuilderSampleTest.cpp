/*
 * Plays one whole building job on the sample level: a builder is placed west of a flat patch, told
 * to build a relay and stepped until it is idle. The setup sends the sample database through its
 * encoded file form and puts a small model in the cache for the names it finds, before the level
 * starts. The builder puts the construction site on the map and the site's own tick takes the
 * price, so the test loop has to run both.
 */
#include "base/MemoryBuffer.h"
#include "databuilder/ParameterFile.h"
#include "game/LevelPlayer.h"
#include "level/LevelFixture.h"
#include "units/Builder.h"

#include <set>
#include <string>
#include <vector>

namespace
{
/** The sample level, played with the sample database: every model the database names is a one-cell model. */
class CBuilderSampleTest : public CLevelFixture
{
protected:
	void SetUp() override
	{
		CLevelFixture::SetUp();
		ParameterDatabase.Clear();
		CBuffer buffer;
		buffer.Set(EncodeParameterFile(BuildSampleParameters()));
		CMemoryStream stream(&buffer.data, &buffer.size, CStream::eModeRead);
		ASSERT_EQ(LoadParameterStream(ParameterDatabase, stream, "ORVALE.par"), 1);
		std::set<std::string> names;
		for (i32 t = 0; t < ParameterDatabase.GetTableCount(); ++t)
		{
			const CParameterTable* table = ParameterDatabase.GetTable(t);
			for (i32 r = 0; table && r < table->records.count; ++r)
			{
				// A record id is the table number in the upper 16 bits and the record number below
				// it: table 2, record 3 is 0x20003. The set lets a model name shared by several
				// records enter the cache once.
				const CParameterRecord* record = ParameterDatabase.GetRecord((t << 16) | r);
				const char* name = record ? record->GetModelName() : nullptr;
				if (name && *name && names.insert(name).second)
				{
					CModel* model = new CModel;
					model->Name = name;
					model->BoxHeights[0] = 64;
					model->Footprint = 0x8000;
					AddModelToCache(model);
				}
			}
		}
	}

	/** A free, flat 3 x 3 patch of firm land near (@p x, @p y): its centre, or (-1, -1). */
	static std::pair<i32, i32> FlatPatchNear(i32 x, i32 y)
	{
		// The square grows from the cell itself at r = 0 to 23 cells each way. Inner cells are
		// tested again in each round and fail again, so a hit lies on the outer ring, and within a
		// ring the smallest y comes first.
		for (i32 r = 0; r < 24; ++r)
		{
			for (i32 dy = -r; dy <= r; ++dy)
			{
				for (i32 dx = -r; dx <= r; ++dx)
				{
					if (PatchIsFlat(x + dx, y + dy))
					{
						return {x + dx, y + dy};
					}
				}
			}
		}
		return {-1, -1};
	}

	// Tests two cells to each side of the centre, 5 x 5 in all, which includes the cell where the
	// builder is put. Heights may differ from the centre by up to 40 either way, so two cells of a
	// patch can be 80 apart. A centre off the grid gets -1, and the grid test in the loop then
	// rejects the patch.
	static bool PatchIsFlat(i32 cx, i32 cy)
	{
		const i32 h = IsGridCell(cx, cy, 0) ? TerrainHeights[CellIndex(cx, cy)] : -1;
		for (i32 y = cy - 2; y <= cy + 2; ++y)
		{
			for (i32 x = cx - 2; x <= cx + 2; ++x)
			{
				if (!IsGridCell(x, y, 0) || std::abs(TerrainHeights[CellIndex(x, y)] - h) > 40)
				{
					return false;
				}
				const u32 word = CellWords[CellIndex(x, y)];
				if (GetSurfaceKind(word) > 4 || GetOccupancyCode(word, 0) != 0)
				{
					return false;
				}
			}
		}
		return true;
	}
};
} // namespace

TEST_F(CBuilderSampleTest, ABuilderRaisesASampleBuildingUnderItsSiteAndTheSiteTakesThePrice)
{
	ASSERT_EQ(StartLevel(SampleMissionGuid, 0, 15, 0, 0), 1);
	const CLevelMap* map = LevelTable[0];
	CLevelPlayer* owner = PlayerTable[0]->GetLevelPlayer(0);
	ASSERT_NE(owner, nullptr);
	const CStartPoint& start = map->description.startPoints[0];
	const auto [x, y] = FlatPatchNear(map->x0 + start.x, map->y0 + start.y);
	ASSERT_GE(x, 0) << "the sample level has flat land near its start point";

	const i32 builderId = ParameterDatabase.FindRecordIdByName("RIR_Builder");
	const i32 relayId = ParameterDatabase.FindRecordIdByName("RIR_Relay");
	ASSERT_NE(builderId, -1);
	ASSERT_NE(relayId, -1);
	CBuilder* builder = new CBuilder;
	ASSERT_EQ(builder->InitFromDefinition(builderId), 1);
	builder->SetLevelPlayer(owner);
	builder->Setup(-1);
	ASSERT_EQ(builder->PlaceAtCell(x - 1, y, 0, 0, 1), 1);
	owner->money = 1000;

	ASSERT_EQ(builder->SetBuildingJob(x, y, 0, 1, relayId), 1);
	CWorldObject* relay = builder->building;
	ASSERT_NE(relay, nullptr);
	ASSERT_NE(builder->site, relay) << "the relay is raised under a construction site";
	CBuilding* site = AsBuilding(builder->site);
	ASSERT_NE(site, nullptr);
	EXPECT_EQ(site->DefinitionKind(), 26);
	// The builder clears both pointers by the end of the job; these references let the test look
	// at the objects afterwards and are released at the end.
	relay->AddRef();
	site->AddRef();
	EXPECT_EQ(builder->CanBuildHere(), 1) << "beside the footprint";
	EXPECT_EQ(builder->IsTargetPlaced(), 0) << "the site is not on the map yet";
	const i32 workX = builder->GetBuildPointX();
	EXPECT_EQ(workX, x - 1) << "the builder already stands beside the footprint";
	EXPECT_EQ(builder->CanBuildAt(workX, builder->GetBuildPointY(), builder->GetBuildPointZ()), 1);
	EXPECT_EQ(builder->CanBuildAt(x, y, 0), 0) << "not on the footprint";

	builder->StartCommand25();
	std::vector<i32> states{builder->unitState};
	std::vector<i32> moneyWhileWatching;
	for (i32 tick = 0; tick < 400 && builder->unitState != 0; ++tick)
	{
		++GameTickCounter;
		builder->StepState();
		// StepState moves the builder alone. The site gets its tick here for as long as it is on
		// the grid, and it is that tick which takes the price.
		if (site->flags & CWorldObject::eFlagOnGrid)
		{
			site->RunTickRoutine();
		}
		if (builder->unitState == 68)
		{
			moneyWhileWatching.push_back(owner->money);
		}
		if (builder->unitState != states.back())
		{
			states.push_back(builder->unitState);
		}
	}
	EXPECT_EQ(states, (std::vector<i32>{63, 64, 66, 68, 69, 0}));
	ASSERT_FALSE(moneyWhileWatching.empty());
	EXPECT_LT(moneyWhileWatching.back(), moneyWhileWatching.front()) << "the site pays while the builder watches";
	EXPECT_EQ(owner->money, 600) << "the price of 400 was taken";
	EXPECT_TRUE(relay->flags & CWorldObject::eFlagOnGrid) << "the relay stands";
	EXPECT_EQ(AsBuilding(relay)->buildingKind, 3) << "the relay is complete, no longer raised";
	EXPECT_FALSE(site->flags & CWorldObject::eFlagOnGrid) << "the site has gone";
	EXPECT_EQ(AsBuilding(relay)->CellX(), x);
	EXPECT_EQ(AsBuilding(relay)->CellY(), y);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(x, y)], 0), 4u);
	EXPECT_EQ(builder->site, nullptr);
	EXPECT_EQ(builder->building, nullptr);
	// The finished job lets go of its objects but keeps its kind.
	EXPECT_EQ(builder->GetJobKind(), buildBuilding);

	site->Release();
	relay->Release();
	builder->RemoveFromMap(1);
	builder->Release();
}
