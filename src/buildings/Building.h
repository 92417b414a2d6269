/** @file
 * `CBuilding` (class id 0x10101): a building.
 */
#pragma once

#include "base/RefArray.h"
#include "base/RefCounted.h"
#include "platform/Types.h"
#include "world/Active.h"
#include "world/ClassRegistry.h"

/**
 * A building. So far its class id, its kind from the definition, and the links between buildings that level files
 * restore (a teleport's destination, a tunnel entrance's partner, a module's parent and the parent's modules); the
 * rest follows with the class's own code.
 *
 * Ownership: `linkedBuilding`, `parentBuilding` and the entries of `modules` are counted references, dropped by
 * ReleaseReferences (when the building leaves the world; links can form cycles, which it breaks) and by the
 * destructor. Threading: game thread, under the
 * world semaphore.
 */
class CBuilding : public CActive
{
public:
	/** Definition words read by the building code. */
	enum : i32
	{
		eWordBuildingKind = 31,
		eWordMaxModules = 44,       ///< most modules the building takes
		eWordModuleDefinition = 46, ///< definition of the module the building takes (the reference of word 45); -1 none
	};

	/** Node of the class registry (class id 0x10101). */
	static CClassRegistration classRegistration;

	CBuilding() = default;

	/** 0x10101. */
	u32 GetTypeId() const override { return 0x10101; }
	/** The active-object initialisation, then the kind from the definition; 0 when the active object fails. */
	[[nodiscard]] int InitFromDefinition(i32 id) override;
	/** Drops the links to other buildings, then the active object's references. */
	void ReleaseReferences() override;
	/** 1: a building stands still on its cells. */
	i32 IsStatic() override { return 1; }
	/** The map object's placement; with @p mode bit 0 the footprint cells then get the building occupancy code. */
	i32 PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode) override;
	/** Gives the footprint cells free while the building is on the grid, then the active object's removal. */
	void RemoveFromMap(i32 mode) override;

	i32 buildingKind = 0; ///< the building kind (16 and 25: buildings that units enter)

	/** 1 for the factory kinds 5, 6, 7 and 32. */
	i32 IsFactory() const
	{
		return buildingKind == 5 || buildingKind == 6 || buildingKind == 7 || buildingKind == 32 ? 1 : 0;
	}

	i32 switchedOn = 0; ///< 1 while the building is switched on
	i32 working = 0;    ///< 1 while the building works
	i32 stock = 0;      ///< money held for transport, or stored resources

	i32 listValue = 0; ///< 1 for the transport centre of its level-player

	/** Adds @p amount to the stock. */
	void AddResources(i32 amount) { stock += amount; }
	/** The landing point of aircraft: anchor 48 of the model (24 beyond the target points), or the position. */
	void GetAnchor48(CPosition& out) { CMapObject::GetTargetPoint(24, out); }

	/** Stores @p building (or null) as the linked building without any other effect: a teleport's destination or
	 * the partner of a tunnel entrance. */
	void SetLinkedBuilding(CBuilding* building);
	/** The linked building, or null. */
	CBuilding* GetLinkedBuilding() const { return linkedBuilding.Get(); }
	/** Links this teleport to its destination @p destination (or null); setting the same link again does nothing. */
	void SetTeleportDestination(CBuilding* destination);

	/** Makes @p parent (or null) the building this module belongs to. */
	void SetParentBuilding(CBuilding* parent);
	/** The building this module belongs to, or null. */
	CBuilding* GetParentBuilding() const { return parentBuilding.Get(); }
	/** The definition of the module this building takes, or -1. */
	i32 GetModuleDefinition() const { return DefinitionWord(eWordModuleDefinition, -1); }
	/** 1 when the connected modules reach the definition's maximum. */
	i32 IsConnectionFull() const;
	/** Puts @p module at the front of the connected modules unless it is there already. */
	void AddConnection(CBuilding* module);
	/** Number of connected modules. */
	i32 GetConnectedCount() const { return modules.Count(); }
	/** Connected module @p index (newest first). */
	CBuilding* GetConnection(i32 index) const { return modules[index]; }

private:
	CRefHolder<CBuilding> linkedBuilding; ///< teleport destination, or the partner of a tunnel entrance
	CRefHolder<CBuilding> parentBuilding; ///< modules: the building they belong to
	CRefArray<CBuilding> modules;         ///< connected modules, newest first
};
