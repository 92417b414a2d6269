#include "script/ScriptClass.h"

#include "base/FileSystem.h"
#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "base/TranslationTable.h"

#include <cstring>

CScriptClassCache ScriptClassCache;

namespace
{
/** Enters @p scriptClass under its GUID; an entry of the same GUID is pointed to it. */
void EnterIntoCache(CScriptClass* scriptClass)
{
	ScriptClassCache.Insert(scriptClass->guid, scriptClass);
}

/** The 32-bit word at @p offset of a variable block of @p size bytes; false when it does not lie inside. */
bool ReadStateWord(const u8* vars, u32 size, u32 offset, u32& word)
{
	if (!vars || static_cast<u64>(offset) + 4 > size)
	{
		return false;
	}
	std::memcpy(&word, vars + offset, 4);
	return true;
}
} // namespace

CScriptClass::~CScriptClass()
{
	// A class deleted without its last release (an abandoned load) must not stay findable.
	if (ScriptClassCache.Buckets())
	{
		CScriptClassCache::CNode* node = ScriptClassCache.Find(guid);
		if (node && node->value == this)
		{
			ScriptClassCache.RemoveNode(node);
		}
	}
}

int CScriptClass::Load(CStream& stream)
{
	if (!CScriptImage::Load(stream))
	{
		return 0;
	}
	i32 storedCount = 0;
	GUID storedGuid = {};
	stream.Read(&storedCount, sizeof(storedCount)).Read(&storedGuid, sizeof(storedGuid));
	if (stream.status != CStream::eStatusGood)
	{
		return 0;
	}
	if (!ReadEcoFile(*this, stream))
	{
		return 0;
	}
	raw.CopyFrom(*this);
	if (!RelocateScriptImage(*this))
	{
		return 0;
	}
	guid = storedGuid;
	// Through an archive the count stays the archive's own reference: the archive adds one per holder and drops its
	// own when it closes, so a damaged count cannot leave the class with fewer references than holders.
	if (!CObjectArchive::Of(stream))
	{
		refCount = storedCount;
	}
	EnterIntoCache(this);
	return 1;
}

int CScriptClass::Save(CStream& stream)
{
	if (!CScriptImage::Save(stream))
	{
		return 0;
	}
	stream.Write(&refCount, sizeof(refCount)).Write(&guid, sizeof(guid));
	WriteEcoFile(raw, stream);
	return 1;
}

u32 CScriptClass::GetFunction(i32 n) const
{
	return n >= 0 && n < functionTable.count ? functionTable.items[n].code : 0;
}

u32 CScriptClass::GetEvent(i32 n) const
{
	return n >= 0 && n < eventTable.count ? eventTable.items[n] : 0;
}

u32 CScriptClass::GetState(i32 n) const
{
	return n >= 0 && n < stateTable.count ? stateTable.items[n] : 0;
}

namespace
{
/** The description of @p row when the row has a function and its description lies inside the data. */
bool RowInfo(const CScriptClass& scriptClass, i32 row, CCommandRowInfo& info)
{
	return scriptClass.GetFunction(row) != 0 && GetCommandRowInfo(scriptClass, row, info);
}

/** A row without state: state count and state offset both 0. */
bool Stateless(const CCommandRowInfo& info)
{
	return info.stateCount == 0 && info.stateOffset == 0;
}

const char* TranslateKey(const char* key)
{
	return key ? Translate(key) : "";
}
} // namespace

const char* CScriptClass::RowKey(i32 row, u32 index) const
{
	return TranslateKey(GetScriptKey(*this, GetCommandRowKey(*this, row, index)));
}

const char* CScriptClass::GetCommandName(i32 row) const
{
	CCommandRowInfo info;
	if (!RowInfo(*this, row, info))
	{
		return "";
	}
	return TranslateKey(GetScriptKey(*this, info.nameKey));
}

const char* CScriptClass::GetCommandDescription(i32 row) const
{
	CCommandRowInfo info;
	if (!RowInfo(*this, row, info))
	{
		return "";
	}
	return RowKey(row, info.stateCount);
}

