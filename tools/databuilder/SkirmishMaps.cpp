#include "databuilder/SkirmishMaps.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/DataSet.h"
#include "databuilder/TerrainLooks.h"
#include "editor/EditorLand.h"
#include "editor/ReliefGenerators.h"
#include "editor/TerrainTexturing.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "units/BridgePlanner.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <algorithm>
#include <cstring>
#include <string>

const GUID SkirmishTerrainSetGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01}};
const GUID HighlandsLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02}};
const GUID HighlandsMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x03}};
const GUID CrossroadsLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04}};
const GUID CrossroadsMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05}};
const GUID RiversideLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06}};
const GUID RiversideMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x01, 0x07}};

namespace
{
constexpr u32 TerrainSetType = 0x05004454;

/** Water surface of the maps' lakes and channels, just below the lowest land the relief leaves (2048). */
constexpr i32 WaterSurface = 2040;
/** Floors: deep water (more than 256 under the surface) in a lake, shallow water in its rim and in channels. */
constexpr i32 DeepFloor = 1690;
constexpr i32 ShallowFloor = 1860;
/** The rise the banks of lakes and channels take per cell: below the slope of a rock cell. */
constexpr i32 BankSlope = 90;
/** Height of the mesa above its surroundings: its edge is a cliff (a rise above 179 within one cell is rock). */
constexpr i32 MesaRise = 520;

/** The parts of a map: size, border, start points and where its features lie. */
struct SMapPlan
{
	const char* name;
	i32 size;
	i32 border;
	i32 seed;
	i32 starts[4][2];
	i32 races[4];
	SSkirmishLayout layout;
	/** Contested resource fields (x, y, side, amount); the two fields of each start are placed by the starts. */
	i32 contested[4][4];
	i32 contestedCount;
	/** Bridges laid with the map (from x, y to x, y across water; 1 wide, 0 narrow), as a builder lays them. */
	i32 bridges[2][5];
	i32 bridgeCount;
	/** A tunnel section under the water (x0, x1, y: two rows open from y, rock closed to tunnels in the third); x1 0
	 * none. */
	i32 waterTunnel[3];
	/** A tunnel entrance of each of the first two players (x, y; x 0 none), with a tunnel stub under it: the tunnel
	 * between the two stubs is left for the players' builders to dig. */
	i32 tunnelEntrances[2][2];
};

/** Cells of the open tunnel stub round a tunnel entrance's cell (its foot and the cells its units leave by). */
constexpr i32 TunnelStubReach = 2;

i32 Distance2(i32 ax, i32 ay, i32 bx, i32 by)
{
	return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

i32 Height(i32 x, i32 y)
{
	return TerrainHeights[CellIndex(x, y)];
}

/** Levels the ground round each start: flat inside 10 cells, blending back to the relief by 15. */
void FlattenStarts(const SMapPlan& plan)
{
	for (i32 p = 0; p < plan.layout.players; ++p)
	{
		const i32 sx = plan.starts[p][0];
		const i32 sy = plan.starts[p][1];
		i32 sum = 0;
		i32 count = 0;
		for (i32 y = sy - 6; y <= sy + 6; ++y)
		{
			for (i32 x = sx - 6; x <= sx + 6; ++x)
			{
				sum += Height(x, y);
				++count;
			}
		}
		const i32 level = sum / count;
		for (i32 y = sy - 15; y <= sy + 15; ++y)
		{
			for (i32 x = sx - 15; x <= sx + 15; ++x)
			{
				if (x < 0 || y < 0 || x >= plan.size || y >= plan.size)
				{
					continue;
				}
				const i32 d2 = Distance2(x, y, sx, sy);
				if (d2 <= 100)
				{
					StoreVertexHeight(x, y, level);
				}
				else if (d2 < 225)
				{
					const i32 t = (225 - d2) * 256 / 125;
					StoreVertexHeight(x, y, (level * t + Height(x, y) * (256 - t)) / 256);
				}
			}
		}
	}
}

/** The mesa: a flat top MesaRise above the ground round it, a cliff for an edge and one ramp down to the south. */
void RaiseMesa(const SSkirmishLayout& layout)
{
	const i32 cx = layout.mesaX;
	const i32 cy = layout.mesaY;
	const i32 r = layout.mesaRadius;
	i32 ground = 0;
	i32 count = 0;
	for (i32 y = cy - r - 2; y <= cy + r + 2; ++y)
	{
		for (i32 x = cx - r - 2; x <= cx + r + 2; ++x)
		{
			ground += Height(x, y);
			++count;
		}
	}
	ground /= count;
	const i32 top = ground + MesaRise;
	// The ground round the foot is levelled too, so that the cliff is the only way the height changes there.
	for (i32 y = cy - r - 4; y <= cy + r + 4; ++y)
	{
		for (i32 x = cx - r - 4; x <= cx + r + 4; ++x)
		{
			const i32 d2 = Distance2(x, y, cx, cy);
			StoreVertexHeight(x, y, d2 <= r * r ? top : ground);
		}
	}
	// The ramp: four cells wide, running from the edge of the top down to rampY at an even slope.
	const i32 start = cy + r - 1;
	const i32 length = layout.rampY - start;
	for (i32 y = start; y <= layout.rampY; ++y)
	{
		for (i32 x = cx - 2; x <= cx + 2; ++x)
		{
			StoreVertexHeight(x, y, top - (top - ground) * (y - start) / length);
		}
	}
}

/** The ground of a bank @p d cells from the water: it rises BankSlope a cell from the shallow floor, so that the
 * cells where the water ends are shores and not cliffs. */
void ShapeBank(i32 x, i32 y, i32 d)
{
	StoreVertexHeight(x, y, std::min(Height(x, y), ShallowFloor + d * BankSlope));
}

/** How far outside the rectangle (vertices @p x0..@p x1, @p y0..@p y1) vertex (@p x, @p y) lies; 0 inside. */
i32 DistanceOutside(i32 x, i32 y, i32 x0, i32 y0, i32 x1, i32 y1)
{
	const i32 dx = x < x0 ? x0 - x : (x > x1 ? x - x1 : 0);
	const i32 dy = y < y0 ? y0 - y : (y > y1 ? y - y1 : 0);
	return std::max(dx, dy);
}

/** Banks reach this many cells from the water. */
constexpr i32 BankReach = 6;

/** A lake: deep water inside the rectangle, a shallow rim of two cells, water over both and banks round them. */
void DigLake(i32 size, i32 x0, i32 y0, i32 x1, i32 y1)
{
	for (i32 y = std::max(0, y0 - 2 - BankReach); y <= std::min(size - 1, y1 + 2 + BankReach); ++y)
	{
		for (i32 x = std::max(0, x0 - 2 - BankReach); x <= std::min(size - 1, x1 + 2 + BankReach); ++x)
		{
			const i32 d = DistanceOutside(x, y, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
			if (d == 0)
			{
				const bool inner = x >= x0 && x <= x1 && y >= y0 && y <= y1;
				StoreVertexHeight(x, y, inner ? DeepFloor : ShallowFloor);
			}
			else
			{
				ShapeBank(x, y, d);
			}
			WaterLayer[CellIndex(x, y)] = static_cast<u16>(WaterSurface);
		}
	}
}

/** Width in cells of the channel round an island. */
constexpr i32 ChannelWidth = 4;

/** A channel of shallow water round the island cells @p x0..@p x1, @p y0..@p y1 (inclusive), with banks on both
 * sides. */
void DigChannel(i32 size, i32 x0, i32 y0, i32 x1, i32 y1)
{
	const i32 w = ChannelWidth;
	for (i32 y = std::max(0, y0 - w - BankReach); y <= std::min(size - 1, y1 + w + 1 + BankReach); ++y)
	{
		for (i32 x = std::max(0, x0 - w - BankReach); x <= std::min(size - 1, x1 + w + 1 + BankReach); ++x)
		{
			// Vertices of water cells lie in the ring from w cells outside the island to its edge.
			const i32 outside = DistanceOutside(x, y, x0 - w, y0 - w, x1 + w + 1, y1 + w + 1);
			const bool island = x > x0 && x <= x1 && y > y0 && y <= y1;
			const i32 inside = island ? std::min(std::min(x - x0, x1 + 1 - x), std::min(y - y0, y1 + 1 - y)) : 0;
			if (outside > 0)
			{
				ShapeBank(x, y, outside);
			}
			else if (inside > 0)
			{
				ShapeBank(x, y, inside);
			}
			else
			{
				StoreVertexHeight(x, y, ShallowFloor);
			}
			WaterLayer[CellIndex(x, y)] = static_cast<u16>(WaterSurface);
		}
	}
}

/** Wet sand on every vertex within two cells of water, the shore's look. */
void PaintShores(i32 size)
{
	std::vector<u8> wet(static_cast<size_t>(size * size));
	for (i32 y = 0; y < size; ++y)
	{
		for (i32 x = 0; x < size; ++x)
		{
			wet[static_cast<size_t>(y * size + x)] = (WaterLayer[CellIndex(x, y)] & WaterLevelMask) > Height(x, y);
		}
	}
	for (i32 y = 0; y < size; ++y)
	{
		for (i32 x = 0; x < size; ++x)
		{
			bool near = false;
			for (i32 dy = -2; dy <= 2 && !near; ++dy)
			{
				for (i32 dx = -2; dx <= 2 && !near; ++dx)
				{
					const i32 nx = x + dx;
					const i32 ny = y + dy;
					near = nx >= 0 && ny >= 0 && nx < size && ny < size && wet[static_cast<size_t>(ny * size + nx)];
				}
			}
			u8& corner = CornerKindLayer[CellIndex(x, y)];
			if (near && (corner & 7) != eKindRock)
			{
				corner = static_cast<u8>((corner & ~7) | eKindShore);
			}
		}
	}
}

void FillLayer(std::vector<u8>& layer, i32 width, i32 x0, i32 y0, i32 x1, i32 y1, u8 value)
{
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			layer[static_cast<size_t>(y * width + x)] = value;
		}
	}
}

/** Reads a terrain-set body from memory as the loader does, making the skirmish set current. */
i32 LoadSkirmishSet()
{
	const std::vector<u8> body = EncodeSkirmishTerrainSetBody();
	u8* buffer = static_cast<u8*>(AllocZeroed(body.size() + 1));
	std::memcpy(buffer, body.data(), body.size());
	u32 size = static_cast<u32>(body.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead);
	const i32 result = ReadTerrainSet(stream, TerrainSetType, "TEREN2", SkirmishTerrainSetGuid);
	stream.Close();
	FreeMemory(buffer);
	return result;
}

/** Lays the plan's bridges on the map being made, ramps and all, as a builder lays them, and writes their pieces into
 * @p level's object lines (the land keeps the reshaped banks). */
void LayBridges(const SMapPlan& plan, SLevelSample& level)
{
	for (i32 b = 0; b < plan.bridgeCount; ++b)
	{
		const i32* at = plan.bridges[b];
		(void)LayInstantBridge(at[4], at[0], at[1], at[2], at[3],
							   [&level](const SBridgePiece& piece)
							   {
								   const std::string name =
									   piece.version ? "SampleBridge" + std::to_string(piece.version) : "SampleBridge";
								   level.objectLines.push_back(
									   "bridge " + name + " " + std::to_string(piece.x) + ", " +
									   std::to_string(piece.y) + ", " + std::to_string(piece.heading) + ", " +
									   std::to_string(piece.deck) + ", " + std::to_string(piece.end));
							   });
	}
}

/**
 * Lays a money and a repair artefact beside each start, ten cells from it towards the middle of the map on either
 * side of the start's first resource field: where the player's first units stand and its army gathers.
 */
void LayArtefacts(const SMapPlan& plan, SLevelSample& level)
{
	for (i32 p = 0; p < plan.layout.players; ++p)
	{
		const i32 sx = plan.starts[p][0];
		const i32 sy = plan.starts[p][1];
		const i32 dx = sx < plan.size / 2 ? 1 : -1;
		const i32 dy = sy < plan.size / 2 ? 1 : -1;
		const auto lay = [&](i32 x, i32 y, const char* name) {
			level.objectLines.push_back(std::to_string(x) + ", " + std::to_string(y) + ", 0, 0, 0, 100, 0, 0, -1 " +
										name);
		};
		lay(sx + 10 * dx, sy + 2 * dy, "SampleMoneyArtefact");
		lay(sx + 2 * dx, sy + 10 * dy, "SampleRepairArtefact");
	}
}

/** Makes the map of @p plan on the game's grid with the editor's generators and reads it back. */
SLevelSample MakeMap(const SMapPlan& plan)
{
	const i32 seed = GameRandomSeed;
	SLevelSample level;
	level.name = plan.name;
	level.width = level.height = plan.size;
	level.border = plan.border;
	level.seaLevel = 2048;
	CLevelMap* map = new CLevelMap;
	if (!LoadSkirmishSet() || !map->InitEmptyLand(plan.size, plan.size, 0, 0))
	{
		delete map;
		ClearTerrainSet();
		return level;
	}
	map->borderWidth = plan.border;
	map->seaLevel = 2048;
	CurrentLevel = map;
	CurrentLevelRect = CCellRect{0, 0, plan.size, plan.size};
	SetGameRandomSeed(plan.seed);

	// The relief: three octaves of the editor's gradient noise, then the features placed on it.
	PerlinRelief(3, 420.0f, 0.5f, 1);
	FlattenStarts(plan);
	RaiseMesa(plan.layout);
	const SSkirmishLayout& l = plan.layout;
	DigLake(plan.size, l.lakeX0, l.lakeY0, l.lakeX1, l.lakeY1);
	DigChannel(plan.size, l.islandX0, l.islandY0, l.islandX1, l.islandY1);
	// The texturing by altitude, with cliffs painted rock and their feet scree, and the shores; then the level's
	// recompute chooses the tiles that fit.
	AddTextures();
	PaintShores(plan.size);
	AutoTexture = 1;
	(void)RecomputeTerrainRect(*map, 0, 0, plan.size, plan.size, 0);
	AutoTexture = 0;
	LayBridges(plan, level);

	const size_t cells = static_cast<size_t>(plan.size * plan.size);
	level.heights.resize(cells);
	level.corners.resize(cells);
	level.water.resize(cells);
	level.tunnels.assign(cells, NoTunnel);
	level.resources.assign(cells, 0);
	for (i32 y = 0; y < plan.size; ++y)
	{
		for (i32 x = 0; x < plan.size; ++x)
		{
			const size_t i = static_cast<size_t>(y * plan.size + x);
			level.heights[i] = TerrainHeights[CellIndex(x, y)];
			level.corners[i] = CornerKindLayer[CellIndex(x, y)];
			level.water[i] = static_cast<u16>(WaterLayer[CellIndex(x, y)] & WaterLevelMask);
		}
	}
	delete map;
	CurrentLevel = nullptr;
	CurrentLevelRect = CCellRect{0, 0, 0, 0};
	ClearAllRegions();
	ClearCellGrid();
	ClearTerrainSet();
	SetGameRandomSeed(seed);

	if (plan.waterTunnel[1] > 0)
	{
		const i32* t = plan.waterTunnel;
		FillLayer(level.tunnels, plan.size, t[0], t[2], t[1], t[2] + 2, 5);
		FillLayer(level.tunnels, plan.size, t[0], t[2] + 2, t[1], t[2] + 3, 65);
	}
	// A tunnel section under the mesa, from one side of it to the other, with rock closed to tunnels beside it.
	FillLayer(level.tunnels, plan.size, l.mesaX - l.mesaRadius - 3, l.mesaY, l.mesaX + l.mesaRadius + 3, l.mesaY + 2,
			  5);
	FillLayer(level.tunnels, plan.size, l.mesaX - l.mesaRadius - 3, l.mesaY + 2, l.mesaX + l.mesaRadius + 3,
			  l.mesaY + 3, 65);
	for (i32 p = 0; p < 2; ++p)
	{
		const i32* at = plan.tunnelEntrances[p];
		if (at[0] <= 0)
		{
			continue;
		}
		FillLayer(level.tunnels, plan.size, at[0] - TunnelStubReach, at[1] - TunnelStubReach,
				  at[0] + TunnelStubReach + 1, at[1] + TunnelStubReach + 1, 5);
		for (i32 layer = 0; layer < 2; ++layer)
		{
			level.objectLines.push_back(std::to_string(at[0]) + ", " + std::to_string(at[1]) + ", " +
										std::to_string(layer) + ", 0, " + std::to_string(p) +
										", 100, 0, 0, -1, -1, -1, -1, -1 SampleTunnelEntrance");
		}
	}
	for (i32 p = 0; p < l.players; ++p)
	{
		const i32 sx = plan.starts[p][0];
		const i32 sy = plan.starts[p][1];
		level.startPoints[p][0] = sx;
		level.startPoints[p][1] = sy;
		level.startPoints[p][2] = 1 | (plan.races[p] << 2);
		level.markPoints.push_back({static_cast<u32>(p + 1), sx, sy, 0, 0});
		// A field near the start, five cells towards the middle of the map: short hauls for container transporters.
		const i32 fx = sx + (sx < plan.size / 2 ? 5 : -9);
		const i32 fy = sy + (sy < plan.size / 2 ? 5 : -9);
		FillLayer(level.resources, plan.size, fx, fy, fx + 4, fy + 4, 150);
		// A second field behind the start, away from the middle, where the first attack comes last: a player who
		// lost the mine of the first field, or dug it out, mines on there.
		const i32 hy = sy < plan.size / 2 ? sy - 14 : sy + 11;
		FillLayer(level.resources, plan.size, sx - 1, hy, sx + 3, hy + 4, 150);
	}
	for (i32 c = 0; c < plan.contestedCount; ++c)
	{
		const i32* field = plan.contested[c];
		FillLayer(level.resources, plan.size, field[0], field[1], field[0] + field[2], field[1] + field[2],
				  static_cast<u8>(field[3]));
	}
	level.markPoints.push_back({WeatherAreaPoint, l.weatherX, l.weatherY, 0, l.weatherRadius});
	LayArtefacts(plan, level);
	return level;
}

SMapPlan HighlandsPlan()
{
	SMapPlan plan{};
	plan.name = "Highlands";
	plan.size = 128;
	plan.border = 8;
	plan.seed = 2027;
	plan.starts[0][0] = 28;
	plan.starts[0][1] = 100;
	plan.starts[1][0] = 100;
	plan.starts[1][1] = 28;
	plan.races[0] = 1;
	plan.races[1] = 2;
	SSkirmishLayout& l = plan.layout;
	l.players = 2;
	l.mesaX = 64;
	l.mesaY = 60;
	l.mesaRadius = 9;
	l.rampX = 64;
	l.rampY = 76;
	l.lakeX0 = 20;
	l.lakeY0 = 20;
	l.lakeX1 = 40;
	l.lakeY1 = 36;
	// The island in the south-east corner: the border closes its south and east sides.
	l.islandX0 = 106;
	l.islandY0 = 106;
	l.islandX1 = 122;
	l.islandY1 = 122;
	l.weatherX = 64;
	l.weatherY = 60;
	l.weatherRadius = 20;
	plan.contested[0][0] = 50;
	plan.contested[0][1] = 80;
	plan.contested[0][2] = 5;
	plan.contested[0][3] = 250;
	plan.contested[1][0] = 76;
	plan.contested[1][1] = 40;
	plan.contested[1][2] = 5;
	plan.contested[1][3] = 250;
	plan.contested[2][0] = 110;
	plan.contested[2][1] = 110;
	plan.contested[2][2] = 6;
	plan.contested[2][3] = 255;
	plan.contestedCount = 3;
	return plan;
}

/**
 * The two-player map across a river: a river of shallow water four cells wide runs from the north border to the south
 * one between the starts (the channel of an island that takes the whole western half); no bridge crosses it, and a
 * tunnel section with no way in runs under it in the north. Each base has a tunnel entrance with a stub of tunnel under
 * it; no tunnel joins the two stubs.
 */
SMapPlan RiversidePlan()
{
	SMapPlan plan{};
	plan.name = "Riverside";
	plan.size = 128;
	plan.border = 8;
	plan.seed = 4099;
	plan.starts[0][0] = 28;
	plan.starts[0][1] = 36;
	plan.starts[1][0] = 100;
	plan.starts[1][1] = 88;
	plan.races[0] = 1;
	plan.races[1] = 2;
	SSkirmishLayout& l = plan.layout;
	l.players = 2;
	l.mesaX = 96;
	l.mesaY = 28;
	l.mesaRadius = 8;
	l.rampX = 96;
	l.rampY = 44;
	l.lakeX0 = 16;
	l.lakeY0 = 92;
	l.lakeX1 = 26;
	l.lakeY1 = 100;
	// The river: the channel of an "island" that reaches past the north, west and south borders.
	l.islandX0 = -20;
	l.islandY0 = -20;
	l.islandX1 = 60;
	l.islandY1 = 150;
	l.weatherX = 64;
	l.weatherY = 64;
	l.weatherRadius = 20;
	// Rich fields on both banks, north and south of the middle of the river: the armies meet at the bridges their
	// builders lay while each side mines on.
	const i32 fields[4][4] = {{44, 40, 6, 255}, {44, 84, 6, 255}, {76, 36, 6, 255}, {76, 76, 6, 255}};
	std::memcpy(plan.contested, fields, sizeof fields);
	plan.contestedCount = 4;
	// No bridge is laid with the map: the first army to cross rides on a bridge its builders lay.
	plan.waterTunnel[0] = 50;
	plan.waterTunnel[1] = 76;
	plan.waterTunnel[2] = 30;
	// A tunnel entrance in each base, on the side towards the other start, each with a stub of tunnel under it; the
	// rock between the stubs, under the river, is the players' to dig.
	plan.tunnelEntrances[0][0] = 38;
	plan.tunnelEntrances[0][1] = 42;
	plan.tunnelEntrances[1][0] = 88;
	plan.tunnelEntrances[1][1] = 86;
	return plan;
}

SMapPlan CrossroadsPlan()
{
	SMapPlan plan{};
	plan.name = "Crossroads";
	plan.size = 160;
	plan.border = 8;
	plan.seed = 4711;
	const i32 starts[4][2] = {{28, 28}, {132, 132}, {132, 28}, {28, 132}};
	// The start points fix the sides: every side plays from the third player on.
	const i32 races[4] = {1, 2, 3, 1};
	for (i32 p = 0; p < 4; ++p)
	{
		plan.starts[p][0] = starts[p][0];
		plan.starts[p][1] = starts[p][1];
		plan.races[p] = races[p];
	}
	SSkirmishLayout& l = plan.layout;
	l.players = 4;
	l.mesaX = 80;
	l.mesaY = 76;
	l.mesaRadius = 11;
	l.rampX = 80;
	l.rampY = 96;
	l.lakeX0 = 14;
	l.lakeY0 = 66;
	l.lakeX1 = 34;
	l.lakeY1 = 92;
	// The island on the east edge: the border closes its east side.
	l.islandX0 = 140;
	l.islandY0 = 66;
	l.islandX1 = 154;
	l.islandY1 = 94;
	l.weatherX = 80;
	l.weatherY = 40;
	l.weatherRadius = 24;
	const i32 contested[4][4] = {{78, 44, 6, 250}, {78, 110, 6, 250}, {56, 78, 5, 220}, {142, 76, 6, 255}};
	std::memcpy(plan.contested, contested, sizeof(contested));
	plan.contestedCount = 4;
	return plan;
}

} // namespace

