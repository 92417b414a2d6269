/** @file
 * `CInterfaceMemory`: what the interface panel, its tabs, the production window and the constructor dialog remember
 * between sessions of one game. It belongs to the interface but is written into the save game with the game
 * controller, which holds it until the interface shell takes it over.
 */
#pragma once

#include "controller/ControllerArrays.h"
#include "platform/Types.h"

class CLevelMap;
class CRecordIo;
class CWorldObject;

/** A record of the panel window's list: an object (counted), a value and a list of values. */
struct CPanelMemoryRecord
{
	CWorldObject* object = nullptr;
	u32 value = 0;
	CValueList values;

	CPanelMemoryRecord() = default;
	CPanelMemoryRecord(CPanelMemoryRecord&& other) noexcept;
	CPanelMemoryRecord& operator=(CPanelMemoryRecord&& other) noexcept;
	/** Frees the list and releases the object. */
	~CPanelMemoryRecord();

	[[nodiscard]] int Save(CStream& stream);
	[[nodiscard]] int Load(CStream& stream);
};

/** The interface's remembered references and lists (all counted). */
struct CInterfaceMemory
{
	static constexpr i32 eSelectionTabGroups = 12;

	CInterfaceMemory() = default;
	CInterfaceMemory(const CInterfaceMemory&) = delete;
	CInterfaceMemory& operator=(const CInterfaceMemory&) = delete;
	~CInterfaceMemory() { Clear(); }

	/** The record in its saved order: the panel's reference, the Buildings tab's list, the Selection tab's twelve
	 * lists, the panel window's records, the production window's two references, the constructor dialog's list and
	 * its reference. A reference read replaces (and releases) the old one. */
	void Fields(CRecordIo& io);
	/** Releases every reference and empties every list. */
	void Clear();
	/** Forgets what lies on @p map (see the controller's level removal). */
	void ForgetLevel(const CLevelMap* map);

	CWorldObject* panelObject = nullptr;
	CLazyList buildingsList;
	CLazyList selectionTabGroups[eSelectionTabGroups];
	CDynArray<CPanelMemoryRecord> panelRecords;
	CWorldObject* productionObjects[2] = {};
	CLazyList constructorList;
	CWorldObject* constructorObject = nullptr;
	u32 panelMarker = 0; ///< the panel's marker flag, reset when its reference goes
};
