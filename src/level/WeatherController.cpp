/*
 * Runs a level's weather as a list of timed areas of rain, snow, lightning, meteors and wind,
 * whose strength rises, holds and falls. Adding an area fixes its times and counts its type; Tick
 * then ages the areas, works on those that are due and drops the ended ones. Rain and snow paint
 * block marks, from which the snow cover of objects grows. Lightning and meteor areas launch
 * missiles at random points, and wind areas sum into the owner's wind, which in turn moves rain
 * and snow. Save does not write the marks, so after Load they come back through ResetMarks.
 */
#include "level/WeatherController.h"

#include "base/GameTick.h"
#include "base/LookupTables.h"
#include "base/Stream.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterTable.h"
#include "world/SightCircles.h"
#include "world/TakeOutAt.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Called with 0 for lightning or 1 for a meteor, then start, target, record id and version index.
// While it is null, nothing is launched.
WeatherStrikeFunction WeatherStrikeLauncher = nullptr;

// The row is an area's powerRow, the column a draw of 0 to 19. The entry, at most 10, picks that
// many tenths of the highest version index: with 6 versions an entry of 4 gives 5 * 4 / 10 = 2.
const u8 StrikePowerTable[11][20] = {
	{0},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 4, 4},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6},
	{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7},
	{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8},
	{0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 4, 5, 6, 7, 8, 9},
	{0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10},
};

namespace
{
// Coordinates are cut to 16 bits. At 256 units a cell, cell 255 has its centre at 65408, which
// still fits.
CPosition MakePosition(i32 x, i32 y, i32 z)
{
	CPosition position;
	position.x = static_cast<u16>(x);
	position.y = static_cast<u16>(y);
	position.z = static_cast<u16>(z);
	return position;
}

/** First event ages by type. */
constexpr i32 FirstEvents[5] = {40, 60, 20, 20, 90};
/** Most areas a saved controller may hold (scripts add a handful; a larger count is a damaged save). */
constexpr u32 MaxSavedAreas = 4096;

// Draws from the game's shared generator, so adding, dropping or reordering a draw changes the
// ones that follow.
i32 Random()
{
	return NextGameRandom();
}

i32 Nearest(float value)
{
	return static_cast<i32>(std::nearbyint(value));
}

// Ramp divides by rise and fall, so a duration of 0 becomes one tick.
i32 AtLeastOne(i32 duration)
{
	return duration == 0 ? 1 : duration;
}

// The type is the index, so this order must match the weather type values, and the type must be 0
// to 4.
i32& CountOf(CWeatherController& weather, u8 type)
{
	i32* counts[5] = {&weather.rainCount, &weather.snowCount, &weather.lightningCount, &weather.meteorCount,
					  &weather.windCount};
	return *counts[type];
}

// Rain and snow keep position and radius in blocks of 4 x 4 cells, lightning and meteors in cells;
// callers choose the unit by this.
bool IsPrecipitation(const CWeatherArea& area)
{
	return area.type == eWeatherRain || area.type == eWeatherSnow;
}

/** Truncated Euclidean distance. */
i32 Distance(i32 dx, i32 dy)
{
	return static_cast<i32>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// Turns durations into end ages: rise 100, full 200 and fall 50 give fullEnd 300 and end 350. Load
// refuses areas whose ends are not these sums, so a changed duration needs new ends too.
CWeatherArea NewArea(u8 type, i32 rise, i32 full, i32 fall)
{
	CWeatherArea area{};
	area.type = type;
	area.rise = AtLeastOne(rise);
	area.full = AtLeastOne(full);
	area.fall = AtLeastOne(fall);
	area.fullEnd = area.rise + area.full;
	area.end = area.fullEnd + area.fall;
	area.nextEvent = FirstEvents[type];
	return area;
}
} // namespace

// Strength at the present age, for the phase that Tick has just set. With intensity 255, age 40 of
// a rise of 100 gives 102; age 340 with end 350 and fall 50 gives 51.
i32 CWeatherController::Ramp(const CWeatherArea& area)
{
	// In 64 bits: an area may last longer than a 32-bit product of its age and intensity allows.
	switch (area.phase)
	{
	case 0:
		return area.rise ? static_cast<i32>(static_cast<i64>(area.intensity) * area.age / area.rise) : area.intensity;
	case 1:
		return area.intensity;
	default:
		return area.fall ? static_cast<i32>((static_cast<i64>(area.end) - area.age) * area.intensity / area.fall) : 0;
	}
}

i32 CWeatherController::AddArea(const CWeatherArea& area)
{
	areas.Add(area);
	++CountOf(*this, area.type);
	// The new area must already be in the list here, or its overlaps would be missed.
	if (IsPrecipitation(area))
	{
		UpdateOverlaps();
	}
	return area.areaNumber;
}

// Takes cells and stores blocks: the radius is held to 4 to 127 cells, thus 1 to 31 blocks. Levels
// 1 to 10 become 25 to 255, so level 3 gives 76. A number of -1 takes the next free one.
i32 CWeatherController::AddRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 number)
{
	CWeatherArea area = NewArea(eWeatherRain, rise, full, fall);
	area.areaNumber = number == -1 ? nextAreaNumber++ : number;
	area.x = x / 4;
	area.y = y / 4;
	area.radius = std::clamp(radius, 4, 127) / 4;
	area.intensity = std::clamp(level, 1, 10) * 255 / 10;
	return AddArea(area);
}

