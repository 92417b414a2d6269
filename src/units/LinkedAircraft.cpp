/*
 * Flies a building to its cell, lowers it, sets it down and leaves. StartDelivery() creates the
 * building and, when the footprint needs it, two partner lifters that hold the same building. From
 * then on only the lead works through the states in Update(): descending, setting down, flying
 * away. Partners stay passive and are moved by the lead through MovePartners(). If the building,
 * its host or a partner is lost on the way down, AbortDelivery() settles the order and the lead
 * climbs away.
 */
#include "units/LinkedAircraft.h"

#include "base/AngleTables.h"
#include "buildings/Building.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "units/Builder.h"
#include "units/HeldClass.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/ModelPart.h"
#include "world/ObjectCreation.h"
#include "world/RecordIo.h"

#include <cmath>

CClassRegistration CBuildingLifter::classRegistration(0x1040101, sizeof(CBuildingLifter),
													  CreateRegisteredObject<CBuildingLifter>);

namespace
{
/** Building kind of a laser-wall tower. */
constexpr i32 LaserWallTowerKind = 27;
/** Model anchor where a lifter holds, and where a building is held. */
constexpr i32 HookAnchor = 45;
/** Height above the ground at which the landing effects start. */
constexpr i32 EffectsHeight = 30;
/** Distance of the three lifters of a large building from the hook point. */
constexpr i32 PartnerRadius = 384;

/** The lifter's items of the save record, in record order. */
void WalkLifterRecord(CBuildingLifter& l, CRecordIo& io)
{
	// Load() and Save() both walk this list, so its order is the record layout: an item added,
	// removed or moved here changes both directions together.
	io.Value(l.lifterState);
	io.Value(l.hasHost);
	io.Value(l.isLead);
	io.Ref(l.host);
	io.Ref(l.partners[0]);
	io.Ref(l.partners[1]);
	io.Ref(l.linkBeam);
	io.Ref(l.building);
	io.Value(l.effectsDone);
	io.Value(l.groundHeight);
	io.Value(l.cellX);
	io.Value(l.cellY);
	io.Value(l.heading);
	for (i32& value : l.laserWall)
	{
		io.Value(value);
	}
}

CPlayer* PlayerOf(CLevelPlayer* levelPlayer)
{
	return levelPlayer ? levelPlayer->player : nullptr;
}
} // namespace

CBuildingLifter::~CBuildingLifter()
{
	host.Reset();
	partners[0].Reset();
	partners[1].Reset();
	building.Reset();
}

