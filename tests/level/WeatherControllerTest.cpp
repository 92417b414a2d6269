#include "level/WeatherController.h"

#include "base/LookupTables.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/SightCircles.h"
#include "world/WorldObject.h"

#include <vector>

#include <gtest/gtest.h>

namespace
{
struct SRecordedStrike
{
	i32 kind;
	i32 sx, sy, sz, tx, ty, tz;
	i32 version;
	bool operator==(const SRecordedStrike&) const = default;
};
std::vector<SRecordedStrike> WeatherTestStrikes;

void RecordWeatherStrike(i32 kind, const CPosition& start, const CPosition& target, i32, i32 version)
{
	WeatherTestStrikes.push_back({kind, start.x, start.y, start.z, target.x, target.y, target.z, version});
}

std::vector<u8> SavedWeather(const CWeatherController& weather)
{
	u8* buffer = nullptr;
	u32 size = 0;
	{
		CMemoryStream out(&buffer, &size, CStream::eModeWrite);
		weather.Save(out);
		out.Close();
	}
	std::vector<u8> bytes(buffer, buffer + size);
	FreeMemory(buffer);
	return bytes;
}

i32 LoadWeather(CWeatherController& weather, std::vector<u8> bytes)
{
	u8* buffer = bytes.data();
	u32 size = static_cast<u32>(bytes.size());
	CMemoryStream in(&buffer, &size, CStream::eModeRead);
	return weather.Load(in);
}
} // namespace

class WeatherControllerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearCellGrid();
		InitLookupTables();
		BuildSightCircles();
		SetGameRandomSeed(12345);
		WeatherTestStrikes.clear();
		WeatherStrikeLauncher = RecordWeatherStrike;
		map = new CLevelMap;
		map->x1 = 128;
		map->y1 = 128;
	}
	void TearDown() override
	{
		delete map;
		WeatherStrikeLauncher = nullptr;
		ClearCellGrid();
	}
	void Run(i32 ticks)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			map->weather.Tick();
		}
	}
	static u8 Mark(i32 bx, i32 by) { return PrecipitationMarks[by * BlockGridSize + bx]; }

	CLevelMap* map = nullptr;
};

TEST_F(WeatherControllerTest, RainIsClampedAndLivesThroughItsPhases)
{
	CWeatherController& weather = map->weather;
	weather.AddRain(40, 40, 2, 10, 20, 10, 0);
	weather.AddRain(40, 40, 200, 10, 20, 10, 10);
	EXPECT_EQ(weather.areas[0].radius, 1);
	EXPECT_EQ(weather.areas[0].intensity, 25);
	EXPECT_EQ(weather.areas[0].x, 10);
	EXPECT_EQ(weather.areas[1].radius, 31);
	EXPECT_EQ(weather.areas[1].intensity, 255);
	EXPECT_EQ(weather.areas[1].end, 40);
	EXPECT_EQ(weather.rainCount, 2);
	EXPECT_EQ(weather.overlap, 1) << "same centre";

	CWeatherArea area = weather.areas[1];
	const std::pair<i32, i32> ramps[] = {{0, 0}, {5, 127}, {10, 255}, {29, 255}, {30, 255}, {35, 127}};
	for (const auto& [age, strength] : ramps)
	{
		area.age = age;
		area.phase = static_cast<u8>(age < 10 ? 0 : age < 30 ? 1 : 2);
		EXPECT_EQ(CWeatherController::Ramp(area), strength) << age;
	}
	// Alone (no overlap: processed on its own events), the area ends when processed at age 40.
	CWeatherController single;
	single.SetOwner(map);
	single.AddRain(40, 40, 20, 10, 20, 10, 10);
	for (i32 tick = 0; tick < 39; ++tick)
	{
		single.Tick();
	}
	EXPECT_EQ(single.rainCount, 1);
	single.Tick();
	EXPECT_EQ(single.rainCount, 0) << "processed at age 40: ended";
	EXPECT_EQ(single.areas.count, 0);
	EXPECT_EQ(Mark(10, 10), 0);
}

