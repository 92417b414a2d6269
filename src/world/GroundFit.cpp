// Heights under map objects and their fitting to the ground.
#include "base/GameTick.h"
#include "base/LookupTables.h"
#include "base/PortableMaths.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"

#include <cmath>

namespace
{
/** Turns an angle in radians into steps of 1/256 turn (128 / 3.1415). */
constexpr double AngleFactor = 40.74486710170301;
/** Height units that hovering objects keep above the ground. */
constexpr i32 HoverHeight = 64;
/** Height units by which ground-tilting objects sink into water. */
constexpr i32 WaterImmersion = 32;
/** Height of the tunnel level's floor. */
constexpr i32 TunnelFloor = 0x800;

enum class EHeightFunction
{
	eGround,
	eWater,
	eShore,
};

i32 GroundAt(const CPosition& point)
{
	// Works on a copy, so the caller's point keeps its values whatever the query does to its
	// argument.
	CPosition probe = point;
	return SnapPointToGround(probe);
}

i32 WaterAt(const CPosition& point)
{
	CPosition probe = point;
	return WaterHeightAtPoint(probe);
}

i32 Evaluate(EHeightFunction function, const CPosition& point)
{
	switch (function)
	{
	case EHeightFunction::eWater:
		return WaterAt(point);
	case EHeightFunction::eShore:
	{
		// Ground 100 and water 140 give 108, ground 120 gives 120. The immersion is already in
		// this result, so callers lower only plain water.
		const i32 ground = GroundAt(point);
		const i32 water = WaterAt(point) - WaterImmersion;
		return ground > water ? ground : water;
	}
	default:
		return GroundAt(point);
	}
}

/** The surface cell kind under a point (15 outside the grid cannot happen: positions are 16-bit). */
u32 KindUnder(const CPosition& point)
{
	return GetSurfaceKind(CellWords[CellIndex(point.x >> 8, point.y >> 8)]);
}

// Only the low 13 bits of z are height. A bridge cell in which no bridge object is found falls
// back to the terrain height.
i32 BridgeHeight(i32 x, i32 y)
{
	CMapObjectHolder bridge;
	if (FindBridgeInCell(x, y, 0, bridge))
	{
		return bridge->position.z & 0x1FFF;
	}
	return TerrainHeights[CellIndex(x, y)];
}

i32 Truncate(double value)
{
	return static_cast<i32>(value);
}
} // namespace

namespace
{
/** Which height function an object uses on a surface cell kind. */
EHeightFunction ChooseFunction(const CMapObject& object, u32 kind)
{
	const u32 classId = object.GetTypeId();
	const CParameterRecord* record = object.definition;
	if (IsClassId(classId, eClassMovingUnit))
	{
		const i32 water8 = record ? record->GetWord(CMapObject::eWordWaterKind8) : 0;
		const i32 water9 = record ? record->GetWord(CMapObject::eWordWaterKind9And10) : 0;
		if (kind == 8)
		{
			return water8 ? EHeightFunction::eWater : EHeightFunction::eGround;
		}
		if (kind == 9 || kind == 10)
		{
			return water9 ? EHeightFunction::eWater : EHeightFunction::eGround;
		}
		if (kind == eCellKindShore && water8)
		{
			return EHeightFunction::eShore;
		}
		return EHeightFunction::eGround;
	}
	// Mines consult no definition word; on a shore they stay on the ground.
	if (IsClassId(classId, eClassMine) && kind >= 8 && kind <= 10)
	{
		return EHeightFunction::eWater;
	}
	return EHeightFunction::eGround;
}
} // namespace

// Measures at the cell's centre (x = 3 gives 3 x 256 + 128 = 896) and adds the hover offset in
// mode 2. The grid test must precede the indexing of the cell table; outside the grid only the
// offset is returned.
i32 CMapObject::GetCellHeight(i32 x, i32 y, i32 underground) const
{
	const i32 mode = GroundFitMode();
	const i32 hover = mode == 2 ? HoverHeight : 0;
	if (underground)
	{
		return TunnelFloor + hover;
	}
	if (!IsGridCell(x, y, 0))
	{
		return hover;
	}
	const u32 kind = GetSurfaceKind(CellWords[CellIndex(x, y)]);
	if (kind == eCellKindBridge)
	{
		return BridgeHeight(x, y) + hover;
	}
	CPosition centre;
	centre.x = static_cast<u16>(x * 256 + 128);
	centre.y = static_cast<u16>(y * 256 + 128);
	const EHeightFunction function = ChooseFunction(*this, kind);
	i32 height = Evaluate(function, centre);
	if (mode == 1 && function == EHeightFunction::eWater)
	{
		height -= WaterImmersion;
	}
	return height + hover;
}

