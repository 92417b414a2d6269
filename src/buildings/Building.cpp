#include "buildings/Building.h"

#include "level/CellGrid.h"

#include <utility>

CClassRegistration CBuilding::classRegistration(0x10101, sizeof(CBuilding), CreateRegisteredObject<CBuilding>);

int CBuilding::InitFromDefinition(i32 id)
{
	if (!CActive::InitFromDefinition(id))
	{
		return 0;
	}
	buildingKind = DefinitionWord(eWordBuildingKind, 0);
	return 1;
}

i32 CBuilding::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	CActive::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	// The cell queries find static objects only in cells that carry the building occupancy code.
	if ((mode & 1) && (flags & eFlagOnGrid))
	{
		SetFootprintCode(eOccupancyStatic, -1, -1, -1, -1);
	}
	return 1;
}

void CBuilding::RemoveFromMap(i32 mode)
{
	if (flags & eFlagOnGrid)
	{
		SetFootprintCode(eOccupancyFree, -1, -1, -1, -1);
	}
	CActive::RemoveFromMap(mode);
}

void CBuilding::ReleaseReferences()
{
	linkedBuilding.Reset();
	parentBuilding.Reset();
	modules.SetSize(0);
	CActive::ReleaseReferences();
}

namespace
{
/** Stores @p building in @p holder with one added reference. */
void HoldBuilding(CRefHolder<CBuilding>& holder, CBuilding* building)
{
	if (building)
	{
		building->AddRef();
	}
	holder.Reset(building);
}
} // namespace

void CBuilding::SetLinkedBuilding(CBuilding* building)
{
	HoldBuilding(linkedBuilding, building);
}

void CBuilding::SetTeleportDestination(CBuilding* destination)
{
	if (destination == linkedBuilding.Get())
	{
		return;
	}
	// The teleport bit of the entrance cell follows the working state of both ends; it is kept by the working-state
	// code, which sets it when this teleport starts working.
	SetLinkedBuilding(destination);
}

void CBuilding::SetParentBuilding(CBuilding* parent)
{
	HoldBuilding(parentBuilding, parent);
}

i32 CBuilding::IsConnectionFull() const
{
	return modules.Count() >= DefinitionWord(eWordMaxModules, 0) ? 1 : 0;
}

void CBuilding::AddConnection(CBuilding* module)
{
	if (!module)
	{
		return;
	}
	for (CBuilding* connected : modules)
	{
		if (connected == module)
		{
			return;
		}
	}
	module->AddRef();
	modules.Add(module);
	for (i32 i = modules.Count() - 1; i > 0; --i)
	{
		std::swap(modules[i], modules[i - 1]);
	}
}
