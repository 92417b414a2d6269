#include "databuilder/LevelData.h"

#include "databuilder/DataSet.h"
#include "databuilder/TerrainLooks.h"

#include <algorithm>
#include <cstring>
#include <utility>

const std::vector<SLevelSampleDefinition> LevelSampleDefinitions = {
	// Units and buildings of the sample parameter file (side 1 "RIR_", side 2 "ED_").
	{"RIR_Tank0", 0xC00101, 0},
	{"ED_Tank0", 0xC00101, 0},
	{"RIR_Headquarters", 0x10101, 0},
	{"ED_Headquarters", 0x10101, 0},
	// Objects of every side: a teleport (building kind 16, linked to a teleport), a bridge segment and a rock.
	{"SampleTeleport", 0x10101, 16},
	{"SampleBridge", 0x201, 0},
	{"SampleRock", 0x201, 0},
	// A wall piece, a mine and the two artefacts, away from the ways between the start points.
	{"SampleWall0", 0x201, 0},
	{"SampleMine", 0x801, 0},
	{"SampleMoneyArtefact", 0x1020201, 0},
	{"SampleRepairArtefact", 0x1020201, 0},
};

const GUID SampleTerrainSetGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID SampleLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}};
const GUID SampleMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}};
const GUID TestLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04}};
const GUID TestMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05}};
const GUID CampaignBaseLandGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06}};
const GUID CampaignBaseMissionGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07}};

namespace
{
/** File types of the level files. */
constexpr u32 LandType = 0x0400444C;
constexpr u32 MissionType = 0x0700444D;
constexpr u32 TerrainSetType = 0x05004454;

void Append(std::vector<u8>& out, const void* data, size_t size)
{
	const u8* bytes = static_cast<const u8*>(data);
	out.insert(out.end(), bytes, bytes + size);
}
void AppendText(std::vector<u8>& out, const std::string& text)
{
	AppendU32(out, static_cast<u32>(text.size()));
	Append(out, text.data(), text.size());
}

/** A lake: the ground lowered to @p floor and a water surface at @p surface over the rectangle. */
void AddLake(SLevelSample& level, i32 x0, i32 y0, i32 x1, i32 y1, u16 floor, u16 surface)
{
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const size_t i = static_cast<size_t>(y * level.width + x);
			level.heights[i] = floor;
			level.water[i] = surface;
		}
	}
}

void Fill(std::vector<u8>& layer, const SLevelSample& level, i32 x0, i32 y0, i32 x1, i32 y1, u8 value)
{
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			layer[static_cast<size_t>(y * level.width + x)] = value;
		}
	}
}

void SetStart(SLevelSample& level, i32 player, i32 x, i32 y, i32 race)
{
	level.startPoints[player][0] = x;
	level.startPoints[player][1] = y;
	level.startPoints[player][2] = 1 | (race << 2);
}

/** Sets the corner kind of every vertex closer than @p radius to (@p cx, @p cy). */
void PaintDisc(SLevelSample& level, i32 cx, i32 cy, i32 radius, u8 kind)
{
	for (i32 y = std::max(0, cy - radius); y <= std::min(level.height - 1, cy + radius); ++y)
	{
		for (i32 x = std::max(0, cx - radius); x <= std::min(level.width - 1, cx + radius); ++x)
		{
			if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius)
			{
				level.corners[static_cast<size_t>(y * level.width + x)] = kind;
			}
		}
	}
}

/** The high ground: scree above @p scree, snow above @p snow (heights). */
void PaintHeights(SLevelSample& level, i32 scree, i32 snow)
{
	for (size_t i = 0; i < level.heights.size(); ++i)
	{
		const i32 h = level.heights[i];
		level.corners[i] = h > snow ? u8{eKindSnow} : (h > scree ? u8{eKindScree} : level.corners[i]);
	}
}

/** Wet shore sand on every vertex within two cells of a vertex under water. */
void PaintShores(SLevelSample& level)
{
	const auto wet = [&](i32 x, i32 y)
	{
		const size_t i = static_cast<size_t>(y * level.width + x);
		return level.water[i] > level.heights[i];
	};
	std::vector<u8> corners = level.corners;
	for (i32 y = 0; y < level.height; ++y)
	{
		for (i32 x = 0; x < level.width; ++x)
		{
			bool near = false;
			for (i32 dy = -2; dy <= 2 && !near; ++dy)
			{
				for (i32 dx = -2; dx <= 2 && !near; ++dx)
				{
					near = x + dx >= 0 && y + dy >= 0 && x + dx < level.width && y + dy < level.height &&
						   wet(x + dx, y + dy);
				}
			}
			if (near)
			{
				corners[static_cast<size_t>(y * level.width + x)] = eKindShore;
			}
		}
	}
	level.corners = corners;
}
} // namespace

