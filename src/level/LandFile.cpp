// Land files: loading, creating and saving the land of a level.

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/GameTick.h"
#include "base/StoredValues.h"
#include "base/Stream.h"
#include "level/LandRows.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"

namespace
{
/** 1 when (@p x0, @p y0, @p width, @p height) is a rectangle of multiples of 16 inside the grid. */
bool IsValidLandRect(i32 width, i32 height, i32 x0, i32 y0)
{
	return width > 0 && height > 0 && width <= GridSize && height <= GridSize &&
		   IsValidLevelRect(x0, y0, x0 + width, y0 + height);
}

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
	// A GUID counts as known when a file name can be found for it.
	CCountedString name;
	LevelFileBaseName(name, guid);
	return !name.IsEmpty();
}
/**
 * Opens the land file "Levels\<name>.lnd" of @p map for the save-game land part, checks its type and that its size
 * is the level's, and reads its rows into @p rows. 1 when whole.
 */
i32 ReadLandFileRows(const CLevelMap& map, const char* landName, CLandRows& rows)
{
	CCountedString fileName;
	CFileInfo info;
	CFileSystem* fileSystem = GetFileSystem();
	CDataFile file;
	// The order matters: the name is built first, and `FindFile` fills the `info` whose value
	// `ReadLandHead` needs below to tell the file's type.
	if (!MakeLevelFileName(fileName, eLandFile, landName) || !fileSystem ||
		!fileSystem->FindFile(fileName.Text(), &info) || !file.Open(fileName.Text(), CStream::eModeRead))
	{
		ReportLevelError("Land file \"%s\" not found", landName ? landName : "");
		return 0;
	}
	i32 width = 0;
	i32 height = 0;
	const u32 type = ReadLandHead(file, info.value, width, height);
	// The differences only fit a land of the level's own size.
	if (!type || width != rows.width || height != rows.height || width != map.x1 - map.x0 || height != map.y1 - map.y0)
	{
		ReportLevelError("Land file \"%s\" refused: it is not of the level's size", landName);
		return 0;
	}
	// Border, level name and terrain set are read only to get past them to the rows. Type 3 stores
	// the set as a name and the others as a GUID, so the wrong choice would start the rows at a
	// wrong place.
	u32 border = 0;
	CCountedString skipped;
	GUID terrain = {};
	file.Read(&border, 4);
	ReadCountedString(file, skipped);
	if ((type >> 24) == 3)
	{
		ReadCountedString(file, skipped);
	}
	else
	{
		ReadGuid(terrain, file);
	}
	return file.status == 0 && rows.Read(file) ? 1 : 0;
}

/** Copies @p rows into the land grids over @p map's rectangle (the sea level is not the land's to take). */
void CommitLandRows(const CLevelMap& map, const CLandRows& rows)
{
	// The rows must have the size of the map's rectangle, and x0 and y0 must already be set, since
	// they place the rows in the grids.
	for (i32 row = 0; row < rows.height; ++row)
	{
		for (i32 column = 0; column < rows.width; ++column)
		{
			const i32 index = CellIndex(map.x0 + column, map.y0 + row);
			// Rows lie one after another: at width 64, row 2 and column 5 give 133.
			const size_t from = static_cast<size_t>(row * rows.width + column);
			TerrainHeights[index] = rows.heights[from];
			GroundHeights[index] = rows.heights[from];
			TunnelLayer[index] = rows.tunnels[from];
			// The second plane, `GridCellCount` entries on, starts as rock everywhere; a cell-grid
			// rebuild with reset opens the cells whose tunnel value is below `NoTunnel`.
			GroundHeights[GridCellCount + index] = TunnelRockHeight;
			CornerKindLayer[index] = rows.corners[from];
			ResourceLayer[index] = rows.resources[from];
			WaterLayer[index] = rows.water[from];
		}
	}
}
} // namespace

i32 CLandRows::Read(CStream& stream)
{
	// Heights and water take two bytes a cell, the other layers one. A land of 64 x 64 has 4096
	// cells and so 8192 + 3 * 4096 + 4 + 8192 = 28676 bytes. After a failure the arrays may be
	// partly filled and must be thrown away.
	const u32 cells = static_cast<u32>(Cells());
	stream.Read(heights.get(), cells * 2).Read(tunnels.get(), cells).Read(corners.get(), cells);
	stream.Read(resources.get(), cells).Read(&seaLevel, 4).Read(water.get(), cells * 2);
	return stream.status == 0 ? 1 : 0;
}

