// orvale_fuzzseeds: sorts the sample data set into seed folders, one per fuzz target.
//
//   orvale_fuzzseeds <sample data folder> <its machine registry file> <seeds folder>
//
// The file system is built over the sample folder as the program builds it. Every loose file (the archives
// included) becomes a DataFile seed as it lies on disc; every archive member whose extension a reader takes is written
// as a loose data file of its own (its header fields and body, uncompressed) into that reader's folder and DataFile's.
// Every script class is also saved as a save game holds it, as an ObjectArchive seed. The registry file is the
// Registry seed. Loose files above MaxSeedSize (the archives) are left out of DataFile's seeds, to keep the fuzzer's
// inputs small, and named on standard error; a reader's own seeds are kept whatever their size, so that no reader
// is left without one. The video reader gets small MPEG-1 clips made here with the media library, with and without
// sound.

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "databuilder/ArchiveWriter.h"
#include "platform/Registry.h"
#include "platform/VideoClip.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C"
{
#include <libavutil/log.h>
}

namespace
{
constexpr size_t MaxSeedSize = 64 * 1024;

/** The fuzz target that reads a data file of @p name's extension, or "" for none but DataFile. */
std::string ReaderOf(const std::string& name)
{
	const size_t dot = name.rfind('.');
	std::string ext = dot == std::string::npos ? "" : name.substr(dot);
	for (char& c : ext)
	{
		c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	}
	if (ext == ".lan")
		return "Language";
	if (ext == ".eco")
		return "Script";
	return "";
}

bool WriteSeed(const std::string& folder, const std::string& name, const std::vector<u8>& bytes,
			   bool sizeLimited = false)
{
	if (sizeLimited && bytes.size() > MaxSeedSize)
	{
		std::fprintf(stderr, "fuzzseeds: %s (%zu bytes) left out of %s: larger than %zu bytes\n", name.c_str(),
					 bytes.size(), folder.c_str(), MaxSeedSize);
		return true;
	}
	std::string flat = name;
	for (char& c : flat)
	{
		if (c == '\\' || c == '/')
			c = '_';
	}
	std::filesystem::create_directories(folder);
	std::ofstream out(folder + "/" + flat, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	out.close();
	return !out.fail();
}

std::vector<u8> ReadDisc(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<u8> ReadBody(const char* name)
{
	std::vector<u8> body;
	CDataFile file(name, CStream::eModeRead);
	u8 byte = 0;
	for (file.ReadByte(byte); file.mode != 0 && file.status == CStream::eStatusGood; file.ReadByte(byte))
	{
		body.push_back(byte);
	}
	return body;
}
/** The script class of data file @p name as a save game holds it: one object reference through an archive. Empty
 * when the class does not load. */
std::vector<u8> SavedScriptClass(const char* name)
{
	if (ScriptHostTable.count == 0)
	{
		RegisterScriptBuiltins();
	}
	std::vector<u8> saved;
	CScriptClass* scriptClass = LoadScriptClass(name);
	if (!scriptClass)
	{
		return saved;
	}
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::eModeWrite));
		WriteScriptClassRef(archive, scriptClass);
		if (archive.Close())
		{
			saved.assign(buffer, buffer + size);
		}
	}
	FreeMemory(buffer);
	ReleaseScriptClass(scriptClass);
	return saved;
}
/** A mission object as a save game holds it: goals, briefings, a timer and an instance of script class @p name. */
std::vector<u8> SavedMissionScript(const char* name)
{
	std::vector<u8> saved;
	CScriptClass* scriptClass = LoadScriptClass(name);
	CScriptInstance* instance = scriptClass ? CreateScriptInstance(scriptClass, nullptr) : nullptr;
	if (scriptClass)
	{
		ReleaseScriptClass(scriptClass);
	}
	CMissionScript* mission = new CMissionScript(nullptr, instance);
	mission->Goal(2)->text = CCountedString("Hold the bridge");
	mission->Goal(0)->state = 1;
	mission->AddBriefing(CCountedString("Briefing"));
	(void)mission->SetTimer(3, 100);
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&buffer, &size, CStream::eModeWrite));
		archive.WriteObjectRef(mission);
		if (archive.Close())
		{
			saved.assign(buffer, buffer + size);
		}
	}
	FreeMemory(buffer);
	mission->Release();
	return saved;
}
/** Two clips of a few small pictures, the second with sound, as the video reader's seeds. */
bool WriteVideoSeeds(const std::string& folder)
{
	std::filesystem::create_directories(folder);
	const int logLevel = av_log_get_level();
	av_log_set_level(AV_LOG_ERROR);
	CClipSpec clip;
	clip.width = 32;
	clip.height = 16;
	clip.frames = 6;
	clip.sound = false;
	bool written = WriteMpegClip(folder + "/pictures.mpg", clip);
	clip.frames = 3;
	clip.sound = true;
	written = WriteMpegClip(folder + "/pictures-and-sound.mpg", clip) && written;
	av_log_set_level(logLevel);
	return written;
}
} // namespace

