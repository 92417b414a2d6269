/** @file
 * `CMapObject` (class id 0x1): the base of every object that stands on the map's cell grid, the object id table and
 * the search stamps.
 */
#pragma once

#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/ClassIds.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"
#include "world/Position.h"
#include "world/WorldObject.h"

class CCellMarker;

/**
 * An object on the cell grid: active objects (units, buildings, platoons), passive objects, walls, pick-ups,
 * artefacts, mines, missiles, explosions, beams and effects. It adds hit points, three cell-marker slots, two search
 * stamps, the single-cell flag, the visibility mask of players, the tick of the last damage effect, a step counter
 * and the object id, and keeps the object's entries in the grid: one block list, the player-presence
 * counts of that block and, for objects larger than one cell, cell markers in the neighbouring blocks its footprint
 * reaches (at most three).
 *
 * Grid flags: bit 2 (0x04) of the flags word is set while the object stands on the grid (SetPosition with bit 0) and
 * cleared when it leaves (SetPosition with bit 1, RemoveFromMap).
 *
 * Save record after the CWorldObject record: hitPoints, maxHitPoints (u16 each), the three cell markers (archive
 * references), searchStamps[0..1] (u32 each), singleCell (u32), visibilityMask (u16), lastDamageEffectTick (u32),
 * stepCounter (u8). The object id is not saved. searchStamps[0] is the renderer's view state (the frame that last
 * collected the object): it is written as 0 and read back as 0, so drawing never changes the saved world.
 *
 * Game thread (and the main thread while it draws or edits) under the world semaphore.
 */
class CMapObject : public CWorldObject
{
public:
	/** Node of the class registry (class id 0x1). */
	static CClassRegistration classRegistration;

	/** Definition words read by map objects. */
	enum : i32
	{
		eWordDamageEffect = 9,
		eWordHitPoints = 14,
		eWordArmour = 16,
		eWordGroundFitMode = 20,
		eWordFlags = 21,
		eWordWaterKind8 = 35,
		eWordWaterKind9And10 = 36,
		eWordChassis = 38,
	};

	CMapObject() = default;
	/** Releases the cell markers (slot 2 first, then 1, then 0). */
	~CMapObject() override;

	// ---- Operations of the world-object interface that map objects replace ----

	/** 0x1. */
	u32 GetTypeId() const override { return 0x1; }
	/** Reads the CWorldObject record (failure: 0), then the map-object fields; each cell-marker slot is released and
	 * emptied before its reference is read. 1. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the CWorldObject record and the map-object fields. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** Detaches every cell marker (carrier null, attached bit cleared, released), then the CWorldObject form. */
	void ClearAttached() override;
	/** The CWorldObject form (failure: 0); empties the cell-marker slots; singleCell 1; hit points and their maximum
	 * from the definition (low half of word 14); lastDamageEffectTick 0; visible to all players. 1. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Positions the object at the centre of cell (@p cellX, @p cellY) on @p level, angles (direction, 0, 0), with
	 * SetPosition (@p mode), then RegisterId. Answers SetPosition's result. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Takes the object off the map: markers detached, its id entry removed (mode 0), off the grid,
	 * then the CWorldObject form. */
	void RemoveFromMap(i32 mode) override;
	/** The model's anchor point 24 + @p index for the object's direction, added to the position. */
	void GetTargetPoint(i32 index, CPosition& out) override;
	/** The position with z raised by the model's height. */
	CPosition& GetTopPosition(CPosition& out) override;
	/** Anchor point 24 added to the position; 0. */
	i32 GetNearestTargetPoint(const CPosition& from, CPosition& out) override;
	/** Anchor point 28 added to the position; 0. */
	i32 GetNearestEffectPoint(const CPosition& from, CPosition& out) override;
	/** The object while it is attached (flags bit 0), else null. */
	CWorldObject* GetLiveObject() override;
	/** Null when dead or already visited in the current stamp of search @p searchIndex (0 or 1); else stores the stamp
	 * and answers the object, so that one frame or sound update collects each object once. */
	CWorldObject* MarkVisited(i32 searchIndex) override;
	/**
	 * Moves the object and keeps the grid: @p flags bit 0 puts it on the grid at the new position, bit 1 takes it off
	 * from where it stands (only when it is on it). Keeps its block list entry, presence and cell markers; 1.
	 */
	i32 SetPosition(const CPosition& newPosition, u8 newDirection, u8 newPitch, u8 newRoll, i32 flags) override;
	/** visibilityMask. */
	u16 GetVisibilityMask() override { return visibilityMask; }
	u16 GetHP() override { return hitPoints; }
	u16 GetMaxHP() override { return maxHitPoints; }
	/** *@p result = 0; a laser missile (flight type 1) with @p flag clears stepCounter; a missile of flight type 12
	 * does no damage (0); otherwise HitBySplash. */
	i32 Hit(CWorldObject* source, const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags,
			i32* result, i32 flag) override;

