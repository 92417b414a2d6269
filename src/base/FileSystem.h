/** @file
 * The file system: the one table of every data file the program can open.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "base/HashMap.h"
#include "base/RefCounted.h"
#include "platform/Types.h"

#include <cstdint>

struct CDataFileHeader;

/** One GUID, shared by the file entries that carry it. */
class CGuidRecord : public CRefCounted
{
public:
	explicit CGuidRecord(const GUID& value) : guid(value) {}
	GUID guid;
};

/**
 * What the file system knows of one data file. Copies share the header name and the GUID record.
 */
struct CFileInfo
{
	u32 flags = 0;             ///< the header's high byte or an archive entry's flags (CFileSystem::eCompressed, ...)
	i32 offset = 0;            ///< where the body starts in the source's file
	i32 length = -1;           ///< the body's stored length; -1 up to the end of the file (every loose file)
	CCountedString headerName; ///< the header's name field, empty when absent
	u32 value = 0;             ///< the header's value, 0 when absent
	CRefHolder<CGuidRecord> guid; ///< the header's GUID, null when absent
	i32 sourceIndex = 0;          ///< the source (physical file, or a link's target) in the source table
	bool cache = false;           ///< registered under Cache\: never takes the place of installed data (name or GUID)
	bool outside = false;         ///< an archive member whose stored body lies outside its archive: opening it fails

	/** The GUID, or null. */
	const GUID* Guid() const { return guid ? &guid->guid : nullptr; }
};

/** A physical file (loose file or archive), or a link's target text, with its time stamp. */
struct CFileSource
{
	CCountedString path; ///< full path of the file, or a link's target text
	u64 timeStamp = 0;   ///< last-write time (file time); an archive's directory stamp; 0 for the program itself
};

/** One open search of FindFirst / FindNext (a handle is the record's index in the search table). */
struct CFileSearch
{
	CCountedString pattern;
	i32 state = -1;   ///< -1 not started, 1 running, 0 exhausted, -2 closed
	u32 bucket = 0;   ///< running: the name-map bucket of the next entry to examine
	i32 position = 0; ///< running: that entry's place in its bucket's chain
};

/**
 * The global table of data files. Its flag bits describe one data file: they are the high byte of a tagged header
 * word (bit n of the byte is header bit 24 + n) and the flags byte of an archive entry.
 *
 * Built from the registry values DataPath (a ";"-separated list of pieces "/absolute/root/pattern", the pattern's
 * components separated by backslashes, with the wildcards of MatchWildcard) and OutputDir (where the program writes).
 * Every file that a pattern matches is registered under its backslash name relative to its root, and every member
 * of a `.wd` archive under its own name; names compare without regard to case.
 *
 * When a name turns up twice, the copy whose source has the larger time stamp wins (unsigned comparison); on a tie
 * the copy registered first stays. When the two copies carry different GUIDs the loser stays reachable under ">" and
 * its GUID text. A file whose name lies under Cache\ never takes the place of installed data, neither its name nor
 * its GUID, whatever its stamp.
 *
 * Look-ups cost one hash and a short chain walk: the name map starts with 503 buckets and the GUID map with 199, and
 * each grows when it holds more entries than buckets. Threading: none; filled before the game thread exists.
 */
class CFileSystem
{
public:
	/** Flags of a data file. */
	enum : u32
	{
		eCompressed = 0x01,       ///< written through a compressing stream; an archive member's body is one zlib stream
		eCompressedOnDisc = 0x02, ///< an archive member whose loose copy is written compressed
		eText = 0x04,             ///< written in text mode (CR LF)
		eHasName = 0x08,          ///< a header name is present
		eHasValue = 0x10,         ///< a 32-bit value is present
		eHasGuid = 0x20,          ///< a GUID is present
		eLink = 0x40,             ///< a link: the name resolves to a target name or ">" and a GUID text
	};

	/** Links followed one after another before a look-up gives up (a chain that loops finds nothing). */
	static constexpr i32 MaxLinkHops = 16;

