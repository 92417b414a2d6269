// Walls and bridges: the pieces of one wall or bridge definition (its records are the versions) that join their
// neighbours by changing version and heading, the bridge cells and the join bits the movement code reads.
#include "base/CountedString.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "objects/PassiveObject.h"
#include "world/CellGrid.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/ModelCache.h"
#include "world/ModelPart.h"
#include "world/ParameterDatabase.h"

#include <cstdio>

namespace
{
/** Neighbour offsets of the join directions 1 (y-1), 2 (x+1), 4 (y+1), 8 (x-1), by bit index. */
constexpr i32 JoinDx[4] = {0, 1, 0, -1};
constexpr i32 JoinDy[4] = {-1, 0, 1, 0};

/** The join mask that wall version v shows at heading quarter q. */
constexpr u8 WallShownMask[6][4] = {{0, 0, 0, 0},  {4, 8, 1, 2},    {5, 10, 5, 10},
									{12, 9, 3, 6}, {14, 13, 11, 7}, {15, 15, 15, 15}};
/** Wall version and quarter for a join mask. */
constexpr u8 WallVersionFor[16] = {0, 1, 1, 3, 1, 2, 3, 4, 1, 3, 2, 4, 3, 4, 4, 5};
constexpr u8 WallQuarterFor[16] = {0, 2, 3, 2, 0, 0, 3, 3, 1, 1, 1, 2, 0, 1, 0, 0};

/** The join mask that bridge version v shows at heading quarter q. */
constexpr u8 BridgeShownMask[7][4] = {{4, 8, 1, 2},     {5, 10, 5, 10},  {12, 9, 3, 6},  {14, 13, 11, 7},
									  {15, 15, 15, 15}, {7, 14, 13, 11}, {13, 11, 7, 14}};
/** Bridge piece for a join mask and a variant (-1..3 at index 0..4): version * 4 + quarter. */
constexpr u8 BridgePieceFor[16][5] = {
	{0, 0, 0, 0, 0}, {2, 2, 2, 2, 2},      {3, 3, 3, 3, 3},      {10, 10, 10, 10, 10},
	{0, 0, 0, 0, 0}, {4, 0, 2, 0, 0},      {11, 11, 11, 11, 11}, {15, 20, 26, 15, 15},
	{1, 1, 1, 1, 1}, {9, 9, 9, 9, 9},      {5, 1, 1, 3, 1},      {14, 14, 14, 23, 25},
	{8, 8, 8, 8, 8}, {13, 24, 22, 13, 13}, {12, 12, 12, 27, 21}, {16, 16, 16, 16, 16},
};

/** The join direction (1, 2, 4, 8) from (x, y) to the edge neighbour (nx, ny), 0 for any other cell. */
i32 DirectionTo(i32 x, i32 y, i32 nx, i32 ny)
{
	for (i32 d = 0; d < 4; ++d)
	{
		if (nx == x + JoinDx[d] && ny == y + JoinDy[d])
		{
			return 1 << d;
		}
	}
	return 0;
}

/** The version (record index) of a piece's definition id. */
i32 VersionOf(i32 id)
{
	return id & 0xFFFF;
}

/** The wall piece standing in cell (x, y), held for the caller; null when none. */
CPassiveObject* FindWallPiece(i32 x, i32 y, CMapObjectHolder& out)
{
	if (!IsGridCell(x, y, 0))
	{
		out.Reset();
		return nullptr;
	}
	out.Reset(ScanBlock(x, y,
						[&](CMapObject& object)
						{
							return IsClassId(object.GetTypeId(), eClassPassiveObject) && object.CellX() == x &&
								   object.CellY() == y &&
								   (static_cast<CPassiveObject&>(object).PassiveType() & CPassiveObject::eFlagWall);
						}));
	return static_cast<CPassiveObject*>(out.Get());
}

/** The bridge piece in cell (x, y) of exactly @p height, held for the caller; null when none. */
CPassiveObject* FindSameHeightBridge(i32 x, i32 y, i32 height, CMapObjectHolder& out)
{
	CMapObject* found = FindBridgeInCell(x, y, 0, out);
	if (found && found->position.z == static_cast<u16>(height))
	{
		return static_cast<CPassiveObject*>(found);
	}
	out.Reset();
	return nullptr;
}

bool IsSameHeightBridge(i32 x, i32 y, i32 height)
{
	CMapObjectHolder held;
	return FindSameHeightBridge(x, y, height, held) != nullptr;
}

/** Sets or clears @p bit of the cell word of (x, y) when it is a grid cell. */
void SetCellBit(i32 x, i32 y, u32 bit, bool on)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	u32& word = CellWords[CellIndex(x, y)];
	word = on ? (word | bit) : (word & ~bit);
}

