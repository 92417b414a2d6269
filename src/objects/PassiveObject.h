/** @file
 * `CPassiveObject` (class id 0x201): a map object that belongs to nobody and does nothing by itself: scenery, wall and
 * bridge pieces, raised cells, remains, and the base of pick-ups and artefacts.
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/Footprint.h"
#include "world/MapObject.h"

class CCountedString;
class CRecordIo;

/**
 * A map object without an owner's will. Two definition words decide what it does: the passive type word (eWordFlags)
 * how it marks the cell grid, the minimap and its visibility; the placement word (eWordPlacement) the variation of
 * heading, scale, position and depth that every placed copy takes from its cell, the same on every machine and every
 * load. Wall pieces join the wall pieces in the four neighbour cells and bridge pieces the same-height bridge pieces
 * there, each by changing its version (the record index in its definition table) and heading (PassiveWalls.cpp).
 *
 * Save record after the CMapObject record: the variant (i8).
 *
 * Game thread (and the main thread while it edits) under the world semaphore.
 */
class CPassiveObject : public CMapObject
{
public:
	/** Definition words of passive objects. */
	enum : i32
	{
		eWordPlacement = 20, ///< placement word: variation rules (see PlaceAtCell)
		eWordEffect = 23,    ///< with passive type 0x80: the effect started at the effect point; -1 none
	};
	/** Bits of the passive type word (definition word eWordFlags). */
	static constexpr i32 eFlagWall = 0x2;
	static constexpr i32 eFlagContainer = 0x20;
	static constexpr i32 eFlagEffect = 0x80;
	static constexpr i32 eFlagBridge = 0x100;
	static constexpr i32 eFlagRaised = 0x200;
	static constexpr i32 eFlagNoMarks = 0x8000;

	/** Node of the class registry (class id 0x201). */
	static CClassRegistration classRegistration;

	CPassiveObject() = default;

	/** 0x201. */
	u32 GetTypeId() const override { return 0x201; }
	/** The CMapObject record, then the variant. 0 when the base fails. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;
	/** The CMapObject initialisation; single-cell when footprint quarter 0 has exactly one cell; the starting
	 * visibility from the passive type (values 2, 4, 32, 128, 2048 start unseen). 0 when the base fails. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Places the object at the cell with the variation of its placement word (see the .cpp). 1. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** The CMapObject removal, the cell marks cleared; a removed bridge piece destroys the unit standing on it. */
	void RemoveFromMap(i32 mode) override;
	/** The CMapObject registration; on the grid, the cell marks again. */
	void RegisterId() override;
	/** 1 unless passive type bit 0x8000 is set. */
	i32 HasObjectId() override;
	/** 1. */
	i32 IsStatic() override { return 1; }
	/** CountsAsNeutralObject. */
	i32 HasPresenceMark() override { return CountsAsNeutralObject(); }
	/** A bridge piece recomputes its cell's join bits; type 0x8000 does nothing; others the CMapObject form. */
	void RemoveFootprint() override;
	/** Does nothing; the object stays. */
	i32 Update(i32 tickFlags) override;
	/** The nearest of the model's target points (slots 24-27, turned by the heading; absent ones skipped) seen from
	 * @p from: its index 0..3, or 0 and the position when the model has none. */
	i32 GetNearestTargetPoint(const CPosition& from, CPosition& out) override;
	/** The same over the effect points (slots 28-31). */
	i32 GetNearestEffectPoint(const CPosition& from, CPosition& out) override;

