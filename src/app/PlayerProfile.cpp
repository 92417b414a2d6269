#include "app/PlayerProfile.h"

#include "app/SettingsRecord.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "frontend/PlayerProfileStore.h"
#include "game/UnitDesignList.h"
#include "platform/Ascii.h"
#include "platform/Files.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstring>

namespace
{
/** Where profile files live, and the search over them. */
constexpr const char* ProfileFilePattern = "Players\\%s\\UserInfo.dat";
/** Everything under the profiles' folder of the output folder: the profiles and the saves beside them. */
constexpr const char* StoredProfilesPattern = "Players\\>";
constexpr const char* ProfileSearchPattern = "Players\\*\\UserInfo.dat";
/** Video names are formed as "%s.wd1" in the folder "Video". */
constexpr const char* VideoPattern = "Video\\%s.wd1";
/** Limits of what a profile file may hold: longer strings or larger counts refuse the file before allocating. */
constexpr u32 MaxProfileString = 4096;
constexpr u32 MaxProfileEntries = 4096;
/** Most numbered folders tried for one name. */
constexpr i32 MaxFolderNumber = 99;
/** Special update whose records (one per race) name the race's first video. */
constexpr i32 RaceVideosUpdate = 16;

const char* const KindExtensionKeys[4] = {
	"translatePlayerNameExtensionRIR",
	"translatePlayerNameExtensionED",
	"translatePlayerNameExtensionLC",
	"translatePlayerNameExtensionSkirmishNetwork",
};

// Stream fields.

bool Good(const CStream& stream)
{
	return stream.status == CStream::eStatusGood;
}

void WriteU32(CStream& stream, u32 value)
{
	u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
				   static_cast<u8>(value >> 24)};
	stream.Write(bytes, 4);
}

bool ReadU32(CStream& stream, u32& value)
{
	u8 bytes[4] = {};
	stream.Read(bytes, 4);
	value = static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
			static_cast<u32>(bytes[3]) << 24;
	return Good(stream);
}

bool ReadI32(CStream& stream, i32& value)
{
	u32 word = 0;
	const bool good = ReadU32(stream, word);
	value = static_cast<i32>(word);
	return good;
}

void WriteText(CStream& stream, const char* text, size_t length)
{
	WriteU32(stream, static_cast<u32>(length));
	stream.Write(text, static_cast<u32>(length));
}

/** Reads a u32 length and the bytes; refuses (status 2) a length above the limit. */
bool ReadText(CStream& stream, std::string& out)
{
	u32 length = 0;
	if (!ReadU32(stream, length))
	{
		return false;
	}
	if (length > MaxProfileString)
	{
		stream.status = CStream::eStatusBadData;
		return false;
	}
	out.assign(length, '\0');
	stream.Read(out.data(), length);
	return Good(stream);
}

bool ReadText(CStream& stream, CCountedString& out)
{
	std::string text;
	if (!ReadText(stream, text))
	{
		return false;
	}
	out = text.c_str();
	return true;
}

bool ReadCount(CStream& stream, u32& count)
{
	i32 growStep = 0;
	if (!ReadU32(stream, count) || !ReadI32(stream, growStep))
	{
		return false;
	}
	if (count > MaxProfileEntries)
	{
		stream.status = CStream::eStatusBadData;
		return false;
	}
	return true;
}

void WriteDesign(CStream& stream, const SStoredDesign& design)
{
	WriteU32(stream, static_cast<u32>(design.number));
	WriteText(stream, design.chassis.data(), design.chassis.size());
	WriteU32(stream, static_cast<u32>(design.flags));
	WriteU32(stream, static_cast<u32>(design.totalTime));
	WriteU32(stream, static_cast<u32>(design.totalCost));
	WriteU32(stream, static_cast<u32>(design.shieldLevel));
	stream.Write(&design.scriptGuid, sizeof(GUID));
	for (const std::string& part : design.parts)
	{
		WriteText(stream, part.data(), part.size());
	}
	WriteText(stream, design.name.data(), design.name.size());
}

