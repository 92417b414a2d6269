#include "level/TerrainSet.h"

#include "base/DataFile.h"
#include "base/DynArray.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"

u8 TerrainKind = 0;
u32 TerrainColours[8] = {};
GUID CurrentTerrainSetGuid = {};
CCountedString TerrainSetName;
CCountedString TerrainTextureName;
i32 (*TerrainTextureLoader)(const char* path) = nullptr;

namespace
{
/** Buckets of the tile table. */
constexpr i32 TileBuckets = 113;

/** One tile of the table: the canonical corner code it fits and its tile word. */
struct STileEntry
{
	u16 code;
	u16 tile;
};

/** The tiles of a set by canonical corner code, and the codes as the file lists them. */
struct CTileTable
{
	CDynArray<STileEntry> buckets[TileBuckets]; ///< entries of each bucket, in file order
	CDynArray<u16> codes;                       ///< the file's tile codes, tile index order
};

/** The loaded set's table; null before the first set. */
CTileTable* LoadedTiles = nullptr;

i32 BucketOf(u32 canonicalCode)
{
	return static_cast<i32>(((canonicalCode & 0xFFFF) / 16) % TileBuckets);
}

/** @p code12 rotated right by 3 @p k bits within 12 bits. */
u32 RotateCorners(u32 code12, i32 k)
{
	const i32 shift = 3 * k;
	return shift == 0 ? code12 : ((code12 >> shift) | (code12 << (12 - shift))) & 0xFFF;
}

/** The corner order reversed: corner 3 becomes corner 0, and so on. */
u32 MirrorCorners(u32 code12)
{
	return ((code12 & 7) << 9) | (((code12 >> 3) & 7) << 6) | (((code12 >> 6) & 7) << 3) | ((code12 >> 9) & 7);
}

/** Reads a terrain-set body into @p table, @p kind, @p texture and @p colours; 1 when it is whole. */
i32 ParseTerrainSet(CStream& stream, CTileTable& table, u8& kind, CCountedString& texture, u32* colours)
{
	stream.ReadByte(kind);
	for (;;)
	{
		u16 code = 0xFFFF;
		stream.Read(&code, 2);
		if (stream.status != 0)
		{
			return 0;
		}
		if (code == 0xFFFF)
		{
			break;
		}
		// The tile word holds 9 bits of tile index: a longer list cannot be drawn and is refused.
		if (table.codes.count >= MaxTerrainTiles || code > 0x1FFF)
		{
			stream.status = CStream::eStatusBadData;
			return 0;
		}
		const u16 index = static_cast<u16>(table.codes.count);
		table.codes.Add(code);
		u32 canonical = code;
		const i32 transform = CanonicalCornerCode(&canonical);
		table.buckets[BucketOf(canonical)].Add(
			STileEntry{static_cast<u16>(canonical), static_cast<u16>(index | (transform << 9))});
	}
	ReadCountedString(stream, texture);
	stream.Read(colours, 32);
	if (stream.status != 0 || !IsSafeLevelName(texture))
	{
		return 0;
	}
	return 1;
}
} // namespace

i32 CanonicalCornerCode(u32* code)
{
	const u32 flag = *code & 0x1000;
	const u32 plain = *code & 0xFFF;
	u32 best = plain;
	i32 transform = 0;
	for (i32 k = 1; k < 4; ++k)
	{
		const u32 rotated = RotateCorners(plain, k);
		if (rotated < best)
		{
			best = rotated;
			transform = k;
		}
	}
	const u32 mirrored = MirrorCorners(plain);
	for (i32 k = 0; k < 4; ++k)
	{
		const u32 rotated = RotateCorners(mirrored, k);
		if (rotated < best)
		{
			best = rotated;
			transform = k + 4;
		}
	}
	*code = best | flag;
	return transform;
}

