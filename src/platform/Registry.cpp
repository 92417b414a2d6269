/*
 * Serves key and value calls from two in-memory branches and layers a settings lookup, user before
 * machine, on top of them. A handle holds only a branch, a write flag and a path, so a value call
 * takes RegistryLock, lets LoadRegistryBranch refresh the branch from its file and looks the
 * section up anew. Changes are made on a copy of the contents and handed to WriteUserBranch while
 * the lock is still held. The settings functions take no lock themselves but go through the calls
 * that do; the mutex is not recursive, so they must not be called with it held.
 */
#include "platform/Registry.h"

#include "platform/Ascii.h"
#include "platform/RegistryFile.h"

#include <cstdio>
#include <cstring>
#include <vector>

// The roots hold no text, so that they are constant-initialised and usable before any static initialiser runs.
constinit CRegistryKey RegistryUserRoot{0, true};
constinit CRegistryKey RegistryMachineRoot{1, false};

namespace
{
// Leaves the bits outside KEY_READ: KEY_WRITE (0x20006) keeps 0x6 and so asks for writing, while
// KEY_READ (0x20019) keeps 0.
constexpr u32 WriteAccessMask = ~(KEY_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY);

/** A handle made by RegOpenKeyEx or RegCreateKeyEx: a key with its path below the branch root. */
struct COpenedKey : CRegistryKey
{
	std::string path;
};

// Roots are told by address; a handle that is not a root is taken to be a COpenedKey, which is
// what lets KeyPath and RegCloseKey cast it.
bool IsRoot(const HKEY key)
{
	return key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE;
}

/** The key's path below its branch root: "" for a root. */
const std::string& KeyPath(const HKEY key)
{
	static const std::string rootPath;
	return IsRoot(key) ? rootPath : static_cast<const COpenedKey*>(key)->path;
}

/** a is b or lies below b. */
bool IsAtOrBelow(const std::string& a, const std::string& b)
{
	if (b.empty())
	{
		return true;
	}
	// With b "A", "A\B" passes because a backslash follows the prefix, but "AB" does not.
	if (a.size() < b.size() || (a.size() > b.size() && a[b.size()] != '\\'))
	{
		return false;
	}
	return EqualsAsciiNoCase(a.substr(0, b.size()), b);
}

// A key needs no section of its own: a section for A\B makes A exist too. Sections marked foreign
// do not count.
bool KeyExists(const CRegistryText& contents, const std::string& path)
{
	if (path.empty())
	{
		return true;
	}
	for (const CRegistrySection& section : contents.sections)
	{
		if (!section.foreign && IsAtOrBelow(section.path, path))
		{
			return true;
		}
	}
	return false;
}

/** Joins a parent path and a sub-key; false for an empty component. */
bool JoinPath(const std::string& parent, const char* subKey, std::string* path)
{
	*path = parent;
	if (subKey == nullptr || subKey[0] == 0)
	{
		return true;
	}
	const std::string sub(subKey);
	// The path ends up in a section's header line, which a line break would split.
	if (sub.find_first_of("\r\n") != std::string::npos)
	{
		return false;
	}
	size_t start = 0;
	// The bound includes sub.size() so that a trailing backslash is caught: for "a\" the second
	// round starts at 2, finds an empty component and fails.
	while (start <= sub.size())
	{
		size_t end = sub.find('\\', start);
		if (end == std::string::npos)
		{
			end = sub.size();
		}
		if (end == start)
		{
			return false;
		}
		if (!path->empty())
		{
			*path += '\\';
		}
		*path += sub.substr(start, end - start);
		start = end + 1;
	}
	return true;
}

/** The key's own section, or null when the key exists only as a path to deeper keys (it has no values). */
CRegistrySection* KeySection(CRegistryBranch& branch, const HKEY key)
{
	return FindRegistrySection(branch.contents, KeyPath(key));
}

ERegResult CopyOut(const CRegistryValue& value, u32* type, void* data, u32* size)
{
	if (type != nullptr)
	{
		*type = value.type;
	}
	const u32 needed = static_cast<u32>(value.data.size());
	if (data == nullptr)
	{
		if (size != nullptr)
		{
			*size = needed;
		}
		return eRegSuccess;
	}
	if (size == nullptr)
	{
		return eRegInvalidParameter;
	}
	// The needed size is given back even on failure, so the caller's room has to be saved before
	// it is overwritten.
	const u32 room = *size;
	*size = needed;
	if (room < needed)
	{
		return eRegMoreData;
	}
	if (needed > 0)
	{
		std::memcpy(data, value.data.data(), needed);
	}
	return eRegSuccess;
}

ERegResult OpenKey(HKEY parent, const char* subKey, u32 access, HKEY* result, bool create, u32* disposition)
{
	if (result == nullptr)
	{
		return eRegInvalidParameter;
	}
	*result = nullptr;
	if (parent == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::string path;
	if (!JoinPath(KeyPath(parent), subKey, &path))
	{
		return eRegInvalidParameter;
	}
	const bool wantsWrite = (access & WriteAccessMask) != 0;
	// Write access to the machine branch is refused before the lookup, so the answer is the same
	// whether or not the key exists.
	if (parent->branch == 1 && wantsWrite)
	{
		return eRegAccessDenied;
	}
	std::lock_guard<std::mutex> lock(RegistryLock);
	const CRegistryBranch& branch = LoadRegistryBranch(parent->branch);
	const bool exists = KeyExists(branch.contents, path);
	if (!exists)
	{
		if (!create)
		{
			return eRegNotFound;
		}
		if (parent->branch == 1)
		{
			return eRegAccessDenied;
		}
		CRegistryText contents = branch.contents;
		CRegistrySection section;
		// One section with the full path is enough, as KeyExists derives the parent keys from it.
		section.path = path;
		contents.sections.push_back(std::move(section));
		// An empty key carries no data: when the file cannot be written the key still lives for this run.
		(void)WriteUserBranch(std::move(contents), true);
	}
	if (disposition != nullptr)
	{
		*disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
	}
	*result = new COpenedKey{{parent->branch, parent->branch == 0 && wantsWrite}, path};
	return eRegSuccess;
}
} // namespace

ERegResult RegOpenKeyEx(HKEY parent, const char* subKey, u32 /*options*/, u32 access, HKEY* result)
{
	return OpenKey(parent, subKey, access, result, false, nullptr);
}

ERegResult RegCreateKeyEx(HKEY parent, const char* subKey, u32 /*options*/, u32 access, HKEY* result, u32* disposition)
{
	return OpenKey(parent, subKey, access, result, true, disposition);
}

ERegResult RegCloseKey(HKEY key)
{
	// The cast matters for the deletion: CRegistryKey has no virtual destructor, so the path could
	// not be destroyed through the base type.
	if (key != nullptr && !IsRoot(key))
	{
		delete static_cast<COpenedKey*>(key);
	}
	return eRegSuccess;
}

ERegResult RegQueryValueEx(HKEY key, const char* name, u32* type, void* data, u32* size)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::lock_guard<std::mutex> lock(RegistryLock);
	CRegistryBranch& branch = LoadRegistryBranch(key->branch);
	// Null for a key without values and for one that has vanished from the file since it was
	// opened; both answer eRegNotFound.
	const CRegistrySection* section = KeySection(branch, key);
	const CRegistryValue* value =
		section != nullptr ? FindRegistryValue(*section, name != nullptr ? name : "") : nullptr;
	if (value == nullptr)
	{
		return eRegNotFound;
	}
	return CopyOut(*value, type, data, size);
}

