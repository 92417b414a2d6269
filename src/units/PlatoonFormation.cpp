// Platoons on the move: legs along the region route, formation places, stopping, turning the formation, the
// occupancy marks lifted while the platoon plans, and the members' side of sharing the platoon's route.
#include "buildings/Building.h"
#include "level/RegionGraph.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/UnitQueries.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

#include <algorithm>

namespace
{
/** Path-word bit that tells a member it follows the platoon's route. */
constexpr u64 MemberFollowsRoute = 0x4000000ull << 32;

/** The movement class of the region planes (0 land, 1 land and water, 2 water) that a chassis kind uses. */
i32 MovementClassOf(i32 chassis)
{
	return chassis == 1 ? 1 : (chassis == 2 ? 2 : 0);
}

/** The region of cell (@p x, @p y) on @p level in the plane of @p unit, when its class is the unit's; else null. */
CRegionNode* RegionForUnit(const CMovingUnit& unit, i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		return nullptr;
	}
	const i32 chassis = unit.ChassisKind();
	CRegionNode* node = RegionAt(x, y, level * 2 + (chassis & 1));
	return node && node->MovementClass() == MovementClassOf(chassis) ? node : nullptr;
}

u32 OccupancyOf(i32 x, i32 y, i32 level)
{
	return IsGridCell(x, y, level) ? GetOccupancyCode(CellWords[CellIndex(x, y)], level) : eOccupancyStatic;
}

/** The cell whose mark is a member's second mark: the cell it steps into while in transit, else its own. */
void SecondMarkCell(const CMovingUnit& unit, i32& x, i32& y)
{
	x = unit.CellX();
	y = unit.CellY();
	if (unit.flags & CMovingUnit::eMoving)
	{
		const i32 d = unit.FirstDirection();
		x += DirectionDx[d];
		y += DirectionDy[d];
	}
}

/** Whether a lifted mark goes back (and was taken off): not empty, and not the mark that platoons never lift. */
bool IsLiftable(u32 mark)
{
	return mark != 0 && mark != eOccupancyStatic;
}
} // namespace

void CPlatoon::FormationCell(i32 index, i32 x, i32 y, i32& outX, i32& outY) const
{
	const CPlatoonMember& member = members.items[index];
	i32 left = 0;
	i32 top = 0;
	i32 right = 0;
	i32 bottom = 0;
	outX = x + member.dx;
	outY = y + member.dy;
	if (GetPlayableRect(member.unit, left, top, right, bottom))
	{
		outX = std::clamp(outX, left, std::max(left, right));
		outY = std::clamp(outY, top, std::max(top, bottom));
	}
}

void CPlatoon::SendMember(i32 index, i32 x, i32 y, i32 level)
{
	members.items[index].unit->SetUnitCommandPoint(2, x, y, level);
}

i32 CPlatoon::NoteArrival(i32 index)
{
	CPlatoonMember& member = members.items[index];
	if (member.entryFlags & CPlatoonMember::eArrived)
	{
		return 1;
	}
	// A member that has come to rest with nothing left to do has reached the cell it was sent to.
	const CMovingUnit& unit = *member.unit;
	if (unit.unitState == 0 && unit.commandCode == 0 && !(unit.flags & (CMovingUnit::eMoving | CMovingUnit::eEntering)))
	{
		OnMemberArrived(member.unit);
		return 1;
	}
	return 0;
}

u64 CPlatoon::PlanRoute(i32 x, i32 y, i32 level)
{
	const u32* m = movementValues;
	const u32 wide[16] = {m[0], m[2], 3 * m[0], 3 * m[2], m[1], m[0], m[3], m[2], m[4], m[5], 3 * m[4], 0, 0, 0, 0, 0};
	u16 costs[16];
	for (i32 i = 0; i < 16; ++i)
	{
		// The planner's costs are 16-bit: a tripled slow step stays the slowest a cell can be.
		costs[i] = static_cast<u16>(std::min<u32>(wide[i], 0x7FFF));
	}
	const u32 chassis = (mode & eDomainWater) ? 2 : (m[4] != 0 ? 1 : 0);
	CRegionRoute regions;
	const u64 path = PlanRegionRoute(x, y, level, target[0], target[1], target[2], chassis, costs,
									 MoveTables::OccupancyCosts, regions);
	regions.SetSize(0, -1, 1);
	return path;
}

