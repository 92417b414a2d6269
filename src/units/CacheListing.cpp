/*
 * Finds unit scripts, cached scripts and cached textures among the registered data files and
 * decides which scripts fit which class of unit. The list functions expand a name pattern, read
 * each file's header for its GUID and other details, and fill the caller's arrays. Lookup by GUID
 * goes the other way, from GUID to name to header, and ends in the same table of script kinds.
 * Cached scripts must also be readable by the script reader, while those in the unit folder are
 * listed from the header alone.
 */
#include "units/CacheListing.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "script/ScriptImage.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"
#include "world/WorldObject.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** The unit scripts, and the cached scripts and textures. */
constexpr const char* UnitScriptPattern = "Scripts\\Units\\*.eco";
constexpr const char* CachedScriptPattern = "Cache\\*.eco";
constexpr const char* CachedTexturePattern = "Cache\\*.tex";

/** The registered names that match @p pattern, in the file system's order. */
std::vector<std::string> FindNames(const char* pattern)
{
	std::vector<std::string> names;
	CFileSystem* fileSystem = GetFileSystem();
	CCountedString found;
	const int search = fileSystem ? fileSystem->FindFirst(pattern, found) : -1;
	if (search < 0)
	{
		return names;
	}
	// The first match is already in found, so it is stored before moving on. Each name is copied,
	// as the next call overwrites found.
	do
	{
		names.emplace_back(found.Text());
	} while (fileSystem->FindNext(search, found) == 0);
	fileSystem->FindClose(search);
	return names;
}

/** The header of a registered data file; false when it is not registered. */
bool HeaderOf(const char* name, CFileInfo& info)
{
	CFileSystem* fileSystem = GetFileSystem();
	return fileSystem && fileSystem->FindFile(name, &info) != nullptr;
}

/** True when the script file @p name has a header GUID and a body that the script reader accepts. */
bool PassesScriptChecks(const char* name)
{
	CFileInfo info;
	// The header is tested first, so a file without a usable GUID is never opened.
	if (!HeaderOf(name, info) || !info.Guid() || IsNullGuid(*info.Guid()))
	{
		return false;
	}
	CDataFile file(name, CStream::eModeRead);
	CScriptImage image;
	const bool good = file.status == CStream::eStatusGood && ReadEcoFile(image, file) == 1;
	file.Close();
	return good;
}

// A header without a GUID gives the all-zero one, so a list entry is still produced.
GUID GuidOf(const CFileInfo& info)
{
	return info.Guid() ? *info.Guid() : GUID{};
}

/** The last component of a data-file name. */
const char* BareName(const char* name)
{
	// The result points into the given name and lives only as long as it does.
	const char* last = std::strrchr(name, '\\');
	return last ? last + 1 : name;
}

/** Appends the GUIDs of the files matching @p pattern; scripts only when they pass the checks. */
void AppendGuids(CDynArray<GUID>& guids, const char* pattern, bool scripts)
{
	for (const std::string& name : FindNames(pattern))
	{
		CFileInfo info;
		if (!HeaderOf(name.c_str(), info) || (scripts && !PassesScriptChecks(name.c_str())))
		{
			continue;
		}
		guids.Add(GuidOf(info));
	}
}
} // namespace

// Without exact, the hidden flag is masked out and hidden scripts fit like plain ones; with exact
// it stays in the comparison. Armed and flying matter only for the plain moving unit.
i32 ScriptKindFits(u32 classId, i32 kind, i32 armed, i32 flying, i32 exact)
{
	if (!exact)
	{
		kind &= ~ScriptKindHidden;
	}
	switch (classId)
	{
	case eClassMovingUnit:
		// Unarmed units take kind 10 whether they fly or not; armed ones take 2 on the ground and
		// 9 in the air.
		return (!armed && kind == 10) || (armed && !flying && kind == 2) || (armed && flying && kind == 9) ? 1 : 0;
	case eClassSapper:
		return kind == 3 ? 1 : 0;
	case eClassMiner:
		return kind == 4 ? 1 : 0;
	case eClassContainerTransporter:
		return kind == 5 ? 1 : 0;
	case eClassRepairer:
		return kind == 6 ? 1 : 0;
	case eClassSupplyTransporter:
		return kind == 7 ? 1 : 0;
	case eClassBuilder:
		return kind == 8 ? 1 : 0;
	case eClassPlatoon:
		return kind == 11 ? 1 : 0;
	default:
		return 0;
	}
}

