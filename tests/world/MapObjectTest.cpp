#include "world/MapObject.h"

#include "app/GameThread.h"
#include "base/LookupTables.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "net/NetworkFlags.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "objects/Missile.h"
#include "sound/SoundUpdateCounter.h"
#include "world/CellGrid.h"
#include "world/CellMarker.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/EffectSpawner.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** A map object with an owner, a presence mark, a static flag and an id flag of the test's choosing. */
class CTestObject : public CMapObject
{
public:
	CObjectOwner* GetObjectOwner() override { return owner; }
	i32 HasPresenceMark() override { return presenceMark; }
	i32 IsStatic() override { return isStatic; }
	i32 HasObjectId() override { return hasId; }
	i32 IsFlying() override { return flying; }

	CLevelPlayer* owner = nullptr;
	i32 presenceMark = 0;
	i32 isStatic = 0;
	i32 hasId = 1;
	i32 flying = 0;
};

constexpr u32 Footprint(u16 cells, u32 xOffset, u32 yOffset)
{
	return cells | (xOffset << 30) | (yOffset << 28);
}

class MapObjectTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		InitLookupTables();
		ClearCellGrid();
		ClearObjectIdTable();
		ResetObjectIds();
		NetworkFlags = 0;
		GameTickCounter = 1000;
		CurrentLevelRect = CCellRect{0, 0, 256, 256};
		MinimapView = CMinimapView{0x0001, 0xFFFF, 0, 0, 256, 256};
		// A hit rock shows its damage effect.
		savedEffectSpawner = EffectSpawner;
		InstallEffectSpawner();

		AddModel("Cell", Footprint(0x8000, 0, 0));
		AddModel("Square", Footprint(0xCC00, 0, 0));
		CModel* box = AddModel("Box", Footprint(0x8000, 0, 0));
		box->Extents[0] = box->Extents[1] = box->Extents[2] = box->Extents[3] = 200;
		smokeId = Add(9, "Smoke", eClassFollowingEffect, 0, 0, -1, 0, "Cell");
		rockId = Add(1, "Rock", eClassMapObject, 100, 25, smokeId, 0, "Cell");
		squareId = Add(2, "House", eClassMapObject, 500, 0, -1, 0, "Square");
		hoverId = Add(3, "Hover", eClassMapObject, 50, 0, -1, 2, "Box");
		tiltId = Add(4, "Tilt", eClassMapObject, 50, 0, -1, 1, "Box");
	}
	void TearDown() override
	{
		for (CTestObject* object : objects)
		{
			if (object->flags & CWorldObject::eFlagOnGrid)
			{
				object->RemoveFromMap(1);
			}
			object->Release();
		}
		for (CLevelPlayer* player : players)
		{
			delete player;
		}
		ClearObjectIdTable();
		ClearCellGrid();
		NetworkFlags = 0;
		ParameterDatabase.Clear();
		ClearModelCache();
		EffectSpawner = savedEffectSpawner;
	}

	CModel* AddModel(const char* name, u32 footprint)
	{
		CModel* model = new CModel;
		model->Name = name;
		model->BoxHeights[0] = 40;
		for (u32& word : model->FootprintWords)
		{
			word = footprint;
		}
		AddModelToCache(model);
		return model;
	}
	i32 Add(u16 table, const char* name, u32 classId, i32 hitPoints, i32 armour, i32 damageEffect, i32 fitMode,
			const char* modelName)
	{
		std::vector<i32> words(40, 0);
		words[0] = static_cast<i32>(classId);
		words[7] = -1;
		words[9] = damageEffect;
		words[11] = -1;
		words[13] = -1;
		words[14] = hitPoints;
		words[16] = armour;
		words[20] = fitMode;
		return ParameterDatabase.AddRecord(table, name, words.data(), static_cast<i32>(words.size()), modelName);
	}
	/** A test object of a definition, held by the fixture; footprint objects get singleCell 0. */
	CTestObject* Make(i32 definitionId, bool footprint = false)
	{
		CTestObject* object = new CTestObject;
		EXPECT_EQ(object->InitFromDefinition(definitionId), 1);
		object->singleCell = footprint ? 0 : 1;
		objects.push_back(object);
		return object;
	}
	CLevelPlayer* Player(i32 number)
	{
		CLevelPlayer* player = new CLevelPlayer;
		player->playerNumber = number;
		players.push_back(player);
		return player;
	}
	static i32 ListCount(i32 blockX, i32 blockY)
	{
		CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
		return list ? list->count : 0;
	}
	static bool InList(CWorldObject* object, i32 blockX, i32 blockY)
	{
		CBlockObjectList* list = BlockObjectLists[blockY * BlockGridSize + blockX];
		if (!list)
		{
			return false;
		}
		for (CWorldObject* entry : *list)
		{
			if (entry == object)
			{
				return true;
			}
		}
		return false;
	}
	static CPosition At(u16 x, u16 y, u16 z = 0) { return CPosition{x, y, z}; }

	std::vector<CTestObject*> objects;
	std::vector<CLevelPlayer*> players;
	i32 smokeId = -1, rockId = -1, squareId = -1, hoverId = -1, tiltId = -1;
	SEffectSpawner savedEffectSpawner;
};

TEST_F(MapObjectTest, InitialisedFromTheDefinition)
{
	CTestObject* rock = Make(rockId);
	EXPECT_EQ(rock->hitPoints, 100);
	EXPECT_EQ(rock->maxHitPoints, 100);
	EXPECT_EQ(rock->singleCell, 1);
	EXPECT_EQ(rock->visibilityMask, 0xFFFF);
	EXPECT_EQ(rock->objectId, -1);
	EXPECT_EQ(rock->GetHP(), 100);
	EXPECT_EQ(rock->GetTypeId(), 0x1u);
	rock->position = At(0x0380, 0x0580, 0x2010);
	CPosition top;
	EXPECT_EQ(rock->GetTopPosition(top).z, 0x2010 + 40);
	EXPECT_EQ(rock->GetTopHeight(), 0x2010 + 80);
	EXPECT_EQ(rock->IsVisibleTo(0x0006), 0x0006);
	rock->SetVisibilityMask(0x0004);
	EXPECT_EQ(rock->IsVisibleTo(0x0006), 0x0004);
	EXPECT_EQ(rock->GetVisibilityMask(), 0x0004);
}