bool ReadDesign(CStream& stream, SStoredDesign& design)
{
	if (!ReadI32(stream, design.number) || !ReadText(stream, design.chassis) || !ReadI32(stream, design.flags) ||
		!ReadI32(stream, design.totalTime) || !ReadI32(stream, design.totalCost) ||
		!ReadI32(stream, design.shieldLevel))
	{
		return false;
	}
	stream.Read(&design.scriptGuid, sizeof(GUID));
	for (std::string& part : design.parts)
	{
		if (!ReadText(stream, part))
		{
			return false;
		}
	}
	return ReadText(stream, design.name);
}

/** Writes fields 1 to 10 of @p profile; the password field is always empty. */
void WriteProfileBody(CStream& stream, const SPlayerProfile& profile)
{
	WriteU32(stream, ProfileMagic);
	WriteU32(stream, static_cast<u32>(profile.kind));
	WriteText(stream, profile.name.Text(), static_cast<size_t>(profile.name.Length()));
	WriteText(stream, profile.lobbyUserName.Text(), static_cast<size_t>(profile.lobbyUserName.Length()));
	WriteU32(stream, 0);
	for (const std::vector<SStoredDesign>& designs : profile.designs)
	{
		WriteU32(stream, static_cast<u32>(designs.size()));
		WriteU32(stream, static_cast<u32>(-1));
		for (const SStoredDesign& design : designs)
		{
			WriteDesign(stream, design);
		}
	}
	WriteU32(stream, static_cast<u32>(profile.seenVideos.size()));
	WriteU32(stream, static_cast<u32>(-1));
	for (const std::string& video : profile.seenVideos)
	{
		WriteText(stream, video.data(), video.size());
	}
	WriteGameSettings(stream);
}

/** Reads the magic, kind and name of a profile file; false for a bad stream or wrong magic. */
bool ReadProfileHead(CStream& stream, i32& kind, std::string& name)
{
	u32 magic = 0;
	return ReadU32(stream, magic) && magic == ProfileMagic && ReadI32(stream, kind) && ReadText(stream, name);
}

/** Opens a profile data file for reading. */
bool OpenProfile(CDataFile& file, const char* dataName)
{
	return file.Open(dataName, CStream::eModeRead | CStream::eModeZlibLevel6) != 0;
}

/** Walks every profile file; @p visit gets the file name, kind and name, and answers true to stop. */
template <class Visit>
bool ForEachProfile(Visit visit)
{
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem)
	{
		return false;
	}
	CCountedString found;
	const int search = fileSystem->FindFirst(ProfileSearchPattern, found);
	if (search < 0)
	{
		return false;
	}
	std::vector<std::string> names;
	do
	{
		names.emplace_back(found.Text());
	} while (fileSystem->FindNext(search, found) == 0);
	fileSystem->FindClose(search);
	for (const std::string& dataName : names)
	{
		CDataFile file;
		i32 kind = 0;
		std::string name;
		if (OpenProfile(file, dataName.c_str()) && ReadProfileHead(file, kind, name) && visit(dataName, kind, name))
		{
			break;
		}
	}
	return true;
}

/** The translated extension of a kind (none for the editor's). */
const char* KindExtension(i32 kind)
{
	return kind >= 0 && kind < 4 ? Translate(KindExtensionKeys[kind]) : "";
}

/** True when a data file of that name is registered or exists in the output folder. */
bool ProfileFileExists(const CCountedString& folder)
{
	CCountedString dataName;
	FormatString(dataName, ProfileFilePattern, folder.Text());
	CFileSystem* fileSystem = GetFileSystem();
	CDiskEntry entry;
	return (fileSystem && fileSystem->FileExists(dataName.Text())) ||
		   (fileSystem &&
			GetDiskEntry((fileSystem->GetOutputDir().Text() + std::string(dataName.Text())).c_str(), entry));
}

/** Writes @p profile to its data file; the old file stays unless the whole new one was written. */
bool WriteProfileFile(const char* dataName, const SPlayerProfile& profile)
{
	CDataFile file;
	if (!file.Open(dataName, CStream::eModeWrite | CStream::eModeZlibLevel6 | CStream::eModePrivate))
	{
		return false;
	}
	WriteProfileBody(file, profile);
	return Good(file) && file.Close() != 0;
}

