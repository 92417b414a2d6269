// What the frame draws over the views and the GUI: player banners taken from (peers') images, the layered mouse
// cursor and its animation, the compass, and model previews that borrow the view and give it back.
#include "ModelTestSupport.h"
#include "app/Session.h"
#include "base/CountedString.h"
#include "engine/frame/Cursor.h"
#include "engine/frame/ModelPreview.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/TexelCalibration.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/model/Model.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "render/Direct3DFixture.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"

#include <cmath>
#include <vector>

namespace
{
class CPreviewFollowed : public CSharedObject
{
public:
	u32 GetTypeId() const override { return 0; }
};

/** A 32-bit texture of one @p width x @p height image under @p name whose texel i is @p base + i. */
CTexture* PeerImage(const char* name, u32 width, u32 height, u32 base)
{
	CTexture* texture = CreateTexture(width, height, 1, 0, name);
	CTextureImage& image = texture->Images[0];
	for (u32 i = 0; i < width * height; ++i)
	{
		image.Pixels[i] = base + i;
	}
	return texture;
}

class FrameOverlayTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		BannerAtlas = CreateTexture(32, 32, 16, 0, "Textures\\Banner.tex");
		BannerAtlas->SetFrameCounts(1, 16, 1);
	}

	void TearDown() override
	{
		(void)ReleaseTexture(BannerAtlas);
		BannerAtlas = nullptr;
		if (CursorAtlas != nullptr)
		{
			(void)ReleaseTexture(CursorAtlas);
			CursorAtlas = nullptr;
		}
		SetCursorSource(CCursorSource{});
		Direct3DFixture::TearDown();
	}

	static const u32* Banner(i32 slot) { return BannerAtlas->Images[BannerAtlas->ImageIndex(slot << 12)].Pixels; }
};

