// The objects a view collects from the block lists: which of the three lists each kind of object lands in, the
// visibility rules, and the depth order the object passes sort by.
#include "engine/object/RenderObjectList.h"

#include "TerrainTestSupport.h"
#include "base/LookupTables.h"
#include "engine/effect/Effect.h"
#include "sound/SoundUpdateCounter.h"
#include "world/MapObject.h"

#include <algorithm>
#include <memory>
#include <string>

namespace
{
/** A map object of any class id, with the far end a beam reports. */
class CListedObject : public CMapObject
{
public:
	u32 GetTypeId() const override { return classId; }
	void GetEndPosition(CPosition& out) override { out = end; }

	u32 classId = 0x1;
	CPosition end;
};

enum EListed
{
	eNotListed,
	eSolid,
	eEffect,
	eGround,
};

EListed WhereListed(const CMapObject* object)
{
	const auto in = [object](const CRenderObjectList& list)
	{ return std::find(list.begin(), list.end(), object) != list.end(); };
	return in(SolidObjectList) ? eSolid : in(EffectObjectList) ? eEffect : in(GroundEffectList) ? eGround : eNotListed;
}

/**
 * A 16 x 16 level whose view draws the cells with x below 6, a local player with bit 1, and models: a one-cell mesh,
 * a 4 x 4 mesh reaching three cells back in x and y, an explosion effect and a track effect.
 */
class RenderObjectListTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		InitLookupTables();
		InitSearchStampSources();
		ClearCellGrid();
		SetUpTerrainLevel(level, player, levelPlayer, controller, 16);
		std::memset(CellVisibility, 0, sizeof(CellVisibility));
		for (i32 x = 0; x < 6; ++x)
		{
			for (i32 y = 0; y < 16; ++y)
			{
				CellVisibility[x * 256 + y] = CellVisible | 1;
			}
		}
		VisibleRange[eRangeFirstX] = 0;
		VisibleRange[eRangeLastX] = 6;
		VisibleRange[eRangeFirstY] = 0;
		VisibleRange[eRangeLastY] = 15;
		mesh.reset(new CModelPart);
		mesh->FootprintWords[0] = 0x8000;
		wide.reset(new CModelPart);
		wide->FootprintWords[0] = 0xFFFFu | (3u << 30) | (3u << 28);
		explosion.reset(new CEffect);
		explosion->Type = CEffect::eExplosion;
		track.reset(new CEffect);
		track->Type = CEffect::eTrack;
		ShowAllObjects = 0;
		++FrameNumber;
	}

	void TearDown() override
	{
		for (CListedObject* object : objects)
		{
			object->model = nullptr;
			object->Release();
		}
		ClearCellGrid();
		for (CRenderObjectList* list : {&SolidObjectList, &EffectObjectList, &GroundEffectList})
		{
			list->SetSize(0);
		}
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		ShowAllObjects = 0;
	}

	/** An attached object of @p classId with @p model at the centre of cell (x, y) on @p level, in its block's list. */
	CListedObject* Place(u32 classId, CModelPart* model, i32 x, i32 y, i32 level = 0, bool singleCell = true)
	{
		CListedObject* object = new CListedObject;
		object->classId = classId;
		object->flags |= CWorldObject::eFlagAttached;
		object->model = model;
		object->singleCell = singleCell ? 1 : 0;
		object->visibilityMask = 0xFFFF;
		object->position =
			CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), static_cast<u16>(level * 8192)};
		EXPECT_EQ(AddToBlockObjectList(object, x >> 2, y >> 2), 1);
		objects.push_back(object);
		return object;
	}

	CLevelMap level;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	std::unique_ptr<CModelPart> mesh, wide;
	std::unique_ptr<CEffect> explosion, track;
	std::vector<CListedObject*> objects;
};

TEST_F(RenderObjectListTest, EachObjectLandsInTheListOfHowItIsDrawn)
{
	struct SCase
	{
		const char* what;
		u32 classId;
		CModelPart* model;
		i32 x, y, level;
		bool singleCell;
		u16 visibleTo;
		EListed expected;
	};
	CellVisibility[0 * 256 + 10] = 0;
	CListedObject* beamSeen = nullptr;
	CListedObject* beamHidden = nullptr;
	const SCase cases[] = {
		{"a unit on a drawn cell", 0xC00101, mesh.get(), 2, 2, 0, true, 0xFFFF, eSolid},
		{"a unit on a hidden cell whose 2 x 2 cells reach a drawn one", 0xC00101, mesh.get(), 0, 10, 0, true, 0xFFFF,
		 eSolid},
		{"a unit on a hidden cell", 0xC00101, mesh.get(), 9, 2, 0, true, 0xFFFF, eNotListed},
		{"a mesh that follows an object is blended", 0x80401, mesh.get(), 3, 3, 0, true, 0xFFFF, eEffect},
		{"an explosion", 0x20401, explosion.get(), 1, 5, 0, true, 0xFFFF, eEffect},
		{"a track on the ground", 0x20401, track.get(), 1, 6, 0, true, 0xFFFF, eGround},
		{"a unit on the tunnel level under a surface view", 0xC00101, mesh.get(), 2, 7, 1, true, 0xFFFF, eNotListed},
		{"a unit the local player does not see", 0xC00101, mesh.get(), 2, 8, 0, true, 0x0002, eNotListed},
		{"a building whose footprint reaches back into the drawn cells", 0x10101, wide.get(), 8, 12, 0, false, 0xFFFF,
		 eSolid},
		{"a building whose footprint does not reach them", 0x10101, wide.get(), 11, 12, 0, false, 0xFFFF, eNotListed},
		{"a laser wall whose far end is drawn", 0x1100401, explosion.get(), 10, 14, 0, true, 0xFFFF, eEffect},
		{"a laser wall with both ends hidden", 0x1100401, explosion.get(), 10, 15, 0, true, 0xFFFF, eNotListed},
	};
	for (const SCase& c : cases)
	{
		CListedObject* object = Place(c.classId, c.model, c.x, c.y, c.level, c.singleCell);
		object->visibilityMask = c.visibleTo;
		if (c.classId == 0x1100401)
		{
			(beamSeen == nullptr ? beamSeen : beamHidden) = object;
		}
	}
	beamSeen->end = CPosition{2 * 256 + 128, 14 * 256 + 128, 0};
	beamHidden->end = CPosition{12 * 256, 15 * 256, 0};
	// An object of two blocks' lists (a building's cell marker) is taken once per view.
	ASSERT_EQ(AddToBlockObjectList(objects[0], 1, 1), 1);

	CollectVisibleObjects(0, 0);
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		EXPECT_EQ(WhereListed(objects[i]), cases[i].expected) << cases[i].what;
	}
	EXPECT_EQ(std::count(SolidObjectList.begin(), SolidObjectList.end(), objects[0]), 1);

	// The next view takes the objects again; a tunnel view takes only the tunnel level's.
	++FrameNumber;
	CollectVisibleObjects(0, 1);
	EXPECT_EQ(WhereListed(objects[6]), eSolid);
	EXPECT_EQ(WhereListed(objects[0]), eNotListed);
	EXPECT_EQ(SolidObjectList.count + EffectObjectList.count + GroundEffectList.count, 1);
}

