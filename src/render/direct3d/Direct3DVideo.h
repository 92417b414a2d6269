/** @file
 * Full-screen video playback before the renderer starts: the display in 640 x 480 x 16, a primary surface, and the
 * videos played onto it one after the other at rows 90 and below, each until its end or until Escape is held.
 *
 * A video's name may come from mission data: it must be a bare file name, which is looked for in the video folder
 * only. Main thread only, while no render driver runs.
 */
#pragma once

#include "platform/Media.h"
#include "platform/Types.h"

/** The disk folder that video names are looked up in (the program sets it at start). */
void SetVideoFolder(const char* folder);

/**
 * Replaces the clock that paces the pictures and the test for the Escape key; null restores the system clock or the
 * keyboard.
 */
void SetVideoPlaybackControl(CMediaClock* clock, i32 (*escapeHeld)());

/**
 * 1 when @p name is a bare file name: not empty, at most 259 characters, no "/" or "\", no "..", no control
 * characters.
 */
[[nodiscard]] bool IsBareVideoName(const char* name);

/** Takes the display for the videos; 1 when videos can be shown, 0 with the window as it was. */
[[nodiscard]] i32 BeginVideoPlayback();

/**
 * Plays the video @p name of the video folder; 1 when it was opened and played (or ended with Escape), 0 when the
 * name is not a bare name or the file cannot be opened as a video.
 */
[[nodiscard]] i32 PlayVideoFile(const char* name);

/** Gives the display back; 1. */
i32 EndVideoPlayback();
