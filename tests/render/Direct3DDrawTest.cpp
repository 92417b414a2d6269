// The Direct3D back end on its own: start values, the slots' conversions, textures and lost surfaces, gamma, a device
// without depth formats, a device that is gone, full screen and back, read-back at every colour depth, and the two
// transform variants of its own.
#include "Direct3DFixture.h"
#include "engine/mesh/MeshNode.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "platform/D3dInternal.h"
#include "platform/Registry.h"
#include "render/Matrix.h"
#include "render/SceneLight.h"
#include "render/ScreenVertex.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/direct3d/Direct3DSlots.h"

#include <chrono>
#include <limits>
#include <string>

namespace
{
// The driver already runs when a test body begins. A test that needs other start conditions sets
// its hook or arguments and calls StartDirect3DTest again, which replaces the running driver.
class Direct3DDrawTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		ASSERT_EQ(StartDirect3DTest(), 1);
	}

	static u32 Pixel(i32 x, i32 y)
	{
		// ReadScreenRect takes inclusive corners, so the same point given twice reads one texel
		// into one u32. The mask drops the top byte, leaving the three colour bytes that Rgb() is
		// compared with.
		u32 pixel = 0;
		CRenderDriver::ReadScreenRect(x, y, x, y, &pixel);
		return pixel & 0xFFFFFF;
	}
};

const float D3dRed[4] = {255.0f, 0.0f, 0.0f, 255.0f};

// A solid texture of one image with @p levels mip levels of 32-bit texels.
CTexture* SolidTexture(u32 size, u32 levels, u32 colour)
{
	// CreateTexture lays out a single image, so its pixel store is swapped below for one long
	// enough to hold the whole mip chain, stored level after level.
	CTexture* texture = CreateTexture(size, size, 1, 0, nullptr);
	CTextureImage& image = texture->Images[0];
	u32 texels = 0;
	// Each level has half the side of the one before: 256 with 9 levels gives 65536 + 16384 + ...
	// + 1 = 87381 texels. Levels past the 1 x 1 one would add nothing, as s has reached 0.
	for (u32 level = 0, s = size; level < levels; ++level, s /= 2)
	{
		texels += s * s;
	}
	FreeMemory(image.Pixels);
	image.Pixels = static_cast<u32*>(AllocZeroed(texels * sizeof(u32)));
	// Both counts have to describe the new buffer, since it no longer has the size that
	// CreateTexture recorded.
	image.TexelCount = texels;
	image.LevelCount = levels;
	for (u32 i = 0; i < texels; ++i)
	{
		image.Pixels[i] = colour;
	}
	texture->UpdateStatus();
	return texture;
}

// An image without a card copy yields an all-zero description, so a size check in the caller fails
// cleanly instead of going through a null pointer. The surface stays owned by the image and is not
// released here.
DDSURFACEDESC2 ResidentSurface(CTextureImage& image)
{
	DDSURFACEDESC2 desc = {};
	auto* surface = static_cast<IDirectDrawSurface4*>(image.DriverRefs[0]);
	if (surface != nullptr)
	{
		(void)surface->GetSurfaceDesc(&desc);
	}
	return desc;
}
} // namespace

TEST_F(Direct3DDrawTest, StartSetsTheSharedValues)
{
	EXPECT_EQ(DriverRunning, 1);
	EXPECT_EQ(ScreenWidth, Width);
	EXPECT_EQ(ScreenHeight, Height);
	EXPECT_EQ(ColorScale, 255.0f);
	EXPECT_EQ(TexCoordScale, 1.0f);
	EXPECT_EQ(PickWinding, 1);
	EXPECT_LT(ScreenScaleY, 0.0f) << "y grows downward";
	EXPECT_EQ(ScreenHalfHeight, Height / 2.0f);
	EXPECT_EQ(CRenderDriver::HasFogCoordinates(), 1);
	EXPECT_EQ(AdditiveBlendAvailable, 1);
	EXPECT_EQ(DepthAlwaysAvailable, 1);
	EXPECT_EQ(CRenderDriver::TransformVertices, CRenderDriver::TransformVerticesX87);
	// These two slots stay null under this driver, so code shared between drivers has to test them
	// before calling.
	EXPECT_EQ(CRenderDriver::SetBlendModulate, nullptr);
	EXPECT_EQ(CRenderDriver::EnablePassThrough, nullptr);
	EXPECT_NE(DepthBuffer, nullptr);
	u32 value = 0;
	// The values are asked of the device itself, which shows that the start really applied them.
	ASSERT_EQ(Device3D->GetRenderState(D3DRENDERSTATE_ZFUNC, &value), D3D_OK);
	EXPECT_EQ(value, D3DCMP_LESSEQUAL);
	ASSERT_EQ(Device3D->GetTextureStageState(0, D3DTSS_MIPFILTER, &value), D3D_OK);
	EXPECT_EQ(value, D3DTFP_LINEAR);
}

