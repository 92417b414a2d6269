#include "base/FileSystem.h"

#include "base/ArchiveDirectory.h"
#include "base/CRuntime.h"
#include "base/DataFileHeader.h"
#include "base/Wildcard.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Resources.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Buffer size of the string-table texts that name the registry key and values. */
constexpr int NameTextSize = 256;
/** Bucket counts of a new file system. */
constexpr u32 NameBuckets = 503;
constexpr u32 GuidBuckets = 199;
/** The module path is kept to the length the program's paths had. */
constexpr size_t MaxModulePathLength = 260;
/** The maps grow when they hold more entries than this per bucket. */
constexpr u32 MaxEntriesPerBucket = 1;
/** Patterns grow by a component per folder level; past this length a scan stops (folder links that loop). */
constexpr i32 MaxScanPatternLength = 1024;

/** The global file system. */
CFileSystem* TheFileSystem = nullptr;

/** folder + "\" + name, without a second separator, and without one after an empty folder or before an empty name. */
CCountedString JoinPath(const char* folder, const char* name)
{
	CCountedString path(folder);
	if (path.Length() > 0 && name[0] != 0 && !IsPathSeparator(path[path.Length() - 1]))
		path += '\\';
	path += name;
	return path;
}

/** The entry of a file registered as @p name with these header fields (@p guid null when it has none). */
CFileInfo MakeFileInfo(const char* name, u32 flags, i32 offset, i32 length, const CCountedString& headerName, u32 value,
					   const GUID* guid)
{
	CFileInfo info;
	info.flags = flags;
	info.offset = offset;
	info.length = length;
	info.headerName = headerName;
	info.value = value;
	if (guid)
		info.guid.Reset(new CGuidRecord(*guid));
	info.cache = IsCacheFileName(name) != 0;
	return info;
}

/** ">" followed by the GUID's text: the key of a copy that lost its name to another copy. */
CCountedString GuidKey(const GUID& guid)
{
	CCountedString text;
	GuidToText(text, &guid);
	return ConcatTextString(">", text);
}

/**
 * Splits one DataPath piece into its root and pattern: the root is an absolute folder (it starts with "/") and ends
 * at the last "/" before the pattern's first backslash or wildcard; in the pattern every "/" becomes a backslash.
 * False for a piece that does not have that form.
 */
bool SplitDataPathPiece(const std::string& piece, std::string& root, std::string& pattern)
{
	if (piece.empty() || piece[0] != '/')
		return false;
	size_t special = piece.find_first_of("\\*?>");
	if (special == std::string::npos)
		special = piece.size();
	const size_t slash = piece.rfind('/', special == 0 ? 0 : special - 1);
	if (slash == std::string::npos)
		return false;
	root = slash == 0 ? std::string("/") : piece.substr(0, slash);
	pattern = piece.substr(slash + 1);
	if (root.find_first_of("*?<>") != std::string::npos)
		return false;
	for (char& c : pattern)
	{
		if (c == '/')
			c = '\\';
	}
	return true;
}

} // namespace

int IsCacheFileName(const char* name)
{
	if (name == nullptr)
		return 0;
	static const char cache[] = "cache";
	for (size_t i = 0; i < sizeof(cache) - 1; ++i)
	{
		if (CrtToLower(name[i]) != cache[i])
			return 0;
	}
	return IsPathSeparator(name[sizeof(cache) - 1]) ? 1 : 0;
}

int IsSafeDataFileName(const char* name)
{
	if (name == nullptr || name[0] == 0 || IsPathSeparator(name[0]) || std::strchr(name, ':') != nullptr)
		return 0;
	const char* component = name;
	for (const char* c = name;; ++c)
	{
		if (*c == 0 || IsPathSeparator(*c))
		{
			if (c - component == 2 && component[0] == '.' && component[1] == '.')
				return 0;
			if (*c == 0)
				return 1;
			component = c + 1;
		}
	}
}

// ---- Construction ----

