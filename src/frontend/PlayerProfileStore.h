/** @file
 * The profile files as the front end's screens use them: list, find, create, select, save and delete the profiles
 * of a kind. The program installs them at start-up (app/PlayerProfile.h, InstallPlayerProfileStore); a member left
 * null does nothing: no profile is listed, found, made current or written.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

class CStringArray;

/** The operations on the profile files (the meanings of app/PlayerProfile.h); all null by default. */
struct SPlayerProfileStore
{
	/** Names of the profiles of @p kind in @p out; 1, or 0 when no profile file exists at all. */
	i32 (*list)(CStringArray& out, i32 kind) = nullptr;
	/** The data-file name of the profile @p name of @p kind, or the empty string. */
	CCountedString (*find)(const char* name, i32 kind) = nullptr;
	/** Writes a new profile file; 1 written, 0 refused (it exists) or failed. */
	i32 (*create)(const char* name, i32 kind) = nullptr;
	/** Makes the profile current; 1, or 0 when it does not exist or its file is damaged. */
	i32 (*select)(const char* name, i32 kind) = nullptr;
	/** Writes the current profile anew; 1, or 0 when none is current or the write failed. */
	i32 (*save)() = nullptr;
	/** Deletes the files of the profile whose data file is @p profileFile, and its folder; 1 or 0. */
	i32 (*remove)(const char* profileFile) = nullptr;
};

/** The installed profile store. */
extern SPlayerProfileStore PlayerProfileStore;
