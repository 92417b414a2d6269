// The OpenGL back end's library binding, pixel formats, enumeration, start through a listed device, the information
// command and its own two transform variants.
#include "OpenGLFixture.h"
#include "base/Console.h"
#include "engine/mesh/MeshNode.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "platform/Gl.h"
#include "platform/Registry.h"
#include "render/Matrix.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"
#include "render/ScreenVertex.h"
#include "render/Transform.h"
#include "render/devices/RenderDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
// Checks how the OpenGL driver is found, listed, started and stopped, and what its two own
// transform variants write. The enumeration tests start no driver in SetUp: they point the
// registry at temporary files, empty the shared device list and open a window, and a test that
// starts a driver also stops it. The transform tests build on OpenGLFixture instead, with a
// running driver, a fixed view and light, and a two-vertex mesh whose results are read from the
// shared ScreenVertices buffer.
const std::string EnumerationPath = std::string(RegistryProgramKey) + "\\Graphics\\Enumeration";

// Creates the key when it is missing, so a test can set a switch before any enumeration has run.
// The assertions leave just this helper when they fail, which is why it returns nothing.
void SetUserNumber(const char* name, u32 value)
{
	HKEY key = nullptr;
	ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, EnumerationPath.c_str(), 0, KEY_ALL_ACCESS, &key), eRegSuccess);
	ASSERT_EQ(RegSetValueEx(key, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
	RegCloseKey(key);
}

// A missing key, a missing value, another type and another number all give false. The key is
// opened without creating it, so asking leaves the registry as it was.
bool UserHasNumber(const char* name, u32 expected)
{
	HKEY key = nullptr;
	if (RegOpenKeyEx(HKEY_CURRENT_USER, EnumerationPath.c_str(), 0, KEY_READ, &key) != eRegSuccess)
	{
		return false;
	}
	u32 type = 0;
	u32 value = 0;
	u32 size = sizeof(value);
	const bool found = RegQueryValueEx(key, name, &type, &value, &size) == eRegSuccess && type == REG_DWORD;
	RegCloseKey(key);
	return found && value == expected;
}

std::string OverlayRow(i32 row)
{
	// A row has a fixed width and may fill it without a closing zero, so the length is bounded by
	// OverlayColumns. A row of zeros gives an empty string.
	const char* start = reinterpret_cast<const char*>(OverlayText + row * OverlayColumns);
	return std::string(start, strnlen(start, OverlayColumns));
}
} // namespace

/** A window and temporary registry files; no driver is started. */
class OpenGLEnumerationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The text overlay that the driver reports to, as the engine's start of a driver installs it.
		InstallRenderServices();
		// The test's name is part of the folder name, so tests of this class do not share registry
		// files. Leftovers of an aborted run are removed before the folder is made.
		folder = std::filesystem::temp_directory_path() /
				 (std::string("orvale_opengl_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		// Has to come before any enumeration, because that reads its switches from the registry
		// and writes missing ones back.
		RegistrySetPaths((folder / "user.reg").c_str(), (folder / "machine.reg").c_str());
		ClearRenderDevices();
		window = CreateMainWindow("Enumeration test", 640, 480);
		ASSERT_NE(window, nullptr);
	}

	void TearDown() override
	{
		ClearRenderDevices();
		DestroyMainWindow(window);
		RegistrySetPaths(nullptr, nullptr);
		// The folder is removed last, after the registry has been taken off the files in it.
		std::filesystem::remove_all(folder);
	}

	std::filesystem::path folder;
	WindowHandle window = nullptr;
};