i32 CWeatherController::AddSnow(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level)
{
	CWeatherArea area = NewArea(eWeatherSnow, rise, full, fall);
	area.areaNumber = nextAreaNumber++;
	area.x = x / 4;
	area.y = y / 4;
	area.radius = std::clamp(radius, 4, 127) / 4;
	area.intensity = std::clamp(level, 1, 10) * 255 / 10;
	return AddArea(area);
}

// Both areas get one number, by which CalmAreaAt finds the second when it calms the first.
i32 CWeatherController::AddStorm(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 rainLevel,
								 i32 lightningLevel, i32 powerRow)
{
	const i32 number = nextAreaNumber++;
	AddRain(x, y, radius, rise, full, fall, rainLevel, number);
	return AddLightningArea(x, y, radius, rise, full, fall, lightningLevel, powerRow, number);
}

i32 CWeatherController::AddLightningArea(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level,
										 i32 powerRow, i32 number)
{
	CWeatherArea area = NewArea(eWeatherLightning, rise, full, fall);
	area.areaNumber = number == -1 ? nextAreaNumber++ : number;
	area.x = x;
	area.y = y;
	area.radius = std::clamp(radius, 1, 127);
	area.intensity = std::clamp(level, 1, 10);
	area.powerRow = std::clamp(powerRow, 1, 10);
	return AddArea(area);
}

// A direction of -1 draws one of 256 headings; an elevation of -1 draws from 48 to 64, the range
// given elevations are clamped to.
i32 CWeatherController::AddMeteorRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 powerRow,
									  i32 direction, i32 elevation)
{
	CWeatherArea area = NewArea(eWeatherMeteor, rise, full, fall);
	area.x = x;
	area.y = y;
	area.radius = std::clamp(radius, 1, 127);
	area.intensity = std::clamp(level, 1, 10);
	area.powerRow = std::clamp(powerRow, 1, 10);
	area.direction = direction == -1 ? Random() & 0xFF : direction & 0xFF;
	area.elevation = elevation == -1 ? 48 + Random() % 17 : std::clamp(elevation, 48, 64);
	area.areaNumber = nextAreaNumber++;
	return AddArea(area);
}

// Wind has no place or radius. Several wind areas may run together, and the answer is their count,
// not an area number as from the other calls.
i32 CWeatherController::SetWind(i32 rise, i32 full, i32 fall, i32 level, i32 direction)
{
	CWeatherArea area = NewArea(eWeatherWind, rise, full, fall);
	area.areaNumber = nextAreaNumber++;
	area.intensity = std::clamp(level, 1, 10);
	area.direction = direction & 0xFF;
	AddArea(area);
	return windCount;
}

i32 CWeatherController::IsAreaAt(i32 x, i32 y) const
{
	for (const CWeatherArea& area : areas)
	{
		const bool inBlocks = IsPrecipitation(area);
		if ((inBlocks || area.type == eWeatherLightning) &&
			Distance((inBlocks ? x / 4 : x) - area.x, (inBlocks ? y / 4 : y) - area.y) <= area.radius)
		{
			return 1;
		}
	}
	return 0;
}

