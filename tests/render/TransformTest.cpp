// The vertex transform of every back-end layout: one vertex table through every x87-style variant and batch, the
// light-grid sample, the clip and pick rules, and the four-wide batches against the x87-style transform.
#include "render/Transform.h"

#include "engine/mesh/MeshNode.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "render/Matrix.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "render/ScreenVertex.h"
#include "render/direct3d/Direct3DDepth.h"
#include "render/direct3d/Direct3DSlots.h"
#include "render/glide/GlideFog.h"
#include "render/opengl/OpenGLDriver.h"
#include "world/CellGrid.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
enum ELayout
{
	eLayoutD3D,
	eLayoutGlide,
	eLayoutGlideFog,
	eLayoutOpenGL,
};

struct CVariant
{
	const char* Name;
	ELayout Layout;
	i32 (*X87)(CVertexBlock*);
	i32 (*Batch)(CVertexBlock*);
};

const CVariant Variants[] = {
	{"Direct3D", eLayoutD3D, TransformX87Direct3D, TransformBatchDirect3D},
	{"Glide", eLayoutGlide, TransformX87Glide, TransformBatchGlide},
	{"Glide with fog coordinates", eLayoutGlideFog, TransformX87GlideFog, TransformBatchGlideFog},
	{"OpenGL", eLayoutOpenGL, TransformX87OpenGL, TransformBatchOpenGL},
};

/** One screen vertex read back through its layout, colour channels as 0..255 bytes or 0..1 floats. */
struct CReadBack
{
	float sx, sy, depth;
	i32 clip;
	float u, v;
	float grid[3];
	float shade, intensity;
	float r, g, b;
	u32 colorWord;
	u32 specular;
	float fogCoordinate;
	float rhw, w;
};

CReadBack Read(ELayout layout, i32 i)
{
	CReadBack o{};
	const CScreenVertexRecord* record = ScreenVertices + i;
	switch (layout)
	{
	case eLayoutD3D:
	{
		const auto* d = reinterpret_cast<const CD3DScreenVertex*>(record);
		o = {d->sx,
			 d->sy,
			 d->sz,
			 d->Clip,
			 d->tu,
			 d->tv,
			 {d->GridLight[0], d->GridLight[1], d->GridLight[2]},
			 d->Shade,
			 d->Intensity,
			 float(d->Color >> 16 & 255),
			 float(d->Color >> 8 & 255),
			 float(d->Color & 255),
			 d->Color,
			 d->Specular,
			 0.0f,
			 d->rhw,
			 0.0f};
		break;
	}
	case eLayoutGlide:
	case eLayoutGlideFog:
	{
		const auto* d = reinterpret_cast<const CGlideScreenVertex*>(record);
		o = {d->x,
			 d->y,
			 d->z,
			 d->Clip,
			 d->s,
			 d->t,
			 {d->GridLight[0], d->GridLight[1], d->GridLight[2]},
			 d->Shade,
			 d->Intensity,
			 float(d->Color >> 16 & 255),
			 float(d->Color >> 8 & 255),
			 float(d->Color & 255),
			 d->Color,
			 0,
			 d->FogCoordinate,
			 0.0f,
			 d->w};
		break;
	}
	case eLayoutOpenGL:
	{
		const auto* d = reinterpret_cast<const COpenGLScreenVertex*>(record);
		o = {d->x,     d->y,         d->z, d->Clip, d->u, d->v, {d->GridLight[0], d->GridLight[1], d->GridLight[2]},
			 d->Shade, d->Intensity, d->r, d->g,    d->b, 0,    0,
			 0.0f,     0.0f,         0.0f};
		break;
	}
	}
	return o;
}

/** A vertex of a test block. */
struct CVertexSpec
{
	float x, y, z;
	float nx, ny, nz;
	float u, v;
	u16 normalShare = NoShare;
	u16 positionShare = NoShare;
};

void FillBlock(CVertexBlock& block, const std::vector<CVertexSpec>& specs)
{
	block.SetVertexCount(i32(specs.size()));
	for (i32 i = 0; i < i32(specs.size()); ++i)
	{
		CVertexGroup& g = block.GroupOf(i);
		const i32 lane = i & 3;
		const CVertexSpec& s = specs[std::size_t(i)];
		g.x[lane] = s.x;
		g.y[lane] = s.y;
		g.z[lane] = s.z;
		g.nx[lane] = s.nx;
		g.ny[lane] = s.ny;
		g.nz[lane] = s.nz;
		g.u[lane] = s.u;
		g.v[lane] = s.v;
		g.NormalShare[lane] = s.normalShare;
		g.PositionShare[lane] = s.positionShare;
	}
}