TEST_F(WeatherControllerTest, RainPaintsItsBlocksAndOverlapsAddUp)
{
	CWeatherController& weather = map->weather;
	weather.AddRain(40, 40, 20, 1, 1000, 10, 10);
	Run(40);
	EXPECT_EQ(weather.overlap, 0);
	EXPECT_EQ(Mark(10, 10), 255);
	EXPECT_EQ(Mark(14, 10), 191) << "ring at radius - 1: 75 %";
	EXPECT_EQ(Mark(30, 30), 0);
	// A second area that overlaps the first: both are repainted into a cleared grid and add up.
	weather.AddRain(64, 40, 20, 1, 1000, 10, 2);
	EXPECT_EQ(weather.overlap, 1);
	Run(41);
	EXPECT_EQ(Mark(10, 10), 255);
	EXPECT_EQ(Mark(13, 10), 255) << "clamped sum";
	EXPECT_EQ(Mark(19, 10), 51) << "the second area alone";
}

TEST_F(WeatherControllerTest, TheLevelAnswersWhereRainAndSnowFall)
{
	EXPECT_EQ(map->IsWeatherActive(), 0);
	map->Rain(40, 40, 20, 1, 1000, 10, 10);
	Run(40);
	EXPECT_EQ(map->IsWeatherActive(), 1);
	EXPECT_EQ(map->IsRaining(), 1);
	EXPECT_EQ(map->IsSnowing(), 0);
	EXPECT_EQ(map->IsWeatherAreaAt(40, 40), 1);
	EXPECT_EQ(map->IsWeatherAreaAt(120, 120), 0);
	// Dense rain on the surface only; snow needs snow areas.
	EXPECT_EQ(map->IsRainOnCell(41, 42, 0), 1);
	EXPECT_EQ(map->IsRainOnCell(41, 42, 1), 0);
	EXPECT_EQ(map->IsRainOnCell(57, 42, 0), 0) << "the ring at radius - 1 is below 204";
	EXPECT_EQ(map->IsRainOnCell(-4, 42, 0), 0);
	EXPECT_EQ(map->IsSnowOnBlock(10, 10, 0), 0);
	map->ClearPrecipitationMarks();
	EXPECT_EQ(Mark(10, 10), 0);
	EXPECT_EQ(map->IsRainOnCell(41, 42, 0), 0);

	struct SCase
	{
		u8 kind;
		i32 snow, rain, meteors;
	};
	const SCase kinds[] = {{0, 1, 0, 0}, {1, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 0, 0}, {5, 0, 0, 1}, {7, 0, 1, 1}};
	for (const SCase& c : kinds)
	{
		TerrainKind = c.kind;
		EXPECT_EQ(TerrainAllowsSnow(), c.snow) << int(c.kind);
		EXPECT_EQ(TerrainAllowsRain(), c.rain) << int(c.kind);
		EXPECT_EQ(TerrainAllowsMeteorRain(), c.meteors) << int(c.kind);
	}
	TerrainKind = 0;
}

namespace
{
/** A world object that answers the class id of a transient object (an effect, a missile). */
class CTransientLike : public CWorldObject
{
public:
	u32 GetTypeId() const override { return eClassTransientObject; }
};
} // namespace

// The snow cover of the objects under a snow area grows pass by pass up to the strength of the fall; objects in the
// tunnels, carried ones and effects get none; when the snow ends the cover melts by 3 a pass, and the passes go on
// until it is gone.
TEST_F(WeatherControllerTest, SnowLiesOnSurfaceObjectsAndMeltsAfterwards)
{
	CWorldObject* carrier = new CWorldObject;
	struct SCase
	{
		const char* what;
		CWorldObject* object;
		i32 z;
		bool carried;
		bool covered;
	};
	SCase cases[] = {
		{"surface", new CWorldObject, 0, false, true},
		{"high above the surface", new CWorldObject, 8191, false, true},
		{"tunnel", new CWorldObject, 8192, false, false},
		{"carried", new CWorldObject, 0, true, false},
		{"transient", new CTransientLike, 0, false, false},
	};
	for (SCase& c : cases)
	{
		c.object->flags |= CWorldObject::eFlagAttached;
		c.object->position = CPosition{41 * 256, 41 * 256, static_cast<u16>(c.z)};
		c.object->carrier = c.carried ? carrier : nullptr;
		ASSERT_EQ(AddToBlockObjectList(c.object, 10, 10), 1);
	}
	CWorldObject* outside = new CWorldObject;
	outside->flags |= CWorldObject::eFlagAttached;
	outside->snowCover = 7;
	ASSERT_EQ(AddToBlockObjectList(outside, 30, 30), 1);

	map->Snow(40, 40, 20, 1, 200, 1, 10);
	Run(61);
	const u8 g = Mark(10, 10);
	ASSERT_GE(g, 204);
	for (const SCase& c : cases)
	{
		EXPECT_EQ(c.object->snowCover, c.covered ? g / 50 : 0) << c.what;
	}
	EXPECT_EQ(outside->snowCover, 4) << "no snow on its block: it melts by 3";
	EXPECT_EQ(map->weather.snowCoverActive, 1);
	Run(60 * 60);
	EXPECT_EQ(map->weather.snowCount, 0);
	EXPECT_EQ(cases[0].object->snowCover, 0) << "melted away after the snow ended";
	EXPECT_EQ(outside->snowCover, 0);
	EXPECT_EQ(map->weather.snowCoverActive, 0);

	// Under a lasting fall the cover stops at the strength of the fall.
	map->Snow(40, 40, 20, 1, 100000, 1, 10);
	Run(61 * 60);
	EXPECT_EQ(cases[0].object->snowCover, Mark(10, 10));

	for (SCase& c : cases)
	{
		c.object->carrier = nullptr;
		ASSERT_EQ(RemoveFromBlockObjectList(c.object, 10, 10), 1);
		c.object->Release();
	}
	ASSERT_EQ(RemoveFromBlockObjectList(outside, 30, 30), 1);
	outside->Release();
	carrier->Release();
}