TEST_F(Direct3DDrawTest, SoftwareDeviceKeepsItsBuffersInSystemMemory)
{
	struct CCase
	{
		bool hardware;
		u32 memory;
	};
	// Only the system memory bit is compared, so the expected value is either 0 or the flag
	// itself. The back buffer and the depth buffer must agree, and the cleared pixel then shows
	// that the device can render into them.
	for (const CCase& k : {CCase{true, 0u}, CCase{false, DDSCAPS_SYSTEMMEMORY}})
	{
		ASSERT_EQ(StartDirect3DTest(32, false, k.hardware), 1) << k.hardware;
		EXPECT_EQ(HardwareDevice, k.hardware ? 1 : 0);
		DDSCAPS2 caps = {};
		ASSERT_EQ(BackBuffer->GetCaps(&caps), DD_OK);
		EXPECT_EQ(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, k.memory) << k.hardware;
		ASSERT_EQ(DepthBuffer->GetCaps(&caps), DD_OK);
		EXPECT_EQ(caps.dwCaps & DDSCAPS_SYSTEMMEMORY, k.memory) << k.hardware;
		ClearFrame(0, 0, 255);
		EXPECT_EQ(Pixel(3, 3), Rgb(0, 0, 255)) << k.hardware;
		(void)CRenderDriver::EndFrame(1);
	}
}

TEST_F(Direct3DDrawTest, TrianglePositionsAreTruncatedAndRejectedOutsideTheGuardRange)
{
	ClearFrame(0, 0, 0);
	// x = 12.9 is drawn from column 12: the device takes whole pixels.
	{
		// Truncation moves the left edge to column 12 and the right one to 40. Rounding would
		// start at column 13 and leave the pixel at (12, 15) black.
		const float a[3] = {12.9f, 10.0f, 0.5f};
		const float b[3] = {40.9f, 10.0f, 0.5f};
		const float c[3] = {12.9f, 40.0f, 0.5f};
		CRenderDriver::DrawTriangle(a, D3dRed, 0, 0, b, D3dRed, 0, 0, c, D3dRed, 0, 0);
	}
	EXPECT_EQ(Pixel(12, 15), Rgb(255, 0, 0));
	EXPECT_EQ(Pixel(11, 15), Rgb(0, 0, 0));

	struct CCase
	{
		float x, y, z;
		bool drawn;
	};
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// The limits themselves are accepted: 2000 for a position and 1 for depth. NaN compares false
	// with everything, so a check that only asked whether a value is too large or too small would
	// let it through.
	const CCase cases[] = {
		{2000.0f, 0.0f, 0.5f, true}, {2000.5f, 0.0f, 0.5f, false},  {0.0f, 2000.01f, 0.5f, false},
		{0.0f, 0.0f, 1.0f, true},    {0.0f, 0.0f, -0.0001f, false}, {nan, 0.0f, 0.5f, false},
	};
	for (const CCase& k : cases)
	{
		// Every call counts as submitted, even a rejected one; only a triangle that passes the
		// range check counts as drawn.
		TrianglesSubmitted = 0;
		TrianglesDrawn = 0;
		const float a[3] = {k.x, k.y, k.z};
		const float b[3] = {10.0f, 0.0f, 0.5f};
		const float c[3] = {0.0f, 10.0f, 0.5f};
		// The vertex under test goes last, so a check that stopped after the first or second
		// vertex would be noticed.
		CRenderDriver::DrawTriangleRGBAFog(b, D3dRed, 0, 0, 255, c, D3dRed, 0, 0, 255, a, D3dRed, 0, 0, 255);
		EXPECT_EQ(TrianglesSubmitted, 1) << k.x << " " << k.y << " " << k.z;
		EXPECT_EQ(TrianglesDrawn, k.drawn ? 1 : 0) << k.x << " " << k.y << " " << k.z;
	}

	// The culled slots drop (0, 0), (10, 0), (0, 10) and draw it listed the other way round.
	TrianglesDrawn = 0;
	// With y downward the order p0, p1, p2 has the cross product 10 x 10 - 0 x 0 = 100 and is
	// dropped; p0, p2, p1 gives -100 and is drawn.
	const float p0[3] = {0.0f, 0.0f, 0.5f};
	const float p1[3] = {10.0f, 0.0f, 0.5f};
	const float p2[3] = {0.0f, 10.0f, 0.5f};
	CRenderDriver::DrawTriangleFogCulled(p0, D3dRed, 0, 0, 255, p1, D3dRed, 0, 0, 255, p2, D3dRed, 0, 0, 255);
	EXPECT_EQ(TrianglesDrawn, 0);
	CRenderDriver::DrawTriangleFogCulled(p0, D3dRed, 0, 0, 255, p2, D3dRed, 0, 0, 255, p1, D3dRed, 0, 0, 255);
	EXPECT_EQ(TrianglesDrawn, 1);
}

