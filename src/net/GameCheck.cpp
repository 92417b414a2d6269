/*
 * Builds and compares the short text by which two machines tell whether they can play together.
 * LocalGameCheck joins the program version with a hash over the sorted names and bytes of the
 * game's data files; GameCheckDifference looks each line up by key in both texts and answers bits,
 * which GameCheckDifferenceText words for the player.
 */
#include "net/GameCheck.h"

#include "base/CountedString.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Installation.h"
#include "base/TranslationTable.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace
{
/** The registered files whose bytes shape a game: what every machine must hold alike. */
constexpr const char* GameDataPatterns[] = {"Levels\\*", "Scripts\\*", "Parameters\\*"};

// This is 64-bit FNV-1a: xor first, then multiply modulo 2^64. The running hash is passed in, so
// successive calls chain and their order matters.
void HashBytes(u64& hash, const void* data, size_t size)
{
	const u8* bytes = static_cast<const u8*>(data);
	for (size_t i = 0; i < size; ++i)
	{
		hash = (hash ^ bytes[i]) * 0x100000001B3ull;
	}
}

u64 DigestGameData()
{
	u64 hash = 0xCBF29CE484222325ull;
	CFileSystem* files = GetFileSystem();
	if (!files)
	{
		// Without a file system the digest is the bare start value.
		return hash;
	}
	std::vector<std::string> names;
	for (const char* pattern : GameDataPatterns)
	{
		CCountedString name;
		const int search = files->FindFirst(pattern, name);
		for (int found = search; found >= 0; found = files->FindNext(search, name))
		{
			names.emplace_back(name.Text());
		}
		if (search >= 0)
		{
			(void)files->FindClose(search);
		}
	}
	// The name map's order is this machine's: the sorted names are every machine's.
	std::sort(names.begin(), names.end());
	// std::unique drops only neighbouring duplicates, so it relies on the sort; a file found twice
	// is then hashed once.
	names.erase(std::unique(names.begin(), names.end()), names.end());
	for (const std::string& name : names)
	{
		// Hashing the terminating zero separates name from contents: "ab" followed by "c" must not
		// equal "a" followed by "bc".
		HashBytes(hash, name.c_str(), name.size() + 1);
		CDataFile file(name.c_str(), CStream::eModeRead);
		if (file.mode == 0)
		{
			// A file that does not open still counts by its name.
			continue;
		}
		u8 byte = 0;
		while (file.ReadByte(byte).status == 0)
		{
			HashBytes(hash, &byte, 1);
		}
	}
	return hash;
}

/** The value of the line "@p key VALUE" of @p text; false when it has none. */
bool LineValue(const std::string& text, const std::string& key, std::string& value)
{
	// For key "data" in "version 1.2\ndata 00ff", the first line ends at 11, the search goes on at
	// 12 and the value is "00ff". The last line ends at size(), which moves at past it and stops
	// the loop.
	size_t at = 0;
	while (at <= text.size())
	{
		const size_t end = std::min(text.find('\n', at), text.size());
		if (text.compare(at, key.size() + 1, key + " ") == 0)
		{
			value = text.substr(at + key.size() + 1, end - at - key.size() - 1);
			return true;
		}
		at = end + 1;
	}
	return false;
}
} // namespace

std::string MakeGameCheck(const std::string& version, u64 digest)
{
	char data[32];
	// Padding to 16 digits gives each digest one spelling: 0x1F becomes 000000000000001f.
	std::snprintf(data, sizeof data, "%016" PRIx64, digest);
	return "version " + version + "\ndata " + data;
}

std::string LocalGameCheck()
{
	CCountedString version;
	(void)GetProgramVersionText(version);
	return MakeGameCheck(version.Text(), DigestGameData());
}

u32 GameCheckDifference(const std::string& a, const std::string& b)
{
	u32 parts = 0;
	const struct
	{
		const char* key;
		u32 part;
	} lines[] = {{"version", eGameCheckVersion}, {"data", eGameCheckData}};
	for (const auto& line : lines)
	{
		std::string left, right;
		// A line missing from either text counts as a difference, even when both lack it.
		if (!LineValue(a, line.key, left) || !LineValue(b, line.key, right) || left != right)
		{
			parts |= line.part;
		}
	}
	return parts;
}

std::string GameCheckDifferenceText(u32 parts)
{
	std::string text;
	if (parts & eGameCheckVersion)
	{
		text = Translate("translateMultiplayerOtherVersion");
	}
	if (parts & eGameCheckData)
	{
		// The comma appears only after a first part; without any bits the text stays empty.
		text += std::string(text.empty() ? "" : ", ") + Translate("translateMultiplayerOtherData");
	}
	return text;
}