	/** Passive type word of the definition (0 without one). */
	i32 PassiveType() const { return DefinitionWord(eWordFlags, 0); }
	/** 1 when the passive type has any of 0x2, 0x4, 0x20, 0x80, 0x100, 0x200, 0x800. */
	i32 CountsAsNeutralObject() const;
	/** The minimap kind of the passive type: 128 walls, 112, 96, else 80. */
	i32 GetMinimapKind() const;
	/**
	 * Code 4 marks the object's cells, 0 removes the marks; -1 in x, y or level takes the object's own cell and level,
	 * -1 in heading its heading. Bridge pieces mark a bridge cell, raised cells their standing height, others the
	 * occupancy of their footprint.
	 */
	virtual void MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading);
	/** The minimap mark of the object's cell, or of every footprint cell. */
	void RefreshMinimapMark(i32 extra);
	/** The mark of a raised cell: occupancy @p code on level 0, the standing height, the terrain around. */
	void MarkRaisedCell(i32 code, i32 x, i32 y, i32 heading);

	// ---- Walls (PassiveWalls.cpp) ----

	/** Join mask (1 y-1, 2 x+1, 4 y+1, 8 x-1) of the wall pieces in the four neighbour cells of (@p x, @p y). */
	static i32 GetNeighbourWallMask(i32 x, i32 y);
	/** Widens the piece to show every join it has (never loses one); spreads to the neighbours when it changed. */
	void UpdateWallPiece();
	/** UpdateWallPiece on every other wall piece in the four neighbour cells. */
	void UpdateNeighbourWalls();

	// ---- Bridges (PassiveWalls.cpp) ----

	/** Places a bridge piece on cell (@p x, @p y) of level 0 with @p heading, @p height and @p newVariant, marks the
	 * bridge cell and joins the same-height neighbours. 1. */
	i32 PlaceOnCell(i32 x, i32 y, i32 heading, i32 height, i32 newVariant);
	/** Marks (@p set 1) or clears the bridge cell (@p x, @p y) of level 0 for this piece's height. */
	void MarkBridgeCell(i32 set, i32 x, i32 y);
	/** JoinBridgeSide on every same-height bridge piece in the four neighbour cells. */
	void UpdateNeighbourBridges();
	/** Adds the join of @p side (0: y-1, 1: y+1, 2: x-1, 3: x+1) to the piece's shape; it does not spread. */
	void JoinBridgeSide(i32 side);
	/** Recomputes the join and corner bits of the cell words around the piece. */
	void UpdateBridgeCellBits();
	/** Stores the variant byte. */
	void SetVariant(i32 value) { variant = static_cast<i8>(value); }
	/**
	 * The level-file line of a bridge piece into @p out: "bridge NAME X, Y, HEADING, HEIGHT, VARIANT", the cell
	 * relative to (@p originX, @p originY). A table name with a control character (or none) is refused: @p out is
	 * empty and the answer 0, so that no name can start a line of its own. 1 written.
	 */
	i32 WriteBridgeLine(CCountedString& out, i32 originX, i32 originY) const;
	/**
	 * Version and heading of the bridge piece at entry @p index of a planned line (entries of three words: x, y, and a
	 * word whose 0 ends the line; @p count entries at most) with @p lineVariant and @p height.
	 */
	static void ConnectionMaskAt(const u16* line, i32 count, i32 index, i32 lineVariant, i32 height, i32& version,
								 i32& heading);

	/** 1 when the definition makes a bridge piece. */
	i32 IsBridgeSegment() const { return (PassiveType() & eFlagBridge) ? 1 : 0; }
	/** 1 when the definition makes a wall piece. */
	i32 IsWallPiece() const { return (PassiveType() & eFlagWall) ? 1 : 0; }

	/**
	 * Where a unit that comes to take the object stands, into @p out (the corner of that cell at the object's
	 * height) with the heading it takes there. @p flag set: the object's own position and heading, 1. Otherwise the
	 * cell in front along the axis of its heading quarter when free, else the one behind; when both are blocked, the
	 * one in front when only a unit stands there (it will move), else the one behind, 0 when that one is blocked for
	 * good too.
	 */
	i32 GetApproachCell(CPosition& out, i32 flag, u8& heading);
	/** 1 when @p at is an approach cell: without @p flag one cell before or behind the object along its axis on its
	 * level (@p heading: the heading to take there); with it the object's own cell (@p heading: the object's, @p
	 * height: the standing height of the cell + 32). */
	i32 IsAtApproachCell(const CPosition& at, i32 flag, u8& heading, u16& height);
	/** Bridge pieces and raised cells leave their remains on level 0 at their own height as a raised cell; every
	 * other passive object the CMapObject way. */
	CWorldObject* SpawnRemains(i32 damage, i32 damageFlags) override;

	/** 1 when the definition makes a loose container. */
	i32 IsContainer() const { return (DefinitionWord(eWordFlags, 0) & eFlagContainer) ? 1 : 0; }
	/** The approach cell of a container for a transporter (flying: the container's own place). */
	void GetContainerPickUpPoint(CPosition& out, i32 flying, u8& heading)
	{
		(void)GetApproachCell(out, flying, heading);
	}
	/** IsAtApproachCell for a transporter (flying: over the container). */
	i32 IsAtContainerPickUpPoint(const CPosition& at, i32 flying, u8& heading, u16& altitude)
	{
		return IsAtApproachCell(at, flying, heading, altitude);
	}

	i8 variant = -1; ///< bridge piece: -1 inside the bridge, 0..3 the side where it meets the land

protected:
	/** The ground height of a cell on @p level: 2048 on a tunnel level, else the terrain height. */
	static i32 GroundOf(i32 x, i32 y, i32 level);
	/** Takes version @p version of the definition table (its record and model); 0 when it has no record or model. */
	i32 TakeVersion(i32 version);
	/** The model's cell height of footprint cell (@p i, @p j) for heading quarter @p q. */
	i32 CellHeightAt(i32 i, i32 j, i32 q) const;
	/** Calls @p visit (x, y, i, j) for every cell of the footprint of @p heading placed at (@p x, @p y). */
	template <class Visit>
	void ForFootprintCells(i32 x, i32 y, i32 heading, Visit visit) const;

private:
	/** How the approach cell (@p x, @p y) is blocked: 0 free, 1 by a unit or a reservation, 2 for good. */
	i32 ApproachBlock(i32 x, i32 y) const;
	/** The placement variation of steps 5 to 10 of PlaceAtCell. */
	void ApplyPlacementVariation(i32 x, i32 y, i32 moveFlags);
	/** The effect of passive type 0x80, started at the effect point. */
	void StartPlacedEffect();
	/** A bridge piece's removal: the unit on it is destroyed unless it floats on the water below. */
	void DropUnitOffBridge(i32 x, i32 y);
};

/**
 * The version and heading of a wall piece of @p definitionId to lay at (@p x, @p y): its joins with the wall pieces
 * around and with the previous cell of the line (@p previousX, @p previousY; -1 none). Version 0 and heading 0 for a
 * definition that makes no wall piece. The builder lays wall lines with it.
 */
void ChooseWallPiece(i32 definitionId, i32 x, i32 y, i32 previousX, i32 previousY, i32& version, i32& heading);

template <class Visit>
void CPassiveObject::ForFootprintCells(i32 x, i32 y, i32 heading, Visit visit) const
{
	const u32 mask = GetFootprintMask(heading);
	for (i32 j = 0; j < 4; ++j)
	{
		for (i32 i = 0; i < 4; ++i)
		{
			if (FootprintHasRowColumn(mask, j, i))
			{
				visit(x + i - FootprintXOffset(mask), y + j - FootprintYOffset(mask), i, j);
			}
		}
	}
}