TEST_F(Direct3DDrawTest, ScreenQuadSwapsRedAndBlue)
{
	ClearFrame(0, 0, 0);
	// The arguments run left, right, top, bottom. Right and bottom are exclusive, so the quad
	// covers columns 10 to 29 and rows 5 to 14, and the pixels at 30 and 15 stay black.
	CRenderDriver::DrawScreenQuad(10.0f, 30.0f, 5.0f, 15.0f, 0, 1, 0, 1, 0x800000FFu, 0.5f);
	EXPECT_EQ(TrianglesSubmitted, 2);
	EXPECT_EQ(TrianglesDrawn, 2);
	EXPECT_EQ(Pixel(10, 5), Rgb(255, 0, 0)) << "red in bits 0-7 of the argument is red on the screen";
	EXPECT_EQ(Pixel(29, 14), Rgb(255, 0, 0));
	EXPECT_EQ(Pixel(30, 14), Rgb(0, 0, 0));
	EXPECT_EQ(Pixel(29, 15), Rgb(0, 0, 0));
}

TEST_F(Direct3DDrawTest, HitTestIgnoresFacesSeenFromBehind)
{
	auto* records = reinterpret_cast<CD3DScreenVertex*>(ScreenVertices);
	// Taken in the order 0, 1, 2 these points have the cross product 0 x 0 - 40 x 40 = -1600, the
	// sense that the culled triangle slots draw. The second face reverses it and must not be hit,
	// though the pick point lies inside both.
	const float points[3][2] = {{0, 0}, {0, 40}, {40, 0}};
	for (i32 i = 0; i < 3; ++i)
	{
		records[i] = CD3DScreenVertex{};
		records[i].sx = points[i][0];
		records[i].sy = points[i][1];
	}
	PickPoint[0] = 10.0f;
	PickPoint[1] = 10.0f;
	CFaceList faces;
	faces.Add(CFace{0, 1, 2, 0});
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 1);
	faces[0] = CFace{0, 2, 1, 0};
	EXPECT_EQ(CRenderDriver::HitTestFaces(&faces), 0);
	// The pick point is shared state, so it is moved far off the screen before other tests run.
	PickPoint[0] = PickPoint[1] = -10000.0f;
}

