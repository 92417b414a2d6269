// Supply centres and the transport centre of a level player: which supply centre a supplier goes to, and which
// building of kind 29 is the centre where the player's transporter lands.

#include "game/SupplyCenters.h"

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerAircraft.h"
#include "game/PlayerBuilding.h"
#include "game/SupplyTarget.h"
#include "game/TechnologyState.h"
#include "world/ClassIds.h"
#include "world/LevelMapQueries.h"
#include "world/MapObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/Position.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/** The value of a transport centre's definition that names its transporter. */
constexpr i32 WordTransporterDefinition = 68;
/** The value of a building definition that gives its building kind. */
constexpr i32 WordBuildingKind = 31;
} // namespace

// The class check comes before the cast, and the -1 lets callers rule out null, a non-building and
// a wrong kind with one comparison.
i32 BuildingKindOf(const CWorldObject* object)
{
	return object && IsClassId(object->GetTypeId(), eClassBuilding)
			   ? static_cast<const CMapObject*>(object)->GetBuildingKind()
			   : -1;
}

i32 SupplyDistance(const CPosition& a, const CPosition& b)
{
	const i32 dx = std::abs(static_cast<i32>(a.x) - static_cast<i32>(b.x));
	const i32 dy = std::abs(static_cast<i32>(a.y) - static_cast<i32>(b.y));
	// Differences of 768 and 512 (3 and 2 cells) give 768 + 256 = 1024, or 4 cells, without a
	// square root.
	return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// Shifting by 8 drops the fraction of a cell, so the cost grows in whole-cell steps. 16 cells cost
// 80, 20 cells (4 + 8) * 10 = 120 and 50 cells (14 + 24) * 15 = 570. Just past 36 cells the cost
// goes from 280 to 360 and just past 100 from 1320 to 1680, so a longer way is never cheaper.
i32 SupplyDistanceCost(i32 distance)
{
	if (distance <= 4096)
	{
		return (distance >> 8) * 5;
	}
	if (distance <= 9216)
	{
		return (((distance - 4096) >> 8) + 8) * 10;
	}
	if (distance <= 25600)
	{
		return (((distance - 9216) >> 8) + 24) * 15;
	}
	return ((distance - 25600) >> 8) * 25 + 1680;
}

bool SupplyCenterBeats(const CSupplyCenterFacts& candidate, const CSupplyCenterFacts& current)
{
	if ((current.working != 0) != (candidate.working != 0))
	{
		return candidate.working != 0;
	}
	if ((current.total > 0) != (candidate.total > 0))
	{
		return candidate.total > 0;
	}
	// Three targets, two suppliers of which one is idle and a cost of 80 score 30 - 45 + 80 = 65.
	// That beats a centre with no targets, one busy supplier and a cost of 90, which scores 75.
	return candidate.Score() < current.Score();
}

namespace
{
/** What the choice reads of @p building: its working flag, its active targets and its suppliers. */
CSupplyCenterFacts SupplyCenterFactsOf(CPlayerBuilding* building)
{
	// The cost stays 0 here because it depends on the supplier; FindSupplyCenter fills it in.
	CSupplyCenterFacts facts;
	facts.working = building->IsWorking();
	facts.targets = building->CountActiveSupplyTargets();
	building->CountSuppliers(facts.total, facts.idle);
	return facts;
}

/** 1 when @p unit is alive: initialised and not yet destroyed. */
bool IsAliveUnit(const CWorldObject* unit)
{
	return unit && (unit->flags & CWorldObject::eFlagInitialised);
}
} // namespace

i32 FindLandingBaseDefinition(const CTechnologyState& technology, i32 slot)
{
	if (slot < 0 || slot >= CTechnologyState::eLevelSlots)
	{
		return -1;
	}
	// The building kind of the definition, not the kind of its table: every building table is of table kind 4.
	for (i32 id : technology.levelAvailableBuildings[slot])
	{
		if (GetDefinitionValue(id, WordBuildingKind, -1) == eBuildingKindTransportCenter)
		{
			return id;
		}
	}
	return -1;
}

i32 FindLandingCell(const CLandingArea& area, LandingCellTestFn fits, void* context, i32& x, i32& y)
{
	if (area.hasStart)
	{
		// The start point counts from the level's origin, so the origin is added to get a cell of
		// the grid.
		const i32 sx = area.originX + area.startX;
		const i32 sy = area.originY + area.startY;
		if (fits(context, sx, sy))
		{
			x = sx;
			y = sy;
			return 1;
		}
		// With the start at (10, 20) this tries y 18..21 and x 8..11, leaving out the start
		// itself, which has just failed. These cells are not held to the border margin; the test
		// alone decides.
		for (i32 cy = sy - 2; cy <= sy + 1; ++cy)
		{
			for (i32 cx = sx - 2; cx <= sx + 1; ++cx)
			{
				if ((cx != sx || cy != sy) && fits(context, cx, cy))
				{
					x = cx;
					y = cy;
					return 1;
				}
			}
		}
	}
	// With origin 0, width 64 and border 2 the margin is 4 and cx runs from 4 to 59. A level too
	// small for both margins leaves the loops empty, and the answer is 0 with x and y untouched.
	const i32 margin = area.borderWidth + 2;
	for (i32 cy = area.originY + margin; cy < area.originY + area.height - margin; ++cy)
	{
		for (i32 cx = area.originX + margin; cx < area.originX + area.width - margin; ++cx)
		{
			if (fits(context, cx, cy))
			{
				x = cx;
				y = cy;
				return 1;
			}
		}
	}
	return 0;
}

i32 CLevelPlayer::FindWaitingSupplier(const CWorldObject* unit) const
{
	for (i32 i = 0; i < waitingSuppliers.count; ++i)
	{
		if (waitingSuppliers.items[i] == unit)
		{
			return i;
		}
	}
	return -1;
}

// Answers the index of a unit that already waits, or -1 for one just added; only the latter is
// reported to the listener. The unit must not be null.
i32 CLevelPlayer::AddWaitingSupplier(CWorldObject* unit)
{
	const i32 index = FindWaitingSupplier(unit);
	if (index >= 0)
	{
		return index;
	}
	// This reference belongs to the list, which gives it back when TakeWaitingSuppliers empties
	// it.
	unit->AddRef();
	waitingSuppliers.Add(unit);
	if (LevelPlayerListener)
	{
		LevelPlayerListener->SupplyRequested(this, unit, -1);
	}
	return -1;
}

// Offers each living unit to the centre and then empties the whole list, whatever FindSupplyTarget
// answered.
void CLevelPlayer::TakeWaitingSuppliers(CPlayerBuilding* centre)
{
	for (i32 i = 0; i < waitingSuppliers.count; ++i)
	{
		CWorldObject* unit = waitingSuppliers.items[i];
		if (IsAliveUnit(unit))
		{
			(void)centre->FindSupplyTarget(unit, -1, 0);
		}
	}
	// The list's release rule drops the references, the dead units' too.
	waitingSuppliers.SetSize(0, -1, 1);
}

i32 CLevelPlayer::HandToSupplyCenter(CWorldObject* unit, i32 urgent)
{
	if (!unit)
	{
		return -1;
	}
	// A centre that already has the unit keeps it, even if another would now score better. Only
	// without such a centre is one chosen, and with none to choose the unit waits, where its
	// urgency is not recorded.
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		if (BuildingKindOf(entry) == eBuildingKindSupplyCenter && PlayerBuildingOf(entry)->HasSupplyTarget(unit))
		{
			return PlayerBuildingOf(entry)->FindSupplyTarget(unit, -1, urgent);
		}
	}
	if (CWorldObject* centre = FindSupplyCenter(unit, nullptr))
	{
		return PlayerBuildingOf(centre)->FindSupplyTarget(unit, -1, urgent);
	}
	return AddWaitingSupplier(unit);
}

