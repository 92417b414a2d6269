/** @file
 * Sine and cosine of the 256-step angles (i x 2 pi / 256), shared by the engine's drawing code and the simulation
 * (aircraft, transporters, sappers, missiles). Filled during static initialisation with the portable sine and cosine,
 * so every machine holds the same bits; read-only afterwards.
 */
#pragma once

/** sin(i x 2 pi / 256) for i = 0..255. */
extern float SinTable[256];
/** cos(i x 2 pi / 256) for i = 0..255. */
extern float CosTable[256];
