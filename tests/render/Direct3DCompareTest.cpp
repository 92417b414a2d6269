// The same scenes drawn by the OpenGL and the Direct3D driver, read back and compared: equal within 2 per channel
// away from edges. Where the two drivers take their input differently (y up under OpenGL, colours in 0..1, fog
// mixed into the colour by the caller when the driver has no fog coordinates) the scene asks the running driver.
#include "Direct3DFixture.h"
#include "base/LookupTables.h"
#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "render/ScreenVertex.h"
#include "world/CellGrid.h"

#include <cstring>

namespace
{
// Textures go to the card in 8 bits a channel, as OpenGL keeps them; at 16 bits a texel the alpha of 4-4-4-4 would
// differ from OpenGL's by more than the tolerance.
class Direct3DCompareTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 1);
	}
	void TearDown() override
	{
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
		Direct3DFixture::TearDown();
	}
};

// A triangle of the running driver from rows counted from the top, with one colour in bytes.
void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, float z, const float* rgba)
{
	const float a[3] = {x1, Direct3DFixture::Y(y1), z};
	const float b[3] = {x2, Direct3DFixture::Y(y2), z};
	const float c[3] = {x3, Direct3DFixture::Y(y3), z};
	const float colour[4] = {Direct3DFixture::C(rgba[0]), Direct3DFixture::C(rgba[1]), Direct3DFixture::C(rgba[2]),
							 Direct3DFixture::C(rgba[3])};
	CRenderDriver::DrawTriangleRGBA(a, colour, 0, 0, b, colour, 0, 0, c, colour, 0, 0);
}

// A rectangle of two triangles with texture coordinates 0..1 over it.
void TexturedRect(float x0, float y0, float x1, float y1, const float* rgb)
{
	const float a[3] = {x0, Direct3DFixture::Y(y0), 0.5f};
	const float b[3] = {x1, Direct3DFixture::Y(y0), 0.5f};
	const float c[3] = {x0, Direct3DFixture::Y(y1), 0.5f};
	const float d[3] = {x1, Direct3DFixture::Y(y1), 0.5f};
	const float colour[3] = {Direct3DFixture::C(rgb[0]), Direct3DFixture::C(rgb[1]), Direct3DFixture::C(rgb[2])};
	CRenderDriver::DrawTriangle(a, colour, 0, 0, b, colour, 1, 0, c, colour, 0, 1);
	CRenderDriver::DrawTriangle(c, colour, 0, 1, b, colour, 1, 0, d, colour, 1, 1);
}

void ExpectSame(const std::function<void()>& scene)
{
	CFrame openGl;
	CFrame direct3D;
	Direct3DFixture::DrawWithBoth(scene, openGl, direct3D);
	EXPECT_EQ(Direct3DFixture::CompareFrames(openGl, direct3D, 2), "");
}

// A texture of four 8 x 8 quadrants: red, green, blue and white (alpha 128 when @p alpha).
CTexture* QuadrantTexture(bool alpha)
{
	CTexture* texture = CreateTexture(16, 16, 1, alpha ? 0x80 : 0, alpha ? "quadrants-alpha" : "quadrants");
	CTextureImage& image = texture->Images[0];
	const u32 a = alpha ? 0x80000000u : 0xFF000000u;
	for (u32 y = 0; y < 16; ++y)
	{
		for (u32 x = 0; x < 16; ++x)
		{
			const u32 quadrant = (y / 8) * 2 + x / 8;
			const u32 colours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
			image.Pixels[y * 16 + x] = a | colours[quadrant];
		}
	}
	texture->UpdateStatus();
	return texture;
}
} // namespace

TEST_F(Direct3DCompareTest, ClearedFrame)
{
	ExpectSame([] { ClearFrame(51, 102, 204); });
}

