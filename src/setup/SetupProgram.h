/** @file
 * The setup program: chooses the render device and display mode of the game, writes the choice to the registry key
 * `Graphics\Default` and starts the program named on its command line (normally the game).
 *
 * One run: SetupStartUp (single-instance lock, installation checks, registry keys, file system), SetupMain
 * (enumeration, dialog, registry, start of the game), SetupShutDown. Everything runs on the one main thread.
 */
#pragma once

#include "platform/Types.h"

/** Name of the single-instance lock. */
constexpr const char* SetupInstanceName = "Orvale Setup";
/** Program name given to the file system. */
constexpr const char* SetupProgramName = "Setup.exe";
/** Application GUID given to the file system. */
constexpr const char* SetupApplicationGuid = "7C41D2B9-3E58-4A6F-0003-000000000000";
/** Number given to the file system (the game gives 18245). */
constexpr u32 SetupFileSystemNumber = 21317;
/** String-table entries of the file system's registry names: its key, the data path and the output folder. */
constexpr u32 SetupFileSystemKeyString = 7938;
constexpr u32 SetupDataPathString = 7939;
constexpr u32 SetupOutputDirString = 7952;
/** Title of the hidden window and of the dialog's message box. */
constexpr const char* SetupWindowTitle = "Orvale";

/**
 * The start-up before the entry: takes the single-instance lock, checks the installation (the data path in the
 * machine branch), opens the program's key in both branches, builds the file system with setup's settings and the
 * translation table, and checks that every archive of setup's list exists. An incomplete installation shows the
 * installation message and ends the program inside this call.
 * @return 1 to go on; 0 when another instance holds the lock (said in a line on standard error; the program then
 *         ends at once, with exit code 1).
 */
[[nodiscard]] int SetupStartUp();

/**
 * The program's entry after start-up: lists the render devices (each kind under its switch of
 * `Graphics\Enumeration`), tells the user when there is none, else runs the dialog; when the dialog confirmed a device
 * and @p commandLine is not empty, starts the command line as a new process (not waited for). Devices put into
 * `RenderDevices` before the call are listed first.
 * @return the program's exit code: that of StartCommandLine, 0 when nothing was started.
 */
int SetupMain(const char* commandLine);

/**
 * Shows the device dialog modally; on a confirmed device writes the choice (WriteSetupChoice).
 * @return the index of the confirmed device in `RenderDevices`, or -1 on Cancel (or when the dialog cannot be shown).
 */
i32 RunSetupDialog();

/**
 * Writes the choice of device @p index of `RenderDevices` to the user branch under `Graphics\Default`, in this order:
 * "Renderer" (text), "Width", "Height", "BitDepth" (its chosen mode) and "FullScreen" (1 or 0). Nothing is written
 * for an index without a device; the three mode values are not written for a device without a chosen mode.
 */
void WriteSetupChoice(i32 index);

/**
 * Starts @p commandLine as a new process: its first argument names the program. Nothing for an empty line. With
 * ORVALE_SETUP_WAIT=1 in the environment it waits until that program has ended.
 * @return 0 when it started (and, when waited for, ended with 0); 1 when it could not be started; the program's
 *         exit code when it was waited for and failed. A failure is also reported in a line on standard error.
 */
int StartCommandLine(const char* commandLine);

/** Releases what start-up and the entry made: the device list, the file system, the translation table, the keys. */
void SetupShutDown();