// Of the rain, snow and lightning areas over the cell, picks the one with the longest time from
// its last processing to the start of its fall. An area last processed after fullEnd has a
// negative rest and is not picked.
void CWeatherController::CalmAreaAt(i32 x, i32 y)
{
	i32 found = -1;
	i32 best = -1;
	for (i32 i = 0; i < areas.count; ++i)
	{
		const CWeatherArea& area = areas[i];
		const bool inBlocks = IsPrecipitation(area);
		const i32 left = area.fullEnd - area.lastProcessed;
		if ((inBlocks || area.type == eWeatherLightning) &&
			Distance((inBlocks ? x / 4 : x) - area.x, (inBlocks ? y / 4 : y) - area.y) <= area.radius && left > best)
		{
			found = i;
			best = left;
		}
	}
	if (found < 0)
	{
		return;
	}
	auto calm = [](CWeatherArea& area)
	{
		// Skips to the fall, or over half of what is left of it: with fullEnd 300 and end 350, age
		// 120 becomes 300 and age 310 becomes 330.
		area.age = area.age < area.fullEnd ? area.fullEnd
										   : (area.age < area.end ? area.age + (area.end - area.age) / 2 : area.age);
		// Tick raises the age before it compares, so outside repaint mode the area is due on the
		// very next tick.
		area.nextEvent = area.age + 1;
	};
	calm(areas[found]);
	for (i32 i = 0; i < areas.count; ++i)
	{
		if (i != found && areas[i].areaNumber == areas[found].areaNumber)
		{
			calm(areas[i]);
			break;
		}
	}
}

void CWeatherController::ClearPrecipitationMarks() const
{
	if (owner)
	{
		owner->ClearPrecipitationMarks();
	}
}

// Paints a disc, in block coordinates, that fades at its rim. With set it overwrites the marks;
// otherwise it adds to them, and a negative delta takes a disc off again.
void CWeatherController::AddPrecipitationMarks(i32 cx, i32 cy, i32 radius, i32 delta, bool set) const
{
	if (!owner)
	{
		return;
	}
	delta = std::min(delta, 255);
	const i32 r = ClampSightRadius(radius);
	for (i32 dy = -r; dy <= r; ++dy)
	{
		const CCircleSpan span = GetSightCircleSpan(r, dy);
		for (i32 column = span.first; column <= span.last; ++column)
		{
			// Span columns are counted with 32 as the centre.
			const i32 dx = column - 32;
			const i32 bx = cx + dx;
			const i32 by = cy + dy;
			if (bx < owner->x0 / 4 || bx >= owner->x1 / 4 || by < owner->y0 / 4 || by >= owner->y1 / 4)
			{
				continue;
			}
			// Approximate distance: the larger offset plus half the smaller. For radius 10,
			// offsets 6 and 4 give 8 and the full value, 7 and 4 give 9 and 75 percent, 8 and 4
			// give 10 and half.
			const i32 d = std::max(std::abs(dx), std::abs(dy)) + std::min(std::abs(dx), std::abs(dy)) / 2;
			const i32 value = d < radius - 1 ? delta : (d == radius - 1 ? delta * 75 / 100 : delta * 50 / 100);
			u8& mark = PrecipitationMarks[by * BlockGridSize + bx];
			// Clamped before it returns to a byte; 200 + 100 would otherwise wrap to 44.
			mark = set ? static_cast<u8>(value) : static_cast<u8>(std::clamp(mark + value, 0, 255));
		}
	}
}

// Two discs overlap when their centres are closer than the sum of their radii. Setting overlapping
// discs one after the other would wipe out the earlier one's share, so the flag makes Tick clear
// the marks and sum all discs instead.
void CWeatherController::UpdateOverlaps()
{
	const i32 was = overlap;
	bool any = false;
	for (CWeatherArea& area : areas)
	{
		if (!IsPrecipitation(area))
		{
			continue;
		}
		area.overlaps = 0;
		for (const CWeatherArea& other : areas)
		{
			if (&other != &area && IsPrecipitation(other) &&
				Distance(area.x - other.x, area.y - other.y) < area.radius + other.radius)
			{
				area.overlaps = 1;
			}
		}
		any = any || area.overlaps;
	}
	if (any)
	{
		overlap = 1;
		repaintTimer = rainCount ? 40 : 60;
	}
	else
	{
		overlap = 0;
		if (was)
		{
			// The marks still hold the old sum, so Tick owes one more repaint.
			overlapEnded = 1;
		}
	}
}

