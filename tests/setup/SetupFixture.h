/** @file
 * What the setup tests share: temporary registry files named by the environment, a lock folder of their own, devices
 * put straight into the device list, and reading back what setup wrote.
 */
#pragma once

#include "base/FileSystem.h"
#include "base/TempFolder.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "platform/Registry.h"
#include "render/devices/RenderDevice.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

/** One display mode of a test device. */
struct CTestMode
{
	i32 width;
	i32 height;
	i32 bits;
};

class CSetupFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		setenv("ORVALE_USER_REGISTRY", folder.File("user.reg").c_str(), 1);
		setenv("ORVALE_MACHINE_REGISTRY", folder.File("machine.reg").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", folder.File("").c_str(), 1);
		// Forget what an earlier test read: the paths come from the environment again.
		RegistrySetPaths(nullptr, nullptr);
		ClearRenderDevices();
		CreateTranslationTable();
	}

	void TearDown() override
	{
		ClearRenderDevices();
		DestroyTranslationTable();
		DestroyFileSystem();
		RegistrySetPaths(nullptr, nullptr);
		unsetenv("ORVALE_USER_REGISTRY");
		unsetenv("ORVALE_MACHINE_REGISTRY");
	}

	/** Appends a device named @p name with @p modes, its chosen mode the one at @p chosen (-1: none). */
	static CRenderDevice* AddDevice(const char* name, const std::vector<CTestMode>& modes, int chosen = 0,
									i32 kind = eDeviceOpenGL)
	{
		CRenderDevice* device = new CRenderDevice;
		device->Name = name;
		device->Kind = kind;
		for (const CTestMode& mode : modes)
		{
			device->AppendMode(new CDisplayModeInfo(mode.width, mode.height, mode.bits));
		}
		device->SetSelectedMode(ModeAt(device, chosen));
		AppendRenderDevice(device);
		return device;
	}

	/** The mode at @p index of the device's list, or null. */
	static CDisplayModeInfo* ModeAt(const CRenderDevice* device, int index)
	{
		if (index < 0)
		{
			return nullptr;
		}
		CDisplayModeInfo* mode = device->Modes;
		for (int i = 0; mode != nullptr && i < index; ++i)
		{
			mode = mode->Next;
		}
		return mode;
	}

	/** Index of the device's chosen mode in its list, or -1. */
	static int ChosenIndex(const CRenderDevice* device)
	{
		int i = 0;
		for (const CDisplayModeInfo* mode = device->Modes; mode != nullptr; mode = mode->Next, ++i)
		{
			if (mode == device->SelectedMode)
			{
				return i;
			}
		}
		return -1;
	}

	/** Full path of a key below the program's key. */
	static std::string KeyPath(const char* subKey) { return std::string(RegistryProgramKey) + "\\" + subKey; }

	/** A REG_DWORD of a branch (0 user, 1 machine); -1 when missing or of another type. */
	static long long ReadNumber(int branch, const char* subKey, const char* name)
	{
		HKEY key = nullptr;
		if (RegOpenKeyEx(branch == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, KeyPath(subKey).c_str(), 0, KEY_READ,
						 &key) != eRegSuccess)
		{
			return -1;
		}
		u32 value = 0;
		u32 size = sizeof(value);
		u32 type = 0;
		const ERegResult result = RegQueryValueEx(key, name, &type, &value, &size);
		RegCloseKey(key);
		return result == eRegSuccess && type == REG_DWORD && size == 4 ? static_cast<long long>(value) : -1;
	}

	/** A value of the user branch as its raw bytes and type; false when missing. */
	static bool ReadUserValue(const char* subKey, const char* name, u32* type, std::string* bytes)
	{
		HKEY key = nullptr;
		if (RegOpenKeyEx(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, KEY_READ, &key) != eRegSuccess)
		{
			return false;
		}
		char buffer[512] = {};
		u32 size = sizeof(buffer);
		const ERegResult result = RegQueryValueEx(key, name, type, buffer, &size);
		RegCloseKey(key);
		if (result != eRegSuccess)
		{
			return false;
		}
		bytes->assign(buffer, size);
		return true;
	}

	/** Sets a REG_DWORD in the user branch. */
	static void WriteUserNumber(const char* subKey, const char* name, u32 value)
	{
		HKEY key = nullptr;
		ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, KEY_ALL_ACCESS, &key), eRegSuccess);
		EXPECT_EQ(RegSetValueEx(key, name, REG_DWORD, &value, sizeof(value)), eRegSuccess);
		RegCloseKey(key);
	}

	/** Writes the machine registry file with the text of @p body below its REGEDIT4 line. */
	void WriteMachineFile(const std::string& body)
	{
		const std::string text = "REGEDIT4\r\n\r\n" + body;
		folder.Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
		RegistrySetPaths(nullptr, nullptr);
	}

	/** The sample data set in the temporary folder, and the machine registry file that names it. */
	void WriteSampleData()
	{
		CDataSet data(folder.File("data"));
		BuildSampleData(data);
		data.WriteArchives();
		data.WriteMachineRegistry(folder.File("machine.reg"));
		ASSERT_EQ(data.GetFailures(), 0);
		RegistrySetPaths(nullptr, nullptr);
	}

	/** The text of the user registry file ("" when missing). */
	std::string UserFileText() const
	{
		std::ifstream in(folder.File("user.reg"), std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	/** Waits up to @p seconds for a file to appear. */
	static bool WaitForFile(const std::string& path, double seconds)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
		while (std::chrono::steady_clock::now() < end)
		{
			if (std::filesystem::exists(path))
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return std::filesystem::exists(path);
	}

	/** Disables every kind of enumeration, so that only the devices a test adds are listed. */
	static void DisableEnumeration()
	{
		WriteUserNumber("Graphics\\Enumeration", "Direct3D", 0);
		WriteUserNumber("Graphics\\Enumeration", "Glide", 0);
		WriteUserNumber("Graphics\\Enumeration", "OpenGL", 0);
	}

	CTempFolder folder;
};
