/** @file
 * What every fuzz target shares: a private folder on disc where the input bytes are written for the reader to find,
 * the registry files that name that folder, and a file system built over it, as the program builds its own.
 *
 * The folder belongs to the process (its id is in the name), so several targets can run side by side; it is removed
 * when the process ends. One input at a time: nothing here is thread-safe.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

/** The process's folder (no trailing slash); made on first use. */
const std::string& FuzzFolder();

/** The data folder on disc under FuzzFolder (no trailing slash). */
std::string FuzzDataRoot();

/**
 * Writes @p size bytes to the data file @p name (a backslash name such as "Language\\language.lan") under the data
 * folder, after removing whatever an earlier input left there. Answers false when the file cannot be written.
 */
bool WriteFuzzDataFile(const char* name, const uint8_t* data, size_t size);

/** Writes @p size bytes to the disc file @p path (folders made as needed); false when it cannot be written. */
bool WriteFuzzDiskFile(const std::string& path, const uint8_t* data, size_t size);

/**
 * Points the registry at the process's own files: a machine file whose FileSystem key names the data folder
 * (DataPath "<data>/>", everything under it) and the output folder, and an empty user file.
 */
void UseFuzzRegistry();

/** Builds the global file system over the data folder, as the program's start-up does; DestroyFileSystem ends it. */
void BuildFuzzFileSystem();
