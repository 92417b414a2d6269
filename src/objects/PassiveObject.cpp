/*
 * Sets passive objects down on the level grid and keeps cell marks, ground heights and the minimap
 * in step while they stand or go. PlaceAtCell fixes height and level, marks the cells, then varies
 * the look and starts the effect. MarkCells is the hub: the type word sends it down the bridge,
 * raised-cell or footprint path, and code 0 clears what another code set. RemoveFromMap takes that
 * path with 0 after the base removal, and SpawnRemains raises the ground again under what a bridge
 * or raised cell leaves.
 */
#include "objects/PassiveObject.h"

#include "base/LookupTables.h"
#include "level/LevelMap.h"
#include "objects/FollowingEffect.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

CClassRegistration CPassiveObject::classRegistration(0x201, sizeof(CPassiveObject),
													 CreateRegisteredObject<CPassiveObject>);

namespace
{
/** The passive type without its bit 15, the form the value rows of the type word compare. */
i32 TypeValue(i32 type)
{
	return type & 0x7FFF;
}

/** idx (v) of the placement variation: a second index into the random byte table from the cell's hash. */
i32 VariationIndex(i32 h, i32 v)
{
	// For h of 0 or more the index is 0..254. With h 10 and v 30 it is 10 + 11 * 30 = 340, less
	// 255: 85.
	return static_cast<i32>((static_cast<i64>(h) + static_cast<i64>(h + 1) * v) % 255);
}
} // namespace

int CPassiveObject::Load(CStream& stream)
{
	if (!CMapObject::Load(stream))
	{
		return 0;
	}
	// The variant follows the CMapObject record, so Load and Save must keep the same order.
	CRecordIo io(stream, true);
	io.Value(variant);
	return 1;
}

