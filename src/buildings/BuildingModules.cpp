// Modules: small buildings on a cell beside their parent that work as part of it (generators, solar batteries,
// silos and plasma cannons). Where a module may stand, how it is started, which way it faces, joining and leaving.
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/Footprint.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"
#include "world/TakeOutAt.h"

namespace
{
/** Most that two neighbouring buildings' ground may differ. */
constexpr i32 MaxNeighbourStep = 48;

// Exactly one axis may differ, and by one cell only: (5,5) and (5,6) are neighbours, while (5,5)
// and (6,6), or a cell and itself, are not.
bool IsFourNeighbour(i32 x, i32 y, i32 cx, i32 cy)
{
	const i32 dx = x - cx;
	const i32 dy = y - cy;
	return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
}

/** The height at which @p building stands, without its level bits. */
i32 StandingHeight(const CBuilding* building)
{
	// The mask keeps the low 13 bits, 0 to 8191. Kind 35 is measured by its stored groundHeight
	// rather than by its own z.
	return (building->buildingKind == 35 ? building->groundHeight : building->position.z) & 0x1FFF;
}

/** Word @p index of definition @p id, or @p fallback. */
i32 RecordWord(i32 id, i32 index, i32 fallback)
{
	const CParameterRecord* record = ParameterDatabase.GetRecord(id);
	return record ? record->GetWord(index) : fallback;
}
} // namespace

i32 CBuilding::IsConnectionFull() const
{
	// With a maximum of 0 even an empty list counts as full.
	return modules.Count() >= Word(eWordMaxModules, 0) ? 1 : 0;
}

// Puts a module at the front of the list and returns its index: -1 for null, the present index for
// one already listed, otherwise 0. The limit is not tested here. Adding C to [A, B] gives [C, A,
// B], so indices held from before the call shift by one.
i32 CBuilding::AddConnection(CBuilding* module)
{
	if (!module)
	{
		return -1;
	}
	for (i32 i = 0; i < modules.Count(); ++i)
	{
		if (modules[i] == module)
		{
			return i;
		}
	}
	// This reference belongs to the list; DisconnectModule takes it over when the module leaves.
	module->AddRef();
	modules.Add(module);
	for (i32 i = modules.Count() - 1; i > 0; --i)
	{
		CBuilding* swap = modules[i];
		modules[i] = modules[i - 1];
		modules[i - 1] = swap;
	}
	return 0;
}

i32 CBuilding::CanAddModule()
{
	const i32 maxModules = Word(eWordMaxModules);
	if (modules.Count() >= maxModules)
	{
		return 0;
	}
	CWorldObject* pending = pendingModule.Get();
	if (!pending)
	{
		// Modules still on their way by air use up places too: with a maximum of 4 and 2 modules,
		// one delivery leaves room (3 < 4) and two do not.
		return modules.Count() + pendingDeliveries < maxModules ? 1 : 0;
	}
	CBuilding* dome = IsClassId(pending->GetTypeId(), 0x10101) ? static_cast<CBuilding*>(pending) : nullptr;
	if (!dome || dome->buildingKind != 26)
	{
		return 1;
	}
	// A construction still attached blocks the next module. Once it is no longer attached, the
	// leftover reference is dropped and building may go on.
	if (dome->flags & eFlagAttached)
	{
		return 0;
	}
	pendingModule.Reset();
	return 1;
}

// Works in two passes: a neighbouring building on any of the eight sides can refuse the cell by
// its height, then the cell must touch the parent, one of its modules or a cell awaiting a
// delivery.
i32 CBuilding::IsModuleCell(i32 x, i32 y, i32 level, i32 height)
{
	const CLevelMap* map = GetLevelMap();
	for (i32 dy = -1; dy <= 1; ++dy)
	{
		for (i32 dx = -1; dx <= 1; ++dx)
		{
			const i32 nx = x + dx;
			const i32 ny = y + dy;
			if ((dx == 0 && dy == 0) || (map && !map->Contains(nx, ny)) || !IsGridCell(nx, ny, level) ||
				GetOccupancyCode(CellWords[CellIndex(nx, ny)], level) != 4)
			{
				continue;
			}
			CMapObjectHolder holder;
			CBuilding* other = AsBuilding(FindStaticObjectInCell(nx, ny, level, holder));
			if (other)
			{
				const i32 step = StandingHeight(other) - height;
				// A difference of exactly 48 still passes: at height 100 a neighbour at 148 is
				// accepted and one at 149 refuses the cell.
				if (step > MaxNeighbourStep || step < -MaxNeighbourStep)
				{
					return 0;
				}
			}
		}
	}
	if (IsAdjacentTo(x, y, level))
	{
		return 1;
	}
	for (CBuilding* module : modules)
	{
		if (IsFourNeighbour(x, y, module->CellX(), module->CellY()))
		{
			return 1;
		}
	}
	// Ordered cells count like standing modules, so a row can be continued before the first module
	// has landed.
	for (const CMapPoint& cell : deliveryCells)
	{
		if (IsFourNeighbour(x, y, cell.x, cell.y))
		{
			return 1;
		}
	}
	return 0;
}

