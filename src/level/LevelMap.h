/** @file
 * `CLevelMap` (class id 0x4004): one loaded level, the entering and leaving of the `LevelTable` of loaded levels
 * (world/LevelTable.h), and the level operations on the shared cell grid (land files, mission files, the cell-grid
 * rebuild, mark points).
 *
 * Up to four levels lie side by side in the one 256 x 256 cell grid: slot 0 the main level, slots 1-3 extra levels of
 * exactly 64 x 80 cells at (0, 80 (slot - 1)); with an extra level loaded the main level starts at x 64. A level owns
 * its rectangle of the grid layers (CellGrid.h) and, through the block lists, the map objects standing on it.
 *
 * Everything here runs under the world semaphore: on the game thread inside a tick, or on the main thread while it
 * holds the semaphore (set-up, loading, saving).
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Guid.h"
#include "base/Serializable.h"
#include "level/LevelDescription.h"
#include "level/WeatherController.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"

#include <vector>

class CLevelSpawner;
class CPlayer;
class CScriptInstance;
class CStream;
class CWorldObject;

/** One mark point: a numbered point of a level and its packed value. */
struct SMarkPoint
{
	u32 id;
	u32 packed; ///< bits 0-7 x - x0, bits 8-15 y - y0, bit 16 level, bits 17-28 the editor's value (29-31 kept)
};

/** An artefact waiting to come back: its definition, cell, script value and parameter, and the ticks left. */
struct SArtefactRespawn
{
	i32 definitionId;
	i32 x;
	i32 y;
	i32 level;
	i32 value;
	i32 parameter;
	i32 delay;
};

/**
 * A loaded level. Created by StartLevel (from a mission file), for an empty editor level (InitEmptyLand) or from its
 * class id while a save game is read; enters the `LevelTable` through AddLevel and leaves it through RemoveLevel.
 */