int CPassiveObject::Save(CStream& stream)
{
	if (!CMapObject::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	io.Value(variant);
	return stream.status == 0 ? 1 : 0;
}

int CPassiveObject::InitFromDefinition(i32 id)
{
	if (!CMapObject::InitFromDefinition(id))
	{
		return 0;
	}
	// Exactly one footprint bit lets MarkCells and RefreshMinimapMark skip the footprint walk. An
	// empty mask gives 0 and still takes the walk.
	singleCell = std::popcount(static_cast<u32>(FootprintCells(GetFootprintMask(0)))) == 1 ? 1 : 0;
	switch (TypeValue(PassiveType()))
	{
	// Whole values are compared, not bits: 0x8002 counts as 2, but 6 falls to the default.
	case 2:
	case 4:
	case 32:
	case 128:
	case 2048:
		visibilityMask = 0;
		break;
	default:
		visibilityMask = 0xFFFF;
		break;
	}
	return 1;
}

i32 CPassiveObject::CountsAsNeutralObject() const
{
	// Any one bit of the mask is enough here, so type 6 counts although no switch case matches it.
	return (PassiveType() & 0xBA6) ? 1 : 0;
}

i32 CPassiveObject::GetMinimapKind() const
{
	switch (TypeValue(PassiveType()))
	{
	case 2:
	case 4:
	case 1026:
		return 128;
	case 8:
		return 112;
	case 16:
		return 96;
	default:
		return 80;
	}
}

namespace
{
/** The nearest of the four model slots from @p firstSlot seen from @p from (flat distance, the first on a tie). */
i32 NearestSlotPoint(const CMapObject& object, i32 firstSlot, const CPosition& from, CPosition& out)
{
	// With all four slots absent, the object's own position stays in out and the answer is 0, the
	// same index as for the first slot.
	out = object.position;
	i32 nearest = -1;
	i32 nearestDistance = 0;
	for (i32 i = 0; i < 4; ++i)
	{
		CShortTriple offset{};
		GetSlotPosition(object.model, firstSlot + i, object.direction, offset);
		// An absent slot would put its point half a map away.
		if (static_cast<u16>(offset.x) == 0x8000)
		{
			continue;
		}
		CPosition point = object.position;
		point.x = static_cast<u16>(point.x + offset.x);
		point.y = static_cast<u16>(point.y + offset.y);
		point.z = static_cast<u16>(point.z + offset.z);
		const i32 dx = std::abs(static_cast<i32>(point.x) - from.x);
		const i32 dy = std::abs(static_cast<i32>(point.y) - from.y);
		// The longer side plus half the shorter stands in for the root: 300 and 400 give 550,
		// where the true distance is 500.
		const i32 distance = std::max(dx, dy) + std::min(dx, dy) / 2;
		if (nearest < 0 || distance < nearestDistance)
		{
			nearest = i;
			nearestDistance = distance;
			out = point;
		}
	}
	return nearest < 0 ? 0 : nearest;
}
} // namespace

i32 CPassiveObject::GetNearestTargetPoint(const CPosition& from, CPosition& out)
{
	// Slots 24 to 27 are searched; the answer counts from 24, so it is 0..3.
	return NearestSlotPoint(*this, 24, from, out);
}

i32 CPassiveObject::GetNearestEffectPoint(const CPosition& from, CPosition& out)
{
	return NearestSlotPoint(*this, 28, from, out);
}

i32 CPassiveObject::HasObjectId()
{
	return (PassiveType() & eFlagNoMarks) ? 0 : 1;
}

i32 CPassiveObject::Update(i32)
{
	return 1;
}

i32 CPassiveObject::GroundOf(i32 x, i32 y, i32 level)
{
	if (level > 0)
	{
		// Levels above 0 have no terrain table here and share one constant height. On level 0 a
		// cell outside the grid gets 0, which also guards the table access.
		return DefaultTerrainHeight;
	}
	return IsGridCell(x, y, 0) ? TerrainHeights[CellIndex(x, y)] : 0;
}

i32 CPassiveObject::PlaceAtCell(i32 cellX, i32 cellY, i32 level, i32 newDirection, i32 mode)
{
	(void)CMapObject::PlaceAtCell(cellX, cellY, level, newDirection, mode);
	const i32 moveFlags = (flags & eFlagOnGrid) ? 3 : 0;
	// The top three bits of z are the level and the low 13 the height, so a level is worth 8192:
	// height 0x0400 on level 1 gives 0x2400.
	CPosition where = position;
	where.z = static_cast<u16>((GroundOf(cellX, cellY, level) + level * 8192) & 0xFFFF);
	(void)SetPosition(where, direction, pitch, roll, moveFlags);
	if (mode & 1)
	{
		MarkCells(4, -1, -1, -1, -1);
	}
	if (PassiveType() & eFlagWall)
	{
		UpdateNeighbourWalls();
	}
	ApplyPlacementVariation(cellX, cellY, moveFlags);
	// Comes after the variation, so that the effect starts at the final position and direction.
	StartPlacedEffect();
	return 1;
}

void CPassiveObject::ApplyPlacementVariation(i32 x, i32 y, i32 moveFlags)
{
	const i32 placement = DefinitionWord(eWordPlacement, 0);
	// The hash depends on the cell alone, so an object looks the same each time it is placed
	// there: x 10, y 20 give 10 * 21 + 20 = 230.
	const i32 h = x * (y + 1) + y;
	const auto table = [](i32 index) { return static_cast<i32>(RandomByteTable[index & 0xFF]); };
	if (placement & 0x4)
	{
		direction = static_cast<u8>(table(h));
	}
	const u8 heading = direction;
	if (const i32 sizeBits = placement & 0xC0)
	{
		const float r = static_cast<float>(table(VariationIndex(h, heading))) / 255.0f;
		// Scale ranges: 0x40 gives 0.85 to 1, 0x80 gives 0.66 to 1, both bits give 0.5 to 1.
		scale = sizeBits == 0x40 ? r * 0.15f + 0.85f : sizeBits == 0x80 ? r * 0.34f + 0.66f : (r + 1.0f) * 0.5f;
	}
	CPosition where = position;
	if (const i32 jitterBits = placement & 0x300)
	{
		// The shift runs from -c to +c: with c 16, table byte 0 gives -16, 128 gives 0 and 255
		// gives 16. The index for y is taken from the shifted x, so the two axes do not simply
		// repeat one value.
		const i32 c = jitterBits == 0x100 ? 16 : jitterBits == 0x200 ? 32 : 64;
		where.x = static_cast<u16>(where.x + table(h) * 2 * c / 255 - c);
		where.y = static_cast<u16>(where.y + table(VariationIndex(h, where.x & 0xFF)) * 2 * c / 255 - c);
	}
	(void)SnapPointToGround(where);
	if (const i32 sinkBits = placement & 0x30)
	{
		const i32 modelHeight = model ? model->BoxHeights[0] : 0;
		// The deepest sink is a tenth, a third or half of the model height. Height 300 with 0x20
		// gives m 100, and table byte 51 then sinks it by 20. Without a model nothing sinks.
		const i32 m = modelHeight / (sinkBits == 0x10 ? 10 : sinkBits == 0x20 ? 3 : 2);
		const i32 d = table(VariationIndex(h, where.z & 0xFF)) * m / 255;
		// A sink that would take the height below the ground's zero is left out.
		if ((where.z & 0x1FFF) - d >= 0)
		{
			where.z = static_cast<u16>(where.z - d);
		}
	}
	u8 newDirection = direction;
	u8 newPitch = pitch;
	u8 newRoll = roll;
	// An equality, not a bit test: the slope fit is only for objects that have none of the
	// variations above.
	if (placement == 1)
	{
		(void)FitToGround(where, newDirection, newPitch, newRoll, 0, 0);
	}
	(void)SetPosition(where, newDirection, newPitch, newRoll, moveFlags);
}

void CPassiveObject::StartPlacedEffect()
{
	const i32 effectId = DefinitionWord(eWordEffect, -1);
	if (!(PassiveType() & eFlagEffect) || effectId == -1)
	{
		return;
	}
	CFollowingEffect* effect = new CFollowingEffect;
	if (effect->InitFromDefinition(effectId))
	{
		effect->SetVisibilityMask(visibilityMask);
		CPosition where;
		GetEffectPoint(0, where);
		(void)effect->SetPosition(where, direction, 0, 0, 1);
	}
	// Drops the creator's reference on both paths, whether or not the definition could be set up.
	effect->Release();
}

void CPassiveObject::RegisterId()
{
	CMapObject::RegisterId();
	if (flags & eFlagOnGrid)
	{
		MarkCells(4, -1, -1, -1, -1);
	}
}

i32 CPassiveObject::CellHeightAt(i32 i, i32 j, i32 q) const
{
	if (!model)
	{
		return 0;
	}
	i32 row = 0;
	i32 column = 0;
	// Turns the footprint cell into the model's 4 by 4 height table. Cell i 0, j 0 reads entry 3,
	// 0, 12 and 15 for quarters 0 to 3, one corner after the other.
	switch (q & 3)
	{
	case 0:
		row = i;
		column = 3 - j;
		break;
	case 1:
		row = j;
		column = i;
		break;
	case 2:
		row = 3 - i;
		column = j;
		break;
	default:
		row = 3 - j;
		column = 3 - i;
		break;
	}
	return model->BoxHeights[row * 4 + column];
}

void CPassiveObject::MarkCells(i32 code, i32 x, i32 y, i32 level, i32 heading)
{
	// A single -1 replaces all three by the object's own cell and level; they cannot be defaulted
	// one by one. The heading has its own default.
	if (x == -1 || y == -1 || level == -1)
	{
		x = CellX();
		y = CellY();
		level = Level();
	}
	heading = heading == -1 ? direction : heading;
	const i32 type = PassiveType();
	const i32 set = code != 0 ? 1 : 0;
	// Bridge is tested before raised and returns, so a type with both bits is handled as a bridge.
	if (type & eFlagBridge)
	{
		MarkBridgeCell(set, x, y);
		return;
	}
	if (type & eFlagRaised)
	{
		MarkRaisedCell(code, x, y, heading);
		return;
	}
	const i32 kind = GetMinimapKind();
	const bool marks = !(type & eFlagNoMarks);
	if (singleCell)
	{
		if (marks)
		{
			SetCellMark(code, x, y, level, model ? model->BoxHeights[0] : 0);
		}
		// The minimap mark does not depend on eFlagNoMarks; only the cell mark does.
		MarkOnMinimap(kind, x, y, level, set);
	}
	else
	{
		const i32 q = (heading >> 6) & 3;
		ForFootprintCells(x, y, heading,
						  [&](i32 cx, i32 cy, i32 i, i32 j)
						  {
							  if (marks)
							  {
								  SetCellMark(code, cx, cy, level, CellHeightAt(i, j, q));
							  }
							  MarkOnMinimap(kind, cx, cy, level, set);
						  });
	}
	if (marks && CurrentLevel)
	{
		// Right and bottom are one past the last cell. A footprint on columns 5 and 6 gives 5 and
		// 7, and the update gets 4 and 8, a margin of one cell on each side.
		CCellRect bounds{x, y, x + 1, y + 1};
		ForFootprintCells(x, y, heading,
						  [&](i32 cx, i32 cy, i32, i32)
						  {
							  bounds.left = cx < bounds.left ? cx : bounds.left;
							  bounds.top = cy < bounds.top ? cy : bounds.top;
							  bounds.right = cx + 1 > bounds.right ? cx + 1 : bounds.right;
							  bounds.bottom = cy + 1 > bounds.bottom ? cy + 1 : bounds.bottom;
						  });
		(void)CurrentLevel->UpdateTerrainRect(bounds.left - 1, bounds.top - 1, bounds.right + 1, bounds.bottom + 1,
											  level);
	}
}

void CPassiveObject::MarkRaisedCell(i32 code, i32 x, i32 y, i32)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	SetCellMark(code, x, y, 0, 0);
	// Setting raises the ground to the height bits of z, without the level; clearing puts the
	// terrain's own height back. The index has no level part, so this is level 0 only.
	GroundHeights[CellIndex(x, y)] =
		static_cast<u16>(code != 0 ? (position.z & 0x1FFF) : TerrainHeights[CellIndex(x, y)]);
	MarkOnMinimap(GetMinimapKind(), x, y, 0, code != 0 ? 1 : 0);
	if (CurrentLevel)
	{
		(void)CurrentLevel->UpdateTerrainRect(x - 1, y - 1, x + 2, y + 2, 0);
	}
}

