// Laser walls: towers (kind 27) linked in pairs, up to two partners each, with a beam between two working partners.
// While a beam is on, the inner cells of the straight line between the towers have their passage bits closed, and a
// line that was occupied when its beam came on is struck every tick until it is clear.
#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "objects/LaserWallBeam.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"

namespace
{
/** Work state of a tower striking its lines. */
constexpr i32 eStriking = 14;
/** Octagonal distance (1/256 cell) up to which towers link without force: five cells. */
constexpr i32 LinkReach = 1280;

i32 TowerDistance(const CBuilding& a, const CBuilding& b)
{
	return OctagonalLength(static_cast<i32>(a.position.x) - b.position.x,
						   static_cast<i32>(a.position.y) - b.position.y);
}

/** Passage bits of level @p level: towards north, west, north-west and north-east. */
struct SPassageBits
{
	u32 north, west, northWest, northEast;
	explicit SPassageBits(i32 level)
		: north(1u << (4 * level + 4)), west(1u << (4 * level + 5)), northWest(1u << (4 * level + 6)),
		  northEast(1u << (4 * level + 7))
	{
	}
};

void ClearBits(i32 x, i32 y, u32 bits)
{
	if (IsGridCell(x, y, 0))
	{
		CellWords[CellIndex(x, y)] &= ~bits;
	}
}

/** Closes every step into and out of the inner cells of @p line, and the diagonals its diagonal steps cross. */
void CloseLine(const CPointArray& line, i32 level)
{
	const SPassageBits bits(level);
	for (i32 i = 1; i + 1 < line.Count(); ++i)
	{
		const i32 x = line[i].x;
		const i32 y = line[i].y;
		ClearBits(x, y, bits.north | bits.west | bits.northWest | bits.northEast);
		ClearBits(x + 1, y, bits.west);
		ClearBits(x, y + 1, bits.north);
		ClearBits(x - 1, y + 1, bits.northEast);
		ClearBits(x + 1, y + 1, bits.northWest);
		const i32 dx = static_cast<i32>(line[i + 1].x) - x;
		const i32 dy = static_cast<i32>(line[i + 1].y) - y;
		if (dx != 0 && dy != 0)
		{
			// The crossing diagonal of the 2 x 2 square lives in the southern of its two cells.
			const i32 sx = dy > 0 ? x : x + dx;
			const i32 sy = dy > 0 ? y + dy : y;
			ClearBits(sx, sy, dx * dy > 0 ? bits.northEast : bits.northWest);
		}
	}
}

/** Drops every beam of @p list from the map and deletes the list. */
void RemoveBeams(CObjectRefArray*& list)
{
	if (!list)
	{
		return;
	}
	for (CWorldObject* beam : *list)
	{
		if (CLaserWallBeam* wallBeam = dynamic_cast<CLaserWallBeam*>(beam); wallBeam && IsLiveObject(wallBeam))
		{
			wallBeam->RemoveIfPlaced();
		}
	}
	delete list;
	list = nullptr;
}

/** Clears strike bit @p slot of @p tower; the tower stops striking when no bit is left. */
void ClearStrikeBit(CBuilding& tower, i32 slot)
{
	tower.wallLinkFlags = static_cast<u8>(tower.wallLinkFlags & ~(1u << slot));
	if (tower.wallLinkFlags == 0)
	{
		tower.workState = 0;
	}
}
} // namespace

i32 CBuilding::WallSlotOf(const CBuilding* partner) const
{
	for (i32 slot = 0; slot < 2; ++slot)
	{
		if (partner && wallPartners[slot].Get() == partner)
		{
			return slot;
		}
	}
	return -1;
}

void CBuilding::TraceWallLine(const CBuilding* partner, CPointArray& out) const
{
	const CBuilding* first = this;
	const CBuilding* second = partner;
	const u32 ownKey = static_cast<u32>(CellY()) << 16 | static_cast<u32>(CellX());
	const u32 partnerKey = static_cast<u32>(partner->CellY()) << 16 | static_cast<u32>(partner->CellX());
	// Both towers trace the line from the same end, so that they close and strike the same cells.
	if (partnerKey < ownKey)
	{
		first = partner;
		second = this;
	}
	TraceCellLineSimple(&out, CCellPoint{static_cast<u16>(first->CellX()), static_cast<u16>(first->CellY()), 0},
						CCellPoint{static_cast<u16>(second->CellX()), static_cast<u16>(second->CellY()), 0});
}

