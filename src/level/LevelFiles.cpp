/*
 * Turns level names into data-file paths and header GUIDs back into names or open files. Names
 * pass the character and length check before a path is formatted from the folder table, and the
 * file system then finds the file and its GUID. Going the other way, a GUID is looked up first and
 * the registered path must lie in the folder of its kind before it is opened. Failures come back
 * as 0 or an empty string; printing them is left to the callers.
 */
#include "level/LevelFiles.h"

#include "base/Console.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Stream.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>

namespace
{
/** Folder and extension of each level-file kind, by ELevelFileKind. */
struct SLevelFileForm
{
	const char* folder;
	const char* pattern;
};
// Indexed by the ELevelFileKind value, so the rows must stay in the enum's order.
constexpr SLevelFileForm LevelFileForms[] = {
	{"Levels", "%s.lnd"},
	{"Levels", "%s.mis"},
	{"Terrains", "%s.dat"},
};

/** 1 when @p name lies directly in @p folder (compared without regard to case, as the file system does). */
bool IsInFolder(const char* name, const char* folder)
{
	const size_t length = std::strlen(folder);
	// The separator must follow the folder at once, with at least one character and no further
	// backslash after it: "Levels\a.lnd" passes, "Levels\sub\a.lnd" does not.
	if (std::strlen(name) <= length + 1 || name[length] != '\\' || std::strchr(name + length + 1, '\\'))
	{
		return false;
	}
	char prefix[16];
	if (length >= sizeof(prefix))
	{
		return false;
	}
	std::memcpy(prefix, name, length);
	prefix[length] = 0;
	CCountedString head;
	head = prefix;
	return EqualsNoCase(head, folder) != 0;
}
} // namespace

int IsSafeLevelName(const char* name)
{
	if (!name || name[0] == 0)
	{
		return 0;
	}
	i32 length = 0;
	for (const char* c = name; *c; ++c, ++length)
	{
		// Unsigned, so that bytes from 0x80 up do not turn negative and fail as control
		// characters.
		const unsigned char u = static_cast<unsigned char>(*c);
		// A single dot is allowed; at the last character c[1] is the terminating NUL, so the look
		// ahead stays inside the string.
		if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || u == ':' || (u == '.' && c[1] == '.'))
		{
			return 0;
		}
	}
	return length <= MaxLevelNameLength ? 1 : 0;
}

int IsSafeLevelName(const CCountedString& name)
{
	return IsSafeLevelName(name.Text()) && std::strlen(name.Text()) == static_cast<size_t>(name.Length()) ? 1 : 0;
}

int MakeLevelFileName(CCountedString& out, ELevelFileKind kind, const char* name)
{
	out = "";
	if (!IsSafeLevelName(name) || kind < eLandFile || kind > eTerrainSetFile)
	{
		return 0;
	}
	FormatPath(out, LevelFileForms[kind].folder, LevelFileForms[kind].pattern, name);
	return 1;
}

int FindLevelFileGuid(ELevelFileKind kind, const char* name, GUID& out)
{
	out = GUID{};
	CCountedString fileName;
	CFileSystem* fileSystem = GetFileSystem();
	CFileInfo info;
	if (!MakeLevelFileName(fileName, kind, name) || !fileSystem || !fileSystem->FindFile(fileName.Text(), &info) ||
		!info.Guid())
	{
		return 0;
	}
	out = *info.Guid();
	return 1;
}

CCountedString& LevelFileBaseName(CCountedString& out, const GUID& guid)
{
	out = "";
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem || IsNullGuid(guid))
	{
		return out;
	}
	CCountedString name;
	fileSystem->FindFileByGuid(name, &guid);
	const char* text = name.Text();
	const char* slash = std::strrchr(text, '\\');
	const char* base = slash ? slash + 1 : text;
	// Searched from the base name on, so only the last extension goes: "Levels\a.b.lnd" gives
	// "a.b".
	const char* dot = std::strrchr(base, '.');
	const size_t length = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
	char buffer[MaxLevelNameLength + 1];
	if (length > static_cast<size_t>(MaxLevelNameLength))
	{
		return out;
	}
	std::memcpy(buffer, base, length);
	buffer[length] = 0;
	out = buffer;
	return out;
}

u32 ReadLevelFileType(CStream& stream, u32 headerValue, u32 newType, u32 oldType)
{
	// A tagged header such as 0x0700444D is decided here without touching the stream; only a
	// smaller value consumes four bytes of the body.
	if (headerValue >= 0x10000)
	{
		return headerValue == newType ? newType : 0;
	}
	u32 type = 0;
	stream.Read(&type, 4);
	return stream.status == 0 && type == oldType ? oldType : 0;
}

int OpenLevelFileByGuid(CDataFile& file, ELevelFileKind kind, const GUID& guid, CFileInfo& info)
{
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem || IsNullGuid(guid))
	{
		return 0;
	}
	CCountedString name;
	fileSystem->FindFileByGuid(name, &guid);
	// A GUID could name any data file; a level file is only taken from its own folder.
	if (name.IsEmpty() || !IsInFolder(name.Text(), LevelFileForms[kind].folder) ||
		!fileSystem->FindFile(name.Text(), &info))
	{
		return 0;
	}
	return file.Open(name.Text(), CStream::eModeRead) && file.status == 0 ? 1 : 0;
}

int CreateLevelGuid(GUID& out)
{
	std::random_device device;
	u32 words[4];
	for (u32& word : words)
	{
		word = static_cast<u32>(device());
	}
	std::memcpy(&out, words, sizeof(out));
	// Version 4 (random) and the standard variant, as a system GUID generator makes them.
	out.Data3 = static_cast<u16>((out.Data3 & 0x0FFF) | 0x4000);
	// Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
	out.Data4[0] = static_cast<u8>((out.Data4[0] & 0x3F) | 0x80);
	return IsNullGuid(out) ? 0 : 1;
}

void ReportLevelError(const char* format, ...)
{
	char text[256];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (CConsole* console = GetConsole())
	{
		// Passed as an argument, so a percent sign in the finished text is not read as a format
		// again.
		console->Print("%s", text);
	}
}
