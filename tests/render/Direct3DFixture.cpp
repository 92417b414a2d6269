/*
 * Runs one scene under the Direct3D, OpenGL or Glide driver on a shared test window and compares
 * the frames read back as pixels. The window and a temporary registry last for a whole suite,
 * while render buffers and the running driver last for one test. Each start first stops the
 * previous driver, so the usual order is start, clear, draw, read back, end the frame. Scenes must
 * convert rows and colours through `Y` and `C` after the start, since those units depend on the
 * running driver.
 */
#include "Direct3DFixture.h"

#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "platform/Registry.h"
#include "platform/glide/GlideLoader.h"
#include "render/TextureImage.h"
#include "render/direct3d/Direct3DDriver.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/glide/GlideDriver.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstdio>
#include <cstdlib>

WindowHandle Direct3DFixture::window = nullptr;
CTempFolder* Direct3DFixture::registryFolder = nullptr;

namespace
{
// Each flag is set only after its driver has started, and `StopDriver` stops only what is flagged.
// A start that fails must therefore clean up for itself.
bool Direct3DRunning = false;
bool GlideRunning = false;
bool OpenGLStarted = false;

// The hardware or the software device of the primary display driver.
CDirect3DDeviceInfo* DeviceInfo(bool hardware)
{
	// The first match in list order wins; nullptr means that no listed driver has a device of the
	// wanted kind.
	for (CDirectDrawDriverInfo* driver = DirectDrawDrivers; driver != nullptr; driver = driver->Next)
	{
		for (CDirect3DDeviceInfo* info = driver->Devices; info != nullptr; info = info->Next)
		{
			if ((info->IsHardware != 0) == hardware)
			{
				return info;
			}
		}
	}
	return nullptr;
}
} // namespace

bool NearColour(u32 a, u32 b, u32 tolerance)
{
	// Only bits 0-23 are compared, so alpha never counts. The channels are subtracted as signed
	// numbers because either may be larger: with tolerance 2, 0x80 matches 0x82 but not 0x83.
	for (int shift = 0; shift < 24; shift += 8)
	{
		const int ca = static_cast<int>((a >> shift) & 0xFF);
		const int cb = static_cast<int>((b >> shift) & 0xFF);
		if (std::abs(ca - cb) > static_cast<int>(tolerance))
		{
			return false;
		}
	}
	return true;
}

void Direct3DFixture::SetUpTestSuite()
{
	// The engine's textures, text overlay and terrain walk, as its start of a driver installs them.
	InstallRenderServices();
	// The driver reads and writes its settings: a registry of its own in a temporary folder of this program's own
	// (test programs run side by side).
	registryFolder = new CTempFolder();
	setenv("ORVALE_USER_REGISTRY", registryFolder->File("user.reg").c_str(), 1);
	setenv("ORVALE_MACHINE_REGISTRY", registryFolder->File("machine.reg").c_str(), 1);
	RegistrySetPaths(nullptr, nullptr);
	window = CreateMainWindow("Render test", 640, 480);
}

void Direct3DFixture::TearDownTestSuite()
{
	// The windowed placement that the drivers' stops restore must not reach a destroyed window.
	DirectDrawWindow = nullptr;
	DestroyMainWindow(window);
	window = nullptr;
	unsetenv("ORVALE_USER_REGISTRY");
	unsetenv("ORVALE_MACHINE_REGISTRY");
	RegistrySetPaths(nullptr, nullptr);
	// The folder goes last, once the environment no longer names files inside it.
	delete registryFolder;
	registryFolder = nullptr;
}

void Direct3DFixture::SetUp()
{
	ASSERT_NE(window, nullptr);
	D3dTestHooks = CD3dTestHooks{};
	AllocateRenderBuffers();
}

void Direct3DFixture::TearDown()
{
	// The driver stops before the buffers and the DirectDraw driver list it was started from are
	// released.
	StopDriver();
	FreeRenderBuffers();
	ReleaseDirectDrawDrivers();
	D3dTestHooks = CD3dTestHooks{};
	FullScreenActive = 0;
}

i32 Direct3DFixture::StartDirect3DTest(i32 bits, bool fullScreen, bool hardware)
{
	StopDriver();
	if (EnumerateDirectDraw() == 0 || DirectDrawDrivers == nullptr)
	{
		return 0;
	}
	DirectDrawWindow = window;
	CDirect3DDeviceInfo* info = DeviceInfo(hardware);
	if (info == nullptr)
	{
		return 0;
	}
	CDisplayModeInfo* mode = new CDisplayModeInfo(Width, Height, bits);
	const i32 started = StartDirect3D(DirectDrawDrivers, info, mode, info->DepthFormats, window, fullScreen ? 1 : 0);
	// Drops the reference held here, whether or not the start succeeded.
	mode->Release();
	if (started == 0)
	{
		// Direct3DRunning is still false here, so a later `StopDriver` would not undo a
		// half-finished start.
		StopDirect3D();
		return 0;
	}
	Direct3DRunning = true;
	FullScreenActive = fullScreen ? 1 : 0;
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
	return 1;
}

