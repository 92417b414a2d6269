/** @file
 * Shared lookup tables indexed by a 256-step angle or by a byte value.
 *
 * An angle in 256 steps per full turn is used as an index after masking it with 0xFF. The tables are filled once by
 * InitLookupTables, the last initialiser of start-up, and only read afterwards (from any thread).
 */
#pragma once

#include "platform/Types.h"

/** sin (i * s) with the angle step s = 0.02454369260546875 (pi / 128 with pi taken as 3.1415926535). */
extern float SineTable[256];
/** cos (i * s). */
extern float CosineTable[256];
/** tan (i * s); very large but finite at the quarter turns (about 2.2e10 at 64, 7.4e9 at 192). */
extern float TangentTable[256];
/** Number of set bits of the byte value i. */
extern u8 BitCountTable[256];
/** A fixed sequence of pseudo-random bytes 0..255: (rand () * 255) / 32767 after srand (17). */
extern u8 RandomByteTable[256];

/**
 * Fills the five tables. Seeds the calling thread's C runtime generator with 17 (CrtSrand) and leaves it in the
 * state that follows the 256 draws of RandomByteTable. May be called again; the tables come out the same.
 */
void InitLookupTables();
