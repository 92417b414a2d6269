/** @file
 * Direction choice of ground units: keeps the planned path and its region route, plans again when they no longer
 * fit, reserves the next cell, and asks standing units in the way to make room (pushes, cheapest way by estimated
 * ticks).
 */
#include "buildings/Building.h"
#include "level/AirPlanner.h"
#include "level/RegionGraph.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

#include <climits>

namespace
{
u32 OccupancyAt(i32 x, i32 y, i32 level)
{
	return IsGridCell(x, y, level) ? GetOccupancyCode(CellWords[CellIndex(x, y)], level) : 7;
}

/**
 * The moving units of the cells one push search has looked up. A search asks for the same cells again and again (each
 * unit it weighs asks for its occupied neighbours, and neighbours share them), and nothing moves, arrives or dies
 * while it runs, so a cell's unit stays what the first look-up found. Direct-mapped on the low bits of the cell; a
 * slot answers only for its own cell and search, anything else scans the block as before. Entries of an earlier
 * search never answer: each search has a generation of its own (0 is never one).
 */
class CPushCellCache
{
public:
	void BeginSearch()
	{
		if (++generation == 0)
		{
			for (CSlot& slot : slots)
			{
				slot.generation = 0;
			}
			generation = 1;
		}
	}

	/** The moving unit whose own cell is (x, y) on @p level (a grid cell), or null: looked up once a search. */
	CMovingUnit* UnitInCell(i32 x, i32 y, i32 level)
	{
		const u32 key = static_cast<u32>(level * GridCellCount + CellIndex(x, y));
		CSlot& slot = slots[(static_cast<u32>(x) & 31) | ((static_cast<u32>(y) & 15) << 5)];
		if (slot.generation != generation || slot.key != key)
		{
			CMapObjectHolder holder;
			// The block list keeps the unit alive after the holder lets go.
			slot.unit = static_cast<CMovingUnit*>(FindObjectOnLevelInCell(x, y, level, holder));
			slot.key = key;
			slot.generation = generation;
		}
		return slot.unit;
	}

private:
	struct CSlot
	{
		u32 generation = 0;
		u32 key = 0;
		CMovingUnit* unit = nullptr;
	};
	CSlot slots[512];
	u32 generation = 0;
};

CPushCellCache PushCells;
} // namespace

CMovingUnit* CMovingUnit::MovingUnitInCell(i32 x, i32 y, i32 level)
{
	CMapObjectHolder holder;
	CMapObject* object = FindObjectOnLevelInCell(x, y, level, holder);
	// The block list keeps the unit alive after the holder lets go.
	return object ? static_cast<CMovingUnit*>(object) : nullptr;
}

void CMovingUnit::FillPlannerStepTimes(u16* table)
{
	// The planner adds the step times of a path's cells in 16 bits and takes a sum of 0xFFFF as a wall: times of a few
	// thousand would wall a unit in after a handful of cells, so that it never started a step. A table whose largest
	// time is above PlannerStepTimeLimit is divided down to it; the classes keep their order and a passable class
	// stays passable. Tables within the limit (every usual unit) are taken as they stand.
	constexpr i64 PlannerStepTimeLimit = 1024;
	i64 times[16];
	i64 largest = 0;
	for (i32 nibble = 0; nibble < 16; ++nibble)
	{
		const i32 terrainClass = NibbleClass(static_cast<u32>(nibble));
		const i32 time = terrainClass < 0 ? 0 : StepTimeWord(terrainClass);
		times[nibble] = time < 0 ? 0 : time;
		largest = times[nibble] > largest ? times[nibble] : largest;
	}
	const i64 divisor =
		largest > PlannerStepTimeLimit ? (largest + PlannerStepTimeLimit - 1) / PlannerStepTimeLimit : 1;
	for (i32 nibble = 0; nibble < 16; ++nibble)
	{
		const i64 scaled = times[nibble] / divisor;
		table[nibble] = static_cast<u16>(times[nibble] == 0 ? 0 : (scaled < 1 ? 1 : scaled));
	}
}

CRegionNode* CMovingUnit::RegionOfCell(i32 x, i32 y, i32 level) const
{
	return IsGridCell(x, y, level) ? RegionAt(x, y, level * 2 + (ChassisKind() & 1)) : nullptr;
}

CPlatoon* CMovingUnit::PathPlatoon() const
{
	// An aircraft of a platoon flies its own way at its own pace: the platoon's route and step times are those of its
	// land members, on which a flying step has no time (it stood in its cell for ever).
	return (flags & ePlatoonPath) && !FliesInLayers() ? GetPlatoon() : nullptr;
}