/** A cell that is neither a bridge cell nor held by a static object on level 0 (outside the grid: not open). */
bool IsOpenCell(i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return false;
	}
	const u32 word = CellWords[CellIndex(x, y)];
	return GetSurfaceKind(word) != eCellKindBridge && GetOccupancyCode(word, 0) != eOccupancyStatic;
}
} // namespace

i32 CPassiveObject::TakeVersion(i32 version)
{
	const i32 newId = (definitionId & ~0xFFFF) | (version & 0xFFFF);
	const CParameterRecord* record = GetDefinitionRecord(newId);
	if (!record)
	{
		return 0;
	}
	definitionId = newId;
	definition = record;
	CModel* newModel = GetModel(record->GetModelName());
	if (!newModel)
	{
		return 0;
	}
	ReleaseModel(model);
	model = newModel;
	return 1;
}

i32 CPassiveObject::GetNeighbourWallMask(i32 x, i32 y)
{
	i32 mask = 0;
	for (i32 d = 0; d < 4; ++d)
	{
		CMapObjectHolder held;
		if (FindWallPiece(x + JoinDx[d], y + JoinDy[d], held))
		{
			mask |= 1 << d;
		}
	}
	return mask;
}

void CPassiveObject::UpdateWallPiece()
{
	const i32 version = VersionOf(definitionId);
	if (version > 5)
	{
		return;
	}
	const i32 current = WallShownMask[version][(direction >> 6) & 3];
	const i32 mask = current | GetNeighbourWallMask(CellX(), CellY());
	// A piece never loses a join.
	if (mask == current)
	{
		return;
	}
	const u8 heading = static_cast<u8>(WallQuarterFor[mask] * 64);
	const bool turned = heading != direction;
	direction = heading;
	const bool changed = WallVersionFor[mask] != version;
	if (changed && !TakeVersion(WallVersionFor[mask]))
	{
		return;
	}
	if (!turned && !changed)
	{
		return;
	}
	// The change spreads until every piece shows its joins; it ends because masks only grow.
	UpdateNeighbourWalls();
}

void CPassiveObject::UpdateNeighbourWalls()
{
	for (i32 d = 0; d < 4; ++d)
	{
		CMapObjectHolder held;
		CPassiveObject* piece = FindWallPiece(CellX() + JoinDx[d], CellY() + JoinDy[d], held);
		if (piece && piece != this)
		{
			piece->UpdateWallPiece();
		}
	}
}

void ChooseWallPiece(i32 definitionId, i32 x, i32 y, i32 previousX, i32 previousY, i32& version, i32& heading)
{
	const CParameterRecord* record = GetDefinitionRecord(definitionId);
	if (!record || !(record->GetWord(CMapObject::eWordFlags) & CPassiveObject::eFlagWall))
	{
		version = 0;
		heading = 0;
		return;
	}
	i32 mask = CPassiveObject::GetNeighbourWallMask(x, y);
	if (previousX != -1 && previousY != -1)
	{
		mask |= DirectionTo(x, y, previousX, previousY);
	}
	version = WallVersionFor[mask];
	heading = WallQuarterFor[mask] * 64;
}