class CLevelMap : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x4004). */
	static CClassRegistration classRegistration;

	/** mapFlags bit 31: terrain updates held (until the next cell-grid rebuild releases them). */
	static constexpr u32 eTerrainUpdatesHeld = 0x80000000u;
	/** Buckets of the mark-point hash. */
	static constexpr i32 eMarkPointBuckets = 17;

	/** An empty level; @p description, when given, is copied. */
	explicit CLevelMap(const CLevelDescription* description = nullptr);
	/**
	 * The start point of player @p playerNumber as a cell of the shared grid (the description's offsets plus the
	 * level's corner); false, with nothing written, when the player has none here.
	 */
	bool GetStartCell(i32 playerNumber, i32* x, i32* y) const;
	~CLevelMap() override;
	CLevelMap(const CLevelMap&) = delete;
	CLevelMap& operator=(const CLevelMap&) = delete;

	/** 0x4004. */
	u32 GetTypeId() const override { return 0x4004; }
	/**
	 * The level's part of a save game (through the object-reference archive): flags, rectangle, description, the
	 * land file's name and the land's differences to it, the block lists, then the level's state. A rectangle that is
	 * not made of multiples of 16 inside the grid, an unsafe land name or a block list longer than a block can hold
	 * is refused (status 2, answers 0), and so is weather that does not agree with itself. The artefacts waiting
	 * to come back and the spawners follow the mark points, each list at most 65536 entries long.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** After a save game's objects were read: rebuilds the grid and gives every object its id (moving units last).
	 * Answers the result of the final rebuild. */
	i32 PlaceLoadedObjects();
	/** After every level of a save game was placed: each object on the level's grid takes up its links into the
	 * rebuilt cells and regions (CMapObject::AfterLevelsPlaced). */
	void FinishLoadedObjects();

	/** One tick: the visibility pass (tick flag bit 1), the update pass, and the tick counter. Answers 0. */
	i32 Tick(u32 tickFlags);
	/** Takes every object of the level out of the world (those of its block lists, and the platoons and off-grid
	 * units of its level-players; a transporter that its player flies to its base stays), empties its block lists and
	 * reopens its closed tunnel cells. RemoveLevel runs it before the level-players go; the destructor runs it too. */
	void Detach();

	// ---- Land (LandFile.cpp) ----

	/**
	 * Reads a land body from @p stream, positioned after width and height, into the rectangle at (@p x0, @p y0).
	 * @p landType is the land file's type (its high word 3 or 4 tells the terrain-set field). Every count and size is
	 * checked before use; a refused land answers 0 and leaves the grids and the level as they were.
	 */
	[[nodiscard]] i32 LoadLand(CStream& stream, const GUID& expectedGuid, i32 width, i32 height, u32 landType, i32 x0,
							   i32 y0, i32 slot);
	/** A new land of the defaults (heights 2048, no tunnels, corner kind 3, no resources, no water); 1 or 0. */
	[[nodiscard]] i32 InitEmptyLand(i32 width, i32 height, i32 x0, i32 y0);
	/** Writes the land as "Levels\<name>.lnd" (version 4 body) under @p guid, or a new GUID for the null GUID; the
	 * description then names the written file's GUID. 1 written, 0 failed. */
	[[nodiscard]] i32 SaveLand(const char* name, const GUID& guid, u32 version);
	/** Writes the land body (version-4 fields 1 to 11) of the level; 1 when the stream is good. */
	[[nodiscard]] i32 WriteLandBody(CStream& stream) const;
	/**
	 * The land part of a save game: the level's heights, tunnels, corner kinds and water as differences against the
	 * land file "Levels\<name>.lnd" (u16, byte, byte, u16 per cell, modulo their size), then the resources as plain
	 * bytes. The land file must be of the level's size. 1 written, 0 refused.
	 */
	[[nodiscard]] i32 WriteLandChanges(CStream& stream, const char* landName) const;
	/** Reads the land file again over the rectangle and adds the save game's differences; everything is read before
	 * a grid changes. 1 or 0. */
	[[nodiscard]] i32 ReadLandChanges(CStream& stream, const char* landName);
	/** Reads the land file "Levels\<name>.lnd" (of the level's size) over the level's rectangle; 1 or 0. */
	[[nodiscard]] i32 ReadSavedLandBase(const char* landName);

	// ---- Cell grid (CellGridRebuild.cpp) ----

	/** Flags of RebuildCellGrid. */
	enum : u32
	{
		eRebuildReset = 0x1,       ///< reset the cell data of the rectangle
		eRebuildSkipTerrain = 0x2, ///< no terrain recomputation
		eRebuildHoldUpdates = 0x80000000u,
	};
	/** Resets and rebuilds the derived cell data of the level (see the flags); 1, or 0 when a recomputation failed. */
	i32 RebuildCellGrid(u32 flags);
	/** Recomputes the cell data of a rectangle after a change, for pass 0 (surface) or 1 (tunnels); 1 at once while
	 * updates are held. */
	i32 UpdateTerrainRect(i32 rx0, i32 ry0, i32 rx1, i32 ry1, i32 pass);

	// ---- Mark points (MarkPoints.cpp) ----

	/** Enters or updates point @p id at cell (@p x, @p y) of level @p level with the editor's @p value. */
	void SetPoint(u32 id, i32 x, i32 y, i32 level, i32 value);
	/** Enters point @p id with its packed value as stored (mission files and save games). */
	void SetPackedPoint(u32 id, u32 packed);
	/** 1 and the point's cell, level and value when @p id is known; else 0 and the outputs unchanged. */
	i32 FindPoint(u32 id, i32& x, i32& y, i32& level, i32& value) const;
	/** -1 when the level has a mark point, else 0. */
	i32 HasPoints() const;
	/** Walks the points: @p iterator -1 starts; answers the next iterator, 0 after the last point. */
	i32 NextPoint(i32 iterator, u32& id, i32& x, i32& y, i32& level, i32& value) const;
	/** Number of mark points. */
	i32 CountPoints() const;
	/** Writes the mark points as u16 count and {u32 id, u32 packed} per point, bucket by bucket. */
	[[nodiscard]] i32 WriteMarkPoints(CStream& stream) const;
	/** Reads that form, entering every point; 1 when the stream is still good. */
	[[nodiscard]] i32 ReadMarkPoints(CStream& stream);

	/** The mission file's body after the description (MissionFile.cpp); @p loadFlags: bits 0-3 resource scale in
	 * fifteenths, bit 4 no units, buildings or mines. 1 loaded, 0 refused. */
	[[nodiscard]] i32 ReadMissionBody(CStream& stream, u32 loadFlags);
	/** Writes the mission body (description, form 0, mark points, object lines); 1 when good. */
	[[nodiscard]] i32 WriteMissionBody(CStream& stream);

	/** True when cell (@p x, @p y) lies in the level's rectangle. */
	bool Contains(i32 x, i32 y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }

	// What the active objects read of a level.

	/** 1 when weather is active on the level, the precipitation byte of block (@p blockX, @p blockY) is at least 204
	 * and @p level is 0; else 0. */
	i32 IsDenseWeatherAt(i32 blockX, i32 blockY, i32 level) const;
	// Weather (LevelWeather.cpp): the scripts, the weather-control building and a console cheat reach the level's
	// weather controller through these.
	i32 Rain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level);
	i32 Snow(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level);
	i32 Storm(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 rainLevel, i32 lightningLevel, i32 powerRow);
	i32 MeteorRain(i32 x, i32 y, i32 radius, i32 rise, i32 full, i32 fall, i32 level, i32 powerRow, i32 direction,
				   i32 elevation);
	/** Adds a wind area; answers the wind count. */
	i32 Wind(i32 rise, i32 full, i32 fall, i32 level, i32 direction);
	/** Shortens the weather area over cell (@p x, @p y). */
	void CalmWeatherAt(i32 x, i32 y);
	void LightningStrike(i32 x, i32 y, i32 strength);
	void MeteorStrike(i32 x, i32 y, i32 strength);
	/** 1 while a rain, snow or lightning area exists. */
	i32 IsWeatherActive() const;
	i32 IsRaining() const;
	i32 IsSnowing() const;
	/** 1 when a rain, snow or lightning area covers cell (@p x, @p y). */
	i32 IsWeatherAreaAt(i32 x, i32 y) const;
	/** 1 while snow falls, the block's precipitation byte is at least 204 and @p level is the surface. */
	i32 IsSnowOnBlock(i32 blockX, i32 blockY, i32 level) const;
	/** 1 while rain falls, the precipitation byte of the cell's block is at least 204 and @p level is the surface. */
	i32 IsRainOnCell(i32 x, i32 y, i32 level) const;
	/** Zeroes the precipitation bytes of the level's blocks. */
	void ClearPrecipitationMarks() const;

	// Spawners and artefact returns (LevelSpawners.cpp).

	/** Most spawners in the list (and in a saved list). */
	static constexpr u32 eMaxSpawners = 0x10000;
	/** Appends @p spawner to the spawner list, with a reference of the list's own; a full list refuses it (a
	 * definition whose entries start it again and again would otherwise grow the list without end). */
	void AddSpawner(CLevelSpawner* spawner);
	/**
	 * Ticks the spawners that were in the list when the pass began, in order, and drops (releases) those whose
	 * sequence is over. A spawner started during the pass gets its first tick on the next one: a definition whose
	 * entry starts the same definition at due tick 0 would otherwise never let the pass end.
	 */
	void TickSpawners();
	/** Releases every spawner of the list. */
	void ClearSpawners();
	/** Queues the return of an artefact of @p definitionId at the cell after @p delay ticks. */
	void QueueArtefactRespawn(i32 definitionId, i32 x, i32 y, i32 level, i32 value, i32 parameter, i32 delay);
	/** Counts every queued delay down; an entry whose delay was 0 or less before this pass's count is created again
	 * (through ArtefactMaker) and removed (a delay of d brings the artefact back on the (d + 1)-th pass). Runs before
	 * the spawners. */
	void TickArtefactRespawns();

	/** Stores @p value as the level's temperature. */
	/** Stores the level's ambient temperature and tells every map object of its block lists without a carrier. */
	void SetTemperature(i32 value);

	i32 x0 = 0; ///< the level's rectangle in cells, end exclusive; multiples of 16
	i32 y0 = 0;
	i32 x1 = 0;
	i32 y1 = 0;
	CCountedString name;           ///< level name, from the land file
	i32 minimapZoom = 0;           ///< the minimap's zoom for this level
	u32 mapFlags = 0x80001F3A;     ///< bit 31 terrain updates held; bits 0-30 the minimap's display settings
	i32 seaLevel = 2048;           ///< height of the sea surface
	i32 heightBand = 16;           ///< the minimap's height band
	i32 borderWidth = 16;          ///< width in cells of the closed border strip along each edge
	i32 editorSetting = 2;         ///< read by the map editor
	i32 editorWindow = 5;          ///< the editor's recomputation window
	i32 tickCount = 0;             ///< ticks this level has run
	i32 landNotSaved = 0;          ///< 1 after InitEmptyLand until the land is saved or loaded
	CLevelDescription description; ///< name, land GUID, size, start points
	i32 temperature = 0;           ///< ambient temperature
	i32 wind[6] = {};              ///< wind x, y, strength, and the same with the jitter
	i32 weatherKind = 0;           ///< 0 no weather active (set by the weather controller)
	CWeatherController weather;    ///< the level's weather areas; its owner is this level
	i32 wordA = 20;                ///< saved and loaded; nothing reads it
	i32 wordB = 0;                 ///< saved and loaded; nothing reads it
	CDynArray<SMarkPoint> markPoints[eMarkPointBuckets]; ///< each bucket's chain, first node first
	std::vector<CLevelSpawner*> spawners;                ///< counted; in order of starting
	std::vector<SArtefactRespawn> artefactRespawns;      ///< in order of queuing
	/** The tile words (low 16 bits, with the diagonal in bit 15) of a save game's level, row by row over the
	 * rectangle, kept from Load until the terrain recomputation of PlaceLoadedObjects puts them back; empty
	 * otherwise. A tile and its diagonal depend on the order of the changes that made them, so a loaded level takes
	 * them as they were saved rather than choosing them again. */
	std::vector<u16> savedTiles;
};

