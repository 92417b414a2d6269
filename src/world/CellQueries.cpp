#include "world/CellQueries.h"

#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"

namespace
{
/** Stores a query's answer (which holds the caller's reference) in @p out. */
CMapObject* Deliver(CMapObject* found, CMapObjectHolder& out)
{
	out.Reset(found);
	return found;
}

/** The object stands in cell (x, y) on @p level: its own cell, or one of its footprint cells. */
bool StandsIn(CMapObject& object, i32 x, i32 y, i32 level)
{
	if (object.singleCell)
	{
		return object.CellX() == x && object.CellY() == y && object.Level() == level;
	}
	return object.IsInFootprint(x, y, level);
}

bool OwnCellIs(CMapObject& object, i32 x, i32 y, i32 level)
{
	return object.CellX() == x && object.CellY() == y && object.Level() == level;
}

/** The type id of @p object: @p knownType as a block scan passes it, or the object's own answer when that is 0. */
u32 TypeOf(const CMapObject& object, u32 knownType)
{
	return knownType != 0 ? knownType : object.GetTypeId();
}

/** The flying chassis kinds (definition word 38 & 0x38). */
bool HasFlyingChassis(const CMapObject& object)
{
	const i32 chassis = object.definition ? object.definition->GetWord(CMapObject::eWordChassis) & 0x38 : 0;
	return chassis == 24 || chassis == 32 || chassis == 40;
}

/** The occupancy condition of the ground queries: a code on that level, or a surface bridge. */
bool GroundOccupied(i32 x, i32 y, i32 level)
{
	const u32 word = CellWords[CellIndex(x, y)];
	return GetOccupancyCode(word, level) != 0 || (level == 0 && GetSurfaceKind(word) == eCellKindBridge);
}

/**
 * A passive object that others stand upon rather than beside: a bridge piece, a raised cell, or one that marks no
 * cell (a wreck), over which a unit may stand.
 */
bool IsStoodUpon(const CMapObject& object)
{
	return IsClassId(object.GetTypeId(), eClassPassiveObject) && object.definition &&
		   (object.definition->GetWord(CMapObject::eWordFlags) & (0x100 | 0x200 | 0x8000));
}

CMapObject* FindGround(i32 x, i32 y, i32 level)
{
	if (!GroundOccupied(x, y, level))
	{
		return nullptr;
	}
	const auto counts = [&](CMapObject& object)
	{ return object.IsHittable() && (!object.IsFlying() || object.IsLanded()) && StandsIn(object, x, y, level); };
	CMapObject* found = ScanBlock(x, y, counts);
	// What stands upon a bridge, a raised cell or a wreck is the cell's object, not the floor under it: otherwise a
	// unit standing over a wreck could never be found, shot at or attacked.
	if (found && IsStoodUpon(*found))
	{
		if (CMapObject* above =
				ScanBlock(x, y, [&](CMapObject& object) { return counts(object) && !IsStoodUpon(object); }))
		{
			found->Release();
			found = above;
		}
	}
	return found;
}
} // namespace

CMapObject* FindTargetInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, level))
	{
		return Deliver(nullptr, out);
	}
	CMapObject* found = FindGround(x, y, level);
	if (!found && AirLayerGrid[CellIndex(x, y)] != 0)
	{
		found = ScanBlock(x, y,
						  [&](CMapObject& object)
						  { return object.IsFlying() && !object.IsLanded() && OwnCellIs(object, x, y, level); });
	}
	return Deliver(found, out);
}

CMapObject* FindGroundObjectInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, level))
	{
		return Deliver(nullptr, out);
	}
	return Deliver(FindGround(x, y, level), out);
}

CMapObject* FindStaticObjectInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, level) || !GroundOccupied(x, y, level))
	{
		return Deliver(nullptr, out);
	}
	return Deliver(
		ScanBlock(x, y, [&](CMapObject& object) { return object.IsStatic() && StandsIn(object, x, y, level); }), out);
}

CMapObject* FindEnterableBuildingInCell(i32 x, i32 y, i32 level)
{
	if (!IsGridCell(x, y, level) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) != eOccupancyStatic)
	{
		return nullptr;
	}
	CMapObject* found = ScanBlock(x, y,
								  [&](CMapObject& object)
								  {
									  const i32 kind = object.GetBuildingKind();
									  return (kind == 16 || kind == 25) && StandsIn(object, x, y, level);
								  });
	if (found)
	{
		// No reference for the caller: the block list keeps the building.
		found->Release();
	}
	return found;
}

CMapObject* FindBridgeInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	if (level != 0 || !IsGridCell(x, y, level) || GetSurfaceKind(CellWords[CellIndex(x, y)]) != eCellKindBridge)
	{
		return Deliver(nullptr, out);
	}
	return Deliver(ScanBlock(x, y,
							 [&](CMapObject& object)
							 {
								 return IsClassId(object.GetTypeId(), eClassPassiveObject) && object.definition &&
										(object.definition->GetWord(CMapObject::eWordFlags) & 0x100) &&
										OwnCellIs(object, x, y, 0);
							 }),
				   out);
}

