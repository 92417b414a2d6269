/** @file
 * The files of the registry's two branches: which file each branch is, reading it again when it changed on disk,
 * and writing the user branch's file whole through a temporary file. Used by Registry.cpp only; the rules are
 * described in Registry.h.
 *
 * Threading: every function here expects RegistryLock to be held by the caller.
 */
#pragma once

#include "platform/RegistryText.h"

#include <mutex>

/** Serialises every registry call. */
extern std::mutex RegistryLock;

/** What a branch file looked like on disk when it was last read or written; a change means another writer. */
struct CRegistryFileStamp
{
	bool exists = false;
	i64 size = 0;
	i64 modified = 0;
	u64 inode = 0;
	bool operator==(const CRegistryFileStamp&) const = default;
};

/** One branch as this process knows it. */
struct CRegistryBranch
{
	bool loaded = false;
	bool unsaved = false; ///< holds keys that did not reach the file yet
	std::string file;
	CRegistryFileStamp stamp;
	CRegistryText contents;
};

/**
 * Branch @p index (0 user, 1 machine), current: its file is resolved again, and read again when it is another file
 * or changed on disk since this process last read or wrote it (a branch with unsaved keys is kept as it is).
 */
CRegistryBranch& LoadRegistryBranch(int index);

/**
 * Writes @p contents as the user branch's file. Written: they become the branch's contents and 1 is answered. Not
 * written: with @p keepUnsaved they become its contents all the same, marked unsaved so that they reach the file
 * with the next successful write; without, the branch stays as it was. Answers 0 then.
 */
bool WriteUserBranch(CRegistryText contents, bool keepUnsaved);