/** 1 when (@p rx0, @p ry0) - (@p rx1, @p ry1) is a non-empty rectangle of multiples of 16 inside the grid. */
[[nodiscard]] bool IsValidLevelRect(i32 rx0, i32 ry0, i32 rx1, i32 ry1);
/** The loaded level whose cell rectangle holds cell (@p x, @p y), or null. */
[[nodiscard]] CLevelMap* FindLevelAt(i32 x, i32 y);

/**
 * Enters @p map into @p slot: refused (0) when the slot is taken or outside 0..3, or the rectangle is not made of
 * multiples of 16 inside the grid. Makes the level current, gives every player a level-player on it and then tells the
 * other keepers of level state (LevelTableHooks.added). 1 entered.
 */
[[nodiscard]] i32 AddLevel(CLevelMap* map, i32 slot, i32 localPlayer);
/**
 * Takes the level in @p slot out of the table, in this order: the minimap lets go of it, the other keepers of level
 * state are told (LevelTableHooks.removing, while the level is still listed), the level's objects leave the world,
 * every player's level-player there goes (CPlayer::LevelUpdate), and then every player whose keep flag is clear and
 * who is left on no level is removed (RemovePlayer), when the session says so (LevelTableHooks.playersEnd) and
 * @p keepPlayers is not set. The level is deleted; the current level becomes the last
 * occupied slot's, or none. A level that StartLevel replaces keeps the players: they were made for the new one.
 */