CMapObject* FindObjectOnLevelInCell(i32 x, i32 y, i32 level, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, level) || GetOccupancyCode(CellWords[CellIndex(x, y)], level) == 0)
	{
		return Deliver(nullptr, out);
	}
	return Deliver(ScanBlock(x, y,
							 [&](CMapObject& object, u32 knownType)
							 {
								 // The cell first: it rules out most entries of a crowded block without a call.
								 return OwnCellIs(object, x, y, level) &&
										IsClassId(TypeOf(object, knownType), eClassMovingUnit) &&
										(!HasFlyingChassis(object) || (object.flags & 0xC0000));
							 }),
				   out);
}

CMapObject* FindAircraftInCell(i32 x, i32 y, i32 layer, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, 0) || layer < 0 || layer > 15 || !(AirLayerGrid[CellIndex(x, y)] & (1u << layer)))
	{
		return Deliver(nullptr, out);
	}
	return Deliver(ScanBlock(x, y,
							 [&](CMapObject& object, u32 knownType)
							 {
								 return IsClassId(TypeOf(object, knownType), eClassMovingUnit) && object.IsFlying() &&
										!object.IsLanded() && object.position.z < 8192 && object.CellX() == x &&
										object.CellY() == y;
							 }),
				   out);
}

void SetCellMark(i32 code, i32 x, i32 y, i32 level, i32 height)
{
	if (!IsGridCell(x, y, level))
	{
		return;
	}
	const i32 index = CellIndex(x, y);
	const u32 shift = 12 + 3 * static_cast<u32>(level);
	CellWords[index] = (CellWords[index] & ~(7u << shift)) | ((static_cast<u32>(code) & 7) << shift);
	const i32 base = level == 0 ? TerrainHeights[index] : 2048;
	GroundHeights[level * GridCellCount + index] = static_cast<u16>((code != 0 ? height : 0) + base);
	if (level == 0 && height > 384)
	{
		SetObstacleStep(code, x, y, code != 0 ? height : 0);
	}
}

void SetObstacleStep(i32 flag, i32 x, i32 y, i32 height)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	i32 steps = 0;
	if (flag != 0)
	{
		if (height <= 384)
		{
			return;
		}
		steps = (height - 384 + 63) / 64;
		steps = steps > 15 ? 15 : steps;
	}
	u8& pair = AirFloorNibbles[y * 128 + x / 2];
	pair = (x & 1) ? static_cast<u8>((pair & 0xF0) | steps) : static_cast<u8>((pair & 0x0F) | (steps << 4));
}

i32 GetObstacleStep(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return 0;
	}
	const u8 pair = AirFloorNibbles[y * 128 + x / 2];
	return (x & 1) ? (pair & 0x0F) : (pair >> 4);
}

namespace
{
/** The objects of @p level in the blocks that the grown and clipped rectangle touches, each passed to @p treat. */
template <class Treat>
i32 WalkRect(const CCellRect& rect, i32 level, Treat treat)
{
	if (level != 0 && level != 1)
	{
		return 0;
	}
	CCellRect area{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1};
	area.left = area.left < CurrentLevelRect.left ? CurrentLevelRect.left : area.left;
	area.top = area.top < CurrentLevelRect.top ? CurrentLevelRect.top : area.top;
	area.right = area.right > CurrentLevelRect.right ? CurrentLevelRect.right : area.right;
	area.bottom = area.bottom > CurrentLevelRect.bottom ? CurrentLevelRect.bottom : area.bottom;
	area.left = area.left < 0 ? 0 : area.left;
	area.top = area.top < 0 ? 0 : area.top;
	area.right = area.right > GridSize ? GridSize : area.right;
	area.bottom = area.bottom > GridSize ? GridSize : area.bottom;
	if (area.left >= area.right || area.top >= area.bottom)
	{
		return 0;
	}
	// Collect first (an object that cell markers put in several blocks once): treating one may change the lists.
	CDynArray<CMapObject*> found;
	for (i32 blockY = area.top >> 2; blockY <= (area.bottom - 1) >> 2; ++blockY)
	{
		for (i32 blockX = area.left >> 2; blockX <= (area.right - 1) >> 2; ++blockX)
		{
			ScanBlock(blockX * 4, blockY * 4,
					  [&](CMapObject& object)
					  {
						  if (object.Level() != level)
						  {
							  return false;
						  }
						  if (object.singleCell)
						  {
							  const i32 x = object.CellX();
							  const i32 y = object.CellY();
							  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
							  {
								  return false;
							  }
						  }
						  for (CMapObject* seen : found)
						  {
							  if (seen == &object)
							  {
								  return false;
							  }
						  }
						  object.AddRef();
						  found.Add(&object);
						  return false;
					  });
		}
	}
	i32 treated = 0;
	for (CMapObject* object : found)
	{
		treated |= treat(*object) ? 1 : 0;
		object->Release();
	}
	return treated;
}
} // namespace

i32 RemoveFootprintsInRect(const CCellRect& rect, i32 level)
{
	return WalkRect(rect, level,
					[](CMapObject& object)
					{
						if (!object.IsStatic())
						{
							return false;
						}
						object.RemoveFootprint();
						return true;
					});
}

i32 RefitObjectsInRect(const CCellRect& rect, i32 level)
{
	return WalkRect(rect, level,
					[](CMapObject& object)
					{
						object.RefitToGround();
						return true;
					});
}
