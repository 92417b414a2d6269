/** @file
 * `CLevelDescription`: what a mission file says of its level (name, land, size, start points), and the level list
 * entry of the set-up screens built on it.
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

class CStream;

/** One player's start point: a cell relative to the level's origin and its flags. */
struct CStartPoint
{
	/** Flag bits. */
	enum : u32
	{
		eSet = 0x1,        ///< the start point is set
		eOwnsObjects = 0x2 ///< that player owns units or buildings in the mission
	};
	u8 x = 0;
	u8 y = 0;
	u32 flags = 0; ///< eSet, eOwnsObjects, bits 2-3 the player's race (1..3); higher bits kept as read
};

/**
 * The level description of a mission file (a plain record). Every `CLevelMap` keeps one.
 *
 * Stream form, version 7: name (u32 length + text), land GUID (16 bytes), land kind (byte), total resources (i32),
 * width, height (u16 each), flags (u32), then 16 x {flags u32, x byte, y byte}. Version 6 names the land by its file
 * name (u32 length + text) in place of the GUID; the reader turns the name into the GUID of "Levels\<name>.lnd".
 */
class CLevelDescription
{
public:
	/** Number of start points (one per player). */
	static constexpr i32 eStartPoints = 16;
	/** Flag bit: width and height are known. */
	static constexpr u32 eSizeKnown = 0x1;

	CLevelDescription() { Clear(); }

	/** Empty name, null land GUID, flags 0, every start point's flags 0 (positions and the rest are kept). */
	void Clear();
	/**
	 * Reads the stored form of @p version (the file type's high word with the load flags: 0x0600xxxx or
	 * 0x0700xxxx; only the top byte is looked at here). Answers 1 when the stream is still good; a version-6 land name
	 * that is not a bare file name is refused (status 2).
	 */
	[[nodiscard]] int Read(CStream& stream, u32 version);
	/** Writes the version-7 form; 1 when the stream is still good. */
	[[nodiscard]] int Write(CStream& stream) const;
	/** Stores start point @p player at (@p x, @p y) and sets its bit 0, or clears the bit when x or y is -1. Answers
	 * @p player (-1 for an index outside 0..15). */
	i32 SetStartPoint(i32 player, i32 x, i32 y);
	/** Number of start points with bit 0. */
	i32 CountStartPoints() const;

	CCountedString name;                        ///< the mission's name
	GUID landGuid = {};                         ///< GUID of the land file
	u8 landKind = 0;                            ///< 0 normal land, 1 with shipyards, 2 lava land
	i32 totalResources = 0;                     ///< sum of `ResourceLayer` over the level
	u16 width = 0;                              ///< cells
	u16 height = 0;                             ///< cells
	u32 flags = 0;                              ///< eSizeKnown
	CStartPoint startPoints[eStartPoints] = {}; ///< by player index
};

/** A level list entry of the set-up screens: the description and what `ReadLevelHeaders` adds from the land file. */
class CLevelHeader : public CLevelDescription
{
public:
	CCountedString levelName;      ///< the level name stored in the land file
	GUID terrainSetGuid = {};      ///< GUID of the land's terrain set
	CCountedString terrainSetName; ///< the name the file system records for the terrain-set file
	u8 terrainKind = 0;            ///< the terrain set's terrain kind
};
