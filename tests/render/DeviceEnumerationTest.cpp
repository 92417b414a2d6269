// The render-device list, the enumeration switches under Graphics\Enumeration and the mode choice stored under
// Graphics\Default, against temporary registry files.
#include "render/devices/DeviceEnumeration.h"

#include "platform/Registry.h"
#include "render/devices/RenderDevice.h"
#include "render/direct3d/Direct3DEnumeration.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
const std::string EnumerationPath = std::string(RegistryProgramKey) + "\\Graphics\\Enumeration";
const std::string DefaultPath = std::string(RegistryProgramKey) + "\\Graphics\\Default";

/** A temporary user and machine registry for one test, through the layer's environment variables. */
class RegistryFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
		folder = std::filesystem::temp_directory_path() /
				 (std::string("orvale_render_") + info->test_suite_name() + "_" + info->name());
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		userFile = (folder / "user.reg").string();
		machineFile = (folder / "machine.reg").string();
		setenv("ORVALE_USER_REGISTRY", userFile.c_str(), 1);
		setenv("ORVALE_MACHINE_REGISTRY", machineFile.c_str(), 1);
		RegistrySetPaths(nullptr, nullptr);
		ClearRenderDevices();
	}

	void TearDown() override
	{
		ClearRenderDevices();
		unsetenv("ORVALE_USER_REGISTRY");
		unsetenv("ORVALE_MACHINE_REGISTRY");
		RegistrySetPaths(nullptr, nullptr);
		std::filesystem::remove_all(folder);
	}

	/** Writes the machine branch's file: one key with the given value lines. */
	void WriteMachineKey(const std::string& path, const std::string& lines)
	{
		std::ofstream file(machineFile, std::ios::binary);
		file << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" << path << "]\r\n" << lines << "\r\n";
	}

	static void SetUserNumber(const std::string& path, const char* name, u32 value)
	{
		HKEY key = nullptr;
		ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key), eRegSuccess);
		EXPECT_EQ(RegSetValueEx(key, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
		RegCloseKey(key);
	}

	static void SetUserText(const std::string& path, const char* name, const char* text)
	{
		HKEY key = nullptr;
		ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key), eRegSuccess);
		EXPECT_EQ(RegSetValueEx(key, name, REG_SZ, text, u32(std::strlen(text) + 1)), eRegSuccess);
		RegCloseKey(key);
	}

	/** The user branch's number, or -1 when it is missing. */
	static i64 UserNumber(const std::string& path, const char* name)
	{
		HKEY key = nullptr;
		if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != eRegSuccess)
		{
			return -1;
		}
		u32 value = 0;
		u32 size = sizeof(value);
		u32 type = 0;
		const ERegResult result = RegQueryValueEx(key, name, &type, &value, &size);
		RegCloseKey(key);
		return result == eRegSuccess && type == REG_DWORD ? i64(value) : -1;
	}

	std::filesystem::path folder;
	std::string userFile;
	std::string machineFile;
};

/** A device of the given kind and name with the given modes (width, height, bits). */
CRenderDevice* MakeDevice(const char* name, i32 kind, std::initializer_list<std::array<i32, 3>> modes)
{
	CRenderDevice* device = new CRenderDevice;
	device->Name = name;
	device->Kind = kind;
	for (const auto& m : modes)
	{
		device->AppendMode(new CDisplayModeInfo(m[0], m[1], m[2]));
	}
	device->SetSelectedMode(device->Modes);
	return device;
}

using DeviceListTest = RegistryFixture;
using EnumerationSwitchTest = RegistryFixture;
using VideoModeChoiceTest = RegistryFixture;
} // namespace