TEST_F(Direct3DCompareTest, ColouredTriangles)
{
	ExpectSame(
		[]
		{
			ClearFrame(0, 0, 0);
			// Colours interpolated over a large triangle, and a flat one over part of it.
			const float p1[3] = {0.0f, Y(0.0f), 0.5f};
			const float p2[3] = {127.0f, Y(0.0f), 0.5f};
			const float p3[3] = {0.0f, Y(94.0f), 0.5f};
			// Gentle gradients: steep ones differ by where each driver centres its pixels.
			const float red[3] = {C(160), 0, 0};
			const float green[3] = {0, C(160), 0};
			const float blue[3] = {0, 0, C(160)};
			CRenderDriver::DrawTriangle(p1, red, 0, 0, p2, green, 0, 0, p3, blue, 0, 0);
			const float grey[4] = {128, 128, 128, 255};
			Triangle(70, 40, 120, 40, 120, 90, 0.5f, grey);
		});
}

TEST_F(Direct3DCompareTest, TexturedTriangles)
{
	CTexture* opaque = QuadrantTexture(false);
	CTexture* blended = QuadrantTexture(true);
	ExpectSame(
		[&]
		{
			ClearFrame(40, 40, 40);
			const float white[3] = {255, 255, 255};
			SelectTexture(opaque, 0, FullDetail);
			TexturedRect(8, 8, 72, 72, white);
			// The alpha image blends over the frame at half strength, modulated by the vertex colour.
			const float yellow[3] = {255, 255, 0};
			SelectTexture(blended, 0, FullDetail);
			TexturedRect(60, 20, 124, 84, yellow);
		});
	ReleaseTexture(opaque);
	ReleaseTexture(blended);
}

TEST_F(Direct3DCompareTest, PolygonListAndDeferredQueue)
{
	CTexture* blended = QuadrantTexture(true);
	ASSERT_NE(blended->Status & TextureBlended, 0u);
	ExpectSame(
		[&]
		{
			ClearFrame(0, 0, 0);
			// Four records: a square from (5, 5) to (85, 85), red at the top, blue at the bottom; four more of the
			// same square moved by (35, 5) for the blended texture.
			const float corners[4][2] = {{5, 5}, {85, 5}, {5, 85}, {85, 85}};
			const float colours[4][3] = {{128, 0, 0}, {128, 0, 0}, {0, 0, 128}, {0, 0, 128}};
			const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
			for (i32 i = 0; i < 8; ++i)
			{
				const i32 k = i & 3;
				const float x = corners[k][0] + (i >= 4 ? 35.0f : 0.0f);
				const float y = Y(corners[k][1] + (i >= 4 ? 5.0f : 0.0f));
				if (OpenGLRunning())
				{
					COpenGLScreenVertex& r = reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices)[i];
					r = COpenGLScreenVertex{};
					r.x = x;
					r.y = y;
					r.z = 0.5f;
					r.r = C(colours[k][0]);
					r.g = C(colours[k][1]);
					r.b = C(colours[k][2]);
					r.u = uv[k][0];
					r.v = uv[k][1];
				}
				else
				{
					CD3DScreenVertex& r = reinterpret_cast<CD3DScreenVertex*>(ScreenVertices)[i];
					r = CD3DScreenVertex{};
					r.sx = x;
					r.sy = y;
					r.sz = 0.5f;
					r.rhw = 2.0f;
					r.Color = 0xFF000000u | static_cast<u32>(colours[k][0]) << 16 |
							  static_cast<u32>(colours[k][1]) << 8 | static_cast<u32>(colours[k][2]);
					r.Specular = 0xFF000000u;
					r.tu = uv[k][0];
					r.tv = uv[k][1];
				}
			}
			// The same faces on both drivers: a face that turns toward the viewer does so whichever way screen y runs.
			const auto face = [](u16 a, u16 b, u16 c) { return CFace{a, b, c, 1}; };
			CFaceList faces;
			faces.Add(face(0, 2, 1));
			faces.Add(face(1, 2, 3));
			CRenderDriver::DrawPolygonList(nullptr, &faces, 1);
			CFaceList later;
			later.Add(face(4, 6, 5));
			later.Add(face(5, 6, 7));
			CRenderDriver::DrawPolygonList(blended, &later, 1);
			CRenderDriver::SetDepthWrite(0);
			CRenderDriver::FlushDeferredTriangles(0);
			CRenderDriver::SetDepthWrite(1);
		});
	ReleaseTexture(blended);
}

