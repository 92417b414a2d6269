// Test clips made with FFmpeg's encoders: MPEG-1 system streams of one colour per picture, with or without sound,
// and music: an MP2 sine tone, elementary or in a system stream.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/** What a clip holds: its size, pictures per second, number of pictures and whether it has an MP2 sound track. */
struct CClipSpec
{
	i32 width = 160;
	i32 height = 120;
	i32 framesPerSecond = 25;
	i32 frames = 50;
	bool sound = true;
	/** Red rises by this much from one picture to the next (wrapping after 180). */
	i32 colourStep = 4;
	/** The sound track, stereo frames at 44100 Hz (left, right); empty: a quiet square tone. */
	std::vector<i16> soundTrack;
};

/** The colour of picture @p index (red, green, blue bytes as 0xRRGGBB): a ramp of @p step the decoder keeps apart. */
u32 ClipColour(i32 index, i32 step = 4);

/**
 * The picture index whose colour @p colour (0xRRGGBB) shows, read by its red, or -1 when a channel lies more than
 * @p tolerance from that picture's colour.
 */
i32 ClipPictureOf(u32 colour, i32 step, i32 tolerance);

/** Writes the clip to @p path; true on success. */
bool WriteMpegClip(const std::string& path, const CClipSpec& spec);

/** A music clip: a sine tone of @p hertz at @p amplitude on the left (inverted on the right), MP2 encoded. */
struct CMusicSpec
{
	i32 rate = 44100;
	i32 channels = 2;
	i64 frames = 44100;
	i32 hertz = 100;
	i32 amplitude = 10000;
	bool systemStream = false;
};

/** Writes the music clip to @p path; true on success. */
bool WriteMusicClip(const std::string& path, const CMusicSpec& spec);

/** Writes the interleaved @p samples of @p channels channels at @p rate as an elementary MP2 stream (or an MPEG-1
 * system stream with @p systemStream) to @p path; true on success. */
bool WriteMusicSamples(const std::string& path, i32 rate, i32 channels, const std::vector<i16>& samples,
					   bool systemStream = false);
