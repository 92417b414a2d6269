// The per-view terrain preparation on a 16 x 16 level against hand-worked cells: the visible area, shade, colour,
// eye distance and fog, sun shadows (also with the sun on the horizon), the bounded flood fill, and the light sources.
#include "TerrainTestSupport.h"
#include "engine/effect/Effect.h"
#include "engine/light/DayLight.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/ModelDraw.h"

#include <cmath>
#include <string>

namespace
{
class TerrainViewTest : public CTerrainFixture
{
protected:
	void SetUp() override
	{
		CTerrainFixture::SetUp();
		// Liquid 300 units above the ground at (5, 8), 200 at (6, 8), exactly at the ground at (12, 10).
		WaterLayer[8 * 256 + 5] = 300;
		WaterLayer[8 * 256 + 6] = 200;
		TerrainHeights[10 * 256 + 12] = 100;
		WaterLayer[10 * 256 + 12] = 100;
		// A step of one cell east of vertex (10, 6).
		TerrainHeights[6 * 256 + 11] = 256;
		// The block of cells 0..3 x 8..11 is hidden from the local player.
		FogPlane[2 * 64 + 0] = 1;
		(void)UpdateTerrainLighting(level, 0, 0, 16, 16, 0);
	}
};

// Looking straight down from 20 cells with depth factor 2 and aspect 0.3, a cell is inside when |y - 8| <= 4; the
// view distance 5 (+ 3) cuts the octagon's corners; x stays inside the level's inner bounds 1..15.
TEST_F(TerrainViewTest, VisibleCellsAndRange)
{
	ASSERT_EQ(PrepareTerrainView(), 1);
	EXPECT_FLOAT_EQ(TerrainViewDistance, 5.0f);
	const char* const rows[16] = {
		"................", "................", "................", "................",
		"..3333333333333.", "..3333333333333.", ".333333333333333", ".333333333333333",
		".3333F7333333333", ".333333333333333", ".333333333333333", "..3333333333333.",
		"..3333333333333.", "................", "................", "................",
	};
	for (i32 y = 0; y < 16; ++y)
	{
		std::string row;
		for (i32 x = 0; x < 16; ++x)
		{
			const u8 v = CellVisibility[x * 256 + y];
			row += v == 0 ? '.' : (v == 15 ? 'F' : static_cast<char>('0' + v));
		}
		EXPECT_EQ(row, rows[y]) << "row " << y;
	}
	EXPECT_EQ(VisibleRange[eRangeFirstX], 1u);
	EXPECT_EQ(VisibleRange[eRangeLastX], 15u);
	EXPECT_EQ(VisibleRange[eRangeFirstY], 3u);
	EXPECT_EQ(VisibleRange[eRangeLastY], 13u);
	EXPECT_EQ(TerrainGridView.Width, 15);
	EXPECT_EQ(TerrainVertices.count, 15 * 11);
}

TEST_F(TerrainViewTest, ShadeColourAndEyeDistanceOfHandWorkedVertices)
{
	ASSERT_EQ(PrepareTerrainView(), 1);
	ComputeTerrainFog();
	struct
	{
		i32 x, y;
		float shade;
	} const shades[] = {
		{1, 8, 0.0f},   // map-edge column: black
		{15, 8, 0.0f},  // map-edge column: black
		{4, 9, 0.625f}, // x mod 4 = 0, y mod 4 = 1, only the block to the left hidden: n = 3
		{2, 9, 0.0f},   // inside the hidden block (and beyond the view distance)
		{5, 9, 1.0f},   // beside it, x mod 4 = 1: nothing of the hidden block reaches
		{3, 8, 0.75f},  // hidden, x mod 4 = 3 and y mod 4 = 0: c + 3r + c + 3u = 2
		{13, 8, 1.0f},  // at the view distance exactly
		{13, 9, 0.0f},  // beyond it: n = 8
	};
	for (const auto& c : shades)
	{
		EXPECT_FLOAT_EQ(Vertex(c.x, c.y).Shade, c.shade) << c.x << "," << c.y;
	}
	// Flat and dry: ambient + diffuse. Under 300 units of liquid: A + (B - A - D) d + (D + C d) lit, d = 300 / 256.
	// The step of 256 units beside (10, 6): lit = 256 / sqrt(256^2 + 65536).
	const float d = 300.0f / 256.0f;
	struct
	{
		i32 x, y;
		float r, b;
	} const colours[] = {
		{8, 8, 0.7f, 0.7f},
		{5, 8, 0.2f - 0.6f * d + 0.5f, 0.2f - 0.4f * d + 0.5f + 0.2f * d},
		{10, 6, 0.2f + 0.5f * 0.70710678f, 0.2f + 0.5f * 0.70710678f},
		{1, 8, 0.0f, 0.0f},
	};
	for (const auto& c : colours)
	{
		EXPECT_NEAR(Colour(c.x, c.y).r, c.r, 1e-5f) << c.x << "," << c.y;
		EXPECT_NEAR(Colour(c.x, c.y).b, c.b, 1e-5f) << c.x << "," << c.y;
	}
	// The eye is at (8, 8, 20): largest + middle / 2 + smallest / 4 of the height and the two ground differences.
	EXPECT_FLOAT_EQ(Vertex(8, 8).EyeDistance, 20.0f);
	EXPECT_FLOAT_EQ(Vertex(12, 5).EyeDistance, 20.0f + 2.0f + 0.75f);
	// Fog mode 1: the fog darkens the shade, the driver's fog stays off.
	EXPECT_FLOAT_EQ(Vertex(12, 5).Fog, 255.0f);
}

TEST_F(TerrainViewTest, DriverFogFromDistanceAndFogOfWar)
{
	FogMode = 2;
	DayLight.RangeA = 1.0f; // fog = EyeDistance^1
	DayLight.RangeB = 1.0f;
	DayLight.RangeC = 0.0f;
	EnableRenderOption(RenderOptionDistanceFog);
	ASSERT_EQ(PrepareTerrainView(), 1);
	ComputeTerrainFog();
	EXPECT_FLOAT_EQ(Vertex(4, 9).Shade, 1.0f) << "fog of war goes into the fog in mode 2";
	EXPECT_FLOAT_EQ(Vertex(10, 7).Fog, 255.0f - 21.25f);
	EXPECT_FLOAT_EQ(Vertex(4, 9).Fog, 160.0f) << "n = 3 limits the fog to (8 - 3) x 32";
	EXPECT_FLOAT_EQ(Vertex(2, 3).Fog, 0.0f) << "beyond the view distance";
}

// The distance fog is the one the day's phases ask for: land 20 and 21.25 cells from the eye stands clear at midday
// (phase 3: 4 d - 100 is below 0), the morning mist of phase 2 (4 d^1.3) fogs it most of the way, and the night's
// (2 d) a little. The haze of a morning is the table's, not a fault; by midday it has lifted from the near land.
TEST_F(TerrainViewTest, DistanceFogFollowsTheDaysPhases)
{
	FogMode = 2;
	EnableRenderOption(RenderOptionDistanceFog);
	InitDayPhaseTable();
	struct
	{
		u32 tick; // day time (tick + 43) x 516 / 16384
		float near, farther;
	} const cases[] = {
		{8149, 255.0f, 255.0f}, // day time 258: phase 3, midday
		{5419, 255.0f - 4.0f * std::pow(20.0f, 1.3f), 255.0f - 4.0f * std::pow(21.25f, 1.3f)}, // 172: phase 2
		{0, 255.0f - 2.0f * 20.0f, 255.0f - 2.0f * 21.25f}, // day time 1: the night, phase 0 (phase 1 the same)
	};
	for (const auto& c : cases)
	{
		SetDayLight(c.tick, 0, 0.3f);
		ASSERT_EQ(PrepareTerrainView(), 1);
		ComputeTerrainFog();
		EXPECT_NEAR(Vertex(8, 8).Fog, c.near, 0.01f) << "tick " << c.tick;
		EXPECT_NEAR(Vertex(10, 7).Fog, c.farther, 0.01f) << "tick " << c.tick;
	}
}

// Sun shadows of a hill at vertex (10, 8) of height 2000 for two light directions: one from the east and up (24
// steps of 341 units), one on the horizon (z = 0: the quotients are infinite; the walk ends at the level border).
TEST_F(TerrainViewTest, SunShadowsIncludingTheSunOnTheHorizon)
{
	TerrainHeights[8 * 256 + 10] = 2000;
	(void)UpdateTerrainLighting(level, 0, 0, 16, 16, 0);
	EnableRenderOption(RenderOptionSunShadows);
	struct
	{
		float light[3];
		float sun[5]; // sun factors of vertices 4, 5, 9, 10, 11 of row 8
	} const cases[] = {
		{{0.6f, 0.0f, 0.8f}, {0.5f, 0.0f, 0.0f, 0.5f, 1.0f}},
		{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.5f, 1.0f}},
	};
	const i32 xs[5] = {4, 5, 9, 10, 11};
	for (const auto& c : cases)
	{
		std::memcpy(SceneLight.LightDirection, c.light, sizeof(c.light));
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
		ASSERT_EQ(PrepareTerrainView(), 1);
		for (i32 k = 0; k < 5; ++k)
		{
			EXPECT_FLOAT_EQ(ProjectedCorners[GetTerrainRange().Index(xs[k], 8)].Sun, c.sun[k])
				<< "light x " << c.light[0] << ", vertex " << xs[k];
		}
	}
	DisableRenderOption(RenderOptionSunShadows);
}

