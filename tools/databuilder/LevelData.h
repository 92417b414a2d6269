/** @file
 * The sample levels: the terrain set "Terrains\Teren1.dat" with its tile texture, the sample level "Sample" and the
 * small test level "TestLevel" (each a land file "Levels\<name>.lnd" and a mission file "Levels\<name>.mis").
 *
 * The writers here build the files byte by byte from the formats, without the game's readers, so that the game's
 * loaders are tested against an independent writer.
 *
 * The sample level (96 x 96 cells, border 8): grass with meadows, soil yards round the bases, sand dunes, a rock
 * outcrop, hills with scree and snow on their tops, a lake with a wet sandy shore and a
 * water surface, a tunnel section, two resource fields, and a mission with start points for players 0 and 1, units
 * and buildings of both sides, a pair of teleports linked to each other, a bridge across the lake's outlet and four
 * mark points. The test level (32 x 32 cells, border 2) has one hill, one pond, a short tunnel, a resource patch, start
 * points for players 0 and 1 and a unit of each.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CDataSet;

/** The definitions the sample missions name, in one list: name and the class of object it makes in the game. */
struct SLevelSampleDefinition
{
	const char* name;
	u32 classId;
	i32 buildingKind; ///< for buildings: 16 teleport (linked); else 0
};
/** Every definition the sample missions use. */
extern const std::vector<SLevelSampleDefinition> LevelSampleDefinitions;

/** Fixed GUIDs of the sample level files. */
extern const GUID SampleTerrainSetGuid;
extern const GUID SampleLandGuid;
extern const GUID SampleMissionGuid;
extern const GUID TestLandGuid;
extern const GUID TestMissionGuid;
/** Fixed GUIDs of the sample campaign's base level "SampleBase". */
extern const GUID CampaignBaseLandGuid;
extern const GUID CampaignBaseMissionGuid;

/** What a sample level is made of, kept so that tests can check the loaded grids against it. */
struct SLevelSample
{
	std::string name;
	i32 width = 0;
	i32 height = 0;
	i32 border = 0;
	u32 seaLevel = 0;
	std::vector<u16> heights; ///< row by row
	std::vector<u8> tunnels;
	std::vector<u8> corners;
	std::vector<u8> resources;
	std::vector<u16> water;
	struct SPoint
	{
		u32 id;
		i32 x, y, level, value;
	};
	std::vector<SPoint> markPoints;
	std::vector<std::string> objectLines; ///< positions relative to the level's origin
	i32 startPoints[16][3] = {};          ///< x, y, flags
};

/** An empty level of the given size: heights 2048, no tunnels, summer corners, no resources, no water. */
SLevelSample EmptyLevel(const std::string& name, i32 width, i32 height, i32 border);
/** Raises a round hill of @p radius and @p top height above the ground at (@p cx, @p cy). */
void AddHill(SLevelSample& level, i32 cx, i32 cy, i32 radius, i32 top);

/** The sample level and the test level, as written. */
SLevelSample MakeSampleLevel();
SLevelSample MakeTestLevel();

/** The body (after the tagged header) of a version-4 land file of @p level on terrain set @p terrainSet. */
std::vector<u8> EncodeLandBody(const SLevelSample& level, const GUID& terrainSet);
/** The body of a version-7 mission file of @p level on land @p land. */
std::vector<u8> EncodeMissionBody(const SLevelSample& level, const GUID& land);
/** The body of the version-5 terrain set "TEREN1": summer, ten tile codes, texture "Teren1", eight colours. */
std::vector<u8> EncodeTerrainSetBody();
/** The body of a version-5 terrain set of the sample tiles: terrain kind @p kind, texture @p texture, @p colours. */
std::vector<u8> EncodeTerrainSetBody(u8 kind, const std::string& texture, const u32 (&colours)[8]);

/** Fixed GUID of the desert terrain set "TEREN5". */
extern const GUID DesertTerrainSetGuid;
/** Writes the terrain sets that no shipped level uses and the map editor's new-level dialog offers as its Spring,
 * Summer, Desert, Volcanic and Lava pits surfaces ("Terrains\Teren3.dat" to "Teren7.dat", terrain kinds 2 to 6) with
 * their tile textures into @p data. */
void AddSurfaceTerrainSets(CDataSet& data);

/** Writes @p level into @p data as "Levels\\<name>.lnd" (on terrain set @p terrainSet, GUID @p landGuid) and
 * "Levels\\<name>.mis" (GUID @p missionGuid, on that land). */
void WriteLevelFiles(CDataSet& data, const SLevelSample& level, const GUID& terrainSet, const GUID& landGuid,
					 const GUID& missionGuid);

/** Writes the terrain set with its texture and both levels into @p data. */
void AddLevelSamples(CDataSet& data);

/** The sample campaign's base level "SampleBase": 64 x 80 cells (the size of a further level slot), one hill, start
 * points for players 0 and 1, no objects. */
SLevelSample MakeCampaignBaseLevel();
/** Writes the base level's land and mission files into @p data. */
void AddCampaignBaseLevel(CDataSet& data);
