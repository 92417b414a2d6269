// Test clips made with FFmpeg's encoders: MPEG-1 system streams of one colour per picture, with or without sound.
#pragma once

#include "platform/Types.h"

#include <string>

/** What a clip holds: its size, pictures per second, number of pictures and whether it has an MP2 sound track. */
struct CClipSpec
{
	i32 width = 160;
	i32 height = 120;
	i32 framesPerSecond = 25;
	i32 frames = 50;
	bool sound = true;
};

/** The colour of picture @p index (red, green, blue bytes as 0xRRGGBB): a ramp the decoder keeps apart. */
u32 ClipColour(i32 index);

/** Writes the clip to @p path; true on success. */
bool WriteMpegClip(const std::string& path, const CClipSpec& spec);
