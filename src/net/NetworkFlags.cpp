/*
 * Defines the network layer's flags word, with no bits set at start.
 */
#include "net/NetworkFlags.h"

u32 NetworkFlags = 0;
