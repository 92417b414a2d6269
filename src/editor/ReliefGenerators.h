/** @file
 * Whole-level relief for the map editor's Generator page: octaves of gradient noise, a fractal surface made by
 * spectral synthesis and an inverse Fourier transform, a small random roughening, an inversion, a one-step undo of
 * the last generator run, and the slope limiter that bounds the rise along every terrain triangle (also behind the
 * smooth-all button, the normalize key and the normalize brush).
 *
 * Everything works on the current level's vertices (x0..x1 - 1, y0..y1 - 1): the height layer, the second height
 * layer that follows it, and bit 7 of the corner-kind byte (the cell's diagonal). Heights stay inside 768..6719.
 * Every random number comes from the game's one generator, so a run from a given seed gives the same relief on every
 * machine. Editor strokes and the editor's tick, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

#include <complex>
#include <vector>

/** Buttons of the Generator page and of the textures page that the editor runs on its tick. */
enum : i32
{
	eButtonTextureFill = 1168,
	eButtonSmoothAll = 1236,
	eButtonAddTextures = 1302,
	eButtonInvert = 1303,
	eButtonSpectral = 1304,
	eButtonPerlin = 1306,
	eButtonNoise = 1318,
	eButtonAltitudeUndo = 1321,
};

/** Height step the generators and the normalize tools allow along a triangle edge. */
constexpr i32 NormalSlopeStep = 512;

/** Makes the gradient-noise tables afresh from the game generator: 256 unit gradients and a shuffled permutation. */
void InitPerlinNoise();
/** Two-dimensional gradient noise at (@p u, @p v) from the tables of InitPerlinNoise; about -0.7 .. 0.7. */
float PerlinNoise2(float u, float v);

/**
 * Adds @p octaves octaves of gradient noise to the level's heights (reset: onto a flat 2048 first); octave k has
 * frequency 3k over the level and amplitude @p amplitude x @p persistence^(k - 1). The lowest height ends at 2048;
 * heights beyond the range are clamped.
 */
void PerlinRelief(i32 octaves, float amplitude, float persistence, i32 reset);

/**
 * In-place transform of @p data, a grid of complex values with @p dimensions dimensions of @p sizes[d] elements each
 * (the first dimension varies fastest): element k of every line becomes the sum over j of x_j e^(sign 2 pi i jk / n).
 * Not normalised. 0 (nothing changed) when a size is not a power of two.
 */
i32 ComplexFft(std::complex<float>* data, const i32* sizes, i32 dimensions, i32 sign);

/**
 * The random spectrum of a fractal surface of roughness @p h on an @p n x @p m grid (element (i, j) at j n + i),
 * transformed back: real parts are the surface. Draws from the game generator.
 */
void SynthesizeSpectralField(float h, i32 n, i32 m, std::vector<std::complex<float>>& grid);

/**
 * A fractal relief from @p text "H,scale": the surface scaled by scale into 768..6719 (scaled down to fill the range
 * exactly, with eEditorHeightsFull set, when it would not fit), added to the heights or, with @p replace, in their
 * place. 1 done; 0 when the text does not hold two numbers (nothing changed).
 */
i32 SpectralRelief(const char* text, i32 replace);

/** Moves every height of the level by up to 49 up or down at random, then recomputes the level's terrain. */
void NoiseRelief();
/** Turns the level's relief upside down (highest becomes 768), then recomputes the terrain. */
void InvertRelief();

/**
 * Clamps vertex @p vertex of the triangle heights @p a so that it rises at most @p step from both other vertices (the
 * middle of their bounds when no height can). 1 when it changed.
 */
i32 ClampTriangleVertex(i32 a[3], i32 vertex, i32 step);

/**
 * Bounds the slopes of cells @p x0..@p x1 - 2, @p y0..@p y1 - 2 of the current level: the triangles are visited once
 * each, breadth-first from the rectangle's centre, and each triangle's vertex farthest from the centre is clamped
 * against the other two (ClampTriangleVertex), the new heights written after each frontier; then any vertex still
 * more than @p step above a neighbour along a triangle edge is lowered to it, so that every triangle edge of the
 * rectangle rises at most @p step (the diagonals as the cells' bits chose them before the run). Objects and water
 * follow; the terrain of the rectangle grown by one is recomputed. 1 when a height changed.
 */
i32 LimitSlopes(i32 x0, i32 y0, i32 x1, i32 y1, i32 step);

/** Keeps the level's heights for the generators' undo. */
void SaveReliefUndo();
/** Swaps the level's heights with the kept ones (twice restores) and recomputes the terrain; 0 when nothing was kept
 * since the level was made or the editor started. */
i32 UndoRelief();
/** Forgets the kept heights (a new level, the editor's start). */
void ClearReliefUndo();

/**
 * The Generator page's parameter word for a queued button: the altitude scroll bar (100..1000) in bits 0-15, the
 * sharpness scroll bar (1..10) in bits 16-23 and the "keep heights" check box in bit 24.
 */
constexpr i32 GeneratorParameter(i32 amplitude, i32 sharpness, i32 keepHeights)
{
	return (amplitude & 0xFFFF) | ((sharpness & 0xFF) << 16) | (keepHeights ? 1 << 24 : 0);
}

/**
 * Runs relief button @p button (1303, 1304, 1306, 1318, 1321, 1236) with the page's @p parameter
 * (GeneratorParameter): the heights kept for undo, the relief made, objects refitted, the heights recentred and the
 * slopes limited, as each button needs. 1 when @p button is one of them.
 */
i32 RunReliefButton(i32 button, i32 parameter);
