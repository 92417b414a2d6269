// Fuzz target: the registry files. The input is written as both branch files (REGEDIT4 text) and read as the
// program reads its settings: every key that a section names is opened in both branches, its values enumerated and
// queried by name (with a buffer too small first, as callers that ask for the size do), and the settings rule reads
// a number and a text. Then a value is set in the user branch, which rewrites its file with the damaged lines kept,
// and the rewritten file is read again. Before all that, the text is parsed, written, parsed and written again: the
// two writings must agree (a value lost or moved by the writer shows there).

#include "FuzzSupport.h"
#include "platform/Registry.h"
#include "platform/RegistryText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
/** Sections looked at per input; the rest of a long file is read all the same, only not asked for by name. */
constexpr size_t MaxKeys = 32;

/** The key paths that the input's section lines name below their branch root (text up to "]", root dropped). */
std::vector<std::string> SectionKeys(const uint8_t* data, size_t size)
{
	std::vector<std::string> keys;
	const std::string text(reinterpret_cast<const char*>(data), size);
	for (size_t at = 0; at < text.size() && keys.size() < MaxKeys;)
	{
		const size_t end = text.find('\n', at);
		const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
		at = end == std::string::npos ? text.size() : end + 1;
		const size_t close = line.rfind(']');
		if (line.empty() || line[0] != '[' || close == std::string::npos)
		{
			continue;
		}
		const std::string section = line.substr(1, close - 1);
		const size_t slash = section.find('\\');
		keys.push_back(slash == std::string::npos ? std::string() : section.substr(slash + 1));
	}
	return keys;
}

void ReadValues(HKEY key)
{
	for (u32 index = 0;; index++)
	{
		char name[256];
		u32 nameSize = sizeof(name);
		u32 type = 0;
		u8 small[4];
		u32 dataSize = sizeof(small);
		ERegResult result = RegEnumValue(key, index, name, &nameSize, &type, small, &dataSize);
		if (result == eRegNoMoreItems || index > 4096)
		{
			return;
		}
		if (result == eRegMoreData)
		{
			nameSize = sizeof(name);
			result = RegEnumValue(key, index, name, &nameSize, &type, nullptr, nullptr);
		}
		if (result != eRegSuccess)
		{
			continue;
		}
		u32 size = 0;
		if (RegQueryValueEx(key, name, &type, nullptr, &size) == eRegSuccess)
		{
			std::vector<u8> value(size + 1);
			u32 got = size;
			(void)RegQueryValueEx(key, name, &type, value.data(), &got);
		}
	}
}

void ReadKeys(const std::vector<std::string>& keys)
{
	for (const std::string& path : keys)
	{
		for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
		{
			HKEY key = nullptr;
			if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) == eRegSuccess)
			{
				ReadValues(key);
				RegCloseKey(key);
			}
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// What the writer makes of a file reads back as the same contents: written again, it gives the same text.
	const std::string input(reinterpret_cast<const char*>(data), size);
	const std::string written = FormatRegistryText(0, ParseRegistryText(0, input));
	if (FormatRegistryText(0, ParseRegistryText(0, written)) != written)
	{
		std::abort();
	}

	const std::string user = FuzzFolder() + "/user.reg";
	const std::string machine = FuzzFolder() + "/machine.reg";
	if (!WriteFuzzDiskFile(user, data, size) || !WriteFuzzDiskFile(machine, data, size))
	{
		return 0;
	}
	RegistrySetPaths(user.c_str(), machine.c_str());
	const std::vector<std::string> keys = SectionKeys(data, size);
	ReadKeys(keys);

	CSettingsKeys settings;
	if (OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, keys.empty() ? RegistryProgramKey : keys[0].c_str(),
						 &settings))
	{
		char text[64];
		ReadSettingText(settings, "Renderer", text, sizeof(text), nullptr);
		ReadSettingNumber(settings, "Width", 640);
		const u8 bytes[] = {0x01, 0x00, '\r', '\n', '"', '\\'};
		RegSetValueEx(settings.user, "Fuzz", REG_BINARY, bytes, sizeof(bytes));
		CloseSettingsKeys(&settings);
	}
	// The rewritten user file, read from disc again.
	RegistrySetPaths(user.c_str(), machine.c_str());
	ReadKeys(keys);
	return 0;
}
