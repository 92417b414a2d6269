/** @file
 * The front end's services from the subsystems that own what its screens do: each hook is installed by its owner
 * and does nothing while null (a campaign or the editor that cannot start sends the player back to screen 0).
 */
#pragma once

#include "gui/Dialog.h"
#include "platform/Types.h"

/** The frames per second of the main loop, for the front end's music delay of four seconds. */
constexpr i32 FrontEndFrameRate = 20;
/** No close result waits for its screen switch. */
constexpr i32 NoPendingClose = -0x10000;

struct SFrontEndHooks
{
	/** Starts campaign @p index (0..5: the three sides' campaigns, then their tutorials); 1 when started. */
	i32 (*startCampaign)(i32 index) = nullptr;
	/** Starts the map editor; 1 when started. */
	i32 (*startEditor)() = nullptr;
	/** Builds the mission-end statistics screen (running, one reference for the caller), or null. */
	CDialog* (*missionEndScreen)() = nullptr;
	/** Opens the save (@p load 0) or load dialog: @p returnScreen the front-end screen to show when a load in the
	 * front end ends without loading (-1 in a game), @p background the picture behind it (or null). */
	void (*openSaveLoadDialog)(i32 load, i32 returnScreen, CDialog* background) = nullptr;
	/** Plays the music list of side @p group (1..3), or the default music (0). */
	void (*playMusic)(i32 group) = nullptr;
	/** 1 when the program has videos to show. */
	i32 (*haveVideos)() = nullptr;
	/** At the interface's end, once its windows are gone: lets go of what the screens still hold of them. */
	void (*endScreens)() = nullptr;
	/** The handlers of the screens by the low five bits of their code; each sees the front-end dialog's messages
	 * first, and 0 ends the message there. */
	DialogProc screenHandlers[32] = {};
};
extern SFrontEndHooks FrontEndHooks;

/**
 * The window's close button: asks the main menu's Exit question ("Yes" ends the program as Exit does), in the front
 * end and in a game alike. Called under the world lock; nothing while the question shows.
 */
void AskToQuitProgram();
/** Shows front-end screen @p code (0..255) once the current message has been handled, with no group bits added. */
void ShowFrontEndScreenLater(i32 code);
/** Connects the video player to the front end, the music, the pause and the profile (a step of
 * InstallInterfaceHooks); the side's film screen gets its handler. */
void InstallVideoPlayerHooks();

/** The front-end half of InterfaceDialogProc. */
i32 FrontEndDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Acts on the close result of a front-end screen once its callback has returned (the next screen, a campaign, the
 * editor or the end of the program). */
void HandlePendingFrontEndClose();
