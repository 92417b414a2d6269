// Land files: loading, creating and saving the land of a level.

#include "app/GameThread.h"
#include "base/DataFile.h"
#include "base/StoredValues.h"
#include "base/Stream.h"
#include "level/CellGrid.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"

#include <cstring>
#include <memory>

namespace
{
/** 1 when (@p x0, @p y0, @p width, @p height) is a rectangle of multiples of 16 inside the grid. */
bool IsValidLandRect(i64 width, i64 height, i64 x0, i64 y0)
{
	return width > 0 && height > 0 && x0 >= 0 && y0 >= 0 && x0 + width <= GridSize && y0 + height <= GridSize &&
		   width % 16 == 0 && height % 16 == 0 && x0 % 16 == 0 && y0 % 16 == 0;
}

/** The rows of a land body, read before anything of the level changes. */
struct CLandRows
{
	explicit CLandRows(i32 cells)
		: heights(new u16[cells]), tunnels(new u8[cells]), corners(new u8[cells]), resources(new u8[cells]),
		  water(new u16[cells])
	{
	}
	std::unique_ptr<u16[]> heights;
	std::unique_ptr<u8[]> tunnels;
	std::unique_ptr<u8[]> corners;
	std::unique_ptr<u8[]> resources;
	std::unique_ptr<u16[]> water;
	u32 seaLevel = 0;
};

/** The terrain-set GUID of the default set "Terrains\Teren1.dat" (null when it is missing). */
GUID DefaultTerrainSetGuid()
{
	GUID guid;
	FindLevelFileGuid(eTerrainSetFile, "Teren1", guid);
	return guid;
}

/** GUID of the file registered under @p guid: 1 when the file system knows it. */
bool IsKnownGuid(const GUID& guid)
{
	CCountedString name;
	LevelFileBaseName(name, guid);
	return !name.IsEmpty();
}
} // namespace

u32 ReadLandHead(CStream& stream, u32 headerValue, i32& width, i32& height)
{
	const u32 type = ReadLevelFileType(stream, headerValue, eLandFileType, eLandFileTypeOld);
	if (!type)
	{
		ReportLevelError("Land file refused: unknown type");
		return 0;
	}
	u32 w = 0;
	u32 h = 0;
	stream.Read(&w, 4).Read(&h, 4);
	if (stream.status != 0 || w > GridSize || h > GridSize)
	{
		ReportLevelError("Land file refused: size %u x %u", w, h);
		return 0;
	}
	width = static_cast<i32>(w);
	height = static_cast<i32>(h);
	return type;
}

i32 CLevelMap::LoadLand(CStream& stream, const GUID& expectedGuid, i32 width, i32 height, u32 landType, i32 ox, i32 oy,
						i32 slot)
{
	(void)slot;
	// Everything is checked and read before the level or the grids change: a refused land leaves them as they were.
	u32 border = 0;
	stream.Read(&border, 4);
	if (stream.status != 0 || border >= static_cast<u32>(width / 2) || border >= static_cast<u32>(height / 2))
	{
		ReportLevelError("Land file refused: border %u", border);
		return 0;
	}
	CCountedString levelName;
	ReadCountedString(stream, levelName);
	GUID terrainGuid = {};
	if ((landType >> 24) == 3)
	{
		CCountedString terrainName;
		ReadCountedString(stream, terrainName);
		if (stream.status != 0 || !IsSafeLevelName(terrainName.Text()))
		{
			ReportLevelError("Land file refused: terrain set name");
			return 0;
		}
		FindLevelFileGuid(eTerrainSetFile, terrainName.Text(), terrainGuid);
	}
	else
	{
		ReadGuid(terrainGuid, stream);
		if (!IsKnownGuid(terrainGuid))
		{
			terrainGuid = DefaultTerrainSetGuid();
		}
	}
	if (stream.status != 0)
	{
		ReportLevelError("Land file refused: cut short");
		return 0;
	}
	if ((description.flags & CLevelDescription::eSizeKnown) &&
		(width != description.width || height != description.height || !(expectedGuid == description.landGuid)))
	{
		ReportLevelError("Land file refused: it is not the land the level names");
		return 0;
	}
	if (!IsValidLandRect(width, height, ox, oy))
	{
		ReportLevelError("Land file refused: rectangle %d, %d, %d x %d", ox, oy, width, height);
		return 0;
	}
	const i32 cells = width * height;
	CLandRows rows(cells);
	stream.Read(rows.heights.get(), static_cast<u32>(cells) * 2);
	stream.Read(rows.tunnels.get(), static_cast<u32>(cells));
	stream.Read(rows.corners.get(), static_cast<u32>(cells));
	stream.Read(rows.resources.get(), static_cast<u32>(cells));
	stream.Read(&rows.seaLevel, 4);
	stream.Read(rows.water.get(), static_cast<u32>(cells) * 2);
	if (stream.status != 0)
	{
		ReportLevelError("Land file refused: cut short");
		return 0;
	}
	if (!LoadTerrainSet(terrainGuid))
	{
		ReportLevelError("Land file refused: its terrain set cannot be loaded");
		return 0;
	}

	borderWidth = static_cast<i32>(border);
	name = levelName;
	description.width = static_cast<u16>(width);
	description.height = static_cast<u16>(height);
	description.flags |= CLevelDescription::eSizeKnown;
	temperature = GetDayPhaseTemperature(GameTickCounter);
	x0 = ox;
	y0 = oy;
	x1 = ox + width;
	y1 = oy + height;
	for (i32 row = 0; row < height; ++row)
	{
		const i32 at = CellIndex(x0, y0 + row);
		const i32 from = row * width;
		std::memcpy(&TerrainHeights[at], &rows.heights[from], static_cast<size_t>(width) * 2);
		std::memcpy(&GroundHeights[at], &rows.heights[from], static_cast<size_t>(width) * 2);
		std::memcpy(&TunnelLayer[at], &rows.tunnels[from], static_cast<size_t>(width));
		std::memcpy(&CornerKindLayer[at], &rows.corners[from], static_cast<size_t>(width));
		std::memcpy(&ResourceLayer[at], &rows.resources[from], static_cast<size_t>(width));
		std::memcpy(&WaterLayer[at], &rows.water[from], static_cast<size_t>(width) * 2);
		for (i32 x = 0; x < width; ++x)
		{
			GroundHeights[GridCellCount + at + x] = TunnelRockHeight;
		}
	}
	seaLevel = static_cast<i32>(rows.seaLevel);
	landNotSaved = 0;
	return 1;
}