ERegResult RegSetValueEx(HKEY key, const char* name, u32 type, const void* data, u32 size)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	if (!key->writable || key->branch != 0)
	{
		return eRegAccessDenied;
	}
	// A line break in a name could not be written back as one line.
	if ((data == nullptr && size > 0) || (name != nullptr && std::strpbrk(name, "\r\n") != nullptr))
	{
		return eRegInvalidParameter;
	}
	std::lock_guard<std::mutex> lock(RegistryLock);
	// Change a copy, so that a failed write leaves the branch as it was.
	CRegistryText changed = LoadRegistryBranch(0).contents;
	const std::string& path = KeyPath(key);
	CRegistrySection* section = FindRegistrySection(changed, path);
	// A key that exists only through deeper keys, or that was removed from the file since it was
	// opened, gets its section here.
	if (section == nullptr)
	{
		CRegistrySection added;
		added.path = path;
		changed.sections.push_back(std::move(added));
		section = &changed.sections.back();
	}
	CRegistryValue value;
	value.name = name != nullptr ? name : "";
	value.type = type;
	const u8* bytes = static_cast<const u8*>(data);
	value.data.assign(bytes, bytes + size);
	SetRegistryValue(*section, std::move(value));
	return WriteUserBranch(std::move(changed), false) ? eRegSuccess : eRegCantWrite;
}