TEST_F(DeviceListTest, ModesKeepTheirOrderAndTheListReleasesEverything)
{
	CRenderDevice* device = MakeDevice("Board", eDeviceOpenGL, {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}});
	CDisplayModeInfo* second = device->Modes->Next;
	second->AddRef(); // watch one mode outlive the device
	AppendRenderDevice(device);

	ASSERT_EQ(RenderDevices.count, 1);
	EXPECT_EQ(RenderDevices[0], device);
	EXPECT_EQ(device->GetModeCount(), 3);
	EXPECT_EQ(device->SelectedMode, device->Modes);
	EXPECT_EQ(device->Modes->refCount, 2); // the list and the selection
	EXPECT_EQ(device->Modes->Width, 640);
	EXPECT_EQ(second->Width, 800);
	EXPECT_EQ(second->Next->Width, 1024);

	ClearRenderDevices();
	EXPECT_EQ(RenderDevices.count, 0);
	// The device and its first mode are gone; the watched mode lives on with the rest of the list behind it, and
	// its last release frees that too (the leak check of the sanitizer build sees the rest).
	EXPECT_EQ(second->refCount, 1);
	ASSERT_NE(second->Next, nullptr);
	EXPECT_EQ(second->Next->Width, 1024);
	EXPECT_EQ(second->Release(), 0);
}

TEST_F(DeviceListTest, LongModeListsUnwindWithoutDeepRecursion)
{
	// Releasing a device drops its mode list; a long list must not be unwound through nested destructors.
	CRenderDevice* device = MakeDevice("Many", eDeviceDirect3D, {{640, 480, 32}});
	CDisplayModeInfo* last = device->Modes;
	for (i32 i = 1; i < 200000; ++i)
	{
		last->Next = new CDisplayModeInfo(640 + i, 480, 32);
		last = last->Next;
	}
	EXPECT_EQ(device->GetModeCount(), 200000);
	EXPECT_EQ(device->Release(), 0);
}

TEST_F(EnumerationSwitchTest, MissingSwitchesAreWrittenAsOne)
{
	EXPECT_EQ(ReadEnumerationSwitch("Glide"), 1u);
	EXPECT_EQ(UserNumber(EnumerationPath, "Glide"), 1);
	// A present switch is read as it stands and not rewritten.
	SetUserNumber(EnumerationPath, "Direct3D", 0);
	EXPECT_EQ(ReadEnumerationSwitch("Direct3D"), 0u);
	EXPECT_EQ(UserNumber(EnumerationPath, "Direct3D"), 0);
}

TEST_F(EnumerationSwitchTest, UserBranchWinsOverMachineBranch)
{
	WriteMachineKey(EnumerationPath, "\"Glide\"=dword:00000001\r\n\"OpenGL\"=dword:00000000");
	SetUserNumber(EnumerationPath, "Glide", 0);
	EXPECT_EQ(ReadEnumerationSwitch("Glide"), 0u);
	// Found in the machine branch: used, and nothing is written to the user branch.
	EXPECT_EQ(ReadEnumerationSwitch("OpenGL"), 0u);
	EXPECT_EQ(UserNumber(EnumerationPath, "OpenGL"), -1);
}

TEST_F(EnumerationSwitchTest, RunWritesEverySwitchAndHonoursOpenGLOff)
{
	// With OpenGL switched off only Direct3D devices are listed, and the switch of the back end this program lacks
	// still ends in the user branch as 1.
	SetUserNumber(EnumerationPath, "OpenGL", 0);
	EnumerateRenderDevices(nullptr);
	for (i32 i = 0; i < RenderDevices.count; ++i)
	{
		EXPECT_EQ(RenderDevices[i]->Kind, eDeviceDirect3D) << RenderDevices[i]->Name.Text();
	}
	EXPECT_EQ(UserNumber(EnumerationPath, "Direct3D"), 1);
	EXPECT_EQ(UserNumber(EnumerationPath, "Glide"), 1);
	EXPECT_EQ(UserNumber(EnumerationPath, "OpenGL"), 0);

	// With Direct3D off as well nothing is listed.
	ClearRenderDevices();
	SetUserNumber(EnumerationPath, "Direct3D", 0);
	EnumerateRenderDevices(nullptr);
	EXPECT_EQ(RenderDevices.count, 0);
	EXPECT_EQ(UserNumber(EnumerationPath, "Direct3D"), 0);
	ReleaseDirectDrawDrivers();
}