int CBuildingLifter::Load(CStream& stream)
{
	if (!CAircraft::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkLifterRecord(*this, io);
	// HoldsClass() accepts an empty reference, so a lifter without host or partners passes. A
	// record that fails falls back to eNew, a state in which Update() does nothing more than its
	// common part.
	const bool sane = lifterState >= eNew && lifterState <= ePartner && HoldsClass(host, eClassBuilding) &&
					  HoldsClass(building, eClassBuilding) && HoldsClass(partners[0], eClassLinkedAircraft) &&
					  HoldsClass(partners[1], eClassLinkedAircraft);
	if (!sane)
	{
		lifterState = eNew;
		host.Reset();
		partners[0].Reset();
		partners[1].Reset();
		building.Reset();
		io.BadData();
	}
	return 1;
}

int CBuildingLifter::Save(CStream& stream)
{
	if (!CAircraft::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkLifterRecord(*this, io);
	return 1;
}

void CBuildingLifter::ReleaseReferences()
{
	host.Reset();
	partners[0].Reset();
	partners[1].Reset();
	linkBeam.Reset();
	building.Reset();
	CAircraft::ReleaseReferences();
}

i32 CBuildingLifter::BuildingRecord() const
{
	return building ? building->definitionId : -1;
}

bool CBuildingLifter::IsLaserWallTower() const
{
	return building &&
		   (building->buildingKind == LaserWallTowerKind || building->DefinitionKind() == LaserWallTowerKind);
}

i32 CBuildingLifter::CanPlaceBuilding()
{
	if (!building)
	{
		return 0;
	}
	// hasHost remembers that the order named a host. If the host reference is gone, the answer is
	// 0 rather than a fall through to the tests for a free-standing building.
	if (hasHost)
	{
		return host && host->CanStandOnCell(building.Get(), cellX, cellY, 0, 0, 0) ? 1 : 0;
	}
	if (IsLaserWallTower())
	{
		// A tower takes the cell a construction vehicle would lay one on, inside the level.
		const CLevelMap* map = GetLevelMap();
		if (map && !map->Contains(cellX, cellY))
		{
			return 0;
		}
		return CanWorkOnCell(buildWall, cellX, cellY, 0, position, 0, 1);
	}
	// The heading is a multiple of 64 here, so the division gives a quarter turn 0..3, for example
	// 192 / 64 = 3.
	return building->TestPlacement(cellX, cellY, 0, heading / 64, 0) ? 1 : 0;
}

// Returns 0 when no delivery starts, 1 for a single lifter and 3 for the group. The cell, heading
// and host are stored first because CanPlaceBuilding() reads them from the fields.
i32 CBuildingLifter::StartDelivery(i32 x, i32 y, i32 direction, i32 recordId, CWorldObject* target, const i32 values[4])
{
	CBuilding* hostBuilding = dynamic_cast<CBuilding*>(target);
	if (hostBuilding)
	{
		// The holder takes over a reference without adding one, so a borrowed pointer needs
		// AddRef() first. The newly created building below brings its own reference and goes in
		// directly.
		hostBuilding->AddRef();
	}
	host.Reset(hostBuilding);
	hasHost = hostBuilding ? 1 : 0;
	for (i32 i = 0; i < 4; ++i)
	{
		laserWall[i] = values ? values[i] : -1;
	}
	isLead = 1;
	cellX = x;
	cellY = y;
	// Keeps only the quarter turn: 100 becomes 64.
	heading = direction & 0xC0;
	if (!IsGridCell(cellX, cellY, 0))
	{
		return 0;
	}
	CWorldObject* created = CreateObjectFromDefinition(recordId, owner, 1);
	CBuilding* carried = dynamic_cast<CBuilding*>(created);
	if (!carried)
	{
		if (created)
		{
			created->Release();
		}
		return 0;
	}
	building.Reset(carried);
	// A site that cannot take the building: a host gets its delivery cell back and the order goes back to the owner
	// (a laser-wall tower's without a host is dropped).
	if (!CanPlaceBuilding())
	{
		if (host)
		{
			host->RemoveCellPair(cellX, cellY);
		}
		if (owner && (host || !IsLaserWallTower()))
		{
			owner->RequeueBuildOrder(cellX, cellY, 0, heading, recordId, host.Get());
		}
		// The references go last: the tower test above reads the building, and the requeue passes
		// the host.
		building.Reset();
		host.Reset();
		return 0;
	}
	groundHeight = carried->GetDeliveryGroundHeight(cellX, cellY, heading);
	const i32 raised = (TerrainHeights[CellIndex(cellX, cellY)] & 0x1FFF) + 4096;
	const i32 altitude = raised < MaxAltitude ? raised : MaxAltitude;
	CPosition hang;
	hang.x = static_cast<u16>(cellX * 256 + 128);
	hang.y = static_cast<u16>(cellY * 256 + 128);
	hang.z = static_cast<u16>(altitude - HangingDepth);
	carried->EnterCarriedState(hang, heading, groundHeight);
	CShortTriple buildingHook{};
	CShortTriple lifterHook{};
	if (!carried->GetAnchorOffset(HookAnchor, heading, buildingHook))
	{
		buildingHook = CShortTriple{};
	}
	if (!model || !GetSlotOffset(model, HookAnchor, heading, lifterHook) || lifterHook.x == AbsentSlot)
	{
		lifterHook = CShortTriple{};
	}
	// Shifts the lifter so that its hook meets the building's. With hang.x 1152, building hook 20
	// and lifter hook -10, the lifter stands at 1182 and both hooks at 1172.
	const i32 hookX = hang.x + buildingHook.x - lifterHook.x;
	const i32 hookY = hang.y + buildingHook.y - lifterHook.y;
	lifterState = eDescending;
	const u8 angles[3] = {static_cast<u8>(heading), 0, 0};
	auto pointAt = [&](i32 px, i32 py, i32 pz)
	{
		CPosition p;
		p.x = static_cast<u16>(px);
		p.y = static_cast<u16>(py);
		p.z = static_cast<u16>(pz);
		return p;
	};
	// Exactly 0x8000 takes one lifter. The lifter's target lies HangingDepth above the ground
	// height, the same gap as at the start, so lifter and building have the same way down.
	if (carried->FootprintWord(heading) == 0x8000u)
	{
		SetFlightTarget(pointAt(hookX, hookY, groundHeight + HangingDepth), angles);
		EnterAir(pointAt(hookX, hookY, altitude), angles);
		ConnectBeam();
		return 1;
	}
	auto around = [&](i32 a)
	{
		const u8 angle = static_cast<u8>(a);
		return pointAt(hookX + static_cast<i32>(CosTable[angle] * PartnerRadius),
					   hookY + static_cast<i32>(SinTable[angle] * PartnerRadius), altitude);
	};
	// With the lead at heading - 22, the three stand about a third of the 256-step circle apart:
	// for heading 0 at 64, 149 and 234. The cast to u8 wraps negative angles.
	const CPosition places[2] = {around(heading + 64), around(heading - 107)};
	for (i32 k = 0; k < 2; ++k)
	{
		CWorldObject* made = CreateObjectFromDefinition(definitionId, owner, 1);
		CBuildingLifter* partner = dynamic_cast<CBuildingLifter*>(made);
		if (!partner)
		{
			if (made)
			{
				made->Release();
			}
			// A partner that cannot be created leaves its holder empty; the loops over partners
			// test for that.
			continue;
		}
		partners[k].Reset(partner);
		partner->JoinAsPartner(places[k], heading, carried);
		partner->SetFlightTarget(pointAt(places[k].x, places[k].y, groundHeight + HangingDepth), angles);
	}
	const CPosition lead = around(heading - 22);
	SetFlightTarget(pointAt(lead.x, lead.y, groundHeight + HangingDepth), angles);
	EnterAir(lead, angles);
	ConnectBeam();
	return 3;
}

void CBuildingLifter::JoinAsPartner(const CPosition& point, i32 newHeading, CBuilding* carried)
{
	if (carried)
	{
		carried->AddRef();
	}
	// Must be set before ConnectBeam(), which makes no beam without a building.
	building.Reset(carried);
	const u8 angles[3] = {static_cast<u8>(newHeading), 0, 0};
	EnterAir(point, angles);
	ConnectBeam();
	lifterState = ePartner;
	hasHost = 0;
	isLead = 0;
}

void CBuildingLifter::MovePartners()
{
	for (CRefHolder<CBuildingLifter>& partner : partners)
	{
		if (partner && !IsSetUp(partner.Get()))
		{
			partner.Reset();
		}
		if (partner)
		{
			// Only the height comes from the lead; the partner keeps its own place on the map and
			// its angles.
			CPosition point = partner->position;
			point.z = position.z;
			u8 angles[3];
			partner->GetAngles(angles);
			partner->MoveInAir(point, angles);
		}
	}
}

void CBuildingLifter::ConnectBeam()
{
	// Dropping the old beam first lets this be called again without leaving one connected.
	DropBeam();
	const i32 id = DefinitionWord(eWordLinkBeam, -1);
	if (id == -1 || !building)
	{
		return;
	}
	CLinkBeam* beam = new CLinkBeam;
	if (!beam->InitFromDefinition(id))
	{
		beam->Release();
		return;
	}
	beam->SetVisibilityMask(GetVisibilityMask());
	beam->Connect(this, building.Get());
	linkBeam.Reset(beam);
}

void CBuildingLifter::DropBeam()
{
	if (linkBeam)
	{
		linkBeam->Disconnect();
		linkBeam.Reset();
	}
}

void CBuildingLifter::MoveInAir(const CPosition& point, const u8 angles[3])
{
	// The beam follows after the move, so that it is placed by the new position.
	CAircraft::MoveInAir(point, angles);
	if (linkBeam)
	{
		linkBeam->Follow();
	}
}

void CBuildingLifter::Leave()
{
	StartClimb();
	lifterState = eFlyingAway;
	// Set after StartClimb() so that the doubled speed is what the climb uses.
	speed = 2 * DefinitionSpeed();
}

// Leaves the lifter's state alone; the caller decides what follows. The record id and host are
// read first, since both references are dropped below. A laser-wall tower's order is cancelled
// without being queued again.
void CBuildingLifter::AbortDelivery()
{
	CPlayer* player = PlayerOf(owner);
	const i32 record = BuildingRecord();
	CWorldObject* target = host.Get();
	if (player)
	{
		if (!IsLaserWallTower())
		{
			player->RequeueBuildOrder(cellX, cellY, 0, heading, record, target);
		}
		player->CancelPlayerOrder(cellX, cellY, 0, heading, record, target);
	}
	if (host)
	{
		host->RemoveCellPair(cellX, cellY);
		host.Reset();
	}
	if (building && IsSetUp(building.Get()))
	{
		building->SetServiceState(groundHeight);
	}
	building.Reset();
	DropBeam();
}

i32 CBuildingLifter::Update(i32 tickFlags)
{
	(void)CWorldObjectCore::Update(tickFlags);
	UpdateAutoLights();
	// Holds an extra reference to this lifter, so that RemoveFromMap() cannot free it while
	// Update() is still running.
	CRefHolder<CBuildingLifter> keep(this);
	AddRef();
	switch (lifterState)
	{
	case eDescending:
	{
		const bool partnersUp =
			(!partners[0] || IsSetUp(partners[0].Get())) && (!partners[1] || IsSetUp(partners[1].Get()));
		if (!IsSetUp(building.Get()) || (hasHost && !IsSetUp(host.Get())) || !partnersUp)
		{
			AbortDelivery();
			MovePartners();
			Leave();
			break;
		}
		CPosition point = building->position;
		if (DescendStep())
		{
			point.z = static_cast<u16>(point.z - speed);
		}
		else
		{
			// The last step puts the building exactly on the ground height instead of subtracting
			// a full speed step; setting down follows in the next update.
			point.z = static_cast<u16>(groundHeight);
			lifterState = eSettingDown;
		}
		building->LowerTo(point, building->direction);
		MovePartners();
		// With a ground height of 500 the effects start at 530 or lower. The flag is saved, so a
		// loaded game does not start them twice.
		if (!effectsDone && building->position.z <= groundHeight + EffectsHeight)
		{
			effectsDone = 1;
			building->CreateOutlineEffects(cellX, cellY, 0, heading);
		}
		break;
	}
	case eSettingDown:
	{
		CPlayer* player = PlayerOf(owner);
		if (player)
		{
			// Comes before the references are dropped, because the order is identified by the
			// building's record and the host.
			player->CancelPlayerOrder(cellX, cellY, 0, heading, BuildingRecord(), host.Get());
		}
		if (building)
		{
			if (host)
			{
				building->SetParentBuilding(host.Get());
				host->RemoveCellPair(cellX, cellY);
			}
			building->FinishDelivery(cellX, cellY, heading);
			if (building->buildingKind == 27)
			{
				building->LinkLaserWallAt(laserWall[0], laserWall[1], laserWall[2], laserWall[3]);
			}
		}
		building.Reset();
		host.Reset();
		DropBeam();
		for (CRefHolder<CBuildingLifter>& partner : partners)
		{
			if (partner)
			{
				partner->DropBeam();
			}
		}
		Leave();
		break;
	}
	case eFlyingAway:
		if (ClimbStep())
		{
			MovePartners();
			break;
		}
		{
			// Counts the lead itself plus the partners still held, so a full group reports 3 in a
			// single call.
			i32 gone = 1;
			for (CRefHolder<CBuildingLifter>& partner : partners)
			{
				if (partner)
				{
					++gone;
					partner->RemoveFromMap(0);
					partner.Reset();
				}
			}
			if (CPlayer* player = PlayerOf(owner))
			{
				player->ReduceDeliveryCount(this, gone);
			}
			RemoveFromMap(0);
		}
		break;
	// Partners end up here: their lead moves them and removes them.
	default:
		break;
	}
	return 1;
}

void CBuildingLifter::OnDestroyed()
{
	CRefHolder<CBuildingLifter> keep(this);
	AddRef();
	DropBeam();
	if (CPlayer* player = PlayerOf(owner))
	{
		player->OnAircraftRemoved(this);
	}
	// A lost partner needs no handover, as the lead checks its partners while descending. A lost
	// lead settles an unfinished delivery, then passes the lead to the first partner left, which
	// flies away with the other.
	if (isLead)
	{
		if (lifterState == eDescending || lifterState == eSettingDown)
		{
			AbortDelivery();
		}
		host.Reset();
		building.Reset();
		CBuildingLifter* first = partners[0].Get();
		CBuildingLifter* second = partners[1].Get();
		CBuildingLifter* leader = first ? first : second;
		if (first && second)
		{
			// The new lead needs its own reference to the second partner, because this lifter
			// gives up its own below.
			second->AddRef();
			first->partners[0].Reset(second);
			first->isLead = 1;
		}
		for (CBuildingLifter* partner : {first, second})
		{
			if (partner)
			{
				partner->DropBeam();
			}
		}
		if (leader)
		{
			leader->isLead = 1;
			leader->building.Reset();
			leader->Leave();
		}
		if (second && first)
		{
			second->building.Reset();
		}
		// Released last: the plain pointers used above rely on these holders to keep the partners
		// alive.
		partners[0].Reset();
		partners[1].Reset();
	}
	CAircraft::OnDestroyed();
}