u32 ReadLandHead(CStream& stream, u32 headerValue, i32& width, i32& height)
{
	const u32 type = ReadLevelFileType(stream, headerValue, eLandFileType, eLandFileTypeOld);
	if (!type)
	{
		ReportLevelError("Land file refused: unknown type");
		return 0;
	}
	// Read unsigned, so a negative size in the file turns into a huge one and fails the test. Zero
	// passes here, but `LoadLand` refuses it because no border is below 0 / 2.
	u32 w = 0;
	u32 h = 0;
	stream.Read(&w, 4).Read(&h, 4);
	if (stream.status != 0 || w > GridSize || h > GridSize)
	{
		ReportLevelError("Land file refused: size %u x %u", w, h);
		return 0;
	}
	// The caller's width and height are written only once the head is accepted.
	width = static_cast<i32>(w);
	height = static_cast<i32>(h);
	return type;
}

// Continues where `ReadLandHead` stopped: the stream must stand just behind the size, and width,
// height and type are the values it gave.
i32 CLevelMap::LoadLand(CStream& stream, const GUID& expectedGuid, i32 width, i32 height, u32 landType, i32 ox, i32 oy,
						i32 slot)
{
	// Everything is checked and read before the level or the grids change: a refused land leaves them as they were.
	u32 border = 0;
	stream.Read(&border, 4);
	// The border must be below half of each side, so some inner land remains: a land 64 cells wide
	// allows at most 31.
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
		// The name comes from the file and is used to look up another file, so it is checked
		// first. An unknown name does not fall back to the default set, as an unknown GUID does
		// below.
		if (stream.status != 0 || !IsSafeLevelName(terrainName))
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
	// Tested after the fallback: a GUID cut short may just have been replaced by the default set,
	// and that must not hide the failed read.
	if (stream.status != 0)
	{
		ReportLevelError("Land file refused: cut short");
		return 0;
	}
	// Once the size is known, the level is tied to one land, and both size and GUID must agree.
	// Without the flag any land that passes the other checks is taken.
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
	// The loading dialog shows the level's name and weights the stages of this land (slots 0 and 1 only).
	if (LoadingDialogHooks.step)
	{
		CCountedString shown;
		(void)GetTranslationCallback()(shown, levelName.Text());
		LoadingDialogHooks.step(shown.Text());
	}
	if ((slot == 0 || slot == 1) && LoadingDialogHooks.planLevel)
	{
		LoadingDialogHooks.planLevel(terrainGuid, slot);
	}
	// The rows are allocated only after the rectangle has been checked, which bounds their size.
	CLandRows rows(width, height);
	if (!rows.Read(stream))
	{
		ReportLevelError("Land file refused: cut short");
		return 0;
	}
	// The last step that can refuse the land; what follows stores values that are already
	// complete.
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
	// The rectangle is set before the commit, which places the rows by x0 and y0.
	x0 = ox;
	y0 = oy;
	x1 = ox + width;
	y1 = oy + height;
	CommitLandRows(*this, rows);
	// The commit leaves the sea level alone, so it is taken over here.
	seaLevel = static_cast<i32>(rows.seaLevel);
	landNotSaved = 0;
	if (LoadingDialogHooks.advance)
	{
		LoadingDialogHooks.advance(2);
	}
	return 1;
}

// Lays flat, dry land without tunnels or resources over the rectangle. The border width, the sea
// level and the level's name keep their values.
i32 CLevelMap::InitEmptyLand(i32 width, i32 height, i32 ox, i32 oy)
{
	if (!IsValidLandRect(width, height, ox, oy))
	{
		return 0;
	}
	// A terrain set already in use stays; the default is loaded only when there is none.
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
	// No land file holds this land yet; a successful `SaveLand` clears the mark.
	landNotSaved = 1;
	return 1;
}

// Writes the fields in the order in which `ReadLandHead` and `LoadLand` take them back, so a
// change here needs the same change there. The terrain set is written as a GUID, never as a name.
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
		// A whole row goes out in one write, which relies on the cells of a row lying side by side
		// in the grid. Each layer is a block of its own, hence a loop for each.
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
	// The sea level stands between resources and water, as `CLandRows::Read` expects.
	stream.Write(&seaLevel, 4);
	for (i32 y = y0; y < y1; ++y)
	{
		stream.Write(&WaterLayer[CellIndex(x0, y)], width * 2);
	}
	return stream.status == 0 ? 1 : 0;
}