void Direct3DFixture::StartOpenGLTest()
{
	StopDriver();
	// ASSERT_EQ can only return from a void function, so a failed start is reported as a test
	// failure and not as a result, unlike in the other two starters.
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, Width, Height, 32, 3), 1);
	OpenGLStarted = true;
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
}

i32 Direct3DFixture::StartGlideTest()
{
	StopDriver();
	SetGlideLibraryFolder(ORVALE_GLIDE_LIBRARY_DIR);
	DirectDrawWindow = window;
	if (StartGlide("glide3x.dll", window, 0, 320, 240) == 0)
	{
		StopGlide();
		SetGlideLibraryFolder("");
		return 0;
	}
	GlideRunning = true;
	TrianglesSubmitted = 0;
	TrianglesDrawn = 0;
	return 1;
}

std::string Direct3DFixture::CompareWithGlide(const std::function<void()>& scene, i32 leastCompared)
{
	// The OpenGL frame is copied out before Glide starts, because that start stops OpenGL.
	StartOpenGLTest();
	scene();
	CFrame openGl = ReadFrame();
	(void)CRenderDriver::EndFrame(0);
	if (StartGlideTest() == 0)
	{
		return "the Glide driver did not start";
	}
	scene();
	const CFrame glide = ReadFrame();
	(void)CRenderDriver::EndFrame(0);
	StopDriver();
	for (u32& p : openGl.pixels)
	{
		// Keeps five bits of red and blue and six of green: 0xFF808387 becomes 0xFF808080.
		p &= 0xFFF8FCF8u;
	}
	return CompareFrames(openGl, glide, 8 + 2, leastCompared);
}

void Direct3DFixture::StopDriver()
{
	// Textures are unloaded while their driver still runs. The loop ends only because each unload
	// shrinks the list, and it takes the last entry so that no index goes stale.
	while (ResidentImages.count > 0)
	{
		UnloadTexture(ResidentImages[ResidentImages.count - 1]);
	}
	if (Direct3DRunning)
	{
		StopDirect3D();
		Direct3DRunning = false;
	}
	if (OpenGLStarted)
	{
		StopOpenGL();
		OpenGLStarted = false;
	}
	if (GlideRunning)
	{
		StopGlide();
		GlideRunning = false;
		SetGlideLibraryFolder("");
	}
	// Triangles still deferred must not be drawn by the next driver.
	DeferredTriangleCount = 0;
}

void Direct3DFixture::ClearFrame(u32 r, u32 g, u32 b)
{
	// With a ColorScale of 255 the byte 51 stays 51; with a scale of 1 it would become 0.2.
	const float colour[4] = {C(static_cast<float>(r)), C(static_cast<float>(g)), C(static_cast<float>(b)), C(255.0f)};
	ASSERT_EQ(CRenderDriver::BeginFrame(colour, 1), 1);
	CRenderDriver::EnableTextures(nullptr);
}

CFrame Direct3DFixture::ReadFrame()
{
	CFrame frame;
	frame.width = Width;
	frame.height = Height;
	// Pixels that the read-back does not write stay zero, which `At` reports as black.
	frame.pixels.assign(static_cast<std::size_t>(Width) * Height, 0);
	CRenderDriver::ReadScreenRect(0, 0, Width - 1, Height - 1, frame.pixels.data());
	return frame;
}