/** The part of @p path up to and including its last backslash. */
CCountedString FolderOf(const char* path)
{
	const char* last = std::strrchr(path, '\\');
	const std::string folder = last ? std::string(path, static_cast<size_t>(last - path + 1)) : std::string();
	return CCountedString(folder.c_str());
}
} // namespace

void ResetPlayerProfile()
{
	CurrentProfile = SPlayerProfile{};
	for (CUnitDesignArray& store : PredefinedDesigns)
	{
		store.SetSize(0, -1, 1);
	}
}

namespace
{
/** The record id of definition @p name reduced to its table, as templates name definitions; -1 for none. */
i32 TemplateIdOf(const std::string& name)
{
	const i32 id = name.empty() ? -1 : ParameterDatabase.FindRecordIdByName(name.c_str());
	return id < 0 ? -1 : static_cast<i32>(static_cast<u32>(id) & 0xFFFF0000u);
}

/** The name of definition @p id, or the empty string. */
std::string NameOf(i32 id)
{
	const char* name = id >= 0 ? GetDefinitionName(id) : nullptr;
	return name ? name : "";
}
} // namespace

void LoadPredefinedDesigns(const SPlayerProfile& profile)
{
	for (i32 race = 0; race < 3; ++race)
	{
		CUnitDesignArray& store = PredefinedDesigns[race];
		store.SetSize(0, -1, 1);
		for (const SStoredDesign& stored : profile.designs[race])
		{
			// A template keeps no number, flags or totals: the technology state gives them to the real design.
			CUnitDesign templ;
			templ.chassis = TemplateIdOf(stored.chassis);
			templ.shieldGenerator = stored.shieldLevel;
			templ.scriptGuid = stored.scriptGuid;
			for (i32 slot = 0; slot < CUnitDesign::eSlotCount; ++slot)
			{
				templ.slots[slot].part = TemplateIdOf(stored.parts[2 * slot]);
				templ.slots[slot].subPart = TemplateIdOf(stored.parts[2 * slot + 1]);
			}
			templ.name = stored.name.c_str();
			store.Add(templ);
		}
	}
}

void StorePredefinedDesigns(SPlayerProfile& profile)
{
	for (i32 race = 0; race < 3; ++race)
	{
		const CUnitDesignArray& store = PredefinedDesigns[race];
		std::vector<SStoredDesign>& designs = profile.designs[race];
		designs.assign(static_cast<size_t>(store.count), SStoredDesign{});
		for (i32 i = 0; i < store.count; ++i)
		{
			const CUnitDesign& templ = store[i];
			SStoredDesign& stored = designs[static_cast<size_t>(i)];
			stored.chassis = NameOf(templ.chassis);
			stored.shieldLevel = templ.shieldGenerator;
			stored.scriptGuid = templ.scriptGuid;
			for (i32 slot = 0; slot < CUnitDesign::eSlotCount; ++slot)
			{
				stored.parts[2 * slot] = NameOf(templ.slots[slot].part);
				stored.parts[2 * slot + 1] = NameOf(templ.slots[slot].subPart);
			}
			stored.name.assign(templ.name.Text(), static_cast<size_t>(templ.name.Length()));
		}
	}
}

CCountedString MakePlayerProfilePath(const char* name, i32 kind)
{
	std::string safe = name && name[0] ? name : "_";
	for (char& c : safe)
	{
		if (std::strchr("\\/:*?\"<>|", c))
		{
			c = '_';
		}
	}
	// "." and ".." would name a folder outside Players.
	if (safe == "." || safe == "..")
	{
		safe = "_";
	}
	CCountedString folder;
	if (kind < 0 || kind > 3)
	{
		folder = safe.c_str();
		return folder;
	}
	const char* extension = KindExtension(kind);
	FormatString(folder, "%s.%s", safe.c_str(), extension);
	for (i32 number = 1; ProfileFileExists(folder); ++number)
	{
		if (number > MaxFolderNumber)
		{
			// Every numbered folder is taken: no folder rather than one that holds another profile.
			return CCountedString();
		}
		FormatString(folder, "%s%02d.%s", safe.c_str(), number, extension);
	}
	return folder;
}