i32 CPassiveObject::PlaceOnCell(i32 x, i32 y, i32 heading, i32 height, i32 newVariant)
{
	variant = static_cast<i8>(newVariant);
	CPosition where;
	where.x = static_cast<u16>((x * 256 + 128) & 0xFFFF);
	where.y = static_cast<u16>((y * 256 + 128) & 0xFFFF);
	where.z = static_cast<u16>(height & 0xFFFF);
	(void)SetPosition(where, static_cast<u8>(heading), 0, 0, 1);
	RegisterId();
	UpdateNeighbourBridges();
	return 1;
}

void CPassiveObject::MarkBridgeCell(i32 set, i32 x, i32 y)
{
	if (!IsGridCell(x, y, 0))
	{
		return;
	}
	const i32 cell = CellIndex(x, y);
	u32& word = CellWords[cell];
	const i32 water = WaterLayer[cell] & WaterLevelMask;
	const i32 terrain = TerrainHeights[cell];
	if (set)
	{
		word = (word & ~0xFu) | eCellKindBridge;
		GroundHeights[cell] = static_cast<u16>(position.z & 0x1FFF);
		const i32 below = terrain > water ? terrain : water;
		SetObstacleStep(1, x, y, (position.z & 0x1FFF) - below);
	}
	else
	{
		word = (word & ~0xFu) | (water > terrain ? 8u : 0u);
		GroundHeights[cell] = static_cast<u16>(terrain);
		SetObstacleStep(0, x, y, 0);
	}
	if (CurrentLevel && CurrentLevel->Contains(x, y))
	{
		(void)RedrawMinimapCell(1, x, y, 0);
	}
	MarkOnMinimap(GetMinimapKind(), x, y, 0, set);
	if (CurrentLevel)
	{
		(void)CurrentLevel->UpdateTerrainRect(x - 1, y - 1, x + 2, y + 2, 0);
	}
}

void CPassiveObject::UpdateNeighbourBridges()
{
	// The piece at y-1 gains join 4 (side 1), at y+1 join 1 (side 0), at x-1 join 2 (side 3), at x+1 join 8 (side 2).
	static constexpr i32 SideOf[4] = {1, 2, 0, 3};
	for (i32 d = 0; d < 4; ++d)
	{
		CMapObjectHolder held;
		CPassiveObject* piece = FindSameHeightBridge(CellX() + JoinDx[d], CellY() + JoinDy[d], position.z, held);
		if (piece && piece != this)
		{
			piece->JoinBridgeSide(SideOf[d]);
		}
	}
}

void CPassiveObject::JoinBridgeSide(i32 side)
{
	static constexpr i32 SideJoin[4] = {1, 4, 8, 2};
	const i32 version = VersionOf(definitionId);
	if (version > 6 || side < 0 || side > 3)
	{
		return;
	}
	const i32 current = BridgeShownMask[version][(direction >> 6) & 3];
	const i32 mask = current | SideJoin[side];
	if (mask == current)
	{
		return;
	}
	const i32 piece = BridgePieceFor[mask][(variant >= -1 && variant <= 3) ? variant + 1 : 0];
	direction = static_cast<u8>((piece & 3) * 64);
	if (piece / 4 != version)
	{
		(void)TakeVersion(piece / 4);
	}
}