namespace
{
enum ERunKind
{
	eRunPlain,
	eRunAlpha,
	eRunFogged,
};

// @p count triangles of @p size pixels at places and in colours (bytes) from the sequence, in the running driver's
// units; depth from the sequence too, so that they overlap in depth.
void DrawRun(CSceneNumbers& numbers, ERunKind kind, i32 count, float size)
{
	for (i32 i = 0; i < count; ++i)
	{
		// Each triangle takes 18 numbers whatever its kind: three for its place and five for each
		// corner. Alpha and fog are drawn even for plain runs, so changing a run's kind leaves the
		// later triangles where they were.
		const float x = numbers.Next(0.0f, Direct3DFixture::Width - size);
		const float y = numbers.Next(0.0f, Direct3DFixture::Height - 1 - size);
		const float z = numbers.Next(0.1f, 0.9f);
		float p[3][3] = {
			{x, Direct3DFixture::Y(y), z}, {x + size, Direct3DFixture::Y(y), z}, {x, Direct3DFixture::Y(y + size), z}};
		float c[3][4];
		float f[3];
		for (i32 k = 0; k < 3; ++k)
		{
			for (i32 channel = 0; channel < 3; ++channel)
			{
				c[k][channel] = Direct3DFixture::C(numbers.Next(0.0f, 255.0f));
			}
			c[k][3] = Direct3DFixture::C(numbers.Next(60.0f, 200.0f));
			f[k] = numbers.Next(0.0f, 255.0f);
		}
		// Coordinates reach twice across the texture, so the wrap setting shows in the picture.
		const float k = TexCoordScale * 2.0f;
		switch (kind)
		{
		case eRunPlain:
			CRenderDriver::DrawTriangle(p[0], c[0], 0, 0, p[1], c[1], k, 0, p[2], c[2], 0, k);
			break;
		case eRunAlpha:
			CRenderDriver::DrawTriangleRGBA(p[0], c[0], 0, 0, p[1], c[1], k, 0, p[2], c[2], 0, k);
			break;
		case eRunFogged:
			CRenderDriver::DrawTriangleFog(p[0], c[0], 0, 0, f[0], p[1], c[1], k, 0, f[1], p[2], c[2], 0, k, f[2]);
			break;
		}
	}
}

// A 16 x 16 texture of 4 x 4 squares in colours from @p seed; half transparent where @p alpha is set.
CTexture* SquaresTexture(u32 seed, bool alpha)
{
	CTexture* texture = CreateTexture(16, 16, 1, alpha ? 0x80 : 0, alpha ? "runs-alpha" : "runs");
	CTextureImage& image = texture->Images[0];
	for (u32 i = 0; i < 256; ++i)
	{
		// Squares are numbered row by row from 0 to 15. Texel 100 lies in row 6, column 4, so it
		// gives 1 * 4 + 1 = 5.
		const u32 square = (i / 64) * 4 + (i % 16) / 4;
		// Adding 3 keeps square 0 from being black: with seed 1 it gets 0x8E0E4B. The product may
		// wrap, as only its low 24 bits are used.
		image.Pixels[i] = (alpha ? 0x80000000u : 0xFF000000u) | ((seed * (square + 3) * 0x2F5A19u) & 0xFFFFFFu);
	}
	texture->UpdateStatus();
	return texture;
}
} // namespace

// Needs a running driver and leaves the frame open, so the caller ends it. Most runs change only
// one or two states from the run before, so a state change applied too early or too late shows up
// as different pixels.
CFrame Direct3DFixture::DrawStateRuns(i32& drawn)
{
	CTexture* opaque = SquaresTexture(1, false);
	CTexture* alpha = SquaresTexture(2, true);
	// The state-run frame's places and colours, the same on every call.
	CSceneNumbers numbers(2718u);
	TrianglesDrawn = 0;
	ClearFrame(10, 20, 30);
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::SetDepthWrite(1);
	DrawRun(numbers, eRunPlain, 40, 30.0f);
	SelectTexture(opaque, 0, FullDetail);
	DrawRun(numbers, eRunPlain, 30, 30.0f);
	CRenderDriver::SetTextureWrap(0);
	DrawRun(numbers, eRunPlain, 20, 30.0f);
	CRenderDriver::SetTextureWrap(1);
	CRenderDriver::SetBilinearFilter(0);
	DrawRun(numbers, eRunPlain, 20, 30.0f);
	CRenderDriver::SetBilinearFilter(1);
	SelectTexture(alpha, 0, FullDetail);
	CRenderDriver::SetBlendAlpha();
	DrawRun(numbers, eRunAlpha, 20, 30.0f);
	CRenderDriver::EnableTextures(nullptr);
	DrawRun(numbers, eRunAlpha, 30, 28.0f);
	CRenderDriver::SetDepthWrite(0);
	DrawRun(numbers, eRunAlpha, 30, 28.0f);
	CRenderDriver::SetBlendAdditive();
	DrawRun(numbers, eRunPlain, 20, 20.0f);
	CRenderDriver::SetBlendNone();
	CRenderDriver::SetDepthWrite(1);
	const float fogColour[3] = {C(230), C(30), C(120)};
	CRenderDriver::SetFogColor(fogColour);
	CRenderDriver::SetFog(1);
	DrawRun(numbers, eRunFogged, 40, 26.0f);
	SelectTexture(opaque, 0, FullDetail);
	DrawRun(numbers, eRunFogged, 30, 26.0f);
	// Fogged triangles blended over the frame.
	CRenderDriver::EnableTextures(nullptr);
	CRenderDriver::SetBlendAlpha();
	DrawRun(numbers, eRunFogged, 20, 26.0f);
	CRenderDriver::SetBlendNone();
	CRenderDriver::SetFog(0);
	// A run longer than a batch holds, under no depth test.
	CRenderDriver::SetDepthTest(0);
	DrawRun(numbers, eRunPlain, 1300, 5.0f);
	CRenderDriver::SetDepthTest(1);
	CRenderDriver::SetBlendAlpha();
	for (i32 i = 0; i < 8; ++i)
	{
		// The quads step down and right by 8 pixels and overlap. Only the lowest colour byte
		// falls, from 0xFF to 0x8F at the eighth quad, so alpha stays 0xC0.
		const float y = static_cast<float>(i) * 8.0f;
		CRenderDriver::DrawScreenQuad(4.0f + y, 40.0f + y, y, y + 30.0f, 0, 1, 0, 1, 0xC0FFFFFFu - 0x10u * i, 0.5f);
	}
	CRenderDriver::SetBlendNone();
	// By now 1600 triangles and 8 quads have been submitted.
	drawn = TrianglesDrawn;
	CFrame frame = ReadFrame();
	// The textures are kept until the frame has been read, since triangles using them may still be
	// waiting in a batch.
	ReleaseTexture(opaque);
	ReleaseTexture(alpha);
	return frame;
}