TEST_F(Direct3DDrawTest, TextureFormatChoice)
{
	const DDPIXELFORMAT rgb565 = {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0};
	const DDPIXELFORMAT argb1555 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
	const DDPIXELFORMAT argb4444 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
	const DDPIXELFORMAT argb8888 = {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
	const DDPIXELFORMAT xrgb8888 = {32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0};
	const DDPIXELFORMAT paletted = {32, DDPF_RGB | DDPF_PALETTEINDEXED8, 0, 8, 0, 0, 0, 0};
	// Comparing bytes works because the structure is eight 32-bit fields without padding.
	const auto same = [](const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
	{ return std::memcmp(&a, &b, sizeof(a)) == 0; };
	struct CCase
	{
		u32 trueColour;
		DDPIXELFORMAT opaque, mask, smooth;
	};
	// True colour changes the opaque and the smooth alpha format only; the mask format stays at
	// 1-5-5-5, where one bit of alpha is enough.
	const CCase cases[] = {
		{0, rgb565, argb1555, argb4444},
		{1, xrgb8888, argb1555, argb8888},
	};
	for (const CCase& k : cases)
	{
		SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", k.trueColour);
		// The list is emptied first, so that the choice is made among the six formats below and
		// not among those of the running device.
		TextureFormats.SetSize(0, -1, 1);
		// The order matters: the paletted format comes first and argb8888 stands before xrgb8888,
		// so taking the first entry, or the first of 32 bits, would give a wrong opaque format.
		for (const DDPIXELFORMAT& f : {paletted, rgb565, argb1555, argb4444, argb8888, xrgb8888})
		{
			TextureFormats.Add(f);
		}
		ChooseTextureFormats();
		EXPECT_TRUE(same(OpaqueFormat, k.opaque)) << k.trueColour;
		EXPECT_TRUE(same(MaskAlphaFormat, k.mask)) << k.trueColour;
		EXPECT_TRUE(same(SmoothAlphaFormat, k.smooth)) << k.trueColour;
	}
	// The setting outlives the test and would change the texture formats of later starts.
	SetUserNumber("Graphics\\Direct3D", "UseTrueColorTextures", 0);
}

TEST_F(Direct3DDrawTest, UploadSkipsLevelsByDetailButKeepsThirtyTwoTexels)
{
	struct CCase
	{
		u32 detail;
		u32 width, levels;
	};
	// The levels skipped are 4096 less the detail. 4094 skips two: 256 becomes 64 and 9 levels
	// become 7. 4000 would skip 96, but stops after three, at 32 texels and 6 levels.
	const CCase cases[] = {{4096, 256, 9}, {4094, 64, 7}, {4000, 32, 6}};
	for (const CCase& k : cases)
	{
		CTexture* texture = SolidTexture(256, 9, 0xFF0000FFu);
		CTextureImage& image = texture->Images[0];
		image.UploadDetail = k.detail;
		ASSERT_EQ(CRenderDriver::UploadTexture(&image), 1) << k.detail;
		EXPECT_EQ(image.ResidentDetail, k.detail);
		const DDSURFACEDESC2 desc = ResidentSurface(image);
		EXPECT_EQ(desc.dwWidth, k.width) << k.detail;
		EXPECT_EQ(desc.dwMipMapCount, k.levels) << k.detail;
		EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u) << "the opaque format";
		CRenderDriver::FreeTexture(&image);
		EXPECT_EQ(image.ResidentDetail, 0u);
		EXPECT_EQ(image.DriverRefs[0], nullptr);
		ReleaseTexture(texture);
	}
}

TEST_F(Direct3DDrawTest, OpaqueImageBindsWithBlendingOff)
{
	CTexture* texture = SolidTexture(8, 1, 0xFF00FF00u);
	// Blending is switched on first, so the zero read back below can only come from selecting the
	// opaque texture.
	CRenderDriver::SetBlendAlpha();
	SelectTexture(texture, 0, FullDetail);
	u32 blending = 1;
	ASSERT_EQ(Device3D->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &blending), D3D_OK);
	EXPECT_EQ(blending, 0u);
	ReleaseTexture(texture);
}

TEST_F(Direct3DDrawTest, LostSurfacesAreRestoredAndTexturesReloaded)
{
	CTexture* texture = SolidTexture(8, 1, 0xFF00FF00u);
	ClearFrame(0, 0, 0);
	SelectTexture(texture, 0, FullDetail);
	ASSERT_GE(texture->Images[0].ResidentDetail, 1u);
	(void)CRenderDriver::EndFrame(1);

	// Away from full screen and back: every surface is lost.
	D3dLoseSurfaces();
	EXPECT_EQ(BackBuffer->IsLost(), DDERR_SURFACELOST);
	// Beginning the next frame is what restores the surfaces. Restored memory has lost its
	// contents, so the card copies of textures have to be given up as well.
	ClearFrame(0, 0, 255);
	EXPECT_EQ(BackBuffer->IsLost(), DD_OK);
	EXPECT_EQ(texture->Images[0].ResidentDetail, 0u) << "the restore dropped every card copy";
	EXPECT_EQ(ResidentImages.count, 0);

	// The next use uploads the texture again and the frame is drawn with it.
	const float white[3] = {255.0f, 255.0f, 255.0f};
	SelectTexture(texture, 0, FullDetail);
	EXPECT_GE(texture->Images[0].ResidentDetail, 1u);
	const float a[3] = {0.0f, 0.0f, 0.5f};
	const float b[3] = {100.0f, 0.0f, 0.5f};
	const float c[3] = {0.0f, 80.0f, 0.5f};
	CRenderDriver::DrawTriangle(a, white, 0, 0, b, white, 1, 0, c, white, 0, 1);
	EXPECT_EQ(Pixel(10, 10), Rgb(0, 255, 0));
	// This point lies outside the triangle and still shows the blue of the clear, so the restored
	// back buffer took both the clear and the drawing.
	EXPECT_EQ(Pixel(120, 90), Rgb(0, 0, 255));
	(void)CRenderDriver::EndFrame(1);
	ReleaseTexture(texture);
}