ERegResult RegEnumValue(HKEY key, u32 index, char* name, u32* nameSize, u32* type, void* data, u32* dataSize)
{
	if (key == nullptr)
	{
		return eRegInvalidHandle;
	}
	std::lock_guard<std::mutex> lock(RegistryLock);
	CRegistryBranch& branch = LoadRegistryBranch(key->branch);
	const CRegistrySection* section = KeySection(branch, key);
	if (section == nullptr)
	{
		return eRegNoMoreItems;
	}
	u32 seen = 0;
	for (const CRegistryLine& line : section->lines)
	{
		// Raw lines are skipped before the count moves, so in the order value, raw, value the
		// index 1 names the third line.
		if (line.raw || seen++ != index)
		{
			continue;
		}
		const u32 length = static_cast<u32>(line.value.name.size());
		if (name != nullptr && nameSize != nullptr)
		{
			// The buffer needs one byte more than the length for the zero, but the size handed
			// back leaves it out: a name of 5 characters needs 6 bytes and reports 5.
			if (*nameSize <= length)
			{
				*nameSize = length;
				return eRegMoreData;
			}
			std::memcpy(name, line.value.name.c_str(), length + 1);
			*nameSize = length;
		}
		else if (nameSize != nullptr)
		{
			*nameSize = length;
		}
		return CopyOut(line.value, type, data, dataSize);
	}
	return eRegNoMoreItems;
}

int OpenSettingsKeys(HKEY userParent, HKEY machineParent, const char* subKey, CSettingsKeys* keys)
{
	keys->user = nullptr;
	keys->machine = nullptr;
	if (RegCreateKeyEx(userParent, subKey, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, &keys->user) != eRegSuccess)
	{
		return 0;
	}
	if (RegOpenKeyEx(machineParent, subKey, 0, KEY_READ, &keys->machine) != eRegSuccess)
	{
		keys->machine = nullptr;
	}
	return 1;
}

void CloseSettingsKeys(CSettingsKeys* keys)
{
	RegCloseKey(keys->user);
	RegCloseKey(keys->machine);
	keys->user = nullptr;
	keys->machine = nullptr;
}

ERegResult QuerySettingValue(const CSettingsKeys& keys, const char* name, u32* type, void* data, u32* size)
{
	// A failed user query may have overwritten the size with the one it needed, so the buffer's
	// real size is kept for the machine query.
	const u32 room = size != nullptr ? *size : 0;
	ERegResult result = keys.user != nullptr ? RegQueryValueEx(keys.user, name, type, data, size) : eRegNotFound;
	if (result != eRegSuccess && keys.machine != nullptr)
	{
		if (size != nullptr)
		{
			*size = room;
		}
		result = RegQueryValueEx(keys.machine, name, type, data, size);
	}
	return result;
}