TEST_F(WeatherControllerTest, WindAddsUpAndCancels)
{
	CWeatherController& weather = map->weather;
	weather.SetWind(1, 1000, 1, 10, 0);
	Run(91);
	EXPECT_EQ(map->wind[0], 0);
	EXPECT_EQ(map->wind[1], -15);
	EXPECT_EQ(map->wind[2], 15);
	EXPECT_EQ(weather.SetWind(1, 1000, 1, 10, 128), 2);
	Run(91);
	EXPECT_EQ(map->wind[0], 0);
	EXPECT_EQ(map->wind[1], 0);
	EXPECT_EQ(map->wind[2], 0);
}

TEST_F(WeatherControllerTest, CalmingARisingStormMovesBothHalvesToTheirFall)
{
	CWeatherController& weather = map->weather;
	weather.AddStorm(60, 60, 20, 100, 100, 100, 5, 5, 5);
	ASSERT_EQ(weather.areas.count, 2);
	EXPECT_EQ(weather.areas[0].areaNumber, weather.areas[1].areaNumber);
	Run(5);
	EXPECT_EQ(weather.IsAreaAt(60, 60), 1);
	EXPECT_EQ(weather.IsAreaAt(127, 0), 0);
	weather.CalmAreaAt(60, 60);
	for (const CWeatherArea& area : weather.areas)
	{
		EXPECT_EQ(area.age, 200);
		EXPECT_EQ(area.nextEvent, 201);
	}
}

// Weather is game state: from one seed it must come out the same, strikes included.
TEST_F(WeatherControllerTest, AThousandTicksTwiceFromOneSeedAreIdentical)
{
	std::vector<u8> states[2];
	std::vector<SRecordedStrike> strikes[2];
	for (i32 run = 0; run < 2; ++run)
	{
		delete map;
		ClearCellGrid();
		map = new CLevelMap;
		map->x1 = 128;
		map->y1 = 128;
		SetGameRandomSeed(777);
		WeatherTestStrikes.clear();
		CWeatherController& weather = map->weather;
		weather.AddStorm(60, 60, 40, 100, 600, 100, 6, 8, 7);
		weather.AddSnow(20, 100, 30, 50, 500, 50, 4);
		weather.AddMeteorRain(90, 30, 20, 10, 700, 10, 5, 9, -1, -1);
		weather.SetWind(10, 900, 10, 6, 70);
		Run(1000);
		states[run] = SavedWeather(weather);
		strikes[run] = WeatherTestStrikes;
	}
	EXPECT_EQ(states[0], states[1]);
	EXPECT_EQ(strikes[0], strikes[1]);
	EXPECT_GT(strikes[0].size(), 10u);
	for (const SRecordedStrike& strike : strikes[0])
	{
		EXPECT_LT(strike.tx, 128 * 256);
		EXPECT_LT(strike.ty, 128 * 256);
	}
}

