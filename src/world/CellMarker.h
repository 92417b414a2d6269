/** @file
 * `CCellMarker` (class id 0x80000000): the stand-in of a map object in a neighbouring block that its footprint reaches.
 */
#pragma once

#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/WorldObject.h"

class CMapObject;

/**
 * A marker stands in the first cell of a block next to its map object's own block and sits in that block's object
 * list, so that cell queries of that block find the object. Its carrier is the map object (not counted); it has no
 * definition (id 0x80000000) and no model. GetLiveObject and MarkVisited answer with the map object's (the inherited
 * forms ask the carrier), so a detached marker (carrier null, attached bit clear) is dead and dropped by the next scan
 * of its list. Allocated with new; the map object's slot holds the construction reference.
 *
 * Save record: the CSharedObject words, the position, the carrier (archive reference, not counted).
 */
class CCellMarker : public CWorldObject
{
public:
	/** Node of the class registry (class id 0x80000000). */
	static CClassRegistration classRegistration;

	CCellMarker() = default;

	/** 0x80000000. */
	u32 GetTypeId() const override { return 0x80000000; }
	/**
	 * Reads the CSharedObject words (failure: 0), the position and the carrier; 1. The carrier is accepted only when it
	 * is a map object whose cell markers hold this marker (world/LoadedCarrier.h; else status 2), and the attached bit
	 * is set by that acceptance, never by the file.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the CSharedObject words, the position and the carrier; 1. */
	[[nodiscard]] int Save(CStream& stream) override;
	/** Detaches from its map object (the carrier's DetachCellMarkerObject), then the CWorldObject form. */
	void ClearAttached() override;
	/** Stands at the centre of cell (x, y) on @p level, angles 0; with @p mode bit 0 enters that block's object list.
	 * 0. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;

	/** InitFromDefinition (0x80000000); then the carrier becomes @p object (not counted). 1, or 0 on failure. */
	virtual i32 AttachToObject(CMapObject* object);
};

/** True when @p carrier is a map object whose cell-marker slots hold @p carried (a loaded marker's carrier rule). */
bool HoldsAsCellMarker(CWorldObject& carrier, CWorldObject& carried);