TEST_F(FrameOverlayTest, BannerFromAPeerMustBeA32BitImageOfAtLeast32By32)
{
	struct SCase
	{
		const char* what;
		u32 width, height, format;
		i32 slot;
		i32 copied;
	};
	const SCase cases[] = {
		{"a banner", 32, 32, TexelFormatRgba, 3, 1},
		{"a larger image gives its top-left corner", 64, 40, TexelFormatRgba, 4, 1},
		{"too small: its 256 texels would be read as 1,024", 16, 16, TexelFormatRgba, 5, 0},
		{"too narrow", 31, 64, TexelFormatRgba, 5, 0},
		{"not 32-bit texels", 32, 32, TexelFormatByte, 5, 0},
		{"a slot outside the atlas", 32, 32, TexelFormatRgba, 16, 0},
		{"a negative slot", 32, 32, TexelFormatRgba, -1, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CTexture* peer = PeerImage("Cache\\PeerBanner.tex", c.width, c.height, 0x10000);
		peer->Images[0].Format = c.format;
		for (i32 slot = 0; slot < 16; ++slot)
		{
			BannerAtlas->Images[slot].Fill(0xAB);
		}
		EXPECT_EQ(SetBannerImage(CCountedString("Cache\\PeerBanner.tex"), c.slot), c.copied);
		EXPECT_EQ(peer->RefCount, 1) << "the banner's own reference is given back";
		EXPECT_EQ(peer->WriteCount, 0);
		for (i32 slot = 0; slot < 16; ++slot)
		{
			const u32* texels = Banner(slot);
			for (u32 row = 0; row < 32; ++row)
			{
				for (u32 column = 0; column < 32; ++column)
				{
					const u32 wanted = c.copied && slot == c.slot ? 0x10000 + row * c.width + column : 0xABu;
					ASSERT_EQ(texels[row * 32 + column], wanted) << "slot " << slot << " row " << row;
				}
			}
		}
		(void)ReleaseTexture(peer);
	}
}

TEST_F(FrameOverlayTest, PlayersWithoutASideKeepTheirBannerAndRemovingOneClearsOnlyIt)
{
	for (i32 slot = 0; slot < 16; ++slot)
	{
		BannerAtlas->Images[slot].Fill(0x55);
	}
	CPlayer player;
	player.ownBit = 1 << 5;
	player.race = 0;
	LoadPlayerBanner(&player);
	EXPECT_EQ(Banner(5)[0], 0x55u);
	ClearPlayerBanner(&player);
	for (i32 slot = 0; slot < 16; ++slot)
	{
		EXPECT_EQ(Banner(slot)[1023], slot == 5 ? 0u : 0x55u) << slot;
	}
}

// Records what the cursor draws: the image bound before each pair of triangles, and the triangles' corners and
// texture coordinates.
struct SCursorQuad
{
	CTextureImage* image;
	float x1, y1, x2, y2, u1, v1, u2, v2;
};
std::vector<SCursorQuad> CursorQuads;
CTextureImage* BoundImage = nullptr;
i32 TriangleHalf = 0;

void RecordBind(CTextureImage* image)
{
	BoundImage = image;
}

void RecordCursorTriangle(const float* p1, const float*, float u1, float v1, float, const float* p2, const float*,
						  float, float, float, const float* p3, const float*, float u3, float v3, float)
{
	if (TriangleHalf++ % 2 == 0)
	{
		CursorQuads.push_back({BoundImage, p1[0], p1[1], p3[0], p3[1], u1, v1, u3, v3});
	}
	(void)p2;
}

u32 CursorCodeNow = 0;
u32 CursorClockNow = 0;

TEST_F(FrameOverlayTest, CursorLayersAndTheirAnimation)
{
	StartOpenGLTest();
	CursorAtlas = CreateTexture(32, 32, 8, 0, "Interface\\TestCursors.tex");
	CursorAtlas->SetFrameCounts(8, 1, 1);
	// Image 3 plays once, four frames of two main-loop frames each; image 5's hot spot is its centre.
	CursorAtlas->Images[3].ExtraWords[3] = 2;
	CursorAtlas->Images[5].ExtraWords[0] = 16;
	CursorAtlas->Images[5].ExtraWords[1] = 16;
	CCursorSource source;
	source.currentCode = [] { return CursorCodeNow; };
	source.animationClock = [] { return CursorClockNow; };
	SetCursorSource(source);
	auto* const savedBind = CRenderDriver::BindTexture;
	auto* const savedTriangle = CRenderDriver::DrawTriangleFog;
	CRenderDriver::BindTexture = RecordBind;
	CRenderDriver::DrawTriangleFog = RecordCursorTriangle;
	PointerX = 40 * 8;
	PointerY = 30 * 8;

	struct SCase
	{
		u32 code;
		std::vector<i32> images;
	};
	const SCase layers[] = {
		{0x00000005, {5}}, {0x00000105, {5, 1}}, {0x00020105, {5, 1, 2}}, {0x03000005, {5, 3}}, {0x00000000, {0}},
	};
	for (const SCase& c : layers)
	{
		CursorQuads.clear();
		CursorCodeNow = c.code;
		DrawCursor(nullptr);
		ASSERT_EQ(CursorQuads.size(), c.images.size()) << std::hex << c.code;
		for (size_t i = 0; i < c.images.size(); ++i)
		{
			EXPECT_EQ(CursorQuads[i].image, &CursorAtlas->Images[c.images[i]]) << std::hex << c.code << " layer " << i;
		}
	}

	// The size: a tenth of the driver's x scale, half the screen width (32 pixels at 640, 6.4 here), with the hot spot
	// on the pointer, on OpenGL's upward y.
	CursorQuads.clear();
	CursorCodeNow = 5;
	DrawCursor(nullptr);
	ASSERT_EQ(CursorQuads.size(), 1u);
	EXPECT_FLOAT_EQ(CursorQuads[0].x1, 36.0f) << "40 - 16 x 6.4 / 32, truncated";
	EXPECT_FLOAT_EQ(CursorQuads[0].x2, 43.0f);
	EXPECT_FLOAT_EQ(PickPoint[1], static_cast<float>(Height - 30));

	// The one-shot layer: frames 0, 0, 1, 1, 2, 2, 3, 3 (the 2 x 2 quarters of its image), then nothing.
	CursorCodeNow = 0x03000005;
	const i32 frames[10] = {0, 0, 1, 1, 2, 2, 3, 3, -1, -1};
	for (u32 clock = 0; clock < 10; ++clock)
	{
		CursorQuads.clear();
		CursorClockNow = clock;
		DrawCursor(nullptr);
		if (frames[clock] < 0)
		{
			EXPECT_EQ(CursorQuads.size(), 1u) << "clock " << clock;
			continue;
		}
		ASSERT_EQ(CursorQuads.size(), 2u) << "clock " << clock;
		const SCursorQuad& q = CursorQuads[1];
		EXPECT_FLOAT_EQ(q.u1, (frames[clock] & 1) * 0.5f) << "clock " << clock;
		EXPECT_FLOAT_EQ(q.v1, (frames[clock] >> 1) * 0.5f) << "clock " << clock;
	}
	// The calibration's texel offsets (either way by about a texel) keep each frame's texture coordinates inside that
	// frame: a right or bottom edge pushed into the next frame drew its arrow's outline as a dark line beside the
	// cursor.
	CursorCodeNow = 5;
	for (const float offset : {1025.0f / 65536.0f, -1023.0f / 65536.0f})
	{
		GraphS1 = GraphS2 = offset;
		CursorQuads.clear();
		DrawCursor(nullptr);
		ASSERT_EQ(CursorQuads.size(), 1u);
		const SCursorQuad& q = CursorQuads[0];
		EXPECT_GE(q.u1, 0.0f) << offset;
		EXPECT_LE(q.u2, 0.5f) << offset;
		EXPECT_GE(q.v1, 0.0f) << offset;
		EXPECT_LE(q.v2, 0.5f) << offset;
		EXPECT_GT(q.u2 - q.u1, 0.45f) << "the frame itself is drawn whole";
	}
	GraphS1 = GraphS2 = 0.0f;

	// Kind 1 steps 0, 1, 2, 3, 2, 1 and plays through step 6.
	const i32 steps[8] = {0, 1, 2, 3, 2, 1, 0, -1};
	for (i32 n = 0; n < 8; ++n)
	{
		EXPECT_EQ(CursorAnimationFrame(n, 1, true), steps[n]) << n;
	}
	EXPECT_EQ(CursorAnimationFrame(13, 1, false), 1) << "a looping image goes on";

	CRenderDriver::BindTexture = savedBind;
	CRenderDriver::DrawTriangleFog = savedTriangle;
	PointerX = PointerY = 0;
}

TEST_F(FrameOverlayTest, PreviewReleasesTheFollowOfTheViewItBorrowsAndGivesTheViewBack)
{
	StartOpenGLTest();
	CModelPart chassis;
	CPreviewModels models;
	const i32 rect[4] = {10, 10, 60, 50};
	EXPECT_EQ(DrawModelPreview(models, rect, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0), 1)
		<< "no chassis: nothing to draw";

	CPreviewFollowed* followed = new CPreviewFollowed;
	CurrentView.CurrentCamera.SetFollow(followed);
	ASSERT_EQ(followed->refCount, 2);
	CurrentView.SelectedView = -1;
	models.Chassis = &chassis;
	EXPECT_EQ(DrawModelPreview(models, rect, 2.0f, 0.0f, 1.0f, 0.3f, 0.0f, 0.0f, 0.0f, 0.0f, 2), 0);
	EXPECT_EQ(CurrentView.CurrentCamera.Follow, nullptr);
	EXPECT_EQ(followed->refCount, 1) << "the current camera's reference was dropped, not lost";
	EXPECT_EQ(CurrentView.SelectedView, -1);
	EXPECT_FLOAT_EQ(CurrentView.CurrentCamera.Scale, 1.0f / 20.0f);
	EXPECT_EQ(AnimationTime, 2u << 12);
	EndModelPreview();
	EXPECT_EQ(CurrentView.SelectedView, -1) << "a preview in the front end leaves no view selected";
	EXPECT_EQ(DeferredTriangleCount, 0);
	followed->Release();
	CurrentView.CurrentCamera = CCamera();
}

// The compass: a red ring under a needle whose upper half is green (its lower half clear).
CTexture* CompassTexture = nullptr;
float CompassTilt = 0.0f;
i32 CompassDirection = 0;

void DrawCompass()
{
	Direct3DFixture::ClearFrame(0, 0, 0);
	CurrentView.CurrentCamera.PlacedTilt = CompassTilt;
	CRenderDriver::SetBlendAlpha();
	DrawRotatedPicture(32.0f, 16.0f, 96.0f, 80.0f, CompassDirection, CompassTexture);
	CRenderDriver::SetBlendNone();
}

TEST_F(FrameOverlayTest, CompassRingFlattensWithTheTiltAndTheNeedleTurns)
{
	CompassTexture = CreateTexture(32, 32, 2, 0x80, nullptr);
	CompassTexture->SetFrameCounts(2, 1, 1);
	CompassTexture->Images[0].Fill(0xFF0000FFu);
	CTextureImage& needle = CompassTexture->Images[1];
	for (u32 i = 0; i < 32 * 32; ++i)
	{
		needle.Pixels[i] = i < 16 * 32 ? 0xFF00FF00u : 0x00000000u;
	}
	struct SCase
	{
		const char* what;
		float tilt;
		i32 direction;
		i32 greenX, greenY; ///< a pixel of the needle's green half
		i32 redX, redY;     ///< a pixel of the ring outside it
		i32 blackX, blackY; ///< a pixel outside the ring
	};
	const SCase cases[] = {
		{"looking straight down: the full square", 0.0f, 0, 64, 24, 64, 72, 20, 48},
		{"at a tilt of 60 degrees: half as high", std::acos(0.5f), 0, 64, 36, 64, 60, 64, 24},
		{"a quarter turn: the green half at a side", 0.0f, 64, -1, -1, -1, -1, 20, 48},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		CompassTilt = c.tilt;
		CompassDirection = c.direction;
		CFrame openGl;
		CFrame direct3D;
		DrawWithBoth(DrawCompass, openGl, direct3D);
		EXPECT_EQ(CompareFrames(openGl, direct3D, 2, Width * (Height - 1) / 4), "") << "upright on both drivers";
		if (c.greenX >= 0)
		{
			EXPECT_EQ(openGl.At(c.greenX, c.greenY) & 0xF0F0F0, 0x00F000u);
			EXPECT_EQ(openGl.At(c.redX, c.redY) & 0xF0F0F0, 0x0000F0u);
		}
		else
		{
			// Green on one side, the ring's red on the other.
			const u32 left = openGl.At(44, 48) & 0xF0F0F0;
			const u32 right = openGl.At(84, 48) & 0xF0F0F0;
			EXPECT_TRUE((left == 0x00F000u && right == 0x0000F0u) || (left == 0x0000F0u && right == 0x00F000u))
				<< std::hex << left << " " << right;
		}
		EXPECT_EQ(openGl.At(c.blackX, c.blackY), 0u);
	}
	(void)ReleaseTexture(CompassTexture);
	CompassTexture = nullptr;
	CurrentView.CurrentCamera = CCamera();
}

TEST_F(FrameOverlayTest, PlacementTestShowsSingleDotsWithTheCalibratedOffsets)
{
	StartOpenGLTest();
	CalibrationPending = 1;
	CalibrateTexelAlignment();
	ClearFrame(0, 0, 0);
	DrawPlacementTest();
	u32 read[40 * 40] = {};
	CRenderDriver::ReadScreenRect(0, 0, 39, 39, read);
	(void)CRenderDriver::EndFrame(0);
	for (i32 row = 0; row < 32; ++row)
	{
		for (i32 column = 0; column < 32; ++column)
		{
			const u32 seen = read[row * 40 + column] & 0xFFFFFF;
			const bool dot = (row & 1) != 0 && (column & 1) != 0;
			ASSERT_EQ(seen, dot ? 0xFEFEFEu : 0u) << "row " << row << " column " << column;
		}
	}
	EXPECT_EQ(read[36 * 40 + 36] & 0xFFFFFF, 0xFEFE00u) << "the backdrop around the squares";
	GraphX1 = GraphX2 = GraphS1 = GraphS2 = 0.0f;
	CalibrationPending = 1;
}

TEST_F(FrameOverlayTest, SideBannerComesFromTheSidesFile)
{
	// The file's texture is listed already, as the game's first use would leave it.
	CTexture* side = PeerImage("Textures\\BannerRIR.tex", 32, 32, 0x200);
	CPlayer player;
	player.ownBit = 1 << 9;
	player.race = 1;
	LoadPlayerBanner(&player);
	EXPECT_EQ(Banner(9)[0], 0x200u);
	EXPECT_EQ(Banner(9)[1023], 0x200u + 1023);
	EXPECT_EQ(side->RefCount, 1);
	(void)ReleaseTexture(side);
}

// A box of one cell with a red top, standing on its origin.
const char* const PreviewBoxText = R"(Box
Materials 1
{
Texture PreviewRed.tex
}
Object Box
{
VertexList 8
{
Vertex -0.5,0.5,0
Vertex 0.5,0.5,0
Vertex 0.5,-0.5,0
Vertex -0.5,-0.5,0
Vertex -0.5,0.5,0.6
Vertex 0.5,0.5,0.6
Vertex 0.5,-0.5,0.6
Vertex -0.5,-0.5,0.6
}
NormalList 1
{
Normal 0,0,1
}
FaceList 4
{
Face 4,5,6,0,0,0,0
Face 4,6,7,0,0,0,0
Face 4,6,5,0,0,0,0
Face 4,7,6,0,0,0,0
}
}
)";