	// ---- The 37 operations that map objects add, in slot order ----

	/** PlaceAtCell (x, y, level, direction, 3); 1. */
	virtual i32 PlaceOnMap(i32 cellX, i32 cellY, i32 level, i32 newDirection);
	/** For an object answering HasObjectId: gives it the next id (when it has none) and enters it (counted) in the
	 * object id table. Every game hands out ids, so that order messages and scripts can name the object. */
	virtual void RegisterId();
	/** After a load, once every level of the save was placed and its cells and regions were built again: the object
	 * takes up the links into that derived data that its record named. Nothing for most objects. */
	virtual void AfterLevelsPlaced();
	/** 0; no map class replaces or calls it. */
	virtual i32 ReservedQuery(i32 argument);
	/** 0 (aircraft and moving units answer a state byte of their own). */
	virtual u8 GetMoveState();
	/** 0. */
	virtual u8 GetRoleFlags();
	/** 0. */
	virtual i32 IsSelected();
	/** 1 (the object renderer consults it). */
	virtual i32 QueryDrawFlag();
	/** 1: the object gets an object id. */
	virtual i32 HasObjectId();
	/** Anchor point 28 + @p index added to the position. */
	virtual void GetEffectPoint(i32 index, CPosition& out);
	/** Shows the definition's damage effect at effect point @p pointIndex (-1: the nearest to @p position). */
	virtual void ShowDamageEffect(const CPosition& position, i32 pointIndex);
	/** Damage without a missile; 1 when the object was destroyed (Kill). */
	virtual i32 HitBySplash(const CPosition& hitPosition, i32 pointIndex, i32 amount, i32 damageFlags);
	/** HitBySplash (own position, 0, @p amount, 4). */
	virtual i32 HitByLaserWall(i32 amount);
	/** 1: cell queries take only objects answering 1. */
	virtual i32 IsHittable();
	/** Nothing. */
	virtual void StepVisibility(i32 tickFlags);
	/** Puts the object's minimap mark again (the minimap calls it for the objects of redrawn blocks); nothing for
	 * objects without a mark. */
	virtual void UpdateMinimapMark(i32 set);
	/** @p mask & visibilityMask. */
	virtual u16 IsVisibleTo(u16 mask);
	/** 1. */
	virtual i32 IsVisibleNowToAll(u16 mask);
	/** 0. */
	virtual i32 IsSeenBy(u16 mask);
	/** 0. */
	virtual i32 IsSeenOnlyByOthers(u16 mask);
	/** visibilityMask = @p mask. */
	virtual void SetVisibilityMask(u16 mask);
	/** Nothing. */
	virtual void RevealTo(u16 mask);
	virtual void AddVisibility(u16 mask);
	virtual void AddSeenBy(u16 mask);
	/** Nothing. */
	virtual void SetAuraMark();
	virtual void SetExperienceBonus(i32 n);
	virtual void SetRegenerationBonus(i32 n);
	virtual void SetShieldBonus(i32 n);
	/** 0: objects without a level-player that answer 1 count as neutral presence in their block. */
	virtual i32 HasPresenceMark();
	/** z + 2 x the model's height. */
	virtual i32 GetTopHeight();
	/** Nothing. */
	virtual void RefreshView(i32 flag);
	/** Clears the passage bits around the footprint (static objects; moving units do nothing). */
	virtual void RemoveFootprint();
	/** Fits the object to the ground under it (FitToGround), unless its ground-fit mode is 0 or it is a unit with a
	 * flying chassis. */
	virtual void RefitToGround();
	/** Nothing (beams and missiles give their far end). */
	virtual void GetEndPosition(CPosition& out);
	/** Nothing (buildings and wall segments link to a partner). */
	virtual void ConnectTo(CWorldObject* object, const CPosition& position, i32 a, i32 b, i32 flag);
	/** 0. */
	virtual i32 CanConnect();
	/** Nothing (a building that a level file placed links itself with @p building, a building of the same owner in
	 * its link cell). */
	virtual void LinkWithBuilding(CMapObject* building);
	/** 0 (buildings, passive objects and wall segments answer 1). */
	virtual i32 IsStatic();
	/** Nothing. */
	virtual void OnAmbientTemperatureChanged(i32 temperature);
	/** Writes occupancy @p code of @p level into the object's cells (own cell, or every footprint cell); -1 for any of
	 * x, y, level takes the object's own cell and level, direction -1 its own direction. Cells outside the grid are
	 * skipped. */
	virtual void SetFootprintCode(i32 code, i32 x, i32 y, i32 level, i32 footprintDirection);

