/** @file
 * Frame statistics: the frame rate over the last 20 frames and the triangle and texel counts of the frame, printed
 * into the text overlay once a rendered frame. Main thread, inside the frame.
 */
#pragma once

#include "platform/Types.h"

/** One frame of the ring: its time stamp and the triangle counters at that time. */
struct SFrameRecord
{
	u64 Stamp;
	i32 Submitted;
	i32 Drawn;
};

constexpr i32 FrameRingSize = 20;

extern SFrameRecord FrameRing[FrameRingSize];
extern i32 FrameRingWrite;
extern i32 FrameRingOldest;
/**
 * The last computed frame rate (20 at start) that the weather passes read; with SSE present and "Graph.Variri" on it
 * is raised toward 20 frames a second. The counter on the screen shows the measured rate.
 */
extern float FramesPerSecond;
/** Console variable "Graph.Variri": lets the SSE transform be used, and raises the weather's frame rate. */
extern i32 GraphVariri;

/**
 * The renderer's own random numbers (the C runtime's rand rule, seeded 17, 0..32767): the weather's frame rate and the
 * camera shake never draw from the game's random numbers or from anyone else's.
 */
int RendererRandom();

/** Empties the ring (graphics settings load). */
void ClearFrameRing();

/** Records the frame at time stamp @p stamp, prints the statistics and zeroes the triangle counters. */
void DrawFrameStatisticsAt(u64 stamp);
/** DrawFrameStatisticsAt with the time-stamp counter's current value. */
void DrawFrameStatistics();