void CWeatherController::EndArea(const CWeatherArea& area)
{
	--CountOf(*this, area.type);
	if (IsPrecipitation(area))
	{
		AddPrecipitationMarks(area.x, area.y, area.radius, -area.strength, false);
		if (!rainCount && !snowCount)
		{
			ClearPrecipitationMarks();
		}
	}
}

// Moves the area with the wind, then paints its new strength. On a repaint tick the marks were
// cleared beforehand, so discs are added; otherwise no discs overlapped when the tick began, and
// each can be set outright.
void CWeatherController::StepPrecipitationArea(CWeatherArea& area, bool repaint)
{
	const i32 dt = area.age - area.lastProcessed;
	const i32 windX = owner ? owner->wind[0] : 0;
	const i32 windY = owner ? owner->wind[1] : 0;
	// Drift counts 1024 to a block. A wind of 12 over 40 ticks adds 120, so the ninth such step
	// moves the area.
	area.driftX += windX * dt / 4;
	area.driftY += windY * dt / 4;
	const i32 oldX = area.x, oldY = area.y;
	bool moved = false;
	// A drift of 1080 moves one block and keeps 56; -120 moves one block back and keeps 904, as
	// the shift rounds down.
	if (area.driftX >> 10)
	{
		area.x += area.driftX >> 10;
		area.driftX += area.driftX > 0 ? -1024 : 1024;
		moved = true;
	}
	if (area.driftY >> 10)
	{
		area.y += area.driftY >> 10;
		area.driftY += area.driftY > 0 ? -1024 : 1024;
		moved = true;
	}
	// Takes off the old disc with the strength it was painted with; without this the moving area
	// would leave a trail.
	if (moved && !repaint && area.strength > 0)
	{
		AddPrecipitationMarks(oldX, oldY, area.radius, -area.strength, false);
	}
	const i32 strength = Ramp(area);
	if (repaint)
	{
		AddPrecipitationMarks(area.x, area.y, area.radius, strength, false);
	}
	else if (moved || strength != area.strength)
	{
		AddPrecipitationMarks(area.x, area.y, area.radius, strength, true);
	}
	area.strength = strength;
}

namespace
{
/** Special updates naming the weather's missiles. */
constexpr i32 LightningMissileUpdate = 17;
constexpr i32 MeteorMissileUpdate = 18;

/** Special update @p n's record id (-1 none) and the number of versions of its definition (at least 1). */
void FindMissileRecord(i32 n, i32& record, i32& versions)
{
	record = ParameterDatabase.GetSpecialUpdateId(n);
	// The upper 16 bits of the record id select the table.
	const CParameterTable* table = record == -1 ? nullptr : ParameterDatabase.GetTable(record >> 16);
	versions = table && table->GetRecordCount() > 0 ? table->GetRecordCount() : 1;
}
} // namespace

// Runs before every strike, so ids and version counts follow the parameter database as it stands
// then.
void CWeatherController::FindMissileRecords()
{
	FindMissileRecord(LightningMissileUpdate, lightningRecord, lightningVersions);
	FindMissileRecord(MeteorMissileUpdate, meteorRecord, meteorVersions);
}

void CWeatherController::StormStrike(const CWeatherArea& area)
{
	FindMissileRecords();
	// Radius and angle are drawn evenly, so strikes crowd toward the centre of the area.
	const i32 r = Random() % (area.radius + 1);
	const i32 a = Random() & 0xFF;
	i32 x = area.x + Nearest(static_cast<float>(r) * SineTable[a]);
	i32 y = area.y - Nearest(static_cast<float>(r) * CosineTable[a]);
	if (!owner || x < owner->x0 || x >= owner->x1 || y < owner->y0 || y >= owner->y1)
	{
		return;
	}
	const i32 first = Random() % 3;
	// Half the side of the search square: 0 to 2, plus 4 or, two times in three, 6; thus 4 to 8
	// cells.
	const i32 h = first + (Random() % 3 ? 6 : 4);
	i32 bestX = x, bestY = y, height = 0;
	for (i32 cy = std::max(y - h, owner->y0); cy <= std::min(y + h, owner->y1 - 1); ++cy)
	{
		for (i32 cx = std::max(x - h, owner->x0); cx <= std::min(x + h, owner->x1 - 1); ++cx)
		{
			const i32 ground = GroundHeights[CellIndex(cx, cy)];
			// Strictly higher, so the first of equal cells wins, and where all ground is at 0 the
			// drawn point stays.
			if (ground > height)
			{
				bestX = cx, bestY = cy, height = ground;
			}
		}
	}
	x = bestX;
	y = bestY;
	// Drawn before the launcher is tested, so the random sequence does not depend on one being
	// installed.
	const i32 v = StrikePowerTable[area.powerRow][Random() % 20];
	const CPosition point = MakePosition(x * 256 + 128, y * 256 + 128, height);
	if (WeatherStrikeLauncher)
	{
		WeatherStrikeLauncher(0, point, point, lightningRecord, (lightningVersions - 1) * v / 10);
	}
}

