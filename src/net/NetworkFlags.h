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

/** The running game was opened from the lobby. */
constexpr u32 eNetworkLobbyGame = 0x8000;
/** The low byte of NetworkFlags: the session's state; 12 and 13 while the host's or a client's game runs. */
constexpr u32 eSessionStateMask = 0xFF;
constexpr u32 eSessionHostGame = 12;
constexpr u32 eSessionClientGame = 13;

/** The network layer's flags word. Game thread (and the network layer under the world semaphore). */
extern u32 NetworkFlags;