i32 ListPlayerProfiles(CStringArray& out, i32 kind)
{
	out.SetSize(0, -1, 1);
	return ForEachProfile(
			   [&](const std::string&, i32 fileKind, const std::string& name)
			   {
				   if (fileKind == kind && !name.empty())
				   {
					   out.Add(CCountedString(name.c_str()));
				   }
				   return false;
			   })
			   ? 1
			   : 0;
}

CCountedString FindPlayerProfileFile(const char* name, i32 kind)
{
	CCountedString result;
	const std::string wanted = name ? name : "";
	ForEachProfile(
		[&](const std::string& dataName, i32 fileKind, const std::string& fileName)
		{
			if (fileKind == kind && fileName == wanted)
			{
				result = dataName.c_str();
				return true;
			}
			return false;
		});
	return result;
}

i32 CreatePlayerProfile(const char* name, i32 kind)
{
	const char* style = kind == eProfileRIR  ? "InterfaceRIRsolid"
						: kind == eProfileLC ? "InterfaceLCsolid"
											 : "InterfaceEDsolid";
	std::memset(LiveOptions.interfaceStyle, 0, sizeof(LiveOptions.interfaceStyle));
	std::strncpy(LiveOptions.interfaceStyle, style, sizeof(LiveOptions.interfaceStyle) - 1);
	LiveOptions.messageLines = kind == eProfileSkirmishNetwork ? 8 : 1;
	LiveOptions.messagePeriod = kind == eProfileSkirmishNetwork ? 20 : 8;
	if (!FindPlayerProfileFile(name, kind).IsEmpty())
	{
		return 0;
	}
	SPlayerProfile profile;
	profile.kind = kind;
	profile.name = name ? name : "";
	for (i32 race = 0; race < 3; ++race)
	{
		profile.designs[race] = CurrentProfile.designs[race];
	}
	if (kind >= eProfileRIR && kind <= eProfileLC)
	{
		const CParameterRecord* record =
			GetDefinitionRecord(ParameterDatabase.GetSpecialUpdateId(RaceVideosUpdate) + kind);
		const char* video = record ? record->GetText(0) : nullptr;
		CCountedString videoFile;
		if (video && video[0])
		{
			FormatString(videoFile, VideoPattern, video);
		}
		CFileSystem* fileSystem = GetFileSystem();
		if (!videoFile.IsEmpty() && fileSystem && fileSystem->FileExists(videoFile.Text()))
		{
			profile.seenVideos.emplace_back(video);
		}
	}
	const CCountedString folder = MakePlayerProfilePath(name, kind);
	if (folder.IsEmpty())
	{
		return 0;
	}
	CCountedString dataName;
	FormatString(dataName, ProfileFilePattern, folder.Text());
	return WriteProfileFile(dataName.Text(), profile) ? 1 : 0;
}

i32 ReadProfileBody(CStream& stream, SPlayerProfile& out, u8 (&settings)[CGameSettings::eSize])
{
	std::string name;
	std::string password;
	u32 magic = 0;
	if (!ReadU32(stream, magic) || magic != ProfileMagic || !ReadI32(stream, out.kind) || !ReadText(stream, name) ||
		!ReadText(stream, out.lobbyUserName) || !ReadText(stream, password))
	{
		return 0;
	}
	// Older files may hold a password: it is read past and never kept.
	std::fill(password.begin(), password.end(), '\0');
	out.name = name.c_str();
	for (std::vector<SStoredDesign>& designs : out.designs)
	{
		u32 count = 0;
		if (!ReadCount(stream, count))
		{
			return 0;
		}
		designs.assign(count, SStoredDesign{});
		for (SStoredDesign& design : designs)
		{
			if (!ReadDesign(stream, design))
			{
				return 0;
			}
		}
	}
	u32 videos = 0;
	if (!ReadCount(stream, videos))
	{
		return 0;
	}
	out.seenVideos.assign(videos, std::string());
	for (std::string& video : out.seenVideos)
	{
		if (!ReadText(stream, video))
		{
			return 0;
		}
	}
	stream.Read(settings, CGameSettings::eSize);
	return Good(stream) ? 1 : 0;
}