// Every cell of a full grid seen from far above: the old unbounded stack took each rejected or queued cell once per
// neighbour; now every cell enters it once and all 255 x 255 cells inside the level's first row and column are found.
TEST_F(TerrainViewTest, FloodFillOfTheWholeGridStaysInsideItsStack)
{
	SetUpLevel(256);
	Look(128.0f, 128.0f, 1000.0f, 0.0f, 0.0f, 1);
	ASSERT_EQ(PrepareTerrainView(), 1);
	i32 visible = 0;
	for (i32 i = 0; i < 256 * 256; ++i)
	{
		visible += CellVisibility[i] == 3 ? 1 : 0;
	}
	EXPECT_EQ(visible, 255 * 255);
	EXPECT_EQ(VisibleRange[eRangeFirstX], 1u);
	EXPECT_EQ(VisibleRange[eRangeLastY], 255u);
}

TEST_F(TerrainViewTest, TargetOutsideTheGridShowsNothing)
{
	const float targets[] = {1.0e30f, -1.0e30f, std::nanf("")};
	for (float t : targets)
	{
		Look(t, 8.0f, 12.0f, 0.0f, 0.0f, 0);
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFEu);
		EXPECT_EQ(PrepareTerrainView(), 0) << t;
	}
	TerrainLoaded = 0;
	Look(8.0f, 8.0f, 12.0f, 0.0f, 0.0f, 0);
	EXPECT_EQ(PrepareTerrainView(), 0) << "nothing before a terrain set is loaded";
}