bool CMovingUnit::MayPassPlatoonMember(i32 nx, i32 ny, i32 level)
{
	CPlatoon* own = PathPlatoon();
	if (!own)
	{
		return false;
	}
	CMovingUnit* other = MovingUnitInCell(nx, ny, level);
	for (i32 d = 0; !other && d < 8; ++d)
	{
		// The unit of a neighbouring cell that is stepping into the cell.
		CMovingUnit* entering = MovingUnitInCell(nx - DirectionDx[d], ny - DirectionDy[d], level);
		if (entering && (entering->flags & eEntering) && entering->FirstDirection() == d)
		{
			other = entering;
		}
	}
	return other && other != this && IsClassId(other->GetTypeId(), eClassMovingUnit) && other->PathPlatoon() == own &&
		   !WaitsInCircle(other, level) && own->MayPass(this, other) != 0;
}

bool CMovingUnit::WaitsInCircle(CMovingUnit* other, i32 level)
{
	// Members that wait for one another round a circle (each for the cell the next one holds) would wait for ever:
	// the chain of waiting members from @p other is followed, at most once round the platoon.
	CPlatoon* own = PathPlatoon();
	for (i32 k = 0; own && other && k < own->members.count; ++k)
	{
		const i32 index = own->FindMember(other);
		const bool waiting = index >= 0 && !(own->members.items[index].entryFlags & CPlatoonMember::eArrived) &&
							 (other->flags & eMoving) && !(other->flags & eEntering) && other->stepDx == 0 &&
							 other->stepDy == 0 && other->Level() == level;
		if (!waiting)
		{
			return false;
		}
		const i32 d = other->FirstDirection();
		CMovingUnit* next = MovingUnitInCell(other->CellX() + DirectionDx[d], other->CellY() + DirectionDy[d], level);
		if (next == this)
		{
			return true;
		}
		other = next && next != other && next->PathPlatoon() == own ? next : nullptr;
	}
	return false;
}

bool CMovingUnit::IsUnownedReservation(i32 x, i32 y, i32 level)
{
	if (OccupancyAt(x, y, level) != 1 || MovingUnitInCell(x, y, level))
	{
		return false;
	}
	for (i32 d = 0; d < 8; ++d)
	{
		// A unit of a neighbouring cell that is stepping into the cell, or pushed and about to.
		CMovingUnit* entering = MovingUnitInCell(x - DirectionDx[d], y - DirectionDy[d], level);
		if (entering && entering != this && (entering->flags & (eEntering | ePushed | ePushedWaiting | eHandOver)))
		{
			return false;
		}
	}
	// An aircraft that reserved the cell to land on it holds a layer over it.
	return level != 0 || !(AirLayerGrid[CellIndex(x, y)] & 0x8000);
}

void CMovingUnit::StartOver()
{
	EmptyRoute();
	plannedGoalX = targetX;
	plannedGoalY = targetY;
	targetFlags = static_cast<u16>((targetFlags & ~1u) | ((targetFlags >> 1) & 1));
	path = 0;
}

void CMovingUnit::PlanGroundPath(i32 level, i32 closeCellX, i32 closeCellY, CRegionNode* blockFrom,
								 CRegionNode* blockTo)
{
	u16 stepTimes[16];
	FillPlannerStepTimes(stepTimes);
	u32 savedCode = 0;
	if (closeCellX >= 0)
	{
		savedCode = OccupancyAt(closeCellX, closeCellY, level);
		SetCellOccupancy(4, closeCellX, closeCellY, level, 0);
	}
	i32 closedIndex = -1;
	if (blockFrom && blockTo)
	{
		closedIndex = blockFrom->FindNeighbour(blockTo);
		if (closedIndex >= 0)
		{
			blockFrom->SetEdgeClosed(closedIndex, 1);
		}
	}
	if (path & PathRouteChanged)
	{
		EmptyRoute();
	}
	const i32 goalLevel = targetFlags & 1;
	// A member moving with its platoon takes the platoon's route when it can follow it; otherwise it plans its own
	// with the other members lifted off the grid, and puts them back afterwards.
	CPlatoon* own = PathPlatoon();
	path = own ? own->GetRouteForMember(this, route) : 0;
	if (PathCount(path) == 0)
	{
		path = PlanRegionRoute(CellX(), CellY(), level, plannedGoalX, plannedGoalY, goalLevel, ChassisKind() & 1,
							   stepTimes, MoveTables::OccupancyCosts, route);
		if (own)
		{
			own->OnMemberRouted(this);
		}
	}
	if (own)
	{
		savedPath = path;
	}
	if (closeCellX >= 0)
	{
		SetCellOccupancy(static_cast<i32>(savedCode == 4 ? 0 : savedCode), closeCellX, closeCellY, level, 0);
	}
	if (closedIndex >= 0)
	{
		blockFrom->SetEdgeClosed(closedIndex, 0);
	}
}