TEST_F(WeatherControllerTest, SaveAndLoadRoundTripAndRefuseBadCounts)
{
	CWeatherController& weather = map->weather;
	weather.AddStorm(60, 60, 40, 100, 600, 100, 6, 8, 7);
	weather.SetWind(10, 900, 10, 6, 70);
	Run(150);
	const std::vector<u8> saved = SavedWeather(weather);
	CWeatherController copy;
	ASSERT_EQ(LoadWeather(copy, saved), 1);
	EXPECT_EQ(SavedWeather(copy), saved);

	// Damaged records: a count that disagrees with the areas, an area count past the data, a radius of 0.
	const size_t areaSize = 1 + 13 * 4 + 1 + 7 * 4;
	const size_t countsAt = 8 + 3 * areaSize + 4;
	std::vector<u8> badCount = saved;
	badCount[countsAt] = 5; // rain count
	std::vector<u8> tooMany = saved;
	tooMany[0] = 200;
	std::vector<u8> zeroRadius = saved;
	zeroRadius[8 + 1 + 3 * 4] = 0;
	// Fault: intensities and ages were taken unchecked, and the ramp's product overflowed on the next tick.
	const auto setWord = [&saved](size_t at, u32 value)
	{
		std::vector<u8> bytes = saved;
		for (i32 i = 0; i < 4; ++i)
		{
			bytes[at + i] = static_cast<u8>(value >> (8 * i));
		}
		return bytes;
	};
	const std::vector<u8> hugeRainIntensity = setWord(8 + 1 + 7 * 4, 0x7FFFFFFF);
	const std::vector<u8> lightningOfEleven = setWord(8 + areaSize + 1 + 7 * 4, 11);
	const std::vector<u8> hugeAge = setWord(8 + 1 + 13 * 4 + 1 + 4, 0x7FFFFFFF);
	const std::vector<u8> endsDisagree = setWord(8 + 1 + 12 * 4, 0x7FFFFFFF);
	for (const std::vector<u8>& bad : {badCount, tooMany, zeroRadius, std::vector<u8>(saved.begin(), saved.end() - 1),
									   hugeRainIntensity, lightningOfEleven, hugeAge, endsDisagree})
	{
		CWeatherController target;
		target.AddRain(8, 8, 8, 1, 1, 1, 1);
		EXPECT_EQ(LoadWeather(target, bad), 0);
		EXPECT_EQ(target.areas.count, 1) << "nothing changed";
	}
}

TEST_F(WeatherControllerTest, MarksPutBackAfterALoadChangeNothingOfTheRun)
{
	// A load paints the saved areas again. Fault: it stepped them, so that their strength was ramped at the load's
	// age (the straight run changes it only at the area's next event) and the wind's drift of the interval was added
	// a second time; the loaded game then differed from the straight run until the next event, or for good.
	struct SCase
	{
		const char* what;
		bool overlapping;
	};
	for (const SCase& c : {SCase{"a rain area alone, drifting in the wind", false},
						   SCase{"rain and snow overlapping (marks summed)", true}})
	{
		const auto start = [this, &c]
		{
			ClearCellGrid();
			SetGameRandomSeed(12345);
			delete map;
			map = new CLevelMap;
			map->x1 = 128;
			map->y1 = 128;
			map->weather.AddRain(40, 40, 40, 300, 600, 300, 7);
			if (c.overlapping)
			{
				map->weather.AddSnow(60, 44, 32, 200, 600, 200, 5);
			}
			map->weather.SetWind(10, 2000, 10, 9, 70);
		};
		const auto state = [this]
		{
			std::vector<u8> bytes = SavedWeather(map->weather);
			bytes.insert(bytes.end(), PrecipitationMarks, PrecipitationMarks + GridBlockCount);
			return bytes;
		};
		// The straight run, and the run with the marks put back between two events of the areas.
		start();
		std::vector<std::vector<u8>> straight;
		for (i32 tick = 0; tick < 330; ++tick)
		{
			map->weather.Tick();
			straight.push_back(state());
		}
		start();
		Run(130);
		map->weather.ResetMarks();
		EXPECT_EQ(state(), straight[129]) << c.what << ": the marks put back are the marks the run had";
		for (i32 tick = 130; tick < 330; ++tick)
		{
			map->weather.Tick();
			ASSERT_EQ(state(), straight[static_cast<size_t>(tick)]) << c.what << ": tick " << tick + 1;
		}
	}
}
