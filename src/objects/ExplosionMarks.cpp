/*
 * Keeps a byte of mark bits for each map cell, refuses chained explosions on marked cells and
 * counts down an explosion's ticks. Setting, clearing and testing all go through MarkCell, so they
 * agree on the cell.
 */
#include "objects/ExplosionMarks.h"

#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"

u8 ExplosionMarkMap[256 * 256];

namespace
{
u8& MarkCell(const CPosition& point)
{
	// Row by y, column by x: x 0x0512 and y 0x0300 give 3 * 256 + 5 = 773.
	return ExplosionMarkMap[((point.y >> 8) & 0xff) * 256 + ((point.x >> 8) & 0xff)];
}

// Levels 0-2 have mark bits; the top bits of a height can name higher levels, which have none.
u8 LevelBit(const CPosition& point)
{
	const i32 level = point.z >> 13;
	return level <= 2 ? static_cast<u8>(1 << level) : 0;
}
} // namespace

u8 ExplosionMarkBit(i32 flags, const CPosition& point)
{
	if (flags & eExplosionMarksOwnLevel)
	{
		return LevelBit(point);
	}
	return (flags & eExplosionMarksBit2) ? 4 : 0;
}

void MarkExplosionCell(i32 flags, const CPosition& point)
{
	MarkCell(point) |= ExplosionMarkBit(flags, point);
}

void ClearExplosionCell(i32 flags, const CPosition& point)
{
	MarkCell(point) &= static_cast<u8>(~ExplosionMarkBit(flags, point));
}

bool IsExplosionMarked(const CPosition& point)
{
	return (MarkCell(point) & LevelBit(point)) != 0;
}

i32 ChooseExplosionVariant(i32 id, const CPosition& point, i32& outId)
{
	outId = id;
	if (GetDefinitionValue(id, eExplosionWordFlags, 0) & eExplosionMarksOwnLevel)
	{
		const CParameterTable* table = id >= 0 ? ParameterDatabase.GetTable(id >> 16) : nullptr;
		const i32 versions = table ? table->GetRecordCount() : 0;
		if (versions > 0)
		{
			// The draw comes before the mark test, so a refused explosion uses up a random number
			// too.
			outId = (id & ~0xffff) | (NextGameRandom() % versions);
		}
		return IsExplosionMarked(point) ? 0 : 1;
	}
	return 1;
}

void SExplosionClock::Start(i32 ticks, i32 frameCount)
{
	remaining = ticks;
	total = ticks;
	frameIndex = frameCount <= 1 ? -1 : 0;
}

SExplosionClock::SStep SExplosionClock::Tick(i32 frameCount)
{
	SStep step;
	// A duration of 0 ends here without a first tick, so StartFollowUps does not run.
	if (remaining <= 0)
	{
		step.ended = true;
		return step;
	}
	step.firstTick = remaining == total;
	--remaining;
	if (remaining == 0)
	{
		step.ended = true;
		return step;
	}
	// Tested after the decrement: with a delay, frame 0 is already given on the last waiting tick,
	// one before firstTick.
	if (frameIndex >= 0 && remaining <= total)
	{
		if (frameIndex < frameCount)
		{
			step.frame = frameIndex++;
		}
		else
		{
			frameIndex = -1;
		}
	}
	return step;
}
