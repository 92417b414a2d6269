/** @file
 * Names, types and GUIDs of the level files: land files "Levels\<name>.lnd", mission files "Levels\<name>.mis" and
 * terrain sets "Terrains\<name>.dat".
 *
 * Every name that comes from a file, a script or a peer goes through IsSafeLevelName before it becomes a path, so a
 * level can only ever name files inside its own folder of the data folder.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

class CStream;
struct CFileInfo;

/** The three kinds of level file. */
enum ELevelFileKind : i32
{
	eLandFile = 0,
	eMissionFile = 1,
	eTerrainSetFile = 2,
};

/** File types (tagged header values): the type of the current version, and the older one that is still read. */
enum : u32
{
	eLandFileType = 0x0400444C,
	eLandFileTypeOld = 0x0300444C,
	eMissionFileType = 0x0700444D,
	eMissionFileTypeOld = 0x0600444D,
	eTerrainSetFileType = 0x05004454,
	eTerrainSetFileTypeOld = 0x04004454,
};

/** Longest level, land or terrain-set name accepted as a file name. */
constexpr i32 MaxLevelNameLength = 200;

/**
 * 1 when @p name may be used as the base name of a level file: not empty, at most MaxLevelNameLength characters, and
 * no "/", "\", ":", "..", nor control characters. Else 0.
 */
[[nodiscard]] int IsSafeLevelName(const char* name);
/** The same for a counted name read from a file: every one of its characters counts, so a NUL inside it (which
 * would end the name early everywhere it is used as text) makes it unsafe. */
[[nodiscard]] int IsSafeLevelName(const CCountedString& name);
/** Sets @p out to the data-file name of a level file of @p kind called @p name ("Levels\name.lnd" ...). 0 (and @p out
 * empty) when the name is not safe. */
int MakeLevelFileName(CCountedString& out, ELevelFileKind kind, const char* name);
/** Copies the header GUID of the level file of @p kind called @p name into @p out: 1; the null GUID and 0 when the
 * name is not safe, or no such file or no GUID is known. */
int FindLevelFileGuid(ELevelFileKind kind, const char* name, GUID& out);
/** The base name (no folder, no extension) of the data file whose header GUID is @p guid; empty when none. */
CCountedString& LevelFileBaseName(CCountedString& out, const GUID& guid);

/**
 * The type of an open level file by the rule every level-file reader follows: a header value below 0x10000 means
 * there is none, and the body's first u32 (read from @p stream) is the type, which must be @p oldType; otherwise the
 * header value must be exactly @p newType. Answers the type, or 0 when the file is refused.
 */
u32 ReadLevelFileType(CStream& stream, u32 headerValue, u32 newType, u32 oldType);

/**
 * Opens for reading the data file whose header GUID is @p guid and that is registered in the folder of @p kind,
 * filling @p info. 1 when open; 0 (stream closed) otherwise.
 */
class CDataFile;
[[nodiscard]] int OpenLevelFileByGuid(CDataFile& file, ELevelFileKind kind, const GUID& guid, CFileInfo& info);

/** Prints a refusal of a level file on the console (one line, printf-style). */
[[gnu::format(printf, 1, 2)]] void ReportLevelError(const char* format, ...);

/** A new random GUID for a saved land or level (version-4 layout). 0 when no random source could be read. */
[[nodiscard]] int CreateLevelGuid(GUID& out);
