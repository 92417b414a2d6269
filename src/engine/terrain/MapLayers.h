/** @file
 * The level-map layers and level records that the terrain drawing reads: heights, liquid levels, tile words, cell
 * words, resource amounts, the fog plane, the loaded levels and the local player. The level map, the world model and
 * the game controller own and write them; the renderer only reads them.
 *
 * Every grid is 256 x 256, indexed y x 256 + x. Main thread (and the game thread under the world semaphore).
 */
#pragma once

#include "platform/Types.h"

/** Ground height of each grid vertex, 1/256 cell. */
extern u16 HeightMap[256 * 256];
/** Liquid surface of each grid vertex: low 13 bits the height in 1/256 cell (0 none); top three bits the editors'. */
extern u16 WaterLevelMap[256 * 256];
/** Mask of the liquid height in a `WaterLevelMap` word. */
constexpr u16 WaterLevelMask = 0x1FFF;
/** Per cell: bits 0-8 tile image, bits 9-11 orientation, bit 15 the diagonal. */
extern u32 TileWords[256 * 256];
/** Per cell: bits 4-7 the surface arrows, bits 22-26 the surface marker symbol kind, and the tunnel level's bits. */
extern u32 CellWords[256 * 256];
/** Resource amount of each cell; 0 none. */
extern u8 ResourceAmounts[256 * 256];
/** Per loaded level 64 x 64 words, one per block of 4 x 4 cells (index level x 4096 + (y / 4) x 64 + x / 4). */
extern u16 FogPlane[4 * 4096];

/** What the renderer reads of a loaded level. */
class CLevelMap
{
public:
	/** The level's cell rectangle in the shared grid; x1 and y1 exclusive. */
	i32 X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
	i32 BorderWidth = 0;
	/** 0 or 1 water, 2 lava. */
	u8 LiquidKind = 0;
	i32 WindX = 0, WindY = 0;
};

/** Index of the current level in `LevelTable`. */
constexpr i32 CurrentLevelEntry = 4;
/** The four loaded levels by slot, then the current level (null when none is loaded). */
extern CLevelMap* LevelTable[5];
/** Slot 0..3 of the current level in `LevelTable`, or 0 when it is not listed. */
[[nodiscard]] i32 GetCurrentLevelSlot();

/** What the renderer reads of a player. */
class CPlayer
{
public:
	/** 1 << player index. */
	u16 OwnBit = 0;
	i32 Side = 0;
	i32 Index = 0;
};

/** What the renderer reads of a player's state on a level. */
class CLevelPlayer
{
public:
	CPlayer* Owner = nullptr;
	u16 SharedVision = 0;
	i32 Index = 0;
};

/** The local player on the level in view, or null (the terrain slots then draw nothing). */
extern CLevelPlayer* LocalLevelPlayer;
