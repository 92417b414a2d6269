#include "FuzzSupport.h"

#include "base/FileSystem.h"
#include "platform/Registry.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
/** The game's own GUID text and type value, as the program registers itself in its file system. */
constexpr const char* AppGuidText = "7C41D2B9-3E58-4A6F-0002-000000000002";
constexpr unsigned AppTypeValue = 0x4745;

/** The folder of this process: made when first asked for, removed with everything in it at exit. */
struct CFuzzFolder
{
	CFuzzFolder()
	{
		// Memory-backed when the system has such a folder: every input is written, and often synced, to disc.
		std::error_code error;
		const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
											   ? std::filesystem::path("/dev/shm")
											   : std::filesystem::temp_directory_path();
		path = (base / ("orvale_fuzz_" + std::to_string(getpid()))).string();
		std::filesystem::remove_all(path, error);
		std::filesystem::create_directories(path + "/data", error);
		std::filesystem::create_directories(path + "/out", error);
	}
	~CFuzzFolder()
	{
		std::error_code error;
		std::filesystem::remove_all(path, error);
	}
	std::string path;
};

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
	static const CFuzzFolder folder;
	return folder.path;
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
	// A target writes every input under the same name, so the one file is all the data folder holds.
	return WriteFuzzDiskFile(FuzzDataRoot() + "/" + DiskName(name), data, size);
}

void UseFuzzRegistry()
{
	static bool written = false;
	if (written)
	{
		return;
	}
	written = true;
	// The folder's path is the temporary folder and a number: nothing in it needs escaping in a quoted text.
	const std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + std::string(RegistryProgramKey) +
							 "\\FileSystem]\r\n\"DataPath\"=\"" + FuzzDataRoot() + "/>\"\r\n\"OutputDir\"=\"" +
							 FuzzFolder() + "/out/\"\r\n";
	const std::string machine = FuzzFolder() + "/machine.reg";
	const std::string user = FuzzFolder() + "/user.reg";
	WriteFuzzDiskFile(machine, reinterpret_cast<const uint8_t*>(text.data()), text.size());
	// The user branch already holds the key that the file system opens (and would otherwise create, writing the file).
	const std::string userText =
		"REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(RegistryProgramKey) + "\\FileSystem]\r\n";
	WriteFuzzDiskFile(user, reinterpret_cast<const uint8_t*>(userText.data()), userText.size());
	RegistrySetPaths(user.c_str(), machine.c_str());
}

void BuildFuzzFileSystem()
{
	UseFuzzRegistry();
	SetFileSystem(new CFileSystem("Orvale.exe", AppGuidText, AppTypeValue, "FileSystem", "DataPath", "OutputDir"));
}