TEST_F(EnumerationSwitchTest, RunListsTheOpenGLDevicesAndTheGameFindsTheChoice)
{
	// All switches missing: the run writes all three as 1 and lists the Direct3D hardware device, then the OpenGL
	// device(s) through its test window.
	WindowHandle window = CreateMainWindow("Orvale", 640, 480);
	ASSERT_NE(window, nullptr);
	EnumerateRenderDevices(window);
	DestroyMainWindow(window);
	EXPECT_EQ(UserNumber(EnumerationPath, "Direct3D"), 1);
	EXPECT_EQ(UserNumber(EnumerationPath, "Glide"), 1);
	EXPECT_EQ(UserNumber(EnumerationPath, "OpenGL"), 1);
	ASSERT_GE(RenderDevices.count, 2);
	EXPECT_EQ(RenderDevices[0]->Kind, eDeviceDirect3D);
	for (i32 i = 0; i < RenderDevices.count; ++i)
	{
		EXPECT_EQ(RenderDevices[i]->Kind, i == 0 ? eDeviceDirect3D : eDeviceOpenGL) << i;
		EXPECT_GE(RenderDevices[i]->GetModeCount(), 1);
		EXPECT_EQ(RenderDevices[i]->SelectedMode, RenderDevices[i]->Modes);
	}

	// What setup writes for the last device's last mode, the game finds again.
	const i32 last = RenderDevices.count - 1;
	const CDisplayModeInfo* mode = RenderDevices[last]->Modes;
	while (mode->Next)
	{
		mode = mode->Next;
	}
	SetUserText(DefaultPath, "Renderer", RenderDevices[last]->Name.Text());
	SetUserNumber(DefaultPath, "Width", u32(mode->Width));
	SetUserNumber(DefaultPath, "Height", u32(mode->Height));
	SetUserNumber(DefaultPath, "BitDepth", u32(mode->BitsPerPixel));
	SetUserNumber(DefaultPath, "FullScreen", 1);
	EXPECT_EQ(SelectVideoModeFromRegistry(), last);
	EXPECT_EQ(RenderDevices[last]->SelectedMode, mode);
	EXPECT_EQ(RenderDevices[last]->FullScreen, 1);
	ReleaseDirectDrawDrivers();
}

TEST_F(EnumerationSwitchTest, Direct3DDevicesFollowTheirSwitches)
{
	struct CCase
	{
		u32 software, hardware;
		std::vector<std::string> names;
	};
	const CCase cases[] = {
		{0, 1, {"Primary Display Driver Hardware Rasterizer"}},
		{1, 1, {"Primary Display Driver Software Rasterizer", "Primary Display Driver Hardware Rasterizer"}},
		{1, 0, {"Primary Display Driver Software Rasterizer"}},
		{0, 0, {}},
	};
	WindowHandle window = CreateMainWindow("Orvale", 640, 480);
	ASSERT_NE(window, nullptr);
	ASSERT_EQ(EnumerateDirectDraw(), 1);
	for (const CCase& k : cases)
	{
		ClearRenderDevices();
		SetUserNumber(EnumerationPath, "Software", k.software);
		SetUserNumber(EnumerationPath, "Hardware", k.hardware);
		EnumerateDirect3D();
		ASSERT_EQ(RenderDevices.count, static_cast<i32>(k.names.size())) << k.software << k.hardware;
		for (i32 i = 0; i < RenderDevices.count; ++i)
		{
			const CRenderDevice* device = RenderDevices[i];
			EXPECT_EQ(device->Name.Text(), k.names[static_cast<std::size_t>(i)]);
			EXPECT_EQ(device->Kind, eDeviceDirect3D);
			ASSERT_NE(device->Direct3DDevice, nullptr);
			ASSERT_NE(device->DirectDrawDriver, nullptr);
			// An 8-bit mode is never listed; 640 x 480 x 16 is, since every device renders 16 bits.
			bool has640x480x16 = false;
			for (const CDisplayModeInfo* mode = device->Modes; mode != nullptr; mode = mode->Next)
			{
				EXPECT_NE(mode->BitsPerPixel, 8);
				EXPECT_GE(mode->Width, 640);
				EXPECT_GE(mode->Height, 480);
				has640x480x16 =
					has640x480x16 || (mode->Width == 640 && mode->Height == 480 && mode->BitsPerPixel == 16);
			}
			EXPECT_TRUE(has640x480x16);
			EXPECT_EQ(device->SelectedMode, device->Modes);
		}
	}
	// The switch "Direct3D" 0 lists none of them.
	ClearRenderDevices();
	SetUserNumber(EnumerationPath, "Software", 1);
	SetUserNumber(EnumerationPath, "Direct3D", 0);
	EnumerateDirect3D();
	EXPECT_EQ(RenderDevices.count, 0);
	ClearRenderDevices();
	ReleaseDirectDrawDrivers();
	DestroyMainWindow(window);
}