void CWeatherController::MeteorRainStrike(const CWeatherArea& area)
{
	FindMissileRecords();
	const i32 r = Random() % (area.radius + 1);
	const i32 a = Random() & 0xFF;
	const i32 x = area.x + Nearest(static_cast<float>(r) * SineTable[a]);
	const i32 y = area.y - Nearest(static_cast<float>(r) * CosineTable[a]);
	if (!owner || x < owner->x0 || x >= owner->x1 || y < owner->y0 || y >= owner->y1)
	{
		return;
	}
	// Where water stands above the ground, the meteor aims at its surface.
	const i32 z = std::max<i32>(TerrainHeights[CellIndex(x, y)], WaterLayer[CellIndex(x, y)] & WaterLevelMask);
	const CPosition target = MakePosition(x * 256 + 128, y * 256 + 128, z);
	// Spreads the heading from 4 below to 3 above the area's direction.
	const i32 j = (area.direction - 4 + ((Random() - 2) & 7)) & 0xFF;
	const i32 e = (area.elevation - 4 + Random() % 4) & 0xFF;
	// Horizontal run for a drop of 4096 at angle e, with 256 steps to the circle. At 0 and 128 the
	// tangent is 0, so the division is left out.
	const i32 distance = (e == 0 || e == 128) ? 0 : Nearest(4096.0f / TangentTable[e]);
	// Holding the start inside the level makes the path steeper near an edge.
	const i32 startX = std::clamp(target.x + Nearest(static_cast<float>(distance) * SineTable[j]), owner->x0 * 256,
								  (owner->x1 - 1) * 256);
	const i32 startY = std::clamp(target.y - Nearest(static_cast<float>(distance) * CosineTable[j]), owner->y0 * 256,
								  (owner->y1 - 1) * 256);
	// The start height stops at 7936, which is 3840 + 4096.
	const CPosition start = MakePosition(startX, startY, z >= 3840 ? 7936 : z + 4096);
	const i32 v = StrikePowerTable[area.powerRow][Random() % 20];
	if (WeatherStrikeLauncher)
	{
		WeatherStrikeLauncher(1, start, target, meteorRecord, (meteorVersions - 1) * v / 10);
	}
}

// Strikes the given cell itself, without a search for higher ground, and the strength replaces the
// table draw: strength 5 with 4 versions gives 5 * 3 / 10 = 1.
void CWeatherController::LightningStrike(i32 x, i32 y, i32 strength)
{
	FindMissileRecords();
	if (!IsGridCell(x, y, 0) || !WeatherStrikeLauncher)
	{
		return;
	}
	const CPosition point = MakePosition(x * 256 + 128, y * 256 + 128, GroundHeights[CellIndex(x, y)]);
	WeatherStrikeLauncher(0, point, point, lightningRecord, std::min(strength, 10) * (lightningVersions - 1) / 10);
}

// The meteor falls straight down, as its start differs from the target only in height.
void CWeatherController::MeteorStrike(i32 x, i32 y, i32 strength)
{
	FindMissileRecords();
	if (!IsGridCell(x, y, 0) || !WeatherStrikeLauncher)
	{
		return;
	}
	const i32 z = std::max<i32>(TerrainHeights[CellIndex(x, y)], WaterLayer[CellIndex(x, y)] & WaterLevelMask);
	const CPosition target = MakePosition(x * 256 + 128, y * 256 + 128, z);
	const CPosition start = MakePosition(target.x, target.y, z >= 3840 ? 7936 : z + 4096);
	WeatherStrikeLauncher(1, start, target, meteorRecord, std::min(strength, 10) * (meteorVersions - 1) / 10);
}