TEST_F(OpenGLEnumerationTest, LayerOffersAcceleratedDoubleBufferedFormats)
{
	CPixelFormatDescriptor d = {};
	// The call returns the number of formats, whichever one is asked for. Formats are numbered
	// from 1, so index i has depths[i - 1] colour bits, and 0 and 4 lie outside and give 0.
	const i32 count = GlDescribePixelFormat(window, 1, sizeof(d), &d);
	ASSERT_EQ(count, 3);
	const u8 depths[3] = {16, 24, 32};
	for (i32 i = 1; i <= count; ++i)
	{
		ASSERT_EQ(GlDescribePixelFormat(window, i, sizeof(d), &d), count);
		EXPECT_EQ(d.Size, sizeof(d));
		EXPECT_EQ(d.ColorBits, depths[i - 1]);
		EXPECT_EQ(d.Flags & (PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW),
				  PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW);
		EXPECT_EQ(d.Flags & PFD_GENERIC_FORMAT, 0u) << "reported as accelerated";
		EXPECT_GE(d.DepthBits, 16);
	}
	EXPECT_EQ(GlDescribePixelFormat(window, 0, sizeof(d), &d), 0);
	EXPECT_EQ(GlDescribePixelFormat(window, 4, sizeof(d), &d), 0);
	CPixelFormatDescriptor request = {};
	request.Flags = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
	request.ColorBits = 16;
	request.DepthBits = 16;
	EXPECT_EQ(GlChoosePixelFormat(window, &request), 1);
	request.ColorBits = 24;
	EXPECT_EQ(GlChoosePixelFormat(window, &request), 2);
	// Only the pixel type changes from the request that found format 2, so the 0 comes from asking
	// for palette colours.
	request.PixelType = PFD_TYPE_COLORINDEX;
	EXPECT_EQ(GlChoosePixelFormat(window, &request), 0);
}

TEST_F(OpenGLEnumerationTest, LibraryBindsEntryPointsByNameOnly)
{
	ASSERT_EQ(LoadOpenGLLibrary(OpenGLLibraryName), 1);
	EXPECT_NE(glGetString, nullptr);
	EXPECT_NE(glBegin, nullptr);
	EXPECT_NE(glReadPixels, nullptr);
	// Some OpenGL loaders return an address even for names they do not know. Null is required
	// here, so that a caller can use it to tell whether a function exists.
	EXPECT_EQ(GlGetProcAddress(OpenGLLibrary, "glNoSuchFunction"), nullptr) << "an unknown name is no function";
	// Freeing also sets the bound entry points to null, so they must be loaded again before the
	// next use.
	FreeOpenGLLibrary();
	EXPECT_EQ(OpenGLLibrary, nullptr);
	EXPECT_EQ(glBegin, nullptr);
	EXPECT_EQ(LoadOpenGLLibrary("libNoSuchGL.so.1"), 0);
}

TEST_F(OpenGLEnumerationTest, ListsOneHardwareDeviceWithTheModesOfItsDeepestFormat)
{
	EnumerateOpenGL(window);
	ASSERT_EQ(RenderDevices.count, 1);
	const COpenGLDevice* device = static_cast<const COpenGLDevice*>(RenderDevices[0]);
	EXPECT_STREQ(device->Name.Text(), "OpenGL Generic Hardware");
	EXPECT_EQ(device->Kind, eDeviceOpenGL);
	EXPECT_STREQ(device->LibraryName.Text(), OpenGLLibraryName);
	EXPECT_EQ(device->PixelFormat16, 1);
	EXPECT_EQ(device->PixelFormat24, 2);
	EXPECT_EQ(device->PixelFormat32, 3);
	const i32 sizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
	// The modes form a linked list. Four steps in the expected order and then a null pointer prove
	// that there are no others.
	const CDisplayModeInfo* mode = device->Modes;
	for (const auto& size : sizes)
	{
		ASSERT_NE(mode, nullptr);
		EXPECT_EQ(mode->Width, size[0]);
		EXPECT_EQ(mode->Height, size[1]);
		// The modes carry the colour depth of format 3, the deepest one, and not one mode per
		// depth.
		EXPECT_EQ(mode->BitsPerPixel, 32);
		mode = mode->Next;
	}
	EXPECT_EQ(mode, nullptr);
	ASSERT_NE(device->SelectedMode, nullptr);
	// Without a choice by the user the first mode, 640 x 480, is the selected one.
	EXPECT_EQ(device->SelectedMode, device->Modes);
	// The switches were missing: their defaults are written back.
	EXPECT_TRUE(UserHasNumber("OpenGL", 1));
	EXPECT_TRUE(UserHasNumber("Software", 0));
	EXPECT_TRUE(UserHasNumber("Hardware", 1));
	EXPECT_EQ(OpenGLLibrary, nullptr) << "the enumeration frees the library again";
}

