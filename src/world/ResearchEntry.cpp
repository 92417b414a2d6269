/*
 * Reads and writes research projects and answers their cost and time. Load and Save go through the
 * same fields in the same order, so a change to one needs the matching change in the other. The
 * divisors are applied when a cost or time is asked for, so the stored numbers stay as loaded.
 */
#include "world/ResearchEntry.h"

#include "base/Stream.h"
#include "world/ParameterFileChecks.h"

i32 ResearchCostDivisor = 1;
i32 ResearchTimeDivisor = 1;

namespace
{
// Keeps the divisions below from dividing by 0 or changing sign: 0 and -5 both give 1, 10 stays
// 10.
i32 Divisor(i32 value)
{
	return value < 1 ? 1 : value;
}
} // namespace

int CResearchEntry::Load(CStream& stream)
{
	i32 head[6] = {};
	stream.Read(head, sizeof(head));
	firstNumber = head[0];
	race = head[1];
	costSeveralLevels = head[2];
	costOneLevel = head[3];
	timeSeveralLevels = head[4];
	timeOneLevel = head[5];
	ReadCountedString(stream, name);
	ReadCountedString(stream, videoName);
	stream.Read(&tab, 4);
	ReadCountedString(stream, meshName);
	stream.Read(&meshView, 4);
	u32 count = 0;
	// The reads above are first checked here, before the count may size the array.
	if (stream.status != CStream::eStatusGood || !ReadParameterCount(stream, count, eMaxRequirements, 4))
	{
		return 0;
	}
	requirements.SetSize(static_cast<i32>(count), -1, 1);
	if (count)
	{
		stream.Read(requirements.items, count * 4);
	}
	return stream.status == CStream::eStatusGood ? 1 : 0;
}

int CResearchEntry::Save(CStream& stream)
{
	const i32 head[6] = {firstNumber, race, costSeveralLevels, costOneLevel, timeSeveralLevels, timeOneLevel};
	stream.Write(head, sizeof(head));
	WriteCountedString(stream, name);
	WriteCountedString(stream, videoName);
	stream.Write(&tab, 4);
	WriteCountedString(stream, meshName);
	stream.Write(&meshView, 4);
	const u32 count = static_cast<u32>(requirements.count);
	stream.Write(&count, 4);
	if (count)
	{
		stream.Write(requirements.items, count * 4);
	}
	return stream.status == CStream::eStatusGood ? 1 : 0;
}

i32 CResearchEntry::GetCost(i32 loadedLevels) const
{
	// Integer division drops the fraction: a cost of 1005 with divisor 10 gives 100.
	return (loadedLevels >= 2 ? costSeveralLevels : costOneLevel) / Divisor(ResearchCostDivisor);
}

i32 CResearchEntry::GetBaseTime(i32 loadedLevels) const
{
	return loadedLevels >= 2 ? timeSeveralLevels : timeOneLevel;
}

// A base time of 3 with divisor 10 gives 3 * 1200 / 10 = 360 ticks.
i32 CResearchEntry::GetTime(i32 loadedLevels) const
{
	// Multiplication first, in 64 bits: a damaged time must not overflow; the result is clamped to 32 bits.
	const i64 ticks =
		static_cast<i64>(GetBaseTime(loadedLevels)) * eTicksPerResearchUnit / Divisor(ResearchTimeDivisor);
	return ticks > 0x7FFFFFFF ? 0x7FFFFFFF : (ticks < -0x7FFFFFFF ? -0x7FFFFFFF : static_cast<i32>(ticks));
}