TEST_F(MapObjectTest, PlaceAtCellPositionsAtTheCellCentre)
{
	CTestObject* rock = Make(rockId);
	EXPECT_EQ(rock->PlaceAtCell(3, 5, 1, 64, 1), 1);
	EXPECT_EQ(rock->position.x, 0x0380);
	EXPECT_EQ(rock->position.y, 0x0580);
	EXPECT_EQ(rock->position.z, 0x2000);
	EXPECT_EQ(rock->direction, 64);
	EXPECT_EQ(rock->pitch, 0);
	EXPECT_EQ(rock->roll, 0);
	EXPECT_NE(rock->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_TRUE(InList(rock, 0, 1));
	EXPECT_EQ(rock->refCount, 3); // the fixture's, the block list's and the id table's (ids in every game)
	EXPECT_EQ(FindObjectById(rock->objectId), rock);
}

TEST_F(MapObjectTest, SingleCellObjectsMoveBetweenBlockLists)
{
	struct
	{
		const char* name;
		u16 toX, toY;
		i32 blockX, blockY;
		bool sameList;
	} cases[] = {
		{"inside the block", 0x03F0, 0x0380, 0, 0, true},    {"to the block on the right", 0x0480, 0x0380, 1, 0, false},
		{"to the block below", 0x0380, 0x0480, 0, 1, false}, {"diagonally", 0x0410, 0x0400, 1, 1, false},
		{"across the grid", 0xFF80, 0xFF80, 63, 63, false},
	};
	CLevelPlayer* red = Player(3);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CTestObject* tank = Make(rockId);
		tank->owner = red;
		tank->SetPosition(At(0x0380, 0x0380), 0, 0, 0, 1);
		ASSERT_TRUE(InList(tank, 0, 0));
		const i32 before = ListCount(0, 0);
		tank->SetPosition(At(c.toX, c.toY), 0, 0, 0, 3);
		EXPECT_TRUE(InList(tank, c.blockX, c.blockY));
		EXPECT_EQ(InList(tank, 0, 0), c.sameList);
		EXPECT_EQ(ListCount(0, 0), c.sameList ? before : before - 1);
		const i32 block = c.blockY * BlockGridSize + c.blockX;
		EXPECT_EQ(BlockPlayerCounts[block][3], 1);
		EXPECT_EQ(BlockPlayerMasks[block], 1u << 3);
		if (!c.sameList)
		{
			EXPECT_EQ(BlockPlayerCounts[0][3], 0);
			EXPECT_EQ(BlockPlayerMasks[0], 0);
		}
		tank->SetPosition(tank->position, 0, 0, 0, 2);
		EXPECT_FALSE(InList(tank, c.blockX, c.blockY));
		EXPECT_EQ(tank->flags & CWorldObject::eFlagOnGrid, 0u);
		EXPECT_EQ(BlockPlayerMasks[block], 0);
	}
}

TEST_F(MapObjectTest, PresenceMarks)
{
	CLevelPlayer* blue = Player(2);
	CTestObject* first = Make(rockId);
	CTestObject* second = Make(rockId);
	CTestObject* neutral = Make(rockId);
	CTestObject* nothing = Make(rockId);
	first->owner = second->owner = blue;
	neutral->presenceMark = 1;
	first->PlaceAtCell(9, 9, 0, 0, 1);
	second->PlaceAtCell(10, 10, 0, 0, 1);
	neutral->PlaceAtCell(11, 11, 0, 0, 1);
	nothing->PlaceAtCell(8, 8, 0, 0, 1);
	const i32 block = 2 * BlockGridSize + 2;
	EXPECT_EQ(BlockPlayerCounts[block][2], 2);
	EXPECT_EQ(BlockPlayerCounts[block][15], 1);
	EXPECT_EQ(BlockPlayerMasks[block], (1u << 2) | 0x8000u);
	EXPECT_EQ(ListCount(2, 2), 4);
	first->SetPosition(first->position, 0, 0, 0, 2);
	EXPECT_EQ(BlockPlayerCounts[block][2], 1);
	EXPECT_EQ(BlockPlayerMasks[block], (1u << 2) | 0x8000u);
	second->RemoveFromMap(1);
	neutral->RemoveFromMap(1);
	EXPECT_EQ(BlockPlayerMasks[block], 0);
	EXPECT_EQ(ListCount(2, 2), 1);
	// Taking away presence that is not there does not wrap the count.
	EXPECT_EQ(first->AddPresence(), block);
	first->RemovePresence();
	first->RemovePresence();
	EXPECT_EQ(BlockPlayerCounts[block][2], 0);
	EXPECT_EQ(nothing->AddPresence(), 0);
}