CFileSystem::CFileSystem(const char* programName, const char* appGuidText, u32 typeValue, const char* keyName,
						 const char* dataPathName, const char* outputDirName)
{
	if (keyName == nullptr || keyName[0] == 0)
		return;

	CSettingsKeys keys = OpenProgramSettingsKeys(keyName);

	std::string output;
	(void)QuerySettingText(keys, outputDirName, output);
	if (!output.empty() && !IsPathSeparator(output.back()))
		output += '\\';
	outputDir = output.c_str();

	names.SetBucketCount(NameBuckets);
	guids.SetBucketCount(GuidBuckets);

	std::string dataPath;
	(void)QuerySettingText(keys, dataPathName, dataPath);
	size_t start = 0;
	while (start <= dataPath.size())
	{
		size_t end = dataPath.find(';', start);
		if (end == std::string::npos)
			end = dataPath.size();
		std::string root;
		std::string pattern;
		if (SplitDataPathPiece(dataPath.substr(start, end - start), root, pattern))
			ScanDataFolder(root.c_str(), pattern.c_str());
		start = end + 1;
	}

	// The program's own entry: found by its name and by its GUID, with stamp 0.
	CFileInfo self;
	self.length = 0;
	self.headerName = programName;
	self.value = typeValue;
	GUID appGuid = {};
	TextToGuid(appGuid, appGuidText != nullptr ? appGuidText : "");
	self.guid.Reset(new CGuidRecord(appGuid));
	self.sourceIndex = sources.Count();
	const CCountedString selfKey(programName);
	if (const CFileInfo* replaced = names.Lookup(selfKey.Text()))
		ForgetGuid(*replaced, selfKey.Text());
	Put(selfKey, self);
	std::string modulePath = GetModulePath();
	if (modulePath.size() > MaxModulePathLength)
		modulePath.resize(MaxModulePathLength);
	AddSource(modulePath.c_str(), 0);

	CloseSettingsKeys(&keys);
}

CFileSystem::~CFileSystem() = default;

int CFileSystem::OnDeviceChange(std::uintptr_t, std::intptr_t)
{
	return 1;
}

// ---- Sources ----

i32 CFileSystem::FindSource(const char* path) const
{
	const i32* index = sourceIndexes.Lookup(path);
	return index ? *index : -1;
}

i32 CFileSystem::AddSource(const char* path, u64 timeStamp)
{
	CFileSource source;
	source.path = path;
	source.timeStamp = timeStamp;
	const i32 index = sources.Add(source);
	if (!sourceIndexes.Lookup(path))
		sourceIndexes.Insert(source.path, index);
	return index;
}

i32 CFileSystem::LinkSource(const char* target, u64 stamp, bool& appended)
{
	const i32 index = FindSource(target);
	if (index >= 0)
		return index;
	appended = true;
	return AddSource(target, stamp);
}

void CFileSystem::DropLastSource()
{
	const i32 last = sources.Count() - 1;
	if (last < 0)
		return;
	const i32* index = sourceIndexes.Lookup(sources[last].path.Text());
	if (index && *index == last)
		sourceIndexes.Remove(sources[last].path.Text());
	sources.SetSize(last);
}

// ---- Entering and removing entries ----

void CFileSystem::GrowMaps(i32 extra)
{
	// One step to the size that the coming entries need, so that a large archive rehashes the table once.
	u32 nameBuckets = names.BucketCount();
	while (static_cast<u32>(names.Count() + extra) > MaxEntriesPerBucket * nameBuckets)
		nameBuckets = nameBuckets * 2 + 1;
	if (nameBuckets != names.BucketCount())
		names.SetBucketCount(nameBuckets);
	u32 guidBuckets = guids.BucketCount();
	while (static_cast<u32>(guids.Count() + extra) > MaxEntriesPerBucket * guidBuckets)
		guidBuckets = guidBuckets * 2 + 1;
	if (guidBuckets != guids.BucketCount())
		guids.SetBucketCount(guidBuckets);
}

void CFileSystem::Put(const CCountedString& key, const CFileInfo& info)
{
	names.Insert(key, info);
	if (const GUID* guid = info.Guid())
	{
		// A received file never takes the GUID of an installed file that still carries it.
		bool keep = false;
		if (info.cache)
		{
			if (const CCountedString* current = guids.Lookup(*guid))
			{
				const CFileInfo* holder = names.Lookup(current->Text());
				keep = holder && !holder->cache && holder->Guid() && *holder->Guid() == *guid &&
					   !EqualsNoCase(*current, key.Text());
			}
		}
		if (!keep)
			guids.Insert(*guid, key);
	}
	GrowMaps(0);
}

