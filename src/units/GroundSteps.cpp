/** @file
 * Ground steps of the moving unit: a chain of steps between the nine stop points of a cell (the middles of the four
 * edges, the four corners and the centre), straight or along one of sixteen curves, with their durations.
 */
#include "base/GameTick.h"
#include "buildings/BuildingQueries.h"
#include "game/Census.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "units/MoveTables.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/CellGrid.h"

#include <algorithm>
#include <cstdint>

using namespace MoveTables;

namespace
{

/** Time factors by drive style 0..2 and step type 0..6; other drive styles take row 0. */
constexpr u8 TimeFactors[3][7] = {{3, 8, 8, 0, 0, 8, 0}, {3, 4, 4, 4, 4, 8, 0}, {3, 3, 3, 3, 8, 8, 8}};

/**
 * The curve table. Each curve is given by its end points and end headings: point 0 and point 46, offsets from the
 * cell centre in 1/256 cell. Those of curves 3, 8 and 9 are fixed by the movement rules; the others follow from the
 * pass-curve and turn tables, which say where each curve enters and leaves a cell and in which heading (an edge at
 * 124 from the centre, a corner at (±124, ±124), a centre start at (0, -1) heading north or (1, -1) heading
 * north-east):
 *   0: north edge heading south -> north-east corner heading north-east (a hairpin, length 17)
 *   1: north-west corner heading south-east -> north-east corner heading north-east (a right angle)
 *   2: north edge heading south -> south-east corner heading south-east (an eighth turn)
 *   3: north edge heading south -> east edge heading east
 *   4..7: flying turns from the centre: north -> NE corner, north -> east edge, NE -> east edge, NE -> SE corner
 *   8, 9: the straight half steps from the centre to the north edge and to the north-east corner.
 * The points between are a cubic Bezier curve whose inner control points lie 64 along the start heading from point
 * 0 and 64 against the end heading from point 46 (diagonal unit vector 181/256), evaluated in integers at i/46 and
 * rounded to the nearest; the heading runs linearly from the start heading to the end heading by the shorter way.
 * Curves 10 to 15 are used by no table and stay zero. The table is built once, the same on every machine.
 */
struct SCurveEnds
{
	i32 x0, y0, h0, x1, y1, h1;
};
constexpr SCurveEnds CurveEnds[10] = {
	{0, -124, 128, 124, -124, 32}, {-124, -124, 96, 124, -124, 32}, {0, -124, 128, 124, 124, 96},
	{0, -124, 128, 124, 0, 64},    {0, -1, 0, 124, -124, 32},       {0, -1, 0, 124, 0, 64},
	{1, -1, 32, 124, 0, 64},       {1, -1, 32, 124, 124, 96},       {0, -1, 0, 0, -125, 0},
	{1, -1, 32, 124, -124, 32},
};

/** Unit vector of a heading that is a multiple of 32, times 256. */
void HeadingVector(i32 heading, i32& vx, i32& vy)
{
	static constexpr i32 Vx[8] = {0, 181, 256, 181, 0, -181, -256, -181};
	static constexpr i32 Vy[8] = {-256, -181, 0, 181, 256, 181, 0, -181};
	vx = Vx[(heading >> 5) & 7];
	vy = Vy[(heading >> 5) & 7];
}

i32 RoundedDivide(i64 value, i64 divisor)
{
	return static_cast<i32>(value >= 0 ? (value + divisor / 2) / divisor : -((-value + divisor / 2) / divisor));
}

struct SCurveTable
{
	SCurvePoint points[16][47] = {};