// Returns 0 when the cell is refused, 3 for kinds 22 and 23, and otherwise the answer of
// TestPowerAt. A null module means the type named by GetModuleDefinition.
i32 CBuilding::CanStandOnCell(CBuilding* module, i32 x, i32 y, i32 level, i32 ignoreDeliveryCells, i32 allowOccupied)
{
	const CLevelMap* map = GetLevelMap();
	if (!map || level != Level() || !IsGridCell(x, y, level))
	{
		return 0;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	const u32 kind = GetSurfaceKind(word);
	// Level 0 goes by the surface kind; other levels need their own bit in the cell word, bit 19
	// for level 1.
	if (level == 0 ? !(kind == 0 || kind == 2 || kind == 4 || kind == 7) : !(word & (1u << (18 + level))))
	{
		return 0;
	}
	if (level != 1 && ResourceLayer[CellIndex(x, y)] != 0)
	{
		return 0;
	}
	if (!allowOccupied && (GetOccupancyCode(word, level) != 0 || (level == 0 && kind == 5)))
	{
		return 0;
	}
	const CCellRect mapRect{map->x0, map->y0, map->x1, map->y1};
	if (IsBuildingEntranceCell(x, y, level, mapRect))
	{
		return 0;
	}
	if (!ignoreDeliveryCells)
	{
		for (const CMapPoint& cell : deliveryCells)
		{
			if (cell.x == x && cell.y == y)
			{
				return 0;
			}
		}
	}
	// Keeps two cells free along each map edge. The far bounds are exclusive: with x0 = 0 and x1 =
	// 128, x may run from 2 to 125.
	if (x < map->x0 + 2 || x > map->x1 - 3 || y < map->y0 + 2 || y > map->y1 - 3)
	{
		return 0;
	}
	i32 height = 0;
	i32 flag = 0;
	if (!FindFlattenHeight(x - 1, y - 1, x + 2, y + 2, mapRect, height, flag))
	{
		return 0;
	}
	if (!IsModuleCell(x, y, level, height))
	{
		return 0;
	}
	const i32 moduleDefinition = module ? module->definitionId : GetModuleDefinition();
	const i32 moduleKind = module ? module->buildingKind : RecordWord(moduleDefinition, eWordBuildingKind, 0);
	// These kinds skip the power test, since ConnectModule adds their output to the parent's
	// supply.
	if (moduleKind == 22 || moduleKind == 23)
	{
		return 3;
	}
	return TestPowerAt(owner, moduleKind, RecordWord(moduleDefinition, eWordPowerDemand, 0), x, y);
}

// Starts a module in one of three ways: an air delivery, direct placing, or a carrier that raises
// it. Neither the module limit nor the cell is tested here; CanAddModule and CanStandOnCell answer
// that.
void CBuilding::BuildModule(i32 x, i32 y, i32 direction)
{
	// The upper 16 bits of a definition id select its table; a negative id has none.
	const CParameterTable* table = definitionId >= 0 ? ParameterDatabase.GetTable(definitionId >> 16) : nullptr;
	if (table && table->race == 3)
	{
		// Delivered by air: the lifter sets the module down later and reports back through RemoveCellPair.
		if (pendingDeliveries < 255)
		{
			// Stopping at 255 keeps the byte from wrapping to 0, which would make CanAddModule
			// forget the deliveries under way.
			++pendingDeliveries;
		}
		// From now on CanStandOnCell refuses this cell unless told to ignore deliveries.
		deliveryCells.Add(CMapPoint{static_cast<u16>(x), static_cast<u16>(y), 0});
		if (owner && owner->player)
		{
			owner->player->QueueBuildOrder(this, GetModuleDefinition(), x, y, direction);
		}
		SetChanged();
		return;
	}
	CWorldObject* created = CreateObjectFromDefinition(GetModuleDefinition(), owner, 1);
	CBuilding* module = AsBuilding(created);
	if (!module)
	{
		if (created)
		{
			created->Release();
		}
		return;
	}
	module->SetParentBuilding(this);
	const i32 carrier = module->Word(eWordCarrierDefinition, -1);
	if (carrier == -1)
	{
		// The extra reference is for pendingModule; the creation reference is given up at the end
		// of the method.
		module->AddRef();
		pendingModule.Reset(module);
		module->SetVisibilityMask(visibilityMask);
		(void)module->PlaceAtCell(x, y, Level(), direction * 64, 1);
	}
	else if (CWorldObject* builder = CreateObjectFromDefinition(carrier, owner, 1))
	{
		// The carrier raises the module (the dome's construction takes it over when it starts).
		pendingModule.Reset(builder);
		CBuilding* dome = AsBuilding(builder);
		if (dome)
		{
			dome->SetVisibilityMask(visibilityMask);
			module->AddRef();
			dome->domeBuilding.Reset(module);
			dome->domeCell = CPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(Level())};
			// Quarter turns 0 to 3 become headings 0, 64, 128 and 192 on the 256-step circle.
			dome->domeDirection = direction * 64;
		}
		const i32 facing = GetModuleFacing(x, y, dome ? dome->Word(eWordFacingFlags) : 0);
		(void)builder->PlaceAtCell(x, y, Level(), facing, 1);
	}
	module->Release();
}