i32 ScriptKindFitsObjectOf(CWorldObject* object, i32 kind, i32 exact)
{
	if (!object)
	{
		return 0;
	}
	i32 armed = 0;
	i32 flying = 0;
	const u32 classId = GetObjectKindFlags(object, armed, flying);
	return ScriptKindFits(classId, kind, armed, flying, exact);
}

// Sets kind to 0 first, so a failed lookup leaves no stale value. A script from the cache must
// also pass the full script checks before its kind is given out.
i32 FindUnitScriptKind(const GUID& guid, i32& kind)
{
	kind = 0;
	CFileSystem* fileSystem = GetFileSystem();
	CCountedString name;
	if (!fileSystem || fileSystem->FindFileByGuid(name, &guid).IsEmpty() || !fileSystem->FileExists(name.Text()))
	{
		return 0;
	}
	CFileInfo info;
	if (!HeaderOf(name.Text(), info) || (IsCacheFileName(name.Text()) && !PassesScriptChecks(name.Text())))
	{
		return 0;
	}
	kind = static_cast<i32>(info.value);
	return 1;
}

i32 IsUnitScriptSuitable(CWorldObject* object, const GUID& guid, i32 exact)
{
	i32 kind = 0;
	return FindUnitScriptKind(guid, kind) && ScriptKindFitsObjectOf(object, kind, exact) ? 1 : 0;
}

// The three arrays run in parallel: every name adds one entry to each, even when its header is not
// found. Such an entry gets kind 0, which fits no class.
void ListUnitScripts(CDynArray<GUID>& guids, CDynArray<CCountedString>& names, CDynArray<i32>& kinds)
{
	guids.SetSize(0, -1, 1);
	names.SetSize(0, -1, 1);
	kinds.SetSize(0, -1, 1);
	for (const std::string& name : FindNames(UnitScriptPattern))
	{
		CFileInfo info;
		const bool found = HeaderOf(name.c_str(), info);
		guids.Add(GuidOf(info));
		names.Add(
			CCountedString(info.headerName.IsEmpty() ? BareName(name.c_str()) : Translate(info.headerName.Text())));
		kinds.Add(found ? static_cast<i32>(info.value) : 0);
	}
}

// Narrows the full list to the fitting scripts and moves the default script to the front if it is
// among them.
void ListScriptsForObject(u32 classId, i32 armed, i32 flying, CDynArray<GUID>& guids, CDynArray<CCountedString>& names)
{
	CDynArray<i32> kinds;
	ListUnitScripts(guids, names, kinds);
	i32 kept = 0;
	for (i32 i = 0; i < guids.count; ++i)
	{
		if (!ScriptKindFits(classId, kinds.items[i], armed, flying, 1))
		{
			continue;
		}
		// Packs the arrays in place; kept never passes i, so no unread entry is overwritten. Kinds
		// 2, 8, 2 for a builder move entry 1 to slot 0 and leave one entry. The kinds array is not
		// packed, as it is read by the original index.
		guids.items[kept] = guids.items[i];
		names.items[kept] = names.items[i];
		++kept;
	}
	guids.SetSize(kept, -1, 1);
	names.SetSize(kept, -1, 1);
	GUID fallback = {};
	GetDefaultUnitScriptGuid(classId, armed, flying, fallback, 1);
	// Starts at 1 because a default already in front needs no move.
	for (i32 i = 1; i < guids.count; ++i)
	{
		if (guids.items[i] == fallback)
		{
			const GUID guid = guids.items[i];
			const CCountedString name = names.items[i];
			// Shifts the earlier entries up by one, so their order is kept: A, B, D with default D
			// becomes D, A, B. The copies above are needed because the shift overwrites slot i.
			for (i32 j = i; j > 0; --j)
			{
				guids.items[j] = guids.items[j - 1];
				names.items[j] = names.items[j - 1];
			}
			guids.items[0] = guid;
			names.items[0] = name;
			break;
		}
	}
}

// The first unitCount entries are the unit scripts and the rest come from the cache, so the count
// must be taken between the two calls.
void ListCachedScriptGuids(CDynArray<GUID>& guids, i32& unitCount)
{
	guids.SetSize(0, -1, 1);
	AppendGuids(guids, UnitScriptPattern, false);
	unitCount = guids.count;
	AppendGuids(guids, CachedScriptPattern, true);
}

void ListCachedTextureGuids(CDynArray<GUID>& guids)
{
	guids.SetSize(0, -1, 1);
	// Textures skip the script checks; a registered header is enough.
	AppendGuids(guids, CachedTexturePattern, false);
}
