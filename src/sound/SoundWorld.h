/** @file
 * The world's part of the sound update: the map objects of the blocks around the camera that asked for sounds (each
 * heard once per update, on the view's level, when the local player sees it), at the gains of their position for
 * the two ears; and the rain and wind loops of the level in view. Only in the game modes 0 to 3 and while a view is
 * current (the listener is valid).
 *
 * The pass only reads the world: an object's one-shot requests (its event bits, the events of the tick in its event
 * stamp) are played once, in the first update after that tick, and the object keeps them; the pass changes no object,
 * no block list and no search stamp, so that a game runs the same with sound and without.
 *
 * Game thread or main thread, under the world lock.
 */
#pragma once

#include "platform/Types.h"

struct CCellRect;

/** Block columns and rows of the listening area (ends exclusive). */
struct CSoundArea
{
	i32 firstColumn = 0;
	i32 endColumn = 0;
	i32 firstRow = 0;
	i32 endRow = 0;
};

/** The blocks from 20 cells before to 24 cells past the camera cell on each axis, clipped to @p level. */
CSoundArea GetListeningArea(i32 cameraX, i32 cameraY, const CCellRect& level);

/** Plays the objects' requests and the ambience (the sound update's world pass). */
void PlayWorldSounds();