i32 CMovingUnit::ChooseGroundDirection(i32 x, i32 y, i32 level, i32 atEdge)
{
	// 1. The next cell is reserved already.
	if (flags & eEntering)
	{
		return FirstDirection();
	}
	// 2. Carry out a push request.
	if (flags & ePushed)
	{
		const i32 from = pushRequest >> 4;
		if (from < 8)
		{
			const i32 back = FirstDirection();
			const i32 bx = x - DirectionDx[back];
			const i32 by = y - DirectionDy[back];
			if (OccupancyAt(bx, by, level) != eOccupancyStatic && IsGridCell(bx, by, level))
			{
				SetCellOccupancy(1, bx, by, level, 0);
			}
			// The pusher stands one cell further back, against its own direction.
			const i32 px = bx - DirectionDx[from];
			const i32 py = by - DirectionDy[from];
			if (CMovingUnit* pusher = MovingUnitInCell(px, py, level))
			{
				if (pusher != this && (pusher->stepDx != 0 || pusher->stepDy != 0 || pusher->stepDHeading != 0))
				{
					return -20;
				}
				if (pusher != this)
				{
					pusher->stepLeft = 1;
					pusher->flags = (pusher->flags | eEntering | ePushed) & ~ePushedWaiting;
				}
			}
		}
		else if (from == 8 && level == 0)
		{
			// Out of the cell where an aircraft wants to land.
			const i32 back = FirstDirection();
			const i32 released = ReleaseLandingAircraft(x - DirectionDx[back], y - DirectionDy[back]);
			if (released < 0)
			{
				return released;
			}
		}
		if (atEdge)
		{
			DropFirstDirection();
		}
		flags |= eHandOver;
		flags &= ~ePushed;
	}
	// 3. Hand-over pending.
	if (flags & eHandOver)
	{
		if (atEdge)
		{
			return MoveNoWay;
		}
		flags &= ~eHandOver;
		if (PathCount(path) > 0)
		{
			const i32 d = FirstDirection();
			targetX = static_cast<u8>(x + DirectionDx[d]);
			targetY = static_cast<u8>(y + DirectionDy[d]);
			targetFlags = static_cast<u16>((targetFlags & ~2u) | (level ? 2u : 0u));
			path = (path & PathRouteChanged) | static_cast<u64>(d);
		}
		return -static_cast<i32>(waitTicks == 0 ? 1 : waitTicks);
	}
	// 4. Waiting for the pushed unit ahead.
	if (flags & ePushedWaiting)
	{
		return -32767;
	}
	// 5. Inside a building: the building steers the unit from its entrance to its exit.
	if (flags & eInsideBuilding)
	{
		const i32 answer = StepInsideBuilding(x, y, level, atEdge);
		if (answer != CBuilding::eEntryDone)
		{
			return answer;
		}
		// The building let the unit out (OnLeftBuilding); a unit it no longer held leaves building mode here.
		OnLeftBuilding(0);
	}
	// 7. Re-plan?
	const i32 targetLevel = (targetFlags >> 1) & 1;
	bool replan = false;
	if (RouteInvalid())
	{
		replan = true;
	}
	else if (targetX != plannedGoalX || targetY != plannedGoalY || targetLevel != (targetFlags & 1))
	{
		if (route.count < 4 || (path & PathRouteChanged))
		{
			replan = true;
		}
		else
		{
			CRegionNode* goalRegion = RegionOfCell(plannedGoalX, plannedGoalY, targetFlags & 1);
			CRegionNode* targetRegion = RegionOfCell(targetX, targetY, targetLevel);
			if (goalRegion != targetRegion)
			{
				bool held = false;
				for (i32 k = route.count - 1; k >= 0; --k)
				{
					if (route.items[k] == targetRegion)
					{
						held = true;
						break;
					}
				}
				if (!held)
				{
					EmptyRoute();
					replan = true;
				}
				else if (goalRegion && goalRegion->FindNeighbour(targetRegion) < 0)
				{
					replan = true;
				}
			}
		}
	}
	if (atEdge)
	{
		DropFirstDirection();
	}
	// 8. Patience.
	bool patienceSpent = false;
	if (!(targetFlags & 0x800))
	{
		const i32 patience = targetFlags >> 12;
		if (patience == 0)
		{
			targetX = static_cast<u8>(x);
			targetY = static_cast<u8>(y);
			targetFlags = static_cast<u16>((targetFlags & ~2u) | (level ? 2u : 0u) | 0x800);
		}
		else
		{
			targetFlags = static_cast<u16>(targetFlags - 0x1000);
			patienceSpent = true;
		}
	}
	// 9. Arrived.
	if (x == targetX && y == targetY && level == ((targetFlags >> 1) & 1) && PathCount(path) == 0)
	{
		return MoveArrived;
	}
	// 10. Passes.
	bool crossing = false;
	i32 crossX = -1;
	i32 crossY = -1;
	CRegionNode* blockFrom = nullptr;
	CRegionNode* blockTo = nullptr;
	// Planning after a re-plan decision or an empty path does not count as a pass; the passes count the obstacles
	// met, so that one choice plans at most three times.
	i32 pass = 0;
	for (i32 round = 0; round < 6; ++round)
	{
		bool plan = false;
		if (replan)
		{
			replan = false;
			StartOver();
			plan = true;
		}
		else if (PathCount(path) == 0)
		{
			if (route.count == 0 && !PathPlatoon())
			{
				StartOver();
			}
			plan = true;
		}
		else
		{
			const i32 d = FirstDirection();
			const i32 nx = x + DirectionDx[d];
			const i32 ny = y + DirectionDy[d];
			const u32 code = OccupancyAt(nx, ny, level);
			if (code == 0 && !IsPassageOpen(x, y, d, level))
			{
				// A passage closed since the plan: plan again.
				DropPath();
				EmptyRoute();
				StartOver();
				plan = true;
			}
			else if (code == 0)
			{
				bool crosses = false;
				if (d >= 4 && OccupancyAt(x + DirectionDx[(d + 3) & 3], y + DirectionDy[(d + 3) & 3], level) == 1 &&
					OccupancyAt(x + DirectionDx[d & 3], y + DirectionDy[d & 3], level) == 1)
				{
					CMovingUnit* side =
						MovingUnitInCell(x + DirectionDx[(d + 3) & 3], y + DirectionDy[(d + 3) & 3], level);
					if (side)
					{
						crosses = (side->flags & eEntering) && side->FirstDirection() == 4 + ((d + 1) & 3);
					}
					else if ((side = MovingUnitInCell(x + DirectionDx[d & 3], y + DirectionDy[d & 3], level)))
					{
						crosses = (side->flags & eEntering) && side->FirstDirection() == 4 + ((d - 1) & 3);
					}
				}
				if (!crosses)
				{
					SetCellOccupancy(1, nx, ny, level, 0);
					flags |= eEntering;
					return d;
				}
				crossing = true;
				crossX = nx;
				crossY = ny;
			}
			if (!plan)
			{
				if (code >= 1 && code <= 3 && MayPassPlatoonMember(nx, ny, level))
				{
					DropPath();
					return -20;
				}
				if (pass == 0)
				{
					DropPath();
					if (route.count == 0 && !PathPlatoon())
					{
						StartOver();
					}
					plan = true;
					++pass;
				}
				else
				{
					CRegionNode* own = RegionOfCell(x, y, level);
					CRegionNode* next = RegionOfCell(nx, ny, level);
					if (pass == 1 && next && own && next != own)
					{
						blockFrom = own;
						blockTo = next;
						DropPath();
						if (route.count == 0 && !PathPlatoon())
						{
							StartOver();
						}
						plan = true;
						++pass;
					}
					else
					{
						// The obstacle decides.
						const i32 count = PathCount(path);
						if ((code == 2 || code == 3) && (path & PathComplete) && count <= 4 && (targetFlags & 4))
						{
							i32 wx = x;
							i32 wy = y;
							bool crowded = true;
							for (i32 k = 0; k < count; ++k)
							{
								wx += DirectionDx[PathDirection(path, k)];
								wy += DirectionDy[PathDirection(path, k)];
								const u32 c = OccupancyAt(wx, wy, level);
								crowded = crowded && (c == 2 || c == 3);
							}
							if (crowded)
							{
								DropPath();
								savedPath = path;
								return MoveNoWay;
							}
						}
						if (code == 4 && count == 1)
						{
							// The last step leads into a building: the building decides whether it takes the unit in.
							CMapObjectHolder holder;
							CBuilding* building = AsBuilding(FindStaticObjectInCell(nx, ny, level, holder));
							const i32 r = building ? building->TestUnitEntry(this) : -1;
							if ((r >= 0 && r <= 7) || r == CBuilding::eEntryWait)
							{
								flags |= eInsideBuilding | eHoldsPlace;
								if (OccupancyAt(x, y, level) == 2)
								{
									SetCellOccupancy(3, x, y, level, 1);
								}
								return r == CBuilding::eEntryWait ? -1 : ChooseGroundDirection(x, y, level, atEdge);
							}
							if (building && r < 0)
							{
								return r;
							}
						}
						const u64 before = path;
						DropPath();
						if (!atEdge && direction == DirectionHeading[d] && !crossing)
						{
							return RequestPushAside(nx, ny, level, d, count, before);
						}
						return -20;
					}
				}
			}
		}
		if (plan && RoutePlanningDeferred(x, y))
		{
			// This tick's planning is spent: wait a tick, facing as the unit stands, and choose again then. The wait
			// does not count against the unit's patience.
			if (patienceSpent)
			{
				targetFlags = static_cast<u16>(targetFlags + 0x1000);
			}
			const i32 facing = MoveTables::DirectionOfHeading(direction);
			path = (path & ~7ull) | static_cast<u64>(facing < 8 ? facing : FirstDirection());
			return -1;
		}
		if (plan)
		{
			PlanGroundPath(level, crossing ? crossX : -1, crossY, blockFrom, blockTo);
			blockFrom = blockTo = nullptr;
			crossing = false;
			if (PathCount(path) == 0)
			{
				// No way: the unit stops, facing its heading.
				const i32 facing = MoveTables::DirectionOfHeading(direction);
				path = (path & PathRouteChanged) | static_cast<u64>(facing < 8 ? facing : 0);
				return MoveNoWay;
			}
		}
	}
	return -20;
}