void CWeatherController::ResetMarks()
{
	// The areas paint what they held when they were saved: where they stood, with the strength they had. Their
	// strength and drift change only as they are processed, at their next event or repaint tick, as in a game that
	// was never saved. Overlapping areas add up; the others each set their own disc.
	ClearPrecipitationMarks();
	// A last repaint still owed counts too, since until then the marks are a sum.
	const bool summed = overlap || overlapEnded;
	for (const CWeatherArea& area : areas)
	{
		if (IsPrecipitation(area) && area.strength > 0)
		{
			AddPrecipitationMarks(area.x, area.y, area.radius, area.strength, !summed);
		}
	}
}

// The timers are tested before they are lowered, so one set to 60 fires on the 61st tick after.
void CWeatherController::Tick()
{
	bool repaintTick = false;
	// Kept from the start of the tick: the last repaint resets overlapEnded, yet rain and snow
	// must still take the repaint path below to restore the marks it clears.
	const bool repaintMode = overlap || overlapEnded;
	if (repaintMode && repaintTimer-- <= 0)
	{
		overlapEnded = 0;
		repaintTick = true;
		repaintTimer = rainCount ? 40 : 60;
		ClearPrecipitationMarks();
	}
	bool windPass = false;
	if (windCount && windTimer-- <= 0)
	{
		windPass = true;
		windTimer = 90;
		windSumX = windSumY = 0;
		if (owner)
		{
			std::fill_n(owner->wind, 6, 0);
		}
	}
	for (i32 i = 0; i < areas.count;)
	{
		CWeatherArea& area = areas[i];
		++area.age;
		// Overlapping rain and snow wait for the shared repaint, wind for its pass, the rest for
		// their own event. That test is for equality, so an event must lie ahead of the age; the
		// last repaint gives rain and snow areas new ones.
		const bool process = IsPrecipitation(area) && repaintMode ? repaintTick
							 : area.type == eWeatherWind          ? windPass
																  : area.age == area.nextEvent;
		if (!process)
		{
			++i;
			continue;
		}
		if (area.age >= area.end)
		{
			// The index stays, as another area now has this place. The copy is needed because the
			// reference no longer stands for the ended area.
			const CWeatherArea ended = TakeOutAt(areas, i);
			EndArea(ended);
			UpdateOverlaps();
			continue;
		}
		area.phase = static_cast<u8>(area.age < area.rise ? 0 : (area.age < area.fullEnd ? 1 : 2));
		i32 interval = 0;
		switch (area.type)
		{
		case eWeatherRain:
		case eWeatherSnow:
			StepPrecipitationArea(area, repaintTick);
			interval = area.type == eWeatherRain ? 40 : 60;
			break;
		case eWeatherLightning:
		case eWeatherMeteor:
		{
			area.strength = Ramp(area);
			// Early in a rise the strength rounds to 0: level 5 with a rise of 200 is still 0 at
			// age 20. Trying again later also keeps 0 out of the divisor below.
			if (area.strength == 0)
			{
				interval = 20;
				break;
			}
			if (area.type == eWeatherLightning)
			{
				StormStrike(area);
			}
			else
			{
				MeteorRainStrike(area);
			}
			// Larger and stronger areas strike more often: lightning with radius 10 and strength 4
			// has m = 10 and waits 5 to 14 ticks.
			const i32 m = (area.type == eWeatherLightning ? 400 : 500) / (area.radius * area.strength);
			interval = m < 2 ? 1 : Random() % m + m / 2;
			break;
		}
		default:
			area.strength = Ramp(area);
			windSumX += static_cast<i32>(static_cast<float>(area.strength) * SineTable[area.direction & 0xFF]);
			windSumY += static_cast<i32>(-static_cast<float>(area.strength) * CosineTable[area.direction & 0xFF]);
			interval = 90;
			break;
		}
		area.lastProcessed = area.age;
		area.nextEvent = area.age + interval;
		++i;
	}
	// Also runs on the pass that drops the last wind area, and so writes a wind of 0 before
	// windCount stops further passes.
	if (windPass && owner)
	{
		const i32 c = Distance(windSumX, windSumY);
		// Raises the length by half, up to 15, and keeps the direction: sums of 6 and 8 have
		// length 10 and become 9 and 12.
		const i32 d = std::min(c * 15 / 10, 15);
		const i32 wx = c > 0 ? windSumX * d / c : 0;
		const i32 wy = c > 0 ? windSumY * d / c : 0;
		owner->wind[0] = owner->wind[3] = wx;
		owner->wind[1] = owner->wind[4] = wy;
		owner->wind[2] = owner->wind[5] = d;
	}
	if (snowTimer-- <= 0)
	{
		snowTimer = 60;
		// Goes on after the last snow area has ended until a pass reports no change, which lets
		// the cover melt.
		if (snowCount != 0 || snowCoverActive)
		{
			snowCoverActive = UpdateSnowCover();
		}
	}
	if (jitterTimer-- <= 0)
	{
		jitterTimer = 20;
		jitterX = std::clamp(jitterX + Random() % 3 - 1, -4, 4);
		jitterY = std::clamp(jitterY + Random() % 3 - 1, -4, 4);
		if (owner)
		{
			// Elements 3 to 5 are the wind with the jitter added; the steady wind in 0 to 2 stays
			// as it is, so jitter does not pile up.
			owner->wind[3] = owner->wind[0] + jitterX;
			owner->wind[4] = owner->wind[1] + jitterY;
			owner->wind[5] = Distance(owner->wind[3], owner->wind[4]);
		}
	}
	const i32 dayClock = static_cast<i32>((GameTickCounter >> 6) & 0xFF);
	// The clock steps every 64 ticks and its upper bits every 256, which is how often the
	// temperature is looked up.
	if (owner && (dayClock >> 2) != (lastDayClock >> 2))
	{
		lastDayClock = dayClock;
		const i32 temperature = GetDayPhaseTemperature(GameTickCounter);
		if (temperature != owner->temperature)
		{
			owner->SetTemperature(temperature);
		}
	}
	if (owner)
	{
		owner->weatherKind = IsActive();
	}
}

