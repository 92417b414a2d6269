/*
 * Runs the resource aircraft through one docking leg at a time: approach, wait, exchange of load,
 * departure and report to the player. SetHomeBuilding picks the opening state from building kind
 * and docking kind, and Update then advances `mode` once per call, handing the ground states to
 * StandAtBuilding and the finished departure to EndClimb. `transferWait` is shared by the ground
 * waits and the transit, so a state that uses it sets it on entry. StartFromBuilding is the other
 * way in: it leaves the aircraft parked until LaunchFromBuilding starts the climb.
 */
#include "units/DockingAircraft.h"

#include "buildings/Building.h"
#include "game/Census.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "objects/FollowingEffect.h"
#include "units/HeldClass.h"
#include "world/ClassIds.h"
#include "world/ParameterRecord.h"
#include "world/RecordIo.h"

CClassRegistration CDockingAircraft::classRegistration(0x2040101, sizeof(CDockingAircraft),
													   CreateRegisteredObject<CDockingAircraft>);

namespace
{
/** Building kinds that ask for a pick-up. */
constexpr i32 PickUpKindA = 11;
constexpr i32 PickUpKindB = 31;
/** Ticks of the waits on the ground. */
constexpr i32 LongWait = 100;
constexpr i32 ContainerWait = 40;

/** The docking aircraft's items of the save record, in record order. */
void WalkDockingRecord(CDockingAircraft& a, CRecordIo& io, CRefHolder<CWorldObject>& home,
					   CRefHolder<CWorldObject>& trail)
{
	// Load and Save both go through this walk, so reading and writing cannot drift apart; a
	// changed order would misread existing records.
	io.Value(a.mode);
	io.Value(a.transferWait);
	io.Ref(home);
	io.Value(a.load);
	io.Ref(trail);
}
} // namespace

CDockingAircraft::~CDockingAircraft()
{
	trail.Reset();
	homeBuilding.Reset();
}

