/** @file
 * The status bars drawn in screen space over the selected objects and the object under the cursor (hit points,
 * shield, electronics and temperature, ammunition, experience) and the leader mark of a platoon's first unit, from
 * the selection atlas. Another side's units show only what an enemy may know. Main thread only, inside the frame's
 * hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CMapObject;

/** Bar switches of the game settings; `StartRenderer` sets their defaults. `ShowHoverMarks`: bars under the cursor. */
extern i32 ShowHitPointBar;
extern i32 ShowShieldBar;
extern i32 ShowElectronicsBar;
extern i32 ShowTemperatureBar;
extern i32 ShowAmmunitionBar;
extern i32 ShowExperienceBar;
extern i32 ShowHoverMarks;

/** Sets the bar switches to their defaults: hit points, shield, ammunition and experience on, the others off. */
void ResetStatusBarSwitches();
/**
 * The last pass of a view: bars for every selected object of `SolidObjectList` and for @p underCursor (or null);
 * blending is off afterwards.
 */
void DrawObjectMarks(const CMapObject* underCursor);
/**
 * The bars of @p object: full alpha when @p selected, half alpha for the hovered object; @p foreign hides
 * ammunition, experience and the leader mark; @p leader draws the leader mark. Leaves alpha blending on.
 */
void DrawStatusBars(CMapObject& object, i32 selected, i32 foreign, i32 leader);
/** One bar segment centred at (@p cx, @p cy): ratio @p ratio of the width 2 @p w, texture cell u0..u1, v0..v1. */
void DrawBarFill(float cx, float cy, float w, float hh, float u0, float u1, float v0, float v1, float ratio,
				 const float* colour);