TEST_F(MapObjectTest, FootprintObjectsMarkTheBlocksTheyReach)
{
	struct
	{
		const char* name;
		i32 x, y;
		i32 markers;
		std::vector<std::pair<i32, i32>> blocks;
	} cases[] = {
		{"inside its block", 1, 1, 0, {}},
		{"at a block's corner", 3, 3, 3, {{1, 0}, {0, 1}, {1, 1}}},
		{"at the right edge of a block", 7, 5, 1, {{2, 1}}},
		{"at the grid's corner", 255, 255, 0, {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		CTestObject* house = Make(squareId, true);
		house->PlaceAtCell(c.x, c.y, 0, 0, 1);
		i32 markers = 0;
		for (CCellMarker* marker : house->cellMarkers)
		{
			if (marker)
			{
				++markers;
				EXPECT_EQ(marker->carrier, house);
				EXPECT_EQ(marker->GetLiveObject(), house);
				EXPECT_EQ(marker->definitionId, static_cast<i32>(0x80000000u));
				EXPECT_EQ(marker->position.x & 0x3FF, 128); // the first cell of its block
				EXPECT_EQ(marker->position.y & 0x3FF, 128);
			}
		}
		EXPECT_EQ(markers, c.markers);
		for (const auto& block : c.blocks)
		{
			bool found = false;
			for (CCellMarker* marker : house->cellMarkers)
			{
				found |= marker && InList(marker, block.first, block.second);
			}
			EXPECT_TRUE(found) << block.first << "," << block.second;
		}
		house->RemoveFromMap(1);
	}
}

TEST_F(MapObjectTest, RePlacingKeepsTheMarkersStillNeeded)
{
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	CCellMarker* below = nullptr;
	std::vector<CCellMarker*> others;
	for (CCellMarker* marker : house->cellMarkers)
	{
		ASSERT_NE(marker, nullptr);
		marker->AddRef();
		if (InList(marker, 0, 1))
		{
			below = marker;
		}
		else
		{
			others.push_back(marker);
		}
	}
	ASSERT_NE(below, nullptr);
	// One cell to the left the square covers x 2..3, y 3..4: only the block below is still reached.
	house->SetPosition(At(2 * 256 + 128, 3 * 256 + 128), 0, 0, 0, 3);
	i32 markers = 0;
	for (CCellMarker* marker : house->cellMarkers)
	{
		markers += marker ? 1 : 0;
	}
	EXPECT_EQ(markers, 1);
	EXPECT_EQ(house->cellMarkers[0] == below || house->cellMarkers[1] == below || house->cellMarkers[2] == below, true);
	for (CCellMarker* marker : others)
	{
		EXPECT_EQ(marker->flags & CWorldObject::eFlagAttached, 0u);
		EXPECT_EQ(marker->carrier, nullptr);
		EXPECT_EQ(marker->GetLiveObject(), nullptr);
	}
	// The detached markers stay in their lists until a scan meets them.
	EXPECT_EQ(ListCount(1, 0), 1);
	CellWords[CellIndex(4, 0)] |= eOccupancyStatic << 12;
	CellWords[CellIndex(4, 4)] |= eOccupancyStatic << 12;
	CMapObjectHolder found;
	EXPECT_EQ(FindTargetInCell(4, 0, 0, found), nullptr);
	EXPECT_EQ(ListCount(1, 0), 0);
	EXPECT_EQ(FindTargetInCell(4, 4, 0, found), nullptr);
	EXPECT_EQ(ListCount(1, 1), 0);
	for (CCellMarker* marker : others)
	{
		EXPECT_EQ(marker->refCount, 1);
		marker->Release();
	}
	below->Release();
}

TEST_F(MapObjectTest, CellQueriesFindFootprintObjectsThroughTheirMarkers)
{
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	house->SetFootprintCode(eOccupancyStatic, -1, -1, -1, -1);
	for (i32 y = 2; y <= 5; ++y)
	{
		for (i32 x = 2; x <= 5; ++x)
		{
			const bool covered = x >= 3 && x <= 4 && y >= 3 && y <= 4;
			EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(x, y)], 0), covered ? eOccupancyStatic : 0u);
			CMapObjectHolder found;
			EXPECT_EQ(FindTargetInCell(x, y, 0, found), covered ? house : nullptr) << x << "," << y;
			EXPECT_EQ(found.Get(), covered ? house : nullptr);
			EXPECT_EQ(FindTargetInCell(x, y, 1, found), nullptr);
		}
	}
	// Splash damage over the footprint: each covered cell's query hits the same object.
	i32 hits = 0;
	for (i32 y = 3; y <= 4; ++y)
	{
		for (i32 x = 3; x <= 4; ++x)
		{
			CMapObjectHolder found;
			if (FindTargetInCell(x, y, 0, found))
			{
				found->HitBySplash(house->position, 0, 50, 1);
				++hits;
			}
		}
	}
	EXPECT_EQ(hits, 4);
	EXPECT_EQ(house->hitPoints, 300);
	house->isStatic = 1;
	CMapObjectHolder found;
	EXPECT_EQ(FindStaticObjectInCell(4, 4, 0, found), house);
	house->isStatic = 0;
	EXPECT_EQ(FindStaticObjectInCell(4, 4, 0, found), nullptr);
	EXPECT_EQ(found.Get(), nullptr);
}

TEST_F(MapObjectTest, BlockScansPassTheTypeOnlyOfTheObjectItself)
{
	// A house at a block's corner stands in its own block's list and through a marker in the blocks beside it: a
	// scan of its own block has read the house's type, a scan of a marker's block has read only the marker's.
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	for (const auto& [x, y, expected] : {std::tuple{0, 0, house->GetTypeId()}, std::tuple{4, 4, 0u}})
	{
		std::vector<u32> passed;
		CMapObject* found = ScanBlock(x, y,
									  [&](CMapObject& object, u32 knownType)
									  {
										  EXPECT_EQ(&object, house);
										  passed.push_back(knownType);
										  return true;
									  });
		ASSERT_EQ(found, house) << x << "," << y;
		found->Release();
		EXPECT_EQ(passed, std::vector<u32>{expected}) << x << "," << y;
	}
	house->RemoveFromMap(1);
}

TEST_F(MapObjectTest, DeadObjectsLeaveTheListsAndNoQueryReturnsThem)
{
	CTestObject* rock = Make(rockId);
	rock->PlaceAtCell(20, 20, 0, 0, 1);
	SetCellMark(eOccupancyMovingUnit, 20, 20, 0, 0);
	CMapObjectHolder found;
	EXPECT_EQ(FindTargetInCell(20, 20, 0, found), rock);
	EXPECT_EQ(rock->refCount, 4); // the fixture, the list, the id table and the holder
	found.Reset();
	rock->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	EXPECT_EQ(rock->GetLiveObject(), nullptr);
	EXPECT_EQ(FindTargetInCell(20, 20, 0, found), nullptr);
	EXPECT_EQ(ListCount(5, 5), 0);
	EXPECT_EQ(rock->refCount, 2); // the list's reference went with the entry; the id table keeps its own
	rock->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
}