i32 CLevelMap::InitEmptyLand(i32 width, i32 height, i32 ox, i32 oy)
{
	if (!IsValidLandRect(width, height, ox, oy))
	{
		return 0;
	}
	if (IsNullGuid(CurrentTerrainSetGuid) && !LoadTerrainSet(DefaultTerrainSetGuid()))
	{
		ReportLevelError("No terrain set: Terrains\\TEREN1.dat cannot be loaded");
		return 0;
	}
	x0 = ox;
	y0 = oy;
	x1 = ox + width;
	y1 = oy + height;
	description.width = static_cast<u16>(width);
	description.height = static_cast<u16>(height);
	description.flags |= CLevelDescription::eSizeKnown;
	temperature = GetDayPhaseTemperature(GameTickCounter);
	for (i32 y = y0; y < y1; ++y)
	{
		for (i32 x = x0; x < x1; ++x)
		{
			const i32 index = CellIndex(x, y);
			WaterLayer[index] = 0;
			TunnelLayer[index] = NoTunnel;
			TerrainHeights[index] = DefaultTerrainHeight;
			GroundHeights[index] = DefaultTerrainHeight;
			GroundHeights[GridCellCount + index] = TunnelRockHeight;
			CornerKindLayer[index] = DefaultCornerKind;
			ResourceLayer[index] = 0;
		}
	}
	landNotSaved = 1;
	return 1;
}

i32 CLevelMap::WriteLandBody(CStream& stream) const
{
	const u32 width = static_cast<u32>(x1 - x0);
	const u32 height = static_cast<u32>(y1 - y0);
	const u32 border = static_cast<u32>(borderWidth);
	stream.Write(&width, 4).Write(&height, 4).Write(&border, 4);
	WriteCountedString(stream, name);
	WriteGuid(CurrentTerrainSetGuid, stream);
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&TerrainHeights[CellIndex(x0, y)], width * 2);
	}
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&TunnelLayer[CellIndex(x0, y)], width);
	}
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&CornerKindLayer[CellIndex(x0, y)], width);
	}
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&ResourceLayer[CellIndex(x0, y)], width);
	}
	stream.Write(&seaLevel, 4);
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&WaterLayer[CellIndex(x0, y)], width * 2);
	}
	return stream.status == 0 ? 1 : 0;
}

i32 CLevelMap::SaveLand(const char* landName, const GUID& guid, u32 version)
{
	const u32 type = (version >> 16) != 0 ? ((version & 0xFFFF0000u) ^ 0x444Cu) : eLandFileType;
	CCountedString fileName;
	if (!MakeLevelFileName(fileName, eLandFile, landName))
	{
		ReportLevelError("Land not saved: \"%s\" is not a file name", landName ? landName : "");
		return 0;
	}
	GUID fileGuid = guid;
	if (IsNullGuid(fileGuid) && !CreateLevelGuid(fileGuid))
	{
		return 0;
	}
	CDataFile file(fileName.Text(), CStream::eModeWrite | (6u << CStream::eModeLevelShift));
	if (file.status != 0)
	{
		return 0;
	}
	file.WriteHeader(&fileGuid, landName, type, 1);
	if (!WriteLandBody(file) || !file.Close())
	{
		return 0;
	}
	FindLevelFileGuid(eLandFile, landName, description.landGuid);
	landNotSaved = 0;
	return 1;
}