// The vertex table: model positions around an object at (10, 20, 0) on a level whose liquid surface above the
// object's origin lies one cell high, so the depth under the liquid is 1 - z. The light points straight up.
//   v0: d = 0 (at the surface: dry rule), lit fully;  v1: d = -1, facing away;  v2: d = 1, intensity 0.75;
//   v3: shares position and normal with v1;           v4: d = 0.5, lit fully.
std::vector<CVertexSpec> VertexTable(i32 repetitions = 1)
{
	std::vector<CVertexSpec> specs;
	for (i32 k = 0; k < repetitions; ++k)
	{
		const u16 base = u16(k * 5);
		specs.push_back({0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.25f, 0.5f});
		specs.push_back({0.5f, 0.25f, 2.0f, 0.0f, 0.0f, -1.0f, 0.75f, 0.125f});
		specs.push_back({-0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.75f, 1.0f, 1.0f});
		specs.push_back({0.5f, 0.25f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f, u16(base + 1), u16(base + 1)});
		specs.push_back({0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f});
	}
	return specs;
}

/** Expected screen x, y and W of the table's vertices: W = 0.25 + 0.125 z, q = 64 / W. */
struct CExpectedPosition
{
	float sx, sy, W;
};
const CExpectedPosition TablePositions[5] = {
	{320.0f, 240.0f, 0.375f}, {384.0f, 272.0f, 0.5f},    {192.0f, 240.0f, 0.25f},
	{384.0f, 272.0f, 0.5f},   {320.0f, 342.4f, 0.3125f},
};
const float TableIntensity[5] = {1.0f, 0.0f, 0.75f, 0.0f, 1.0f};

/**
 * Expected colours (0..1 before the shade) with ambient 0.25, diffuse (0.5, 0.25, 0.125), no deep light and a grid
 * light G: dry c = A + D L + G; under the liquid c = A + (0 - A) d + (D + (0 - D) d) L + G.
 */
struct CExpectedColor
{
	float r, g, b;
};
CExpectedColor TableColor(i32 vertex, float G)
{
	switch (vertex % 5)
	{
	case 0:
		return {0.75f + G, 0.5f + G, 0.375f + G};
	case 1:
	case 3:
		return {0.25f + G, 0.25f + G, 0.25f + G};
	case 2:
		return {G, G, G};
	default:
		return {0.375f + G, 0.25f + G, 0.1875f + G};
	}
}

class TransformTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The status of a part's texture comes from the engine, as its start of a driver installs it.
		InstallRenderServices();
		AllocateRenderBuffers();
		FillFogCoordinateTable();
		ScreenWidthF = 640.0f;
		ScreenHeightF = 480.0f;
		PickPoint[0] = 320.0f;
		PickPoint[1] = 240.0f;
		TextureFrame = 0;
		DepthScaleD3D = 1.0f;
		DepthOffsetD3D = 0.0f;
		GlideDepthScale = -65535.0f;
		GlideDepthOffset = 65535.0f;
		OpenGLDepthScale = 1.0f;
		OpenGLDepthOffset = 0.0f;

		ObjectMatrix.SetIdentity();
		ObjectMatrix.m[3][0] = 10.0f;
		ObjectMatrix.m[3][1] = 20.0f;
		CMatrix& V = CurrentView.ViewMatrix;
		V.SetIdentity();
		V.m[2][2] = 0.125f;
		V.m[3][0] = -10.0f;
		V.m[3][1] = -20.0f;
		V.m[3][2] = 0.25f;
		CurrentView.DepthScale = 64.0f;
		CurrentView.CurrentViewRecord.CenterX = 320.0f;
		CurrentView.CurrentViewRecord.CenterY = 240.0f;

		SceneLight = CSceneLight{};
		for (i32 c = 0; c < 3; ++c)
		{
			SceneLight.Ambient[c] = 0.25f;
		}
		SceneLight.Diffuse[0] = 0.5f;
		SceneLight.Diffuse[1] = 0.25f;
		SceneLight.Diffuse[2] = 0.125f;
		SceneLight.LightDirection[2] = 1.0f;

		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		WaterLayer[20 * 256 + 10] = 256 | 0xE000; // one cell; the editors' top bits are not height

		texture = CreateTexture(1, 1, 1, 0, nullptr);
		node.Texture = texture;
	}

	void TearDown() override
	{
		node.Texture = nullptr;
		ReleaseTexture(texture);
		SetVisibleRange(1, 0, 1, 0);
		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		FreeRenderBuffers();
	}

	/** The driver values and a uniform 5 x 5 light grid from (8, 18) for a layout. */
	void UseLayout(ELayout layout, float addedLight = 0.125f)
	{
		const bool openGL = layout == eLayoutOpenGL;
		ColorScale = openGL ? 1.0f : 255.0f;
		TexCoordScale = layout == eLayoutGlide || layout == eLayoutGlideFog ? 256.0f : 1.0f;
		SetVisibleRange(8, 12, 18, 22);
		for (CTerrainVertex& t : TerrainVertices)
		{
			t = CTerrainVertex{{addedLight, addedLight, addedLight}, ColorScale, 3, 200.0f, 0.0f};
		}
	}

	/** Fills every record with a pattern that no transform writes. */
	static void PoisonRecords() { std::memset(ScreenVertices, 0xAB, sizeof(CScreenVertexRecord) * 64); }

	static bool RecordPoisoned(i32 i)
	{
		const auto* bytes = reinterpret_cast<const u8*>(ScreenVertices + i);
		for (std::size_t k = 0; k < sizeof(CScreenVertexRecord); ++k)
		{
			if (bytes[k] != 0xAB)
			{
				return false;
			}
		}
		return true;
	}

	/** Checks the colour of record i against 0..1 channels times the layout's shade. */
	static void ExpectColor(ELayout layout, i32 i, const CExpectedColor& c)
	{
		const CReadBack o = Read(layout, i);
		if (layout == eLayoutOpenGL)
		{
			EXPECT_FLOAT_EQ(o.r, c.r);
			EXPECT_FLOAT_EQ(o.g, c.g);
			EXPECT_FLOAT_EQ(o.b, c.b);
		}
		else
		{
			EXPECT_EQ(o.colorWord >> 24, 255u);
			EXPECT_EQ(o.r, std::nearbyint(c.r * 255.0f));
			EXPECT_EQ(o.g, std::nearbyint(c.g * 255.0f));
			EXPECT_EQ(o.b, std::nearbyint(c.b * 255.0f));
		}
	}

	CMeshNode node;
	CTexture* texture = nullptr;
};
} // namespace

TEST_F(TransformTest, VertexTableThroughEveryVariant)
{
	FillBlock(node, VertexTable());
	for (const CVariant& variant : Variants)
	{
		for (const bool batch : {false, true})
		{
			SCOPED_TRACE(std::string(variant.Name) + (batch ? " batch" : " x87"));
			UseLayout(variant.Layout);
			PoisonRecords();
			// Five vertices: the batch leaves them to the x87-style path, so both give the same records.
			EXPECT_EQ((batch ? variant.Batch : variant.X87)(&node), 1);
			const float shade = ColorScale;
			for (i32 i = 0; i < 5; ++i)
			{
				SCOPED_TRACE(i);
				const CReadBack o = Read(variant.Layout, i);
				const CExpectedPosition& p = TablePositions[i];
				EXPECT_NEAR(o.sx, p.sx, 1e-3);
				EXPECT_NEAR(o.sy, p.sy, 1e-3);
				EXPECT_EQ(o.clip, 0);
				switch (variant.Layout)
				{
				case eLayoutD3D:
					EXPECT_FLOAT_EQ(o.depth, p.W);
					EXPECT_FLOAT_EQ(o.rhw, 1.0f / p.W);
					EXPECT_EQ(o.specular, 200u << 24);
					break;
				case eLayoutGlide:
				case eLayoutGlideFog:
					EXPECT_NEAR(o.depth, 65535.0f * (1.0f - p.W), 1e-2);
					EXPECT_EQ(o.w, 1.0f);
					break;
				case eLayoutOpenGL:
					EXPECT_FLOAT_EQ(o.depth, p.W);
					break;
				}
				if (variant.Layout == eLayoutGlideFog)
				{
					EXPECT_FLOAT_EQ(o.fogCoordinate, std::pow(2.0f, (200.0f - 255.0f) / 16.0f));
				}
				const CVertexSpec s = VertexTable()[std::size_t(i)];
				EXPECT_EQ(o.u, s.u);
				EXPECT_EQ(o.v, s.v);
				for (const float g : o.grid)
				{
					EXPECT_EQ(g, 0.0625f); // half the grid's added light
				}
				EXPECT_EQ(o.shade, shade);
				EXPECT_FLOAT_EQ(o.intensity, TableIntensity[i]);
				ExpectColor(variant.Layout, i, TableColor(i, 0.0625f));
			}
			EXPECT_TRUE(RecordPoisoned(5));
		}
	}
}

