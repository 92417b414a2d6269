/** @file
 * Player profiles: what belongs to one user rather than one game (name, lobby account name, predefined unit designs
 * of each race, the videos seen, the options record), one zlib-compressed file "Players\<folder>\UserInfo.dat" per
 * profile in the output folder.
 *
 * File body (one zlib stream, no tagged header), little-endian: u32 magic 0x01004955, i32 kind, name, lobby user
 * name and lobby password (each u32 length + bytes), three design arrays (u32 count, i32 grow step, the designs),
 * the seen-video list (u32 count, i32 grow step, strings), then the 2208-byte options record.
 *
 * The lobby password is a secret: it is never written (its field is always empty) and a password found in a file is
 * skipped, not kept. Files are written to a temporary file created with mode 0600 and renamed over the old one only
 * when complete, so a failed write keeps the old profile. Every length and count read is checked against a limit
 * before anything is allocated, and a file cut short is refused.
 *
 * Threading: main thread under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/StringArray.h"
#include "controller/PlayerProfileRecord.h"
#include "platform/Types.h"

class CStream;

/** Magic word at the start of a profile body. */
constexpr u32 ProfileMagic = 0x01004955;

/** Forgets the current profile and empties the predefined-design store (start-up, exit and tests). */
void ResetPlayerProfile();
/** Makes @p profile's stored designs the templates of the predefined-design store, definitions reduced to their
 * tables; a name the parameter database does not know reads as none. Selecting a profile does this. */
void LoadPredefinedDesigns(const SPlayerProfile& profile);
/** Writes the predefined-design store into @p profile's stored designs (number -1, flags and totals 0). Saving the
 * current profile does this. */
void StorePredefinedDesigns(SPlayerProfile& profile);

/** The folder name of a new profile: the name with unsafe characters replaced, and the kind's extension, numbered
 * 01 .. 99 before the extension when taken; empty when every number is taken. */
CCountedString MakePlayerProfilePath(const char* name, i32 kind);
/** Names of the profiles of @p kind in @p out; 1, or 0 when no profile file exists at all. */
i32 ListPlayerProfiles(CStringArray& out, i32 kind);
/** The data-file name of the profile @p name of @p kind, or the empty string. */
CCountedString FindPlayerProfileFile(const char* name, i32 kind);
/** Writes a new profile file; 1 written, 0 refused (it exists) or failed. */
i32 CreatePlayerProfile(const char* name, i32 kind);
/** Makes the profile current; 1, or 0 when it does not exist or its file is damaged or cut short. */
i32 SelectPlayerProfile(const char* name, i32 kind);
/** Writes the current profile anew; 1, or 0 when none is current, its file is gone or the write failed. */
i32 SavePlayerProfile();
/** Deletes the files of a profile's folder and the folder; 1, or 0 when the folder cannot be listed or the name is no
 * profile file name ("Players\<folder>\<file>"). */
i32 DeletePlayerProfile(const char* profileFile);
/** The index of @p video in the seen list; a new name is appended and the profile saved. */
i32 RegisterSeenVideo(const char* video);

/** Registers the files under Players in the output folder (the profiles of earlier runs and the saves in their
 * folders): the data path need not cover the output folder, and files written in this run are registered as they are
 * closed. Start-up does this once, after the file system is built. */
void RegisterStoredProfiles();

/** Installs the profile files as the front end's profile store (frontend/PlayerProfileStore.h). */
void InstallPlayerProfileStore();

/** Reads a profile body from @p stream into @p out (the password is skipped); 1 when complete, else 0. */
i32 ReadProfileBody(CStream& stream, SPlayerProfile& out, u8 (&settings)[2208]);