void CFileSystem::ForgetGuid(const CFileInfo& info, const char* key)
{
	const GUID* guid = info.Guid();
	if (!guid)
		return;
	const CCountedString* current = guids.Lookup(*guid);
	if (current && EqualsNoCase(*current, key))
		guids.Remove(*guid);
}

int CFileSystem::Beats(const CFileInfo& info, u64 stamp, const CFileInfo& existing) const
{
	// Installed data wins over received files whatever the stamps say.
	if (info.cache != existing.cache)
		return existing.cache ? 1 : 0;
	return sources[existing.sourceIndex].timeStamp < stamp ? 1 : 0;
}

int CFileSystem::Enter(const CCountedString& key, const CFileInfo& info, u64 stamp, bool appendedSource,
					   CCountedString* enteredKey)
{
	CNameNode* node = names.Find(key.Text());
	if (!node)
	{
		Put(key, info);
		if (enteredKey)
			*enteredKey = key;
		return 1;
	}

	const GUID* newGuid = info.Guid();
	if (Beats(info, stamp, node->value))
	{
		const CCountedString existingKey = node->key;
		const CFileInfo existing = node->value;
		const GUID* oldGuid = existing.Guid();
		ForgetGuid(existing, existingKey.Text());
		if (newGuid && oldGuid && !(*newGuid == *oldGuid))
		{
			// The older copy stays reachable by its GUID under its ">"-name, unless that would put a received file
			// in the place of an installed one.
			const CCountedString movedKey = GuidKey(*oldGuid);
			const CNameNode* there = names.Find(movedKey.Text());
			if (!(there && existing.cache && !there->value.cache))
			{
				if (there)
					ForgetGuid(there->value, movedKey.Text());
				Put(movedKey, existing);
			}
		}
		Put(existingKey, info);
		if (enteredKey)
			*enteredKey = existingKey;
		return 1;
	}

	const GUID* oldGuid = node->value.Guid();
	if (newGuid && oldGuid && !(*newGuid == *oldGuid))
	{
		const CCountedString otherKey = GuidKey(*newGuid);
		const CNameNode* there = names.Find(otherKey.Text());
		if (!there || Beats(info, stamp, there->value))
		{
			if (there)
				ForgetGuid(there->value, otherKey.Text());
			Put(otherKey, info);
			if (enteredKey)
				*enteredKey = otherKey;
			return 1;
		}
	}
	if (appendedSource)
		DropLastSource();
	return 0;
}

void CFileSystem::RemoveEntriesOfSource(i32 sourceIndex)
{
	std::vector<CNameNode*> doomed;
	for (CNameNode* node = names.First(); node; node = names.Next(node))
	{
		if (node->value.sourceIndex == sourceIndex)
			doomed.push_back(node);
	}
	for (CNameNode* node : doomed)
		ForgetGuid(node->value, node->key.Text());
	for (CNameNode* node : doomed)
		names.RemoveNode(node);
}

void CFileSystem::RemoveFile(const char* name)
{
	CNameNode* node = names.Find(name != nullptr ? name : "");
	if (!node)
		return;
	if (node->value.value == ArchiveFileValue && !(node->value.flags & eLink))
	{
		RemoveEntriesOfSource(node->value.sourceIndex);
		return;
	}
	ForgetGuid(node->value, node->key.Text());
	names.RemoveNode(node);
}

// ---- Registering ----