// Cells from commands, files and peers are checked against the grid before they index a layer.
TEST_F(MapObjectTest, CellsOutsideTheGridAreRefused)
{
	CMapObjectHolder found;
	struct
	{
		i32 x, y, level;
	} cells[] = {{-1, 0, 0}, {0, -1, 0}, {256, 0, 0}, {0, 256, 0}, {5, 5, 2}, {5, 5, 7}, {5, 5, -1}, {255, 255, 255}};
	for (const auto& c : cells)
	{
		EXPECT_EQ(FindTargetInCell(c.x, c.y, c.level, found), nullptr);
		EXPECT_EQ(FindGroundObjectInCell(c.x, c.y, c.level, found), nullptr);
		EXPECT_EQ(FindStaticObjectInCell(c.x, c.y, c.level, found), nullptr);
		EXPECT_EQ(FindEnterableBuildingInCell(c.x, c.y, c.level), nullptr);
		EXPECT_EQ(FindBridgeInCell(c.x, c.y, c.level, found), nullptr);
		EXPECT_EQ(FindObjectOnLevelInCell(c.x, c.y, c.level, found), nullptr);
		SetCellMark(4, c.x, c.y, c.level, 500);
		EXPECT_EQ(GetPassabilityKind(c.x, c.y, c.level), 15u);
	}
	// Nothing was marked in the cells whose level was refused.
	EXPECT_EQ(CellWords[CellIndex(5, 5)], 0u);
	EXPECT_EQ(CellWords[CellIndex(255, 255)], 0u);
	EXPECT_EQ(GetObstacleStep(5, 5), 0);
	for (const auto& c : {std::pair<i32, i32>{-1, 0}, {0, -1}, {256, 0}, {0, 256}})
	{
		SetObstacleStep(1, c.first, c.second, 500);
		EXPECT_EQ(GetObstacleStep(c.first, c.second), 0);
	}
	EXPECT_EQ(FindAircraftInCell(0, 0, 16, found), nullptr);
	EXPECT_EQ(FindAircraftInCell(0, 0, -1, found), nullptr);
	CTestObject* rock = Make(rockId);
	EXPECT_EQ(AddToBlockObjectList(rock, 64, 0), 0);
	EXPECT_EQ(AddToBlockObjectList(rock, 0, -2), 0);
	EXPECT_EQ(RemoveFromBlockObjectList(rock, 0, 64), 0);

	// A loaded command whose layer byte is not a level finds nothing.
	CCommand* attack = new CCommand(9);
	attack->cellX = 20;
	attack->cellY = 20;
	attack->cellLayer = 7;
	SetCellMark(4, 20, 20, 0, 0);
	EXPECT_EQ(FindTargetInCell(attack->cellX, attack->cellY, attack->cellLayer, found), nullptr);
	attack->Release();

	// Footprint cells beyond the grid's edge are skipped.
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(255, 255, 0, 0, 1);
	house->SetFootprintCode(4, -1, -1, -1, -1);
	EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(255, 255)], 0), 4u);
	house->SetFootprintCode(4, 10, 10, 5, -1);
}

TEST_F(MapObjectTest, ObjectIdTable)
{
	// Ids are handed out in every game, not only while a network game runs.
	ASSERT_EQ(NetworkFlags & eNetworkGameRunning, 0u);
	std::vector<CTestObject*> placed;
	for (i32 i = 0; i < 32; ++i)
	{
		CTestObject* object = Make(rockId);
		object->PlaceOnMap(2 + i, 2, 0, 0);
		placed.push_back(object);
	}
	EXPECT_EQ(placed[0]->objectId, 0);
	EXPECT_EQ(placed[31]->objectId, 31);
	EXPECT_EQ(NextObjectId, 32u);
	EXPECT_EQ(GetObjectIdCount(), 32);
	EXPECT_EQ(FindObjectById(5), placed[5]);
	EXPECT_EQ(FindObjectById(40), nullptr);
	EXPECT_EQ(FindObjectById(-1), nullptr);
	for (i32 id = 0; id < 32; ++id)
	{
		EXPECT_EQ(GetObjectIdBucket(id), (id >> 4) % 17);
	}
	EXPECT_EQ(GetObjectIdBucket(20), 1);
	EXPECT_EQ(placed[7]->refCount, 3); // fixture, block list, id table

	// Registering again keeps the id and the single entry.
	placed[7]->RegisterId();
	EXPECT_EQ(placed[7]->objectId, 7);
	EXPECT_EQ(placed[7]->refCount, 3);

	CTestObject* anonymous = Make(rockId);
	anonymous->hasId = 0;
	anonymous->PlaceAtCell(40, 40, 0, 0, 1);
	EXPECT_EQ(anonymous->objectId, -1);

	// A dead object is not found; removal with mode 0 drops its entry and reference.
	placed[3]->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	EXPECT_EQ(FindObjectById(3), nullptr);
	placed[3]->flags |= CWorldObject::eFlagAttached;
	placed[3]->RemoveFromMap(0);
	EXPECT_EQ(FindObjectById(3), nullptr);
	EXPECT_EQ(GetObjectIdCount(), 31);
	EXPECT_EQ(placed[3]->refCount, 1);

	ClearObjectIdTable();
	EXPECT_EQ(GetObjectIdCount(), 0);
	EXPECT_EQ(placed[7]->refCount, 2);
	ResetObjectIds();
	EXPECT_EQ(NextObjectId, 0u);

	// In a network game the numbering is the same.
	NetworkFlags = eNetworkGameRunning;
	CTestObject* networked = Make(rockId);
	networked->PlaceAtCell(50, 50, 0, 0, 1);
	EXPECT_EQ(networked->objectId, 0);
	EXPECT_EQ(FindObjectById(0), networked);
	NetworkFlags = 0;
}

TEST_F(MapObjectTest, ObjectIdEntriesFarApartAndNegativeAreFoundAndRemoved)
{
	// Entries of ids far past the last one, below 0 and in between, entered out of order: each is found until it is
	// removed, the others stay, and an id entered far ahead is still found once the ids handed out reach it.
	CTestObject* objects[5] = {};
	for (CTestObject*& object : objects)
	{
		object = Make(rockId);
	}
	const i32 ids[5] = {100000, 3, -7, 5000, 99999};
	for (i32 k = 0; k < 5; ++k)
	{
		EnterObjectId(ids[k], objects[k]);
	}
	for (i32 k = 0; k < 5; ++k)
	{
		EXPECT_EQ(GetObjectIdEntry(ids[k]), objects[k]) << ids[k];
	}
	EXPECT_EQ(GetObjectIdEntry(4), nullptr);
	EXPECT_EQ(GetObjectIdEntry(100001), nullptr);
	CTestObject* filler = Make(rockId);
	for (i32 id = 0; id < 100002; id += 997)
	{
		if (id != 3 && id != 5000)
		{
			EnterObjectId(id, filler);
		}
	}
	EnterObjectId(100001, filler);
	for (i32 k = 0; k < 5; ++k)
	{
		EXPECT_EQ(GetObjectIdEntry(ids[k]), objects[k]) << ids[k];
	}
	EXPECT_EQ(GetObjectIdEntry(997), filler);
	EXPECT_EQ(GetObjectIdEntry(998), nullptr);
	EXPECT_EQ(RemoveObjectId(100000), 1);
	EXPECT_EQ(RemoveObjectId(-7), 1);
	EXPECT_EQ(RemoveObjectId(-7), 0);
	EXPECT_EQ(GetObjectIdEntry(100000), nullptr);
	EXPECT_EQ(GetObjectIdEntry(-7), nullptr);
	EXPECT_EQ(GetObjectIdEntry(99999), objects[4]);
	EXPECT_EQ(GetObjectIdEntry(3), objects[1]);
	ClearObjectIdTable();
	for (i32 k = 0; k < 5; ++k)
	{
		EXPECT_EQ(GetObjectIdEntry(ids[k]), nullptr) << ids[k];
	}
	EnterObjectId(3, objects[0]);
	EXPECT_EQ(GetObjectIdEntry(3), objects[0]);
	ClearObjectIdTable();
}