void CPlatoon::MoveTo(i32 x, i32 y, i32 level)
{
	if (members.count == 0 || (mode & (eDomainAir | eModeFreeUnits)))
	{
		target[0] = waypoint[0] = x;
		target[1] = waypoint[1] = y;
		target[2] = waypoint[2] = level;
		for (i32 i = 0; i < members.count; ++i)
		{
			i32 cx = 0;
			i32 cy = 0;
			FormationCell(i, x, y, cx, cy);
			SendMember(i, cx, cy, level);
		}
		return;
	}
	LiftMemberMarks(1);
	if (members.count == 0)
	{
		target[0] = waypoint[0] = x;
		target[1] = waypoint[1] = y;
		target[2] = waypoint[2] = level;
		return;
	}
	target[0] = x;
	target[1] = y;
	target[2] = level;
	waypoint[0] = GetLeaderX();
	waypoint[1] = GetLeaderY();
	waypoint[2] = GetLeaderLevel();
	route = PlanRoute(waypoint[0], waypoint[1], waypoint[2]);
	for (i32 i = 0; i < PathCount(route); ++i)
	{
		waypoint[0] += DirectionDx[PathDirection(route, i)];
		waypoint[1] += DirectionDy[PathDirection(route, i)];
	}
	if (OccupancyOf(waypoint[0], waypoint[1], waypoint[2]) == eOccupancyStatic)
	{
		// A leg that ends on a teleport goes on from its destination's exit, a few steps towards the target.
		CMapObjectHolder holder;
		CMapObject* found = FindTargetInCell(waypoint[0], waypoint[1], waypoint[2], holder);
		CBuilding* building = IsOfClass(found, eClassBuilding) ? static_cast<CBuilding*>(found) : nullptr;
		if (CBuilding* linked = building ? building->GetLinkedBuilding() : nullptr)
		{
			CPosition exit;
			u8 heading = 0;
			linked->GetExitPoint(exit, heading);
			waypoint[0] = exit.x >> 8;
			waypoint[1] = exit.y >> 8;
			waypoint[2] = exit.z >> 13;
			const u64 onward = PlanRoute(waypoint[0], waypoint[1], waypoint[2]);
			for (i32 i = 0; i < std::min(3, PathCount(onward)); ++i)
			{
				waypoint[0] += DirectionDx[PathDirection(onward, i)];
				waypoint[1] += DirectionDy[PathDirection(onward, i)];
			}
		}
	}
	for (i32 i = 0; i < members.count; ++i)
	{
		i32 cx = 0;
		i32 cy = 0;
		FormationCell(i, waypoint[0], waypoint[1], cx, cy);
		members.items[i].entryFlags |= CPlatoonMember::eInFormation;
		SendMember(i, cx, cy, waypoint[2]);
	}
	RestoreMemberMarks();
	ChooseRouteSharing();
	for (CPlatoonMember& member : members)
	{
		member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eArrived | CPlatoonMember::eBlocked);
	}
}

void CPlatoon::ChooseRouteSharing()
{
	for (i32 i = 0; i < members.count; ++i)
	{
		CPlatoonMember& member = members.items[i];
		const CMovingUnit& unit = *member.unit;
		bool shares = !(unit.flags & CMovingUnit::eMoving) && IsAtFormationPlace(i);
		i32 x = unit.CellX();
		i32 y = unit.CellY();
		const i32 level = unit.Level();
		for (i32 step = 0; shares && step < PathCount(route); ++step)
		{
			const i32 d = PathDirection(route, step);
			const i32 nx = x + DirectionDx[d];
			const i32 ny = y + DirectionDy[d];
			shares = IsGridCell(nx, ny, level) && IsPassageOpen(x, y, d, level) && RegionForUnit(unit, nx, ny, level) &&
					 OccupancyOf(nx, ny, level) != eOccupancyStatic;
			x = nx;
			y = ny;
		}
		if (shares && !(member.entryFlags & CPlatoonMember::eBlocked))
		{
			member.entryFlags |= CPlatoonMember::eSharesRoute;
		}
		else
		{
			member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eSharesRoute);
		}
	}
}

void CPlatoon::Stop()
{
	CMovingUnit* leader = GetLeader();
	if (!leader)
	{
		return;
	}
	leader->SetUnitCommandPoint(10, 0, 0, 0);
	i32 x = 0;
	i32 y = 0;
	i32 level = 0;
	i32 heading = 0;
	leader->GetStandCell(x, y, level, heading);
	target[0] = waypoint[0] = x;
	target[1] = waypoint[1] = y;
	target[2] = waypoint[2] = level;
	for (i32 i = 1; i < members.count; ++i)
	{
		i32 cx = 0;
		i32 cy = 0;
		FormationCell(i, x, y, cx, cy);
		members.items[i].entryFlags &= ~static_cast<u32>(CPlatoonMember::eInFormation);
		SendMember(i, cx, cy, level);
	}
}

void CPlatoon::RotateFormation(i32 heading)
{
	for (CPlatoonMember& member : members)
	{
		const i16 dx = member.dx;
		const i16 dy = member.dy;
		switch (heading)
		{
		case 64:
			member.dx = dy;
			member.dy = static_cast<i16>(-dx);
			break;
		case 128:
			member.dx = static_cast<i16>(-dx);
			break;
		case 192:
			member.dx = static_cast<i16>(-dy);
			member.dy = dx;
			break;
		default:
			break;
		}
	}
}

i32 CPlatoon::IsAtFormationPlace(i32 index) const
{
	const CMovingUnit* leader = GetLeader();
	if (!leader || index < 0 || index >= members.count)
	{
		return 0;
	}
	const CPlatoonMember& member = members.items[index];
	return member.unit->CellX() - leader->CellX() == member.dx && member.unit->CellY() - leader->CellY() == member.dy &&
				   member.unit->Level() == leader->Level()
			   ? 1
			   : 0;
}

