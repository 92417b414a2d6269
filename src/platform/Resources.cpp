/*
 * Walks the bytes of a compiled resource file, finds entries by type, name and language, and
 * decodes string tables and version blocks into Windows-1252 text. The module-wide lookups all go
 * through ModuleResources, which opens the override or the embedded bytes on first use and keeps
 * the entry list. SetModuleResources only records the new bytes and clears the read flag, so the
 * next lookup rebuilds that list. Entries point into the bytes instead of copying them, so the
 * bytes must outlive every result, and entry pointers from before a rebuild must not be used after
 * it.
 */
#include "platform/Resources.h"

#include "platform/Ascii.h"

#include <cstring>
#include <mutex>

// A program that embeds no resources leaves these undefined; the weak references then read as null.
extern "C"
{
	extern const unsigned char OrvaleModuleResources[] __attribute__((weak));
	extern const unsigned int OrvaleModuleResourcesSize __attribute__((weak));
}

namespace
{
// Puts the number together byte by byte, so neither the alignment of p nor the byte order of the
// host matters: 34 12 reads as 0x1234.
u16 ReadU16(const u8* p)
{
	return static_cast<u16>(p[0] | p[1] << 8);
}

u32 ReadU32(const u8* p)
{
	return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
		   static_cast<u32>(p[3]) << 24;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Offsets count from the start of the
// data, not from a memory address.
u32 Align4(u32 offset)
{
	return (offset + 3) & ~3u;
}

/**
 * Reads a type or name field at @p offset within [0, end): 0xFFFF and a number, or a zero-terminated UTF-16 text.
 * Advances @p offset; false when the field runs past @p end.
 */
bool ReadNameField(const u8* base, u32 end, u32* offset, bool* isId, u16* id, std::u16string* text)
{
	u32 at = *offset;
	if (at + 2 > end)
	{
		return false;
	}
	// The bytes FF FF 06 00 are the number 6 and take four bytes. For a number the text is left
	// untouched, so the caller passes in an empty one.
	if (ReadU16(base + at) == 0xFFFF)
	{
		if (at + 4 > end)
		{
			return false;
		}
		*isId = true;
		*id = ReadU16(base + at + 2);
		*offset = at + 4;
		return true;
	}
	*isId = false;
	*id = 0;
	text->clear();
	while (true)
	{
		if (at + 2 > end)
		{
			return false;
		}
		const u16 c = ReadU16(base + at);
		at += 2;
		if (c == 0)
		{
			break;
		}
		text->push_back(static_cast<char16_t>(c));
	}
	*offset = at;
	return true;
}

// A number and a name never match each other, even when the name consists of digits.
bool NameMatches(const CResourceName& wanted, bool isId, u16 id, const std::u16string& text)
{
	if (wanted.text == nullptr)
	{
		return isId && id == wanted.id;
	}
	return !isId && EqualsAsciiNoCase(Utf16ToWindows1252(text.data(), text.size()), wanted.text);
}

/** The characters 0x80..0x9F of Windows-1252; 0 where the code page maps the byte to the same code point. */
const char16_t Windows1252High[32] = {
	0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
	0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
	0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Gives the byte for one UTF-16 unit: 0x20AC is found at index 0 and gives 0x80. A table entry of
// 0 stands for its own position, so 0x81 maps to byte 0x81. The unit 0 cannot be mistaken for such
// an entry, because it has already returned above.
char FromUtf16(char16_t c)
{
	if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
	{
		return static_cast<char>(c);
	}
	for (int i = 0; i < 32; ++i)
	{
		if (Windows1252High[i] == c || (Windows1252High[i] == 0 && c == 0x80 + i))
		{
			return static_cast<char>(0x80 + i);
		}
	}
	return '?';
}

// The module's resource state, changed only under moduleResourcesLock. The override pointer is
// borrowed, not owned.
CResourceFile moduleResources;
bool moduleResourcesRead = false;
const u8* overrideData = nullptr;
u32 overrideSize = 0;
bool overridden = false;
std::mutex moduleResourcesLock;

/** A node of a version block: key, value bytes and the range of its children. */
struct CVersionNode
{
	std::u16string key;
	u16 type;
	u16 valueLength;
	u32 valueBytes;
	u32 valueOffset;
	u32 childrenOffset;
	u32 end;
};

// Reads one node: three 16-bit fields (length, value length, type), a zero-terminated key,
// padding, the value, padding, then the children. For a root at offset 0, the key
// "VS_VERSION_INFO" takes 32 bytes with its zero, so the header ends at 38 and the value starts at
// 40; with 52 value bytes the children start at 92.
bool ReadVersionNode(const u8* data, u32 offset, u32 limit, CVersionNode* node)
{
	if (offset + 6 > limit)
	{
		return false;
	}
	const u32 length = ReadU16(data + offset);
	// A length of at least 6 puts the end past the start, which guarantees that the sibling loops
	// in ParseVersionInfo advance.
	if (length < 6 || offset + length > limit)
	{
		return false;
	}
	node->end = offset + length;
	node->valueLength = ReadU16(data + offset + 2);
	node->type = ReadU16(data + offset + 4);
	u32 at = offset + 6;
	node->key.clear();
	while (true)
	{
		if (at + 2 > node->end)
		{
			return false;
		}
		const u16 c = ReadU16(data + at);
		at += 2;
		if (c == 0)
		{
			break;
		}
		node->key.push_back(static_cast<char16_t>(c));
	}
	at = Align4(at);
	// A node may end right after its key, before the padding; its value is then empty and sits at
	// the end.
	node->valueOffset = at < node->end ? at : node->end;
	// Text values count characters, binary values bytes; some compilers count text in bytes, so a value that
	// would run past its node ends with the node.
	u32 valueBytes = node->type == 1 ? node->valueLength * 2u : node->valueLength;
	if (node->valueOffset + valueBytes > node->end)
	{
		valueBytes = node->end - node->valueOffset;
	}
	node->valueBytes = valueBytes;
	// This can lie past the node's end when there are no children. The callers compare it with the
	// end before reading there.
	node->childrenOffset = Align4(node->valueOffset + valueBytes);
	return true;
}

// Stops at the first zero or at the end of the node and ignores valueBytes, so the text is
// complete whether the length field counted bytes or characters.
std::string NodeText(const u8* data, const CVersionNode& node)
{
	std::u16string text;
	for (u32 at = node.valueOffset; at + 2 <= node.end; at += 2)
	{
		const u16 c = ReadU16(data + at);
		if (c == 0)
		{
			break;
		}
		text.push_back(static_cast<char16_t>(c));
	}
	return Utf16ToWindows1252(text.data(), text.size());
}

std::string KeyText(const std::u16string& key)
{
	return Utf16ToWindows1252(key.data(), key.size());
}
} // namespace

// Each entry is two sizes, a type, a name, padding and 16 fixed bytes, followed by the data. The
// walk stops at the first entry that does not fit and keeps those before it.
void CResourceFile::Open(const u8* data, u32 size)
{
	entries.clear();
	damaged = false;
	if (data == nullptr)
	{
		return;
	}
	u32 offset = 0;
	while (offset < size)
	{
		if (size - offset < 8)
		{
			// Trailing padding is allowed; anything else is a cut entry.
			for (u32 i = offset; i < size; ++i)
			{
				damaged = damaged || data[i] != 0;
			}
			return;
		}
		const u32 dataSize = ReadU32(data + offset);
		const u32 headerSize = ReadU32(data + offset + 4);
		// The order of the tests matters: headerSize is known to fit before it is subtracted, so
		// the last subtraction cannot wrap. The minimum covers the two sizes and the 16 fixed
		// bytes; the name fields are checked as they are read.
		if (headerSize < 16 + 8 || headerSize > size - offset || dataSize > size - offset - headerSize)
		{
			damaged = true;
			return;
		}
		const u32 headerEnd = offset + headerSize;
		CResourceEntry entry{};
		u32 at = offset + 8;
		if (!ReadNameField(data, headerEnd, &at, &entry.typeIsId, &entry.typeId, &entry.typeName) ||
			!ReadNameField(data, headerEnd, &at, &entry.nameIsId, &entry.nameId, &entry.nameText))
		{
			damaged = true;
			return;
		}
		at = Align4(at);
		if (at + 16 > headerEnd)
		{
			damaged = true;
			return;
		}
		entry.language = ReadU16(data + at + 6);
		entry.data = data + headerEnd;
		entry.size = dataSize;
		// The file starts with an empty entry of type 0 that only marks the format.
		if (!(entry.typeIsId && entry.typeId == 0))
		{
			entries.push_back(std::move(entry));
		}
		// Computed in 64 bits because the sum can pass the u32 range and would wrap to an earlier
		// offset. A header ending at 64 with 5 data bytes puts the next entry at 72.
		const u64 next = (static_cast<u64>(headerEnd) + dataSize + 3) & ~static_cast<u64>(3);
		if (next > size)
		{
			// The last entry's padding may be missing.
			return;
		}
		offset = static_cast<u32>(next);
	}
}

const CResourceEntry* CResourceFile::Find(CResourceName type, CResourceName name, u16 language) const
{
	const CResourceEntry* first = nullptr;
	for (const CResourceEntry& entry : entries)
	{
		if (!NameMatches(type, entry.typeIsId, entry.typeId, entry.typeName) ||
			!NameMatches(name, entry.nameIsId, entry.nameId, entry.nameText))
		{
			continue;
		}
		if (language == ResourceLanguageAny || entry.language == language)
		{
			return &entry;
		}
		// Remembered in case the wanted language never turns up: asking for 0x0407 when only
		// 0x0409 exists gives the 0x0409 entry.
		if (first == nullptr)
		{
			first = &entry;
		}
	}
	return first;
}

void SetModuleResources(const u8* data, u32 size)
{
	std::lock_guard<std::mutex> lock(moduleResourcesLock);
	// Data that is not null with size 0 still counts as an override and gives an empty resource
	// file, not the embedded one.
	overridden = data != nullptr;
	overrideData = data;
	overrideSize = size;
	moduleResourcesRead = false;
}

// The lock covers only the opening. Callers use the returned reference after it is released, which
// is why the bytes must not be replaced during a lookup.
const CResourceFile& ModuleResources()
{
	std::lock_guard<std::mutex> lock(moduleResourcesLock);
	if (!moduleResourcesRead)
	{
		moduleResourcesRead = true;
		if (overridden)
		{
			moduleResources.Open(overrideData, overrideSize);
		}
		else if (&OrvaleModuleResources != nullptr && &OrvaleModuleResourcesSize != nullptr)
		{
			moduleResources.Open(OrvaleModuleResources, OrvaleModuleResourcesSize);
		}
		else
		{
			// Opening nothing still clears the entries that an earlier override left behind.
			moduleResources.Open(nullptr, 0);
		}
	}
	return moduleResources;
}

int FindModuleResource(CResourceName type, CResourceName name, const u8** data, u32* size, u16 language)
{
	const CResourceEntry* entry = ModuleResources().Find(type, name, language);
	if (entry == nullptr)
	{
		return 0;
	}
	*data = entry->data;
	*size = entry->size;
	return 1;
}

// Not a full inverse of FromUtf16: the undefined byte 0x81 gives 0 here, while the character 0x81
// is written as byte 0x81.
char16_t Windows1252ToUnicode(u8 c)
{
	if (c < 0x80 || c >= 0xA0)
	{
		return c;
	}
	return Windows1252High[c - 0x80];
}

char UnicodeToWindows1252(char32_t c)
{
	// The range is tested before narrowing; otherwise 0x10041 would be cut to 0x41 and come out as
	// "A".
	return c <= 0xFFFF ? FromUtf16(static_cast<char16_t>(c)) : '?';
}

std::string Utf16ToWindows1252(const char16_t* text, size_t length)
{
	std::string out;
	out.reserve(length);
	for (size_t i = 0; i < length; ++i)
	{
		const char16_t c = text[i];
		// A surrogate pair is one character the code page lacks.
		if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
		{
			++i;
			out.push_back('?');
			continue;
		}
		out.push_back(FromUtf16(c));
	}
	return out;
}

// Strings are stored in blocks of 16, numbered from 1. Id 1000 lies in block (1000 >> 4) + 1 = 63
// at index 1000 & 15 = 8. A block holds counted texts one after another, so the earlier ones have
// to be stepped over to reach it.
bool FindStringInTable(const CResourceFile& file, u32 id, std::string* text)
{
	text->clear();
	// A larger id could wrap in the cast below and reach a wrong block: 0x100000 would give
	// 0x10001, cut to block 1.
	if (id > 0xFFFF)
	{
		return false;
	}
	const CResourceEntry* block =
		file.Find(MakeIntResource(RT_STRING), MakeIntResource(static_cast<u16>((id >> 4) + 1)));
	if (block == nullptr)
	{
		return false;
	}
	u32 at = 0;
	for (u32 index = 0; index < 16; ++index)
	{
		if (at + 2 > block->size)
		{
			return false;
		}
		const u32 length = ReadU16(block->data + at);
		at += 2;
		if (at + length * 2 > block->size)
		{
			return false;
		}
		if (index == (id & 15))
		{
			std::u16string wide;
			for (u32 i = 0; i < length; ++i)
			{
				wide.push_back(static_cast<char16_t>(ReadU16(block->data + at + i * 2)));
			}
			// Scripts compiled to zero-terminate their strings count the zero in the length.
			while (!wide.empty() && wide.back() == 0)
			{
				wide.pop_back();
			}
			*text = Utf16ToWindows1252(wide.data(), wide.size());
			return !text->empty();
		}
		at += length * 2;
	}
	return false;
}

bool LoadResourceString(u32 id, std::string* text)
{
	return FindStringInTable(ModuleResources(), id, text);
}

int LoadStringA(u32 id, char* buffer, int size)
{
	if (buffer == nullptr || size <= 0)
	{
		return 0;
	}
	std::string text;
	if (!LoadResourceString(id, &text))
	{
		buffer[0] = 0;
		return 0;
	}
	// One byte is kept for the terminating zero: "Hello" with size 4 gives "Hel" and 3. With size
	// 1 the buffer holds only the zero and the answer is 0.
	const size_t copied = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
	std::memcpy(buffer, text.data(), copied);
	buffer[copied] = 0;
	return static_cast<int>(copied);
}

std::string LoadStringText(u32 id, int size)
{
	std::string text;
	if (size <= 0 || !LoadResourceString(id, &text))
	{
		return std::string();
	}
	if (text.size() > static_cast<size_t>(size - 1))
	{
		text.resize(static_cast<size_t>(size - 1));
	}
	return text;
}

// The pointer belongs to the matching entry, so it lasts only as long as that entry stays
// unchanged in strings.
const char* CVersionInfo::FindString(const char* key) const
{
	for (const CVersionString& entry : strings)
	{
		if (EqualsAsciiNoCase(entry.key, key))
		{
			return entry.value.c_str();
		}
	}
	return nullptr;
}

// Walks three levels below the root: the info blocks, their tables, and the strings in each table.
// The result is reset first, but a failure further down leaves in it what was read before the
// damage.
bool ParseVersionInfo(const u8* data, u32 size, CVersionInfo* info)
{
	*info = CVersionInfo();
	CVersionNode root;
	if (data == nullptr || !ReadVersionNode(data, 0, size, &root) || KeyText(root.key) != "VS_VERSION_INFO" ||
		root.valueBytes < sizeof(CVersionFixedInfo))
	{
		return false;
	}
	// The size test above guarantees that these 13 numbers (52 bytes) lie inside the root's value.
	// The copy into fixed relies on the struct having the same fields in the same order.
	u32 fields[13];
	for (int i = 0; i < 13; ++i)
	{
		fields[i] = ReadU32(data + root.valueOffset + i * 4);
	}
	if (fields[0] != 0xFEEF04BD)
	{
		return false;
	}
	std::memcpy(&info->fixed, fields, sizeof(fields));

	for (u32 at = root.childrenOffset; at < root.end;)
	{
		CVersionNode child;
		if (!ReadVersionNode(data, at, root.end, &child))
		{
			return false;
		}
		const std::string childKey = KeyText(child.key);
		// Tables under an unknown key are walked too, though nothing is stored from them, so
		// damage there also fails the whole block.
		for (u32 tableAt = child.childrenOffset; tableAt < child.end;)
		{
			CVersionNode table;
			if (!ReadVersionNode(data, tableAt, child.end, &table))
			{
				return false;
			}
			if (childKey == "StringFileInfo")
			{
				const std::string tableKey = KeyText(table.key);
				for (u32 stringAt = table.childrenOffset; stringAt < table.end;)
				{
					CVersionNode text;
					if (!ReadVersionNode(data, stringAt, table.end, &text))
					{
						return false;
					}
					info->strings.push_back(CVersionString{tableKey, KeyText(text.key), NodeText(data, text)});
					// Siblings start on a multiple of 4: a string that ends at 130 is followed by
					// one at 132.
					stringAt = Align4(text.end);
				}
			}
			else if (childKey == "VarFileInfo" && KeyText(table.key) == "Translation")
			{
				// The bytes 09 04 B0 04 read as 0x04B00409, language 0x0409 and code page 1200. A
				// remainder of fewer than four bytes is ignored.
				for (u32 v = 0; v + 4 <= table.valueBytes; v += 4)
				{
					info->translations.push_back(ReadU32(data + table.valueOffset + v));
				}
			}
			tableAt = Align4(table.end);
		}
		at = Align4(child.end);
	}
	return true;
}

bool GetModuleVersionInfo(CVersionInfo* info)
{
	const u8* data = nullptr;
	u32 size = 0;
	if (FindModuleResource(MakeIntResource(RT_VERSION), MakeIntResource(1), &data, &size) == 0)
	{
		*info = CVersionInfo();
		return false;
	}
	return ParseVersionInfo(data, size, info);
}