TEST_F(OpenGLEnumerationTest, SwitchesAndBoardNames)
{
	SetUserNumber("OpenGL", 0);
	EnumerateOpenGL(window);
	EXPECT_EQ(RenderDevices.count, 0);
	// An enumeration that reads a missing switch writes its default back, so the absent Hardware
	// value shows that the search ended at the OpenGL switch.
	EXPECT_FALSE(UserHasNumber("Hardware", 1)) << "nothing else is read when OpenGL is off";

	SetUserNumber("OpenGL", 1);
	SetUserNumber("Hardware", 0);
	SetUserNumber("Software", 1);
	// Software formats are allowed and hardware ones are not, but all the formats on offer are
	// accelerated, so no device remains.
	EnumerateOpenGL(window);
	EXPECT_EQ(RenderDevices.count, 0) << "no generic software formats, hardware switched off";

	SetUserNumber("Hardware", 1);
	// Probes directly, without going through the switches. A board name is put in front of the
	// device name; without one the name contains Generic instead.
	ProbeOpenGLDevices(window, OpenGLLibraryName, "Board");
	ASSERT_EQ(RenderDevices.count, 1);
	EXPECT_STREQ(RenderDevices[0]->Name.Text(), "Board OpenGL Hardware");

	// The list still holds the board's device from the call before, so the count must stay at 1
	// and not go to 0.
	ProbeOpenGLDevices(window, "libNoSuchGL.so.1", nullptr);
	EXPECT_EQ(RenderDevices.count, 1) << "no library, no device";
}

TEST_F(OpenGLEnumerationTest, StartsTheListedDeviceInItsSelectedMode)
{
	EnumerateOpenGL(window);
	ASSERT_EQ(RenderDevices.count, 1);
	CRenderDevice* device = RenderDevices[0];
	device->SetSelectedMode(device->Modes->Next); // 800 x 600
	ASSERT_EQ(StartOpenGL(device, window), 1);
	EXPECT_EQ(ScreenWidth, 800);
	EXPECT_EQ(ScreenHeight, 600);
	i32 w = 0;
	i32 h = 0;
	GetWindowClientSize(window, &w, &h);
	EXPECT_EQ(w, 800);
	EXPECT_EQ(h, 600);
	// The picture covers the whole window: a clear reaches its far corner.
	AllocateRenderBuffers();
	const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
	ASSERT_EQ(CRenderDriver::BeginFrame(colour, 1), 1);
	u32 pixel = 0;
	// The last column of the first row is the top right corner, which a viewport left at the
	// window's former 640 x 480 would not reach.
	CRenderDriver::ReadScreenRect(799, 0, 799, 0, &pixel);
	EXPECT_EQ(pixel & 0xFFFFFF, 0xFFu);
	FreeRenderBuffers();
	StopOpenGL();
	// Fault guarded: the stop cleared its own list of slots, which could miss one that the start filled.
	i32 filled = 0;
	// The slots have different function types, so the visitor takes its argument as auto. It
	// counts the slots that are not null, and one left behind is enough to fail.
	ForEachRenderDriverSlot([&filled](auto& slot) { filled += slot != nullptr; });
	EXPECT_EQ(filled, 0) << "no slot leads into the stopped driver";
	GetWindowClientSize(window, &w, &h);
	EXPECT_EQ(w, 640) << "the stop gives the window its windowed size back";
	EXPECT_EQ(h, 480);

	// A device of another kind, or without a mode, does not start.
	COpenGLDevice empty;
	// The kind is set correctly, so it cannot be the reason why the start is refused.
	empty.Kind = eDeviceOpenGL;
	EXPECT_EQ(StartOpenGL(&empty, window), 0);
	EXPECT_EQ(DriverRunning, 0);
}

TEST_F(OpenGLEnumerationTest, StartFailsCleanlyWithoutTheLibraryOrAFormat)
{
	EXPECT_EQ(StartOpenGLContext("libNoSuchGL.so.1", window, 0, 640, 480, 16, 1), 0);
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, 640, 480, 16, 9), 0) << "no pixel format 9";
	// A start that fails after loading the library can be followed by a stop, and afterwards
	// neither the library nor the running flag may remain.
	StopOpenGL();
	EXPECT_EQ(DriverRunning, 0);
	EXPECT_EQ(OpenGLLibrary, nullptr);
	// Without an index the driver chooses its own 16-bit format.
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, 320, 240, 16, -1), 1);
	EXPECT_EQ(ScreenWidth, 320);
	StopOpenGL();
}