// Unlike HandToSupplyCenter, this does not look for a centre that already has the unit, and it
// passes on the tick at which the unit was queued. The tick is not kept if the unit has to wait.
void CLevelPlayer::HandToSupplyCenterOrWait(CWorldObject* unit, i32 queuedTick)
{
	if (!IsAliveUnit(unit))
	{
		return;
	}
	if (CWorldObject* centre = FindSupplyCenter(unit, nullptr))
	{
		(void)PlayerBuildingOf(centre)->FindSupplyTarget(unit, queuedTick, 0);
		return;
	}
	(void)AddWaitingSupplier(unit);
}

// Passes the entries of one building on to other centres. The building is excluded from the
// choice, or it could get its own units back. Queued tick and urgency go along to a new centre,
// but not to the waiting list.
void CLevelPlayer::HandUnitsToSupplyCenters(CWorldObject* building, const std::vector<SSupplyTarget>& entries)
{
	for (const SSupplyTarget& entry : entries)
	{
		CWorldObject* unit = entry.unit.Get();
		if (!IsAliveUnit(unit))
		{
			continue;
		}
		if (CWorldObject* centre = FindSupplyCenter(unit, building))
		{
			(void)PlayerBuildingOf(centre)->FindSupplyTarget(unit, entry.values[CPlayerBuilding::eTargetQueuedTick],
															 entry.values[CPlayerBuilding::eTargetUrgent]);
		}
		else
		{
			(void)AddWaitingSupplier(unit);
		}
	}
}

CWorldObject* CLevelPlayer::FindSupplyCenter(CWorldObject* unit, CWorldObject* excluded)
{
	if (!unit)
	{
		return nullptr;
	}
	CWorldObject* chosen = nullptr;
	CSupplyCenterFacts chosenFacts;
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		if (entry == excluded || BuildingKindOf(entry) != eBuildingKindSupplyCenter)
		{
			continue;
		}
		CSupplyCenterFacts facts = SupplyCenterFactsOf(PlayerBuildingOf(entry));
		facts.cost = SupplyDistanceCost(SupplyDistance(unit->position, entry->position));
		// A tie keeps the earlier building. A centre that does not work can still be chosen when
		// there is no working one.
		if (!chosen || SupplyCenterBeats(facts, chosenFacts))
		{
			chosen = entry;
			chosenFacts = facts;
		}
	}
	return chosen;
}