CBuilding* CMovingUnit::BuildingOfPassage(i32 x, i32 y, i32 level, CRefHolder<CMapObject>& holder) const
{
	// The building is under the unit, behind it, or (with the whole path planned) ahead of it.
	i32 bx = x;
	i32 by = y;
	if (OccupancyAt(x, y, level) != 4)
	{
		const i32 d = FirstDirection();
		const i32 sign = (path & PathComplete) ? 1 : -1;
		bx += sign * DirectionDx[d];
		by += sign * DirectionDy[d];
	}
	CBuilding* building =
		IsGridCell(bx, by, level) ? AsBuilding(FindStaticObjectInCell(bx, by, level, holder)) : nullptr;
	if (building && building->HoldsPassageFor(this))
	{
		return building;
	}
	// A new order (a platoon's halt, a move) may have replaced the path that told where the building lies: the
	// building that holds the unit's passage is one of those around it.
	if (CBuilding* holding = BuildingHoldingPassage(x, y, level, holder))
	{
		return holding;
	}
	return building;
}

CBuilding* CMovingUnit::BuildingHoldingPassage(i32 x, i32 y, i32 level, CRefHolder<CMapObject>& holder) const
{
	for (i32 k = -1; k < 8; ++k)
	{
		const i32 bx = k < 0 ? x : x + DirectionDx[k];
		const i32 by = k < 0 ? y : y + DirectionDy[k];
		CMapObjectHolder found;
		CBuilding* building =
			IsGridCell(bx, by, level) ? AsBuilding(FindStaticObjectInCell(bx, by, level, found)) : nullptr;
		if (building && building->HoldsPassageFor(this))
		{
			holder = found;
			return building;
		}
	}
	return nullptr;
}