u32 ReadSettingNumber(const CSettingsKeys& keys, const char* name, u32 defaultValue)
{
	const HKEY order[2] = {keys.user, keys.machine};
	for (const HKEY key : order)
	{
		if (key == nullptr)
		{
			continue;
		}
		u32 type = REG_NONE;
		u8 bytes[4];
		u32 size = sizeof(bytes);
		// A value longer than 4 bytes fails the query for lack of room; a shorter one succeeds and
		// is turned away by the size check.
		if (RegQueryValueEx(key, name, &type, bytes, &size) == eRegSuccess && type == REG_DWORD && size == 4)
		{
			// Lowest byte first: the bytes 80 02 00 00 give 0x280, which is 640.
			return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
				   static_cast<u32>(bytes[3]) << 24;
		}
	}
	if (keys.user != nullptr)
	{
		const u8 bytes[4] = {static_cast<u8>(defaultValue), static_cast<u8>(defaultValue >> 8),
							 static_cast<u8>(defaultValue >> 16), static_cast<u8>(defaultValue >> 24)};
		// The result is ignored: the default is answered even when it could not be stored.
		RegSetValueEx(keys.user, name, REG_DWORD, bytes, sizeof(bytes));
	}
	return defaultValue;
}

int ReadSettingText(const CSettingsKeys& keys, const char* name, char* buffer, u32 size, const char* defaultText)
{
	if (buffer == nullptr || size == 0)
	{
		return 0;
	}
	const HKEY order[2] = {keys.user, keys.machine};
	for (const HKEY key : order)
	{
		if (key == nullptr)
		{
			continue;
		}
		u32 type = REG_NONE;
		u32 got = size;
		if (RegQueryValueEx(key, name, &type, buffer, &got) == eRegSuccess && type == REG_SZ)
		{
			// A stored text need not carry its terminating zero; there is room for it only inside the buffer.
			if (got < size)
			{
				buffer[got] = 0;
				return 1;
			}
			// The value fills the buffer exactly, so it is usable only when its own last byte is
			// zero: with size 4, "abc" and its zero pass, while four letters without a zero count
			// as missing.
			if (got > 0 && buffer[got - 1] == 0)
			{
				return 1;
			}
		}
	}
	if (defaultText == nullptr)
	{
		buffer[0] = 0;
		return 0;
	}
	if (keys.user != nullptr)
	{
		// The whole default with its zero is stored, even when the copy below is cut to the
		// buffer.
		RegSetValueEx(keys.user, name, REG_SZ, defaultText, static_cast<u32>(std::strlen(defaultText) + 1));
	}
	std::snprintf(buffer, size, "%s", defaultText);
	return 1;
}

CSettingsKeys OpenProgramSettingsKeys(const char* name)
{
	std::string path = RegistryProgramKey;
	if (name != nullptr && name[0] != 0)
	{
		path += '\\';
		path += name;
	}
	CSettingsKeys keys;
	(void)OpenSettingsKeys(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, path.c_str(), &keys);
	return keys;
}

int QuerySettingText(const CSettingsKeys& keys, const char* name, std::string& text)
{
	text.clear();
	if (name == nullptr || name[0] == 0)
	{
		return 0;
	}
	u32 type = REG_NONE;
	u32 size = 0;
	if (QuerySettingValue(keys, name, &type, nullptr, &size) != eRegSuccess ||
		(type != REG_SZ && type != REG_EXPAND_SZ))
	{
		return 0;
	}
	// One byte more than the value: a stored text need not carry its terminating zero.
	std::vector<char> buffer(static_cast<size_t>(size) + 1, 0);
	u32 capacity = size;
	// The lock is released between the two queries, so the value may have changed: one that has
	// grown is not copied, and a shorter one still ends in the buffer's zeros.
	if (QuerySettingValue(keys, name, &type, buffer.data(), &capacity) != eRegSuccess ||
		(type != REG_SZ && type != REG_EXPAND_SZ))
	{
		return 0;
	}
	text = buffer.data();
	return 1;
}
