/** @file
 * `CWeatherController`: the weather of one level (rain, snow, lightning, meteor rain and wind areas), embedded in its
 * `CLevelMap`. Rain and snow paint `PrecipitationMarks`, lightning and meteor rain fire strikes at random points of
 * their area, wind areas add up to the level's wind, which also drifts the rain and snow.
 *
 * Weather is game state: every random number comes from the game generator (GameRandom.h), the arithmetic is integer
 * except for the shared trigonometry tables, and the areas are walked in creation order. Game thread only, inside the
 * level tick (or under the world semaphore for the forwards that scripts and cheats call).
 */
#pragma once

#include "base/DynArray.h"
#include "platform/Types.h"
#include "world/Position.h"

class CLevelMap;
class CStream;

/** Types of weather areas. */
enum : u8
{
	eWeatherRain = 0,
	eWeatherSnow = 1,
	eWeatherLightning = 2,
	eWeatherMeteor = 3,
	eWeatherWind = 4,
};

/** One weather area. Rain and snow are placed in blocks (cell / 4), lightning and meteor rain in cells. */
struct CWeatherArea
{
	u8 type;
	i32 areaNumber; ///< the two halves of a storm share one number
	i32 x, y;
	i32 radius;
	i32 rise, full, fall; ///< phase lengths in ticks
	i32 intensity;
	i32 powerRow;  ///< lightning and meteor rain: row 1..10 of the strike power table
	i32 direction; ///< meteor rain and wind: heading 0..255
	i32 elevation; ///< meteor rain: 48..64
	i32 fullEnd, end;
	u8 phase; ///< 0 rising, 1 full, 2 falling
	i32 lastProcessed;
	i32 age;
	i32 nextEvent;
	i32 strength;
	i32 overlaps;
	i32 driftX, driftY; ///< 1024 = one block
};

/** The areas of a controller. */
typedef CDynArray<CWeatherArea> CWeatherAreaArray;

/**
 * Fires the missile of a strike: @p kind 0 lightning (at @p target; @p start equals it), 1 meteor (from @p start to
 * @p target), with the missile record @p record in version @p version. Set by the objects subsystem, which owns the
 * missiles; null while none is linked in (the strike then only happens in the weather's state).
 */
typedef void (*WeatherStrikeFunction)(i32 kind, const CPosition& start, const CPosition& target, i32 record,
									  i32 version);
extern WeatherStrikeFunction WeatherStrikeLauncher;

/** The strike power table: [power row 0..10][random 0..19] gives 0..10. */
extern const u8 StrikePowerTable[11][20];

class CWeatherController
{
public:
	CLevelMap* owner = nullptr;
	CWeatherAreaArray areas;
	i32 nextAreaNumber = 0;
	i32 rainCount = 0, snowCount = 0, lightningCount = 0, meteorCount = 0, windCount = 0;
	i32 overlap = 0;
	i32 overlapEnded = 0;
	i32 repaintTimer = 0;
	i32 snowCoverActive = 0;
	i32 snowTimer = 60;
	i32 windTimer = 90;
	i32 jitterX = 0, jitterY = 0;
	i32 jitterTimer = 20;
	i32 lastDayClock = -1;
	i32 lightningRecord = -1, lightningVersions = 1; ///< missile definitions (not saved)
	i32 meteorRecord = -1, meteorVersions = 1;
	/** Looks up the missile definitions (special updates 17 and 18 of the parameter database) and their numbers of
	 * versions; the strikes do so before they fire, so that a loaded or new level always has the current ones. */
	void FindMissileRecords();
	/** Running wind sum of the areas processed in the current wind pass. */
	i32 windSumX = 0, windSumY = 0;

	void SetOwner(CLevelMap* map) { owner = map; }

	/** Adds a rain area at cell (@p x, @p y) with @p radius in cells; -1 as @p number takes a new number. Clamps:
	 * radius 4..127, durations 0 -> 1, level 1..10. Answers the area number. */
	i32 AddRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 number = -1);
	i32 AddSnow(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level);
	i32 AddStorm(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 rainLevel, i32 lightningLevel,
				 i32 powerRow);
	i32 AddLightningArea(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 powerRow,
						 i32 number = -1);
	i32 AddMeteorRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 powerRow, i32 direction,
					  i32 elevation);
	/** Adds a wind area; answers the new wind count. */
	i32 SetWind(i32 rise, i32 full, i32 fall, i32 level, i32 direction);
	/** Moves the area at cell (@p x, @p y) with the longest full phase left (and its storm half) towards its end. */
	void CalmAreaAt(i32 x, i32 y);
	void LightningStrike(i32 x, i32 y, i32 strength);
	void MeteorStrike(i32 x, i32 y, i32 strength);

	i32 IsActive() const { return rainCount || snowCount || lightningCount; }
	i32 IsRaining() const { return rainCount != 0; }
	i32 IsSnowing() const { return snowCount != 0; }
	/** 1 when a rain or snow area (in blocks) or a lightning area (in cells) contains cell (@p x, @p y). */
	i32 IsAreaAt(i32 x, i32 y) const;
	/** Clears the level's precipitation marks and paints every rain and snow area again as it stands (after a load:
	 * nothing is stepped, drifted or ramped). */
	void ResetMarks();
	/** One level tick. */
	void Tick();
	/**
	 * One pass of the objects' snow cover over the level's blocks: under a precipitation byte g of 50 or more the
	 * cover of every surface object in the world (no transient or carried one) grows by g / 50 up to g; under less it
	 * melts by 3. 1 when a cover grew or melted by 3, so that the passes go on after the last snow area ends until
	 * every cover is gone.
	 */
	i32 UpdateSnowCover();

	/** Writes the areas and the controller's words. */
	void Save(CStream& stream) const;
	/** Reads what Save wrote; 0 (and nothing changed) for a record that is bad or does not agree with itself. */
	[[nodiscard]] i32 Load(CStream& stream);

	/** Ramp: the strength of @p area at its age. */
	static i32 Ramp(const CWeatherArea& area);

private:
	i32 AddArea(const CWeatherArea& area);
	void UpdateOverlaps();
	void EndArea(const CWeatherArea& area);
	void StepPrecipitationArea(CWeatherArea& area, bool repaint);
	void StormStrike(const CWeatherArea& area);
	void MeteorRainStrike(const CWeatherArea& area);
	void AddPrecipitationMarks(i32 bx, i32 by, i32 radius, i32 delta, bool set) const;
	void ClearPrecipitationMarks() const;
};