	/** The roll of a moving unit that banks while it turns or moves; 0 for every other object (ground-fit mode 2). */
	virtual u8 GetBankingRoll();
	/** The building kind of a building; -1 for every other map object. */
	virtual i32 GetBuildingKind() const { return -1; }

	// ---- Grid bookkeeping ----

	/** Adds the object's presence to the block of its position: its player's count (or the neutral count 15 for an
	 * object without level-player that answers HasPresenceMark). Answers the block index, 0 without presence. */
	i32 AddPresence();
	/** Takes that presence away again (the mask bit is cleared when the count reaches 0). */
	void RemovePresence();
	/**
	 * The object's id, entered (counted) in the object id table: an object answering HasObjectId that has no id yet
	 * takes the next one, as RegisterId does but without the placing work of the classes. -1 for an object that
	 * answers HasObjectId 0.
	 */
	i32 TakeObjectId();
	/** Puts a new cell marker in the first empty slot and places it at cell (x, y) on @p level, in that block's list.
	 * 0 when no slot is free or the marker cannot be made. */
	i32 AddCellMarker(i32 x, i32 y, i32 level);
	/** Detaches the marker of slot @p index (-1: all three, 0 to 2): carrier null, attached bit cleared, released.
	 * The marker stays in its block list until a scan drops it as dead. 1. */
	i32 DetachCellMarker(i32 index);
	/** Detaches @p marker, found among the slots (or the slot @p index); 1, also when it was not found. */
	i32 DetachCellMarkerObject(CCellMarker* marker, i32 index);

	// ---- Footprints and directions (world/MapObjectGrid.cpp) ----

	/** The model's footprint word for direction @p footprintDirection >> 6; a one-cell footprint without a model. */
	u32 GetFootprintMask(i32 footprintDirection) const;
	/** The object's own cell. */
	i32 CellX() const { return position.x >> 8; }
	i32 CellY() const { return position.y >> 8; }
	i32 Level() const { return position.z >> 13; }
	/** True when (x, y) on @p level is one of the object's cells (its own cell, or a footprint cell). */
	bool IsInFootprint(i32 x, i32 y, i32 level) const;
	/** True when the footprint covers the cell at offset (dx, dy) from the object's own cell. */
	bool FootprintHasCell(i32 dx, i32 dy) const;
	/** True when cell (x, y, level2) touches by an edge the footprint of this object placed at (cx, cy, level, dir). */
	bool IsAdjacentAt(i32 cx, i32 cy, i32 level, i32 footprintDirection, i32 x, i32 y, i32 level2) const;
	/** IsAdjacentAt for the object's own cell and direction. */
	bool IsAdjacentTo(i32 x, i32 y, i32 level) const;
	/**
	 * The heading, in 256 steps per turn, between cell (x, y) and the object: read from the cell towards the object
	 * (0 towards smaller y, 64 towards larger x, 128 towards larger y, 192 towards smaller x: the heading that a unit
	 * in the cell turns to, to face the object). A cell beside a footprint cell gets the exact side, a cell in the
	 * object's own row or column the exact axis, any other the arctangent heading from the object's own cell.
	 */
	i32 GetDirectionToCell(i32 x, i32 y, i32 level) const;
	/** The same for the footprint placed at (@p cx, @p cy) with @p footprintDirection. */
	i32 GetDirectionToCellFrom(i32 cx, i32 cy, i32 level, i32 footprintDirection, i32 x, i32 y) const;
	/**
	 * The best free cell next to the object, seen from @p from: kinds 0 land, 1 land or water, 2 water. Free cells
	 * (occupancy 0, or the cell of @p from) win over cells held by units (codes 1-3); nearer wins among equals.
	 * @p out = (x, y, level). 1 when a cell was found.
	 */
	i32 FindFreeNeighbourCell(const CPosition& from, i32 kinds, CCellPoint& out) const;
	/** FindFreeNeighbourCell without the cells (x1, y1) and (x2, y2) (x = -1: none). */
	i32 FindFreeNeighbourCellExcept(const CPosition& from, i32 kinds, i32 x1, i32 y1, i32 x2, i32 y2,
									CCellPoint& out) const;
	/**
	 * The cell next to this object's footprint placed at (cx, cy, level, dir) that builders use: the flattest
	 * candidate (the footprint counting at @p height), then the nearest to @p from; free before unit-held cells.
	 */
	i32 FindFreeCellAround(i32 cx, i32 cy, i32 level, i32 footprintDirection, const CPosition& from, i32 kinds,
						   i32 height, i32 x1, i32 y1, i32 x2, i32 y2, CCellPoint& out) const;