TEST_F(Direct3DDrawTest, DeviceWithoutGammaAndTheRamp)
{
	// The off-screen display refuses a gamma ramp; with the hook no display has one.
	D3dTestHooks.NoGamma = true;
	// SetUp has already started a driver with gamma allowed, so a second start is needed for the
	// hook to take effect.
	ASSERT_EQ(StartDirect3DTest(), 1);
	EXPECT_EQ(GammaAvailable, 0);
	EXPECT_EQ(CRenderDriver::SetGamma(1.2f, 1.2f, 1.2f), 0) << "the primary has no gamma control";

	// Gamma 1 gives the identity ramp, entry i = i x 65535 / 255 truncated; a NaN gamma gives 0.
	DDGAMMARAMP ramp;
	BuildGammaRamp(1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), &ramp);
	for (u32 i = 0; i < 256; ++i)
	{
		// 65535 / 255 is 257 exactly, so entry 128 is 32896. The largest product, 255 x 65535,
		// still fits in 32 bits.
		ASSERT_EQ(ramp.red[i], static_cast<u16>(i * 65535u / 255u)) << i;
	}
	EXPECT_EQ(ramp.red[255], 65535);
	// A gamma above 1 brightens the middle of the ramp.
	EXPECT_GT(ramp.green[128], ramp.red[128]);
	EXPECT_EQ(ramp.blue[128], 0);
}

TEST_F(Direct3DDrawTest, StartFailsWithoutDepthFormatAndLeavesNothingRunning)
{
	D3dTestHooks.NoDepthFormats = true;
	// The driver started by SetUp was running until now, so the null pointers below show that
	// nothing of it remains either.
	EXPECT_EQ(StartDirect3DTest(), 0);
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(Device3D, nullptr);
	EXPECT_EQ(DirectDraw4, nullptr);
}

TEST_F(Direct3DDrawTest, DeviceWithoutAdditiveBlendBlendsByAlpha)
{
	D3dTestHooks.NoAdditiveBlend = true;
	ASSERT_EQ(StartDirect3DTest(), 1);
	EXPECT_EQ(AdditiveBlendAvailable, 0);
	// The additive slot holds the alpha function itself, so callers can go on using the slot
	// without asking whether the device can add.
	EXPECT_EQ(CRenderDriver::SetBlendAdditive, CRenderDriver::SetBlendAlpha);
}