	SCurveTable()
	{
		for (i32 c = 0; c < 10; ++c)
		{
			const SCurveEnds& e = CurveEnds[c];
			i32 ux = 0, uy = 0, vx = 0, vy = 0;
			HeadingVector(e.h0, ux, uy);
			HeadingVector(e.h1, vx, vy);
			// Control points in 1/256 units.
			const i64 px[4] = {e.x0 * 256, e.x0 * 256 + 64 * ux, e.x1 * 256 - 64 * vx, e.x1 * 256};
			const i64 py[4] = {e.y0 * 256, e.y0 * 256 + 64 * uy, e.y1 * 256 - 64 * vy, e.y1 * 256};
			const i32 turn = static_cast<i8>(static_cast<u8>(e.h1 - e.h0));
			for (i32 i = 0; i <= 46; ++i)
			{
				const i64 a = 46 - i;
				const i64 b = i;
				const i64 w[4] = {a * a * a, 3 * a * a * b, 3 * a * b * b, b * b * b};
				i64 sx = 0, sy = 0;
				for (i32 k = 0; k < 4; ++k)
				{
					sx += w[k] * px[k];
					sy += w[k] * py[k];
				}
				const i64 divisor = 46 * 46 * 46 * 256;
				SCurvePoint& p = points[c][i];
				p.dx = static_cast<i8>(RoundedDivide(sx, divisor));
				p.dy = static_cast<i8>(RoundedDivide(sy, divisor));
				p.heading = static_cast<u8>(e.h0 + RoundedDivide(static_cast<i64>(turn) * i, 46));
			}
			points[c][0] = {static_cast<i8>(e.x0), static_cast<i8>(e.y0), static_cast<u8>(e.h0)};
			points[c][46] = {static_cast<i8>(e.x1), static_cast<i8>(e.y1), static_cast<u8>(e.h1)};
		}
	}
};

const SCurveTable& Curves()
{
	static const SCurveTable table;
	return table;
}

i32 TimeFactor(i32 style, i32 type)
{
	return TimeFactors[style >= 0 && style <= 2 ? style : 0][type];
}

i32 LengthFactor(u8 curve, i32 g)
{
	if (curve >= 254)
	{
		return g >= 4 ? 11 : 8;
	}
	return CurveLengths[curve & 15];
}
} // namespace

SCurvePoint CurveTablePoint(i32 curve, i32 index)
{
	return Curves().points[curve & 15][index < 0 ? 0 : (index > 46 ? 46 : index)];
}

SCurvePoint RotatedCurvePoint(u8 code, i32 index)
{
	const SCurvePoint p = CurveTablePoint(code & 15, index);
	const i32 dx = p.dx;
	const i32 dy = p.dy;
	const i32 h = p.heading;
	i32 rx = dx, ry = dy, rh = h;
	switch ((code >> 4) & 7)
	{
	case 0:
		break;
	case 1:
		rx = -dy, ry = dx, rh = h + 64;
		break;
	case 2:
		rx = -dx, ry = -dy, rh = h - 128;
		break;
	case 3:
		rx = dy, ry = -dx, rh = h - 64;
		break;
	case 4:
		rx = -dx, ry = dy, rh = -h;
		break;
	case 5:
		rx = -dy, ry = -dx, rh = 64 - h;
		break;
	case 6:
		rx = dx, ry = -dy, rh = 128 - h;
		break;
	default:
		rx = dy, ry = dx, rh = 192 - h;
		break;
	}
	if (code & 0x80)
	{
		rh += 128;
	}
	return {static_cast<i8>(rx), static_cast<i8>(ry), static_cast<u8>(rh)};
}

i32 CMovingUnit::TerrainClassOf(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level))
	{
		return -1;
	}
	return NibbleClass(TerrainNibbleOf(x, y, level));
}

bool CMovingUnit::CanCross(i32 x, i32 y, i32 level)
{
	if (IsFlying())
	{
		return IsGridCell(x, y, 0) && StepTimeWord(6) != 0;
	}
	const i32 terrainClass = TerrainClassOf(x, y, level);
	return terrainClass >= 0 && StepTimeWord(terrainClass) != 0;
}

i32 CMovingUnit::GetTerrainStepTime(i32 terrainClass, i32 x, i32 y, i32 level)
{
	const i32 time = StepTimeWord(terrainClass);
	if (time == 0)
	{
		return 0;
	}
	const i32 dayPhase = static_cast<i32>((GameTickCounter / 64) % 256);
	const i32 e = lightMode == 2 && (dayPhase < 70 || dayPhase > 205) ? 2 : 1;
	const CLevelMap* map = GetLevelMap();
	const bool strongWind = IsFlying() && map && map->wind[2] >= 12;
	i32 f = e;
	if (map && map->IsRainOnCell(x, y, level))
	{
		f = strongWind ? (e == 2 ? 5 : 4) : (e == 2 ? 3 : 2);
	}
	else if (strongWind)
	{
		f = e == 2 ? 4 : 3;
	}
	// An experience bonus larger than the step time would make the time negative: the step then takes no time.
	const i32 bonus = GetExperienceBonus(0);
	// A step-time word near the top of the range saturates rather than wrapping to a step that takes no time.
	const i64 net = static_cast<i64>(time) - bonus;
	return net > 0 ? static_cast<i32>(std::min<i64>(f * net, INT32_MAX)) : 0;
}