TEST_F(EnumerationSwitchTest, Direct3DModesNeedTheDevicesDepthAndAtLeast640By480)
{
	// The software device renders 16 and 32 bits, the hardware device 16, 24 and 32.
	static const u32 extra[][3] = {{600, 800, 16}, {640, 479, 32}, {640, 480, 24}, {800, 600, 8}, {1600, 1200, 15}};
	D3dTestHooks.ExtraModes = extra;
	D3dTestHooks.ExtraModeCount = 5;
	WindowHandle window = CreateMainWindow("Orvale", 640, 480);
	ASSERT_NE(window, nullptr);
	ASSERT_EQ(EnumerateDirectDraw(), 1);
	D3dTestHooks = CD3dTestHooks{};
	ASSERT_NE(DirectDrawDrivers, nullptr);
	for (const CDirect3DDeviceInfo* info = DirectDrawDrivers->Devices; info != nullptr; info = info->Next)
	{
		std::vector<std::string> extraListed;
		for (const CDisplayModeInfo* mode = info->Modes; mode != nullptr; mode = mode->Next)
		{
			if (mode->Width == 600 || mode->Height == 479 || mode->BitsPerPixel == 24 || mode->BitsPerPixel == 8 ||
				mode->BitsPerPixel == 15)
			{
				extraListed.push_back(std::to_string(mode->Width) + "x" + std::to_string(mode->Height) + "x" +
									  std::to_string(mode->BitsPerPixel));
			}
		}
		// A depth no test of the device names (15) passes; 24 bits only where the device renders them.
		const std::vector<std::string> expected = info->IsHardware != 0
													  ? std::vector<std::string>{"640x480x24", "1600x1200x15"}
													  : std::vector<std::string>{"1600x1200x15"};
		EXPECT_EQ(extraListed, expected) << info->Name.Text();
	}
	ReleaseDirectDrawDrivers();
	DestroyMainWindow(window);
}

TEST_F(EnumerationSwitchTest, Direct3DDevicesKeepTheirDepthFormatsAndWindowedPermission)
{
	WindowHandle window = CreateMainWindow("Orvale", 640, 480);
	ASSERT_NE(window, nullptr);
	ASSERT_EQ(EnumerateDirectDraw(), 1);
	ASSERT_NE(DirectDrawDrivers, nullptr);
	EXPECT_EQ(DirectDrawDrivers->IsPrimary, 1);
	EXPECT_EQ(DirectDrawDrivers->Next, nullptr);
	i32 devices = 0;
	for (const CDirect3DDeviceInfo* info = DirectDrawDrivers->Devices; info != nullptr; info = info->Next, ++devices)
	{
		EXPECT_FALSE(info->Guid == IID_IDirect3DNullDevice) << "the null device is skipped";
		ASSERT_NE(info->DepthFormats, nullptr);
		EXPECT_NE(info->DepthFormats->Next, nullptr) << "both depth formats, in order";
		EXPECT_EQ(info->DepthFormats->Format.dwRGBBitCount, 16u);
		EXPECT_EQ(info->MatchesDesktopDepth, 1);
		EXPECT_EQ(info->WindowedAllowed, 1);
	}
	EXPECT_EQ(devices, 2);
	ReleaseDirectDrawDrivers();

	// A device without depth formats is still listed; its start fails later.
	D3dTestHooks.NoDepthFormats = true;
	ASSERT_EQ(EnumerateDirectDraw(), 1);
	ASSERT_NE(DirectDrawDrivers, nullptr);
	EXPECT_EQ(DirectDrawDrivers->Devices->DepthFormats, nullptr);
	D3dTestHooks.NoDepthFormats = false;
	ReleaseDirectDrawDrivers();
	DestroyMainWindow(window);
}