void CPassiveObject::RefreshMinimapMark(i32 extra)
{
	// Only the minimap changes here; cell marks and terrain are left alone.
	if (singleCell)
	{
		MarkOnMinimap(GetMinimapKind(), CellX(), CellY(), Level(), extra);
		return;
	}
	ForFootprintCells(CellX(), CellY(), direction,
					  [&](i32 cx, i32 cy, i32, i32) { MarkOnMinimap(GetMinimapKind(), cx, cy, Level(), extra); });
}

void CPassiveObject::RemoveFootprint()
{
	const i32 type = PassiveType();
	if (type & eFlagBridge)
	{
		UpdateBridgeCellBits();
	}
	else if (!(type & eFlagNoMarks))
	{
		CMapObject::RemoveFootprint();
	}
}

void CPassiveObject::RemoveFromMap(i32 mode)
{
	// The base removal may drop the last other reference, and members are still used after it.
	AddRef();
	// Taken before the base call, which may change the flags and the position that the clearing
	// below depends on.
	const bool wasOnGrid = (flags & eFlagOnGrid) != 0;
	const i32 x = CellX();
	const i32 y = CellY();
	CMapObject::RemoveFromMap(mode);
	if (wasOnGrid)
	{
		MarkCells(0, x, y, Level(), direction);
		if (PassiveType() & eFlagBridge)
		{
			DropUnitOffBridge(x, y);
		}
	}
	Release();
}