TEST_F(FrameOverlayTest, PreviewDrawsTheModelInsideItsRectangleAndPicksIt)
{
	StartOpenGLTest();
	CTexture* red = CreateTexture(8, 8, 1, 0, "Textures\\PreviewRed.tex");
	red->Images[0].Fill(0xFF0000FFu);
	CModelPart* box = ModelFromText(PreviewBoxText, "PreviewBox");
	ASSERT_NE(box, nullptr);
	CPreviewModels models;
	models.Chassis = box;
	SetPreviewLight(0x00FFFFFF, 0x00000000, 0.0f, 0.0f, 1.0f);
	const i32 rect[4] = {64, 16, 120, 72};
	struct SCase
	{
		const char* what;
		float pickX, pickY;
		i32 picked;
	};
	const SCase cases[] = {
		// OpenGL's y points up; off the diagonal where the top's two triangles meet.
		{"the pointer on the model", 96.0f, 60.0f, 1},
		{"the pointer beside it", 20.0f, 20.0f, 0},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		PickPoint[0] = c.pickX;
		PickPoint[1] = c.pickY;
		ClearFrame(0, 0, 0);
		EXPECT_EQ(DrawModelPreview(models, rect, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0), c.picked);
		EndModelPreview();
		const CFrame frame = ReadFrame();
		(void)CRenderDriver::EndFrame(0);
		i32 inside = 0;
		i32 outside = 0;
		for (i32 y = 0; y < Height - 1; ++y)
		{
			for (i32 x = 0; x < Width; ++x)
			{
				const bool drawn = (frame.At(x, y) & 0xF0) == 0xF0;
				const bool within = x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
				(within ? inside : outside) += drawn ? 1 : 0;
			}
		}
		EXPECT_GT(inside, 100) << "the red top seen from above";
		EXPECT_EQ(outside, 0) << "nothing beside the preview's rectangle";
		EXPECT_EQ(frame.At(92, 44) & 0xF0F0F0, 0x0000F0u) << "the rectangle's centre shows the model";
	}
	(void)ReleaseModel(box);
	(void)ReleaseTexture(red);
	CurrentView.CurrentCamera = CCamera();
}