TEST_F(MapObjectTest, SplashDamageAndDeath)
{
	struct
	{
		i32 amount, flags, left;
	} cases[] = {{10, 0, 93}, {10, 1, 90}, {3, 0, 98}, {1, 0, 100}, {-8, 1, 108}};
	for (const auto& c : cases)
	{
		CTestObject* rock = Make(rockId);
		EXPECT_EQ(rock->HitBySplash(rock->position, 0, c.amount, c.flags), 0);
		EXPECT_EQ(rock->hitPoints, c.left) << c.amount << " " << c.flags;
	}
	CTestObject* rock = Make(rockId);
	rock->PlaceAtCell(12, 12, 0, 0, 1);
	EXPECT_EQ(rock->HitByLaserWall(60), 0);
	EXPECT_EQ(rock->hitPoints, 55);
	i32 result = 9;
	EXPECT_EQ(rock->Hit(nullptr, rock->position, 0, 200, 0, &result, 1), 1);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(rock->hitPoints, 0);
	EXPECT_EQ(rock->flags & CWorldObject::eFlagOnGrid, 0u);
	EXPECT_FALSE(InList(rock, 3, 3));
	EXPECT_EQ(rock->refCount, 1);

	// Missiles: the laser missile clears the step counter, the electronics missile of type 12 does no damage.
	CTestObject* target = Make(rockId);
	target->stepCounter = 5;
	CMissile* laser = new CMissile;
	laser->flightType = 1;
	EXPECT_EQ(target->Hit(laser, target->position, 0, 4, 1, nullptr, 0), 0);
	EXPECT_EQ(target->stepCounter, 5);
	EXPECT_EQ(target->Hit(laser, target->position, 0, 4, 1, &result, 1), 0);
	EXPECT_EQ(target->stepCounter, 0);
	EXPECT_EQ(target->hitPoints, 92);
	laser->flightType = 12;
	EXPECT_EQ(target->Hit(laser, target->position, 0, 40, 1, &result, 1), 0);
	EXPECT_EQ(target->hitPoints, 92);
	laser->Release();
}

TEST_F(MapObjectTest, DamageEffectAtMostOncePerHundredTicks)
{
	CTestObject* rock = Make(rockId);
	rock->PlaceAtCell(12, 12, 0, 0, 1);
	rock->hitPoints = 40;
	const u32 effects = FollowingEffectPool.GetLiveCount();
	GameTickCounter = 5000;
	rock->HitBySplash(rock->position, -1, 4, 1);
	EXPECT_EQ(rock->lastDamageEffectTick, 5000u);
	EXPECT_EQ(FollowingEffectPool.GetLiveCount(), effects + 1); // the map holds the effect
	GameTickCounter = 5100;
	rock->HitBySplash(rock->position, -1, 4, 1);
	EXPECT_EQ(FollowingEffectPool.GetLiveCount(), effects + 1);
	GameTickCounter = 5101;
	rock->HitBySplash(rock->position, 0, 4, 1);
	EXPECT_EQ(FollowingEffectPool.GetLiveCount(), effects + 2);
	EXPECT_EQ(rock->hitPoints, 28);
	// The effects stand in the rock's block; let them go with the grid.
	ClearCellGrid();
	EXPECT_EQ(FollowingEffectPool.GetLiveCount(), effects);
	rock->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
}

TEST_F(MapObjectTest, MarkVisitedOncePerStamp)
{
	u32 frame = 5;
	u32 sound = 9;
	SearchStampSources[0] = &frame;
	SearchStampSources[1] = &sound;
	CTestObject* rock = Make(rockId);
	EXPECT_EQ(rock->MarkVisited(0), rock);
	EXPECT_EQ(rock->MarkVisited(0), nullptr);
	EXPECT_EQ(rock->MarkVisited(1), rock);
	++frame;
	EXPECT_EQ(rock->MarkVisited(0), rock);
	EXPECT_EQ(rock->MarkVisited(2), nullptr);
	rock->flags &= ~static_cast<u32>(CWorldObject::eFlagAttached);
	++frame;
	EXPECT_EQ(rock->MarkVisited(0), nullptr);
	rock->flags |= CWorldObject::eFlagAttached;
	InitSearchStampSources();
	EXPECT_EQ(SearchStampSources[1], &SoundUpdateCounter);
}

TEST_F(MapObjectTest, FreeNeighbourCells)
{
	CTestObject* rock = Make(rockId);
	rock->PlaceAtCell(10, 10, 0, 0, 1);
	const CPosition from = At(10 * 256 + 128, 8 * 256 + 128);
	CCellPoint out{};
	// All four neighbours free: the nearest to `from` (above the rock).
	ASSERT_EQ(rock->FindFreeNeighbourCell(from, 0, out), 1);
	EXPECT_EQ(out.x, 10);
	EXPECT_EQ(out.y, 9);
	EXPECT_EQ(out.level, 0);
	// A free cell farther away wins over an occupied nearer one.
	SetCellMark(eOccupancyMovingUnit, 10, 9, 0, 0);
	ASSERT_EQ(rock->FindFreeNeighbourCell(from, 0, out), 1);
	EXPECT_TRUE((out.x == 9 || out.x == 11) && out.y == 10);
	// Statically occupied cells are never taken; unit cells only when nothing is free.
	SetCellMark(eOccupancyStatic, 9, 10, 0, 0);
	SetCellMark(eOccupancyStatic, 11, 10, 0, 0);
	SetCellMark(2, 10, 11, 0, 0);
	ASSERT_EQ(rock->FindFreeNeighbourCell(from, 0, out), 1);
	EXPECT_EQ(out.y, 9);
	EXPECT_EQ(rock->FindFreeNeighbourCellExcept(from, 0, 10, 9, -1, -1, out), 1);
	EXPECT_EQ(out.y, 11);
	EXPECT_EQ(rock->FindFreeNeighbourCellExcept(from, 0, 10, 9, 10, 11, out), 0);
	// Water cells only for a water search.
	ClearCellGrid();
	rock->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
	CellWords[CellIndex(10, 9)] = 8;
	EXPECT_EQ(rock->FindFreeNeighbourCell(from, 2, out), 1);
	EXPECT_EQ(out.y, 9);
	EXPECT_EQ(rock->FindFreeNeighbourCell(from, 0, out), 1);
	EXPECT_NE(out.y, 9);
	// At the grid's corner only cells of the grid are candidates.
	CTestObject* corner = Make(rockId);
	corner->position = At(128, 128);
	ASSERT_EQ(corner->FindFreeNeighbourCell(At(0, 0), 1, out), 1);
	EXPECT_TRUE((out.x == 1 && out.y == 0) || (out.x == 0 && out.y == 1));
}

