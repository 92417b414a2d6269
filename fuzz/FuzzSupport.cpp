#include "FuzzSupport.h"

#include "base/FileSystem.h"
#include "databuilder/DataSet.h"
#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
/** The game's own GUID text and type value, as the program registers itself in its file system. */
constexpr const char* AppGuidText = "7C41D2B9-3E58-4A6F-0002-000000000002";
constexpr unsigned AppTypeValue = 0x4745;

void RemoveFuzzFolder()
{
	std::error_code error;
	std::filesystem::remove_all(FuzzFolder(), error);
}

std::string DiskName(const char* name)
{
	std::string path = name;
	for (char& c : path)
	{
		if (c == '\\')
			c = '/';
	}
	return path;
}
} // namespace

const std::string& FuzzFolder()
{
	static const std::string folder = []
	{
		const std::string path =
			(std::filesystem::temp_directory_path() / ("orvale_fuzz_" + std::to_string(getpid()))).string();
		std::error_code error;
		std::filesystem::remove_all(path, error);
		std::filesystem::create_directories(path + "/data", error);
		std::filesystem::create_directories(path + "/out", error);
		std::atexit(&RemoveFuzzFolder);
		return path;
	}();
	return folder;
}

std::string FuzzDataRoot()
{
	return FuzzFolder() + "/data";
}

bool WriteFuzzDiskFile(const std::string& path, const uint8_t* data, size_t size)
{
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	out.close();
	return !out.fail();
}

bool WriteFuzzDataFile(const char* name, const uint8_t* data, size_t size)
{
	std::error_code error;
	std::filesystem::remove_all(FuzzDataRoot(), error);
	std::filesystem::remove_all(FuzzFolder() + "/out", error);
	std::filesystem::create_directories(FuzzFolder() + "/out", error);
	return WriteFuzzDiskFile(FuzzDataRoot() + "/" + DiskName(name), data, size);
}

void UseFuzzRegistry()
{
	const std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + std::string(RegistryProgramKey) +
							 "\\FileSystem]\r\n\"DataPath\"=" + QuoteRegistryText(FuzzDataRoot() + "/>") +
							 "\r\n\"OutputDir\"=" + QuoteRegistryText(FuzzFolder() + "/out/") + "\r\n";
	const std::string machine = FuzzFolder() + "/machine.reg";
	const std::string user = FuzzFolder() + "/user.reg";
	WriteFuzzDiskFile(machine, reinterpret_cast<const uint8_t*>(text.data()), text.size());
	std::remove(user.c_str());
	RegistrySetPaths(user.c_str(), machine.c_str());
}

void BuildFuzzFileSystem()
{
	UseFuzzRegistry();
	SetFileSystem(new CFileSystem("Orvale.exe", AppGuidText, AppTypeValue, "FileSystem", "DataPath", "OutputDir"));
}