/** An empty level of the given size: heights 2048, no tunnels, summer corners, no resources, no water. */
SLevelSample EmptyLevel(const std::string& name, i32 width, i32 height, i32 border)
{
	SLevelSample level;
	level.name = name;
	level.width = width;
	level.height = height;
	level.border = border;
	level.seaLevel = 1900;
	const size_t cells = static_cast<size_t>(width * height);
	level.heights.assign(cells, 2048);
	level.tunnels.assign(cells, 64);
	level.corners.assign(cells, 3);
	level.resources.assign(cells, 0);
	level.water.assign(cells, 0);
	return level;
}

/** Raises a round hill of @p radius and @p top height above the ground at (@p cx, @p cy). */
void AddHill(SLevelSample& level, i32 cx, i32 cy, i32 radius, i32 top)
{
	for (i32 y = 0; y < level.height; ++y)
	{
		for (i32 x = 0; x < level.width; ++x)
		{
			const i32 d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
			if (d2 < radius * radius)
			{
				u16& h = level.heights[static_cast<size_t>(y * level.width + x)];
				h = static_cast<u16>(h + top * (radius * radius - d2) / (radius * radius));
			}
		}
	}
}

SLevelSample MakeSampleLevel()
{
	SLevelSample level = EmptyLevel("Sample", 96, 96, 8);
	AddHill(level, 30, 28, 12, 900);
	AddHill(level, 64, 70, 10, 600);
	// A low hill beside the second start: its flanks are slopes that units climb and bases stand on, not rock.
	AddHill(level, 70, 24, 8, 500);
	AddLake(level, 40, 50, 56, 62, 1700, 1900);
	// The lake's outlet, where the bridge crosses.
	AddLake(level, 56, 54, 62, 58, 1800, 1900);
	// The ground: grass with meadows, snow and scree on the high hill tops, a rock outcrop, sand dunes in the
	// south-east, wet sand round the lake and soil (built ground) in the yards of both bases. The patches lie apart,
	// so that no cell has corners of three kinds, which no tile of the set fits.
	Fill(level.corners, level, 0, 0, level.width, level.height, eKindGrass);
	PaintDisc(level, 40, 80, 6, eKindMeadow);
	PaintDisc(level, 60, 30, 5, eKindMeadow);
	PaintDisc(level, 30, 55, 5, eKindMeadow);
	PaintHeights(level, 2448, 2648);
	Fill(level.corners, level, 47, 33, 51, 37, eKindRock);
	PaintDisc(level, 82, 50, 6, eKindSand);
	PaintShores(level);
	PaintDisc(level, 18, 80, 7, eKindSoil);
	PaintDisc(level, 80, 15, 7, eKindSoil);
	// Buildings stand on built ground (soil), as a level saved with them holds it.
	for (const auto& [x, y] : {std::pair{12, 80}, std::pair{22, 80}, std::pair{26, 84}, std::pair{84, 12}})
	{
		Fill(level.corners, level, x, y, x + 3, y + 3, eKindSoil);
	}
	// A tunnel section on level 1 under the western hill, and rock closed to tunnels beside it. No way leads into it,
	// so it holds scenery only: a unit of a player there would keep that player in the game for good.
	Fill(level.tunnels, level, 20, 40, 36, 42, 5);
	Fill(level.tunnels, level, 20, 42, 36, 43, 65);
	Fill(level.resources, level, 14, 14, 20, 20, 200);
	Fill(level.resources, level, 76, 76, 82, 82, 120);
	// A field near each start point, for the first miners of a skirmish.
	Fill(level.resources, level, 22, 70, 26, 74, 150);
	Fill(level.resources, level, 82, 22, 86, 26, 150);
	SetStart(level, 0, 16, 78, 1);
	SetStart(level, 1, 80, 16, 2);
	level.markPoints = {{1, 16, 78, 0, 0}, {2, 80, 16, 0, 7}, {17, 28, 41, 1, 0}, {40, 48, 56, 0, 4095}};
	level.objectLines = {
		"16, 76, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0 # RIR_Cannon0",
		"18, 76, 0, 64, 0, 80, 2, 0, -1 RIR_Tank0 # RIR_Cannon0",
		"12, 80, 0, 0, 0, 100, 0, 0, -1, -1, -1, -1, -1 RIR_Headquarters",
		"22, 80, 0, 0, 0, 100, 0, 0, -1, 26, 84, -1, -1 SampleTeleport",
		"26, 84, 0, 0, 0, 100, 0, 0, -1, 22, 80, -1, -1 SampleTeleport",
		"74, 14, 0, 128, 1, 100, 0, 0, -1 ED_Tank0 # ED_Cannon0",
		"74, 16, 0, 128, 1, 100, 1, 10, -1 ED_Tank0 # ED_Cannon0",
		"84, 12, 0, 0, 1, 100, 0, 0, -1, -1, -1, -1, -1 ED_Headquarters",
		"28, 41, 1, 0, 0, 100, 0, 0, -1 SampleRock",
		"bridge SampleBridge 58, 56, 64, 1900, 10",
		"50, 30, 0, 0, 0, 100, 0, 0, -1 SampleRock",
		"80, 86, 0, 0, 0, 100, 0, 0, -1 SampleWall0",
		"81, 86, 0, 0, 0, 100, 0, 0, -1 SampleWall0",
		"82, 86, 0, 0, 0, 100, 0, 0, -1 SampleWall0",
		"82, 87, 0, 0, 0, 100, 0, 0, -1 SampleWall0",
		"86, 86, 0, 0, 1, 100, 0, 0, -1 SampleMine",
		"10, 46, 0, 0, 0, 100, 0, 0, -1 SampleMoneyArtefact",
		"10, 48, 0, 0, 0, 100, 0, 0, -1 SampleRepairArtefact",
	};
	return level;
}