// The simple transform of the model previews: lit by the scene light alone, without fog, shade or liquid from the level
// under the preview's cells. Glide once drew previews with the world's transform, and the level's fog there painted
// them in one flat colour.
TEST_F(TransformTest, TheSimpleVariantTakesNothingFromTheLevel)
{
	FillBlock(node, VertexTable());
	const CVariant simple[] = {
		{"Direct3D", eLayoutD3D, Direct3DTransformVerticesSimple, nullptr},
		{"Glide", eLayoutGlide, TransformSimpleGlide, nullptr},
		{"Glide with fog coordinates", eLayoutGlideFog, TransformSimpleGlideFog, nullptr},
	};
	for (const CVariant& variant : simple)
	{
		SCOPED_TRACE(variant.Name);
		// A grid of full fog, no shade and added light under the vertices, and the liquid of the table.
		UseLayout(variant.Layout, 0.5f);
		for (CTerrainVertex& t : TerrainVertices)
		{
			t.Shade = 0.0f;
			t.Fog = 0.0f;
		}
		PoisonRecords();
		EXPECT_EQ(variant.X87(&node), 1);
		for (i32 i = 0; i < 5; ++i)
		{
			SCOPED_TRACE(i);
			const CReadBack o = Read(variant.Layout, i);
			EXPECT_NEAR(o.sx, TablePositions[i].sx, 1e-3);
			EXPECT_NEAR(o.sy, TablePositions[i].sy, 1e-3);
			EXPECT_EQ(o.clip, 0);
			EXPECT_EQ(o.shade, 255.0f);
			if (variant.Layout == eLayoutD3D)
			{
				EXPECT_EQ(o.specular, 0xFF000000u) << "no fog";
			}
			if (variant.Layout == eLayoutGlideFog)
			{
				EXPECT_EQ(o.fogCoordinate, FogCoordinateTable[255]) << "no fog";
			}
			// Each vertex's own normal (no shares): straight up but for v1 (away) and v2 (0.75).
			const float L = i == 1 ? 0.0f : (i == 2 ? 0.75f : 1.0f);
			EXPECT_FLOAT_EQ(o.intensity, L);
			ExpectColor(variant.Layout, i, {0.25f + 0.5f * L, 0.25f + 0.25f * L, 0.25f + 0.125f * L});
		}
		EXPECT_TRUE(RecordPoisoned(5));
	}
}

TEST_F(TransformTest, GlideWithoutFogCoordinatesLeavesWordNineAlone)
{
	FillBlock(node, VertexTable());
	UseLayout(eLayoutGlide);
	PoisonRecords();
	(void)TransformX87Glide(&node);
	u32 word9 = 0;
	std::memcpy(&word9, reinterpret_cast<const u8*>(ScreenVertices) + 36, 4);
	EXPECT_EQ(word9, 0xABABABABu);
}

TEST_F(TransformTest, SelfLitPartsTakeTheShadeAndDarkenUnderTheLiquid)
{
	FillBlock(node, VertexTable());
	texture->Status |= 0x40;
	for (const CVariant& variant : Variants)
	{
		SCOPED_TRACE(variant.Name);
		UseLayout(variant.Layout);
		(void)variant.X87(&node);
		// Grey = shade when dry, shade x (1 - d) under the liquid, 0 at one cell or deeper.
		const float expected[5] = {1.0f, 1.0f, 0.0f, 1.0f, 0.5f};
		for (i32 i = 0; i < 5; ++i)
		{
			ExpectColor(variant.Layout, i, {expected[i], expected[i], expected[i]});
		}
	}
}