TEST_F(MapObjectTest, FreeCellsAroundAFootprint)
{
	CTestObject* house = Make(squareId, true);
	house->position = At(20 * 256 + 128, 20 * 256 + 128);
	const CPosition from = At(25 * 256, 20 * 256);
	CCellPoint out{};
	// Flat ground: the nearest edge neighbour of the square (x 20..21, y 20..21).
	ASSERT_EQ(house->FindFreeNeighbourCell(from, 0, out), 1);
	EXPECT_EQ(out.x, 22);
	EXPECT_EQ(out.y, 20);
	// A steep cell on the right side makes the builder's search prefer a flat side.
	for (i32 y = 18; y <= 23; ++y)
	{
		TerrainHeights[CellIndex(23, y)] = 300;
	}
	ASSERT_EQ(house->FindFreeCellAround(20, 20, 0, 0, from, 0, 0, -1, -1, -1, -1, out), 1);
	EXPECT_TRUE(out.x <= 21) << out.x << "," << out.y;
	// A shore cell counts as the steepest.
	CellWords[CellIndex(out.x, out.y)] = eCellKindShore;
	CCellPoint second{};
	ASSERT_EQ(house->FindFreeCellAround(20, 20, 0, 0, from, 0, 0, -1, -1, -1, -1, second), 1);
	EXPECT_FALSE(second.x == out.x && second.y == out.y);
}

TEST_F(MapObjectTest, DirectionsFromACellTowardsTheObject)
{
	CTestObject* rock = Make(rockId);
	rock->position = At(10 * 256 + 128, 10 * 256 + 128);
	struct
	{
		i32 x, y, direction;
	} single[] = {
		{10, 12, 0}, {10, 8, 128},  {8, 10, 64},  {12, 10, 192}, {9, 12, 19},  {8, 11, 64 - 19},
		{8, 8, 96},  {12, 12, 224}, {12, 8, 160}, {11, 12, 237}, {11, 8, 147}, {10, 10, 128},
	};
	for (const auto& c : single)
	{
		EXPECT_EQ(rock->GetDirectionToCell(c.x, c.y, 0), c.direction) << c.x << "," << c.y;
	}
	CTestObject* house = Make(squareId, true);
	house->position = rock->position;
	struct
	{
		i32 x, y, direction;
	} sides[] = {
		{11, 12, 0}, {11, 9, 128}, {12, 11, 192}, {9, 11, 64}, {10, 12, 0}, {13, 13, 224}, {12, 14, 237},
	};
	for (const auto& c : sides)
	{
		EXPECT_EQ(house->GetDirectionToCell(c.x, c.y, 0), c.direction) << c.x << "," << c.y;
	}
	EXPECT_TRUE(house->IsAdjacentTo(12, 11, 0));
	EXPECT_FALSE(house->IsAdjacentTo(12, 12, 0));
	EXPECT_FALSE(house->IsAdjacentTo(11, 11, 0));
	EXPECT_FALSE(house->IsAdjacentTo(12, 11, 1));
	EXPECT_TRUE(rock->IsAdjacentAt(5, 5, 0, 0, 5, 4, 0));
	EXPECT_FALSE(rock->IsAdjacentAt(5, 5, 0, 0, 4, 4, 0));
	EXPECT_TRUE(house->IsInFootprint(11, 11, 0));
	EXPECT_FALSE(house->IsInFootprint(11, 11, 1));
	EXPECT_TRUE(house->FootprintHasCell(1, 1));
	EXPECT_FALSE(house->FootprintHasCell(-1, 0));
}

TEST_F(MapObjectTest, CellMarksAndObstacleSteps)
{
	struct
	{
		i32 code, level, height, cellHeight, step;
	} cases[] = {
		{4, 0, 500, 520, 2},    {4, 0, 448, 468, 1}, {4, 0, 384, 404, 0},  {4, 0, 1344, 1364, 15},
		{4, 0, 2000, 2020, 15}, {0, 0, 500, 20, 0},  {4, 1, 500, 2548, 0}, {0, 1, 500, 2048, 0},
	};
	for (const auto& c : cases)
	{
		TerrainHeights[CellIndex(30, 31)] = 20;
		SetObstacleStep(0, 30, 31, 0);
		SetCellMark(c.code, 30, 31, c.level, c.height);
		EXPECT_EQ(GetOccupancyCode(CellWords[CellIndex(30, 31)], c.level), static_cast<u32>(c.code));
		EXPECT_EQ(GroundHeights[c.level * GridCellCount + CellIndex(30, 31)], c.cellHeight) << c.height;
		EXPECT_EQ(GetObstacleStep(30, 31), c.step) << c.height;
	}
	// Neighbouring cells share a byte of AirFloorNibbles.
	SetObstacleStep(1, 30, 31, 500);
	SetObstacleStep(1, 31, 31, 448);
	EXPECT_EQ(AirFloorNibbles[31 * 128 + 15], 0x21);
	SetObstacleStep(0, 30, 31, 0);
	EXPECT_EQ(AirFloorNibbles[31 * 128 + 15], 0x01);
}