i32 CLevelPlayer::CountTransportCenters()
{
	i32 count = 0;
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		count += BuildingKindOf(entry) == eBuildingKindTransportCenter;
	}
	return count;
}

CWorldObject* CLevelPlayer::FirstTransportCenterOtherThan(const CWorldObject* other)
{
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		if (entry != other && BuildingKindOf(entry) == eBuildingKindTransportCenter)
		{
			return entry;
		}
	}
	return nullptr;
}

// The new reference is taken before the old one is dropped, so passing the current building again
// cannot free it in between. Null clears the pointer.
void CLevelPlayer::ReplaceTransportCenter(CWorldObject* building)
{
	if (building)
	{
		building->AddRef();
	}
	if (transportCenter)
	{
		transportCenter->Release();
	}
	transportCenter = building;
}

// With the flag set, the building becomes the centre. Without it, the first other transport centre
// takes over, and an answer of 0 means that there is none and nothing was changed.
i32 CLevelPlayer::SetTransportCenter(CWorldObject* building, i32 flag)
{
	if (flag)
	{
		// Clearing the old mark first matters when the building already is the centre: the mark
		// set afterwards then stays. A null pointer has kind -1 and skips the call.
		if (BuildingKindOf(transportCenter) >= 0)
		{
			PlayerBuildingOf(transportCenter)->SetListValue(0);
		}
		ReplaceTransportCenter(building);
		// The new centre carries the mark too, or its transporter would not be seen coming for it.
		if (BuildingKindOf(building) >= 0)
		{
			PlayerBuildingOf(building)->SetListValue(1);
		}
		return 1;
	}
	CWorldObject* next = FirstTransportCenterOtherThan(building);
	if (!next)
	{
		return 0;
	}
	ReplaceTransportCenter(next);
	PlayerBuildingOf(next)->SetListValue(1);
	return 1;
}

namespace
{
/** The landing-cell test of a landing base: the building may stand on the cell at level 0. */
bool LandingBaseFits(void* context, i32 x, i32 y)
{
	return PlayerBuildingOf(static_cast<CWorldObject*>(context))->TestPlacement(x, y, 0, 0, 0) != 0;
}
} // namespace

void CLevelPlayer::CreateTransporterFor(CWorldObject* building)
{
	if (BuildingKindOf(building) < 0 || !building->definition || !player)
	{
		return;
	}
	CWorldObject* created =
		CreateObjectFromDefinition(building->definition->GetWord(WordTransporterDefinition), this, 1);
	if (!created)
	{
		return;
	}
	// A definition that names something else than a transporter makes none.
	if (CPlayerTransporter* transporter = dynamic_cast<CPlayerTransporter*>(created))
	{
		transporter->FlyToTransportCenter(building);
		player->SetTransporter(created);
	}
	// Drops the reference obtained from the creation, whether or not the object was a transporter.
	created->Release();
}

// Answers the present centre or tries to make one. The pointer comes without a reference for the
// caller. The building is created before a cell is known, because LandingBaseFits tests the
// placement on the object itself.
CWorldObject* CLevelPlayer::GetOrCreateLandingBase()
{
	if (transportCenter)
	{
		return transportCenter;
	}
	if (!player || !levelMap)
	{
		return nullptr;
	}
	const i32 definition = FindLandingBaseDefinition(player->technology, levelIndex);
	if (definition < 0)
	{
		return nullptr;
	}
	CWorldObject* created = CreateObjectFromDefinition(definition, this, 1);
	if (BuildingKindOf(created) < 0)
	{
		if (created)
		{
			created->Release();
		}
		return nullptr;
	}
	CWorldObject* building = created;
	const CCellRect cells = LevelMapCells(*levelMap);
	CLandingArea area;
	i32 startX = 0;
	i32 startY = 0;
	if (LevelMapStartCell(*levelMap, playerNumber, startX, startY))
	{
		area.hasStart = 1;
		// FindLandingCell adds the origin back, hence the subtraction: start cell 110 on a level
		// from 100 to 164 gives 10, with a width of 64.
		area.startX = startX - cells.left;
		area.startY = startY - cells.top;
	}
	area.originX = cells.left;
	area.originY = cells.top;
	area.width = cells.right - cells.left;
	area.height = cells.bottom - cells.top;
	area.borderWidth = LevelMapBorderWidth(*levelMap);
	i32 x = 0;
	i32 y = 0;
	CWorldObject* placed = nullptr;
	// Placing registers the building with this level player, which makes it the transport centre.
	if (FindLandingCell(area, &LandingBaseFits, building, x, y) && building->PlaceAtCell(x, y, 0, 0, 1))
	{
		placed = building;
	}
	// The creation reference goes in either case. A placed building lives on through its
	// registration with the level player.
	building->Release();
	return placed;
}
