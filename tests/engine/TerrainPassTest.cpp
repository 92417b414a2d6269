// The terrain passes against a recording stand-in of the driver: water and lava cells and their shores, the surface
// mesh switch, the tunnel file (the builder's sample and damaged copies), tunnel walls and their ends, and rain and
// snow particles per cell with the remapping when the view moves.
#include "TerrainTestSupport.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/TextureSamples.h"
#include "engine/frame/FrameStatistics.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainCells.h"
#include "engine/terrain/TerrainPasses.h"
#include "engine/terrain/Tunnels.h"
#include "engine/terrain/Weather.h"
#include "engine/texture/Texture.h"

#include <algorithm>
#include <string>

namespace
{
class TerrainPassTest : public CTerrainFixture
{
protected:
	void SetUp() override
	{
		CTerrainFixture::SetUp();
		TextureSelectionOff = 1;
		PickWinding = 0;
	}
	void TearDown() override
	{
		TextureSelectionOff = 0;
		ResetTunnels();
		ReleaseWeatherCells();
		Views.SetSize(0, -1, 1);
		CTerrainFixture::TearDown();
	}

	static i32 Count(i32 slot)
	{
		const auto& t = CTriangleLog::Get().triangles;
		return static_cast<i32>(std::count_if(t.begin(), t.end(), [slot](const auto& r) { return r.slot == slot; }));
	}
};

i32 ReadTunnelText(const std::string& text)
{
	u8* data = static_cast<u8*>(AllocZeroed(text.size() + 1));
	std::memcpy(data, text.data(), text.size());
	u32 size = static_cast<u32>(text.size());
	i32 result = 0;
	{
		CMemoryStream stream(&data, &size, CStream::eModeRead);
		result = ReadTunnelTypes(stream);
	}
	FreeMemory(data);
	return result;
}

// Vertex (9, 8) alone under 100 units of water: the four cells around it are shore cells, each drawing only the
// triangles that touch that corner (split along (x, y)-(x + 1, y + 1): the cell east of it and the one north-west
// of it both, the other two one each). A lava level draws every such cell in full and no water.
TEST_F(TerrainPassTest, LiquidCellsDrawTheirShoresOrWholeLava)
{
	WaterLayer[8 * 256 + 9] = 100;
	ASSERT_EQ(PrepareTerrainView(), 1);
	ComputeTerrainFog();
	DrawWater();
	EXPECT_EQ(Count(3), 6);
	EXPECT_EQ(CTriangleLog::Get().blendNone, 1);
	for (const CRecordedTriangle& t : CTriangleLog::Get().triangles)
	{
		EXPECT_FLOAT_EQ(t.c[0][3], 1.0f) << "opaque vertex colours: the texture carries the transparency";
	}
	DrawLava();
	EXPECT_EQ(Count(0), 0) << "no lava on a water level";

	CTriangleLog::Get() = CTriangleLog{};
	level.description.landKind = 2;
	SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
	ASSERT_EQ(PrepareTerrainView(), 1);
	DrawWater();
	EXPECT_EQ(Count(3), 0) << "no water on a lava level";
	DrawLava();
	EXPECT_EQ(Count(0), 8);
	EXPECT_FLOAT_EQ(Vertex(9, 8).AddedLight[0], 1.0f) << "lava lights the ground under it";
}

// Shapes whose frame depends on the split flag, and open water animated every fourth frame from the cell's byte.
TEST_F(TerrainPassTest, WaterFramesOfShoresAndOpenWater)
{
	struct
	{
		u32 mask;
		bool split;
		u8 random;
		u32 frame;
		i32 orientation;
		u32 image;
	} const cases[] = {
		{6, false, 0, 0, 0, 16},  {6, true, 0, 0, 1, 20},  {9, false, 0, 4, 0, 21}, {9, true, 0, 8, 1, 18},
		{2, false, 0, 12, 2, 15}, {15, false, 3, 0, 0, 3}, {15, false, 3, 4, 0, 0}, {15, true, 1, 11, 0, 3},
	};
	for (const auto& c : cases)
	{
		i32 orientation = -1;
		EXPECT_EQ(WaterFrame(c.mask, c.split, c.random, c.frame, orientation), c.image) << c.mask << "/" << c.frame;
		EXPECT_EQ(orientation, c.orientation) << c.mask;
	}
}

// Render option 2 off: no ground, but the merge flags are filled and the water is still drawn.
TEST_F(TerrainPassTest, SurfaceOptionOffStillDrawsWater)
{
	WaterLayer[8 * 256 + 9] = 100;
	ASSERT_EQ(PrepareTerrainView(), 1);
	DrawSurfaceTerrain();
	EXPECT_EQ(CTriangleLog::Get().meshes, 1);
	DisableRenderOption(RenderOptionSurface);
	Vertex(15, 13).MergeFlags = 0;
	DrawSurfaceTerrain();
	EnableRenderOption(RenderOptionSurface);
	EXPECT_EQ(CTriangleLog::Get().meshes, 1);
	EXPECT_EQ(Vertex(15, 13).MergeFlags, 3);
	DrawWater();
	EXPECT_EQ(Count(3), 6);
}

// Picking a water cell: the screen point of the middle of cell (9, 8) picks it on level 0.
TEST_F(TerrainPassTest, PickingFindsTheWaterCellUnderThePoint)
{
	for (i32 x = 8; x <= 10; ++x)
	{
		WaterLayer[8 * 256 + x] = 100;
		WaterLayer[9 * 256 + x] = 100;
	}
	ASSERT_EQ(PrepareTerrainView(), 1);
	float centre[3];
	ProjectTerrainPoint(centre, 9.4f, 8.3f, 100.0f / 256.0f);
	PickPoint[0] = centre[0];
	PickPoint[1] = centre[1];
	BeginTerrainPicking();
	DrawWater();
	EndTerrainPicking();
	EXPECT_EQ(PickedCellX, 9);
	EXPECT_EQ(PickedCellY, 8);
	EXPECT_EQ(PickedCellLevel, 0);
}

TEST_F(TerrainPassTest, SampleTunnelFileGivesItsTypesAndCopies)
{
	ColorScale = 255.0f;
	ASSERT_EQ(ReadTunnelText(TunnelsText), 1);
	EXPECT_FLOAT_EQ(TunnelTypes[0].points[4][1], 1.5f);
	EXPECT_FLOAT_EQ(TunnelTypes[0].points[5][4], 0.2f * 255.0f) << "opacity times the colour scale";
	EXPECT_EQ(TunnelTypes[0].light1Present, 1);
	EXPECT_EQ(TunnelTypes[0].light2Present, 0);
	// Type 1: points 1 and 2 copy point 0, points 4 and 5 copy point 3.
	EXPECT_FLOAT_EQ(TunnelTypes[1].points[2][0], -0.2f);
	EXPECT_FLOAT_EQ(TunnelTypes[1].points[5][1], 1.0f);
	EXPECT_FLOAT_EQ(TunnelTypes[1].light2[4], 0.5f);
	// Type 2 has lights only: the flat default point everywhere.
	for (i32 p = 0; p < 6; ++p)
	{
		EXPECT_FLOAT_EQ(TunnelTypes[2].points[p][1], 0.0f);
		EXPECT_FLOAT_EQ(TunnelTypes[2].points[p][3], 1.0f);
		EXPECT_FLOAT_EQ(TunnelTypes[2].points[p][4], 0.5f * 255.0f);
	}
	for (i32 n : {3, 6})
	{
		EXPECT_EQ(std::memcmp(&TunnelTypes[n], &TunnelTypes[2], sizeof(CTunnelType)), 0) << n;
	}
	for (i32 n : {8, 63})
	{
		EXPECT_EQ(std::memcmp(&TunnelTypes[n], &TunnelTypes[7], sizeof(CTunnelType)), 0) << n;
	}
	EXPECT_FLOAT_EQ(TunnelTypes[7].points[3][1], 1.0f);
}

// Damaged files are refused and end: a wrong head, indices outside the tables (once written past them), a file cut
// before its closing braces (once read forever) and numbers missing.
TEST_F(TerrainPassTest, DamagedTunnelFilesAreRefused)
{
	const char* const damaged[] = {
		"",
		"Tunnel\n{\n}\n",
		"Tunnels\n[\n}\n",
		"Tunnels\n{\nTunnel 64\n{\n}\n}\n",
		"Tunnels\n{\nTunnel -1\n{\n}\n}\n",
		"Tunnels\n{\nTunnel 1\n{\nPoint 6,0,0,0,0,0\n}\n}\n",
		"Tunnels\n{\nTunnel 1\n{\nPoint -1,0,0,0,0,0\n}\n}\n",
		"Tunnels\n{\nTunnel 1\n{\nPoint 1,0,0\n}\n}\n",
		"Tunnels\n{\nTunnel 1\n{\nLight1 0,0,1\n}\n}\n",
		"Tunnels\n{\nTunnel 1\n{\nPoint 1,0,0,0,0,0\n",
		"Tunnels\n{\nTunnel 1\nPoint 1,0,0,0,0,0\n}\n}\n",
		"Tunnels\n{\nTunnel\n{\n}\n}\n",
		"Tunnels\n{\n// no end\n",
	};
	for (const char* text : damaged)
	{
		EXPECT_EQ(ReadTunnelText(text), 0) << text;
	}
	// Types read before the damage stay.
	EXPECT_EQ(ReadTunnelText("Tunnels\n{\nTunnel 4\n{\nPoint 0,0.5,1,0,1,1\n}\nTunnel 99\n{\n}\n}\n"), 0);
	EXPECT_FLOAT_EQ(TunnelTypes[4].points[5][1], 1.0f);
}

// Tunnel walls seen from above with screen = world: a corridor along y at x = 5 (type 0) turning east at y = 10
// into a cell of type 1. Profile point 1 of type 0 lies 0.15 inside the wall; at a straight stretch the wall ends are
// not shifted, at the outer corner they are pulled in, at the inner corner they reach past it, and where the types
// meet the profile is their mean.
TEST_F(TerrainPassTest, TunnelWallEndsFollowTheirNeighbours)
{
	ColorScale = 1.0f;
	ASSERT_EQ(ReadTunnelText(TunnelsText), 1);
	for (i32 y = 4; y <= 10; ++y)
	{
		CellWords[y * 256 + 5] |= CellTunnelOpen;
		TunnelLayer[y * 256 + 5] = 0;
	}
	CellWords[10 * 256 + 6] |= CellTunnelOpen;
	TunnelLayer[10 * 256 + 6] = 1;
	Look(8.0f, 8.0f, 24.0f, 0.0f, 0.0f, 1); // rows 4..12 in view
	ASSERT_EQ(PrepareTerrainView(), 1);
	// Screen = world, every depth 1.
	CMatrix& view = CurrentView.ViewMatrix;
	std::memset(view.m, 0, sizeof(view.m));
	view.m[0][0] = 1.0f;
	view.m[1][1] = 1.0f;
	view.m[3][2] = 1.0f;
	CurrentView.DepthScale = 1.0f;
	CurrentView.CurrentViewRecord.CenterX = 0.0f;
	CurrentView.CurrentViewRecord.CenterY = 0.0f;
	ResetTunnels();
	ASSERT_EQ(ReadTunnelText(TunnelsText), 1);
	DrawTunnels(); // the file system has no tunnel file: the types read above stay
	const auto& triangles = CTriangleLog::Get().triangles;
	const auto hasPoint = [&](float x, float y)
	{
		for (const CRecordedTriangle& t : triangles)
		{
			for (const auto& p : t.p)
			{
				if (t.slot == 1 && std::fabs(p[0] - x) < 1e-4f && std::fabs(p[1] - y) < 1e-4f)
				{
					return true;
				}
			}
		}
		return false;
	};
	const float o = 0.15f;  // type 0, point 1: 0.15 inside the cell side
	const float m = 0.175f; // the mean of type 0 and type 1 (0.2)
	struct
	{
		float x, y;
		const char* what;
	} const points[] = {
		{5.0f + o, 6.0f, "west wall at a straight stretch"},
		{6.0f - o, 6.0f, "east wall at a straight stretch"},
		{5.0f + o, 4.0f + o, "outer corner at the corridor's closed end: pulled in"},
		{5.0f + o, 11.0f - o, "outer corner of the turn: pulled in"},
		{6.0f - m, 10.0f + m, "inner corner of the turn: reaching past it, mean of the two types"},
		{6.0f, 11.0f - m, "south wall where the types meet: their mean, not shifted"},
	};
	for (const auto& p : points)
	{
		EXPECT_TRUE(hasPoint(p.x, p.y)) << p.what << " (" << p.x << ", " << p.y << ")";
	}
	EXPECT_GT(Count(0), 0) << "floor tiles";
	// Option 7 off: no opaque walls.
	CTriangleLog::Get() = CTriangleLog{};
	DisableRenderOption(RenderOptionTunnelWalls);
	DrawTunnels();
	EnableRenderOption(RenderOptionTunnelWalls);
	EXPECT_EQ(Count(1), 0);
	EXPECT_GT(Count(0), 0);
}

// Rain on a 16 x 16 level: a block of intensity 255 fills its cells to 15 particles, one a frame; a block of 16
// holds none; paused, nothing moves; a view that moves by a cell keeps the particles of the cells that stay.
TEST_F(TerrainPassTest, RainParticlesPerCellAndRemappedWhenTheViewMoves)
{
	Views.SetSize(1, -1, 1);
	level.weather.rainCount = 1;
	std::memset(PrecipitationMarks, 255, sizeof(PrecipitationMarks));
	PrecipitationMarks[BlockIndexOfCell(8, 8)] = 16;
	ScreenWidthF = 640.0f;
	ScreenHeightF = 480.0f;
	ASSERT_EQ(PrepareTerrainView(), 1);
	TerrainAnimate = 1;
	for (i32 frame = 0; frame < 20; ++frame)
	{
		DrawRain();
	}
	const CDynArray<CWeatherCell>& records = *GetWeatherCells(0);
	const CDynArray<u32>& index = *GetWeatherIndex(0);
	const CTerrainRange range = GetTerrainRange();
	const i32 height = range.lastY - range.firstY;
	const auto recordOf = [&](i32 x, i32 y) -> const CWeatherCell&
	{ return records[static_cast<i32>(index[(x - range.firstX) * height + (y - range.firstY)])]; };
	EXPECT_EQ(recordOf(4, 4).count, 15u);
	EXPECT_EQ(recordOf(8, 8).count, 0u) << "16 x 15 / 255 = 0";
	EXPECT_EQ(recordOf(4, 4).x, 4);
	EXPECT_EQ(recordOf(4, 4).y, 4);

	TerrainAnimate = 0;
	const CWeatherCell before = recordOf(5, 6);
	DrawRain();
	EXPECT_EQ(std::memcmp(&recordOf(5, 6), &before, sizeof(before)), 0) << "paused: the rain hangs still";

	// The view moves one cell east: cell (5, 6) keeps its record and its particles.
	SetVisibleRange(static_cast<u32>(range.firstX + 1), static_cast<u32>(range.lastX + 1),
					static_cast<u32>(range.firstY), static_cast<u32>(range.lastY));
	UpdateWeatherCells();
	const CTerrainRange moved = GetTerrainRange();
	const CWeatherCell& after = records[static_cast<i32>(index[(5 - moved.firstX) * height + (6 - moved.firstY)])];
	EXPECT_EQ(std::memcmp(&after, &before, sizeof(before)), 0);
	// Every cell of the new area has its own record.
	std::vector<u32> used(index.items, index.items + index.count);
	std::sort(used.begin(), used.end());
	EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
	for (i32 n = 0; n < index.count; ++n)
	{
		const CWeatherCell& r = records[static_cast<i32>(index[n])];
		EXPECT_EQ(r.x, moved.firstX + n / height);
		EXPECT_EQ(r.y, moved.firstY + n % height);
	}
	TerrainAnimate = 0;
}

// An eye at the ground gives no height to spawn rain in (the remainder by 0 once divided); snow falls the same way.
TEST_F(TerrainPassTest, NoSpawnHeightSpawnsNothing)
{
	Views.SetSize(1, -1, 1);
	level.weather.snowCount = 1;
	std::memset(PrecipitationMarks, 255, sizeof(PrecipitationMarks));
	ASSERT_EQ(PrepareTerrainView(), 1);
	CurrentView.CurrentCamera.Distance = 0.0f;
	CurrentView.CurrentCamera.Height = 0.0f;
	TerrainAnimate = 1;
	DrawSnow();
	const CDynArray<CWeatherCell>& records = *GetWeatherCells(0);
	ASSERT_GT(records.count, 0);
	for (i32 i = 0; i < records.count; ++i)
	{
		EXPECT_EQ(records[i].count, 0u);
	}
	TerrainAnimate = 0;
}
} // namespace