TEST_F(RenderObjectListTest, VisibilityRulesOfTheEditorAndTheEmptyView)
{
	CListedObject* hidden = Place(0xC00101, mesh.get(), 2, 2);
	hidden->visibilityMask = 0;
	CollectVisibleObjects(0, 0);
	EXPECT_EQ(SolidObjectList.count, 0) << "the local player does not see it";

	++FrameNumber;
	CollectVisibleObjects(1, 0);
	EXPECT_EQ(WhereListed(hidden), eSolid) << "the editor shows every object";

	++FrameNumber;
	ShowAllObjects = 1;
	CollectVisibleObjects(0, 0);
	EXPECT_EQ(WhereListed(hidden), eSolid) << "the console switch shows every object";

	// A view that shows nothing leaves the lists of the last view alone (its passes are skipped).
	++FrameNumber;
	VisibleRange[eRangeFirstX] = 0xFFFFFFFFu;
	CollectVisibleObjects(0, 0);
	EXPECT_EQ(WhereListed(hidden), eSolid);

	// An object taken off the map (not attached) is dropped.
	++FrameNumber;
	VisibleRange[eRangeFirstX] = 0;
	hidden->flags &= ~CWorldObject::eFlagAttached;
	CollectVisibleObjects(1, 0);
	EXPECT_EQ(SolidObjectList.count, 0);
}

TEST_F(RenderObjectListTest, SortPutsTheFarthestObjectFirstByTheWeightedDistance)
{
	AimTerrainCamera(8.0f, 8.0f, 4.0f, 0.0f, 0.0f, 0, 1.0f);
	float eye[3];
	GetEyePosition(eye[0], eye[1], eye[2]);
	const i32 ex = static_cast<i32>(eye[0] * 256.0f), ey = static_cast<i32>(eye[1] * 256.0f);
	const i32 ez = static_cast<i32>(eye[2] * 256.0f);
	ASSERT_GT(ez, 300);
	ASSERT_LT(ez, 4000);
	// Offsets from the eye (1/256 cell) and their weighted distance: largest + middle / 2 + smallest / 4.
	struct SCase
	{
		i32 dx, dy, dz;
		u32 key;
	};
	const SCase cases[] = {
		{0, 0, 0, 0},
		{400, -100, -40, 400 + 50 + 10},
		{-100, 400, -40, 460},
		{-7, -3, -1, 7 + 1 + 0},
		{-300, -300, -300, 300 + 150 + 75},
		{900, 0, 0, 900},
	};
	CRenderObjectList& list = EffectObjectList;
	list.SetSize(0);
	for (const SCase& c : cases)
	{
		CListedObject* object = Place(0x1, mesh.get(), 0, 0);
		object->position =
			CPosition{static_cast<u16>(ex + c.dx), static_cast<u16>(ey + c.dy), static_cast<u16>(ez + c.dz)};
		list.Add(object);
	}
	SortFarthestFirst(list);
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		EXPECT_EQ(ObjectDepthKey(objects[i]), cases[i].key) << "case " << i;
	}
	for (i32 i = 1; i < list.count; ++i)
	{
		EXPECT_GE(ObjectDepthKey(list[i - 1]), ObjectDepthKey(list[i])) << "position " << i;
	}
	EXPECT_EQ(list[0], objects[5]);
	EXPECT_EQ(list[list.count - 1], objects[0]);

	// The level bits of z count as height: an object below, on the tunnel level, sorts as far away.
	CListedObject* tunnel = Place(0x1, mesh.get(), 0, 0, 1);
	tunnel->position.x = static_cast<u16>(ex);
	tunnel->position.y = static_cast<u16>(ey);
	list.Add(tunnel);
	SortFarthestFirst(list);
	EXPECT_EQ(list[0], tunnel);
}
} // namespace