TEST_F(OpenGLEnumerationTest, ShowInfoAnswersOnlyWhileOpenGLRuns)
{
	// Cleared first, so that an empty row afterwards means that the command wrote nothing there.
	std::memset(OverlayText, 0, sizeof(OverlayText));
	ShowOpenGLInfo();
	EXPECT_EQ(OverlayRow(15), "") << "no driver: nothing to ask";
	ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, 640, 480, 32, 3), 1);
	ShowOpenGLInfo();
	const std::string vendor = OverlayRow(15);
	// Searching backwards from position 0 can match only at the start, so this tests the beginning
	// of the row. The rest depends on the OpenGL installation and is left open.
	EXPECT_EQ(vendor.rfind("Vendor    ='", 0), 0u) << vendor;
	EXPECT_EQ(OverlayRow(16).rfind("Renderer  ='", 0), 0u);
	EXPECT_EQ(OverlayRow(17).rfind("Version   ='", 0), 0u);
	EXPECT_EQ(OverlayRow(18).rfind("Extensions='", 0), 0u);
	// The same through the console command.
	std::memset(OverlayText, 0, sizeof(OverlayText));
	CreateConsole();
	(void)GetConsole()->SetOutput([](const char*) { return 1; }, nullptr);
	RegisterOpenGLConsoleCommands();
	GetConsole()->ExecuteConsoleLine("opengl.showinfo");
	EXPECT_EQ(OverlayRow(15), vendor);
	StopOpenGL();
	// The vendor row from the run before must go, or the check below would read the old text.
	std::memset(OverlayText, 0, sizeof(OverlayText));
	GetConsole()->ExecuteConsoleLine("OpenGL.ShowInfo");
	EXPECT_EQ(OverlayRow(15), "") << "after the stop nothing is asked either";
	DestroyConsole();
}

TEST(WindowLayerTest, MessageBoxWithoutDisplayGoesToStandardError)
{
	::testing::internal::CaptureStderr();
	// With no display to show a box on, the text goes out as caption, colon and message, and the
	// call returns as if OK had been pressed, so the caller does not wait.
	EXPECT_EQ(ShowMessageBox(nullptr, "SetPixelFormat failed", "Error", eMessageBoxOk), MessageBoxResultOk);
	EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: SetPixelFormat failed\n");
}