i32 Direct3DFixture::CountDifferentPixels(const CFrame& a, const CFrame& b, u32 tolerance)
{
	i32 different = 0;
	for (i32 y = 0; y < Height - 1; ++y)
	{
		for (i32 x = 0; x < Width; ++x)
		{
			different += NearColour(a.At(x, y), b.At(x, y), tolerance) ? 0 : 1;
		}
	}
	return different;
}

void Direct3DFixture::DrawWithBoth(const std::function<void()>& scene, CFrame& openGl, CFrame& direct3D)
{
	StartOpenGLTest();
	scene();
	openGl = ReadFrame();
	(void)CRenderDriver::EndFrame(0);
	// If Direct3D does not start, this returns with `direct3D` left as the caller passed it.
	ASSERT_EQ(StartDirect3DTest(), 1);
	scene();
	direct3D = ReadFrame();
	(void)CRenderDriver::EndFrame(0);
	StopDriver();
}

std::string Direct3DFixture::CompareFrames(const CFrame& a, const CFrame& b, u32 tolerance, i32 leastCompared)
{
	const auto uniform = [](const CFrame& f, i32 x, i32 y)
	{
		const u32 centre = f.At(x, y);
		for (i32 dy = -1; dy <= 1; ++dy)
		{
			for (i32 dx = -1; dx <= 1; ++dx)
			{
				const i32 nx = x + dx;
				const i32 ny = y + dy;
				// Neighbours outside the frame or in its last row are skipped, so the pixel at (0,
				// 0) is checked against three neighbours only.
				if (nx >= 0 && ny >= 0 && nx < f.width && ny < f.height - 1 && !NearColour(f.At(nx, ny), centre, 4))
				{
					return false;
				}
			}
		}
		return true;
	};
	// Counts flat pixels only. By default more than 6080 of the 12160 pixels visited must be flat
	// in both frames, so exactly half is still too few.
	i32 compared = 0;
	for (i32 y = 0; y < Height - 1; ++y)
	{
		for (i32 x = 0; x < Width; ++x)
		{
			if (!uniform(a, x, y) || !uniform(b, x, y))
			{
				continue;
			}
			++compared;
			if (!NearColour(a.At(x, y), b.At(x, y), tolerance))
			{
				char text[128];
				std::snprintf(text, sizeof(text), "pixel (%d, %d): %06X against %06X", x, y, a.At(x, y), b.At(x, y));
				return text;
			}
		}
	}
	// An empty comparison would pass anything.
	return compared > leastCompared ? "" : "too few pixels compared";
}

void Direct3DFixture::SetUserNumber(const char* path, const char* name, u32 value)
{
	const std::string key = std::string(RegistryProgramKey) + "\\" + path;
	HKEY handle = nullptr;
	// Creates the key if it is missing. Failure here returns before there is a handle to close,
	// while the write below uses EXPECT so that the handle is closed even when it fails.
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle), eRegSuccess);
	EXPECT_EQ(RegSetValueEx(handle, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
	RegCloseKey(handle);
}