// The cursor as the frame draws it: over everything, its layers blended, left out while the picture is frozen.
TEST_F(FrameOverlayTest, FrameDrawsTheLayeredCursorAtThePointer)
{
	(void)ReleaseTexture(BannerAtlas); // the renderer makes its own
	BannerAtlas = nullptr;
	ClearRenderDevices();
	EnumerateRenderDevices(window);
	ASSERT_GE(RenderDevices.count, 1);
	const i32 index = RenderDevices.count - 1;
	CRenderDevice* device = RenderDevices[index];
	ASSERT_EQ(device->Kind, eDeviceOpenGL);
	device->SetSelectedMode(device->Modes);
	StartRenderer(index, window);
	ASSERT_EQ(DriverRunning, 1);
	const int savedMode = GameMode;
	GameMode = eModeFrontEnd;

	// Image 0 opaque green; image 1's first frame (its top-left quarter) red on its left half, clear on its right.
	CTexture* cursors = CreateTexture(32, 32, 2, 0x80, "Interface\\FrameCursors.tex");
	cursors->SetFrameCounts(2, 1, 1);
	cursors->Images[0].Fill(0xFF00FF00u);
	for (u32 i = 0; i < 32 * 32; ++i)
	{
		cursors->Images[1].Pixels[i] = (i % 32) < 8 ? 0xFF0000FFu : 0x00000000u;
	}
	ASSERT_EQ(SetCursorTexture("Interface\\FrameCursors.tex"), 1);
	(void)ReleaseTexture(cursors);
	CCursorSource source;
	source.currentCode = [] { return 0x0100u; };
	SetCursorSource(source);
	GraphCursorSize = 32;
	PointerX = 200 * 8;
	PointerY = 150 * 8;

	const auto pixel = [](i32 x, i32 y)
	{
		u32 p = 0;
		CRenderDriver::ReadScreenRect(x, y, x, y, &p);
		return p & 0xF0F0F0;
	};
	RenderWorld(0);
	// The hot spot (0, 0) puts the pointer at the image's top-left corner.
	EXPECT_EQ(pixel(205, 165), 0x0000F0u) << "the upper layer's red half";
	EXPECT_EQ(pixel(225, 165), 0x00F000u) << "the lower layer through the clear half";
	EXPECT_EQ(pixel(195, 165), 0u);
	EXPECT_EQ(pixel(205, 145), 0u);

	ShowDialogOverFrozenView(1, nullptr);
	const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
	ASSERT_EQ(CRenderDriver::BeginFrame(black, 1), 1);
	(void)CRenderDriver::EndFrame(1);
	RenderWorld(0);
	EXPECT_EQ(pixel(205, 165), 0u) << "no cursor over a frozen picture";
	ShowDialogOverFrozenView(0, nullptr);

	GraphCursorSize = 0;
	PointerX = PointerY = 0;
	GameMode = savedMode;
	StopRenderer();
	ClearRenderDevices();
}
} // namespace
