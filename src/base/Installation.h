/** @file
 * The installation check that runs at start-up, and the program's version text.
 */
#pragma once

#include "platform/Types.h"

class CCountedString;

/** Exit code of a program whose installation check failed. */
constexpr int InstallationCheckExitCode = 1;

/**
 * Checks the installation and returns only when the check passes.
 *
 * Mode 0 (before the file system exists): the machine branch of the registry must hold a non-empty text value
 * DataPath (string-table entry 7939) under the program's key and FileSystem (entries 7936, 7938); the user branch is
 * not consulted. Mode 1 (after the file system is built): every archive named by string-table entries 8193-8212 that
 * exists must be known to the file system, in the folder of entry 8192 ("WDFiles\\Textures.wd") or at the root, with
 * a non-zero stamp. Any other mode fails.
 *
 * On failure shows entry 8000 with caption 8001 in a message box (on standard error when there is no display) and
 * ends the program with exit code InstallationCheckExitCode; the exit handlers of what was built so far run.
 */
void CheckInstallation(int mode);

/**
 * The program's product version as "major.minor", with ".build.revision" or ".build" when those are not 0 (1.2,
 * 1.2.3, 1.2.3.4). Answers 1 with the text, or 0 with the empty string when the version block cannot be read.
 */
int GetProgramVersionText(CCountedString& out);
