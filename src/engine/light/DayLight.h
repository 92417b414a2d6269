/** @file
 * The light of the time of day: a day of 16,384 game ticks runs through six phases whose colours are blended into
 * the scene light, the fog (clear) colour, the weather colours, the terrain's fog range values and the sun. Main
 * thread only; computed once for every drawn view.
 */
#pragma once

#include "platform/Types.h"

/** One phase of the day; colours are 0..1 per channel, the weather colours' alpha is 0..255. */
struct SDayPhase
{
	float FogColor[3];
	float Ambient[3];
	float Diffuse[3];
	float RainColor1[4];
	float RainColor2[4];
	float SnowColor1[4];
	float SnowColor2[4];
	/** The terrain's distance fog: A x d^B + C on a 0..255 scale. */
	float RangeA;
	float RangeB;
	float RangeC;
};

constexpr i32 DayPhaseCount = 6;
/** Steps of a day (day time 0..515) and of one phase. */
constexpr i32 DaySteps = 516;
constexpr i32 DayPhaseSteps = 86;
constexpr u32 DayTicks = 16384;

/** The six phases, from night (0) through dawn, day and dusk (5); filled by the renderer's start. */
extern SDayPhase DayPhaseTable[DayPhaseCount];

/** The light the time of day gives, besides `SceneLight`. */
struct SDayLight
{
	float FogColor[3];
	float RainColor1[4];
	float RainColor2[4];
	float SnowColor1[4];
	float SnowColor2[4];
	float RangeA;
	float RangeB;
	float RangeC;
	/** 0..515. */
	i32 DayTime;
	/** The sun's heading in 256 steps a turn. */
	i32 SunHeading;
	/** Length of object shadows relative to their height. */
	float ShadowFactor;
};

extern SDayLight DayLight;
/** The ambient colour of the time of day; object drawing restores `SceneLight` ambient from it. */
extern float DayAmbient[3];

/** Fills `DayPhaseTable` with the fixed phases. */
void InitDayPhaseTable();

/**
 * Sets `SceneLight`, `DayAmbient` and `DayLight` for game tick @p tick. A tunnel view (@p tunnel not 0) gets a black
 * fog colour, no diffuse light, ambient @p tunnelBrightness in every channel and a fixed light direction; the sun's
 * heading and shadow factor keep their day values.
 */
void SetDayLight(u32 tick, int tunnel, float tunnelBrightness);

/** The tunnel brightness of the game settings (red, green, blue; 0.3 each at start). */
extern float TunnelLightColor[3];

/** SetDayLight for the current game tick and the selected view's camera (its layer tells a tunnel view). */
void UpdateDayLight();