void RemoveLevel(i32 slot, i32 keepPlayers = 0);
/** Removes every level (tests, the end of a game, a new editor level); the players stay (keepPlayers 1). */
void RemoveAllLevels();
/** Empties every layer of the cell grid, releasing the block lists and their objects, and dismantles the path
 * planners' regions (level changes and tests). */
void ClearCellGrid();

/** RebuildCellGrid (@p flags) of @p map, or of every loaded level when null, each made current during its call;
 * stops at the first failure. Answers 1 when every rebuild that ran succeeded (also when none ran). */
i32 ResetLevelCells(CLevelMap* map, u32 flags);

/** Weather the current terrain kind allows: snow on kind 0, rain on kinds 1, 2, 3 and 7, meteor rain on 5, 6 and 7. */
[[nodiscard]] i32 TerrainAllowsSnow();
[[nodiscard]] i32 TerrainAllowsRain();
[[nodiscard]] i32 TerrainAllowsMeteorRain();
/** Temperature of the current terrain kind at the hour of @p tick (the game tick counter). */
i32 GetDayPhaseTemperature(u32 tick);

/**
 * Loads the level whose mission file carries @p guid into @p slot (0..3). @p version: load flags in the low word
 * (bits 0-3 resource scale in fifteenths, bit 4 no units, buildings or mines); a value above 0xFFFF must carry the
 * mission file's version in its high word. @p localPlayer: the local player's index or -1. 1 loaded; 0 refused.
 * A refused mission file or slot changes nothing; a land or mission body that is refused leaves no level behind
 * (the slot stays empty). Loading into slot 0 removes the level there first, once the mission and the land's size
 * have been checked. Errors are printed on the console. @p missionScript (or null): the level's mission script; a
 * level that loads takes it over (LevelTableHooks.missionScript makes the level's mission object run it); after a
 * refusal (or without that hook) the caller still owns it.
 */