namespace
{
struct CModeChoiceCase
{
	const char* what;
	const char* renderer;                    // null: not stored
	i64 width, height, bitDepth, fullScreen; // -1: not stored
	i32 expectedIndex;
	i32 expectedWidth; // of the selected mode when found
};

const CModeChoiceCase ModeChoiceCases[] = {
	{"exact choice", "Second Board", 800, 600, 32, 1, 1, 800},
	{"name in another letter case", "sECOND bOARD", 1024, 768, 32, 0, 1, 1024},
	{"first of two equal names", "First Board", 640, 480, 16, 0, 0, 640},
	{"bit depth the device does not list", "Second Board", 800, 600, 16, 0, -1, 0},
	{"size the device does not list", "Second Board", 1280, 1024, 32, 0, -1, 0},
	{"unknown device", "Third Board", 640, 480, 16, 0, -1, 0},
	{"no renderer stored", nullptr, 640, 480, 16, 0, -1, 0},
	{"bit depth missing", "First Board", 640, 480, -1, 0, -1, 0},
};
} // namespace

TEST_F(VideoModeChoiceTest, ChoiceTable)
{
	for (const CModeChoiceCase& c : ModeChoiceCases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(userFile);
		RegistrySetPaths(nullptr, nullptr);
		ClearRenderDevices();
		AppendRenderDevice(MakeDevice("First Board", eDeviceOpenGL, {{640, 480, 16}, {800, 600, 16}}));
		AppendRenderDevice(
			MakeDevice("Second Board", eDeviceOpenGL, {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}}));
		AppendRenderDevice(MakeDevice("First Board", eDeviceOpenGL, {{1024, 768, 16}}));
		if (c.renderer)
		{
			SetUserText(DefaultPath, "Renderer", c.renderer);
		}
		const std::pair<const char*, i64> numbers[] = {
			{"Width", c.width}, {"Height", c.height}, {"BitDepth", c.bitDepth}, {"FullScreen", c.fullScreen}};
		for (const auto& [name, value] : numbers)
		{
			if (value >= 0)
			{
				SetUserNumber(DefaultPath, name, u32(value));
			}
		}

		EXPECT_EQ(SelectVideoModeFromRegistry(), c.expectedIndex);
		if (c.expectedIndex >= 0)
		{
			const CRenderDevice* device = RenderDevices[c.expectedIndex];
			ASSERT_NE(device->SelectedMode, nullptr);
			EXPECT_EQ(device->SelectedMode->Width, c.expectedWidth);
			EXPECT_EQ(device->FullScreen, i32(c.fullScreen));
		}
		else
		{
			// A refused choice changes nothing: every device keeps its first mode and no value is written back.
			for (i32 i = 0; i < RenderDevices.count; ++i)
			{
				EXPECT_EQ(RenderDevices[i]->SelectedMode, RenderDevices[i]->Modes);
			}
			EXPECT_EQ(UserNumber(DefaultPath, "BitDepth"), c.bitDepth);
		}
	}
}

TEST_F(VideoModeChoiceTest, ValuesMustBeInTheUserBranchAndFullScreenIsWrittenBack)
{
	AppendRenderDevice(MakeDevice("Board", eDeviceOpenGL, {{640, 480, 16}, {800, 600, 16}}));
	// All four in the machine branch only: no usable choice.
	WriteMachineKey(DefaultPath, "\"Renderer\"=\"Board\"\r\n\"Width\"=dword:00000320\r\n\"Height\"=dword:00000258\r\n"
								 "\"BitDepth\"=dword:00000010");
	RegistrySetPaths(nullptr, nullptr);
	EXPECT_EQ(SelectVideoModeFromRegistry(), -1);

	// Present in the user branch (value names in any case): chosen, and the missing FullScreen is written as 0.
	SetUserText(DefaultPath, "renderer", "BOARD");
	SetUserNumber(DefaultPath, "WIDTH", 800);
	SetUserNumber(DefaultPath, "height", 600);
	SetUserNumber(DefaultPath, "bitdepth", 16);
	RenderDevices[0]->FullScreen = 1;
	EXPECT_EQ(SelectVideoModeFromRegistry(), 0);
	EXPECT_EQ(RenderDevices[0]->SelectedMode->Width, 800);
	EXPECT_EQ(RenderDevices[0]->FullScreen, 0);
	EXPECT_EQ(UserNumber(DefaultPath, "FullScreen"), 0);
}