i32 GetGroundHeightAt(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	const u32 kind = GetSurfaceKind(CellWords[CellIndex(x, y)]);
	if (kind == eCellKindBridge)
	{
		return BridgeHeight(x, y);
	}
	CPosition centre;
	centre.x = static_cast<u16>(x * 256 + 128);
	centre.y = static_cast<u16>(y * 256 + 128);
	// The mask has bits 8, 9 and 10 set, the kinds measured on the water; with no object there is
	// no definition word to decide it.
	if ((1u << kind) & 0x700)
	{
		return Evaluate(EHeightFunction::eWater, centre);
	}
	if (kind == eCellKindShore)
	{
		return Evaluate(EHeightFunction::eShore, centre);
	}
	return Evaluate(EHeightFunction::eGround, centre);
}

// Rewrites the height bits of where.z, keeps its upper three bits and returns the height. The
// direction is only read, and heightOnly leaves pitch and roll alone. In a tunnel or on a bridge
// without onTunnelOrBridge, where.z stays as it is.
i32 CMapObject::FitToGround(CPosition& where, u8& newDirection, u8& newPitch, u8& newRoll, i32 onTunnelOrBridge,
							i32 heightOnly)
{
	const i32 mode = GroundFitMode();
	i32 height = where.z & 0x1FFF;
	const u32 kind = KindUnder(where);
	if (where.z < 8192 && kind != eCellKindBridge)
	{
		const EHeightFunction function = ChooseFunction(*this, kind);
		const i32 centre = Evaluate(function, where);
		const double s = SineTable[newDirection];
		const double c = CosineTable[newDirection];
		const i32 w = model ? model->Extents[0] : 0;
		const i32 e = model ? model->Extents[1] : 0;
		const i32 l = model ? model->Extents[2] : 0;
		const i32 r = model ? model->Extents[3] : 0;
		// Turns the extents by the direction. With sine 0, cosine 1, w = 20 and l = 40, corner A
		// lies at (-20, -40) and B opposite it at (20, 40); C and D are opposite each other in the
		// same way.
		const i32 a0 = Truncate(l * s - w * c);
		const i32 a1 = Truncate(l * c + e * s);
		const i32 a2 = Truncate(r * s + e * c);
		const i32 a3 = Truncate(r * c - w * s);
		auto corner = [&](i32 dx, i32 dy)
		{
			CPosition point = where;
			point.x = static_cast<u16>(where.x + dx);
			point.y = static_cast<u16>(where.y + dy);
			return Evaluate(function, point);
		};
		const i32 a = corner(a0, -a1);
		const i32 b = corner(-a0, a1);
		const i32 cc = corner(a2, -a3);
		const i32 d = corner(-a2, a3);
		// The highest corner: the first of A, B, C, D with the greatest height.
		i32 highest = 0;
		const i32 corners[4] = {a, b, cc, d};
		for (i32 i = 1; i < 4; ++i)
		{
			if (corners[i] > corners[highest])
			{
				highest = i;
			}
		}
		// The object rests on the highest of its centre and the midpoints of both diagonals:
		// centre 100, A 120, B 100, C and D 90 give 110.
		height = centre;
		height = (a + b) / 2 > height ? (a + b) / 2 : height;
		height = (cc + d) / 2 > height ? (cc + d) / 2 : height;
		if (!heightOnly)
		{
			i32 dp = 0, dr = 0;
			// The tilt follows the edge between the highest corner and the higher of its two
			// neighbours; the last branch takes B and D. With A 140, B 100, C 120, D 100 and
			// centre 110, the height is 120 and the edge is A-C, so dp = 130 - 120 = 10 and dr =
			// (140 - 120) / 2 = 10.
			const bool pairAc = highest == 0 ? cc > d : (highest == 2 ? a >= b : false);
			const bool pairAd = highest == 0 ? d >= cc : (highest == 3 ? a >= b : false);
			const bool pairCb = highest == 1 ? cc > d : (highest == 2 ? a < b : false);
			if (pairAc)
			{
				dp = (a + cc) / 2 - height;
				dr = (a - cc) / 2;
			}
			else if (pairAd)
			{
				dp = (a - d) / 2;
				dr = (a + d) / 2 - height;
			}
			else if (pairCb)
			{
				dp = (cc - b) / 2;
				dr = height - (b + cc) / 2;
			}
			else
			{
				dp = height - (b + d) / 2;
				dr = (d - b) / 2;
			}
			// A rise equal to l is an eighth of a turn, 32 steps; a fall of the same size wraps in
			// the byte to 224.
			newPitch = static_cast<u8>(Truncate(PortableAtan2(static_cast<double>(dp), l) * AngleFactor));
			if (mode == 1)
			{
				newRoll = static_cast<u8>(Truncate(PortableAtan2(static_cast<double>(dr), w) * AngleFactor));
			}
			else if (mode == 3 && ((((where.x >> 8) * (where.y >> 8)) ^ GameTickCounter) & 8) == 0)
			{
				// Within one cell this branch runs for 8 of every 16 successive counter values,
				// the phase coming from the cell coordinates. Signed bytes let a roll of 250
				// compare as -6.
				const i32 target = static_cast<i8>(Truncate(PortableAtan2(static_cast<double>(dr), w) * AngleFactor));
				i32 current = static_cast<i8>(newRoll);
				current = current > target + 16 ? target + 16 : current;
				current = current < target - 16 ? target - 16 : current;
				// This draw advances the shared seed, so adding or dropping one changes later
				// draws. With current at the target, q below 16 steps up, 16 to 31 steps down and
				// 32 to 48 holds; at 16 above the target it cannot step up, at 16 below it cannot
				// step down.
				const i32 q = NextGameRandomScaled(48);
				if (q < (target + 16) - current)
				{
					++current;
				}
				else if (q < 32)
				{
					--current;
				}
				newRoll = static_cast<u8>(current);
			}
		}
		if (mode == 1 && function == EHeightFunction::eWater)
		{
			height -= WaterImmersion;
		}
		if (mode == 2)
		{
			height += HoverHeight;
		}
		where.z = static_cast<u16>((where.z & 0xE000) | (height & 0x1FFF));
	}
	else if (where.z >= 8192 && onTunnelOrBridge)
	{
		where.z = static_cast<u16>((where.z & 0xE000) | TunnelFloor);
		height = TunnelFloor + (mode == 2 ? HoverHeight : 0);
		if (!heightOnly)
		{
			newPitch = newRoll = 0;
		}
	}
	else if (where.z < 8192 && kind == eCellKindBridge && onTunnelOrBridge)
	{
		height = BridgeHeight(where.x >> 8, where.y >> 8);
		where.z = static_cast<u16>((where.z & 0xE000) | (height & 0x1FFF));
		// Added after where.z is stored, so only the returned height carries the hover offset.
		height += mode == 2 ? HoverHeight : 0;
		if (!heightOnly)
		{
			newPitch = newRoll = 0;
		}
	}
	// Comes last so that banking replaces the level roll set in a tunnel or on a bridge.
	if (!heightOnly && mode == 2)
	{
		newRoll = GetBankingRoll();
	}
	return height;
}

void CMapObject::RefitToGround()
{
	const i32 mode = GroundFitMode();
	if ((mode & 3) == 0)
	{
		return;
	}
	if (IsClassId(GetTypeId(), eClassMovingUnit))
	{
		// Bits 3 to 5 are compared in place: 24, 32 and 40 are field values 3, 4 and 5. Moving
		// units with these keep their position and tilt.
		const i32 chassis = DefinitionWord(eWordChassis, 0) & 0x38;
		if (chassis == 24 || chassis == 32 || chassis == 40)
		{
			return;
		}
	}
	FitToGround(position, direction, pitch, roll, 1, 0);
}