i32 FindTerrainTiles(i32 c0, i32 c1, i32 c2, i32 c3, i32 flag, u16* out, i32 orientation)
{
	u32 code = static_cast<u32>(((c0 & 7) << 9) | ((c1 & 7) << 6) | ((c2 & 7) << 3) | (c3 & 7)) | (flag ? 0x1000 : 0);
	const bool uniform = (c0 & 7) == (c1 & 7) && (c1 & 7) == (c2 & 7) && (c2 & 7) == (c3 & 7);
	const i32 transform = CanonicalCornerCode(&code);
	const i32 r = transform & 3;
	const bool m = (transform & 4) != 0;
	if (!LoadedTiles)
	{
		return 0;
	}
	const CDynArray<STileEntry>& bucket = LoadedTiles->buckets[BucketOf(code)];
	i32 written = 0;
	for (i32 i = 0; i < bucket.count && written < MaxTilesPerCode; ++i)
	{
		if (bucket.items[i].code != code)
		{
			continue;
		}
		const u16 w = bucket.items[i].tile;
		if (uniform)
		{
			out[written++] = static_cast<u16>((w & 0x1FF) | ((orientation & 7) << 9));
			continue;
		}
		const i32 tr = (w >> 9) & 3;
		const bool tm = (w & 0x800) != 0;
		i32 o = (tr - r + 4) & 3;
		if (tm)
		{
			o = (4 - o) & 3;
		}
		out[written++] = static_cast<u16>((w & 0x1FF) | (o << 9) | (tm != m ? 0x800 : 0));
	}
	return written;
}

i32 ReadTerrainSet(CStream& stream, u32 headerValue, const char* recordedName, const GUID& guid)
{
	// Everything is read into temporaries first: a refused file leaves the loaded set as it was.
	CCountedString name;
	if (headerValue == eTerrainSetFileType)
	{
		name = recordedName ? recordedName : "";
	}
	else
	{
		u32 type = 0;
		stream.Read(&type, 4);
		if (stream.status != 0 || type != eTerrainSetFileTypeOld)
		{
			return 0;
		}
		ReadCountedString(stream, name);
	}
	CTileTable* table = new CTileTable;
	u8 kind = 0;
	CCountedString texture;
	u32 colours[8] = {};
	if (stream.status != 0 || !ParseTerrainSet(stream, *table, kind, texture, colours) || kind > 7)
	{
		delete table;
		return 0;
	}
	delete LoadedTiles;
	LoadedTiles = table;
	TerrainKind = kind;
	TerrainSetName = name;
	TerrainTextureName = texture;
	for (i32 i = 0; i < 8; ++i)
	{
		TerrainColours[i] = colours[i];
	}
	SetMinimapTerrainColours(colours);
	CurrentTerrainSetGuid = guid;
	return 1;
}

i32 LoadTerrainSet(const GUID& guid)
{
	if (!IsNullGuid(guid) && guid == CurrentTerrainSetGuid)
	{
		return 1;
	}
	CDataFile file;
	CFileInfo info;
	if (!OpenLevelFileByGuid(file, eTerrainSetFile, guid, info))
	{
		return 0;
	}
	const i32 read = ReadTerrainSet(file, info.value, info.headerName.Text(), guid);
	file.Close();
	if (!read)
	{
		return 0;
	}
	// Every loaded level chooses its tiles again from the new table.
	ResetLevelCells(nullptr, 0);
	i32 result = 1;
	if (TerrainTextureLoader)
	{
		CCountedString path;
		FormatPath(path, "Terrains", "%s.tex", TerrainTextureName.Text());
		result = TerrainTextureLoader(path.Text());
	}
	return result;
}

i32 WriteTerrainSetBody(CStream& stream)
{
	stream.WriteByte(TerrainKind);
	if (LoadedTiles)
	{
		stream.Write(LoadedTiles->codes.items, static_cast<u32>(LoadedTiles->codes.count * 2));
	}
	const u16 end = 0xFFFF;
	stream.Write(&end, 2);
	WriteCountedString(stream, TerrainTextureName);
	stream.Write(TerrainColours, 32);
	return stream.status == 0 ? 1 : 0;
}

void ClearTerrainSet()
{
	delete LoadedTiles;
	LoadedTiles = nullptr;
	TerrainKind = 0;
	CurrentTerrainSetGuid = GUID{};
	TerrainSetName = "";
	TerrainTextureName = "";
	for (u32& colour : TerrainColours)
	{
		colour = 0;
	}
}