i32 CMovingUnit::AdvanceGroundStep()
{
	if ((flags & ePushedWaiting) && stepLeft > 1 && !AwaitedUnitMakesRoom())
	{
		// The unit this one waits for will never let it go (it was destroyed, or a new order ended its push): the
		// wait ends now and the next step looks for a way afresh, rather than after tens of thousands of ticks.
		flags &= ~ePushedWaiting;
		stepLeft = 1;
	}
	return AdvanceAlongStep(false);
}

i32 CMovingUnit::AdvanceAlongStep(bool hover)
{
	if (stepLeft == 0)
	{
		return 0;
	}
	--stepLeft;
	CPosition p = position;
	u8 heading = direction;
	// A spinning body turns by itself (MoveStep); its steps never set the heading.
	const bool spinning = DriveStyle() == 3;
	if (stepLeft == 0)
	{
		p.x = static_cast<u16>(stepEndX);
		p.y = static_cast<u16>(stepEndY);
		if (hover)
		{
			p.z = static_cast<u16>((position.z & 0xE000) | (stepEndZ < 0 ? 0 : stepEndZ & 0x1FFF));
		}
		SetPosition(p, spinning ? direction : stepEndHeading, pitch, roll, 0);
		animationFrame = stepEndFrame;
		if (!hover)
		{
			FitUnitToGround();
		}
		return 0;
	}
	const u8 before = direction;
	if (PlaceBetweenStepEnds(p, heading) && hover)
	{
		// A hovering unit glides between the heights its straight steps end at instead of following the ground.
		const i32 z = stepEndZ - stepLeft * stepDz / stepLength;
		p.z = static_cast<u16>((position.z & 0xE000) | (z < 0 ? 0 : z & 0x1FFF));
	}
	SetPosition(p, spinning ? before : heading, pitch, roll, 0);
	animationFrame = static_cast<u8>(stepEndFrame - stepDFrame * stepLeft / stepLength);
	if (hover || stepDx != 0 || stepDy != 0)
	{
		const i32 c = 4 * static_cast<i8>(static_cast<u8>(heading - before));
		bank = static_cast<i8>(c > bank ? bank + 1 : (c < bank ? bank - 1 : bank));
	}
	else
	{
		bank = static_cast<i8>(bank > 0 ? bank - 1 : (bank < 0 ? bank + 1 : 0));
	}
	if (!hover)
	{
		FitUnitToGround();
	}
	return 1;
}

bool CMovingUnit::PlaceBetweenStepEnds(CPosition& p, u8& heading) const
{
	if (stepCurve < 254)
	{
		i32 index = curveStart - stepLeft * curveSpan / stepLength;
		index = index <= 0 ? 0 : (index >= 48 ? 46 : index - 1);
		const SCurvePoint point = RotatedCurvePoint(stepCurve, index);
		p.x = static_cast<u16>((p.x & 0xFF00) + 128 + point.dx);
		p.y = static_cast<u16>((p.y & 0xFF00) + 128 + point.dy);
		heading = point.heading;
		return false;
	}
	p.x = static_cast<u16>(static_cast<u16>(stepEndX) - stepLeft * stepDx / stepLength);
	p.y = static_cast<u16>(static_cast<u16>(stepEndY) - stepLeft * stepDy / stepLength);
	heading = static_cast<u8>(stepEndHeading - stepLeft * stepDHeading / stepLength);
	return true;
}

