/** @file
 * Creating a file that must not exist yet: the way two writers agree on a free name without talking to each other.
 */
#pragma once

/** Results of CreateNewDiskFile. */
enum ENewFileResult
{
	eNewFileCreated = 1, ///< the file did not exist and has been created, empty
	eNewFileExists = -1, ///< a file or folder of that name (ignoring ASCII case, as ToDiskPath resolves) exists
	eNewFileFailed = 0,  ///< anything else: the folder is missing or cannot be written
};

/**
 * Creates the empty file @p path (a program path, see platform/Files.h) in one step that fails when the name is
 * taken, so that of two processes asking for the same name exactly one gets it. Missing folders are not created.
 * With @p privateFile set the file is readable and writable by its owner only (mode 0600), for files that hold
 * what belongs to one user. Thread-safe.
 */
ENewFileResult CreateNewDiskFile(const char* path, int privateFile = 0);