CCommand* CMovingUnit::GetCurrentCommand()
{
	return currentCommand;
}

void CMovingUnit::OnLeftBuilding(i32)
{
	flags &= ~(eInsideBuilding | eHoldsPlace);
	// An aircraft that drove out over the ground stands on it, landed as one placed on its cell: its stop takes the
	// cell, so that the next unit out of the building is sent elsewhere, and its next order starts with a take-off.
	if (FliesInLayers() && airLayers == 0)
	{
		flags |= eLanded;
		// Its stop on the exit came while the building still held it, before it counted as landed, and left the mark
		// of its step: at rest, the cell takes the mark of a unit standing there (as a loaded game marks it).
		const i32 x = CellX();
		const i32 y = CellY();
		if (!(flags & eMoving) && IsGridCell(x, y, 0) && OccupancyAt(x, y, 0) != eOccupancyStatic)
		{
			SetCellOccupancy((flags & eNotPushable) ? 3 : 2, x, y, 0, 1);
		}
	}
}

void CMovingUnit::AbandonPassage()
{
	if (!(flags & eInsideBuilding))
	{
		return;
	}
	// The building covers the unit's cell or touches it (the unit steps along its footprint's edge or onto it).
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	CMapObjectHolder holder;
	if (CBuilding* building = BuildingHoldingPassage(x, y, level, holder))
	{
		flags &= ~(eInsideBuilding | eHoldsPlace);
		building->OnEntryAbandoned(this);
	}
}