void CPassiveObject::ConnectionMaskAt(const u16* line, i32 count, i32 index, i32 lineVariant, i32 height, i32& version,
									  i32& heading)
{
	version = 0;
	heading = 0;
	if (!line || index < 0 || index >= count)
	{
		return;
	}
	const i32 x = line[index * 3];
	const i32 y = line[index * 3 + 1];
	i32 mask = 0;
	const i32 first = index - 4 < 0 ? 0 : index - 4;
	const i32 last = index + 4 >= count ? count - 1 : index + 4;
	for (i32 e = first; e <= last; ++e)
	{
		if (line[e * 3 + 2] == 0)
		{
			break;
		}
		if (e != index)
		{
			mask |= DirectionTo(x, y, line[e * 3], line[e * 3 + 1]);
		}
	}
	static constexpr i32 LandSide[4] = {1, 4, 8, 2};
	if (lineVariant >= 0 && lineVariant <= 3)
	{
		mask |= LandSide[lineVariant];
	}
	for (i32 d = 0; d < 4; ++d)
	{
		if (IsSameHeightBridge(x + JoinDx[d], y + JoinDy[d], height))
		{
			mask |= 1 << d;
		}
	}
	const i32 piece = BridgePieceFor[mask][(lineVariant >= -1 && lineVariant <= 3) ? lineVariant + 1 : 0];
	version = piece / 4;
	heading = (piece & 3) * 64;
}

void CPassiveObject::UpdateBridgeCellBits()
{
	const i32 x = CellX();
	const i32 y = CellY();
	const i32 h = position.z;
	const auto bridge = [h](i32 cx, i32 cy) { return IsSameHeightBridge(cx, cy, h); };
	// Edge joins.
	SetCellBit(x, y, 0x10, bridge(x, y - 1));
	SetCellBit(x + 1, y, 0x20, bridge(x + 1, y));
	SetCellBit(x, y + 1, 0x10, bridge(x, y + 1));
	SetCellBit(x, y, 0x20, bridge(x - 1, y));
	// Corner bits: the three other cells of each 2 x 2 block around the piece.
	SetCellBit(x, y, 0x40, bridge(x - 1, y - 1) && bridge(x, y - 1) && bridge(x - 1, y));
	SetCellBit(x, y, 0x80, bridge(x, y - 1) && bridge(x + 1, y - 1) && bridge(x + 1, y));
	SetCellBit(x - 1, y + 1, 0x80, bridge(x - 1, y) && bridge(x - 1, y + 1) && bridge(x, y + 1));
	SetCellBit(x + 1, y + 1, 0x40, bridge(x + 1, y) && bridge(x, y + 1) && bridge(x + 1, y + 1));
	// A block whose two cells along the piece's edges are open is no bridge block.
	if (IsOpenCell(x, y - 1) && IsOpenCell(x - 1, y))
	{
		SetCellBit(x - 1, y, 0x80, false);
	}
	if (IsOpenCell(x + 1, y) && IsOpenCell(x, y - 1))
	{
		SetCellBit(x + 1, y, 0x40, false);
	}
	if (IsOpenCell(x, y + 1) && IsOpenCell(x + 1, y))
	{
		SetCellBit(x, y + 1, 0x80, false);
	}
	if (IsOpenCell(x - 1, y) && IsOpenCell(x, y + 1))
	{
		SetCellBit(x, y + 1, 0x40, false);
	}
	// The variant forces the join to the land.
	switch (variant)
	{
	case 0:
		SetCellBit(x, y, 0x10, true);
		break;
	case 1:
		SetCellBit(x, y + 1, 0x10, true);
		break;
	case 2:
		SetCellBit(x, y, 0x20, true);
		break;
	case 3:
		SetCellBit(x + 1, y, 0x20, true);
		break;
	default:
		break;
	}
}

i32 CPassiveObject::WriteBridgeLine(CCountedString& out, i32 originX, i32 originY) const
{
	out = "";
	const char* name = GetDefinitionName(definitionId);
	if (!name || !*name)
	{
		return 0;
	}
	// A control character in the name would end the line early and let the rest read as lines of its own.
	for (const char* c = name; *c; ++c)
	{
		if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
		{
			return 0;
		}
	}
	char text[320];
	const i32 written =
		std::snprintf(text, sizeof(text), "bridge %s %d, %d, %d, %d, %d", name, (position.x >> 8) - originX,
					  (position.y >> 8) - originY, direction, position.z, static_cast<i32>(variant));
	if (written < 0 || written >= static_cast<i32>(sizeof(text)))
	{
		return 0;
	}
	out = text;
	return 1;
}
