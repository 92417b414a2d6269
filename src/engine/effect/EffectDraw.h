/** @file
 * The per-draw values that every effect draw computes (clock, atlas cell, colour, fog) and the projection of world
 * points, shared by the quad, decal and mesh effects and by the beams and bolts. Main thread only.
 */
#pragma once

#include "engine/effect/Effect.h"
#include "engine/model/ModelDraw.h"

/** The animation frame and the progress 0..1 of an effect at one draw. */
struct CEffectClock
{
	i32 frame = 0;
	float t = 0;
};

/** A projected point: screen x, y and the vertex depth. */
struct CScreenPoint
{
	float p[3];
};

/** The texture coordinates of one frame's atlas cell. */
struct CAtlasCell
{
	float uLeft, uRight, vTop, vBottom;
};

/** The owner's life: e = T - R (1 when R = T) and T. False without a transient owner or with T = 0. */
bool GetOwnerLife(const CModelOwner* owner, i32& elapsed, i32& total);
/** The clock; false when the effect cannot draw (no frames, or a life-driven clock without a life). */
bool GetEffectClock(const CEffect& effect, const CModelOwner* owner, CEffectClock& clock);
/** The atlas cell of @p frame (the effect has positive columns and rows). */
CAtlasCell GetAtlasCell(const CEffect& effect, i32 frame);
/** Colour {r, g, b, a} in `ColorScale` units, alpha by the clock or the owner's life. */
void GetEffectColor(const CEffect& effect, const CModelOwner* owner, float t, float (&colour)[4]);
/** The fog value at row 3 of `ObjectMatrix`; 255 for additive effects, after `SetBlendAdditive`. */
float GetEffectFog(const CEffect& effect);
/** Projects world point (x, y, z) with the current view. */
CScreenPoint ProjectWorldPoint(float x, float y, float z);
/** Projects object-space point (x, y, z) through `ObjectMatrix` and the view. */
CScreenPoint ProjectObjectPoint(float x, float y, float z);
/** One `DrawTriangleRGBAFog` of three points with their texture coordinates, one colour and one fog value. */
void DrawEffectTriangle(const CScreenPoint& a, float ua, float va, const CScreenPoint& b, float ub, float vb,
						const CScreenPoint& c, float uc, float vc, const float* colour, float fog);

/** The beam and bolt types. */
void DrawLaser(const CEffect& effect, const CModelOwner* owner);
void DrawElectricalCannon(const CEffect& effect, const CModelOwner* owner);
void DrawLighting(const CEffect& effect, const CModelOwner* owner);

/**
 * The seed of each bolt draw: by default the low 32 bits of the time-stamp counter, so that every draw differs. Tests
 * set a fixed source to draw the same bolt twice.
 */
extern u32 (*BoltSeedSource)();
/** The renderer's own generator (0..32767), apart from the game's: reseeded at each bolt draw. */
void SeedRendererRandom(u32 seed);
[[nodiscard]] i32 NextRendererRandom();

/** trunc(@p value) for cell coordinates, clamped to +-65536; NaN gives 0. */
[[nodiscard]] i32 TruncClampedCell(float value);
/** The light factor of the effect's light curve at the owner's age. */
[[nodiscard]] float GetLightIntensity(const CEffect& effect, const CModelOwner* owner);
