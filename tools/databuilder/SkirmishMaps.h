/** @file
 * The skirmish maps of the sample data set and their terrain set.
 *
 * The terrain set "Terrains\Teren2.dat" (summer) has the kinds and tiles of databuilder/TerrainLooks.h; its tile
 * texture is "Terrains\Teren2.tex".
 *
 * The maps are made as the map editor makes them: the editor's gradient-noise relief, then plateaus for the start
 * points, a cliff-sided mesa with one ramp, a lake and a channel round an island (on "Riverside" a river with two
 * bridges and a tunnel under it), then the editor's texturing by altitude with the automatic rock texture and the
 * level's own terrain recompute. Each has resource fields near every start and richer contested ones between, a tunnel
 * section under the mesa, start points for each player, mark points (one per start, ids 1..n, and the weather area: id
 * 100 at its centre, its radius as the value) and no objects (the game type's script gives the start objects).
 *
 * "Highlands" and "Riverside" (2 players, 128 x 128 cells) and "Crossroads" (4 players, 160 x 160 cells). The
 * generation runs the game's own grid code, so it uses the global cell grid, the current level, the terrain set and the
 * game random generator; it leaves them empty (and the seed as it found it) when it ends. Call it before a game or a
 * level is loaded.
 */
#pragma once

#include "base/Guid.h"
#include "databuilder/LevelData.h"

class CDataSet;

/** The fixed GUIDs of the skirmish terrain set and of each map's land and mission file. */
extern const GUID SkirmishTerrainSetGuid;
extern const GUID HighlandsLandGuid;
extern const GUID HighlandsMissionGuid;
extern const GUID CrossroadsLandGuid;
extern const GUID CrossroadsMissionGuid;
extern const GUID RiversideLandGuid;
extern const GUID RiversideMissionGuid;

/** Mark point of the weather area (its value is the area's radius in cells). */
constexpr u32 WeatherAreaPoint = 100;

/** Where a map keeps its features, for tests and for the computer players' scripts (cells relative to the origin). */
struct SSkirmishLayout
{
	i32 players = 0;
	i32 mesaX = 0, mesaY = 0, mesaRadius = 0;                   ///< the cliff-sided mesa
	i32 rampX = 0, rampY = 0;                                   ///< the foot of its ramp
	i32 lakeX0 = 0, lakeY0 = 0, lakeX1 = 0, lakeY1 = 0;         ///< a lake (rectangle of its deep water)
	i32 islandX0 = 0, islandY0 = 0, islandX1 = 0, islandY1 = 0; ///< the island's cells (inclusive); a channel of
																///< shallow water four cells wide surrounds it
	i32 weatherX = 0, weatherY = 0, weatherRadius = 0;
};

/** The two-player map as written, with its layout. */
SLevelSample MakeHighlandsMap(SSkirmishLayout* layout = nullptr);
/** The two-player map across a river, with its layout. */
SLevelSample MakeRiversideMap(SSkirmishLayout* layout = nullptr);
/** The four-player map as written, with its layout. */
SLevelSample MakeCrossroadsMap(SSkirmishLayout* layout = nullptr);

/** The body of the terrain set "TEREN2". */
std::vector<u8> EncodeSkirmishTerrainSetBody();

/** Writes the skirmish terrain set, its tile texture and both maps into @p data. */
void AddSkirmishMaps(CDataSet& data);