void CFileSystem::RegisterFile(const char* folder, const char* name)
{
	if (name == nullptr)
		return;
	const CCountedString path = JoinPath(folder != nullptr ? folder : "", name);
	CDiskEntry disk;
	if (!GetDiskEntry(path.Text(), disk) || disk.isFolder)
		return;
	const u64 stamp = disk.lastWriteTime;

	const i32 existingSource = FindSource(path.Text());
	if (existingSource >= 0)
		RemoveEntriesOfSource(existingSource);

	CDataFileHeader header;
	if (!ReadDataFileHeader(path.Text(), header))
		return;

	CFileInfo info = MakeFileInfo(name, header.flags, header.bodyOffset, header.bodyLength, header.name, header.value,
								  header.hasGuid ? &header.guid : nullptr);

	bool appended = false;
	if (header.flags & eLink)
		info.sourceIndex = LinkSource(header.linkTarget.Text(), stamp, appended);
	else if (existingSource >= 0)
		info.sourceIndex = existingSource;
	else
	{
		info.sourceIndex = AddSource(path.Text(), stamp);
		appended = true;
	}

	CCountedString key;
	if (!Enter(CCountedString(name), info, stamp, appended, &key))
		return;
	if (header.value == ArchiveFileValue && !(header.flags & eLink))
		ReadArchive(path.Text(), header, key, info.sourceIndex, stamp);
}

void CFileSystem::ReadArchive(const char* path, const CDataFileHeader& header, const CCountedString& key,
							  i32 sourceIndex, u64 fileTime)
{
	// The whole directory is read and checked before any member is entered: a damaged directory adds nothing. A
	// member whose body lies outside the archive is entered all the same; only its own open fails.
	CArchiveDirectory directory;
	if (!directory.Read(path, header))
	{
		RemoveFile(key.Text());
		return;
	}
	sources[sourceIndex].timeStamp = directory.timeStamp;
	GrowMaps(static_cast<i32>(directory.entries.size()));

	for (const CArchiveEntry& entry : directory.entries)
	{
		CFileInfo info = MakeFileInfo(entry.name.Text(), entry.flags, entry.offset, entry.length, entry.headerName,
									  entry.value, entry.hasGuid ? &entry.guid : nullptr);
		info.outside = entry.outside;
		info.sourceIndex = sourceIndex;
		bool appended = false;
		if (entry.flags & eLink)
			info.sourceIndex = LinkSource(entry.linkTarget.Text(), fileTime, appended);
		Enter(entry.name, info, sources[info.sourceIndex].timeStamp, appended, nullptr);
	}
}

// ---- Scanning ----

void CFileSystem::ScanDataFolder(const char* root, const char* pattern)
{
	if (root == nullptr || pattern == nullptr)
		return;
	const CCountedString text(pattern);
	if (text.Length() > MaxScanPatternLength)
		return;
	const char* wild = std::strpbrk(pattern, "*?>");
	if (!wild)
	{
		RegisterFile(root, pattern);
		return;
	}
	const i32 wildAt = static_cast<i32>(wild - pattern);
	i32 headEnd = 0; // characters of the head, its last backslash included
	for (i32 i = wildAt - 1; i >= 0; --i)
	{
		if (pattern[i] == '\\')
		{
			headEnd = i + 1;
			break;
		}
	}
	i32 tailStart = text.Length();
	for (i32 i = wildAt + 1; i < text.Length(); ++i)
	{
		if (pattern[i] == '\\')
		{
			tailStart = i;
			break;
		}
	}
	const CCountedString head = LeftString(text, headEnd);
	const CCountedString tail = SubStringFrom(text, tailStart);
	std::string component(pattern + headEnd, static_cast<size_t>(tailStart - headEnd));

	// Every ">" first stands for the folders on the way down, then for a run of characters within this level.
	for (size_t at = component.find('>'); at != std::string::npos; at = component.find('>', at + 1))
	{
		const CCountedString levelPattern((component.substr(0, at) + "*").c_str());
		const CCountedString deeper = ConcatTextString(("\\>" + component.substr(at + 1)).c_str(), tail);
		ScanLevel(root, head, levelPattern, deeper);
		component[at] = '*';
	}
	ScanLevel(root, head, CCountedString(component.c_str()), tail);
}