SLevelSample MakeTestLevel()
{
	SLevelSample level = EmptyLevel("TestLevel", 32, 32, 2);
	AddHill(level, 10, 10, 5, 700);
	AddLake(level, 20, 20, 26, 26, 1800, 1950);
	Fill(level.tunnels, level, 6, 24, 12, 25, 3);
	Fill(level.resources, level, 24, 6, 27, 9, 150);
	SetStart(level, 0, 5, 5, 1);
	SetStart(level, 1, 26, 26, 2);
	level.markPoints = {{5, 4, 4, 0, 1}};
	level.objectLines = {
		"5, 6, 0, 0, 0, 100, 0, 0, -1 RIR_Tank0 # RIR_Cannon0",
		"26, 27, 0, 0, 1, 100, 0, 0, -1 ED_Tank0 # ED_Cannon0",
	};
	return level;
}

SLevelSample MakeCampaignBaseLevel()
{
	// Further level slots take levels of 64 x 80 cells.
	SLevelSample level = EmptyLevel("SampleBase", 64, 80, 4);
	AddHill(level, 20, 30, 6, 500);
	Fill(level.corners, level, 0, 0, level.width, level.height, eKindGrass);
	SetStart(level, 0, 10, 10, 1);
	SetStart(level, 1, 50, 70, 2);
	return level;
}

std::vector<u8> EncodeLandBody(const SLevelSample& level, const GUID& terrainSet)
{
	std::vector<u8> body;
	AppendU32(body, static_cast<u32>(level.width));
	AppendU32(body, static_cast<u32>(level.height));
	AppendU32(body, static_cast<u32>(level.border));
	AppendText(body, level.name);
	Append(body, &terrainSet, 16);
	Append(body, level.heights.data(), level.heights.size() * 2);
	Append(body, level.tunnels.data(), level.tunnels.size());
	Append(body, level.corners.data(), level.corners.size());
	Append(body, level.resources.data(), level.resources.size());
	AppendU32(body, level.seaLevel);
	Append(body, level.water.data(), level.water.size() * 2);
	return body;
}

std::vector<u8> EncodeMissionBody(const SLevelSample& level, const GUID& land)
{
	std::vector<u8> body;
	AppendText(body, level.name);
	Append(body, &land, 16);
	body.push_back(0); // land kind: normal
	u32 total = 0;
	for (const u8 resource : level.resources)
	{
		total += resource;
	}
	AppendU32(body, total);
	AppendU16(body, static_cast<u16>(level.width));
	AppendU16(body, static_cast<u16>(level.height));
	AppendU32(body, 1); // size known
	for (const auto& point : level.startPoints)
	{
		AppendU32(body, static_cast<u32>(point[2]));
		body.push_back(static_cast<u8>(point[0]));
		body.push_back(static_cast<u8>(point[1]));
	}
	AppendU16(body, 0); // the land is its land file
	AppendU16(body, static_cast<u16>(level.markPoints.size()));
	for (const SLevelSample::SPoint& point : level.markPoints)
	{
		AppendU32(body, point.id);
		AppendU32(body, static_cast<u32>(point.x) | (static_cast<u32>(point.y) << 8) |
							(static_cast<u32>(point.level) << 16) | (static_cast<u32>(point.value) << 17));
	}
	for (const std::string& line : level.objectLines)
	{
		AppendText(body, line);
	}
	AppendU32(body, 0);
	return body;
}

