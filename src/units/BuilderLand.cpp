/** @file
 * The builder's land work: height vertices, levelling, the job steps of buildings, towers and wall pieces, tunnels and
 * job 9, and trenches.
 *
 * A height vertex is the `TerrainHeights` entry of a cell (its first corner). Every height change here goes through
 * SetVertex: it writes the terrain height, and the ground height of the builder's level where nothing stands on the
 * cell. A vertex may change only when no building stands on the four cells that share it and only by less than 64 at
 * a time.
 */
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "objects/WallConstructionSite.h"
#include "units/BridgePlanner.h"
#include "units/Builder.h"
#include "world/CellGrid.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"

#include <cstdlib>

namespace
{
/** A construction-site building (a dome) that still raises what it holds: the builder stays beside it. */
bool IsRaisingSite(const CWorldObject* object)
{
	const CBuilding* dome = AsBuilding(const_cast<CWorldObject*>(object));
	return dome && (dome->flags & CWorldObject::eFlagInitialised) && dome->IsDome() &&
		   (dome->workState == 19 || dome->workState == 20) && dome->domeBuilding.Get();
}

/** A wall or bridge site that has not finished its piece yet. */
bool IsBuildingPieceSite(CWorldObject* object)
{
	const CWallConstructionSite* site = dynamic_cast<CWallConstructionSite*>(object);
	return IsSetUpOnGrid(site) && site->state != CWallConstructionSite::eSinking;
}
} // namespace

// ---- Land work ----

i32 CBuilder::VertexHeight(i32 x, i32 y) const
{
	// Level 1 reports a flat 2048 for every vertex, so AnalyseLevelling finds no deviation there
	// and selects nothing. The index is not checked here; callers must pass a cell of the grid.
	return Level() == 1 ? 2048 : TerrainHeights[CellIndex(x, y)];
}

// Vertex (x, y) is shared by the cells (x-1, y-1), (x, y-1), (x-1, y) and (x, y). Cells beyond the
// grid are passed over, so vertices on the edge can be tested too.
bool CBuilder::VertexUnderBuilding(i32 x, i32 y) const
{
	const i32 level = Level();
	for (i32 dy = -1; dy <= 0; ++dy)
	{
		for (i32 dx = -1; dx <= 0; ++dx)
		{
			if (IsGridCell(x + dx, y + dy, 0) && GetOccupancyCode(CellWords[CellIndex(x + dx, y + dy)], level) == 4)
			{
				return true;
			}
		}
	}
	return false;
}

// Returns 0 and leaves the vertex alone when the change is refused. The size test uses the
// requested height before it is clamped to 0 to 8191: from 100, a request for 163 is made and one
// for 164 is refused.
i32 CBuilder::ChangeVertex(i32 x, i32 y, i32 height)
{
	if (!IsGridCell(x, y, 0) || VertexUnderBuilding(x, y) || std::abs(height - VertexHeight(x, y)) >= 64)
	{
		return 0;
	}
	height = height < 0 ? 0 : (height > 0x1FFF ? 0x1FFF : height);
	const i32 index = CellIndex(x, y);
	const i32 level = Level();
	TerrainHeights[index] = static_cast<u16>(height);
	const u32 word = CellWords[index];
	if (GetOccupancyCode(word, level) == 0 && !(level == 0 && GetSurfaceKind(word) == 5))
	{
		// GroundHeights holds one whole grid after another, one for each level, hence the offset
		// by level.
		GroundHeights[level * GridCellCount + index] = static_cast<u16>(height);
	}
	return 1;
}

// Does nothing when no level map is loaded, so callers need not test for one.
void CBuilder::UpdateLand(i32 x0, i32 y0, i32 x1, i32 y1, i32 pass)
{
	if (CLevelMap* map = GetLevelMap())
	{
		map->UpdateTerrainRect(x0, y0, x1, y1, pass);
	}
}