void CBuilding::LinkLaserWall(CBuilding* partner, i32 force)
{
	if (!IsLiveObject(this) || !IsLiveObject(partner) || partner == this)
	{
		return;
	}
	if (force != 1 && TowerDistance(*this, *partner) > LinkReach)
	{
		return;
	}
	const i32 theirs = !partner->wallPartners[0] ? 0 : !partner->wallPartners[1] ? 1 : -1;
	if (theirs == -1)
	{
		return;
	}
	AddRef();
	partner->wallPartners[theirs].Reset(this);
	const i32 ours = !wallPartners[0] ? 0 : !wallPartners[1] ? 1 : -1;
	if (ours == -1)
	{
		// No room here: the half-made link is undone.
		partner->wallPartners[theirs].Reset();
		return;
	}
	partner->AddRef();
	wallPartners[ours].Reset(partner);
	Census(ECensus::eLaserWallLink);
	if (working && partner->working)
	{
		SetLaserWallBeam(partner, 1, 0);
	}
}

void CBuilding::AddWallBeam(CWorldObject* beam, CBuilding* partner)
{
	const i32 slot = WallSlotOf(partner);
	if (slot == -1 || !beam)
	{
		return;
	}
	if (!wallBeams[slot])
	{
		wallBeams[slot] = new CObjectRefArray;
	}
	beam->AddRef();
	wallBeams[slot]->Add(beam);
}

void CBuilding::SetLaserWallBeam(CBuilding* partner, i32 on, i32 restore)
{
	const i32 i = WallSlotOf(partner);
	const i32 j = partner ? partner->WallSlotOf(this) : -1;
	if (i == -1 || j == -1)
	{
		return;
	}
	beamOn[i] = on;
	partner->beamOn[j] = on;
	if (restore != 1)
	{
		if (!on)
		{
			RemoveBeams(wallBeams[i]);
			RemoveBeams(partner->wallBeams[j]);
		}
		else
		{
			for (i32 k = 0; k < 2; ++k)
			{
				CLaserWallBeam* beam = new CLaserWallBeam;
				if (beam->InitFromDefinition(Word(eWordWallBeamDefinition, -1)))
				{
					CPosition start;
					CPosition end;
					GetBeamAnchor(start, k);
					partner->GetBeamAnchor(end, k);
					beam->Connect(this, partner, start, end);
					AddWallBeam(beam, partner);
					partner->AddWallBeam(beam, this);
				}
				beam->Release();
			}
		}
	}
	CPointArray line;
	TraceWallLine(partner, line);
	if (restore == 1)
	{
		return;
	}
	if (!on)
	{
		ClearStrikeBit(*this, i);
		ClearStrikeBit(*partner, j);
	}
	else
	{
		const i32 level = Level();
		bool occupied = false;
		for (i32 n = 1; n + 1 < line.Count() && !occupied; ++n)
		{
			CMapObjectHolder found;
			CMapObject* object = FindGroundObjectInCell(line[n].x, line[n].y, level, found);
			const CBuilding* tower = AsBuilding(object);
			occupied = object && !(tower && tower->buildingKind == 27 && IsAlliedWith(object));
		}
		if (occupied)
		{
			workState = eStriking;
			wallLinkFlags = static_cast<u8>(wallLinkFlags | (1u << i));
		}
	}
	// The terrain of the rectangle around the line is recomputed, at least 4 cells each way, then the lines of the
	// beams that are on are closed again.
	i32 x1 = (CellX() < partner->CellX() ? CellX() : partner->CellX()) - 1;
	i32 x2 = (CellX() > partner->CellX() ? CellX() : partner->CellX()) + 1;
	i32 y1 = (CellY() < partner->CellY() ? CellY() : partner->CellY()) - 1;
	i32 y2 = (CellY() > partner->CellY() ? CellY() : partner->CellY()) + 1;
	x2 = x2 - x1 < 4 ? x1 + 4 : x2;
	y2 = y2 - y1 < 5 ? y1 + 4 : y2;
	if (CLevelMap* map = GetLevelMap())
	{
		x1 = x1 < map->x0 ? map->x0 : x1;
		y1 = y1 < map->y0 ? map->y0 : y1;
		x2 = x2 > map->x1 - 1 ? map->x1 - 1 : x2;
		y2 = y2 > map->y1 - 1 ? map->y1 - 1 : y2;
		// The refresh takes the rectangle with its right and bottom ends exclusive.
		(void)map->UpdateTerrainRect(x1, y1, x2 + 1, y2 + 1, Level());
	}
	ClearLaserWallCells();
	partner->ClearLaserWallCells();
}

void CBuilding::UpdateLaserWallTower()
{
	if (workState != eStriking)
	{
		return;
	}
	for (i32 slot = 0; slot < 2; ++slot)
	{
		if (!(wallLinkFlags & (1u << slot)))
		{
			continue;
		}
		if (!wallPartners[slot] || !beamOn[slot])
		{
			workState = 0;
			continue;
		}
		if (!StrikeLaserWallLine(slot))
		{
			ClearStrikeBit(*this, slot);
		}
	}
}