TEST_F(TransformTest, FullLightGivesWhite)
{
	FillBlock(node, {{0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}});
	SceneLight.Ambient[0] = SceneLight.Ambient[1] = SceneLight.Ambient[2] = 0.875f; // blue: 0.875 + 0.125 + G
	for (const CVariant& variant : {Variants[0], Variants[3]})
	{
		UseLayout(variant.Layout);
		(void)variant.X87(&node);
		if (variant.Layout == eLayoutOpenGL)
		{
			const CReadBack o = Read(variant.Layout, 0);
			EXPECT_EQ(o.r, 1.0f);
			EXPECT_EQ(o.g, 1.0f);
			EXPECT_EQ(o.b, 1.0f);
		}
		else
		{
			EXPECT_EQ(Read(variant.Layout, 0).colorWord, 0xFFFFFFFFu);
		}
	}
}

TEST_F(TransformTest, TextureScroll)
{
	struct CCase
	{
		u32 status;
		i32 frame;
		float steps; // in units of TexCoordScale
	};
	const CCase cases[] = {
		{0x08, 24, 0.75f},          // four steps: (24 >> 3) & 3 = 3
		{0x20, 255, 63.0f / 64.0f}, // 64 steps
		{0x28, 255, 0.75f},         // both bits: four steps only
		{0x00, 255, 0.0f},          // no scroll
		{0x08, 32, 0.0f},           // (32 >> 3) & 3 = 0
	};
	FillBlock(node, VertexTable());
	for (const CVariant& variant : Variants)
	{
		for (const CCase& c : cases)
		{
			SCOPED_TRACE(std::string(variant.Name) + " status " + std::to_string(c.status));
			UseLayout(variant.Layout);
			texture->Status = TextureHasImages | c.status;
			TextureFrame = c.frame;
			(void)variant.X87(&node);
			for (i32 i = 0; i < 5; ++i)
			{
				const CVertexSpec s = VertexTable()[std::size_t(i)];
				EXPECT_FLOAT_EQ(Read(variant.Layout, i).u, s.u + c.steps * TexCoordScale);
				EXPECT_EQ(Read(variant.Layout, i).v, s.v);
			}
		}
	}
}