const char* CScriptClass::GetCommandStateName(i32 row, u32 index) const
{
	CCommandRowInfo info;
	if (!RowInfo(*this, row, info))
	{
		return "";
	}
	if (Stateless(info))
	{
		return RowKey(row, 0);
	}
	if (index >= info.stateCount)
	{
		return nullptr;
	}
	return RowKey(row, index);
}

i32 CScriptClass::GetCommandState(i32 row, const u8* vars) const
{
	CCommandRowInfo info;
	if (!RowInfo(*this, row, info))
	{
		return -1;
	}
	if (Stateless(info))
	{
		return 0;
	}
	u32 word = 0;
	if (!ReadStateWord(vars, variableSize, info.stateOffset, word) || word >= info.stateCount)
	{
		return -1;
	}
	return static_cast<i32>(word);
}

const char* CScriptClass::GetCommandStateText(i32 row, const u8* vars) const
{
	CCommandRowInfo info;
	if (!RowInfo(*this, row, info))
	{
		return "";
	}
	if (Stateless(info))
	{
		return RowKey(row, 0);
	}
	u32 word = 0;
	if (!ReadStateWord(vars, variableSize, info.stateOffset, word) || word >= info.stateCount)
	{
		return "???";
	}
	return RowKey(row, word);
}

u32 CScriptClass::GetCommandParam(i32 row) const
{
	CCommandRowInfo info;
	return RowInfo(*this, row, info) ? info.param : 0;
}

u32 CScriptClass::GetCommandFlags(i32 row) const
{
	CCommandRowInfo info;
	return RowInfo(*this, row, info) ? info.flags : 0;
}

CScriptClass* LoadScriptClass(const char* name)
{
	GUID guid = {};
	const CFileSystem* fileSystem = GetFileSystem();
	if (fileSystem && name)
	{
		CFileInfo info;
		if (fileSystem->FindFile(name, &info) && info.Guid())
		{
			guid = *info.Guid();
		}
	}
	// No file is registered under the null GUID, so an unknown name or a file without GUID finds nothing.
	return LoadScriptClassByKey(guid);
}

CScriptClass* LoadScriptClassByKey(const GUID& guid)
{
	// No file carries the null GUID; a class restored from a save game without one must not answer for it.
	if (IsNullGuid(guid))
	{
		return nullptr;
	}
	if (CScriptClass** cached = ScriptClassCache.Lookup(guid))
	{
		(*cached)->AddRef();
		return *cached;
	}
	CScriptClass* scriptClass = new CScriptClass;
	if (!ReadEcoFileByGuid(*scriptClass, guid))
	{
		delete scriptClass;
		return nullptr;
	}
	scriptClass->raw.CopyFrom(*scriptClass);
	if (!RelocateScriptImage(*scriptClass))
	{
		delete scriptClass;
		return nullptr;
	}
	scriptClass->guid = guid;
	EnterIntoCache(scriptClass);
	return scriptClass;
}

i32 ReleaseScriptClass(CScriptClass* scriptClass)
{
	if (!scriptClass)
	{
		return 0;
	}
	const i32 left = --scriptClass->refCount;
	if (left != 0)
	{
		return left;
	}
	// The GUID's entry goes even when it names a newer class of the same GUID (one read from a save game): the next
	// load of that GUID then reads the file again.
	if (ScriptClassCache.Buckets())
	{
		if (CScriptClassCache::CNode* node = ScriptClassCache.Find(scriptClass->guid))
		{
			ScriptClassCache.RemoveNode(node);
		}
	}
	delete scriptClass;
	return 0;
}

void SetScriptClassRef(CScriptClass*& holder, CScriptClass* scriptClass)
{
	CScriptClass* old = holder;
	holder = scriptClass;
	if (scriptClass)
	{
		scriptClass->AddRef();
	}
	if (old)
	{
		ReleaseScriptClass(old);
	}
}

void ClearScriptClassRef(CScriptClass*& holder)
{
	CScriptClass* old = holder;
	holder = nullptr;
	if (old)
	{
		ReleaseScriptClass(old);
	}
}

void ReadScriptClassRef(CObjectArchive& archive, CScriptClass*& holder)
{
	ClearScriptClassRef(holder);
	archive.ReadObjectRef(holder);
}

void WriteScriptClassRef(CObjectArchive& archive, CScriptClass* holder)
{
	archive.WriteObjectRef(static_cast<CScriptImage*>(holder));
}
