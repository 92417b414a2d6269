/** @file
 * The program entry's steps that set up the program's texts: the console with its output, and the language.
 */
#pragma once

#include "base/ProgramIdentity.h"
#include "platform/Types.h"

/**
 * Builds the console and the translation table when they do not exist yet, then, in the entry point's order:
 * InitSessionHashTables, the console's output callback (AddInterfaceMessage, no line), LoadLanguageFile. The result
 * of loading the language is not looked at: without it, keys show as themselves.
 */
void InitProgramText();

/** Runs the program's command line, as it is, as one console line. Answers what the console answers. */
int RunProgramCommandLine(const char* commandLine);

/** Destroys the translation table and the console (at exit, after everything that uses them). */
void ShutdownProgramText();

/**
 * The start-up the game and its headless mode share, in the entry point's order: the first installation check, the
 * file system over the registry's DataPath and OutputDir (value names from the string table), the second
 * installation check, the program's texts (InitProgramText), the services the lower libraries call upward
 * (InstallProgramServices, app/ProgramServices.h), the parameter database and the table of command kinds (without
 * which no unit takes an order). A failed installation check ends the program with a message. Answers 1, or 0 when
 * the parameter file does not load (the console says why).
 */
[[nodiscard]] int ProgramStartUp();
/** Undoes ProgramStartUp, after the session was torn down. */
void ProgramShutDown();

/**
 * `orvale --headless --level LEVEL --ticks TICKS [--save FILE]` (or the short form `orvale --headless LEVEL TICKS`):
 * starts a custom game on the level called LEVEL of the data set without window or sound (StartLevelGame), runs
 * TICKS game ticks (1..10,000,000), prints the tick counter with the world state's hash and a line of statistics on
 * standard output, and with --save writes the saved state (the record of every level with its objects, then the
 * tick counter) to FILE. `--campaign NAME` in place of the level plays the campaign NAME (StartCampaign) and prints
 * the running mission with the tick counter. @p arguments are the words after "--headless". Answers the exit code: 0
 * done; 1 refused arguments, start-up, level, campaign or save (with a line on standard error).
 */
int RunHeadlessProgram(int count, const char* const* arguments);