std::vector<u8> EncodeTerrainSetBody()
{
	return EncodeTerrainSetBody(3, "Teren1", TerrainMinimapColours); // summer
}

std::vector<u8> EncodeTerrainSetBody(u8 kind, const std::string& texture, const u32 (&colours)[8])
{
	std::vector<u8> body;
	body.push_back(kind);
	for (const u16 code : TerrainTileCodes())
	{
		AppendU16(body, code);
	}
	AppendU16(body, 0xFFFF);
	AppendText(body, texture);
	Append(body, colours, sizeof(colours));
	return body;
}

const GUID DesertTerrainSetGuid = {0x6B1E0A10, 0x3C2D, 0x4E5F, {0x80, 0x24, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01}};

void AddSurfaceTerrainSets(CDataSet& data)
{
	// The set number n names "TERENn" and its files; its terrain kind is n - 1. The GUIDs differ in their seventh
	// byte, the set number.
	const struct
	{
		i32 number;
		ETerrainLook look;
	} sets[] = {{3, ETerrainLook::eSpring},
				{4, ETerrainLook::eSummer},
				{5, ETerrainLook::eDesert},
				{6, ETerrainLook::eVolcanic},
				{7, ETerrainLook::eLavaPits}};
	for (const auto& set : sets)
	{
		const std::string digit = std::to_string(set.number);
		SHeaderFields terrain;
		terrain.name = "TEREN" + digit;
		terrain.value = TerrainSetType;
		terrain.hasGuid = true;
		terrain.guid = DesertTerrainSetGuid;
		terrain.guid.Data4[6] = static_cast<u8>(set.number);
		data.WriteLoose(
			"Terrains\\Teren" + digit + ".dat", terrain,
			EncodeTerrainSetBody(static_cast<u8>(set.number - 1), "Teren" + digit, TerrainLookMinimapColours(set.look)),
			true);
		data.WriteLoose("Terrains\\Teren" + digit + ".tex", SHeaderFields{}, EncodeTerrainTileTexture(set.look), false);
	}
}

void AddLevelSamples(CDataSet& data)
{
	SHeaderFields terrain;
	terrain.name = "TEREN1";
	terrain.value = TerrainSetType;
	terrain.hasGuid = true;
	terrain.guid = SampleTerrainSetGuid;
	data.WriteLoose("Terrains\\Teren1.dat", terrain, EncodeTerrainSetBody(), true);
	data.WriteLoose("Terrains\\Teren1.tex", SHeaderFields{}, EncodeTerrainTileTexture(), false);

	const struct
	{
		SLevelSample level;
		GUID land;
		GUID mission;
	} levels[] = {{MakeSampleLevel(), SampleLandGuid, SampleMissionGuid},
				  {MakeTestLevel(), TestLandGuid, TestMissionGuid}};
	for (const auto& entry : levels)
	{
		WriteLevelFiles(data, entry.level, SampleTerrainSetGuid, entry.land, entry.mission);
	}
}

void WriteLevelFiles(CDataSet& data, const SLevelSample& level, const GUID& terrainSet, const GUID& landGuid,
					 const GUID& missionGuid)
{
	SHeaderFields land;
	land.name = level.name;
	land.value = LandType;
	land.hasGuid = true;
	land.guid = landGuid;
	data.WriteLoose("Levels\\" + level.name + ".lnd", land, EncodeLandBody(level, terrainSet), true);
	SHeaderFields mission = land;
	mission.value = MissionType;
	mission.guid = missionGuid;
	data.WriteLoose("Levels\\" + level.name + ".mis", mission, EncodeMissionBody(level, landGuid), true);
}

void AddCampaignBaseLevel(CDataSet& data)
{
	WriteLevelFiles(data, MakeCampaignBaseLevel(), SampleTerrainSetGuid, CampaignBaseLandGuid, CampaignBaseMissionGuid);
}
