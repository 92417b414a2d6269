/** @file
 * The network flags word of the network layer.
 */
#pragma once

#include "platform/Types.h"

/** Bits of NetworkFlags. */
enum : u32
{
	eNetworkGameRunning = 0x04, ///< a network game runs (object ids are handed out only then)
};

/** The network layer's flags word. Game thread (and the network layer under the world semaphore). */
extern u32 NetworkFlags;