void CMovingUnit::EndPassageAtRest()
{
	CMapObjectHolder holder;
	CBuilding* building = BuildingHoldingPassage(CellX(), CellY(), Level(), holder);
	if (!building)
	{
		flags &= ~(eInsideBuilding | eHoldsPlace);
		return;
	}
	const i32 r = building->TestUnitEntry(this);
	if (r == CBuilding::eEntryDone)
	{
		OnLeftBuilding(0);
	}
	else if (r >= 0 && r <= 7 && !(flags & eEntering))
	{
		// At rest off the exit (its own steps took it elsewhere): the building serves its next unit.
		AbandonPassage();
	}
}

i32 CMovingUnit::StepInsideBuilding(i32 x, i32 y, i32 level, i32 atEdge)
{
	CMapObjectHolder holder;
	CBuilding* building = BuildingOfPassage(x, y, level, holder);
	if (!building)
	{
		return -2000;
	}
	const i32 r = building->TestUnitEntry(this);
	if (r == CBuilding::eEntryWait)
	{
		return -1;
	}
	if (r < 0 || r > 7)
	{
		return r;
	}
	const i32 nx = x + DirectionDx[r];
	const i32 ny = y + DirectionDy[r];
	if (!IsGridCell(nx, ny, level) || !CanCross(nx, ny, level))
	{
		return -200;
	}
	u32 code = OccupancyAt(nx, ny, level);
	if (code == 4)
	{
		CMapObjectHolder otherHolder;
		if (AsBuilding(FindStaticObjectInCell(nx, ny, level, otherHolder)) != building)
		{
			return -2000;
		}
	}
	if (code == 1 && IsUnownedReservation(nx, ny, level))
	{
		// A mark left for a unit that never came (the unit pushed off the exit reserved it for whoever pushed it):
		// the leaving unit takes the cell, else it would wait for it for ever.
		code = 0;
	}
	if (OccupancyAt(x, y, level) == 4 && code >= 1 && code <= 3)
	{
		const bool facing = direction == DirectionHeading[FirstDirection()];
		DropPath();
		if (!atEdge && facing)
		{
			return RequestPushAside(nx, ny, level, r, 1, MakePath(0, r));
		}
		return -20;
	}
	if (code == 0)
	{
		SetCellOccupancy(1, nx, ny, level, 0);
	}
	path = (path & (PathComplete | PathRouteChanged)) | static_cast<u64>(r);
	flags |= eEntering;
	return r;
}

bool CMovingUnit::SharesTargetCell(const CMovingUnit& other, i32 x, i32 y, i32 level)
{
	const auto targets = [x, y, level](const CMovingUnit& unit)
	{ return unit.targetX == x && unit.targetY == y && ((unit.targetFlags >> 1) & 1) == level; };
	return (flags & eMoving) && !IsFlying() && other.CellX() == x && other.CellY() == y && other.Level() == level &&
		   targets(*this) && targets(other);
}

