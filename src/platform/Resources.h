/** @file
 * The resources layer: the program's compiled resources (string table, version information, and later dialog and
 * menu templates), read from the bytes of a compiled resource file (.res).
 *
 * Where the bytes come from
 * A program embeds its resources with the CMake call `orvale_add_resources(<target> <script.rc>)`: the script is
 * compiled by llvm-rc at build time and the generated source defines the two symbols below. The platform library
 * refers to them weakly, so a program that embeds nothing still links and simply has no resources (every lookup
 * fails). SetModuleResources replaces the module's resources at run time (tests hand in byte fixtures).
 * The resources are usable during static initialisation: the embedded bytes need no initialiser of their own.
 *
 * Text: resource texts are UTF-16; this layer gives them back as the program's 8-bit text in Windows-1252, with '?'
 * for a character that code page lacks.
 *
 * Threads: the resources are read-only after start-up; lookups may run on any thread. SetModuleResources must not
 * race with lookups.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

extern "C"
{
	/** The embedded .res bytes, defined by the source that orvale_add_resources generates. */
	extern const unsigned char OrvaleModuleResources[];
	/** Their size in bytes. */
	extern const unsigned int OrvaleModuleResourcesSize;
}

/** Resource types by number. */
constexpr u16 RT_MENU = 4;
constexpr u16 RT_DIALOG = 5;
constexpr u16 RT_STRING = 6;
constexpr u16 RT_VERSION = 16;

/** Matches any language in a lookup. */
constexpr u16 ResourceLanguageAny = 0xFFFF;

/** A resource type or name: a number, or (when text is not null) a name compared without regard to ASCII case. */
struct CResourceName
{
	u16 id = 0;
	const char* text = nullptr;
};

/** A resource type or name by number. */
constexpr CResourceName MakeIntResource(u16 id)
{
	return CResourceName{id, nullptr};
}

/** One resource of a .res file. The pointers point into the file's bytes. */
struct CResourceEntry
{
	bool typeIsId; ///< type is a number (typeId), else a name (typeName)
	u16 typeId;
	std::u16string typeName;
	bool nameIsId; ///< name is a number (nameId), else a name (nameText)
	u16 nameId;
	std::u16string nameText;
	u16 language;
	const u8* data;
	u32 size;
};

/**
 * A walker over the bytes of a compiled resource file. It does not own the bytes. A damaged file gives the entries
 * before the damage and Damaged() answers true; nothing reads outside the bytes.
 */
class CResourceFile
{
public:
	/** Reads the entry headers of @p size bytes at @p data (null or 0 gives an empty file). */
	void Open(const u8* data, u32 size);

	/** The entries in file order (the empty first entry of a .res file is skipped). */
	const std::vector<CResourceEntry>& Entries() const { return entries; }

	/** True when the bytes ended in the middle of an entry or held a bad header. */
	bool Damaged() const { return damaged; }

	/**
	 * Finds a resource by type, name and language (ResourceLanguageAny: the first of any language; another
	 * language that is not present falls back to the first of any language).
	 * @return the entry or null.
	 */
	const CResourceEntry* Find(CResourceName type, CResourceName name, u16 language = ResourceLanguageAny) const;

private:
	std::vector<CResourceEntry> entries;
	bool damaged = false;
};

/** Replaces the module's resources by @p size bytes at @p data (which must outlive their use); null restores the
 * embedded ones. */
void SetModuleResources(const u8* data, u32 size);

/** The module's resources. */
const CResourceFile& ModuleResources();

/**
 * Finds one of the module's resources.
 * @return 1 with the bytes and size, 0 when missing.
 */
int FindModuleResource(CResourceName type, CResourceName name, const u8** data, u32* size,
					   u16 language = ResourceLanguageAny);

/**
 * Copies string @p id of the module's string table into @p buffer as Windows-1252 text, cut to size - 1 characters
 * and zero-terminated.
 * @return the number of characters copied without the terminating zero; 0 when the string is missing or empty (the
 *         buffer then holds "" when size > 0).
 */
int LoadStringA(u32 id, char* buffer, int size);

/**
 * String @p id of the module's string table cut to @p size - 1 characters, as LoadStringA gives it in a buffer of
 * @p size bytes; "" when missing or empty.
 */
std::string LoadStringText(u32 id, int size);

/** String @p id of the module's string table as Windows-1252 text; false (and "") when missing or empty. */
bool LoadResourceString(u32 id, std::string* text);

/** Finds string @p id in the string-table resources of @p file; false when missing or empty. */
bool FindStringInTable(const CResourceFile& file, u32 id, std::string* text);

/** The Unicode character of Windows-1252 byte @p c; 0 for the five bytes that the code page leaves undefined. */
char16_t Windows1252ToUnicode(u8 c);

/** The Windows-1252 byte of Unicode character @p c; '?' when the code page lacks it. */
char UnicodeToWindows1252(char32_t c);

/** Converts UTF-16 text to Windows-1252 ('?' for characters the code page lacks). */
std::string Utf16ToWindows1252(const char16_t* text, size_t length);

/** The fixed part of a version block, field by field. */
struct CVersionFixedInfo
{
	u32 signature; ///< 0xFEEF04BD
	u32 structVersion;
	u32 fileVersionMS; ///< major << 16 | minor
	u32 fileVersionLS; ///< build << 16 | revision
	u32 productVersionMS;
	u32 productVersionLS;
	u32 fileFlagsMask;
	u32 fileFlags;
	u32 fileOS;
	u32 fileType;
	u32 fileSubtype;
	u32 fileDateMS;
	u32 fileDateLS;
};

/** One text value of a version block. */
struct CVersionString
{
	std::string table; ///< the string table's language and code page key, such as "040904B0"
	std::string key;   ///< such as "ProductName"
	std::string value; ///< Windows-1252 text without the terminating zero
};

/** A version block, read by ParseVersionInfo. */
struct CVersionInfo
{
	CVersionFixedInfo fixed;
	std::vector<CVersionString> strings;
	std::vector<u32> translations; ///< the "Translation" values: language | code page << 16
	/** The value of @p key in the first string table that has it (keys compared without regard to ASCII case), or
	 * null. */
	const char* FindString(const char* key) const;
};

/** Reads a VS_VERSIONINFO block; false when it is damaged or has no fixed part. */
bool ParseVersionInfo(const u8* data, u32 size, CVersionInfo* info);

/** Reads the module's version block (RT_VERSION, id 1); false when it is missing or damaged. */
bool GetModuleVersionInfo(CVersionInfo* info);