// A point light of intensity 1 at vertex (8, 8): its ground distance in 1/256 cell and 1 / ((d / 256)^2 + 1).
TEST_F(TerrainViewTest, PointLightFallsOffWithItsGroundDistance)
{
	ASSERT_EQ(PrepareTerrainView(), 1);
	const float colour[3] = {1.0f, 0.5f, 0.0f};
	AddTerrainLight(8 * 256, 8 * 256, colour, 1.0f);
	struct
	{
		i32 x, y;
		float f;
	} const cases[] = {
		{8, 8, 1.0f / 2.0f},   // d = 256
		{9, 8, 1.0f / 3.25f},  // d = 384
		{8, 10, 1.0f / 7.25f}, // d = 640
		{8, 12, 0.0f},         // d = 1152: below 0.05
	};
	for (const auto& c : cases)
	{
		EXPECT_FLOAT_EQ(Vertex(c.x, c.y).AddedLight[0], c.f) << c.x << "," << c.y;
		EXPECT_FLOAT_EQ(Vertex(c.x, c.y).AddedLight[1], c.f * 0.5f) << c.x << "," << c.y;
	}
	float sample[3];
	SampleTerrainLight(8, 8, sample);
	EXPECT_FLOAT_EQ(sample[0], 0.7f + 0.5f);
	SampleTerrainLight(-5, 100, sample); // clamped to vertex (1, 13): the black edge
	EXPECT_FLOAT_EQ(sample[0], 0.0f);
}
// The vertex of the view's grid with the most added red light, and that light; (-1, -1) when none has any.
struct SBrightest
{
	i32 x = -1, y = -1;
	float red = 0.0f;
};
SBrightest BrightestVertex()
{
	SBrightest best;
	const CTerrainRange range = GetTerrainRange();
	for (i32 y = range.firstY; y <= range.lastY; ++y)
	{
		for (i32 x = range.firstX; x <= range.lastX; ++x)
		{
			const float red = TerrainVertices[range.Index(x, y)].AddedLight[0];
			if (red > best.red)
			{
				best = {x, y, red};
			}
		}
	}
	return best;
}