TEST_F(Direct3DDrawTest, FrameEndGivesUpOnADeviceThatIsGone)
{
	// Faults mended: EndScene, the copy to the window and the flip are retried a bounded number of times, not until
	// they succeed.
	const auto start = std::chrono::steady_clock::now();
	ClearFrame(0, 0, 0);
	D3dTestHooks.DeviceGone = true;
	// EndFrame returns 0 after a successful flip too, so LastResult is what tells failure from
	// success.
	EXPECT_EQ(CRenderDriver::EndFrame(1), 0);
	EXPECT_EQ(LastResult, D3DERR_DEVICELOST);
	D3dTestHooks.DeviceGone = false;
	// The failed EndFrame left the scene open. It is closed on the device directly, so that the
	// next ClearFrame can begin a new one.
	ASSERT_EQ(Device3D->EndScene(), D3D_OK);

	// The scene ends, but the surfaces stay lost: neither the copy nor the flip ever succeeds.
	for (i32 fullScreen = 0; fullScreen < 2; ++fullScreen)
	{
		// Setting the flag by hand leads EndFrame to the window copy first and to the flip second,
		// without a change of display mode.
		FullScreenActive = fullScreen;
		ClearFrame(0, 0, 0);
		// The surfaces are lost only after ClearFrame, which would otherwise restore them.
		D3dLoseSurfaces();
		EXPECT_EQ(CRenderDriver::EndFrame(1), 0);
		EXPECT_EQ(LastResult, DDERR_SURFACELOST) << fullScreen;
	}
	FullScreenActive = 0;
	// The limit covers all the failing frames together; an endless retry would hang before
	// reaching this line.
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Direct3DDrawTest, FullScreenAndBackThroughTheWindowLayer)
{
	ASSERT_EQ(StartDirect3DTest(32, true), 1);
	EXPECT_NE(PrimarySurface, nullptr);
	DDSCAPS2 caps = {};
	DDSCAPS2 back = {DDSCAPS_BACKBUFFER, 0, 0, 0};
	IDirectDrawSurface4* attached = nullptr;
	ASSERT_EQ(PrimarySurface->GetAttachedSurface(&back, &attached), DD_OK) << "a flip chain";
	EXPECT_EQ(attached, BackBuffer);
	// GetAttachedSurface adds a reference, which must be given back once the pointers have been
	// compared.
	attached->Release();
	(void)PrimarySurface->GetCaps(&caps);
	EXPECT_NE(caps.dwCaps & DDSCAPS_FLIP, 0u);
	ClearFrame(255, 0, 0);
	EXPECT_EQ(Pixel(5, 5), Rgb(255, 0, 0));
	EXPECT_EQ(CRenderDriver::EndFrame(1), 0);
	EXPECT_EQ(LastResult, DD_OK) << "the flip succeeded";

	// Back to a window: the stop restores the windowed placement, a windowed start sizes the client area.
	ASSERT_EQ(StartDirect3DTest(32, false), 1);
	i32 w = 0;
	i32 h = 0;
	GetWindowClientSize(window, &w, &h);
	EXPECT_EQ(w, Width);
	EXPECT_EQ(h, Height);
	ClearFrame(0, 255, 0);
	EXPECT_EQ(Pixel(5, 5), Rgb(0, 255, 0));
	EXPECT_EQ(CRenderDriver::EndFrame(1), 0);
	EXPECT_EQ(LastResult, DD_OK);
}

TEST_F(Direct3DDrawTest, ReadBackAtEveryColourDepth)
{
	struct CCase
	{
		i32 bits;
		u32 expected;
	};
	// 16 bits: 5-6-5, each channel's top bits at the top of its byte.
	const CCase cases[] = {{16, Rgb(248, 128, 0)}, {24, Rgb(255, 128, 1)}, {32, Rgb(255, 128, 1)}};
	for (const CCase& k : cases)
	{
		// A window renders at the desktop's depth: the other depths are full-screen modes.
		ASSERT_EQ(StartDirect3DTest(k.bits, k.bits != 32), 1) << k.bits;
		// Dithering could give neighbouring pixels different 16-bit values, while the loop below
		// expects one value everywhere.
		CRenderDriver::SetDither(0);
		ClearFrame(255, 128, 1);
		// The filler differs from every expected colour, so a pixel that the read-back leaves
		// unwritten is caught.
		std::vector<u32> pixels(32 * 32, 0xDEADBEEFu);
		CRenderDriver::ReadScreenRect(0, 0, 31, 31, pixels.data());
		for (u32 p : pixels)
		{
			ASSERT_EQ(p, k.expected) << k.bits;
		}
		(void)CRenderDriver::EndFrame(0);
	}
}