TEST_F(TransformTest, ClipFlagBoundaries)
{
	// W = z and q = 64 / W, so with z = 1 a model x of -8.125 lands exactly on sx = -200.
	CMatrix& V = CurrentView.ViewMatrix;
	V.m[2][2] = 1.0f;
	V.m[3][2] = 0.0f;
	struct CCase
	{
		float x, y, z;
		i32 clip;
	};
	const CCase cases[] = {
		{-8.125f, 0.0f, 1.0f, 0},                         // sx = -200
		{-8.1252f, 0.0f, 1.0f, 1},                        // sx < -200
		{0.0f, 0.0f, 1.0f, 0},                            // W = 1
		{0.0f, 0.0f, 1.0001f, 1},                         // W > 1
		{0.0f, 0.0f, 0.001f, 0},                          // W = 0.001
		{0.0f, 0.0f, 0.00099f, 1},                        // W < 0.001
		{0.0f, 0.0f, 0.0f, 1},                            // W = 0: non-finite screen values, flagged
		{0.0f, 0.0f, -0.5f, 1},                           // behind the eye
		{8.125f, 5.0f, 1.0f, 0},                          // sx = 840 = 640 + 200
		{8.13f, 0.0f, 1.0f, 1},                           // beyond the right guard band
		{0.0f, -6.875f, 1.0f, 0},                         // sy = -200
		{0.0f, 6.875f, 1.0f, 0},                          // sy = 680 = 480 + 200
		{0.0f, 6.88f, 1.0f, 1},    {0.0f, 0.0f, 0.5f, 0}, // three more, so that the batch takes its four-wide path
		{0.0f, 0.0f, 0.5f, 0},     {0.0f, 0.0f, 0.5f, 0},
	};
	std::vector<CVertexSpec> specs;
	for (const CCase& c : cases)
	{
		specs.push_back({c.x, c.y, c.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
	}
	FillBlock(node, specs);
	for (const CVariant& variant : Variants)
	{
		for (const bool batch : {false, true})
		{
			SCOPED_TRACE(std::string(variant.Name) + (batch ? " batch" : " x87"));
			UseLayout(variant.Layout);
			(void)(batch ? variant.Batch : variant.X87)(&node);
			for (std::size_t i = 0; i < std::size(cases); ++i)
			{
				EXPECT_EQ(Read(variant.Layout, i32(i)).clip, cases[i].clip) << "case " << i;
			}
		}
	}
}

TEST_F(TransformTest, PickRectangle)
{
	UseLayout(eLayoutD3D);
	struct CCase
	{
		float pickX, pickY;
		i32 result;
	};
	// One vertex projects to (320, 240).
	FillBlock(node, {{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}});
	const CCase single[] = {{320.0f, 240.0f, 1}, {321.0f, 240.0f, 0}, {320.0f, 239.0f, 0}, {-10000.0f, -10000.0f, 0}};
	for (const CCase& c : single)
	{
		PickPoint[0] = c.pickX;
		PickPoint[1] = c.pickY;
		EXPECT_EQ(TransformX87Direct3D(&node), c.result) << c.pickX << "," << c.pickY;
	}
	// The table spans x 192..384 and y 240..342.4, clipped or not.
	FillBlock(node, VertexTable(4));
	const CCase table[] = {{192.0f, 300.0f, 1}, {384.0f, 342.0f, 1}, {191.9f, 300.0f, 0}, {300.0f, 342.5f, 0}};
	for (const CCase& c : table)
	{
		PickPoint[0] = c.pickX;
		PickPoint[1] = c.pickY;
		EXPECT_EQ(TransformX87Direct3D(&node), c.result);
		EXPECT_EQ(TransformBatchDirect3D(&node), c.result);
	}
}

TEST_F(TransformTest, EmptyBlockWritesNothing)
{
	UseLayout(eLayoutOpenGL);
	PoisonRecords();
	for (const CVariant& variant : Variants)
	{
		EXPECT_EQ(variant.X87(&node), 0);
		EXPECT_EQ(variant.Batch(&node), 0);
	}
	EXPECT_TRUE(RecordPoisoned(0));
}

TEST_F(TransformTest, LightGridSample)
{
	// Record k of the 5 x 5 grid from (8, 18) carries added light (k, 0, 0), shade 2k and fog 8k, so a sample reads
	// back its interpolated position: index + fx (right neighbour) + 5 fy (lower neighbour). Merge flags as the
	// terrain leaves them: last column 1, last row 2, last vertex 3, 0 elsewhere.
	UseLayout(eLayoutD3D);
	ColorScale = 255.0f;
	ObjectMatrix.SetIdentity();
	for (i32 k = 0; k < TerrainVertices.count; ++k)
	{
		const i32 column = k % 5;
		const i32 row = k / 5;
		const i32 flags = (column == 4 ? 1 : 0) | (row == 4 ? 2 : 0);
		TerrainVertices[k] = CTerrainVertex{{float(k), 0.0f, 0.0f}, 2.0f * float(k), flags, 8.0f * float(k), 0.0f};
	}
	struct CCase
	{
		float X, Y;
		float value;
		const char* what;
	};
	const CCase cases[] = {
		{10.25f, 20.5f, 12.0f + 0.25f + 2.5f, "bilinear (flags 0)"},
		{12.25f, 20.5f, 14.0f + 2.5f, "last column (flags 1): lower neighbour only"},
		{10.25f, 22.5f, 22.25f, "last row (flags 2): right neighbour only"},
		{12.3f, 22.4f, 24.0f, "last vertex (flags 3): its own values"},
		{100.0f, 100.0f, 24.0f, "beyond the grid: the last record"},
		{-49.75f, -49.5f, 0.25f + 2.5f, "before the grid: the first record, weights from the position"},
	};
	// Three copies of the cases: 18 vertices, so that the batch takes its four-wide path (grid light not halved).
	std::vector<CVertexSpec> specs;
	for (i32 copy = 0; copy < 3; ++copy)
	{
		for (const CCase& c : cases)
		{
			specs.push_back({c.X, c.Y, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
		}
	}
	FillBlock(node, specs);
	for (const bool batch : {false, true})
	{
		(void)(batch ? TransformBatchDirect3D : TransformX87Direct3D)(&node);
		for (std::size_t i = 0; i < specs.size(); ++i)
		{
			const CCase& c = cases[i % std::size(cases)];
			SCOPED_TRACE(std::string(c.what) + (batch ? " batch" : " x87"));
			const CReadBack o = Read(eLayoutD3D, i32(i));
			EXPECT_NEAR(o.grid[0], (batch ? 1.0f : 0.5f) * c.value, 1e-4);
			EXPECT_NEAR(o.shade, 2.0f * c.value, 1e-4);
			EXPECT_EQ(o.specular, u32(std::nearbyint(8.0f * c.value)) << 24);
		}
	}

	// A grid whose merge flags were not filled yet (all 0) must not send the last record to neighbours outside it.
	for (CTerrainVertex& t : TerrainVertices)
	{
		t.MergeFlags = 0;
	}
	FillBlock(node, {{12.25f, 22.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}});
	(void)TransformX87Direct3D(&node);
	EXPECT_NEAR(Read(eLayoutD3D, 0).grid[0], 0.5f * 24.0f, 1e-4);

	// Without a grid (no view prepared) a vertex gets no added light, full shade and no fog.
	SetVisibleRange(1, 0, 1, 0);
	(void)TransformX87Direct3D(&node);
	const CReadBack none = Read(eLayoutD3D, 0);
	EXPECT_EQ(none.grid[0], 0.0f);
	EXPECT_EQ(none.shade, 255.0f);
	EXPECT_EQ(none.specular, 0xFF000000u);
}

TEST_F(TransformTest, FogCoordinateOfTheSampledFog)
{
	UseLayout(eLayoutGlideFog);
	for (CTerrainVertex& t : TerrainVertices)
	{
		t.Fog = 99.75f; // truncated to entry 99
	}
	FillBlock(node, VertexTable());
	(void)TransformX87GlideFog(&node);
	EXPECT_EQ(Read(eLayoutGlideFog, 0).fogCoordinate, FogCoordinateTable[99]);
	EXPECT_FLOAT_EQ(FogCoordinateTable[255], 1.0f);
	EXPECT_FLOAT_EQ(FogCoordinateTable[0], std::pow(2.0f, -15.9375f));
}

TEST_F(TransformTest, WaterMapIsReadInsideTheMapForAnyOrigin)
{
	// Fault guarded: the liquid height at the object's origin was read at the rounded origin without a bound, so an
	// origin at 255.5 or beyond read past the last row of the water map. The origin is clamped to the map.
	UseLayout(eLayoutOpenGL, 0.0f);
	FillBlock(node, {{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}});
	struct CCase
	{
		float ox, oy;
		i32 row, column;
	};
	const CCase cases[] = {
		{255.7f, 255.7f, 255, 255}, {300.0f, 10.0f, 10, 255}, {-3.0f, 255.5f, 255, 0}, {254.4f, 0.4f, 0, 254}};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.ox) + "," + std::to_string(c.oy));
		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		WaterLayer[c.row * 256 + c.column] = 256; // one cell of liquid: d = 0.5 at z = 0.5
		ObjectMatrix.m[3][0] = c.ox;
		ObjectMatrix.m[3][1] = c.oy;
		for (const bool batch : {false, true})
		{
			(void)(batch ? TransformBatchOpenGL : TransformX87OpenGL)(&node);
			// Half under: 0.5 A + 0.5 D L.
			ExpectColor(eLayoutOpenGL, 0, {0.375f, 0.25f, 0.1875f});
		}
	}
}

TEST_F(TransformTest, BatchAgainstScalar)
{
	// Twenty vertices (five groups): the batch takes the four-wide path. Where the two paths agree they give the
	// same records up to single precision; the grid light is the one rule where they differ (not halved).
	FillBlock(node, VertexTable(4));
	for (const CVariant& variant : Variants)
	{
		SCOPED_TRACE(variant.Name);
		UseLayout(variant.Layout);
		PoisonRecords();
		EXPECT_EQ(variant.X87(&node), 1);
		std::vector<CReadBack> scalar;
		for (i32 i = 0; i < 20; ++i)
		{
			scalar.push_back(Read(variant.Layout, i));
		}
		PoisonRecords();
		EXPECT_EQ(variant.Batch(&node), 1);
		for (i32 i = 0; i < 20; ++i)
		{
			SCOPED_TRACE(i);
			const CReadBack a = scalar[std::size_t(i)];
			const CReadBack b = Read(variant.Layout, i);
			EXPECT_NEAR(b.sx, a.sx, 1e-3);
			EXPECT_NEAR(b.sy, a.sy, 1e-3);
			EXPECT_NEAR(b.depth, a.depth, std::fabs(a.depth) * 1e-6 + 1e-6);
			EXPECT_EQ(b.clip, a.clip);
			EXPECT_EQ(b.u, a.u);
			EXPECT_EQ(b.v, a.v);
			EXPECT_EQ(b.shade, a.shade);
			EXPECT_FLOAT_EQ(b.intensity, a.intensity);
			EXPECT_EQ(b.specular, a.specular);
			EXPECT_EQ(b.fogCoordinate, a.fogCoordinate);
			EXPECT_EQ(b.w, a.w);
			for (i32 c = 0; c < 3; ++c)
			{
				EXPECT_EQ(a.grid[c], 0.0625f);
				EXPECT_EQ(b.grid[c], 0.125f);
			}
			ExpectColor(variant.Layout, i, TableColor(i, 0.125f));
		}
	}
}

TEST_F(TransformTest, BatchPathStartsAtSixteenVertices)
{
	// Grid light only: the x87-style path gives round(0.1 x shade), the four-wide one round(0.2 x shade).
	SceneLight.Ambient[0] = SceneLight.Ambient[1] = SceneLight.Ambient[2] = 0.0f;
	SceneLight.Diffuse[0] = SceneLight.Diffuse[1] = SceneLight.Diffuse[2] = 0.0f;
	UseLayout(eLayoutD3D, 0.2f);
	struct CCase
	{
		i32 vertices;
		u32 channel;
		i32 lastWritten; // records from the vertex count to here hold scratch values
	};
	const CCase cases[] = {{15, 26, 14}, {16, 51, 15}, {17, 51, 19}};
	for (const CCase& c : cases)
	{
		SCOPED_TRACE(c.vertices);
		std::vector<CVertexSpec> specs(std::size_t(c.vertices), {0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
		FillBlock(node, specs);
		PoisonRecords();
		(void)TransformBatchDirect3D(&node);
		for (i32 i = 0; i < c.vertices; ++i)
		{
			EXPECT_EQ(Read(eLayoutD3D, i).colorWord, 0xFF000000u + c.channel * 0x010101u);
		}
		for (i32 i = c.vertices; i <= c.lastWritten; ++i)
		{
			EXPECT_FALSE(RecordPoisoned(i)) << i;
		}
		EXPECT_TRUE(RecordPoisoned(c.lastWritten + 1));
	}
}

TEST_F(TransformTest, OnlyTheScalarPathCopiesSharedPositions)
{
	// A position share is a promise that the positions are equal; the x87-style path copies the earlier record,
	// the four-wide path projects every vertex itself. With the promise kept both agree (BatchAgainstScalar); here
	// it is broken on purpose to show which path reads it.
	std::vector<CVertexSpec> specs = VertexTable(4);
	specs[6].x = 1.0f; // vertex 6 names vertex 5 as its position share but lies elsewhere
	specs[6].positionShare = 5;
	FillBlock(node, specs);
	UseLayout(eLayoutOpenGL);
	(void)TransformX87OpenGL(&node);
	EXPECT_EQ(Read(eLayoutOpenGL, 6).sx, Read(eLayoutOpenGL, 5).sx);
	(void)TransformBatchOpenGL(&node);
	EXPECT_NE(Read(eLayoutOpenGL, 6).sx, Read(eLayoutOpenGL, 5).sx);
}

TEST_F(TransformTest, DepthMappingOfEachBackEnd)
{
	FillBlock(node, VertexTable());
	UseLayout(eLayoutD3D);
	DepthScaleD3D = 0.5f;
	DepthOffsetD3D = 0.25f;
	(void)TransformX87Direct3D(&node);
	EXPECT_FLOAT_EQ(Read(eLayoutD3D, 1).depth, 0.5f * 0.5f + 0.25f);
	EXPECT_FLOAT_EQ(Read(eLayoutD3D, 1).rhw, 2.0f);

	UseLayout(eLayoutGlide);
	GlideDepthScale = -65535.0f * 0.5f;
	GlideDepthOffset = 65535.0f;
	(void)TransformBatchGlide(&node);
	EXPECT_FLOAT_EQ(Read(eLayoutGlide, 1).depth, 65535.0f * (1.0f - 0.25f));

	UseLayout(eLayoutOpenGL);
	OpenGLDepthScale = 2.0f;
	OpenGLDepthOffset = 0.125f;
	(void)TransformX87OpenGL(&node);
	EXPECT_FLOAT_EQ(Read(eLayoutOpenGL, 2).depth, 0.25f * 2.0f + 0.125f);
}