// Gives the four corner vertices of the first job cell, clipped to the map, with both ends
// inclusive: cell (10, 20) gives 10 to 11 and 20 to 21. Returns false when there is no map, no job
// cell or nothing left after clipping.
bool CBuilder::LevellingWindow(i32& x0, i32& y0, i32& x1, i32& y1) const
{
	const CLevelMap* map = GetLevelMap();
	if (!map || jobCells.Count() == 0)
	{
		return false;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	x0 = x < map->x0 ? map->x0 : x;
	y0 = y < map->y0 ? map->y0 : y;
	x1 = x + 1 > map->x1 - 1 ? map->x1 - 1 : x + 1;
	y1 = y + 1 > map->y1 - 1 ? map->y1 - 1 : y + 1;
	return x0 <= x1 && y0 <= y1;
}

// Selects the corners of the job cell that stand out from their surroundings and sets the target
// height, the duration and the step for them. WorkStep relies on these values, so this must
// succeed before levelling starts. Returns 0 when there is nothing to level.
i32 CBuilder::AnalyseLevelling()
{
	vertexMask = 0;
	const CLevelMap* map = GetLevelMap();
	if (!map || jobCells.Count() == 0)
	{
		return 0;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	const i32 level = Level();
	i64 sum = 0;
	i32 count = 0;
	// The mean covers up to 4 by 4 vertices, the cell's corners and one more on every side, fewer
	// at the map edge.
	for (i32 vy = (y - 1 < map->y0 ? map->y0 : y - 1); vy <= y + 2 && vy <= map->y1 - 1; ++vy)
	{
		for (i32 vx = (x - 1 < map->x0 ? map->x0 : x - 1); vx <= x + 2 && vx <= map->x1 - 1; ++vx)
		{
			sum += VertexHeight(vx, vy);
			++count;
		}
	}
	const i32 mean = count ? static_cast<i32>(sum / count) : 0;
	i32 wx0 = 0;
	i32 wy0 = 0;
	i32 wx1 = 0;
	i32 wy1 = 0;
	if (!LevellingWindow(wx0, wy0, wx1, wy1))
	{
		return 0;
	}
	i32 largest = 0;
	i32 selected = 0;
	i64 selectedSum = 0;
	for (i32 vy = wy0; vy <= wy1; ++vy)
	{
		for (i32 vx = wx0; vx <= wx1; ++vx)
		{
			const i32 index = CellIndex(vx, vy);
			const i32 h = VertexHeight(vx, vy);
			const i32 deviation = std::abs(h - mean);
			const u32 kind = GetPassabilityKind(vx, vy, level);
			const i32 water = WaterLayer[index] & 0x1FFF;
			// Left out are vertices under buildings, those within 16 of the mean or 512 and more
			// away, corners of kind 1, passability kinds 8 to 10, and vertices where the water
			// reaches the vertex or the mean.
			if (VertexUnderBuilding(vx, vy) || deviation <= 16 || deviation >= 512 ||
				(CornerKindLayer[index] & 7) == 1 || (kind >= 8 && kind <= 10) || water >= h || water >= mean)
			{
				continue;
			}
			// Bits 0 to 3 stand for the corners (0,0), (1,0), (0,1) and (1,1) from the job cell.
			// StartJobStep and WorkStep use the same formula, so the three must change together.
			vertexMask |= 1 << ((vy - y) * 2 + (vx - x));
			largest = deviation > largest ? deviation : largest;
			selectedSum += h;
			++selected;
		}
	}
	if (!selected)
	{
		return 0;
	}
	// The target is the mean of the selected corners, not of the wider area, so it balances what
	// is dug off against what is filled in.
	levelHeight = static_cast<i32>(selectedSum / selected);
	u32 spread = 0;
	for (i32 vy = wy0; vy <= wy1; ++vy)
	{
		for (i32 vx = wx0; vx <= wx1; ++vx)
		{
			if (vertexMask & (1 << ((vy - y) * 2 + (vx - x))))
			{
				spread += static_cast<u32>(std::abs(VertexHeight(vx, vy) - levelHeight));
			}
		}
	}
	// Time grows with the total height to move. Selected corners at 100 and 140 level to 120, a
	// spread of 40; if Value(55) were 64, that would take 10 ticks.
	const u32 ticks = (static_cast<u32>(Value(55)) * spread) / 256;
	jobTimer = ticks < 1 ? 1 : static_cast<i32>(ticks > 0x7FFFFFFF ? 0x7FFFFFFF : ticks);
	levelStep = largest / jobTimer;
	// At least 1, since a step of 0 would leave the corners still until the last tick. A largest
	// deviation of 60 over 10 ticks gives a step of 6.
	levelStep = levelStep < 1 ? 1 : levelStep;
	return 1;
}

// Sets up the job and creates the building and its site without placing them on the map;
// StartBuildingStep does that. The request is checked before StopJob, so one refused by those
// checks leaves the current job running.
i32 CBuilder::SetBuildingJob(i32 x, i32 y, i32 level, i32 direction, i32 definitionId)
{
	if (!IsInsideMap(x, y, level) || direction < 0 || direction > 3 || definitionId < 0 ||
		!ParameterDatabase.GetRecord(definitionId))
	{
		return 0;
	}
	const CParameterTable* table = ParameterDatabase.GetTable(definitionId >> 16);
	// A damaged database may name another class in a building table.
	const u32 classId = static_cast<u32>(ParameterDatabase.GetRecord(definitionId)->GetWord(0));
	if (!table || table->kind != 4 || (classId & 0x10101) != 0x10101 || !owner || !owner->player ||
		table->race != owner->player->race)
	{
		return 0;
	}
	StopJob(1);
	buildX = static_cast<u8>(x);
	buildY = static_cast<u8>(y);
	buildLevel = static_cast<u8>(level);
	// Quarter turns become headings of the 256-part circle: direction 3 is stored as 192.
	// TestBuildingPlacement divides by 64 to get the direction back.
	buildDirection = static_cast<u8>(direction * 64);
	jobKind = buildBuilding;
	if (ParameterDatabase.GetRecord(definitionId)->GetWord(CBuilding::eWordBuildingKind) == 25)
	{
		// Version 0 of the table stands on the surface, version 1 in the tunnels.
		definitionId = (definitionId & ~0xFFFF) | (level == 1 ? 1 : 0);
	}
	ReleaseRef(building);
	ReleaseRef(site);
	building = CreateObjectFromDefinition(definitionId, owner, 1);
	if (!building)
	{
		jobKind = buildNone;
		return 0;
	}
	const i32 siteId = building->definition ? building->definition->GetWord(43) : -1;
	// Without a site definition the building serves as its own site. The extra reference is needed
	// because building and site are released separately.
	if (siteId == -1)
	{
		building->AddRef();
		site = building;
	}
	else
	{
		site = CreateObjectFromDefinition(siteId, owner, 1);
	}
	return 1;
}

// More than a test: on failure it gives the order back and releases both objects, so the caller
// has to end the job.
i32 CBuilder::TestBuildingPlacement()
{
	CBuilding* planned = AsBuilding(building);
	if (planned && planned->TestPlacement(buildX, buildY, buildLevel, buildDirection / 64, 0))
	{
		return 1;
	}
	// The job goes back to the owner's computer player, which gives it to a builder again.
	if (owner && planned)
	{
		// Must come before the releases below, because the order still reads the planned
		// building's definition.
		owner->RequeueBuildOrder(buildX, buildY, buildLevel, buildDirection, planned->definitionId, nullptr);
	}
	ReleaseRef(building);
	ReleaseRef(site);
	return 0;
}

// Returns 0 when the job must end, 1 to wait for money and 2 once the site is placed.
i32 CBuilder::StartBuildingStep()
{
	if (!building || !site)
	{
		// Either object may be gone after a failed creation or a failed placement test.
		return 0;
	}
	// Money below 0 counts as none: the builder waits for as long as there is none.
	if (building->definition && building->definition->GetWord(4) != 0 && owner && owner->money <= 0)
	{
		return 1;
	}
	if (!TestBuildingPlacement())
	{
		return 0;
	}
	if (CMapObject* placed = MapObjectOf(site))
	{
		placed->SetVisibilityMask(GetVisibilityMask());
	}
	if (site != building)
	{
		// The site takes the price in instalments and raises the building; the builder watches it.
		CBuilding* dome = AsBuilding(site);
		if (!dome)
		{
			ReleaseRef(building);
			ReleaseRef(site);
			return 0;
		}
		// The dome is told what to raise, and where, before it is put on the map itself.
		dome->StartRaising(AsBuilding(building),
						   CPosition{static_cast<u16>(buildX), static_cast<u16>(buildY), static_cast<u16>(buildLevel)},
						   buildDirection, 1, 0);
	}
	site->PlaceAtCell(buildX, buildY, buildLevel, buildDirection, 1);
	// From here on the builder watches the site alone, so its reference to the building is no
	// longer needed.
	ReleaseRef(building);
	return 2;
}

// Returns 1 while the site is at work; otherwise it drops the site and returns 0. Bridge pieces
// come through here as well as buildings.
i32 CBuilder::BuildingWorkStep()
{
	if (!site)
	{
		return 0;
	}
	// A site of a building class is watched while it raises what it holds; another site while it builds.
	if ((site->flags & eFlagInitialised) && (IsRaisingSite(site) || IsBuildingPieceSite(site)))
	{
		return 1;
	}
	ReleaseRef(site);
	return 0;
}

int CBuilder::InitFromDefinition(i32 id)
{
	if (!CMovingUnit::InitFromDefinition(id))
	{
		return 0;
	}
	const CParameterRecord* wall = ParameterDatabase.GetRecord(Value(50));
	// Decides for all wall jobs of this builder: if the wall record is of a building class,
	// StartJobStep sets up towers, otherwise wall pieces.
	buildingWalls = wall && (static_cast<u32>(wall->GetWord(0)) & 0x10101) == 0x10101 ? 1 : 0;
	return 1;
}

// Creates a tower, places it directly or through a dome, and keeps it as currentTower for
// WallWorkStep to link. Returns 0 on failure, 1 to wait for money and 2 when work has begun.
i32 CBuilder::StartTowerStep()
{
	if (jobCells.Count() == 0 || !CanWorkOnCell(buildWall, jobCells[0].x, jobCells[0].y, Level(), position, 1, 1))
	{
		return 0;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	const i32 level = Level();
	CWorldObject* tower = CreateObjectFromDefinition(Value(50), owner, 1);
	if (tower && !AsBuilding(tower))
	{
		// The test below relies on ReleaseRef clearing the pointer, so that an object of another
		// class ends the step.
		ReleaseRef(tower);
	}
	if (!tower)
	{
		return 0;
	}
	// Money below 0 counts as none.
	if (tower->definition && tower->definition->GetWord(4) != 0 && owner && owner->money <= 0)
	{
		// The tower was created just to learn its price. It is dropped while the builder waits,
		// and the next attempt creates a new one.
		tower->Release();
		return 1;
	}
	const i32 siteId = tower->definition ? tower->definition->GetWord(43) : -1;
	CWorldObject* newSite = nullptr;
	if (siteId == -1)
	{
		AsBuilding(tower)->SetVisibilityMask(GetVisibilityMask());
		tower->PlaceAtCell(x, y, level, 0, 1);
		// The tower is held twice, as currentTower and as site, and each of them is released on
		// its own.
		tower->AddRef();
		newSite = tower;
	}
	else
	{
		newSite = CreateObjectFromDefinition(siteId, owner, 1);
		CBuilding* dome = AsBuilding(newSite);
		// A site that is not a dome cannot raise the tower, so both objects are given up before
		// anything is placed.
		if (!dome || !dome->IsDome())
		{
			ReleaseRef(newSite);
			tower->Release();
			return 0;
		}
		dome->SetVisibilityMask(GetVisibilityMask());
		dome->StartRaising(AsBuilding(tower),
						   CPosition{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(level)}, 0, 0, 0);
		dome->PlaceAtCell(x, y, level, 0, 1);
	}
	ReleaseRef(currentTower);
	// Takes over the reference from creation, so none is added here.
	currentTower = tower;
	ReleaseRef(site);
	site = newSite;
	return 2;
}

i32 CBuilder::StartWallPieceStep()
{
	if (jobCells.Count() == 0 || !CanWorkOnCell(buildWall, jobCells[0].x, jobCells[0].y, Level(), position, 1, 1))
	{
		return 0;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	// At the last cell there is no next one, and -1 is passed for both coordinates.
	const i32 nextX = jobCells.Count() > 1 ? jobCells[1].x : -1;
	const i32 nextY = jobCells.Count() > 1 ? jobCells[1].y : -1;
	const i32 wall = Value(50);
	i32 version = 0;
	i32 heading = 0;
	ChooseWallPiece(wall, x, y, nextX, nextY, version, heading);
	const i32 pieceId = static_cast<i32>((static_cast<u32>(wall) & 0xFFFF0000u) | static_cast<u32>(version));
	return LayPieceAsSite(pieceId, x, y, Level(), heading, 0, -1);
}

// Shared by wall and bridge pieces. Returns 0 when the piece is unknown or cannot be laid, 1 to
// wait for money and 2 when it is laid and watched as the site.
i32 CBuilder::LayPieceAsSite(i32 pieceId, i32 x, i32 y, i32 level, i32 heading, i32 deckHeight, i32 end)
{
	const CParameterRecord* piece = ParameterDatabase.GetRecord(pieceId);
	if (!piece)
	{
		return 0;
	}
	// Money below 0 counts as none.
	if (piece->GetWord(4) != 0 && owner && owner->money <= 0)
	{
		return 1;
	}
	CPassiveObject* laid = CWallConstructionSite::LayPiece(pieceId, owner, x, y, level, heading, deckHeight, end);
	if (!laid)
	{
		return 0;
	}
	laid->SetVisibilityMask(GetVisibilityMask());
	// The builder takes its own reference before it lets go of the former site, so the new object
	// stays held throughout.
	laid->AddRef();
	ReleaseRef(site);
	site = laid;
	return 2;
}

// Returns 1 while the site is at work. Afterwards it links a finished tower to its predecessor,
// drops the site and returns 0.
i32 CBuilder::WallWorkStep()
{
	if (!site)
	{
		return 0;
	}
	const bool initialised = (site->flags & eFlagInitialised) != 0;
	if (initialised && (IsRaisingSite(site) || IsBuildingPieceSite(site)))
	{
		return 1;
	}
	// A site that has gone leaves its flags behind: the tower standing on the map is what tells that it was built.
	if (buildingWalls && currentTower && (currentTower->flags & eFlagOnGrid))
	{
		// The finished tower links to the one before it and is the one the next tower links to.
		CBuilding* finished = AsBuilding(currentTower);
		CBuilding* before = AsBuilding(previousTower);
		if (finished && before && (before->flags & eFlagOnGrid))
		{
			finished->LinkLaserWall(before, 0);
		}
		ReleaseRef(previousTower);
		// The reference moves from one field to the other, so currentTower is cleared without a
		// release.
		previousTower = currentTower;
		currentTower = nullptr;
	}
	ReleaseRef(site);
	return 0;
}

// Some of these tests also act: the building test releases the objects when it fails, and the
// levelling test computes the mask, height and timer that StartJobStep and WorkStep need.
i32 CBuilder::CheckJobStart()
{
	switch (jobKind)
	{
	case buildBuilding:
		return TestBuildingPlacement();
	case buildWall:
		return jobCells.Count() > 0 && CanWorkOnCell(buildWall, jobCells[0].x, jobCells[0].y, Level(), position, 1, 1)
				   ? 1
				   : 0;
	case buildTrench:
	case buildWideTunnel:
	case buildNarrowTunnel:
	case buildCells:
		return 1;
	case buildFlatTerrain:
		return AnalyseLevelling();
	case buildWideBridge:
	case buildNarrowBridge:
		return CheckBridgeStart();
	default:
		return 0;
	}
}

// Begins the work on the current cell and returns 2 when it has begun, 0 when it cannot, and 1
// where a building, wall or bridge step waits for money.
i32 CBuilder::StartJobStep()
{
	switch (jobKind)
	{
	case buildBuilding:
		return StartBuildingStep();
	case buildWall:
		return buildingWalls ? StartTowerStep() : StartWallPieceStep();
	case buildFlatTerrain:
	{
		i32 x0 = 0;
		i32 y0 = 0;
		i32 x1 = 0;
		i32 y1 = 0;
		if (!LevellingWindow(x0, y0, x1, y1))
		{
			return 0;
		}
		for (i32 vy = y0; vy <= y1; ++vy)
		{
			for (i32 vx = x0; vx <= x1; ++vx)
			{
				if (vertexMask & (1 << ((vy - jobCells[0].y) * 2 + (vx - jobCells[0].x))))
				{
					u8& corner = CornerKindLayer[CellIndex(vx, vy)];
					corner = static_cast<u8>((corner & ~7) | 3);
				}
			}
		}
		UpdateLand(x0 - 1, y0 - 1, x1 + 2, y1 + 2, 0);
		return 2;
	}
	case buildTrench:
	{
		if (jobCells.Count() == 0)
		{
			return 0;
		}
		// The timer has to be set first, because ComputeTrenchHeights divides the height
		// differences by it. The profile must likewise exist before its heights are computed.
		jobTimer = Value(56);
		BuildTrenchProfile();
		ComputeTrenchHeights();
		if (terrainChanges.Count() == 0)
		{
			return 0;
		}
		for (const CTerrainChange& change : terrainChanges)
		{
			u8& corner = CornerKindLayer[CellIndex(change.x, change.y)];
			corner = static_cast<u8>((corner & ~7) | 3);
		}
		UpdateLand(jobCells[0].x - 3, jobCells[0].y - 3, jobCells[0].x + 4, jobCells[0].y + 4, 0);
		return 2;
	}
	case buildWideTunnel:
	case buildNarrowTunnel:
		jobTimer = Value(57);
		return 2;
	case buildWideBridge:
	case buildNarrowBridge:
		return StartBridgeStep();
	case buildCells:
	{
		if (jobCells.Count() == 0)
		{
			return 0;
		}
		const i32 x = jobCells[0].x;
		const i32 y = jobCells[0].y;
		u32& word = CellWords[CellIndex(x, y)];
		if (Level() == 0)
		{
			// A surface cell that already has kind 4 needs no work, so the step ends before the
			// timer is set.
			if (GetSurfaceKind(word) == 4)
			{
				return 0;
			}
			word = (word & ~0xFu) | 4;
		}
		else
		{
			// In the tunnels the cell is closed by clearing its open bit; the surface branch
			// instead replaces the low four bits with 4.
			word &= ~CellTunnelOpen;
		}
		UpdateLand(x - 1, y - 1, x + 2, y + 2, 0);
		jobTimer = Value(54);
		return 2;
	}
	default:
		// Walls, trenches and the building job are not worked by this builder yet: the work ends at once.
		return 0;
	}
}

// Does one tick of the current job. Returns 1 while there is more to do and 0 when the step is
// over.
i32 CBuilder::WorkStep()
{
	switch (jobKind)
	{
	case buildBuilding:
		return BuildingWorkStep();
	case buildWall:
		return WallWorkStep();
	case buildTrench:
		return TrenchWorkStep();
	case buildWideBridge:
	case buildNarrowBridge:
		return BridgeWorkStep();
	case buildFlatTerrain:
	{
		i32 x0 = 0;
		i32 y0 = 0;
		i32 x1 = 0;
		i32 y1 = 0;
		if (jobTimer < 0 || !LevellingWindow(x0, y0, x1, y1))
		{
			return 0;
		}
		const i32 x = jobCells[0].x;
		const i32 y = jobCells[0].y;
		// Timer 0 is the closing tick. It sets the timer to -1, so a further call returns 0 at
		// once.
		const bool last = jobTimer == 0;
		if (last)
		{
			jobTimer = -1;
		}
		else
		{
			--jobTimer;
		}
		for (i32 vy = y0; vy <= y1; ++vy)
		{
			for (i32 vx = x0; vx <= x1; ++vx)
			{
				const i32 bit = 1 << ((vy - y) * 2 + (vx - x));
				if (!(vertexMask & bit))
				{
					continue;
				}
				const i32 h = VertexHeight(vx, vy);
				// A corner moves by the step until the rest fits in one step, then lands on the
				// target and leaves the mask. With target 120, height 100 and step 6 it goes 106,
				// 112, 118, 120.
				if (!last && std::abs(levelHeight - h) > levelStep)
				{
					ChangeVertex(vx, vy, h + (levelHeight > h ? levelStep : -levelStep));
				}
				else
				{
					// On the closing tick this also serves corners still on their way;
					// ChangeVertex refuses them if 64 or more remains.
					ChangeVertex(vx, vy, levelHeight);
					vertexMask &= ~bit;
				}
			}
		}
		if (!last)
		{
			return 1;
		}
		UpdateLand(x0 - 3, y0 - 3, x1 + 4, y1 + 4, 0);
		OpenOwnCell();
		return 0;
	}
	case buildWideTunnel:
	case buildNarrowTunnel:
	{
		if (jobTimer > 0)
		{
			--jobTimer;
			return 1;
		}
		if (jobTimer < 0)
		{
			return 0;
		}
		// The cell is dug once, when the waiting time has run out; the -1 keeps later calls from
		// digging again.
		jobTimer = -1;
		DigTunnelCell(jobCells, currentIndex, jobKind == buildWideTunnel ? 1 : 0, Value(53));
		return 0;
	}
	// StartJobStep has already changed the cell, so this only lets the time pass.
	case buildCells:
		if (jobTimer > 0)
		{
			--jobTimer;
			return 1;
		}
		if (jobTimer == 0)
		{
			jobTimer = -1;
		}
		return 0;
	default:
		return 0;
	}
}

// Refreshes the land whose heights the work steps moved, as the single ticks of ramps, trenches
// and levelling do not call UpdateLand themselves.
void CBuilder::FlushTerrainUpdate()
{
	const CLevelMap* map = GetLevelMap();
	// Ramps are handled before the test for job cells, because jobCells is already empty when the
	// far ramp runs.
	if ((jobKind == buildWideBridge || jobKind == buildNarrowBridge) && InRampPhase() && jobTimer >= 0)
	{
		UpdateLand(rampRect[0], rampRect[1], rampRect[2], rampRect[3], 0);
		return;
	}
	if (!map || jobCells.Count() == 0 || jobTimer < 0)
	{
		return;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	if (jobKind == buildTrench)
	{
		UpdateLand(x - 3, y - 3, x + 4, y + 4, 0);
		OpenOwnCell();
	}
	else if (jobKind == buildFlatTerrain)
	{
		// The area is clipped to the map first and widened afterwards: away from the edges, a cell
		// at x 10 gives 8 to 12 and then 5 to 16.
		const i32 rx0 = x - 2 < map->x0 ? map->x0 : x - 2;
		const i32 ry0 = y - 2 < map->y0 ? map->y0 : y - 2;
		const i32 rx1 = x + 2 > map->x1 - 1 ? map->x1 - 1 : x + 2;
		const i32 ry1 = y + 2 > map->y1 - 1 ? map->y1 - 1 : y + 2;
		UpdateLand(rx0 - 3, ry0 - 3, rx1 + 4, ry1 + 4, 0);
		OpenOwnCell();
	}
}

// When the builder stands on a cell that counts as impassable, this makes sure that a link to some
// passable neighbour exists, so that there is a way off it. An existing link is enough; otherwise
// one is opened.
void CBuilder::OpenOwnCell()
{
	const i32 level = Level();
	auto passable = [level](i32 x, i32 y)
	{
		if (!IsGridCell(x, y, level))
		{
			return false;
		}
		// In the tunnels the open bit decides; on the surface, kinds up to 7 are passable.
		return level == 1 ? (CellWords[CellIndex(x, y)] & CellTunnelOpen) != 0
						  : GetSurfaceKind(CellWords[CellIndex(x, y)]) <= 7;
	};
	const i32 x = CellX();
	const i32 y = CellY();
	if (passable(x, y))
	{
		return;
	}
	// N, NE, E, SE, S, SW, W, NW: the neighbour, and the cell and bit (0 north, 1 west, 2 north-west, 3 north-east)
	// that hold the link.
	struct SLink
	{
		i32 dx, dy, cellDx, cellDy, bit;
	};
	static const SLink links[8] = {
		{0, -1, 0, 0, 0}, {1, -1, 0, 0, 3},  {1, 0, 1, 0, 1},  {1, 1, 1, 1, 2},
		{0, 1, 0, 1, 0},  {-1, 1, -1, 1, 3}, {-1, 0, 0, 0, 1}, {-1, -1, 0, 0, 2},
	};
	// Level 0 keeps its link bits in bits 4 to 7 of the cell word and level 1 in bits 8 to 11. The
	// link to the east on level 0 is therefore bit 5 of the eastern cell, its west bit.
	const u32 shift = static_cast<u32>(4 + 4 * level);
	for (const SLink& link : links)
	{
		if (passable(x + link.dx, y + link.dy) && IsGridCell(x + link.cellDx, y + link.cellDy, 0) &&
			(CellWords[CellIndex(x + link.cellDx, y + link.cellDy)] & (1u << (shift + link.bit))))
		{
			return;
		}
	}
	// No link was found, so the first passable neighbour in table order gets one, north before the
	// others.
	for (const SLink& link : links)
	{
		if (passable(x + link.dx, y + link.dy) && IsGridCell(x + link.cellDx, y + link.cellDy, 0))
		{
			CellWords[CellIndex(x + link.cellDx, y + link.cellDy)] |= 1u << (shift + link.bit);
			return;
		}
	}
}

// ---- Trenches ----

void CBuilder::AddProfileVertex(i32 x, i32 y, i32 kind)
{
	terrainChanges.Add(CTerrainChange{static_cast<u8>(x), static_cast<u8>(y), static_cast<u8>(kind), 0, 0, 0, 0});
}

// Lists the vertices to lower or raise for the first job cell, from where the trench came and
// where it goes next. Kinds 0 to 3 are lowered and 4 and 5 are raised as banks;
// ComputeTrenchHeights fills in the heights.
void CBuilder::BuildTrenchProfile()
{
	terrainChanges.SetSize(0, -1, 1);
	const CLevelMap* map = GetLevelMap();
	const i32 count = jobCells.Count();
	if (!map || count == 0)
	{
		return;
	}
	const i32 x = jobCells[0].x;
	const i32 y = jobCells[0].y;
	// A z of 0 in currentCell means that no earlier trench cell leads here, so the next job cell
	// decides the axis.
	const bool hasCurrent = currentCell.z != 0;
	// The profile runs across the trench: along x when the trench reaches the cell along y.
	const bool alongX = hasCurrent ? currentCell.x == x : (count > 1 && jobCells[1].x == x);
	const i32 c = alongX ? x : y;
	const i32 low = alongX ? map->x0 : map->y0;
	const i32 high = alongX ? map->x1 : map->y1;
	// Side s of the profile: the vertex s steps along the profile axis from the centre, when inside the level.
	auto side = [&](i32 s, i32 kind)
	{
		// The last usable coordinate is high - 1. With high 64 and c 62, side 1 is added and side
		// 2, which would be 64, is left out.
		if ((s == -1 && c <= low) || (s == 1 && c >= high - 1) || (s == 2 && c >= high - 2))
		{
			return;
		}
		AddProfileVertex(alongX ? x + s : x, alongX ? y : y + s, kind);
	};
	// The trench turns at the next cell back across the profile: the bank on that side is left out.
	const bool turnsBack = count >= 3 && (alongX ? y - jobCells[1].y == 1 && x - jobCells[2].x == 1
												 : x - jobCells[1].x == 1 && y - jobCells[2].y == 1);
	// The first and last cells of a trench use the odd kinds, whose offsets are half those of the
	// even ones, so the ends are shallower with lower banks.
	if (!hasCurrent || count == 1)
	{
		AddProfileVertex(x, y, 1);
		side(1, 3);
		side(2, 5);
		if (hasCurrent || !turnsBack)
		{
			side(-1, 5);
		}
		return;
	}
	AddProfileVertex(x, y, 0);
	const i32 nx = jobCells[1].x;
	const i32 ny = jobCells[1].y;
	// The next cell's place on the profile axis shows the course: c means straight on, c - 1 or c
	// + 1 a turn to that side. A bank is left out on the side the trench turns to.
	const i32 along = alongX ? nx : ny;
	if (along == c - 1)
	{
		side(1, 2);
		side(2, 4);
	}
	else if (along == c + 1)
	{
		if (!alongX && nx == currentCell.x + 1)
		{
			if (previousCell.z && currentCell.y - previousCell.y == 1)
			{
				side(-1, 2);
				if (y - 2 >= map->y0)
				{
					AddProfileVertex(x, y - 2, 4);
				}
			}
			else if (x < map->x1 - 1)
			{
				AddProfileVertex(x + 1, y, 2);
			}
		}
		else
		{
			side(-1, 4);
		}
	}
	else if (along == c)
	{
		side(1, 2);
		if (!turnsBack)
		{
			side(-1, 4);
		}
		side(2, 4);
	}
}

// Works in two passes: unsuitable vertices are removed first, so that the mean comes from those
// that can change, and then each remaining one gets its target and step. Returns 1 even when the
// list ends up empty; StartJobStep checks for that.
i32 CBuilder::ComputeTrenchHeights()
{
	if (jobCells.Count() == 0)
	{
		return 0;
	}
	const i32 level = Level();
	auto waterAt = [](const CTerrainChange& change) { return WaterLayer[CellIndex(change.x, change.y)] & 0x1FFF; };
	i32 kept = 0;
	for (i32 i = 0; i < terrainChanges.Count(); ++i)
	{
		const CTerrainChange& change = terrainChanges[i];
		const i32 index = CellIndex(change.x, change.y);
		const u32 kind = GetPassabilityKind(change.x, change.y, level);
		// Removes vertices under buildings, on corners of kind 1, on passability kinds 8 to 10 or
		// surface kind 6, and those at or below the water.
		if (VertexUnderBuilding(change.x, change.y) || (CornerKindLayer[index] & 7) == 1 || (level == 0 && kind == 6) ||
			(kind >= 8 && kind <= 10) || waterAt(change) >= VertexHeight(change.x, change.y))
		{
			continue;
		}
		terrainChanges[kept++] = change;
	}
	terrainChanges.SetSize(kept, -1, 1);
	i64 sum = 0;
	for (const CTerrainChange& change : terrainChanges)
	{
		sum += VertexHeight(change.x, change.y);
	}
	const i32 mean = kept ? static_cast<i32>(sum / kept) : 0;
	static const i32 offsets[6] = {-160, -80, -160, -80, 128, 64};
	kept = 0;
	for (i32 i = 0; i < terrainChanges.Count(); ++i)
	{
		CTerrainChange change = terrainChanges[i];
		const i32 current = VertexHeight(change.x, change.y);
		if (change.kind <= 5)
		{
			// With mean 1000, kind 0 aims at 840. A vertex at 1000 then has delta -160; over 50
			// ticks the step is -3, which makes -150 and leaves -10 for the last tick.
			const i32 target = mean + offsets[change.kind];
			const bool lowering = change.kind <= 3;
			// Ground already more than 40 past its target is left as it is: for target 840, a
			// vertex to be lowered that stands at 790 is dropped. So is one whose target the water
			// would reach.
			if ((lowering ? target > current + 40 : target < current - 40) || waterAt(change) >= target)
			{
				continue;
			}
			change.target = target;
			change.delta = target - current;
			change.done = 0;
			// A step of 64 or more would never be made; a byte would also wrap above 127 and turn the trench
			// into a wall.
			i32 step = jobTimer > 0 ? change.delta / jobTimer : 0;
			step = step > 63 ? 63 : (step < -63 ? -63 : step);
			// A vertex already at its target keeps still; a step of 1 would leave it one off.
			change.step = static_cast<i8>(step != 0 || change.delta == 0 ? step : (change.delta < 0 ? -1 : 1));
		}
		terrainChanges[kept++] = change;
	}
	terrainChanges.SetSize(kept, -1, 1);
	return 1;
}

// Moves the profile one step a tick and returns 1; at timer 0 it applies the remainders, refreshes
// the land and returns 0.
i32 CBuilder::TrenchWorkStep()
{
	if (jobTimer < 0 || jobCells.Count() == 0)
	{
		return 0;
	}
	if (jobTimer > 0)
	{
		--jobTimer;
		i32 kept = 0;
		for (i32 i = 0; i < terrainChanges.Count(); ++i)
		{
			CTerrainChange change = terrainChanges[i];
			const i32 h = VertexHeight(change.x, change.y);
			ChangeVertex(change.x, change.y, h + change.step < 0 ? 0 : h + change.step);
			// Progress is counted even when ChangeVertex refuses the step, so a blocked vertex
			// still leaves the list on time.
			change.done += change.step;
			if (std::abs(change.done) < std::abs(change.delta))
			{
				terrainChanges[kept++] = change;
			}
		}
		terrainChanges.SetSize(kept, -1, 1);
		return 1;
	}
	jobTimer = -1;
	for (const CTerrainChange& change : terrainChanges)
	{
		// Adds the part of delta that the rounded steps did not cover, such as the last -10 of
		// -160. Records finished earlier are no longer in the list.
		const i32 n = VertexHeight(change.x, change.y) + change.delta - change.done;
		ChangeVertex(change.x, change.y, n < 0 ? 0 : n);
	}
	terrainChanges.SetSize(0, -1, 1);
	UpdateLand(jobCells[0].x - 3, jobCells[0].y - 3, jobCells[0].x + 4, jobCells[0].y + 4, 0);
	// The finished trench may have left the builder on an impassable cell, so this follows the
	// update of the land.
	OpenOwnCell();
	return 0;
}
