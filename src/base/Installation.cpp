/*
 * Tests the installation at start-up and formats the program's version. CheckInstallation picks
 * the test by mode: the registry for 0, the file system's archives for 1. A failed test ends in
 * FailInstallation, which does not return. The key, value and archive names come from the string
 * table, so changing its entries changes what is looked for.
 */
#include "base/Installation.h"

#include "base/CountedString.h"
#include "base/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "platform/Window.h"

#include <cstdlib>
#include <string>

namespace
{
/** String-table entries of the check. */
constexpr u32 ProgramKeyString = 7936;
constexpr u32 KeyNameString = 7938;
constexpr u32 DataPathString = 7939;
constexpr u32 MessageString = 8000;
constexpr u32 CaptionString = 8001;
constexpr u32 ArchiveFolderString = 8192;
constexpr u32 FirstArchiveString = 8193;
constexpr u32 LastArchiveString = 8212;
/** Buffer sizes of the texts the check loads. */
constexpr int KeyTextSize = 512;
constexpr int NameTextSize = 261;
constexpr u32 ValueSize = 260;

/** Says, in one line, that the installation is broken and which file shows it (@p why), and exits. */
[[noreturn]] void FailInstallation(const std::string& why)
{
	std::string message = LoadStringText(MessageString, NameTextSize);
	for (char& c : message)
	{
		// Line breaks in the loaded text become spaces, so the message and its reason stay on one
		// line.
		c = c == '\n' ? ' ' : c;
	}
	message += " (" + why + ")";
	const std::string caption = LoadStringText(CaptionString, NameTextSize);
	ShowMessageBox(nullptr, message.c_str(), caption.c_str(), eMessageBoxOk);
	std::exit(InstallationCheckExitCode);
}

bool RegistryNamesDataFolder()
{
	const std::string keyPath =
		LoadStringText(ProgramKeyString, KeyTextSize) + "\\" + LoadStringText(KeyNameString, KeyTextSize);
	const std::string valueName = LoadStringText(DataPathString, KeyTextSize);
	HKEY key = nullptr;
	if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != eRegSuccess)
		return false;
	char value[ValueSize] = {};
	u32 size = sizeof(value);
	u32 type = 0;
	const ERegResult result = RegQueryValueEx(key, valueName.c_str(), &type, value, &size);
	RegCloseKey(key);
	// An empty text counts as no folder; whether the named folder exists is not tested here.
	return result == eRegSuccess && type == REG_SZ && size > 0 && value[0] != 0;
}

/** The first archive of the data set that the file system does not know (@p missing); false when there is one. */
bool ArchivesAreKnown(std::string& missing)
{
	const CFileSystem* fileSystem = GetFileSystem();
	// Leaves missing empty, which is how CheckInstallation tells a lacking file system from a
	// lacking archive.
	if (!fileSystem)
		return false;
	const std::string folder = LoadStringText(ArchiveFolderString, NameTextSize) + "\\";
	for (u32 id = FirstArchiveString; id <= LastArchiveString; ++id)
	{
		const std::string name = LoadStringText(id, NameTextSize);
		// An empty entry names no archive, so the range may have gaps.
		if (name.empty())
			continue;
		// An archive is missing only when both places fail: first inside the folder, then under
		// its bare name.
		if (fileSystem->FileExists((folder + name).c_str()) == 0 && fileSystem->FileExists(name.c_str()) == 0)
		{
			missing = folder + name;
			return false;
		}
	}
	return true;
}
} // namespace

void CheckInstallation(int mode)
{
	std::string missing;
	if (mode == 0 && !RegistryNamesDataFolder())
	{
		const std::string file = RegistryFilePath(1);
		FailInstallation("the machine registry \"" + (file.empty() ? std::string("(none)") : file) +
						 "\" names no data folder");
	}
	if (mode == 1 && !ArchivesAreKnown(missing))
		FailInstallation(missing.empty() ? "there is no file system"
										 : "the data set has no archive \"" + missing + "\"");
	if (mode != 0 && mode != 1)
		FailInstallation("no such check");
}

int GetProgramVersionText(CCountedString& out)
{
	// Cleared first, so a failed read answers with the empty string.
	out = "";
	CVersionInfo info;
	if (!GetModuleVersionInfo(&info))
		return 0;
	const u32 ms = info.fixed.productVersionMS;
	const u32 ls = info.fixed.productVersionLS;
	if (ls == 0)
		FormatString(out, "%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF));
	else if ((ls & 0xFFFF) != 0)
		FormatString(out, "%d.%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
					 static_cast<int>(ls >> 16), static_cast<int>(ls & 0xFFFF));
	else
		FormatString(out, "%d.%d.%d", static_cast<int>(ms >> 16), static_cast<int>(ms & 0xFFFF),
					 static_cast<int>(ls >> 16));
	return 1;
}