void CBuilding::ClearLaserWallCells()
{
	for (i32 slot = 0; slot < 2; ++slot)
	{
		CBuilding* partner = wallPartners[slot].Get();
		if (!partner || !beamOn[slot])
		{
			continue;
		}
		CPointArray line;
		TraceWallLine(partner, line);
		CloseLine(line, Level());
	}
}

i32 CBuilding::StrikeLaserWallLine(i32 slot)
{
	CBuilding* partner = slot >= 0 && slot < 2 ? wallPartners[slot].Get() : nullptr;
	if (!partner || !beamOn[slot])
	{
		return 0;
	}
	CPointArray line;
	TraceWallLine(partner, line);
	const i32 level = Level();
	i32 hit = 0;
	for (i32 n = 1; n + 1 < line.Count(); ++n)
	{
		CMapObjectHolder found;
		CMapObject* object = FindGroundObjectInCell(line[n].x, line[n].y, level, found);
		if (!object)
		{
			continue;
		}
		const CBuilding* tower = AsBuilding(object);
		if (tower && tower->buildingKind == 27 && IsAlliedWith(object))
		{
			continue;
		}
		if (!(object->flags & eFlagOnGrid))
		{
			continue;
		}
		hit = 1;
		if (object->HitByLaserWall(1) == 1)
		{
			ClearLaserWallCells();
		}
	}
	return hit;
}

i32 CBuilding::IsCellOffLine(const CPosition& point, i32 x, i32 y)
{
	CPointArray line;
	TraceCellLineSimple(&line, CCellPoint{static_cast<u16>(CellX()), static_cast<u16>(CellY()), 0},
						CCellPoint{static_cast<u16>(point.x >> 8), static_cast<u16>(point.y >> 8), 0});
	for (const CMapPoint& cell : line)
	{
		if (cell.x == x && cell.y == y)
		{
			return 0;
		}
	}
	return 1;
}

void CBuilding::GetBeamAnchor(CPosition& out, i32 index)
{
	out = position;
	CShortTriple offset{};
	if (GetAnchorOffset(4 + index, direction, offset))
	{
		out.x = static_cast<u16>(position.x + offset.x);
		out.y = static_cast<u16>(position.y + offset.y);
		out.z = static_cast<u16>(position.z + offset.z);
	}
}

i32 CBuilding::IsLaserLineBlocked(CBuilding* other)
{
	if (!other)
	{
		return 0;
	}
	const CLevelMap* map = GetLevelMap();
	const CCellRect mapRect = map ? CCellRect{map->x0, map->y0, map->x1, map->y1} : CCellRect{0, 0, GridSize, GridSize};
	CPointArray line;
	TraceWallLine(other, line);
	for (i32 n = 1; n + 1 < line.Count(); ++n)
	{
		if (IsBuildingEntranceCell(line[n].x, line[n].y, Level(), mapRect))
		{
			return 1;
		}
	}
	return 0;
}

void CBuilding::ToggleLaserWallPartner(CBuilding* other)
{
	if (!other || other == this)
	{
		return;
	}
	const i32 slot = WallSlotOf(other);
	if (slot != -1)
	{
		if (beamOn[slot])
		{
			SetLaserWallBeam(other, 0, 0);
		}
		const i32 back = other->WallSlotOf(this);
		if (back != -1)
		{
			other->wallPartners[back].Reset();
			other->beamOn[back] = 0;
		}
		wallPartners[slot].Reset();
		beamOn[slot] = 0;
		return;
	}
	const bool ownRoom = !wallPartners[0] || !wallPartners[1];
	const bool otherRoom = !other->wallPartners[0] || !other->wallPartners[1];
	if (!ownRoom || !otherRoom || TowerDistance(*this, *other) > LinkReach || IsLaserLineBlocked(other))
	{
		return;
	}
	LinkLaserWall(other, 1);
}

void CBuilding::LinkLaserWallAt(i32 x1, i32 y1, i32 x2, i32 y2)
{
	const i32 cells[2][2] = {{x1, y1}, {x2, y2}};
	for (const auto& cell : cells)
	{
		if (cell[0] == -1 || !IsGridCell(cell[0], cell[1], Level()))
		{
			continue;
		}
		CMapObjectHolder found;
		CBuilding* tower = AsBuilding(FindStaticObjectInCell(cell[0], cell[1], Level(), found));
		if (tower && tower != this && tower->buildingKind == 27 && IsAlliedWith(tower) && WallSlotOf(tower) == -1)
		{
			ToggleLaserWallPartner(tower);
		}
	}
}