TEST_F(Direct3DCompareTest, ScreenQuads)
{
	ExpectSame(
		[]
		{
			ClearFrame(0, 0, 0);
			CRenderDriver::EnableTextures(nullptr);
			CRenderDriver::SetBlendNone();
			CRenderDriver::DrawScreenQuad(10.0f, 60.0f, 5.0f, 45.0f, 0, 1, 0, 1, 0xFF3399CCu, 0.5f);
			CRenderDriver::SetBlendAlpha();
			CRenderDriver::DrawScreenQuad(40.0f, 110.0f, 30.0f, 80.0f, 0, 1, 0, 1, 0x800000FFu, 0.4f);
			CRenderDriver::SetBlendNone();
		});
}

TEST_F(Direct3DCompareTest, DepthAndBlendStates)
{
	ExpectSame(
		[]
		{
			ClearFrame(0, 0, 0);
			const float red[4] = {255, 0, 0, 255};
			const float green[4] = {0, 255, 0, 255};
			const float blue[4] = {0, 0, 255, 255};
			const float dim[4] = {0, 100, 0, 255};
			// Nearer red stays in front of farther green; without the depth test blue covers both.
			Triangle(0, 0, 100, 0, 0, 90, 0.3f, red);
			Triangle(10, 10, 120, 10, 10, 90, 0.7f, green);
			CRenderDriver::SetDepthTest(0);
			Triangle(60, 50, 127, 50, 127, 94, 0.9f, blue);
			CRenderDriver::SetDepthTest(1);
			// Without depth writes a far triangle leaves the depth as it was: the next one at 0.5 still passes.
			CRenderDriver::SetDepthWrite(0);
			Triangle(0, 60, 40, 60, 0, 94, 0.1f, green);
			CRenderDriver::SetDepthWrite(1);
			Triangle(0, 70, 30, 70, 0, 94, 0.5f, blue);
			// Additive blending adds; alpha blending mixes by the source alpha.
			CRenderDriver::SetBlendAdditive();
			Triangle(0, 0, 30, 0, 0, 30, 0.2f, dim);
			const float halfWhite[4] = {255, 255, 255, 128};
			CRenderDriver::SetBlendAlpha();
			Triangle(40, 0, 90, 0, 40, 30, 0.2f, halfWhite);
			CRenderDriver::SetBlendNone();
		});
}

TEST_F(Direct3DCompareTest, VertexFog)
{
	// Direct3D fogs from the per-vertex fog values; under OpenGL the caller mixes the fog colour into the vertex
	// colours, as the engine does when the driver has no fog coordinates.
	ExpectSame(
		[]
		{
			ClearFrame(0, 0, 0);
			const float fogColour[3] = {C(200), C(100), C(50)};
			CRenderDriver::SetFogColor(fogColour);
			CRenderDriver::SetFog(1);
			const float fogs[3] = {255.0f, 128.0f, 0.0f};
			const float base[3] = {0.0f, 0.0f, 255.0f};
			float colours[3][3];
			for (i32 v = 0; v < 3; ++v)
			{
				const float f = CRenderDriver::HasFogCoordinates() != 0 ? 1.0f : fogs[v] / 255.0f;
				for (i32 c = 0; c < 3; ++c)
				{
					const float fogByte = c == 0 ? 200.0f : (c == 1 ? 100.0f : 50.0f);
					colours[v][c] = C(base[c] * f + fogByte * (1.0f - f));
				}
			}
			const float a[3] = {0.0f, Y(0.0f), 0.5f};
			const float b[3] = {127.0f, Y(0.0f), 0.5f};
			const float c[3] = {0.0f, Y(94.0f), 0.5f};
			CRenderDriver::DrawTriangleFog(a, colours[0], 0, 0, fogs[0], b, colours[1], 0, 0, fogs[1], c, colours[2], 0,
										   0, fogs[2]);
			CRenderDriver::SetFog(0);
		});
}

