/** @file
 * The explosion mark map (which cells hold a marking explosion, on which level) and the explosion's tick clock.
 */
#pragma once

#include "platform/Types.h"
#include "world/Position.h"

/** Explosion definition words (byte offset / 4). */
enum EExplosionWord : i32
{
	eExplosionWordEffect = 9,   ///< following effect started at the first tick, -1 none
	eExplosionWordNext = 11,    ///< chained explosion, -1 none
	eExplosionWordSpawned = 13, ///< object created at the first tick, -1 none
	eExplosionWordDuration = 21,
	eExplosionWordFlags = 22,
};

/** Explosion definition flags. */
enum EExplosionFlags : i32
{
	eExplosionFlashMask = 0xf,
	eExplosionMarksOwnLevel = 0x10, ///< marks the bit of its own level; chained in a random version
	eExplosionMarksBit2 = 0x20,     ///< marks bit 2 whatever its level
};

/** Mark bits 0-2 of a cell: a marking explosion on level 0, 1, 2; bits 3-5 are the mines'. 256 x 256 cells. */
extern u8 ExplosionMarkMap[256 * 256];

/** The mark bit that an explosion with definition @p flags sets at @p point (0 when it does not mark). */
u8 ExplosionMarkBit(i32 flags, const CPosition& point);
/** Sets the mark bit of an explosion with definition @p flags at @p point. */
void MarkExplosionCell(i32 flags, const CPosition& point);
/** Clears the mark bit of an explosion with definition @p flags at @p point. */
void ClearExplosionCell(i32 flags, const CPosition& point);
/** Whether the cell of @p point is marked on the point's level. */
bool IsExplosionMarked(const CPosition& point);

/**
 * @p outId = @p id, or for a definition with flag 0x10 the same definition in a random version (one game random
 * draw). 0 when that definition marks its own level and the point's cell is already marked there, else 1.
 */
i32 ChooseExplosionVariant(i32 id, const CPosition& point, i32& outId);

/**
 * An explosion's lifetime as the tick sees it: a start delay keeps remaining above total; the first tick is the one
 * on which remaining equals total; frames advance once per tick until the model's frames are used up.
 */
struct SExplosionClock
{
	i32 remaining = 0;
	i32 total = 0;
	i32 frameIndex = 0; ///< next frame to show, -1 no frame animation

	/** What one tick asks of the explosion. */
	struct SStep
	{
		bool firstTick = false; ///< start the effect, the spawned object and a non-marking explosion's follower
		bool ended = false;     ///< clear the mark, start a marking explosion's follower, leave the map
		i32 frame = -1;         ///< model frame to show this tick, -1 none
	};

	/** Sets remaining and total to @p ticks; frame animation only for a model of 2 frames or more. */
	void Start(i32 ticks, i32 frameCount);
	/** One tick with a model of @p frameCount frames. */
	SStep Tick(i32 frameCount);
};