class OpenGLTransformVariantTest : public OpenGLFixture
{
protected:
	void SetUp() override
	{
		// The base class comes first because it allocates the ScreenVertices buffer that the
		// transforms write and Record reads.
		OpenGLFixture::SetUp();
		ObjectMatrix.SetIdentity();
		CurrentView.ViewMatrix.SetIdentity();
		CurrentView.ViewMatrix.m[2][2] = 0.0f;
		// With m[2][2] at 0, depth no longer counts and W is this constant. Dividing by 0.5
		// doubles the coordinates: (10, 20) becomes (20, 40), with the view centre at 0 adding
		// nothing.
		CurrentView.ViewMatrix.m[3][2] = 0.5f; // W = 0.5 everywhere
		CurrentView.DepthScale = 1.0f;
		CurrentView.CurrentViewRecord.CenterX = 0.0f;
		CurrentView.CurrentViewRecord.CenterY = 0.0f;
		// The first colour is the light that reaches every vertex, the second the part scaled by
		// the normal. With the direction along z, the normals of 1 and -1 give the brightest and
		// the darkest case.
		SceneLight = CSceneLight{{0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, {}, {}, {0.0f, 0.0f, 1.0f}};
		SelfLitFactor = 1.0f;
		TextureFrame = 0;
		node.SetVertexCount(2);
		CVertexGroup& g = node.Groups[0];
		g.x[0] = 10.0f; // screen (20, 40)
		g.y[0] = 20.0f;
		g.nz[0] = 1.0f;
		g.u[0] = 0.5f;
		g.v[0] = 0.25f;
		g.x[1] = 30.0f;
		g.y[1] = 20.0f;
		g.nz[1] = -1.0f; // faces away from the light
		for (i32 lane = 0; lane < 4; ++lane)
		{
			g.NormalShare[lane] = 0xFFFF;
			g.PositionShare[lane] = 0xFFFF;
		}
	}

	void TearDown() override
	{
		// Not every test creates a texture. One that exists is released before the base class
		// stops the driver, and the pointer is cleared so that the node no longer leads to it.
		if (node.Texture != nullptr)
		{
			ReleaseTexture(node.Texture);
			node.Texture = nullptr;
		}
		OpenGLFixture::TearDown();
	}

	// Gives a reference into the shared buffer, so a test can also preset fields and see whether a
	// transform overwrites them.
	COpenGLScreenVertex& Record(i32 i) { return reinterpret_cast<COpenGLScreenVertex*>(ScreenVertices)[i]; }

	CMeshNode node;
};

TEST_F(OpenGLTransformVariantTest, SimpleLightsFromTheSceneOnly)
{
	node.Texture = CreateTexture(1, 1, 1, 0, "lit");
	EXPECT_EQ(CRenderDriver::TransformVerticesSimple(&node), 1);
	EXPECT_FLOAT_EQ(Record(0).x, 20.0f);
	EXPECT_FLOAT_EQ(Record(0).y, 40.0f);
	EXPECT_FLOAT_EQ(Record(0).z, 0.5f);
	EXPECT_EQ(Record(0).Clip, 0);
	EXPECT_FLOAT_EQ(Record(0).Shade, 1.0f);
	EXPECT_FLOAT_EQ(Record(0).Intensity, 1.0f);
	// Base light plus directed light times intensity: 0.25 + 0.5 * 1 = 0.75. For the second vertex
	// the product with the normal is -1, which is held at 0, so 0.25 remains.
	EXPECT_FLOAT_EQ(Record(0).r, 0.75f);
	EXPECT_FLOAT_EQ(Record(1).Intensity, 0.0f) << "a normal facing away gets no light";
	EXPECT_FLOAT_EQ(Record(1).g, 0.25f);
	EXPECT_FLOAT_EQ(Record(0).u, 0.5f);
	EXPECT_FLOAT_EQ(Record(0).v, 0.25f);

	// Self-lit: full colour times the factor.
	node.Texture->Status |= 0x40;
	// The second vertex faces away and had 0.25 before. Reaching 1.0 shows that the self-lit bit
	// bypasses the light calculation.
	CRenderDriver::TransformVerticesSimple(&node);
	EXPECT_FLOAT_EQ(Record(1).r, 1.0f);
	EXPECT_FLOAT_EQ(Record(1).b, 1.0f);
}

TEST_F(OpenGLTransformVariantTest, SimpleKeepsTextureCoordinatesOfATextureWithoutImages)
{
	node.Texture = CreateTexture(1, 1, 1, 0, "empty");
	node.Texture->Status = TextureNoImages;
	// Values that the mesh does not contain: if the transform wrote coordinates, they would become
	// 0.5 and 0.25.
	Record(0).u = 7.0f;
	Record(0).v = 8.0f;
	CRenderDriver::TransformVerticesSimple(&node);
	EXPECT_FLOAT_EQ(Record(0).u, 7.0f);
	EXPECT_FLOAT_EQ(Record(0).v, 8.0f);
}

TEST_F(OpenGLTransformVariantTest, NearLimitDiffersBetweenTheVariants)
{
	// W is now 0.0005, which the simple variant treats as too near and the Ex variant still
	// accepts.
	CurrentView.ViewMatrix.m[3][2] = 0.0005f;
	CurrentView.DepthScale = 0.0005f; // keeps the screen position as it was
	const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
	CRenderDriver::TransformVerticesSimple(&node);
	EXPECT_EQ(Record(0).Clip, 1);
	// Both variants write the same records, so this call has to reset the Clip flag that the first
	// one set.
	CRenderDriver::TransformVerticesEx(&node, colour, 0.0f);
	EXPECT_EQ(Record(0).Clip, 0);
	EXPECT_FLOAT_EQ(Record(0).r, 0.1f);
	EXPECT_FLOAT_EQ(Record(0).a, 0.4f);
	EXPECT_FLOAT_EQ(Record(1).b, 0.3f) << "one colour for every vertex";
}

TEST_F(OpenGLTransformVariantTest, ExScrollsTextureCoordinatesWhateverTheTexture)
{
	node.Texture = CreateTexture(1, 1, 1, 0, "scroll");
	node.Texture->Status = TextureNoImages | 0x08 | 0x20;
	// The frame number is 88, and 88 - 64 = 24 gives the 64-step phase. The four-step phase 3 adds
	// 3 / 4 and the other 24 / 64, so u becomes 0.5 + 0.75 + 0.375 = 1.625. The sum is not wrapped
	// back below 1, and v does not move.
	TextureFrame = 24 + 64; // four-step phase 3, 64-step phase 24
	const float colour[4] = {1, 1, 1, 1};
	CRenderDriver::TransformVerticesEx(&node, colour, 0.0f);
	EXPECT_FLOAT_EQ(Record(0).u, 0.5f + 0.75f + 24.0f / 64.0f) << "both scrolls when both bits are set";
	EXPECT_FLOAT_EQ(Record(0).v, 0.25f);
	// Without a light grid the shade is full.
	EXPECT_FLOAT_EQ(Record(0).Shade, 1.0f);
}