	/**
	 * Builds the table. With a null or empty @p keyName it stays empty. Otherwise reads @p outputDirName and
	 * @p dataPathName under RegistryProgramKey\keyName (the user branch first, then the machine branch; no value is
	 * written), scans every valid DataPath piece in order, and registers the program itself as @p programName with
	 * the value @p typeValue and the GUID of @p appGuidText, whose path is the module path and whose stamp is 0.
	 */
	CFileSystem(const char* programName, const char* appGuidText, u32 typeValue, const char* keyName,
				const char* dataPathName, const char* outputDirName);
	~CFileSystem();
	CFileSystem(const CFileSystem&) = delete;
	CFileSystem& operator=(const CFileSystem&) = delete;

	/**
	 * Registers the file @p folder + "\\" + @p name under @p name, or registers it again: whatever the same path
	 * contributed before is removed first. Reads the header; an archive's directory is read and its members entered
	 * too. Files that cannot be read, archives whose directory is damaged (with all their members) and losers of the
	 * override rule are not registered. A member whose stored body lies outside its archive is registered, marked
	 * CFileInfo::outside, so that only its own open fails. No result: failure is silent.
	 */
	void RegisterFile(const char* folder, const char* name);

	/** Removes the entry @p name and its GUID; for an archive, also every member entered from it. */
	void RemoveFile(const char* name);

	/** Registers every file under @p root (an absolute folder) whose name matches @p pattern. */
	void ScanDataFolder(const char* root, const char* pattern);

	/**
	 * Looks @p name up, following links (at most MaxLinkHops). Answers the physical path to open (owned by the
	 * table, valid until the next change) and copies the final entry to @p out (may be null); null when the name is
	 * not registered or a link leads nowhere.
	 */
	const char* FindFile(const char* name, CFileInfo* out) const;

	/** The entry registered under @p name itself (a link is not followed), or null; valid until the next change. */
	const CFileInfo* LookupEntry(const char* name) const;

	/** Resolves @p name like FindFile and answers its source's time stamp; 0 when not registered. */
	u64 FileExists(const char* name) const;

	/** The name registered for @p guid, or the empty string. Answers @p out. */
	CCountedString& FindFileByGuid(CCountedString& out, const GUID* guid) const;

	/** For an archive member, the name its archive is registered under; else the empty string. Answers @p out. */
	CCountedString& GetContainerName(CCountedString& out, const char* name) const;

	/** Media changes do not rescan: does nothing and answers 1. */
	int OnDeviceChange(std::uintptr_t wParam, std::intptr_t lParam);

	/**
	 * Starts a search over every registered name with a MatchWildcard @p pattern. Answers a handle (0 or more) with
	 * the first match in @p name, or -1 when nothing matches. Matches come in the name map's order.
	 */
	int FindFirst(const char* pattern, CCountedString& name);
	/** The next match in @p name: 0; -1 when the search is exhausted; -2 for a bad or closed handle. */
	int FindNext(int handle, CCountedString& name);
	/** Closes a search: -1; -2 for a bad or closed handle. */
	int FindClose(int handle);

	/**
	 * The pattern with its "?" characters replaced by a free number: one past the greatest number registered under
	 * the pattern (names whose first number character is "!" are not counted; all "9" wraps to all "0"). The number
	 * is reserved by creating the empty file output folder + name exclusively; a number whose name is registered or
	 * whose file exists already is passed over for the next. So two writers never get the same name. When no free
	 * number can be reserved because the folder cannot be written, the unreserved name is answered; when every
	 * number is taken, the empty string.
	 */
	void NextNumberedFileName(CCountedString& out, const char* pattern);

	/** The output folder: empty, or ending with a separator. */
	const CCountedString& GetOutputDir() const { return outputDir; }
	/** Number of registered names (the program's own entry and ">"-names included). */
	i32 GetFileCount() const { return names.Count(); }
	/** Number of GUIDs that map to a name. */
	i32 GetGuidCount() const { return guids.Count(); }
	/** Number of sources in the source table. */
	i32 GetSourceCount() const { return sources.Count(); }

private:
	typedef CNameMap<CFileInfo>::CNode CNameNode;