TEST_F(Direct3DDrawTest, TransformVariantsOfTheirOwn)
{
	// One vertex block of two vertices on a node with no texture; the view maps world (X, Y) to (X, Y) at depth Z.
	CMeshNode node;
	node.SetVertexCount(2);
	for (i32 i = 0; i < 2; ++i)
	{
		// Indexing inside the group with i itself works only because both vertices lie in the
		// first group.
		CVertexGroup& g = node.GroupOf(i);
		g.x[i] = i == 0 ? 10.0f : 0.0f;
		g.y[i] = i == 0 ? 20.0f : 0.0f;
		g.z[i] = i == 0 ? 0.5f : 0.0005f;
		g.nz[i] = 1.0f;
	}
	ObjectMatrix.SetIdentity();
	CurrentView.ViewMatrix.SetIdentity();
	CurrentView.ViewMatrix.m[2][2] = 1.0f;
	CurrentView.ViewMatrix.m[2][1] = 0.0f;
	CurrentView.DepthScale = 1.0f;
	CurrentView.CurrentViewRecord.CenterX = 0.0f;
	CurrentView.CurrentViewRecord.CenterY = 0.0f;
	// The light lies along the vertex normals (0, 0, 1), so the diffuse factor is exactly 1.
	SceneLight.LightDirection[0] = SceneLight.LightDirection[1] = 0.0f;
	SceneLight.LightDirection[2] = 1.0f;
	for (i32 c = 0; c < 3; ++c)
	{
		SceneLight.Ambient[c] = 0.25f;
		SceneLight.Diffuse[c] = 0.5f;
	}
	auto* records = reinterpret_cast<CD3DScreenVertex*>(ScreenVertices);

	const float colour[4] = {10.0f, 20.0f, 30.0f, 40.0f};
	EXPECT_EQ(CRenderDriver::TransformVerticesEx(&node, colour, 0.0f), 1);
	EXPECT_EQ(records[0].Specular, 0xFF000000u) << "without a grid the grid fog is none";
	// The given colour is packed with alpha on top: 40, 10, 20, 30 become 28, 0A, 14, 1E in
	// hexadecimal.
	EXPECT_EQ(records[0].Color, 0x280A141Eu);
	EXPECT_EQ(records[1].Clip, 0) << "W = 0.0005 is in front of the eye";
	EXPECT_EQ(CRenderDriver::TransformVerticesEx(&node, colour, 128.0f), 1);
	// The fog value goes into the top byte of the specular colour: 128 is 0x80.
	EXPECT_EQ(records[0].Specular, 0x80000000u);

	EXPECT_EQ(CRenderDriver::TransformVerticesSimple(&node), 1);
	EXPECT_EQ(records[0].Clip, 0);
	EXPECT_EQ(records[1].Clip, 1) << "W = 0.0005 is nearer than 0.001";
	EXPECT_EQ(records[0].Specular, 0xFF000000u);
	EXPECT_EQ(records[0].Shade, 255.0f);
	// Ambient 0.25 + diffuse 0.5 x 1 = 0.75 of 255, rounded.
	EXPECT_EQ(records[0].Color, 0xFF000000u + 191u * 0x010101u);
	// The first vertex has W = 0.5, so x = 10 is divided to 20 and rhw is 1 / 0.5 = 2.
	EXPECT_FLOAT_EQ(records[0].sx, 20.0f);
	EXPECT_FLOAT_EQ(records[0].sz, 0.5f);
	EXPECT_FLOAT_EQ(records[0].rhw, 2.0f);
}

// The device gathers its triangles in vertex arrays and draws each run of unchanged state at once: the frame is the
// one it drew triangle by triangle, to the pixel, in far fewer draws than triangles.
TEST_F(Direct3DDrawTest, GatheredTrianglesDrawTheFrameOfOneTriangleAtATime)
{
	// The hook is set before the driver starts, and the driver is stopped before it changes, so
	// each frame is drawn wholly in one mode.
	D3dTestHooks.ImmediateDrawing = true;
	ASSERT_EQ(StartDirect3DTest(), 1);
	i32 singleDrawn = 0;
	const CFrame single = DrawStateRuns(singleDrawn);
	(void)CRenderDriver::EndFrame(0);
	StopDriver();

	D3dTestHooks.ImmediateDrawing = false;
	ASSERT_EQ(StartDirect3DTest(), 1);
	ASSERT_NE(D3dInternal::Gl.batch, nullptr);
	ASSERT_FALSE(D3dInternal::Gl.batch->IsImmediate()) << "Mesa has vertex arrays and fog coordinate arrays";
	// Counting starts afresh here, so that draws made during the start are left out.
	D3dInternal::Gl.batch->ResetDrawCount();
	i32 batchedDrawn = 0;
	const CFrame batched = DrawStateRuns(batchedDrawn);
	// The frame has been read back by now, so the triangles gathered for it have already been
	// drawn and counted.
	const u64 draws = D3dInternal::Gl.batch->DrawCount();
	(void)CRenderDriver::EndFrame(0);

	EXPECT_EQ(batchedDrawn, singleDrawn);
	// With only a few triangles the ratio below would prove little; more than 1000 of them must
	// take fewer than a tenth as many draws.
	EXPECT_GT(batchedDrawn, 1000);
	EXPECT_LT(draws, static_cast<u64>(batchedDrawn / 10));
	EXPECT_EQ(CountDifferentPixels(single, batched, 0), 0);
}