namespace
{
// Writes the low byte first, whatever the byte order of the machine.
void PutWord(CStream& stream, i32 value)
{
	const u32 word = static_cast<u32>(value);
	const u8 bytes[4] = {static_cast<u8>(word), static_cast<u8>(word >> 8), static_cast<u8>(word >> 16),
						 static_cast<u8>(word >> 24)};
	stream.Write(bytes, 4);
}

i32 GetWord(CStream& stream)
{
	u8 bytes[4] = {};
	stream.Read(bytes, 4);
	return static_cast<i32>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<u32>(bytes[3]) << 24);
}

/** The words of an area between its type and phase bytes, and after the phase. */
i32* AreaWordsBefore(CWeatherArea& a, i32 i)
{
	// This order is the save layout, walked by both Save and Load; moving an entry would misread
	// existing saves.
	i32* words[13] = {&a.areaNumber, &a.x,        &a.y,         &a.radius,    &a.rise,    &a.full, &a.fall,
					  &a.intensity,  &a.powerRow, &a.direction, &a.elevation, &a.fullEnd, &a.end};
	return words[i];
}
i32* AreaWordsAfter(CWeatherArea& a, i32 i)
{
	i32* words[7] = {&a.lastProcessed, &a.age, &a.nextEvent, &a.strength, &a.overlaps, &a.driftX, &a.driftY};
	return words[i];
}
i32* ControllerWords(CWeatherController& w, i32 i)
{
	i32* words[16] = {&w.nextAreaNumber, &w.rainCount,       &w.snowCount,   &w.lightningCount,
					  &w.meteorCount,    &w.windCount,       &w.overlap,     &w.overlapEnded,
					  &w.repaintTimer,   &w.snowCoverActive, &w.snowTimer,   &w.windTimer,
					  &w.jitterX,        &w.jitterY,         &w.jitterTimer, &w.lastDayClock};
	return words[i];
}
} // namespace

// Answers 1 when cover grew or is still melting, which keeps Tick calling once the snow areas are
// gone.
i32 CWeatherController::UpdateSnowCover()
{
	if (!owner)
	{
		return 0;
	}
	i32 changed = 0;
	for (i32 by = owner->y0 / 4; by < owner->y1 / 4; ++by)
	{
		for (i32 bx = owner->x0 / 4; bx < owner->x1 / 4; ++bx)
		{
			const i32 block = by * BlockGridSize + bx;
			const CBlockObjectList* list = BlockObjectLists[block];
			const i32 g = PrecipitationMarks[block];
			for (i32 i = 0; list && i < list->count; ++i)
			{
				CWorldObject* object = list->items[i];
				if (!object || (object->flags & CWorldObject::eFlagAttached) == 0 ||
					IsOfClass(object, eClassTransientObject) || object->carrier || object->position.z >= 8192)
				{
					continue;
				}
				u8& cover = object->snowCover;
				// A mark of 120 adds 2 a pass and stops at 120, so a cover of 119 gains only 1.
				if (g >= 50)
				{
					// Snow piles up to the strength of the fall over the block, not beyond it.
					const u8 laid = static_cast<u8>(std::min(g, cover + g / 50));
					changed |= laid > cover ? 1 : 0;
					cover = laid;
				}
				else if (cover > 3)
				{
					cover = static_cast<u8>(cover - 3);
					changed = 1;
				}
				else
				{
					// A rest of 3 or less goes at once and is not reported, as nothing is left to
					// melt.
					cover = 0;
				}
			}
		}
	}
	return changed;
}