[[nodiscard]] i32 StartLevel(const GUID& guid, CScriptInstance* missionScript, u32 version, i32 slot, i32 localPlayer);
/**
 * Reads the head of a mission file from @p stream as StartLevel does after opening it: the type (by @p headerValue,
 * the file's header value) and the description. @p version: as for StartLevel. Answers the file type, or 0 when the
 * file is refused. The file loaders and the fuzzing entry share it.
 */
[[nodiscard]] u32 ReadMissionHead(CStream& stream, u32 headerValue, u32 version, CLevelDescription& description);
/** Reads the head of a land file (type, width, height); answers the type or 0 when refused. */
[[nodiscard]] u32 ReadLandHead(CStream& stream, u32 headerValue, i32& width, i32& height);
/** Saves the current level as "Levels\<name>.mis" (and its land); @p guid null: a new one. 1 saved. */
[[nodiscard]] i32 SaveLevel(const char* name, const GUID& guid, u32 version);
/** The short read of a level for the set-up screens; 1 or 0. */
[[nodiscard]] i32 ReadLevelHeaders(const GUID& guid, CLevelHeader& header, u32 version);

/**
 * Removes @p player from the player table and deletes it: holders of its level-players are told first
 * (LevelTableHooks.removingPlayer), and its objects on the levels that stay leave the map, so that nothing keeps an
 * owner that is gone. 0 when @p player is not the table's entry at its number, else 1.
 */
i32 RemovePlayer(CPlayer* player);

/** The keepers of level state outside the level library (the game controller, the interface's views, the mission
 * scripts), told as levels and players come and go. The session fills them at start-up; null members: nobody. */
struct SLevelTableHooks
{
	/** @p level entered LevelTable and every player has its level-player there. */
	void (*added)(CLevelMap* level) = nullptr;
	/** @p level is leaving LevelTable: it is still listed and its objects and level-players are still there. */
	void (*removing)(CLevelMap* level) = nullptr;
	/** 1 when players without the keep flag end with their last level (in a game; the editor keeps its own). */
	i32 (*playersEnd)() = nullptr;
	/** @p player is about to be deleted: its level-players go with it. */
	void (*removingPlayer)(CPlayer* player) = nullptr;
	/** @p level, loaded into @p slot, gets its mission object running @p instance (never null), which it takes over.
	 * Without the hook StartLevel leaves the instance with its caller, as after a refusal. */
	void (*missionScript)(CLevelMap* level, i32 slot, CScriptInstance* instance) = nullptr;
};
/** The installed hooks. */
extern SLevelTableHooks LevelTableHooks;

/** The loading dialog as the level loader uses it; installed by the interface (null members: no dialog). */
struct SLoadingDialogHooks
{
	i32 (*isOpen)(); ///< 1 while the loading dialog is open
	void (*open)();  ///< opens it ("translateLoading", progress 0..100 at 0)
	void (*close)(); ///< closes it
	/** Advances the bar by one item of loading stage @p stage (the terrain update: 8 cells, 9 regions, 10 smoothed
	 * heights, 11 lighting); does nothing while the dialog is closed. */
	void (*advance)(i32 stage);
	/** Shows @p text (a level's translated name) and steps the bar by one; nothing while the dialog is closed. */
	void (*step)(const char* text);
	/** Weights the stages for loading one level's land with terrain set @p terrainSet; @p loadMode 0 for slot 0,
	 * 1 for a level loaded beside it. */
	void (*planLevel)(const GUID& terrainSet, i32 loadMode);
};
/** The installed hooks; all null by default. */
extern SLoadingDialogHooks LoadingDialogHooks;
