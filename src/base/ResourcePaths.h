/** @file
 * The path helpers that turn string-table ids into data-file paths. String ids come in groups of 256 whose first id
 * names the folder: 5121 "%s.lnd" lies below 5120 "Levels".
 *
 * Threading: any thread that may read the file system.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

/** Longest string-table text taken as a folder or a format. */
constexpr int ResourceTextSize = 256;

/** String ids of the data folders and file forms used here. */
enum EResourceStringId : i32
{
	eStringTerrainFile = 4612, ///< "%s.dat" below "Terrains"
	eStringLandFile = 5121,    ///< "%s.lnd" below "Levels"
	eStringMissionFile = 5122, ///< "%s.mis" below "Levels"
	eStringSaveFile = 7170,    ///< "*.sav" below "Players"
};

/**
 * out = the text of string (@p id & ~0xFF) + "\\" + the file part: @p format with the arguments, or, when the format
 * is null or empty, the text of string @p id used as the format. Either part may be empty. Answers @p out.
 */
CCountedString& MakeResourcePath(CCountedString& out, i32 id, const char* format, ...);
/** The header GUID of the data file at that path; the null GUID when the file is unknown or has none. */
[[nodiscard]] GUID GetResourceFileGuid(i32 id, const char* format, ...);
/** 1 when the file system knows the file at that path. */
[[nodiscard]] int ResourceFileExists(i32 id, const char* format, ...);