	/** The entry of @p name after following links; null when missing or the chain is too long or broken. */
	const CNameNode* Resolve(const char* name) const;
	/** Index of the source whose path is @p path (ignoring case), or -1. */
	i32 FindSource(const char* path) const;
	/** Appends a source and answers its index. */
	i32 AddSource(const char* path, u64 timeStamp);
	/** The source of a link to @p target: the one with that path, else a new one with @p stamp (@p appended set). */
	i32 LinkSource(const char* target, u64 stamp, bool& appended);
	/** Removes the last source again (a dropped entry's new source). */
	void DropLastSource();
	/** Enters @p info under @p key by the override rule; answers 1 with the key it went under in @p enteredKey. */
	int Enter(const CCountedString& key, const CFileInfo& info, u64 stamp, bool appendedSource,
			  CCountedString* enteredKey);
	/** 1 when @p info with stamp @p stamp takes the place of the entry @p existing. */
	int Beats(const CFileInfo& info, u64 stamp, const CFileInfo& existing) const;
	/** Sets the name-map entry and maps its GUID to @p key (a cache entry never takes an installed file's GUID). */
	void Put(const CCountedString& key, const CFileInfo& info);
	/** Removes the GUID mapping of @p info when it maps to @p key. */
	void ForgetGuid(const CFileInfo& info, const char* key);
	/** Removes every entry whose source is @p sourceIndex, with their GUIDs. */
	void RemoveEntriesOfSource(i32 sourceIndex);
	/** Reads the directory of the archive registered under @p key and enters its members. */
	void ReadArchive(const char* path, const CDataFileHeader& header, const CCountedString& key, i32 sourceIndex,
					 u64 fileTime);
	/** Lists root\head and scans head + entry + tail for every entry matching @p component. */
	void ScanLevel(const char* root, const CCountedString& head, const CCountedString& component,
				   const CCountedString& tail);
	/** Grows the maps to hold @p extra more entries with at most one entry per bucket on average. */
	void GrowMaps(i32 extra);

	CNameMap<CFileInfo> names;       ///< name -> entry
	CGuidMap<CCountedString> guids;  ///< GUID -> name
	CDynArray<CFileSource> sources;  ///< every physical file and link target; indexes stay valid
	CDynArray<CFileSearch> searches; ///< open searches by handle
	CCountedString outputDir;        ///< empty or ending with a separator
	CNameMap<i32> sourceIndexes;     ///< source path -> index, for FindSource
};

/** 1 when @p name lies under Cache\ (its first component is "Cache", any case). */
int IsCacheFileName(const char* name);

/**
 * 1 when @p name may become a path inside the output folder: not empty, no ".." component, not starting with a
 * separator (a root), and no ":" (a drive).
 */
int IsSafeDataFileName(const char* name);

/**
 * Builds the global file system with the game's own parameters (its name, GUID and type value; the key and value
 * names from string-table entries 7938, 7939 and 7952). A file system built before is destroyed first.
 */
void CreateFileSystem();

/** Makes @p fileSystem (made with new, or null) the global one, destroying the one before. For tests and tools. */
void SetFileSystem(CFileSystem* fileSystem);

/** Destroys the global file system; afterwards every look-up finds nothing. */
void DestroyFileSystem();

/** The global file system, or null before CreateFileSystem and after DestroyFileSystem. */
CFileSystem* GetFileSystem();

/** The physical path of @p name when it is a loose file (length -1), else the empty string. Answers @p out. */
CCountedString& GetDiskFilePath(CCountedString& out, const char* name);

/**
 * Deletes a data file: a loose file is deleted from disc and its entry removed; an archive member or a link is only
 * removed from the table (a link's target stays). Answers 1 when @p name was registered; 0 when not, or when the
 * name is not safe (IsSafeDataFileName).
 */
int DeleteDataFile(const char* name);