i32 CMovingUnit::RequestPushAside(i32 x, i32 y, i32 level, i32 b, i32 depth, u64 pusherPath)
{
	// A climb request (9..11) and a direction asked by an aircraft in flight go to the aircraft that holds layer
	// @p level over the cell; anything else to the unit standing in the cell on the level.
	const bool askerAirborne = FliesInLayers() && airLayers != 0 && !(flags & eLanded);
	const bool climb = (b >= 9 && b <= 11) || (b < 8 && askerAirborne);
	CMovingUnit* unit = climb ? AircraftHoldingLayer(x, y, level, this) : MovingUnitInCell(x, y, level);
	if (!unit || unit == this)
	{
		return -20;
	}
	if (!climb && SharesTargetCell(*unit, x, y, level))
	{
		// The unit stands where both are going: pushed off, it would turn back for the cell while the pusher took it,
		// and units bound for one cell (miners for their refinery's dock) would push each other round it for ever.
		// The pusher waits until the unit there has done its work and left. An aircraft that lands there still asks it
		// to make room.
		return -20;
	}
	if (unit->FliesInLayers() && !(unit->flags & eLanded) && unit->airLayers != 0 &&
		(unit->stepDx != 0 || unit->stepDy != 0 || unit->stepDz != 0 || unit->stepDHeading != 0))
	{
		return -20;
	}
	if (!unit->IsFlying() || (unit->flags & eLanded))
	{
		if (unit->stepDx != 0 || unit->stepDy != 0 || unit->stepDHeading != 0 || (unit->flags & eEntering))
		{
			const i32 t = unit->EstimateStepTicks(0, nullptr);
			if (t > 0)
			{
				return -(t + 1);
			}
		}
	}
	pushStamp = NextPushStamp();
	pushCost = -1;
	PushCells.BeginSearch();
	const i32 c = unit->FliesInLayers()
					  ? AirPushCost(unit, depth, pusherPath, (!FliesInLayers() || airLayers == 0) ? 2 : 0)
					  : PushCost(unit, depth, pusherPath);
	if (c == INT_MAX)
	{
		// No unit on the way has room to make: the usual short wait. Pushing anyway would send the unit the way an
		// earlier search left in its push request; a wait of one tick would have the asker plan again every tick for
		// as long as the crowd stands, and a crowd stands long.
		return -20;
	}
	if (c >= 0)
	{
		flags = (flags | ePushedWaiting) & ~eHandOver;
		pushRequest = static_cast<u8>(0xF0 | (b & 15));
		const i32 t = ApplyPush(unit, c, b);
		return -t;
	}
	return c;
}

bool CMovingUnit::AwaitedUnitMakesRoom()
{
	// The pushed unit stands in the direction of the request; it lets this one go once it steps off (a unit pushed
	// further waits in turn for the one ahead of it). An aircraft that makes room (it climbs) and a request up into
	// the air layers are the air movement's affair.
	const i32 d = pushRequest & 15;
	if (d > 7)
	{
		return true;
	}
	const CMovingUnit* awaited = MovingUnitInCell(CellX() + DirectionDx[d], CellY() + DirectionDy[d], Level());
	return awaited && awaited != this &&
		   ((awaited->flags & (ePushedWaiting | ePushed | eHandOver | eEntering)) || awaited->FliesInLayers() ||
			awaited->stepDx != 0 || awaited->stepDy != 0);
}

i32 CMovingUnit::PushCost(CMovingUnit* u, i32 depth, u64 pusherPath)
{
	if (u->pushStamp == PushStamp)
	{
		return u->pushCost;
	}
	u->pushStamp = PushStamp;
	u->pushCost = -1;
	// A unit on its way through a building is steered by the building's passage: pushed off it, it could never find
	// the building again and the building would hold it (a factory its next unit) for ever.
	if (u->flags & (ePushedWaiting | eHandOver | ePushed | eHoldsPlace | eNotPushable | eInsideBuilding))
	{
		return -1;
	}
	if ((u->stepDx != 0 || u->stepDy != 0 || u->stepDHeading != 0) && u->stepCurve != 254)
	{
		return -u->EstimateStepTicks(0, nullptr);
	}
	if (u->flags & eEntering)
	{
		return -u->EstimateStepTicks(0, nullptr);
	}
	const i32 x = u->CellX();
	const i32 y = u->CellY();
	const i32 level = u->Level();
	const i32 m = static_cast<i32>(pusherPath & 7);
	i32 best = INT_MAX;
	for (i32 slot = 0; slot < 9; ++slot)
	{
		i32 o = slot;
		if (depth > 0)
		{
			if (slot == m)
			{
				continue;
			}
			if (slot == 8)
			{
				o = m;
			}
		}
		else if (slot == 8)
		{
			continue;
		}
		const i32 nx = x + DirectionDx[o];
		const i32 ny = y + DirectionDy[o];
		if (!IsGridCell(nx, ny, level) || !IsPassageOpen(x, y, o, level) || !u->CanCross(nx, ny, level))
		{
			continue;
		}
		const u32 code = OccupancyAt(nx, ny, level);
		const u8 step[1] = {static_cast<u8>(o)};
		i32 cost = -1;
		bool accept = false;
		if (code == 0)
		{
			cost = u->EstimateStepTicks(1, step);
			accept = cost < best || (slot == 8 && 3 * static_cast<i64>(cost) < best);
			if (slot == 8)
			{
				accept = 3 * static_cast<i64>(cost) < best;
			}
		}
		else if (code >= 4)
		{
			continue;
		}
		else
		{
			CMovingUnit* v = PushCells.UnitInCell(nx, ny, level);
			if (!v || v == u || depth - 1 < -8)
			{
				continue;
			}
			const u64 rest = PathCount(pusherPath) > 0
								 ? ((pusherPath & ((1ull << 57) - 1)) >> 3) |
									   (static_cast<u64>(PathCount(pusherPath) - 1) << PathCountShift)
								 : 0;
			cost = v->FliesInLayers() ? AirPushCost(v, depth - 1, rest, 2) : PushCost(v, depth - 1, rest);
			if (cost == INT_MAX)
			{
				continue;
			}
			if (cost >= 0)
			{
				cost += u->EstimateStepTicks(1, step);
			}
			accept = cost >= 0 && (cost < best || (slot == 8 && cost < 3 * static_cast<i64>(best)));
		}
		if (accept)
		{
			best = cost;
			u->pushRequest = static_cast<u8>((u->pushRequest & 0xF0) | o);
		}
	}
	// Kept for the rest of the search: -1 (no room) when no way was found.
	u->pushCost = static_cast<i16>(best == INT_MAX ? -1 : (best > 0x7FFF ? 0x7FFF : best));
	return best;
}

