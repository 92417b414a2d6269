/** @file
 * The game program's start-up in its fixed order, and the windowed program around the main loop:
 *
 * 1. the single-instance lock (a second game says so in one line and exits with 1);
 * 2. ProgramStartUp: the installation checks around the file system (data folders from the registry), the texts,
 *    the parameter database (app/ProgramEntry.h);
 * 3. the main window; the render devices listed under the `Graphics\Enumeration` switches;
 * 4. the `Intro` and `Sound` values (each missing one written to the user's registry file with its default);
 * 5. the configured video mode: without a usable one `setup` is started from the program's own folder and the
 *    program ends with 0;
 * 6. the renderer, the sound, the program's command line as one console line, the main loop;
 * 7. the teardown in reverse order.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"
#include "sound/SoundOutput.h"

#include <string>
#include <vector>

/** The name of the single-instance lock, the window title and the caption of the program's message boxes. */
constexpr const char* ProgramTitle = "Orvale";

class CLobbyClient;

/**
 * The interface's hooks, the in-game dialogs and every front-end screen with what its buttons start, as the windowed
 * program has them (the interface shell must exist): a step of the windowed start-up, before the interface is first
 * built. @p lobby is the program's lobby client for the network screens (null: none).
 */
void InstallProgramScreens(CLobbyClient* lobby);

/** The start-up values under the keys `Intro` and `Sound`, as read (or defaulted and written). */
struct CStartUpSettings
{
	u32 showIntro = 1;
	CSoundSettings sound; ///< read by the sound system's own reader
};

/**
 * Reads "ShowOnStart" under `Intro`, then "Frequency", "SoundType", "HardwareChannels" and "SoftwareChannels" under
 * `Sound`, in this order, from the user's branch else the machine's; a value missing in both is written to the user's
 * branch with its default and used.
 */
[[nodiscard]] CStartUpSettings ReadStartUpSettings();

/**
 * Plays the intro videos "video\\intro0.wd1" to "video\\intro7.wd1" full screen, each one that lies loose on disc
 * (one that is absent or inside an archive is skipped). Nothing when the display cannot be taken for videos. Answers
 * how many played.
 */
i32 PlayIntroVideos();

/**
 * Plays the pending video (SetPendingVideo) full screen when one is named and the display can be taken for it, then
 * empties the name. Answers 1 when it played.
 */
i32 PlayPendingVideo();

/** Starts a program from its argument list (StartProcess; tests record instead). 1 started. */
typedef i32 (*ProcessStarter)(const std::vector<std::string>& arguments);

/** The arguments that start `setup`: the program "setup" in the folder of @p programPath, then @p programPath. */
[[nodiscard]] std::vector<std::string> MakeSetupArguments(const std::string& programPath);

/**
 * Starts `setup` beside the program @p programPath with @p start (null: StartProcess); when it cannot be started,
 * says so in a message box. Answers 1 when started.
 */
i32 StartSetupProgram(const std::string& programPath, ProcessStarter start);

/**
 * The windowed program: `orvale [--level NAME] [CONSOLE LINE...]`. Runs the start-up above; with --level starts a
 * custom game on that level (players 0, the local human, and 1, a computer player) before the main loop. The words
 * after the options are run as one console line. Answers the exit code: 0 (also when `setup` was started instead);
 * 1 for a second instance and when the start-up, the window or the renderer failed (each with a message).
 */
int RunGameProgram(int count, const char* const* arguments);
