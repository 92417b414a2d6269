#include "Direct3DFixture.h"

#include "engine/settings/GraphicsSettings.h"
#include "engine/texture/Texture.h"
#include "platform/Registry.h"
#include "platform/glide/GlideLoader.h"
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
bool Direct3DRunning = false;
bool GlideRunning = false;
bool OpenGLStarted = false;

// The hardware or the software device of the primary display driver.
CDirect3DDeviceInfo* DeviceInfo(bool hardware)
{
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
	mode->Release();
	if (started == 0)
	{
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
		p &= 0xFFF8FCF8u;
	}
	return CompareFrames(openGl, glide, 8 + 2, leastCompared);
}

void Direct3DFixture::StopDriver()
{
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
	DeferredTriangleCount = 0;
}

void Direct3DFixture::ClearFrame(u32 r, u32 g, u32 b)
{
	const float colour[4] = {C(static_cast<float>(r)), C(static_cast<float>(g)), C(static_cast<float>(b)), C(255.0f)};
	ASSERT_EQ(CRenderDriver::BeginFrame(colour, 1), 1);
	CRenderDriver::EnableTextures(nullptr);
}

CFrame Direct3DFixture::ReadFrame()
{
	CFrame frame;
	frame.width = Width;
	frame.height = Height;
	frame.pixels.assign(static_cast<std::size_t>(Width) * Height, 0);
	CRenderDriver::ReadScreenRect(0, 0, Width - 1, Height - 1, frame.pixels.data());
	return frame;
}

void Direct3DFixture::DrawWithBoth(const std::function<void()>& scene, CFrame& openGl, CFrame& direct3D)
{
	StartOpenGLTest();
	scene();
	openGl = ReadFrame();
	(void)CRenderDriver::EndFrame(0);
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
				if (nx >= 0 && ny >= 0 && nx < f.width && ny < f.height - 1 && !NearColour(f.At(nx, ny), centre, 4))
				{
					return false;
				}
			}
		}
		return true;
	};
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
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &handle), eRegSuccess);
	EXPECT_EQ(RegSetValueEx(handle, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
	RegCloseKey(handle);
}