i32 CMovingUnit::ApplyPush(CMovingUnit* u, i32 wait, i32 b)
{
	const i32 d = u->pushRequest & 15;
	if (d >= 9 && d <= 11 && u->FliesInLayers())
	{
		return ApplyAirPush(u, wait, b);
	}
	if (d > 7)
	{
		return 1;
	}
	u->pushRequest = static_cast<u8>((b & 15) * 16 + d);
	u->flags &= ~(ePushedWaiting | eHandOver | ePushed);
	const i32 x = u->CellX();
	const i32 y = u->CellY();
	const i32 level = u->Level();
	const i32 nx = x + DirectionDx[d];
	const i32 ny = y + DirectionDy[d];
	const bool onTarget = x == u->targetX && y == u->targetY && level == ((u->targetFlags >> 1) & 1);
	u64 newPath = 0;
	if (onTarget && !(u->targetFlags & 8))
	{
		newPath = MakePath(2, d, OppositeDirection[d]) | PathRouteChanged;
	}
	else if (onTarget)
	{
		u->targetX = static_cast<u8>(nx);
		u->targetY = static_cast<u8>(ny);
		u->targetFlags = static_cast<u16>(0xFFFC | (level ? 3 : 0));
		newPath = MakePath(1, d) | PathRouteChanged;
	}
	else
	{
		newPath = MakePath(1, d) | PathRouteChanged;
	}
	u->EmptyRoute();
	for (CRegionNode* node : {u->RegionOfCell(x, y, level), u->RegionOfCell(nx, ny, level)})
	{
		if (node)
		{
			node->AddRef();
			u->route.Add(node);
		}
	}
	const u8 step[1] = {static_cast<u8>(d)};
	const u32 code = OccupancyAt(nx, ny, level);
	if (code == 0)
	{
		u->flags |= ePushed;
		u->path = newPath;
		if (!(u->flags & eMoving))
		{
			u->SetUnitStateNotify(2);
		}
		u->savedPath = u->path;
		if (u->stepLeft == 0)
		{
			u->stepLeft = 1;
			u->stepEndX = static_cast<i16>(u->position.x);
			u->stepEndY = static_cast<i16>(u->position.y);
			u->stepEndHeading = u->direction;
		}
		u->flags |= eEntering;
		u->SetCellOccupancy(1, nx, ny, level, 0);
		u->waitTicks = static_cast<u16>(wait == 0 || wait > 4095 ? 1 : wait);
		return u->EstimateStepTicks(1, step) + 1;
	}
	if (CMovingUnit* v = MovingUnitInCell(nx, ny, level))
	{
		ApplyPush(v, wait, d);
	}
	u->stepLeft = u->stepLength = 32767;
	u->stepCurve = 254;
	u->stepEndX = static_cast<i16>(u->position.x);
	u->stepEndY = static_cast<i16>(u->position.y);
	u->stepEndHeading = u->direction;
	u->stepDx = u->stepDy = 0;
	u->stepDHeading = 0;
	u->waitTicks = 20;
	u->flags |= ePushedWaiting;
	u->path = onTarget ? newPath : (MakePath(1, d));
	u->savedPath = u->path;
	if (!(u->flags & eMoving))
	{
		u->SetUnitStateNotify(2);
	}
	return u->EstimateStepTicks(1, step) + 1;
}