void CFileSystem::ScanLevel(const char* root, const CCountedString& head, const CCountedString& component,
							const CCountedString& tail)
{
	// The folder is named without a separator at its end.
	const CCountedString folder = JoinPath(root, LeftString(head, head.Length() - 1).Text());
	std::vector<CDiskEntry> entries;
	// Sorted listings keep the scan order, and so the winner of equal stamps, the same on every run.
	if (!ListDiskFolder(folder.Text(), entries))
		return;
	for (const CDiskEntry& entry : entries)
	{
		if (entry.name == "." || entry.name == "..")
			continue;
		if (!MatchWildcard(entry.name.c_str(), component.Text()))
			continue;
		const CCountedString next = ConcatStrings(ConcatStringText(head, entry.name.c_str()), tail);
		ScanDataFolder(root, next.Text());
	}
}

// ---- Look-ups ----

const CFileSystem::CNameNode* CFileSystem::Resolve(const char* name) const
{
	const CNameNode* node = names.Find(name != nullptr ? name : "");
	for (i32 hops = 0; node && (node->value.flags & eLink); ++hops)
	{
		// A chain that comes back to itself, or is just too long, leads nowhere.
		if (hops >= MaxLinkHops)
			return nullptr;
		const char* target = sources[node->value.sourceIndex].path.Text();
		if (target[0] == '>')
		{
			GUID guid = {};
			TextToGuid(guid, target + 1);
			const CCountedString* key = guids.Lookup(guid);
			if (!key)
				return nullptr;
			node = names.Find(key->Text());
		}
		else
			node = names.Find(target);
	}
	return node;
}

const CFileInfo* CFileSystem::LookupEntry(const char* name) const
{
	return names.Lookup(name != nullptr ? name : "");
}

const char* CFileSystem::FindFile(const char* name, CFileInfo* out) const
{
	const CNameNode* node = Resolve(name);
	if (!node)
		return nullptr;
	if (out)
		*out = node->value;
	return sources[node->value.sourceIndex].path.Text();
}

u64 CFileSystem::FileExists(const char* name) const
{
	const CNameNode* node = Resolve(name);
	return node ? sources[node->value.sourceIndex].timeStamp : 0;
}

CCountedString& CFileSystem::FindFileByGuid(CCountedString& out, const GUID* guid) const
{
	const CCountedString* name = guid ? guids.Lookup(*guid) : nullptr;
	out = name ? *name : CCountedString();
	return out;
}

CCountedString& CFileSystem::GetContainerName(CCountedString& out, const char* name) const
{
	out = "";
	const CNameNode* node = Resolve(name);
	if (!node || node->value.length == -1)
		return out;
	for (const CNameNode* other = names.First(); other; other = names.Next(other))
	{
		if (other->value.sourceIndex == node->value.sourceIndex && other->value.length == -1)
		{
			out = other->key;
			break;
		}
	}
	return out;
}

// ---- The global file system ----

void CreateFileSystem()
{
	const std::string keyName = LoadStringText(7938, NameTextSize);
	const std::string dataPathName = LoadStringText(7939, NameTextSize);
	const std::string outputDirName = LoadStringText(7952, NameTextSize);
	SetFileSystem(nullptr);
	SetFileSystem(new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, keyName.c_str(),
								  dataPathName.c_str(), outputDirName.c_str()));
}

void SetFileSystem(CFileSystem* fileSystem)
{
	CFileSystem* old = TheFileSystem;
	TheFileSystem = fileSystem;
	delete old;
}

void DestroyFileSystem()
{
	SetFileSystem(nullptr);
}

CFileSystem* GetFileSystem()
{
	return TheFileSystem;
}

CCountedString& GetDiskFilePath(CCountedString& out, const char* name)
{
	out = "";
	CFileInfo info;
	const char* path = TheFileSystem ? TheFileSystem->FindFile(name, &info) : nullptr;
	if (path && info.length == -1)
		out = path;
	return out;
}

int DeleteDataFile(const char* name)
{
	if (!TheFileSystem || !IsSafeDataFileName(name))
		return 0;
	const CFileInfo* own = TheFileSystem->LookupEntry(name);
	if (!own)
		return 0;
	// Only the name's own file goes: deleting a link removes the link, never the file it points to.
	if (!(own->flags & CFileSystem::eLink) && own->length == -1)
	{
		const char* path = TheFileSystem->FindFile(name, nullptr);
		if (path)
			DeleteDiskFile(CCountedString(path).Text());
	}
	TheFileSystem->RemoveFile(name);
	return 1;
}