i32 CLevelMap::SaveLand(const char* landName, const GUID& guid, u32 version)
{
	// A version with a high half keeps that half and gets the fixed low half: 0x00050000 becomes
	// 0x0005444C. The low bits are zero before the xor, so it simply sets them. Any smaller
	// version means the current type.
	const u32 type = (version >> 16) != 0 ? ((version & 0xFFFF0000u) ^ 0x444Cu) : eLandFileType;
	CCountedString fileName;
	if (!MakeLevelFileName(fileName, eLandFile, landName))
	{
		ReportLevelError("Land not saved: \"%s\" is not a file name", landName ? landName : "");
		return 0;
	}
	GUID fileGuid = guid;
	// A null GUID asks for a new one; any other is kept, so a land can be saved again under its
	// identity.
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
	// Closing can fail as well, and then the level still counts as not saved.
	if (!WriteLandBody(file) || !file.Close())
	{
		return 0;
	}
	// The description takes the GUID registered under the file's name, so that the size and GUID
	// test in `LoadLand` has the saved land to compare with.
	FindLevelFileGuid(eLandFile, landName, description.landGuid);
	landNotSaved = 0;
	return 1;
}

// Stores the land as differences from its land file. That file is read first, so when it is
// missing or of another size nothing has been written. The same file must be there when
// `ReadLandChanges` runs.
i32 CLevelMap::WriteLandChanges(CStream& stream, const char* landName) const
{
	CLandRows base(x1 - x0, y1 - y0);
	if (!ReadLandFileRows(*this, landName, base))
	{
		return 0;
	}
	const i32 width = base.width;
	// Visits the cells row by row and hands over both the index in the grids and the one in the
	// rows.
	auto each = [&](auto write)
	{
		for (i32 row = 0; row < base.height; ++row)
		{
			for (i32 column = 0; column < width; ++column)
			{
				write(CellIndex(x0 + column, y0 + row), static_cast<size_t>(row * width + column));
			}
		}
	};
	each(
		[&](i32 at, size_t from)
		{
			// The difference wraps in 16 bits and the reader's sum wraps back: from 1000 to 990 it
			// is 65526, and 1000 + 65526 gives 990 again. The byte layers do the same in 8 bits.
			const u16 change = static_cast<u16>(TerrainHeights[at] - base.heights[from]);
			stream.Write(&change, 2);
		});
	each([&](i32 at, size_t from) { stream.WriteByte(static_cast<u8>(TunnelLayer[at] - base.tunnels[from])); });
	each([&](i32 at, size_t from) { stream.WriteByte(static_cast<u8>(CornerKindLayer[at] - base.corners[from])); });
	each(
		[&](i32 at, size_t from)
		{
			const u16 change = static_cast<u16>(WaterLayer[at] - base.water[from]);
			stream.Write(&change, 2);
		});
	// Resources are stored whole, not as differences, and come after the water, unlike in a land
	// file.
	each([&](i32 at, size_t) { stream.WriteByte(ResourceLayer[at]); });
	return stream.status == 0 ? 1 : 0;
}

// Puts the land file's own rows back without any differences. The level's rectangle must already
// be set, because it gives the size the file has to match.
i32 CLevelMap::ReadSavedLandBase(const char* landName)
{
	CLandRows base(x1 - x0, y1 - y0);
	if (!ReadLandFileRows(*this, landName, base))
	{
		return 0;
	}
	CommitLandRows(*this, base);
	return 1;
}

i32 CLevelMap::ReadLandChanges(CStream& stream, const char* landName)
{
	CLandRows land(x1 - x0, y1 - y0);
	if (!ReadLandFileRows(*this, landName, land))
	{
		return 0;
	}
	// The differences are read whole before any is added: a save game cut short changes no grid.
	CLandRows changes(land.width, land.height);
	const u32 cells = static_cast<u32>(land.Cells());
	// The order is that of `WriteLandChanges`, with water before resources and no sea level, so
	// `CLandRows::Read` does not fit here.
	stream.Read(changes.heights.get(), cells * 2).Read(changes.tunnels.get(), cells);
	stream.Read(changes.corners.get(), cells).Read(changes.water.get(), cells * 2);
	stream.Read(changes.resources.get(), cells);
	if (stream.status != 0)
	{
		ReportLevelError("Save game refused: its land changes are cut short");
		return 0;
	}
	for (size_t i = 0; i < land.Cells(); ++i)
	{
		land.heights[i] = static_cast<u16>(land.heights[i] + changes.heights[i]);
		land.tunnels[i] = static_cast<u8>(land.tunnels[i] + changes.tunnels[i]);
		land.corners[i] = static_cast<u8>(land.corners[i] + changes.corners[i]);
		land.water[i] = static_cast<u16>(land.water[i] + changes.water[i]);
		// The stored resources are the values themselves and replace those of the file.
		land.resources[i] = changes.resources[i];
	}
	CommitLandRows(*this, land);
	return 1;
}