void CWeatherController::Save(CStream& stream) const
{
	// The word tables hand out writable pointers; Save only reads through them.
	CWeatherController& self = const_cast<CWeatherController&>(*this);
	PutWord(stream, areas.count);
	// Fills the grow-step word that Load reads and drops.
	PutWord(stream, -1);
	for (CWeatherArea& area : self.areas)
	{
		stream.WriteByte(area.type);
		for (i32 i = 0; i < 13; ++i)
		{
			PutWord(stream, *AreaWordsBefore(area, i));
		}
		stream.WriteByte(area.phase);
		for (i32 i = 0; i < 7; ++i)
		{
			PutWord(stream, *AreaWordsAfter(area, i));
		}
	}
	for (i32 i = 0; i < 16; ++i)
	{
		PutWord(stream, *ControllerWords(self, i));
	}
}

// Reads into a local controller and takes it over only after all checks, so a refused save leaves
// this one as it was. The marks are not touched here.
i32 CWeatherController::Load(CStream& stream)
{
	const u32 count = static_cast<u32>(GetWord(stream));
	GetWord(stream); // grow step: the array keeps its own
	// A negative count becomes a huge unsigned one and fails the same limit.
	if (stream.status || count > MaxSavedAreas)
	{
		return 0;
	}
	CWeatherController loaded;
	i32 counted[5] = {};
	for (u32 n = 0; n < count; ++n)
	{
		CWeatherArea area{};
		stream.ReadByte(area.type);
		for (i32 i = 0; i < 13; ++i)
		{
			*AreaWordsBefore(area, i) = GetWord(stream);
		}
		stream.ReadByte(area.phase);
		for (i32 i = 0; i < 7; ++i)
		{
			*AreaWordsAfter(area, i) = GetWord(stream);
		}
		// Radii index the circle table and power rows the strike table; a divisor of 0 would stop the tick. The
		// intensity is what the area was made with (a level of 1-10, scaled to 255 for rain and snow), and the
		// phase ends are the sums the area was made with: the ramp multiplies and the tick adds them.
		const bool precipitation = area.type == eWeatherRain || area.type == eWeatherSnow;
		const bool strikes = area.type == eWeatherLightning || area.type == eWeatherMeteor;
		const i32 highestIntensity = precipitation ? 255 : 10;
		if (stream.status || area.type > eWeatherWind || area.phase > 2 ||
			(precipitation && (area.radius < 1 || area.radius > 31)) ||
			(strikes && (area.radius < 1 || area.radius > 127 || area.powerRow < 0 || area.powerRow > 10)) ||
			area.intensity < 1 || area.intensity > highestIntensity ||
			area.fullEnd != static_cast<i64>(area.rise) + area.full ||
			area.end != static_cast<i64>(area.fullEnd) + area.fall || area.age < 0 || area.age > area.end)
		{
			return 0;
		}
		// The type was checked above, which keeps this index within 0 to 4.
		++counted[area.type];
		loaded.areas.Add(area);
	}
	for (i32 i = 0; i < 16; ++i)
	{
		*ControllerWords(loaded, i) = GetWord(stream);
	}
	// The type counts are saved beside the areas: they must agree, or the ends of the areas would count wrong.
	if (stream.status || loaded.rainCount != counted[0] || loaded.snowCount != counted[1] ||
		loaded.lightningCount != counted[2] || loaded.meteorCount != counted[3] || loaded.windCount != counted[4])
	{
		return 0;
	}
	areas.SetSize(0, -1, 1);
	for (const CWeatherArea& area : loaded.areas)
	{
		areas.Add(area);
	}
	for (i32 i = 0; i < 16; ++i)
	{
		*ControllerWords(*this, i) = *ControllerWords(loaded, i);
	}
	return 1;
}
