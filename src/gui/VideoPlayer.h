/** @file
 * The video player: a dialog of the toolkit that plays videos of the "Video" folder in a video control, with their
 * subtitles over the picture. A request while it plays is queued by its name and played after the current video;
 * the single-video form closes itself after the last. Its state lives in `VideoPlayerState` (sound/).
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

/** The player's dialog callback. */
i32 VideoPlayerProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/**
 * Builds the player's controls in @p dialog for its form: the picture over the client area, the list control and
 * the position slider (hidden in the single-video form) with the name list's entries, the current one selected.
 * 1, or 0 when a control cannot be made.
 */
i32 PlayCutscene(CDialog* dialog);

/** Plays the entry selected in the list control: 1 when it plays, else 0 with no current video. */
i32 StartSelectedVideo(CDialog* dialog);

/** Lays subtitle @p index of `SubtitleTable` out over the picture; -1 hides every subtitle line. */
void ShowSubtitle(CDialog* dialog, i32 index);

/**
 * Plays entry @p index of @p names (the list of seen videos) in the single-video form; while the player is open the
 * video is only queued. The player's dialog when one was opened, else null.
 */
CDialog* PlayVideoList(const std::vector<std::string>& names, i32 index);
