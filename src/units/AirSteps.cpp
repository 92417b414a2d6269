/** @file
 * Flying steps of the moving unit: the choice of direction in the air, take-off, climb, pass, descent and landing
 * steps.
 */
#include "buildings/Building.h"
#include "level/AirPlanner.h"
#include "level/LevelMap.h"
#include "units/AirMovementInternal.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"

#include <climits>
#include <cstdlib>

using namespace AirMovementInternal;
using namespace MoveTables;

namespace
{
/** Air time factors by step type 0..6. */
constexpr u8 AirTimeFactors[7] = {3, 3, 3, 3, 8, 8, 8};
/** Turn curves of flying units by heading index and direction; 255 turn first. */
constexpr u8 AirTurnCurves[8][8] = {
	{8, 5, 255, 69, 68, 4, 255, 255},      {85, 24, 21, 255, 255, 84, 20, 255},   {255, 101, 40, 37, 255, 255, 100, 36},
	{53, 255, 117, 56, 52, 255, 255, 116}, {54, 255, 255, 70, 57, 55, 255, 71},   {86, 6, 255, 255, 87, 9, 7, 255},
	{255, 102, 22, 255, 255, 103, 25, 23}, {255, 255, 118, 38, 39, 255, 119, 41},
};

enum : i32
{
	eAirTurn = 0,
	eAirLift = 1,
	eAirClimb = 2,
	eAirLand = 3,
	eAirLeave = 4,
	eAirReach = 5,
	eAirPass = 6,
	eAirWait = 7,
	eAirStop = 8,
	eAirSpinUp = 10,
};

/** The rotor speed of a drive-style-2 unit in flight and at full speed before it lifts off. */
constexpr i32 RotorFlying = 132;
constexpr i32 RotorReady = 126;
} // namespace