namespace
{
constexpr i32 TerrainFirst = 10; // grid vertices 10..13, cells 10..12
constexpr i32 TerrainLast = 13;

void FillTerrainImage(CTextureImage& image, u32 colour)
{
	for (u32 i = 0; i < image.Width * image.Height; ++i)
	{
		image.Pixels[i] = colour;
	}
}

// A 3 x 3-cell grid drawn 32 pixels to a cell, cell (10, 10) at the top left under both drivers.
class Direct3DTerrainCompareTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		InitLookupTables();
		std::memset(TerrainHeights, 0, sizeof(TerrainHeights));
		std::memset(WaterLayer, 0, sizeof(WaterLayer));
		std::memset(TerrainTiles, 0, sizeof(TerrainTiles));
		std::memset(CellWords, 0, sizeof(CellWords));
		SetVisibleRange(TerrainFirst, TerrainLast, TerrainFirst, TerrainLast);
		level.description.landKind = 0;
		LevelTable[0] = &level;
		CurrentLevel = &level;
		player.ownBit = 1;
		levelPlayer.player = &player;
		controller.localPlayer = &levelPlayer;
		GameController = &controller;
		InstallControllerLocalPlayer();
		tiles = CreateTexture(64, 64, 2, 0, "tiles");
		FillTerrainImage(tiles->Images[0], 0xFF00FF00u);
		FillTerrainImage(tiles->Images[1], 0xFFFF0000u);
		TerrainTileTexture = tiles;
		decal = CreateTexture(64, 64, 1, 0, "decal");
		FillTerrainImage(decal->Images[0], 0xFFFFFFFFu);
	}

	void TearDown() override
	{
		Direct3DFixture::TearDown();
		TerrainTileTexture = nullptr;
		ReleaseTexture(tiles);
		ReleaseTexture(decal);
		GameController = nullptr;
		LevelTable[0] = nullptr;
		CurrentLevel = nullptr;
		SetVisibleRange(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
	}

	// The grid prepared afresh for the running driver: its y direction, colour units and unprojected corners.
	static void PrepareGrid()
	{
		CCurrentView& view = CurrentView;
		view.ViewMatrix.SetIdentity();
		view.ViewMatrix.m[0][0] = 1.0f;
		view.ViewMatrix.m[2][1] = 0.0f;
		view.ViewMatrix.m[2][2] = 0.0f;
		view.ViewMatrix.m[3][0] = -10.0f;
		view.ViewMatrix.m[3][2] = 0.5f;
		view.DepthScale = 16.0f;
		view.CurrentViewRecord.CenterX = 16.0f;
		// World y runs down the screen: OpenGL row 95 - 32 (y - 10) from the bottom is Direct3D row 32 (y - 10) - 1.
		view.ViewMatrix.m[1][1] = OpenGLRunning() ? -1.0f : 1.0f;
		view.ViewMatrix.m[3][1] = OpenGLRunning() ? 13.0f : -10.0f;
		view.CurrentViewRecord.CenterY = OpenGLRunning() ? 0.0f : -1.0f;
		for (i32 y = TerrainFirst; y <= TerrainLast; ++y)
		{
			for (i32 x = TerrainFirst; x <= TerrainLast; ++x)
			{
				CellVisibility[x * 256 + y] = 3;
				const i32 i = (y - TerrainFirst) * (TerrainLast - TerrainFirst + 1) + (x - TerrainFirst);
				CTerrainVertex& v = TerrainVertices[i];
				v = CTerrainVertex{};
				v.Shade = ColorScale * (x == 12 && y == 12 ? 0.75f : 1.0f);
				v.Fog = 255.0f;
				TerrainColor[i] = CTerrainColor{1.0f, 1.0f, 1.0f};
			}
		}
	}

	CLevelMap level;
	CPlayer player;
	CLevelPlayer levelPlayer;
	CGameController controller;
	CTexture* tiles = nullptr;
	CTexture* decal = nullptr;
};
} // namespace