int main(int argc, char** argv)
{
	if (argc != 4)
	{
		std::fprintf(stderr, "usage: %s <sample data folder> <machine registry file> <seeds folder>\n", argv[0]);
		return 2;
	}
	const std::string seeds = argv[3];
	int failures = 0;
	RegistrySetPaths((seeds + "/user.reg").c_str(), argv[2]);
	SetFileSystem(new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, "FileSystem",
								  "DataPath", "OutputDir"));
	CFileSystem& files = *GetFileSystem();
	std::vector<std::string> names;
	bool missionSeedWritten = false;
	CCountedString found;
	const int search = files.FindFirst(">", found);
	for (int next = search; next >= 0; next = files.FindNext(search, found))
	{
		names.push_back(found.Text());
	}
	for (const std::string& name : names)
	{
		const CFileInfo* entry = files.LookupEntry(name.c_str());
		CCountedString container;
		files.GetContainerName(container, name.c_str());
		if (!entry || name == "Orvale.exe" || name[0] == '>' || (entry->flags & CFileSystem::eLink))
		{
			continue;
		}
		const std::string reader = ReaderOf(name);
		if (container.IsEmpty())
		{
			CCountedString path;
			GetDiskFilePath(path, name.c_str());
			failures += !WriteSeed(seeds + "/DataFile", name, ReadDisc(path.Text()), true);
		}
		else if (!reader.empty())
		{
			SHeaderFields header;
			header.name = entry->headerName.Text();
			header.value = entry->value;
			header.hasGuid = entry->Guid() != nullptr;
			header.guid = header.hasGuid ? *entry->Guid() : GUID{};
			const std::vector<u8> file = EncodeDataFile(header, ReadBody(name.c_str()), false);
			failures += !WriteSeed(seeds + "/" + reader, name, file);
			failures += !WriteSeed(seeds + "/DataFile", name, file, true);
			if (reader == "Script")
			{
				failures += !WriteSeed(seeds + "/ObjectArchive", name, SavedScriptClass(name.c_str()));
			}
			if (reader == "Script" && !missionSeedWritten)
			{
				missionSeedWritten = true;
				failures += !WriteSeed(seeds + "/ObjectArchive", "MissionScript", SavedMissionScript(name.c_str()));
			}
		}
	}
	failures += !WriteSeed(seeds + "/Registry", "machine.reg", ReadDisc(argv[2]));
	failures += !WriteVideoSeeds(seeds + "/VideoFile");
	DestroyFileSystem();
	RegistrySetPaths(nullptr, nullptr);
	ShutdownScriptRegistry();
	if (failures)
	{
		std::fprintf(stderr, "fuzzseeds: %d seed(s) could not be written under %s\n", failures, seeds.c_str());
		return 1;
	}
	return 0;
}
