/** @file
 * The program entry's steps that set up the program's texts: the console with its output, and the language.
 */
#pragma once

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