std::vector<u8> EncodeSkirmishTerrainSetBody()
{
	std::vector<u8> body;
	body.push_back(3); // summer
	for (const u16 code : TerrainTileCodes())
	{
		AppendU16(body, code);
	}
	AppendU16(body, 0xFFFF);
	const std::string texture = "Teren2";
	AppendU32(body, static_cast<u32>(texture.size()));
	body.insert(body.end(), texture.begin(), texture.end());
	for (const u32 colour : TerrainMinimapColours)
	{
		AppendU32(body, colour);
	}
	return body;
}

SLevelSample MakeHighlandsMap(SSkirmishLayout* layout)
{
	const SMapPlan plan = HighlandsPlan();
	if (layout)
	{
		*layout = plan.layout;
	}
	return MakeMap(plan);
}

SLevelSample MakeRiversideMap(SSkirmishLayout* layout)
{
	const SMapPlan plan = RiversidePlan();
	if (layout)
	{
		*layout = plan.layout;
	}
	return MakeMap(plan);
}

SLevelSample MakeCrossroadsMap(SSkirmishLayout* layout)
{
	const SMapPlan plan = CrossroadsPlan();
	if (layout)
	{
		*layout = plan.layout;
	}
	return MakeMap(plan);
}

void AddSkirmishMaps(CDataSet& data)
{
	SHeaderFields terrain;
	terrain.name = "TEREN2";
	terrain.value = TerrainSetType;
	terrain.hasGuid = true;
	terrain.guid = SkirmishTerrainSetGuid;
	data.WriteLoose("Terrains\\Teren2.dat", terrain, EncodeSkirmishTerrainSetBody(), true);
	data.WriteLoose("Terrains\\Teren2.tex", SHeaderFields{}, EncodeTerrainTileTexture(), false);
	WriteLevelFiles(data, MakeHighlandsMap(), SkirmishTerrainSetGuid, HighlandsLandGuid, HighlandsMissionGuid);
	WriteLevelFiles(data, MakeCrossroadsMap(), SkirmishTerrainSetGuid, CrossroadsLandGuid, CrossroadsMissionGuid);
	WriteLevelFiles(data, MakeRiversideMap(), SkirmishTerrainSetGuid, RiversideLandGuid, RiversideMissionGuid);
}