	// ---- Heights and ground fitting (world/GroundFit.cpp) ----

	/** The height at which the object stands in cell (x, y): 2048 (+ 64 hovering) underground; a bridge's height on a
	 * bridge cell; else the object's height function at the cell centre (water - 32 for ground-tilting objects,
	 * + 64 hovering). */
	i32 GetCellHeight(i32 x, i32 y, i32 underground) const;
	/**
	 * Fits @p where and the angles to the ground under the object's ground-fitting box and answers the height H:
	 * z = (z & 0xE000) | H, pitch and roll from the corner heights (ground-fit mode 1), hover (mode 2, H + 64) or a
	 * floating roll (mode 3). On the tunnel level or a bridge cell with @p onTunnelOrBridge the object stands level.
	 * With @p heightOnly only the height is computed.
	 */
	i32 FitToGround(CPosition& where, u8& newDirection, u8& newPitch, u8& newRoll, i32 onTunnelOrBridge,
					i32 heightOnly);

	/** Sets (@p set 1) or removes the object's minimap mark of @p kind at a cell, when the viewing player may see the
	 * object there and the minimap shows its owner and the cell. */
	void MarkOnMinimap(i32 kind, i32 x, i32 y, i32 level, i32 set);

	u16 hitPoints = 0;
	u16 maxHitPoints = 0;
	CCellMarker* cellMarkers[3] = {nullptr, nullptr, nullptr}; ///< counted; markers in neighbouring blocks
	u32 searchStamps[2] = {0, 0}; ///< last stamp of search 0 (drawing; not saved) and search 1 seen by MarkVisited
	i32 singleCell = 0;           ///< 1: the object occupies exactly its own cell; 0: its footprint decides
	u16 visibilityMask = 0;       ///< players (bit = player index) that see the object
	u32 lastDamageEffectTick = 0; ///< game tick of the last damage effect
	u8 stepCounter = 0;           ///< counter of the movement and building code
	i32 objectId = -1;            ///< id in the object id table; -1 none; not saved

protected:
	/** The ground-fit mode (definition word 20), 0 without a definition. */
	i32 GroundFitMode() const;
	/** Definition word @p index, or @p fallback without a definition. */
	i32 DefinitionWord(i32 index, i32 fallback) const;
	/** The neutral-or-player index of the object's presence, or -1 when it has none. */
	i32 PresenceIndex();
	/** Puts the object into the list of its block and adds its presence. */
	void EnterBlock();
	/** Takes the object out of the list of its block and takes its presence away. */
	void LeaveBlock();
	/** The candidates and choice of the free-cell searches. */
	i32 FindFreeCell(const CPosition& from, i32 kinds, i32 x1, i32 y1, i32 x2, i32 y2, CCellPoint& out) const;
};

/** @p object as a map object, or null when it is null or not one: a type-id test (bit 0 of the class id marks the
 * objects on the map), cheap enough for every block-list entry of a crowded block, where a dynamic_cast is not. */
inline CMapObject* MapObjectOf(CWorldObject* object)
{
	return IsOfClass(object, eClassMapObject) ? static_cast<CMapObject*>(object) : nullptr;
}

/**
 * The two search-stamp sources: search 0 the renderer's frame counter, search 1 the sound update counter. The program
 * points them at those counters at start-up (InitSearchStampSources, sound/SoundUpdateCounter.h); a null source
 * stamps 0, so that a search of it takes each object once only.
 */
extern const u32* SearchStampSources[2];