// A mesh's spot light lights the ground a light's length ahead of it, turned with the owner (half as far, in a
// smaller spot, on the tunnel level); its omni light lights the ground at the light's own place. Lights switched
// off in the owner's mask, or without their slot, add nothing.
TEST_F(TerrainViewTest, MeshLightsLightTheGroundWhereTheyPoint)
{
	CMesh mesh;
	mesh.SpotLights[0].Color = {1.0f, 0.0f, 0.0f};
	mesh.SpotLights[0].Length = 2.0f;
	mesh.SpotLights[0].Intensity = 1.0f;
	mesh.Slots[12].x = 0;
	mesh.OmniLights[1].Position = {1.0f, 0.0f, 0.0f};
	mesh.OmniLights[1].Color = {1.0f, 0.0f, 0.0f};
	mesh.OmniLights[1].Radius = 1.0f;
	mesh.Slots[17].x = 0;
	CModelOwner owner;
	owner.x = 8 * 256;
	owner.y = 8 * 256;
	struct
	{
		u8 heading, mask;
		i32 layer;
		i32 x, y; // the brightest vertex, -1 for none
	} const cases[] = {
		{64, 0x01, 0, 10, 8},                       // the spot two cells along x
		{0, 0x01, 0, 8, 6},                         // turned a quarter: two cells along -y
		{0, 0x01, 1, 8, 7},                         // in the tunnels: one cell
		{0, 0x20, 0, 8, 7},                         // the omni light one cell off the middle, turned by the heading
		{64, 0x20, 0, 9, 8},  {0, 0x02, 0, -1, -1}, // spot light 2 has no slot
		{0, 0x00, 0, -1, -1},                       // every light off
	};
	for (const auto& c : cases)
	{
		ASSERT_EQ(PrepareTerrainView(), 1);
		owner.heading = c.heading;
		owner.lightMask = c.mask;
		SetModelCamera(0, 0, 1.0f, c.layer);
		mesh.AddSpotLights(&owner);
		mesh.AddLights(&owner);
		const SBrightest best = BrightestVertex();
		EXPECT_EQ(best.x, c.x) << int(c.heading) << " " << int(c.mask) << " " << c.layer;
		EXPECT_EQ(best.y, c.y) << int(c.heading) << " " << int(c.mask) << " " << c.layer;
	}
	SetModelCamera(0, 0, 1.0f, 0);
	mesh.AddLights(nullptr);
}

// An explosion lights the ground under it, brightest at the middle of its life for a Pyramid light, and a child
// adds its own light; a laser lights the cells along its beam; an effect not started yet adds none.
TEST_F(TerrainViewTest, EffectLightsLightTheGroundUnderAndAlongThem)
{
	CEffect explosion;
	explosion.Type = CEffect::eExplosion;
	explosion.LightType = CEffect::eLightPyramid;
	explosion.LightColor[0] = 1.0f;
	CModelOwner owner;
	owner.x = 8 * 256 + 128;
	owner.y = 8 * 256 + 128;
	owner.transient = true;
	owner.totalLife = 20;
	const struct
	{
		i32 remaining;
		float factor; // of the light at the middle of the life
	} lives[] = {{10, 1.0f}, {15, 0.5f}, {21, 0.0f}};
	float middle = 0.0f;
	for (const auto& life : lives)
	{
		ASSERT_EQ(PrepareTerrainView(), 1);
		owner.remainingLife = life.remaining;
		explosion.AddLights(&owner);
		const SBrightest best = BrightestVertex();
		if (life.factor == 0.0f)
		{
			EXPECT_EQ(best.x, -1) << "not started";
			continue;
		}
		EXPECT_TRUE(best.x >= 8 && best.x <= 9 && best.y >= 8 && best.y <= 9) << best.x << "," << best.y;
		if (life.factor == 1.0f)
		{
			middle = best.red;
		}
		EXPECT_NEAR(best.red, middle * life.factor, 1e-5f) << life.remaining;
	}
	ASSERT_GT(middle, 0.0f);
	// A child with a constant green light adds its light at the same place.
	CEffect* child = new CEffect;
	child->Type = CEffect::eFlatExplosion;
	child->LightColor[1] = 1.0f;
	(void)explosion.Children.Add(child);
	ASSERT_EQ(PrepareTerrainView(), 1);
	owner.remainingLife = 15;
	explosion.AddLights(&owner);
	const SBrightest best = BrightestVertex();
	ASSERT_GE(best.x, 0);
	EXPECT_NEAR(best.red, 0.5f * middle, 1e-5f);
	EXPECT_NEAR(Vertex(best.x, best.y).AddedLight[1], middle, 1e-5f);

	// A laser from (4, 6) to (12, 6): the cells along row 6 get its light, row 10 none.
	CEffect laser;
	laser.Type = CEffect::eLaser;
	laser.LightColor[0] = 1.0f;
	CModelOwner beam;
	beam.x = 4 * 256;
	beam.y = 6 * 256;
	beam.endX = 12 * 256;
	beam.endY = 6 * 256;
	ASSERT_EQ(PrepareTerrainView(), 1);
	laser.AddLights(&beam);
	for (i32 x = 5; x <= 11; ++x)
	{
		EXPECT_GT(Vertex(x, 6).AddedLight[0], 0.5f) << x;
		EXPECT_EQ(Vertex(x, 10).AddedLight[0], 0.0f) << x;
	}
}
} // namespace