TEST_F(Direct3DTerrainCompareTest, MeshWithDecals)
{
	TerrainTiles[11 * 256 + 11] = 1 | (2 << 9); // the middle cell shows tile 1, turned by half a turn
	TerrainTiles[10 * 256 + 12] = 0x8000;       // a cell split along its other diagonal
	ExpectSame(
		[&]
		{
			ClearFrame(0, 0, 0);
			PrepareGrid();
			EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 1);
			SelectTexture(decal, 0, FullDetail);
			CRenderDriver::SetDepthTest(0);
			const float orange[4] = {C(255), C(128), 0.0f, C(255)};
			CRenderDriver::DrawTerrainDecalColored(10, 10, 12, 11, 10.0f, 10.0f, 0, 0, 0, 1, 1, orange, 0);
			CRenderDriver::DrawTerrainDecalShaded(12, 12, 20, 20, 0, 0, 0, 0, 0, 1, 1, C(255), 0);
			CRenderDriver::SetDepthTest(1);
		});
}

TEST_F(Direct3DTerrainCompareTest, DecalOfNoExtentDrawsNothing)
{
	// Fault mended: a10 = a8 (or a11 = a9) divided by zero into the texture coordinates; such a decal draws nothing.
	ASSERT_EQ(StartDirect3DTest(), 1);
	ClearFrame(0, 0, 0);
	PrepareGrid();
	ASSERT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 1);
	const CFrame before = ReadFrame();
	SelectTexture(decal, 0, FullDetail);
	TrianglesDrawn = 0;
	const float orange[4] = {255.0f, 128.0f, 0.0f, 255.0f};
	CRenderDriver::DrawTerrainDecalColored(10, 10, 13, 13, 10.0f, 10.0f, 0, 0.5f, 0, 0.5f, 1, orange, 0);
	CRenderDriver::DrawTerrainDecal(10, 10, 13, 13, 10.0f, 10.0f, 0, 0, 0.25f, 1, 0.25f);
	EXPECT_EQ(TrianglesDrawn, 0);
	EXPECT_EQ(CompareFrames(before, ReadFrame(), 0), "");
	// The same decal with an extent covers its cells.
	CRenderDriver::DrawTerrainDecalColored(10, 10, 13, 13, 10.0f, 10.0f, 0, 0, 0, 1, 1, orange, 0);
	EXPECT_EQ(TrianglesDrawn, 18);
	(void)CRenderDriver::EndFrame(0);
}

TEST_F(Direct3DTerrainCompareTest, GlideMeshWithDecalsMatchesOpenGL)
{
	TerrainTiles[11 * 256 + 11] = 1 | (2 << 9);
	TerrainTiles[10 * 256 + 12] = 0x8000;
	EXPECT_EQ(CompareWithGlide(
				  [&]
				  {
					  ClearFrame(0, 0, 0);
					  PrepareGrid();
					  EXPECT_EQ(CRenderDriver::DrawTerrainMesh(1, 0, 0, 0), 1);
					  SelectTexture(decal, 0, FullDetail);
					  CRenderDriver::SetDepthTest(0);
					  const float orange[4] = {C(255), C(128), 0.0f, C(255)};
					  CRenderDriver::DrawTerrainDecalColored(10, 10, 12, 11, 10.0f, 10.0f, 0, 0, 0, 1, 1, orange, 0);
					  CRenderDriver::DrawTerrainDecalShaded(12, 12, 20, 20, 0, 0, 0, 0, 0, 1, 1, C(255), 0);
					  CRenderDriver::SetDepthTest(1);
				  }),
			  "");
}