int CDockingAircraft::Load(CStream& stream)
{
	if (!CAircraft::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	WalkDockingRecord(*this, io, homeBuilding, trail);
	// The trail is later static_cast to CFollowingEffect, so its class has to be proved here. A
	// bad record leaves an idle aircraft without building or trail and is reported through
	// BadData, yet Load still returns 1.
	if (mode < eIdle || mode > eFinalAnimation || !HoldsClass(homeBuilding, eClassBuilding) ||
		(trail && !IsOfClass(trail.Get(), eClassFollowingEffect)))
	{
		mode = eIdle;
		homeBuilding.Reset();
		trail.Reset();
		io.BadData();
	}
	return 1;
}

int CDockingAircraft::Save(CStream& stream)
{
	if (!CAircraft::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	WalkDockingRecord(*this, io, homeBuilding, trail);
	return 1;
}

i32 CDockingAircraft::DockingKind() const
{
	// Without a definition the kind is 0, which docks like the kinds that take a plain container
	// load.
	return definition ? definition->GetWord(eWordDockingKind) : 0;
}

void CDockingAircraft::GetDockingAnchor(CBuilding* building, CPosition& point, u8& heading) const
{
	if (DockingKind() == 1)
	{
		// Only the heading is wanted from the second call; its position goes into `snapped` and is
		// dropped, so `point` keeps the result of GetAnchor48.
		CPosition snapped;
		building->GetAnchor48(point);
		building->GetAnchor48Cell(snapped, heading);
		return;
	}
	building->GetLoadingAnchor(point, heading, 0);
}

void CDockingAircraft::SetHomeBuilding(CWorldObject* object)
{
	CBuilding* building = dynamic_cast<CBuilding*>(object);
	// An aircraft sent on from where it stands leaves the grid first; leaving drops its references.
	if (building && OnGrid())
	{
		CAircraft::RemoveFromMap(2);
	}
	// The holder takes over a reference without counting it. Adding first also keeps the object
	// alive when it is the one already held.
	if (object)
	{
		object->AddRef();
	}
	homeBuilding.Reset(object);
	if (!building)
	{
		return;
	}
	CPosition anchor;
	u8 heading = 0;
	GetDockingAnchor(building, anchor, heading);
	const u8 angles[3] = {heading, 0, 0};
	SetFlightTarget(anchor, angles);
	const i32 kind = DockingKind();
	CPosition start = anchor;
	if (kind != 4)
	{
		// Summed in 32 bits and capped before narrowing to 16, so that a high anchor cannot wrap
		// round to a low start.
		const i32 altitude = anchor.z + 4096;
		start.z = static_cast<u16>(altitude < MaxAltitude ? altitude : MaxAltitude);
	}
	EnterAir(start, angles);
	// The building's kind is asked before the docking kind, so a building of kind 11 or 31 gets a
	// pick-up from any aircraft.
	if (building->buildingKind == PickUpKindA || building->buildingKind == PickUpKindB)
	{
		mode = eDescendToPickUp;
	}
	else if (kind == 4)
	{
		if (RawTrackFrames(2) > 1)
		{
			animation[2] = 1;
		}
		mode = eUnfolding;
	}
	else
	{
		mode = eDescendToDestination;
	}
}

void CDockingAircraft::StartFromBuilding(CActive* launcher)
{
	if (!IsOfClass(launcher, eClassBuilding))
	{
		return;
	}
	CBuilding* building = static_cast<CBuilding*>(launcher);
	load = building->TakeContainerLoad();
	CPosition anchor;
	u8 heading = 0;
	building->GetLoadingAnchor(anchor, heading, 0);
	const u8 angles[3] = {heading, 0, 0};
	SetFlightTarget(anchor, angles);
	EnterAir(anchor, angles);
	// The climb is prepared now but not stepped: Update does nothing for eParked, so
	// LaunchFromBuilding only has to change the state.
	StartClimb();
	const i32 trailId = definition ? definition->GetWord(eWordTrailEffect) : -1;
	if (trailId != -1 && trailId != 0)
	{
		DropTrail();
		CFollowingEffect* effect = new CFollowingEffect;
		if (effect->InitFromDefinition(trailId))
		{
			effect->SetFlag0x20();
			effect->SetVisibilityMask(GetVisibilityMask());
			(void)effect->SetPosition(position, direction, pitch, roll, 1);
			effect->SetFlag4();
			effect->SetTarget(this);
			trail.Reset(effect);
		}
		else
		{
			// Initialisation failed, so the reference from `new`, which the trail would have taken
			// over, is given up here.
			effect->Release();
		}
	}
	mode = eParked;
}

void CDockingAircraft::StartTransit(i32 ticks)
{
	mode = eInTransit;
	transferWait = ticks;
}

void CDockingAircraft::WaitForTransfer(i32 ticks)
{
	// One tick less, because Update tests the counter before lowering it. For 3 ticks the counter
	// starts at 2 and the updates answer 0, 0, 1.
	StartTransit(ticks > 1 ? ticks - 1 : 0);
}

bool CDockingAircraft::HomeSetUp() const
{
	return IsSetUp(homeBuilding.Get());
}

void CDockingAircraft::EndClimb()
{
	CPlayer* player = owner ? owner->player : nullptr;
	// Takes over the reference added on the next line, so the aircraft outlives the player's call
	// and its removal from the map.
	CRefHolder<CDockingAircraft> keep(this);
	AddRef();
	if (mode == eClimbWithLoad)
	{
		// The plain pointer stays valid during the player's call because homeBuilding is reset
		// only afterwards.
		CWorldObject* home = homeBuilding.Get();
		// The player may send the aircraft into transit at once (state 3): the removal keeps that state.
		mode = eIdle;
		if (player)
		{
			player->AircraftArrived(this, home, load > 0 ? 1 : 0);
		}
		homeBuilding.Reset();
		RemoveFromMap(2);
		return;
	}
	// The end of the final animation also comes through here, not just the climb from a
	// destination.
	mode = eIdle;
	if (player)
	{
		if (DockingKind() == 1)
		{
			player->AircraftLeft(this);
		}
		else
		{
			player->AircraftUnloaded(this);
		}
	}
	homeBuilding.Reset();
	RemoveFromMap(0);
}

void CDockingAircraft::StandAtBuilding()
{
	AnimateFlight(0);
	const bool atPickUp = mode == eAtPickUp;
	if (transferWait > 0)
	{
		--transferWait;
		// The building is checked on each waiting tick too, so its loss sends the aircraft off at
		// once instead of after the countdown.
		if (!HomeSetUp())
		{
			StartClimb();
			mode = atPickUp ? eClimbWithLoad : eClimbFromDestination;
		}
		return;
	}
	CBuilding* building = dynamic_cast<CBuilding*>(homeBuilding.Get());
	if (!building || !HomeSetUp())
	{
		StartClimb();
		mode = atPickUp ? eClimbWithLoad : eClimbFromDestination;
		return;
	}
	const i32 kind = DockingKind();
	// The building's readiness: a pick-up and a delivery of docking kind 1 need it working; the other destinations
	// say themselves when their load stands ready.
	const i32 ready = atPickUp || kind == 1 ? building->working : building->IsReadyForAircraft();
	if (!ready)
	{
		// The next update only counts this down and the one after asks again, so an unready
		// building is asked on every second update.
		transferWait = 1;
		return;
	}
	Census(ECensus::eAircraftDocked);
	if (atPickUp)
	{
		load = building->GiveLoadToAircraft();
	}
	else if (kind == 1)
	{
		building->AddResources(load);
		load = 0;
	}
	else if (kind == 3)
	{
		CWorldObject* container = nullptr;
		load = building->TakeContainerObject(container);
		if (container)
		{
			(void)AttachCargo(container, 0);
			// AttachCargo comes first; the reference received with the container is given up only
			// afterwards.
			container->Release();
		}
	}
	else
	{
		load = building->TakeContainerLoad();
	}
	StartClimb();
	// For kind 4 at a destination the prepared climb is never stepped, since eFinalAnimation leads
	// straight to EndClimb.
	mode = atPickUp ? eClimbWithLoad : (kind == 4 ? eFinalAnimation : eClimbFromDestination);
}

i32 CDockingAircraft::Update(i32 tickFlags)
{
	(void)CWorldObjectCore::Update(tickFlags);
	UpdateAutoLights();
	switch (mode)
	{
	case eDescendToPickUp:
	case eDescendToDestination:
	{
		AnimateFlight(-1);
		const bool pickUp = mode == eDescendToPickUp;
		if (!HomeSetUp())
		{
			StartClimb();
			mode = pickUp ? eClimbWithLoad : eClimbFromDestination;
			break;
		}
		if (!DescendStep())
		{
			const i32 kind = DockingKind();
			// The condition is `pickUp || kind == 1` as a whole. With 100 set here, the next 100
			// updates count down and the 101st asks the building; with 0 the very next update
			// asks.
			transferWait = pickUp || kind == 1 ? LongWait : (kind == 3 ? ContainerWait : 0);
			mode = pickUp ? eAtPickUp : eAtDestination;
		}
		break;
	}
	case eClimbWithLoad:
	case eClimbFromDestination:
		AnimateFlight(1);
		if (!ClimbStep())
		{
			EndClimb();
		}
		break;
	case eInTransit:
		return transferWait-- > 0 ? 0 : 1;
	case eAtPickUp:
	case eAtDestination:
		StandAtBuilding();
		break;
	case eUnfolding:
	{
		if (animation[2] + 1 < TrackFrames(2))
		{
			++animation[2];
		}
		// A definition whose unfolding length lies beyond the model's frames ends the unfolding at the last frame.
		const i32 length = definition ? definition->GetWord(eWordUnfoldingLength) : 0;
		// With a length of 10 and enough frames, an unfolding begun at frame 1 ends on the eighth
		// update, at frame 9. A length of 0 ends it on the first.
		if (animation[2] + 1 >= length || animation[2] + 1 >= TrackFrames(2))
		{
			transferWait = LongWait;
			mode = eAtDestination;
		}
		break;
	}
	case eFinalAnimation:
		// Plays on from the frame where the unfolding stopped, up to the track's last one.
		if (animation[2] + 1 < TrackFrames(2))
		{
			++animation[2];
			break;
		}
		animation[2] = 0;
		EndClimb();
		break;
	default:
		break;
	}
	return 1;
}

void CDockingAircraft::ReleaseReferences()
{
	homeBuilding.Reset();
	if (trail)
	{
		// The trail holds the aircraft it follows: letting it go breaks the cycle.
		static_cast<CFollowingEffect*>(trail.Get())->SetTarget(nullptr);
		trail.Reset();
	}
	CAircraft::ReleaseReferences();
}

void CDockingAircraft::DropTrail()
{
	if (trail)
	{
		CFollowingEffect* effect = static_cast<CFollowingEffect*>(trail.Get());
		// Unlike ReleaseReferences, which just lets go, this has the effect die out before the
		// link between the two is cut.
		effect->DieOut();
		effect->SetTarget(nullptr);
		trail.Reset();
	}
}

// The trail must go first: leaving the map drops the references, and the trail would then be
// released without dying out. The parameter hides the field `mode` here.
void CDockingAircraft::RemoveFromMap(i32 mode)
{
	DropTrail();
	CAircraft::RemoveFromMap(mode);
}

void CDockingAircraft::MoveInAir(const CPosition& point, const u8 angles[3])
{
	if (trail)
	{
		(void)static_cast<CFollowingEffect*>(trail.Get())->MoveTo(point, 0);
	}
	CAircraft::MoveInAir(point, angles);
}

void CDockingAircraft::OnDestroyed()
{
	if (CPlayer* player = owner ? owner->player : nullptr)
	{
		player->OnAircraftRemoved(this);
	}
	CAircraft::OnDestroyed();
}