// Takes the heading from the first four-neighbour found, footprint cells before modules. A cell
// touching only a delivery cell gets 0, as does flag 2.
i32 CBuilding::GetModuleFacing(i32 x, i32 y, i32 facingFlags)
{
	if (facingFlags & 2)
	{
		return 0;
	}
	const i32 offset = (facingFlags & 4) ? 0 : (facingFlags & 8) ? 64 : (facingFlags & 16) ? 128 : 192;
	auto facingFrom = [&](i32 cx, i32 cy, i32& heading)
	{
		if (!IsFourNeighbour(x, y, cx, cy))
		{
			return false;
		}
		const i32 dx = x - cx;
		const i32 dy = y - cy;
		const i32 side = dx == 1 ? 64 : dx == -1 ? 192 : dy == 1 ? 128 : 0;
		// The mask wraps negative results: with dx = 1 and no flags, 64 - 192 = -128 becomes 128.
		heading = (side - offset) & 255;
		return true;
	};
	i32 heading = 0;
	const u32 footprint = FootprintWord(direction);
	for (i32 row = 0; row < 4; ++row)
	{
		for (i32 column = 0; column < 4; ++column)
		{
			if (FootprintHasRowColumn(footprint, row, column) &&
				facingFrom(CellX() + column - FootprintXOffset(footprint), CellY() + row - FootprintYOffset(footprint),
						   heading))
			{
				return heading;
			}
		}
	}
	for (CBuilding* module : modules)
	{
		if (facingFrom(module->CellX(), module->CellY(), heading))
		{
			return heading;
		}
	}
	return 0;
}

i32 CBuilding::ConnectModule(CBuilding* parent, CBuilding* module)
{
	CWorldObject* pending = parent->pendingModule.Get();
	CBuilding* pendingDome = AsBuilding(pending);
	// A pending construction on the module's own cell is the one that raised it, so the parent's
	// pending slot is freed.
	if (pending == module || (pendingDome && pendingDome->buildingKind == 26 &&
							  pendingDome->CellX() == module->CellX() && pendingDome->CellY() == module->CellY()))
	{
		parent->pendingModule.Reset();
	}
	for (i32 i = 0; i < parent->modules.Count(); ++i)
	{
		if (parent->modules[i] == module)
		{
			// Returning here keeps a repeated call from adding the module's output twice.
			return i;
		}
	}
	const i32 index = parent->AddConnection(module);
	if (module->buildingKind == 22 || module->buildingKind == 23)
	{
		module->SetWorking(1);
		parent->powerOutput += module->powerOutput;
		// The parent is either the root itself or hangs on one through powerParent; only a root of
		// kind 1 or 2 has its production adjusted.
		CBuilding* root = parent->isNetworkRoot ? parent : parent->powerParent.Get();
		if (root && (root->buildingKind == 1 || root->buildingKind == 2))
		{
			root->networkProduction += module->powerOutput;
			RecomputePowerBalance(root);
		}
	}
	parent->SetChanged();
	return index;
}

void CBuilding::DisconnectModule(CBuilding* parent, CBuilding* module)
{
	i32 index = -1;
	for (i32 i = 0; i < parent->modules.Count(); ++i)
	{
		if (parent->modules[i] == module)
		{
			index = i;
			break;
		}
	}
	if (index < 0)
	{
		// A module not in the list changes nothing, so RemoveFromMap may call this after
		// SwitchPowerOff has already disconnected it.
		return;
	}
	module->SetWorking(0);
	// The list's reference keeps the module until the parent's power is settled.
	const CRefHolder<CBuilding> keep(TakeOutAt(parent->modules, index));
	if (module->buildingKind == 22 || module->buildingKind == 23)
	{
		// Mirrors ConnectModule, so the module's powerOutput must still be what was added there,
		// or the totals drift.
		parent->powerOutput -= module->powerOutput;
		CBuilding* root = parent->isNetworkRoot ? parent : parent->powerParent.Get();
		if (root && (root->buildingKind == 1 || root->buildingKind == 2))
		{
			root->networkProduction -= module->powerOutput;
			RecomputePowerBalance(root);
		}
	}
	parent->SetChanged();
}

void CBuilding::RemoveCellPair(i32 x, i32 y)
{
	// A byte count lowered below 0 would wrap to 255 and refuse every further module; a report for a delivery that
	// was never counted (the lifter's failure paths) must leave it at 0.
	if (pendingDeliveries > 0)
	{
		--pendingDeliveries;
	}
	// Only the first matching cell is taken out, so two orders for one cell need two reports.
	for (i32 i = 0; i < deliveryCells.Count(); ++i)
	{
		if (deliveryCells[i].x == x && deliveryCells[i].y == y)
		{
			TakeOutAt(deliveryCells, i);
			SetChanged();
			return;
		}
	}
}