i32 CMovingUnit::BeginGroundStep()
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const i32 i = StopPointOf(position);
	const i32 style = DriveStyle();
	i32 type = 7;
	i32 g = 0;
	i32 turnSign = 0;
	bool startFlag = false;
	u8 curve = 255;
	if (i < 8)
	{
		// Pass: the unit has just crossed into this cell.
		const i32 back = FirstDirection();
		const i32 px = x - DirectionDx[back];
		const i32 py = y - DirectionDy[back];
		if (IsGridCell(px, py, level) && GetOccupancyCode(CellWords[CellIndex(px, py)], level) == 1)
		{
			SetCellOccupancy(0, px, py, level, 1);
		}
		if (!(flags & eInsideBuilding) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
		{
			SetCellOccupancy(1, x, y, level, 1);
		}
		flags &= ~eEntering;
		Census(ECensus::eTunnelMove, 0, level == 1);
		Census(ECensus::eWaterMove, 0, IsWaterKind(TerrainNibbleOf(x, y, level)));
		if (IsGridCell(px, py, level))
		{
			FollowIntoBlock(px, py);
		}
		if (IsGridCell(px, py, level) && MinimapPixelChanged(px, py, x, y))
		{
			MarkOnMinimap(16, px, py, level, 0);
			MarkOnMinimap(16, x, y, level, 1);
		}
		const u32 nibble = TerrainNibbleOf(x, y, level);
		LeaveTrack(nibble, x, y, level);
		CrossGroundEffects(TerrainNibbleOf(px, py, level), nibble, level);
		g = ChooseGroundDirection(x, y, level, 1);
		if (g >= 0 && g < 8)
		{
			curve = PassCurves[i][g];
			type = curve == 255 ? 2 : 5;
		}
		else
		{
			type = 2;
		}
	}
	else if (style == 1 && stepEndFrame == 6)
	{
		type = 1;
		g = FirstDirection();
	}
	else if (style == 1 && stepEndFrame == 102)
	{
		type = 4;
	}
	else
	{
		startFlag = stepDx != 0 || stepDy != 0 || stepDHeading == 0;
		g = ChooseGroundDirection(x, y, level, 0);
		if (g >= 0 && g < 8)
		{
			// A spinning body (drive style 3) never turns to a direction: it sets off at once.
			if (direction == DirectionHeading[g] || style == 3)
			{
				type = style == 1 ? 3 : 1;
			}
			else
			{
				type = 0;
				turnSign = static_cast<i8>(static_cast<u8>(DirectionHeading[g] - direction));
			}
		}
		else if (g == MoveArrived)
		{
			const i32 finalHeading = (targetFlags >> 5) & 7;
			if (!(targetFlags & 0x10) && direction != finalHeading * 32 && style != 3)
			{
				const i32 d = DirectionOfHeading(static_cast<u8>(finalHeading * 32));
				path = (path & PathComplete) | PathRouteChanged | static_cast<u64>(d);
				type = 0;
				turnSign = static_cast<i8>(static_cast<u8>(finalHeading * 32 - direction));
			}
			else
			{
				if (!(targetFlags & 0x100))
				{
					SetPushable(0);
				}
				type = 7;
			}
		}
		else if (g == MoveNoWay)
		{
			type = 7;
		}
		else
		{
			type = 6;
			if (PathCount(path) == 0 && style != 3 &&
				!(flags & (ePushedWaiting | eHandOver | ePushed | eInsideBuilding)))
			{
				const i32 d = FirstDirection();
				if (direction != DirectionHeading[d])
				{
					type = 0;
					turnSign = static_cast<i8>(static_cast<u8>(DirectionHeading[d] - direction));
				}
			}
		}
	}
	return FinishGroundStep(type, g, turnSign, startFlag, curve, i);
}