TEST_F(MapObjectTest, HeightsAndFittingToTheGround)
{
	for (i32 i = 0; i < GridCellCount; ++i)
	{
		TerrainHeights[i] = 300;
		WaterLayer[i] = 350;
	}
	CTestObject* hover = Make(hoverId);
	CTestObject* tilt = Make(tiltId);
	struct
	{
		CTestObject* object;
		i32 expected;
	} flat[] = {{hover, 364}, {tilt, 300}};
	for (const auto& c : flat)
	{
		CPosition where = At(40 * 256 + 128, 40 * 256 + 128);
		u8 direction = 32, pitch = 9, roll = 9;
		EXPECT_EQ(c.object->FitToGround(where, direction, pitch, roll, 1, 0), c.expected);
		EXPECT_EQ(where.z, c.expected);
		EXPECT_EQ(pitch, 0);
		EXPECT_EQ(roll, 0);
	}
	EXPECT_EQ(tilt->GetCellHeight(40, 40, 0), 300);
	EXPECT_EQ(hover->GetCellHeight(40, 40, 0), 364);
	EXPECT_EQ(tilt->GetCellHeight(40, 40, 1), 2048);
	EXPECT_EQ(hover->GetCellHeight(40, 40, 1), 2112);
	EXPECT_EQ(GetGroundHeightAt(40, 40), 300);
	CellWords[CellIndex(41, 40)] = 9;
	EXPECT_EQ(GetGroundHeightAt(41, 40), 350);
	CellWords[CellIndex(42, 40)] = eCellKindShore;
	EXPECT_EQ(GetGroundHeightAt(42, 40), 318);
	CellWords[CellIndex(43, 40)] = eCellKindBridge;
	EXPECT_EQ(GetGroundHeightAt(43, 40), 300);

	// Ground rising towards larger y tilts a ground-tilting object.
	for (i32 y = 0; y < GridSize; ++y)
	{
		for (i32 x = 0; x < GridSize; ++x)
		{
			TerrainHeights[CellIndex(x, y)] = static_cast<u16>(y * 8);
		}
	}
	CPosition where = At(60 * 256 + 128, 60 * 256 + 128);
	u8 direction = 0, pitch = 0, roll = 0;
	const i32 height = tilt->FitToGround(where, direction, pitch, roll, 1, 0);
	EXPECT_GE(height, 60 * 8);
	EXPECT_NE(pitch, 0);
	EXPECT_EQ(where.z, height);
	u8 heightPitch = 77;
	EXPECT_EQ(tilt->FitToGround(where, direction, heightPitch, roll, 1, 1), height);
	EXPECT_EQ(heightPitch, 77);

	// On the tunnel level every object stands on the tunnel floor.
	CPosition tunnel = At(60 * 256 + 128, 60 * 256 + 128, 0x2000 + 5);
	pitch = roll = 5;
	EXPECT_EQ(tilt->FitToGround(tunnel, direction, pitch, roll, 1, 0), 0x800);
	EXPECT_EQ(tunnel.z, 0x2800);
	EXPECT_EQ(pitch, 0);
	EXPECT_EQ(roll, 0);
	EXPECT_EQ(hover->FitToGround(tunnel, direction, pitch, roll, 1, 0), 0x840);

	tilt->position = At(60 * 256 + 128, 60 * 256 + 128);
	tilt->pitch = 0;
	tilt->RefitToGround();
	EXPECT_EQ(tilt->position.z, height);
	CTestObject* rock = Make(rockId); // ground-fit mode 0: not refitted
	rock->position = At(60 * 256 + 128, 60 * 256 + 128, 7);
	rock->RefitToGround();
	EXPECT_EQ(rock->position.z, 7);
}

TEST_F(MapObjectTest, RemoveFootprintClearsThePassagesAround)
{
	CTestObject* wall = Make(rockId);
	wall->isStatic = 1;
	wall->position = At(50 * 256 + 128, 50 * 256 + 128);
	for (i32 y = 48; y <= 52; ++y)
	{
		for (i32 x = 48; x <= 52; ++x)
		{
			CellWords[CellIndex(x, y)] = 0xF0;
		}
	}
	wall->RemoveFootprint();
	auto bits = [](i32 x, i32 y) { return CellWords[CellIndex(x, y)] & 0xF0; };
	EXPECT_EQ(bits(50, 50), 0u);
	EXPECT_EQ(bits(51, 50), 0xF0u & ~0x20u & ~0x40u); // left passage, and its diagonal
	EXPECT_EQ(bits(50, 51), 0xF0u & ~0x10u & ~0x80u & ~0x40u);
	EXPECT_EQ(bits(49, 51), 0xF0u & ~0x80u);
	EXPECT_EQ(bits(51, 51), 0xF0u & ~0x40u);
	EXPECT_EQ(bits(49, 50), 0xF0u & ~0x80u);
	EXPECT_EQ(bits(52, 52), 0xF0u);
	// Blocking neighbours keep the diagonals.
	for (i32 y = 48; y <= 52; ++y)
	{
		for (i32 x = 48; x <= 52; ++x)
		{
			CellWords[CellIndex(x, y)] = 0xF0;
		}
	}
	SetCellMark(eOccupancyStatic, 50, 49, 0, 0);
	wall->RemoveFootprint();
	EXPECT_EQ(bits(49, 50), 0xF0u);
	EXPECT_EQ(bits(51, 50), 0xF0u & ~0x20u);
}

TEST_F(MapObjectTest, SaveAndLoadWithCellMarkers)
{
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	house->hitPoints = 321;
	house->searchStamps[1] = 44;
	house->visibilityMask = 0x00F0;
	house->lastDamageEffectTick = 1234;
	house->stepCounter = 6;
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(house);
		EXPECT_EQ(archive.Close(), 1);
	}
	CMapObject* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 1);
	}
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetTypeId(), 0x1u);
	EXPECT_EQ(loaded->hitPoints, 321);
	EXPECT_EQ(loaded->maxHitPoints, 500);
	EXPECT_EQ(loaded->searchStamps[1], 44u);
	EXPECT_EQ(loaded->singleCell, 0);
	EXPECT_EQ(loaded->visibilityMask, 0x00F0);
	EXPECT_EQ(loaded->lastDamageEffectTick, 1234u);
	EXPECT_EQ(loaded->stepCounter, 6);
	EXPECT_EQ(loaded->objectId, -1);
	for (CCellMarker* marker : loaded->cellMarkers)
	{
		ASSERT_NE(marker, nullptr);
		EXPECT_EQ(marker->carrier, loaded);
		EXPECT_EQ(marker->refCount, 1);
		EXPECT_EQ(marker->GetLiveObject(), loaded);
	}
	EXPECT_EQ(loaded->cellMarkers[0]->position.x, house->cellMarkers[0]->position.x);
	// The loaded object is not on the grid of this test: drop its flag before letting it go.
	loaded->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
	loaded->Release();
}