i32 CMovingUnit::ChooseAirDirection(i32 x, i32 y, i32& h, i32& h2, i32 atEdge)
{
	const i32 own = airLayers != 0 ? ExitLayer(0) : 0;
	h = airLayers != 0 ? Altitude(x, y, own) : (position.z & 0x1FFF);
	h2 = h;
	if (flags & eEntering)
	{
		const i32 d = FirstDirection();
		h2 = Altitude(x + DirectionDx[d], y + DirectionDy[d], EntryLayer(1) < 0 ? 0 : EntryLayer(1));
		return d;
	}
	if ((flags & ePushed) && airLayers == 0 && (pushRequest & 15) != 8)
	{
		// Let go over the ground (a factory's new aircraft that waited on its way out for a unit to make room): the
		// step it was let go for is taken. Kept, the flag left the aircraft unpushable for good and its cell marked
		// as being entered.
		flags &= ~ePushed;
	}
	// A unit let go to land (request 8) keeps pushed until its landing check hands the cell over.
	if ((flags & ePushed) && airLayers != 0 && (pushRequest & 15) != 8)
	{
		// It has climbed as asked: the unit that waited for the room goes on.
		const i32 released = ReleaseUnitBelow(x, y);
		if (released < 0)
		{
			return released;
		}
		flags &= ~ePushed;
	}
	if (flags & ePushedWaiting)
	{
		return -32767;
	}
	if (flags & eHandOver)
	{
		// Landed in the cell the ground unit handed over: one wait, then on as usual.
		if (atEdge)
		{
			return MoveNoWay;
		}
		flags &= ~eHandOver;
		return -static_cast<i32>(waitTicks == 0 ? 1 : waitTicks);
	}
	if (flags & eLandAtHeight)
	{
		// Settling at a set height: down to the lowest landing layer first, then from its single layer to the
		// landing height.
		if (airLayers < 16)
		{
			h = h2 = landingHeight;
			return MoveArrived;
		}
		const i32 floor = GetObstacleStep(x, y);
		const i32 lowest = floor == 0 ? 0 : floor + 1;
		if (EntryLayer(0) == lowest && ExitLayer(0) == lowest)
		{
			const i32 finalHeading = (targetFlags >> 5) & 7;
			if (!(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3)
			{
				h = h2 = Altitude(x, y, lowest);
			}
			else
			{
				airLayers = static_cast<u64>(lowest + 1);
				h = h2 = landingHeight;
			}
			return MoveArrived;
		}
		const i32 answer = CheckAirLayer(x, y, h);
		h2 = h;
		return answer >= 0 ? MoveArrived : answer;
	}
	if (airLayers != 0 && airLayers < 16)
	{
		const i32 entry = EntryLayer(0);
		airLayers = static_cast<u64>(((entry + 1) << 4) | (entry + 1));
		flags |= eMoving;
		h = h2 = Altitude(x, y, entry);
		return MoveNoWay;
	}
	// Inside a building (a factory's new aircraft): the building steers it over the ground to its exit, as it steers
	// a ground unit, whatever order the unit has been given meanwhile; once let out it goes on to its own goal.
	if (flags & eInsideBuilding)
	{
		const i32 answer = StepInsideBuilding(x, y, 0, atEdge);
		if (answer != CBuilding::eEntryDone)
		{
			return answer;
		}
		OnLeftBuilding(0);
	}
	const CLevelMap* map = GetLevelMap();
	if (airLayers == 0 && map && map->wind[2] >= 12)
	{
		return -200;
	}
	if (atEdge)
	{
		DropFirstDirection();
	}
	if (!(targetFlags & 0x800))
	{
		const i32 patience = targetFlags >> 12;
		if (patience == 0)
		{
			targetX = static_cast<u8>(x);
			targetY = static_cast<u8>(y);
			targetFlags |= 0x800;
		}
		else
		{
			targetFlags = static_cast<u16>(targetFlags - 0x1000);
		}
	}
	if (x == targetX && y == targetY)
	{
		DropAirLayersAhead();
		bool redirected = false;
		if (airLayers != 0 && !(flags & eLanded) && static_cast<u8>(position.x) == 128 &&
			static_cast<u8>(position.y) == 128 && (stepDx != 0 || stepDy != 0))
		{
			// Just arrived over a crowded cell: look for a nearby one that can take it.
			MarkHeldAirLayers(0);
			i32 lx = x;
			i32 ly = y;
			const i32 found = FindLandingCell(1, path, lx, ly, (targetFlags >> 2) & 1);
			MarkHeldAirLayers(1);
			if (found > 0 && found != INT_MAX && (lx != x || ly != y))
			{
				targetX = static_cast<u8>(lx);
				targetY = static_cast<u8>(ly);
				targetFlags = 0xFFFF;
				redirected = true;
			}
		}
		if (!redirected)
		{
			DropPath();
			return MoveArrived;
		}
	}
	bool replan = targetX != plannedGoalX || targetY != plannedGoalY || PathCount(path) == 0;
	bool planned = false;
	for (i32 pass = 0; pass < 4; ++pass)
	{
		if (!replan && (planned || PathCount(path) > 9 || (path & PathComplete)))
		{
			const i32 ahead = PathCount(path) < 4 ? PathCount(path) : 4;
			if (ahead > 0 && ((airLayers >> (8 * ahead)) & 0xFF) != 0)
			{
				flags |= eEntering;
				const i32 d = FirstDirection();
				h2 = Altitude(x + DirectionDx[d], y + DirectionDy[d], EntryLayer(1));
				return d;
			}
			const i32 answer = PlanAirLayers(x, y, h, h2);
			if (answer != AirReplan)
			{
				return answer;
			}
			if (pass >= 3)
			{
				path = (path & PathRouteChanged) | MakePath(1, FirstDirection());
				return -20;
			}
			replan = true;
		}
		if (replan)
		{
			// Start over from the unit's own cell; a second failure asks the flood planner.
			DropAirLayersAhead();
			plannedGoalX = targetX;
			plannedGoalY = targetY;
			path = 0;
			pass = pass < 1 ? 1 : pass;
		}
		i32 ex = x;
		i32 ey = y;
		for (i32 k = 0; k < PathCount(path); ++k)
		{
			ex += DirectionDx[PathDirection(path, k)];
			ey += DirectionDy[PathDirection(path, k)];
		}
		u64 more = 0;
		if (pass == 2)
		{
			more = FloodAirDistances(ex, ey, plannedGoalX, plannedGoalY) > 0 ? TraceAirPath(ex, ey) : 0;
		}
		else
		{
			more = PlanAirLine(ex, ey, targetX, targetY);
		}
		// New directions are appended to the kept ones, so the bytes of the cells ahead stay where they are.
		path = AppendPath(path, more);
		if (PathCount(path) == 0)
		{
			h = h2 = position.z & 0x1FFF;
			const i32 d = DirectionOfHeading(direction);
			path = MakePath(0, DriveStyle() == 3 || d > 7 ? 0 : d);
			return MoveNoWay;
		}
		replan = false;
		planned = true;
	}
	path = (path & PathRouteChanged) | MakePath(1, FirstDirection());
	return -20;
}

i32 CMovingUnit::AdvanceAirStep()
{
	if (stepLeft == 0)
	{
		return 0;
	}
	--stepLeft;
	CPosition p = position;
	u8 heading = direction;
	const i32 endZ = stepEndZ;
	if (stepLeft == 0)
	{
		p.x = static_cast<u16>(stepEndX);
		p.y = static_cast<u16>(stepEndY);
		p.z = static_cast<u16>(endZ < 0 ? 0 : endZ);
		pitch = static_cast<u8>(pitchEnd);
		rotorSpeed = stepEndFrame;
		SetPosition(p, DriveStyle() == 3 ? direction : stepEndHeading, pitch, roll, 0);
		return 0;
	}
	(void)PlaceBetweenStepEnds(p, heading);
	const i32 z = endZ - stepLeft * stepDz / stepLength;
	p.z = static_cast<u16>(z < 0 ? 0 : z);
	pitch = static_cast<u8>(pitchEnd - stepLeft * pitchDelta / stepLength);
	rotorSpeed = static_cast<u8>(stepEndFrame - stepDFrame * stepLeft / stepLength);
	SetPosition(p, DriveStyle() == 3 ? direction : heading, pitch, roll, 0);
	return 1;
}

i32 CMovingUnit::AdvanceHoverStep()
{
	return AdvanceAlongStep(true);
}

bool CMovingUnit::NeedsSpinUp() const
{
	return DriveStyle() == 2 && rotorSpeed < RotorReady;
}

i32 CMovingUnit::RotorTarget(i32 type) const
{
	if (DriveStyle() != 2 || type == eAirWait)
	{
		return rotorSpeed;
	}
	if (type == eAirStop)
	{
		return (flags & eLanded) ? 0 : RotorReady;
	}
	if (type == eAirSpinUp)
	{
		return RotorReady;
	}
	// Moving steps bring the rotor a sixth of the way (and one more) up or down to its flying speed.
	const i32 difference = RotorFlying - rotorSpeed;
	return difference > 0 ? rotorSpeed + difference / 6 + 1
						  : (difference < 0 ? rotorSpeed + difference / 6 - 1 : RotorFlying);
}

i32 CMovingUnit::BeginAirStep()
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 i = StopPointOf(position);
	const i32 z = position.z & 0x1FFF;
	i32 h = z;
	i32 h2 = z;
	i32 type = eAirStop;
	i32 g = 0;
	i32 wait = 0;
	u8 curve = 254;
	u16 endX = position.x;
	u16 endY = position.y;
	u8 endHeading = direction;
	i32 endZ = z;
	i8 endPitch = 0;
	curveStart = 0;
	curveSpan = 0;
	// To the entry point of the next cell in direction g, along the turn curve (a straight line for 255).
	auto leaveCentre = [&](u8 turn)
	{
		type = eAirLeave;
		curve = DriveStyle() == 3 ? 254 : turn;
		curveStart = 48;
		curveSpan = 48;
		endX = static_cast<u16>((x + DirectionDx[g]) * 256 + StopX[OppositeDirection[g]]);
		endY = static_cast<u16>((y + DirectionDy[g]) * 256 + StopY[OppositeDirection[g]]);
		endHeading = DirectionHeading[g];
		endZ = (h + h2) / 2;
		endPitch = DriveStyle() == 3 ? 0 : -8;
	};
	if ((flags & ePushed) && (flags & eEntering) && airLayers != 0 && (pushRequest & 15) == 8)
	{
		// Let go to land where the ground unit made room: it comes down in its own cell, not along its path.
		flags &= ~eEntering;
	}
	if (i < 8)
	{
		// Crossed into this cell: the previous cell's byte is let go and the field moves down by one byte.
		flags &= ~eEntering;
		const i32 back = FirstDirection();
		const i32 px = x - DirectionDx[back];
		const i32 py = y - DirectionDy[back];
		// A unit that drove over the ground (out of a factory) holds no layer in either cell: it marks none, or the
		// ground layer of its cell stayed closed to its own take-off.
		if (airLayers & 0xFF)
		{
			MarkAirLayers(0, px, py, EntryLayer(0), ExitLayer(0), 1);
		}
		airLayers >>= 8;
		if (IsGridCell(px, py, 0))
		{
			FollowIntoBlock(px, py);
		}
		if (airLayers & 0xFF)
		{
			MarkAirLayers(1, x, y, EntryLayer(0), ExitLayer(0), 1);
		}
		g = ChooseAirDirection(x, y, h, h2, 1);
		const i32 halfChange = stepDz / 2;
		if (g >= 0 && g < 8 && PassCurves[i][g] != 255 && std::abs(z + halfChange - h) < 32)
		{
			type = eAirPass;
			curve = PassCurves[i][g];
		}
		else
		{
			type = eAirReach;
			endZ = z + halfChange;
		}
	}
	else if ((flags & ePushed) && (flags & eEntering) && airLayers != 0 && (pushRequest & 15) >= 9 &&
			 (pushRequest & 15) <= 11)
	{
		// Asked to make room: it climbs to its raised exit layer (out of its landed cell: to layer 0). A landed rotor
		// craft gets its rotor up to speed first, still asked to make room.
		if ((flags & eLanded) && NeedsSpinUp())
		{
			type = eAirSpinUp;
			flags = (flags | eMoving) & ~0x10u;
		}
		else
		{
			flags &= ~eEntering;
			if (flags & eLanded)
			{
				if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
				{
					SetCellOccupancy(0, x, y, 0, 1);
				}
				flags = (flags & ~eLanded) | eClimbingOut;
			}
			flags = (flags | eMoving) & ~0x10u;
			type = eAirClimb;
			endZ = Altitude(x, y, ExitLayer(0));
		}
	}
	else if (airLayers == 0 && (flags & eNearGround))
	{
		// Lifted off its cell to turn on the spot: it turns to the final heading, then sets down again.
		const i32 finalHeading = (targetFlags >> 5) & 7;
		if (!(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3)
		{
			type = eAirTurn;
			const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
			endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
		}
		else
		{
			type = eAirLand;
			flags = (flags | eLanded) & ~(eNearGround | eClimbingOut);
			endZ = GetCellHeight(x, y, 0);
		}
	}
	else if (airLayers == 0 || (flags & eLanded))
	{
		// On the ground. Layers planned for a departure that did not follow are given up.
		if (airLayers != 0 && !(flags & eEntering))
		{
			MarkHeldAirLayers(0);
			airLayers = 0;
		}
		g = ChooseAirDirection(x, y, h, h2, 0);
		const i32 band = targetFlags & 3;
		const i32 finalHeading = (targetFlags >> 5) & 7;
		const bool mustFace = !(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3;
		if (g >= 0 && g < 8)
		{
			// The layer plan gave it its way: the rotor comes up to speed, then it leaves the ground, climbing in its
			// cell when its first layer lies higher.
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
				{
					SetCellOccupancy(0, x, y, 0, 1);
				}
				flags &= ~eLanded;
				if (std::abs(h - z) > 32)
				{
					flags |= eClimbingOut;
					type = eAirClimb;
					endZ = h;
				}
				else
				{
					const i32 j = DirectionOfHeading(direction);
					leaveCentre(j < 8 ? AirTurnCurves[j][g] : 255);
				}
			}
		}
		else if (g == MoveArrived && (flags & eLandAtHeight) && h != z)
		{
			// Settling at a set height over its cell: one step to it, turning towards the final heading on the way.
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				type = eAirTurn;
				endZ = h;
				if (mustFace)
				{
					const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
					endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
				}
			}
		}
		else if (g == MoveArrived && mustFace)
		{
			// Landed facing the wrong way: it lifts a little to turn (its rotor up to speed first).
			flags = (flags | eMoving) & ~0x10u;
			if (NeedsSpinUp())
			{
				type = eAirSpinUp;
			}
			else
			{
				type = eAirLift;
				flags = (flags & ~eLanded) | eNearGround;
				endZ = GetCellHeight(x, y, 0) + 64;
			}
		}
		else if (g < 0 && g != MoveArrived && g != MoveNoWay)
		{
			type = eAirWait;
			wait = -g;
			flags |= eMoving;
			if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
			{
				SetCellOccupancy(1, x, y, 0, 1);
			}
		}
		else if (g != MoveArrived || band < 2)
		{
			type = eAirStop;
		}
		else
		{
			const u16 closed = ClosedAirLayers(x, y);
			if (closed & 3)
			{
				// The aircraft over the cell is asked to climb; the unit waits until it is let go.
				const i32 answer = RequestPushAside(x, y, GetObstacleStep(x, y), 9, 0, path);
				type = eAirWait;
				wait = answer < 0 && answer != MoveArrived && answer != MoveNoWay ? -answer : 20;
				flags |= eMoving;
			}
			else if (NeedsSpinUp())
			{
				type = eAirSpinUp;
				flags = (flags | eMoving) & ~0x10u;
			}
			else
			{
				MarkAirLayers(1, x, y, 0, 0, 1);
				airLayers = 0x11;
				SetCellOccupancy(0, x, y, 0, 1);
				flags = (flags & ~eLanded) | eClimbingOut | eMoving;
				type = eAirClimb;
				endZ = Altitude(x, y, 0);
			}
		}
	}
	else
	{
		// Airborne at a centre: the layer change in this cell ends (a single entry has none).
		if (airLayers >= 16)
		{
			const i32 exit = ExitLayer(0);
			MarkAirLayers(0, x, y, EntryLayer(0), exit, 1);
			airLayers = (airLayers & ~0xFFull) | static_cast<u64>(((exit + 1) << 4) | (exit + 1));
			MarkAirLayers(1, x, y, exit, exit, 1);
		}
		flags &= ~eClimbingOut;
		g = ChooseAirDirection(x, y, h, h2, 0);
		const i32 finalHeading = (targetFlags >> 5) & 7;
		const bool mustFace = !(targetFlags & 0x10) && direction != finalHeading * 32 && DriveStyle() != 3;
		if (g == MoveArrived && (flags & eLandAtHeight) && (h != z || mustFace))
		{
			// Towards the set height, turning to the final heading on the way.
			type = eAirTurn;
			endZ = h;
			if (mustFace)
			{
				const i32 sign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
				endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
			}
		}
		else if (g == MoveArrived && (flags & eLandAtHeight))
		{
			type = eAirStop;
		}
		else if (g >= 0 && g < 8)
		{
			const i32 j = DirectionOfHeading(direction);
			const u8 turn = j < 8 ? AirTurnCurves[j][g] : 255;
			if (std::abs(h - z) > 32)
			{
				type = eAirClimb;
				endZ = h;
			}
			else if (turn != 255 || DriveStyle() == 3)
			{
				leaveCentre(turn);
			}
			else
			{
				type = eAirTurn;
				const i32 sign = static_cast<i8>(static_cast<u8>(DirectionHeading[g] - direction));
				endHeading = static_cast<u8>(sign > 0 ? direction + 32 : direction - 32);
				endZ = h;
			}
		}
		else if (g == MoveArrived)
		{
			const i32 band = targetFlags & 3;
			const i32 nibble = static_cast<i32>(CellWords[CellIndex(x, y)] & 15);
			if (band == 1 && nibble <= 7)
			{
				const i32 r = CheckAirLayer(x, y, h);
				if (r == 8)
				{
					type = eAirLand;
					MarkAirLayers(0, x, y, EntryLayer(0), ExitLayer(0), 1);
					airLayers = 0;
					flags = (flags | eLanded) & ~eClimbingOut;
					endZ = GetCellHeight(x, y, 0);
				}
				else if (r == 0)
				{
					type = eAirTurn;
					endZ = h;
				}
				else if (r == MoveNoWay)
				{
					type = eAirStop;
				}
				else
				{
					type = eAirWait;
					wait = -r;
				}
			}
			else
			{
				if (!(targetFlags & 0x100))
				{
					SetPushable(0);
				}
				type = eAirStop;
			}
		}
		else if (g == MoveNoWay)
		{
			type = (h >= 0 && std::abs(h - z) > 32) ? (NeedsSpinUp() ? eAirSpinUp : eAirClimb) : eAirStop;
			endZ = type == eAirSpinUp ? z : h;
		}
		else
		{
			type = eAirWait;
			wait = -g;
		}
		if (type != eAirStop)
		{
			flags = (flags | eMoving) & ~0x10u;
		}
	}
	if (type == eAirReach)
	{
		endX = static_cast<u16>(x * 256 + 128);
		endY = static_cast<u16>(y * 256 + 128);
		const i32 j = DirectionOfHeading(direction);
		if (j < 8 && DriveStyle() != 3)
		{
			curve = static_cast<u8>(HalfStepCurves[OppositeDirection[j]] + 128);
			curveSpan = -48;
		}
	}
	else if (type == eAirPass)
	{
		endX = static_cast<u16>((x + DirectionDx[g]) * 256 + StopX[OppositeDirection[g]]);
		endY = static_cast<u16>((y + DirectionDy[g]) * 256 + StopY[OppositeDirection[g]]);
		endHeading = DirectionHeading[g];
		endZ = z + 2 * (h2 - z) / 3;
		endPitch = DriveStyle() == 3 ? 0 : -16;
		if (curve != 254)
		{
			curveStart = (curve & 0x80) ? 0 : 48;
			curveSpan = (curve & 0x80) ? -48 : 48;
		}
	}
	if (type == eAirStop)
	{
		// Settling at a set height, the unit keeps moving until it holds its single layer, or stands on the ground.
		if ((flags & eMoving) && (!(flags & eLandAtHeight) || (airLayers != 0 && airLayers < 15) || (flags & eLanded)))
		{
			flags &= ~eMoving;
			if (flags & 0x20)
			{
				flags |= 0x10;
			}
		}
		if (flags & eLanded)
		{
			ClearChangeFlags(16);
			if (GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
			{
				SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, x, y, 0, 1);
			}
		}
	}
	if (type == eAirLand && GetOccupancyCode(CellWords[CellIndex(x, y)], 0) != eOccupancyStatic)
	{
		// On a building's landing place the cell stays the building's.
		SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, x, y, 0, 1);
	}
	if (type == eAirClimb)
	{
		flags &= ~eEntering;
	}
	stepCurve = curve;
	// In 64 bits: the factors multiply a step time that may be as large as the parameter file's word.
	i64 t = 0;
	if (type <= eAirPass)
	{
		t = static_cast<i64>(GetTerrainStepTime(6, x, y, 0)) * AirTimeFactors[type];
		const i32 dz = std::abs(endZ - z);
		if (type >= eAirLeave)
		{
			const i32 length = curve >= 254 ? (g >= 4 ? 11 : 8) : CurveLengths[curve & 15];
			t = t * length * ((dz + 63) / 128 + 1);
		}
		else
		{
			t = t * ((8 * dz + 504) / 64 + 1);
		}
	}
	else if (type == eAirWait)
	{
		t = wait * 8 * 8;
	}
	else if (type == eAirSpinUp)
	{
		t = ((RotorReady - rotorSpeed) / 6 + 1) * 64;
	}
	t /= 64;
	t = t < 0 ? 0 : (t > 32766 ? 32766 : t);
	stepLeft = stepLength = static_cast<u16>(t);
	stepEndX = static_cast<i16>(endX);
	stepEndY = static_cast<i16>(endY);
	stepEndZ = static_cast<i16>(endZ);
	stepEndHeading = endHeading;
	pitchEnd = endPitch;
	stepEndFrame = static_cast<u8>(RotorTarget(type));
	stepDFrame = static_cast<i8>(type == eAirStop ? 0 : stepEndFrame - rotorSpeed);
	stepDx = static_cast<i16>(endX - position.x);
	stepDy = static_cast<i16>(endY - position.y);
	stepDz = static_cast<i16>(endZ - z);
	stepDHeading = static_cast<i8>(static_cast<u8>(endHeading - direction));
	pitchDelta = static_cast<i8>(endPitch - static_cast<i8>(pitch));
	if (stepLeft == 0)
	{
		CPosition p = position;
		p.x = endX;
		p.y = endY;
		p.z = static_cast<u16>((position.z & 0xE000) | (endZ & 0x1FFF));
		stepDx = stepDy = stepDz = 0;
		stepDHeading = 0;
		SetPosition(p, endHeading, static_cast<u8>(endPitch), roll, 0);
	}
	return stepLeft != 0 ? 1 : 0;
}
