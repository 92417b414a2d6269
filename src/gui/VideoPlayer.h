/** @file
 * The video player: a dialog of the toolkit that plays videos of the "Video" folder in a video control, with their
 * subtitles over the picture. A request while it plays is queued by its name and played after the current video;
 * the single-video form closes itself after the last. Its state lives in `VideoPlayerState` (sound/).
 *
 * Three ways open it: the film archive (`ShowMoviesScreen`, the full form with a list, Play, Stop, a position slider
 * and a close button), a request for one video (`PlayVideoList`), and the side's film, a front-end screen whose
 * messages the front end hands to `VideoPlayerStep` (no list: the side's own film). While it is open the music is off
 * and a single-player game is paused; both come back when it closes.
 *
 * Main thread only (the toolkit's message handling).
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

class CDialog;

/** Controls of the player's dialog. */
constexpr i32 VideoPlayerPicture = 1160;
constexpr i32 VideoPlayerList = 9250;
constexpr i32 VideoPlayerPlay = 9251;
constexpr i32 VideoPlayerStop = 9252;
constexpr i32 VideoPlayerSlider = 9253;
constexpr i32 VideoPlayerClose = 9254;
/** The key code of Escape, as a key press reaches the callback. */
constexpr u32 VideoPlayerEscapeKey = 1;
/** Picture sizes at the 640 x 480 reference: normal and large. */
constexpr i32 VideoPictureWidth = 256;
constexpr i32 VideoPictureHeight = 192;
constexpr i32 VideoLargePictureWidth = 384;
constexpr i32 VideoLargePictureHeight = 288;

/** What the player asks of the program around it; a null hook answers 0 and does nothing. */
struct SVideoPlayerHooks
{
	/** 1 while a network game runs: no player opens then. */
	i32 (*networkGame)() = nullptr;
	/** 1 while the front end is shown. */
	i32 (*inFrontEnd)() = nullptr;
	i32 (*musicEnabled)() = nullptr;
	void (*setMusicEnabled)(i32 on) = nullptr;
	i32 (*gamePaused)() = nullptr;
	/** Pauses (1) or resumes (0) a single-player game. */
	void (*pauseGame)(i32 pause) = nullptr;
	/** Shows front-end screen @p code once the current message has been handled. */
	void (*showFrontEndScreen)(i32 code) = nullptr;
	/** The front end's current side: 1, 2 or 3. */
	i32 (*frontEndSide)() = nullptr;
	/** The profile's list of seen videos, in the order first shown; null without a profile. */
	const std::vector<std::string>* (*seenVideos)() = nullptr;
};
extern SVideoPlayerHooks VideoPlayerHooks;

/** The `Run` parameter of a player opened with a name list; a player run with 0 plays the side's film. */
constexpr u32 VideoPlayerWithList = 1;

/** The player's dialog callback: `VideoPlayerStep`, then the default handling. */
i32 VideoPlayerProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/** The player's own handling of a message, without the default handling; 0 when the dialog must not be created. */
i32 VideoPlayerStep(CDialog* dialog, u32 type, i32 id, u32 parameter);

/**
 * Builds the player's controls in @p dialog for its form, below the dialog's top frame piece: the picture centred at
 * the top; in the full form a row of Play, Stop and the position slider and a row of the list control and the close
 * button; in the single-video form only the hidden list and slider. With @p withList the name list's entries fill
 * the list control, the current one selected; without, the name list becomes the side's film, which must exist on
 * disc. 1, or 0 when a control cannot be made or the side's film is missing.
 */
i32 PlayCutscene(CDialog* dialog, i32 withList);

/** Plays the entry selected in the list control: 1 when it plays, else 0 with no current video. */
i32 StartSelectedVideo(CDialog* dialog);

/** Lays subtitle @p index of `SubtitleTable` out over the picture; -1 hides every subtitle line. */
void ShowSubtitle(CDialog* dialog, i32 index);

/** Shows the play position @p position over the picture, as "%f" (the position display of flag 0x04). */
void ShowVideoTime(CDialog* dialog, float position);

/**
 * Opens the film archive: the full form with the profile's seen videos, over @p background (the player holds it and
 * closes it with itself; may be null). When it closes, front-end screen @p returnScreen is shown (-1: none). The
 * player's dialog, or null in a network game or when it cannot be made.
 */
CDialog* ShowMoviesScreen(i32 returnScreen, CDialog* background);

/**
 * Plays entry @p index of @p names (the list of seen videos) in the single-video form; while the player is open the
 * video is only queued; in a network game nothing plays. The player's dialog when one was opened, else null.
 */
CDialog* PlayVideoList(const std::vector<std::string>& names, i32 index);
