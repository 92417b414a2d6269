/** @file
 * The effect objects of a view, drawn after the solid objects and the first flush of the blended triangles: the
 * ground effects in collection order, then the other effects farthest first. The strongest camera shake of the
 * explosions drawn becomes the shake of the view's camera for its next frame. Main thread only, inside the frame's
 * hold of the world semaphore.
 */
#pragma once

/** Draws `GroundEffectList` and `EffectObjectList` (sorting the latter) and sets the selected camera's `Shake`. */
void DrawEffectObjects();