/** The bytes of an archive holding @p objects as top-level references, in this order. */
std::vector<u8> SaveObjects(const std::vector<CWorldObject*>& objects)
{
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		for (CWorldObject* object : objects)
		{
			archive.WriteObjectRef(object);
		}
		EXPECT_EQ(archive.Close(), 1);
	}
	std::vector<u8> bytes(data, data + size);
	FreeMemory(data);
	return bytes;
}

/** Reads @p count top-level references from @p bytes; answers what Close answered and the objects read. */
std::pair<int, std::vector<CWorldObject*>> LoadObjects(std::vector<u8>& bytes, size_t count)
{
	u8* data = bytes.data();
	u32 size = static_cast<u32>(bytes.size());
	std::vector<CWorldObject*> loaded(count, nullptr);
	CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
	for (CWorldObject*& object : loaded)
	{
		archive.ReadObjectRef(object);
	}
	const int closed = archive.Close();
	return {closed, loaded};
}

CCellMarker* NewMarker(CWorldObject* carrier)
{
	CCellMarker* marker = new CCellMarker;
	marker->flags |= CWorldObject::eFlagAttached;
	marker->carrier = carrier;
	return marker;
}

// Fault guarded: a carrier link is not counted, and the attached bit that arms the detach from the carrier came from
// the file. A save could name any object as a marker's (or a part's) carrier; releasing the carrier first then ran
// the detach on freed memory. Each save below is refused, no loaded object keeps a carrier, and the objects the
// reader got are released carrier first (ASan reports any use of freed memory, and any leak).
TEST_F(MapObjectTest, LoadRefusesACarrierThatDoesNotHoldTheObject)
{
	CTestObject* rock = Make(rockId);
	CTestObject* otherRock = Make(rockId);
	CCellMarker* first = NewMarker(nullptr);
	CCellMarker* second = NewMarker(first);
	CCellMarker* stray = NewMarker(rock);
	otherRock->carrier = rock; // rock holds it neither as a part nor as cargo
	struct CCase
	{
		const char* name;
		std::vector<CWorldObject*> saved; ///< top-level references in order; the first is released first
	};
	const CCase cases[] = {
		{"two markers, the second naming the first as its carrier", {first, second}},
		{"a marker whose carrier, another marker, is read inline", {second, first}},
		{"a marker whose carrier is a map object without it, read inline", {stray, rock}},
		{"a marker whose carrier is a map object without it, read first", {rock, stray}},
		{"a world object whose carrier holds it neither as part nor as cargo", {otherRock, rock}},
	};
	for (const CCase& test : cases)
	{
		SCOPED_TRACE(test.name);
		std::vector<u8> bytes = SaveObjects(test.saved);
		auto [closed, loaded] = LoadObjects(bytes, test.saved.size());
		EXPECT_EQ(closed, 0) << "the load fails with bad data";
		for (CWorldObject* object : loaded)
		{
			if (object)
			{
				EXPECT_EQ(object->carrier, nullptr);
				object->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
			}
		}
		for (CWorldObject* object : loaded)
		{
			if (object)
			{
				object->Release();
			}
		}
	}
	otherRock->carrier = nullptr;
	stray->carrier = nullptr;
	second->carrier = nullptr;
	stray->Release();
	second->Release();
	first->Release();
}

// Fault guarded: the renderer's visit stamp (search 0, the frame number of this machine) was saved, so drawing frames
// of a paused game changed the saved world and its hash, and a save depended on what had been drawn. Drawn in two
// frames (through the markers of a footprint object, as the renderer meets it in several blocks), the object saves
// the same bytes as before; a loaded object has not been seen in any frame, whatever the file holds, and the next
// frame takes it once.
TEST_F(MapObjectTest, DrawingFramesLeavesTheSavedObjectAsItWas)
{
	u32 frame = 70;
	SearchStampSources[0] = &frame;
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	ASSERT_NE(house->cellMarkers[0], nullptr);
	const std::vector<u8> before = SaveObjects({house});
	for (i32 n = 0; n < 2; ++n)
	{
		++frame;
		EXPECT_EQ(house->cellMarkers[0]->MarkVisited(0), house);
		EXPECT_EQ(house->MarkVisited(0), nullptr) << "once per frame";
	}
	EXPECT_EQ(SaveObjects({house}), before);

	// A file from a machine that saved its frame number: the loaded house is collected by the frame of that number.
	house->searchStamps[0] = frame;
	std::vector<u8> bytes = SaveObjects({house});
	auto [closed, loaded] = LoadObjects(bytes, 1);
	ASSERT_EQ(closed, 1);
	CMapObject* loadedHouse = dynamic_cast<CMapObject*>(loaded[0]);
	ASSERT_NE(loadedHouse, nullptr);
	EXPECT_EQ(loadedHouse->searchStamps[0], 0u);
	EXPECT_EQ(loadedHouse->MarkVisited(0), loadedHouse);
	EXPECT_EQ(loadedHouse->MarkVisited(0), nullptr);
	loadedHouse->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
	loadedHouse->Release();
	InitSearchStampSources();
}

// A marker may come before its map object in a save (its carrier then read inline, or later): the carrier is accepted
// once the map object's slots hold the marker, and only then is the marker attached.
TEST_F(MapObjectTest, MarkerReadBeforeItsMapObjectKeepsItsCarrier)
{
	CTestObject* house = Make(squareId, true);
	house->PlaceAtCell(3, 3, 0, 0, 1);
	ASSERT_NE(house->cellMarkers[1], nullptr);
	std::vector<u8> bytes = SaveObjects({house->cellMarkers[1], house});
	auto [closed, loaded] = LoadObjects(bytes, 2);
	ASSERT_EQ(closed, 1);
	CCellMarker* marker = dynamic_cast<CCellMarker*>(loaded[0]);
	CMapObject* loadedHouse = dynamic_cast<CMapObject*>(loaded[1]);
	ASSERT_NE(marker, nullptr);
	ASSERT_NE(loadedHouse, nullptr);
	EXPECT_EQ(loadedHouse->cellMarkers[1], marker);
	EXPECT_EQ(marker->carrier, loadedHouse);
	EXPECT_NE(marker->flags & CWorldObject::eFlagAttached, 0u);
	EXPECT_EQ(marker->GetLiveObject(), loadedHouse);
	// The map object goes first: it detaches its markers, so the marker's own release touches nothing freed.
	loadedHouse->flags &= ~static_cast<u32>(CWorldObject::eFlagOnGrid);
	loadedHouse->Release();
	EXPECT_EQ(marker->carrier, nullptr);
	marker->Release();
}
} // namespace