i32 CMovingUnit::FinishGroundStep(i32 type, i32 g, i32 turnSign, bool startFlag, i32 passCurve, i32 stopPoint)
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const i32 style = DriveStyle();
	u16 endX = position.x;
	u16 endY = position.y;
	u8 endHeading = direction;
	u8 endFrame = 0;
	u8 startFrame = 0;
	curveStart = 0;
	curveSpan = 0;
	stepCurve = 255;
	auto entryPointOf = [&](i32 d)
	{
		const i32 o = OppositeDirection[d];
		endX = static_cast<u16>((x + DirectionDx[d]) * 256 + StopX[o]);
		endY = static_cast<u16>((y + DirectionDy[d]) * 256 + StopY[o]);
		endHeading = DirectionHeading[d];
	};
	switch (type)
	{
	case 0:
		endHeading = static_cast<u8>(turnSign > 0 ? direction + 32 : direction - 32);
		if (style == 1)
		{
			startFrame = turnSign > 0 ? 108 : 120;
			endFrame = turnSign > 0 ? 120 : 132;
		}
		break;
	case 1:
		entryPointOf(g);
		curveStart = 48;
		curveSpan = 48;
		if (style == 1)
		{
			startFrame = 6;
			endFrame = 30;
		}
		else
		{
			stepCurve = HalfStepCurves[g];
		}
		break;
	case 2:
	{
		endX = static_cast<u16>(x * 256 + 128);
		endY = static_cast<u16>(y * 256 + 128);
		const i32 j = DirectionOfHeading(direction);
		if (style == 1)
		{
			startFrame = 78;
			endFrame = 102;
		}
		else if (j < 8 && stopPoint < 8)
		{
			stepCurve = static_cast<u8>(HalfStepCurves[OppositeDirection[j]] + 128);
			curveSpan = -48;
		}
		break;
	}
	case 3:
		endFrame = 6;
		break;
	case 4:
		startFrame = 102;
		endFrame = 108;
		break;
	case 5:
		entryPointOf(g);
		stepCurve = static_cast<u8>(passCurve);
		if (passCurve != 254)
		{
			curveStart = (passCurve & 0x80) ? 0 : 48;
			curveSpan = (passCurve & 0x80) ? -48 : 48;
		}
		if (style == 1)
		{
			startFrame = 30;
			endFrame = 78;
		}
		break;
	case 6:
		stepCurve = 254;
		break;
	default:
		break;
	}
	if (type == 7)
	{
		if (flags & eMoving)
		{
			flags &= ~eMoving;
			if (!(flags & eInsideBuilding) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
			{
				SetCellOccupancy((flags & (eHoldsPlace | eNotPushable)) ? 3 : 2, x, y, level, 1);
			}
			ClearChangeFlags(16);
			if (flags & 0x20)
			{
				flags |= 0x10;
			}
			StopMovingEffects(TerrainNibbleOf(x, y, level));
		}
		if (!(flags & eInsideBuilding))
		{
			targetX = static_cast<u8>(x);
			targetY = static_cast<u8>(y);
			plannedGoalX = targetX;
			plannedGoalY = targetY;
			targetFlags = static_cast<u16>((targetFlags & ~3u) | (level == 1 ? 3u : 0u));
		}
		if (CPlatoon* own = PathPlatoon())
		{
			own->OnMemberArrived(this);
		}
		EmptyRoute();
	}
	else if (startFlag)
	{
		flags |= eMoving;
		if (!(flags & eInsideBuilding) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
		{
			SetCellOccupancy(1, x, y, level, 1);
		}
		SetChangeFlags(16);
		flags &= ~0x10u;
		StartMovingEffects(TerrainNibbleOf(x, y, level));
	}
	// In 64 bits: the factors multiply a step time that may be as large as the parameter file's word.
	i64 t = 0;
	if (type <= 5)
	{
		const i32 terrainClass = TerrainClassOf(x, y, level);
		t = terrainClass < 0 ? 1 : GetTerrainStepTime(terrainClass, x, y, level);
		t *= TimeFactor(style, type);
		t *= type == 0 ? 8 : LengthFactor(stepCurve, g);
		if (type >= 3 && type <= 4)
		{
			t = t / 8 * 8;
		}
	}
	else if (type == 6)
	{
		t = -static_cast<i64>(g) * 64;
	}
	t /= 64;
	t = t < 0 ? 0 : (t > 32766 ? 32766 : t);
	stepLeft = stepLength = static_cast<u16>(t);
	if (stepCounter != 0)
	{
		stepCounter = static_cast<u8>(stepCounter <= 10 ? 0 : stepCounter - 10);
	}
	stepEndX = static_cast<i16>(endX);
	stepEndY = static_cast<i16>(endY);
	stepEndHeading = endHeading;
	stepEndFrame = endFrame;
	stepDx = static_cast<i16>(endX - position.x);
	stepDy = static_cast<i16>(endY - position.y);
	stepDHeading = static_cast<i8>(static_cast<u8>(endHeading - direction));
	stepDFrame = static_cast<i8>(endFrame - startFrame);
	if (type != 5 && type != 1 && type != 2 && type != 0)
	{
		stepDFrame = 0;
	}
	if (stepLeft == 0)
	{
		stepDx = stepDy = 0;
		stepDHeading = 0;
		stepDFrame = 0;
		CPosition p = position;
		p.x = endX;
		p.y = endY;
		SetPosition(p, style == 3 ? direction : endHeading, pitch, roll, 0);
	}
	return stepLeft != 0 ? 1 : 0;
}

i32 CMovingUnit::EstimateStepTicks(i32 count, const u8* directions)
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const i32 terrainClass = TerrainClassOf(x, y, level);
	const i64 time = terrainClass < 0 ? 1 : GetTerrainStepTime(terrainClass, x, y, level);
	const i32 style = DriveStyle();
	i64 ticks = stepLeft;
	u8 heading = (stepDx != 0 || stepDy != 0 || stepDHeading != 0) ? stepEndHeading : direction;
	for (i32 k = 0; k < count; ++k)
	{
		const i32 d = directions[k] & 7;
		const i32 turn = static_cast<i8>(static_cast<u8>(DirectionHeading[d] - heading));
		const i32 turns = (turn < 0 ? -turn : turn) / 32;
		ticks += turns * time * TimeFactor(style, 0) * 8 / 64;
		ticks += time * TimeFactor(style, 1) * (d >= 4 ? 11 : 8) / 64;
		heading = DirectionHeading[d];
	}
	if (count > 0)
	{
		ticks += time * TimeFactor(style, 2) * 8 / 64;
	}
	return static_cast<i32>(std::min<i64>(ticks + 1, INT32_MAX));
}