void CPlatoon::LiftMemberMarks(i32 save)
{
	for (i32 i = 0; i < members.count;)
	{
		CPlatoonMember& member = members.items[i];
		CMovingUnit* unit = member.unit;
		if ((unit->flags & (eFlagAttached | eFlagInitialised)) != (eFlagAttached | eFlagInitialised))
		{
			// Gone from the world without leaving: its entry goes now.
			if (unit->platoon == this)
			{
				unit->SetPlatoonField(nullptr);
			}
			members.RemoveEntry(i);
			continue;
		}
		++i;
		member.savedMark = 0;
		member.savedMark2 = 0;
		if (!save)
		{
			continue;
		}
		const i32 x = unit->CellX();
		const i32 y = unit->CellY();
		const i32 level = unit->Level();
		member.savedMark = OccupancyOf(x, y, level);
		if (IsLiftable(member.savedMark))
		{
			unit->SetCellOccupancy(0, x, y, level, 0);
		}
		if (unit->flags & CMovingUnit::eEntering)
		{
			i32 x2 = 0;
			i32 y2 = 0;
			SecondMarkCell(*unit, x2, y2);
			member.savedMark2 = OccupancyOf(x2, y2, level);
			if (IsLiftable(member.savedMark2))
			{
				unit->SetCellOccupancy(0, x2, y2, level, 0);
			}
		}
	}
}

void CPlatoon::RestoreMemberMarks()
{
	for (CPlatoonMember& member : members)
	{
		CMovingUnit* unit = member.unit;
		const i32 level = unit->Level();
		if (IsLiftable(member.savedMark))
		{
			unit->SetCellOccupancy(static_cast<i32>(member.savedMark), unit->CellX(), unit->CellY(), level, 0);
		}
		if (IsLiftable(member.savedMark2))
		{
			i32 x2 = 0;
			i32 y2 = 0;
			SecondMarkCell(*unit, x2, y2);
			unit->SetCellOccupancy(static_cast<i32>(member.savedMark2), x2, y2, level, 0);
		}
		// A mark goes back once. A member routed without a lift before it (it followed a route of no steps) would
		// otherwise write a mark from an earlier move over the one it has now, and a unit that has walked on left
		// a standing unit's mark in a cell nobody stands in.
		member.savedMark = 0;
		member.savedMark2 = 0;
	}
}

u64 CPlatoon::GetRouteForMember(CMovingUnit* member, CRegionRoute& regionList)
{
	i32 index = FindMember(member);
	if (index < 0)
	{
		return 0;
	}
	CPlatoonMember& entry = members.items[index];
	if (entry.entryFlags & CPlatoonMember::eSharesRoute)
	{
		entry.entryFlags &= ~static_cast<u32>(CPlatoonMember::eSharesRoute);
		if (BuildMemberPath(regionList, route, member))
		{
			return route | MemberFollowsRoute;
		}
	}
	LiftMemberMarks(members.items[index].entryFlags & CPlatoonMember::eInFormation);
	// Lifting drops dead entries: the member's place may have moved.
	index = FindMember(member);
	if (index >= 0)
	{
		members.items[index].entryFlags &= ~static_cast<u32>(CPlatoonMember::eInFormation);
	}
	return 0;
}

void CPlatoon::OnMemberRouted(CMovingUnit*)
{
	RestoreMemberMarks();
}

i32 CPlatoon::BuildMemberPath(CRegionRoute& regionList, u64 path, CMovingUnit* member)
{
	i32 x = member->CellX();
	i32 y = member->CellY();
	const i32 level = member->Level();
	CRegionNode* last = RegionForUnit(*member, x, y, level);
	if (last)
	{
		last->AddRef();
		regionList.Add(last);
	}
	for (i32 step = 0; step < PathCount(path); ++step)
	{
		const i32 d = PathDirection(path, step);
		x += DirectionDx[d];
		y += DirectionDy[d];
		CRegionNode* region = RegionForUnit(*member, x, y, level);
		if (!region)
		{
			return 0;
		}
		if (region != last)
		{
			region->AddRef();
			regionList.Add(region);
			last = region;
		}
	}
	return 1;
}

void CPlatoon::OnMemberArrived(CMovingUnit* member)
{
	const i32 index = FindMember(member);
	if (index >= 0)
	{
		members.items[index].entryFlags =
			(members.items[index].entryFlags | CPlatoonMember::eArrived) & ~static_cast<u32>(CPlatoonMember::eBlocked);
	}
}

i32 CPlatoon::MayPass(CMovingUnit* member, CMovingUnit* other)
{
	const i32 index = FindMember(member);
	const i32 otherIndex = FindMember(other);
	if (index < 0 || otherIndex < 0 || (members.items[otherIndex].entryFlags & CPlatoonMember::eArrived))
	{
		return 0;
	}
	members.items[index].entryFlags |= CPlatoonMember::eBlocked;
	return 1;
}