i32 SelectPlayerProfile(const char* name, i32 kind)
{
	const CCountedString dataName = FindPlayerProfileFile(name, kind);
	CDataFile file;
	if (dataName.IsEmpty() || !OpenProfile(file, dataName.Text()))
	{
		return 0;
	}
	// The whole file is read before anything of it takes effect: a file cut short changes nothing.
	SPlayerProfile profile;
	u8 bytes[CGameSettings::eSize];
	if (!ReadProfileBody(file, profile, bytes))
	{
		return 0;
	}
	profile.folder = FolderOf(dataName.Text());
	// Videos seen while no profile was current (the intro before the first choice of a profile) are kept: they join
	// the list of the profile chosen next, which is saved with them.
	std::vector<std::string> unsaved;
	if (CurrentProfile.kind == eProfileNone)
	{
		for (const std::string& video : CurrentProfile.seenVideos)
		{
			if (std::find(profile.seenVideos.begin(), profile.seenVideos.end(), video) == profile.seenVideos.end())
			{
				unsaved.push_back(video);
				profile.seenVideos.push_back(video);
			}
		}
	}
	CurrentProfile = profile;
	LoadPredefinedDesigns(CurrentProfile);
	ApplyStoredGameSettings(bytes);
	if (!unsaved.empty())
	{
		(void)SavePlayerProfile();
	}
	return 1;
}

i32 SavePlayerProfile()
{
	if (CurrentProfile.kind == eProfileNone)
	{
		return 0;
	}
	const CCountedString dataName = FindPlayerProfileFile(CurrentProfile.name.Text(), CurrentProfile.kind);
	StorePredefinedDesigns(CurrentProfile);
	return !dataName.IsEmpty() && WriteProfileFile(dataName.Text(), CurrentProfile) ? 1 : 0;
}

i32 DeletePlayerProfile(const char* profileFile)
{
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem || !profileFile || !IsSafeDataFileName(profileFile))
	{
		return 0;
	}
	// Only a folder directly under Players: "Players\<folder>\UserInfo.dat".
	const CCountedString folder = FolderOf(profileFile);
	const char* separator = folder.IsEmpty() ? nullptr : std::strchr(folder.Text(), '\\');
	if (!separator || separator - folder.Text() != 7 ||
		!EqualsAsciiNoCase(std::string_view(folder.Text(), 7), "Players") ||
		std::strchr(separator + 1, '\\') != folder.Text() + folder.Length() - 1)
	{
		return 0;
	}
	const std::string diskFolder = std::string(fileSystem->GetOutputDir().Text()) + folder.Text();
	std::vector<CDiskEntry> entries;
	if (!ListDiskFolder(diskFolder.c_str(), entries))
	{
		return 0;
	}
	for (const CDiskEntry& entry : entries)
	{
		if (entry.isFolder)
		{
			continue;
		}
		const std::string dataName = std::string(folder.Text()) + entry.name;
		DeleteDiskFile((diskFolder + entry.name).c_str());
		fileSystem->RemoveFile(dataName.c_str());
	}
	RemoveDiskFolder(diskFolder.c_str());
	return 1;
}

i32 RegisterSeenVideo(const char* video)
{
	const std::string name = video ? video : "";
	std::vector<std::string>& seen = CurrentProfile.seenVideos;
	for (size_t i = 0; i < seen.size(); ++i)
	{
		if (seen[i] == name)
		{
			return static_cast<i32>(i);
		}
	}
	const i32 index = static_cast<i32>(seen.size());
	seen.push_back(name);
	SavePlayerProfile();
	return index;
}

void RegisterStoredProfiles()
{
	if (CFileSystem* fileSystem = GetFileSystem())
	{
		fileSystem->ScanDataFolder(fileSystem->GetOutputDir().Text(), StoredProfilesPattern);
	}
}

void InstallPlayerProfileStore()
{
	PlayerProfileStore = SPlayerProfileStore{&ListPlayerProfiles,  &FindPlayerProfileFile, &CreatePlayerProfile,
											 &SelectPlayerProfile, &SavePlayerProfile,     &DeletePlayerProfile};
}