void CPassiveObject::DropUnitOffBridge(i32 x, i32 y)
{
	const i32 level = Level();
	CMapObjectHolder found;
	CMapObject* unit = FindObjectOnLevelInCell(x, y, level, found);
	if (!unit)
	{
		// A unit that is stepping into the bridge cell stands in a neighbour cell.
		CMapObjectHolder candidate;
		for (i32 cy = y - 1; cy <= y + 1 && !unit; ++cy)
		{
			for (i32 cx = x - 1; cx <= x + 1 && !unit; ++cx)
			{
				CMapObject* near = FindObjectOnLevelInCell(cx, cy, level, candidate);
				// The cell a moving unit steps into is the stand point it answers.
				if (near && near->ComputeStandPoint() == x && near->GetStandPointY() == y &&
					near->GetStandPointZ() == level)
				{
					// The candidate holder ends with this block, so found needs its own reference
					// to keep the unit alive until the hit.
					near->AddRef();
					found.Reset(near);
					unit = near;
				}
			}
		}
	}
	if (!unit)
	{
		return;
	}
	// Bits 3 to 5 of the chassis word: 0x0B gives 1. A unit without a definition counts as 0.
	const i32 chassisKind = (unit->definition ? unit->definition->GetWord(eWordChassis) >> 3 : 0) & 7;
	const u32 kind = IsGridCell(x, y, 0) ? GetSurfaceKind(CellWords[CellIndex(x, y)]) : 0;
	// Chassis kind 1 over surface kinds 8 to 10 is spared; any other unit takes the hit.
	if (chassisKind == 1 && kind >= 8 && kind <= 10)
	{
		return;
	}
	(void)unit->HitBySplash(position, 0, 0x7FFF, 3);
}

