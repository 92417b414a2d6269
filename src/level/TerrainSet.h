/** @file
 * The terrain set: the ground tiles that every loaded land is drawn with, the terrain kind of the levels and the
 * minimap's terrain colours. One set is loaded at a time, for all loaded levels.
 *
 * Terrain-set file "Terrains\<name>.dat" (tagged, header value 0x05004454; an older file without value starts its
 * body with u32 0x04004454 and its name as u32 length + text): terrain kind (byte), tile corner codes (u16 each,
 * ended by 0xFFFF), texture base name (u32 length + text, "Terrains\<name>.tex"), 8 x u32 colours.
 *
 * Main thread or game thread, under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

class CStream;

/** Most tiles a set can hold: the tile word has 9 bits for the tile index. */
constexpr i32 MaxTerrainTiles = 512;
/** Most tiles `FindTerrainTiles` writes. */
constexpr i32 MaxTilesPerCode = MaxTerrainTiles;

/** The terrain kind 0..7 of the loaded set (winter, early spring, spring, summer, desert, volcanic, lava pits, city
 * ruins). */
extern u8 TerrainKind;
/** Minimap colour of each corner kind code 0..7. */
extern u32 TerrainColours[8];
/** GUID of the loaded terrain set; the null GUID when none is loaded. */
extern GUID CurrentTerrainSetGuid;
/** Name of the loaded terrain set. */
extern CCountedString TerrainSetName;
/** Texture base name of the loaded set. */
extern CCountedString TerrainTextureName;

/**
 * Replaces the 13-bit corner code at @p code (corner 0 in bits 9-11 ... corner 3 in bits 0-2, bit 12 a flag) by its
 * canonical form: the smallest of its four rotations (right by 3 k bits) and the four rotations of its mirror image
 * (corner order reversed); unmirrored forms and smaller k win ties; bit 12 is kept. Answers the transform: k, plus 4
 * when the mirror image won.
 */
i32 CanonicalCornerCode(u32* code);

/**
 * The tiles that fit corners @p c0..@p c3 (plus bit 12 when @p flag is not 0), as tile words in @p out (which holds
 * MaxTilesPerCode): tile index, rotation in bits 9-10 and the mirror bit 11 turned to this cell. Uniform cells (four
 * equal corners) take @p orientation in place of the rotation and mirror bits. Answers the number written, 0 when no
 * tile fits.
 */
i32 FindTerrainTiles(i32 c0, i32 c1, i32 c2, i32 c3, i32 flag, u16* out, i32 orientation);

/**
 * Loads the terrain set whose file carries @p guid and makes it current; every loaded level then recomputes its
 * terrain. Loading the current set again does nothing (1). A refused file (unknown GUID, wrong type, cut short) leaves
 * the current set, its table and its GUID as they were and answers 0. Otherwise answers the result of the tile
 * texture load (1 when no texture loader is installed).
 */
[[nodiscard]] i32 LoadTerrainSet(const GUID& guid);

/**
 * Reads a terrain-set body from @p stream as LoadTerrainSet does after opening the file: @p headerValue is the file's
 * header value and @p recordedName the name the file system records for it. On success the set is committed as
 * current under @p guid (1); else nothing changes (0). The file loader and the fuzzing entry share it.
 */
[[nodiscard]] i32 ReadTerrainSet(CStream& stream, u32 headerValue, const char* recordedName, const GUID& guid);

/** Writes the loaded set in the current layout (body only, after a header with value 0x05004454); 1 when good. */
[[nodiscard]] i32 WriteTerrainSetBody(CStream& stream);

/** Forgets the loaded set (tests and shutdown): empty table, null GUID, kind 0. */
void ClearTerrainSet();

/** Loads the tile textures "Terrains\<name>.tex"; 1 on success. Installed by the 3D engine; null: nothing to load. */
extern i32 (*TerrainTextureLoader)(const char* path);