// Answers 0 for a free cell, 1 for one occupied by a code other than 4, and 2 for one that cannot
// be used: outside the grid, surface kind 8 or more, or code 4, which passive objects set.
i32 CPassiveObject::ApproachBlock(i32 x, i32 y) const
{
	const i32 level = Level();
	if (!IsGridCell(x, y, level))
	{
		return 2;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	// Above level 0 only an open tunnel cell is passable; 15 puts a closed one over the limit of
	// 8.
	const u32 kind = level == 0 ? GetSurfaceKind(word) : ((word & CellTunnelOpen) ? 0u : 15u);
	const u32 occupancy = GetOccupancyCode(word, level);
	if (occupancy == 4 || kind >= 8)
	{
		return 2;
	}
	return occupancy != 0 ? 1 : 0;
}

i32 CPassiveObject::GetApproachCell(CPosition& out, i32 flag, u8& heading)
{
	if (flag)
	{
		out = position;
		heading = direction;
		return 1;
	}
	// In front (A) and behind (B) along the axis of the heading quarter.
	static constexpr i32 FrontX[4] = {0, 1, 0, -1};
	static constexpr i32 FrontY[4] = {-1, 0, 1, 0};
	// The quarter is cut, not rounded: direction 63 still faces -y, and 64 faces +x.
	const i32 q = direction >> 6;
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 blockA = ApproachBlock(x + FrontX[q], y + FrontY[q]);
	const i32 blockB = ApproachBlock(x - FrontX[q], y - FrontY[q]);
	// Only a unit in front (it will make room) keeps the front cell when the back one is blocked as well.
	const bool front = blockA == 0 || (blockA == 1 && blockB != 0);
	const i32 side = front ? 1 : -1;
	out.x = static_cast<u16>(((x + side * FrontX[q]) << 8) & 0xFFFF);
	out.y = static_cast<u16>(((y + side * FrontY[q]) << 8) & 0xFFFF);
	out.z = position.z;
	// Cut down to steps of 32: direction 70 gives 64 in front, and 198 becomes 192 behind.
	heading = static_cast<u8>((front ? direction : direction + 128) & 0xE0);
	// 0 only when both cells answered 2; out and heading are filled with the back cell even then.
	return front || blockB != 2 ? 1 : 0;
}

i32 CPassiveObject::IsAtApproachCell(const CPosition& at, i32 flag, u8& heading, u16& height)
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 level = Level();
	const i32 ax = at.x >> 8;
	const i32 ay = at.y >> 8;
	if ((at.z >> 13) != level)
	{
		return 0;
	}
	if (flag)
	{
		if (ax != x || ay != y || !IsGridCell(x, y, level))
		{
			return 0;
		}
		heading = direction;
		// Only this branch writes the height. For a neighbour cell the caller's value stays as it
		// was.
		height = static_cast<u16>(GroundHeights[level * GridCellCount + CellIndex(x, y)] + 32);
		return 1;
	}
	if ((direction >> 6) & 1)
	{
		if (ay != y || std::abs(ax - x) != 1)
		{
			return 0;
		}
		// The heading points from the object to the cell, as GetApproachCell gives it for headings
		// on the axis. Either side is accepted.
		heading = ax < x ? 192 : 64;
		return 1;
	}
	if (ax != x || std::abs(ay - y) != 1)
	{
		return 0;
	}
	heading = ay < y ? 0 : 128;
	return 1;
}

CWorldObject* CPassiveObject::SpawnRemains(i32 damage, i32 damageFlags)
{
	const bool raises = (PassiveType() & (eFlagBridge | eFlagRaised)) != 0;
	// The damage is held back here and dealt at the end, once the remains stand at their raised
	// height.
	CWorldObject* remains = CMapObject::SpawnRemains(raises ? 0 : damage, damageFlags);
	CPassiveObject* passive = raises ? dynamic_cast<CPassiveObject*>(remains) : nullptr;
	if (!passive)
	{
		return remains;
	}
	// Bridge pieces and raised cells stand on level 0: their remains stay at the piece's height and keep the cell
	// raised to it before they take the damage.
	const i32 x = CellX();
	const i32 y = CellY();
	CPosition raised = passive->position;
	raised.z = position.z;
	(void)passive->SetPosition(raised, passive->direction, passive->pitch, passive->roll, 1);
	passive->MarkRaisedCell(4, x, y, passive->direction);
	if (damage > 0)
	{
		passive->AddRef();
		(void)passive->HitBySplash(position, 0, damage, damageFlags);
		// Our own reference is one of the count, so more than 1 means something else still keeps
		// the remains. Otherwise Release ends them and the caller gets null instead of a dead
		// pointer.
		const bool held = passive->refCount > 1;
		passive->Release();
		return held ? passive : nullptr;
	}
	return passive;
}
