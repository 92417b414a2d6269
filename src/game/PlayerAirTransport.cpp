#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerAircraft.h"
#include "game/PlayerBuilding.h"
#include "game/PlayerServices.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/LevelTable.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/TakeOutAt.h"

#include <algorithm>

namespace
{
/** Most transport aircraft under way for one player at once. */
constexpr i32 MaxTransportAircraft = 5;
/** Definition words read by the air transport. */
constexpr i32 WordTransportAircraft = 68;
constexpr i32 WordAircraftRole = 33;
constexpr i32 WordVideoInterval = 35;
constexpr i32 WordTransporterSpeed = 31;
/** The command that calls the transporter to a level. */
constexpr u16 KindCallTransporter = 274;
/** Values of the aircraft role word: a transport aircraft, and the two kinds of the air base's own aircraft. */
constexpr i32 RoleTransport = 1;
constexpr i32 RoleBaseFirst = 3;
constexpr i32 RoleBaseLast = 4;
/** Money per orbit arrival, and the ticks one carrier needs for a round. */
constexpr i32 OrbitChunk = 2000;
constexpr i32 OrbitRoundTicks = 2400;
/** Videos per race shown for deliveries. */
constexpr i32 DeliveryVideos = 5;
/** Special update of the table with one record per race that names the delivery videos. */
constexpr i32 SpecialUpdateDeliveryVideos = 16;

i32 DefinitionValue(const CWorldObject* object, i32 word)
{
	return object && object->definition ? object->definition->GetWord(word) : 0;
}

bool IsAlive(const CWorldObject* object)
{
	return object && (object->flags & CWorldObject::eFlagAttached) != 0;
}

/** Appends @p object to a lazy list (created here), with a reference of the list's own. */
void AppendToList(CArchivedObjectArray<CWorldObject>*& list, CWorldObject* object)
{
	if (!list)
	{
		list = new CArchivedObjectArray<CWorldObject>;
	}
	object->AddRef();
	list->Add(object);
}

/** Removes entry @p index, releasing its reference; deletes the list when that empties it. */
void RemoveFromListAt(CArchivedObjectArray<CWorldObject>*& list, i32 index)
{
	CWorldObject* object = TakeOutAt(*list, index);
	if (object)
	{
		object->Release();
	}
	if (list->count == 0)
	{
		delete list;
		list = nullptr;
	}
}

/** Drops the entries whose object is no longer alive; 1 when @p object is among the others. */
bool PruneAndFind(CArchivedObjectArray<CWorldObject>*& list, const CWorldObject* object)
{
	bool found = false;
	for (i32 i = 0; list && i < list->count;)
	{
		if (!IsAlive(list->items[i]))
		{
			RemoveFromListAt(list, i);
			continue;
		}
		found = found || list->items[i] == object;
		++i;
	}
	return found;
}

/** Removes @p object from @p list when it is there. */
void RemoveFromList(CArchivedObjectArray<CWorldObject>*& list, const CWorldObject* object)
{
	for (i32 i = 0; list && i < list->count; ++i)
	{
		if (list->items[i] == object)
		{
			RemoveFromListAt(list, i);
			return;
		}
	}
}

/** Makes @p aircraft land at @p home: placed at the home's position with the home as its building. */
void SendHome(CWorldObject* aircraft, CWorldObject* home)
{
	if (CActive* active = dynamic_cast<CActive*>(aircraft))
	{
		// A new aircraft given only its position (the moving unit's ePlaceNewOffGrid): its home sends it on.
		active->PlaceAt(home->position, 0, 2);
	}
	if (CPlayerDockingAircraft* docking = dynamic_cast<CPlayerDockingAircraft*>(aircraft))
	{
		docking->SetHomeBuilding(home);
	}
}

/** Creates the transport aircraft that @p home's definition names for @p home's level-player, on @p home's level,
 * and sends it there. */
void LaunchAircraftFor(CWorldObject* home)
{
	CLevelPlayer* levelPlayer = home->GetLevelPlayer();
	CLevelMap* const saved = CurrentLevel;
	CurrentLevel = levelPlayer ? levelPlayer->GetLevelMap() : saved;
	CWorldObject* aircraft = CreateObjectFromDefinition(DefinitionValue(home, WordTransportAircraft), levelPlayer, 1);
	if (aircraft)
	{
		SendHome(aircraft, home);
		aircraft->Release();
	}
	CurrentLevel = saved;
}

CPlayerBuilding* AsWorkingBuilding(CWorldObject* object)
{
	CPlayerBuilding* building = PlayerBuildingOf(object);
	return building && IsAlive(object) && building->IsWorking() ? building : nullptr;
}
} // namespace

void CPlayer::SetAirBase(CWorldObject* building)
{
	if (building)
	{
		building->AddRef();
	}
	if (airBase)
	{
		airBase->Release();
	}
	airBase = building;
}

void CPlayer::ClearAirBase(CWorldObject* building)
{
	if (airBase && airBase == building)
	{
		airBase->Release();
		airBase = nullptr;
	}
}

void CPlayer::QueueForTransport(CWorldObject* building)
{
	const bool waiting = PruneAndFind(waitingBuildings, building);
	const bool served = PruneAndFind(servedBuildings, building);
	if (!building || waiting || served)
	{
		return;
	}
	(void)RequestTransport(building);
}

i32 CPlayer::RequestTransport(CWorldObject* building)
{
	if (!airBase || !building)
	{
		return 0;
	}
	if (inFlightCount >= MaxTransportAircraft)
	{
		AppendToList(waitingBuildings, building);
		return 1;
	}
	++inFlightCount;
	const i32 slot = SlotOfObject(building);
	if (slot != -1)
	{
		++inFlightPerSlot[slot];
	}
	AppendToList(servedBuildings, building);
	LaunchAircraftFor(building);
	return 1;
}

void CPlayer::DispatchNextTransport()
{
	while (waitingBuildings)
	{
		CWorldObject* building = waitingBuildings->items[0];
		const bool alive = IsAlive(building);
		if (alive)
		{
			building->AddRef();
		}
		RemoveFromListAt(waitingBuildings, 0);
		if (alive)
		{
			(void)RequestTransport(building);
			building->Release();
			return;
		}
	}
}

void CPlayer::LowerInFlight(CWorldObject* aircraft)
{
	--inFlightCount;
	const i32 slot = SlotOfObject(aircraft);
	if (slot != -1)
	{
		--inFlightPerSlot[slot];
	}
}

void CPlayer::AircraftArrived(CWorldObject* aircraft, CWorldObject* building, i32 loaded)
{
	RemoveFromList(servedBuildings, building);
	const i32 slot = SlotOfObject(aircraft);
	if (slot != -1)
	{
		--inFlightPerSlot[slot];
	}
	if (!loaded || !airBase || !aircraft)
	{
		--inFlightCount;
		DispatchNextTransport();
		return;
	}
	CLevelPlayer* baseOwner = airBase->GetLevelPlayer();
	CLevelPlayer* from = building ? building->GetLevelPlayer() : nullptr;
	(void)aircraft->SetLevelPlayer(baseOwner);
	AppendToList(pendingAircraft, aircraft);
	if (CPlayerDockingAircraft* docking = dynamic_cast<CPlayerDockingAircraft*>(aircraft))
	{
		docking->WaitForTransfer(GetLevelTransferTime(baseOwner, from));
	}
	const CPlayerBuilding* home = PlayerBuildingOf(building);
	if (home && IsAlive(building) && home->GetStock() >= DefinitionValue(building, 66))
	{
		QueueForTransport(building);
	}
}

void CPlayer::LaunchPendingAircraft()
{
	for (i32 i = 0; pendingAircraft && i < pendingAircraft->count;)
	{
		CWorldObject* aircraft = pendingAircraft->items[i];
		if (!IsAlive(aircraft))
		{
			RemoveFromListAt(pendingAircraft, i);
			continue;
		}
		if (launching || !aircraft->Update(0))
		{
			++i;
			continue;
		}
		launching = 1;
		aircraft->AddRef();
		RemoveFromListAt(pendingAircraft, i);
		if (airBase)
		{
			CLevelPlayer* baseOwner = airBase->GetLevelPlayer();
			CLevelMap* const saved = CurrentLevel;
			CurrentLevel = baseOwner ? baseOwner->GetLevelMap() : saved;
			const i32 slot = SlotOfObject(airBase);
			if (slot != -1)
			{
				++inFlightPerSlot[slot];
			}
			(void)aircraft->SetLevelPlayer(baseOwner);
			SendHome(aircraft, airBase);
			CurrentLevel = saved;
		}
		aircraft->Release();
	}
}

void CPlayer::AircraftLeft(CWorldObject* aircraft)
{
	LowerInFlight(aircraft);
	launching = 0;
	DispatchNextTransport();
}

void CPlayer::AircraftUnloaded(CWorldObject* aircraft)
{
	const CPlayerDockingAircraft* docking = dynamic_cast<const CPlayerDockingAircraft*>(aircraft);
	const i32 interval = DefinitionValue(aircraft, WordVideoInterval);
	deliveredAmount += docking ? docking->GetLoad() : 0;
	baseAircraftPending = 0;
	++deliveryCount;
	const bool due =
		countAtLastVideo == 0 ? deliveryCount >= interval / 2 : deliveryCount - countAtLastVideo >= interval;
	if (!due)
	{
		return;
	}
	countAtLastVideo = deliveryCount;
	const char* name = nextVideo < DeliveryVideos ? GetDeliveryVideoName(nextVideo) : nullptr;
	if (!name)
	{
		return;
	}
	// The local player's view of the game shows it: the first level player with a game controller.
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		CLevelPlayer* levelPlayer = GetLevelPlayer(slot);
		if (levelPlayer && levelPlayer->GetGameController())
		{
			if (ControllerNotices.video)
			{
				ControllerNotices.video(levelPlayer, name);
			}
			break;
		}
	}
	++nextVideo;
}

const char* CPlayer::GetDeliveryVideoName(i32 index) const
{
	const i32 first = ParameterDatabase.GetSpecialUpdateId(SpecialUpdateDeliveryVideos);
	if (first == -1 || race < 1 || index < 0 || index >= DeliveryVideos)
	{
		return nullptr;
	}
	// One record per race in the table that the special update leads to, the first race's first.
	const CParameterRecord* record = GetDefinitionRecord((first & ~0xFFFF) | (race - 1));
	return record ? record->GetText(index + 1) : nullptr;
}

void CPlayer::OnAircraftRemoved(CWorldObject* aircraft)
{
	if (!aircraft)
	{
		return;
	}
	const u32 classId = aircraft->GetTypeId();
	if (IsClassId(classId, eClassLinkedAircraft))
	{
		ReduceDeliveryCount(aircraft, 1);
		return;
	}
	if (IsClassId(classId, eClassDockingAircraft))
	{
		CPlayerDockingAircraft* docking = dynamic_cast<CPlayerDockingAircraft*>(aircraft);
		const i32 role = DefinitionValue(aircraft, WordAircraftRole);
		const i32 mode = docking->GetDockingState();
		if (role == RoleTransport)
		{
			LowerInFlight(aircraft);
			CWorldObject* home = docking->GetHomeBuilding();
			if (mode == 1 || mode == 2 || mode == 6)
			{
				RemoveFromList(servedBuildings, home);
			}
			if ((mode == 1 || mode == 6) && home)
			{
				(void)RequestTransport(home);
			}
			else if (mode == 4 || mode == 5 || mode == 7)
			{
				launching = 0;
			}
			else
			{
				DispatchNextTransport();
			}
		}
		else if (role >= RoleBaseFirst && role <= RoleBaseLast)
		{
			baseAircraftPending = 0;
			if (mode == 4 || mode == 7 || mode == 9)
			{
				LaunchBaseAircraft();
			}
		}
		return;
	}
	if (IsClassId(classId, eClassTransporter) && aircraft == transporter)
	{
		transporter->Release();
		transporter = nullptr;
		// A lost transporter is replaced at the transport centre of the base level.
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			if (levelPlayer && levelPlayer->baseLevel == 1 && levelPlayer->transportCenter)
			{
				levelPlayer->CreateTransporterFor(levelPlayer->transportCenter);
				break;
			}
		}
	}
}

void CPlayer::TransportRequestDone(CWorldObject*)
{
	LaunchBaseAircraft();
}

void CPlayer::LaunchBaseAircraft()
{
	if (baseAircraftPending || !airBase)
	{
		return;
	}
	baseAircraftPending = 1;
	LaunchAircraftFor(airBase);
}

void CPlayer::SetTransporter(CWorldObject* newTransporter)
{
	if (newTransporter)
	{
		newTransporter->AddRef();
	}
	if (transporter)
	{
		transporter->Release();
	}
	transporter = newTransporter;
}

void CPlayer::AddTransporterToBase(CWorldObject* transporterObject)
{
	if (transporterObject)
	{
		AppendToList(transportersToBase, transporterObject);
	}
}

void CPlayer::SendTransportersToBase()
{
	for (i32 i = 0; transportersToBase && i < transportersToBase->count;)
	{
		CWorldObject* object = transportersToBase->items[i];
		if (!IsAlive(object))
		{
			RemoveFromListAt(transportersToBase, i);
			continue;
		}
		if (!object->Update(0))
		{
			++i;
			continue;
		}
		// The transporter leaves the list only once it lands somewhere: when the landing fails it stays in transit
		// with its cargo and money, and asks again on the next tick.
		CPlayerTransporter* flying = dynamic_cast<CPlayerTransporter*>(object);
		CLevelPlayer* bound =
			flying && flying->GetTargetLevelPlayer() ? flying->GetTargetLevelPlayer() : object->GetLevelPlayer();
		CLevelMap* const saved = CurrentLevel;
		CurrentLevel = bound ? bound->GetLevelMap() : saved;
		const i32 landing = flying ? flying->FlyToPlayerBase() : 1;
		CurrentLevel = saved;
		if (!landing)
		{
			++i;
			continue;
		}
		RemoveFromListAt(transportersToBase, i);
	}
}

i32 CPlayer::CanCallTransporter(CWorldObject* building) const
{
	const CPlayerTransporter* flying = dynamic_cast<const CPlayerTransporter*>(transporter);
	CLevelPlayer* owner = building ? building->GetLevelPlayer() : nullptr;
	if (!flying || transporter->GetLevelPlayer() == owner)
	{
		return 0;
	}
	const i32 mode = flying->GetTransportMode();
	return mode == 1 || mode == 3 || mode == 4 || mode == 5 ||
				   (mode == CPlayerTransporter::eModeTravelling && flying->GetTargetLevelPlayer() != owner)
			   ? 1
			   : 0;
}

void CPlayer::CallTransporter(CWorldObject* building)
{
	CActive* flying = dynamic_cast<CActive*>(transporter);
	if (!flying || !building)
	{
		return;
	}
	CLevelPlayer* owner = building->GetLevelPlayer();
	const i32 slot = owner ? FindLevelSlot(owner->GetLevelMap()) : -1;
	CCommand* command = new CCommand(KindCallTransporter);
	command->cellX = static_cast<u8>(slot == -1 ? 255 : slot);
	(void)flying->GiveCommand(command);
	command->Release();
}

i32 CPlayer::IsTransporterComingFor(CWorldObject* building) const
{
	const CPlayerTransporter* flying = dynamic_cast<const CPlayerTransporter*>(transporter);
	CPlayerBuilding* centre = PlayerBuildingOf(building);
	if (!flying || !centre)
	{
		return 0;
	}
	CLevelPlayer* owner = building->GetLevelPlayer();
	const i32 mode = flying->GetTransportMode();
	if ((mode == CPlayerTransporter::eModeWaiting || mode == CPlayerTransporter::eModeTravelling) &&
		flying->boundLevelPlayer == owner && centre->IsTransportCenter() == 1)
	{
		return 1;
	}
	if (mode != CPlayerTransporter::eModeDescending || transporter->GetLevelPlayer() != owner)
	{
		return 0;
	}
	CPosition anchor;
	centre->GetAnchor48(anchor);
	const CPosition& at = transporter->position;
	return (at.x >> 8) == (anchor.x >> 8) && (at.y >> 8) == (anchor.y >> 8) ? 1 : 0;
}

i32 CPlayer::GetTransporterArrivalTime(CWorldObject* building) const
{
	const CPlayerTransporter* flying = dynamic_cast<const CPlayerTransporter*>(transporter);
	const i32 speed = DefinitionValue(transporter, WordTransporterSpeed);
	// A definition without a speed would divide by zero: such a transporter gives no arrival time.
	if (!flying || !building || speed <= 0)
	{
		return 0;
	}
	if (flying->GetTransportMode() == CPlayerTransporter::eModeDescending)
	{
		return flying->remainingDescent / speed;
	}
	const i32 ground = GetGroundHeightAt(building->position.x >> 8, building->position.y >> 8);
	i32 ticks = (flying->flightAltitude - ground) / speed;
	if (flying->GetTransportMode() == CPlayerTransporter::eModeWaiting)
	{
		return ticks + flying->remainingWait;
	}
	ticks += flying->remainingClimb / speed;
	return ticks + GetLevelTransferTime(flying->boundLevelPlayer, building->GetLevelPlayer());
}

i32 CPlayer::GetLevelTransferTime(const CLevelPlayer* a, const CLevelPlayer* b) const
{
	const i32 i = a ? FindLevelSlot(a->GetLevelMap()) : -1;
	const i32 j = b ? FindLevelSlot(b->GetLevelMap()) : -1;
	if (i == -1 || j == -1 || i == j || !PlayerCampaignLink.levelMission || !PlayerCampaignLink.travelTime)
	{
		return 0;
	}
	// The mission of the main level holds the times to every other level; between two other levels the time is
	// read from the entry of the mission one slot lower, one word lower (the table's own layout).
	i32 time = 0;
	if (i == 0 || j == 0)
	{
		time = PlayerCampaignLink.travelTime(PlayerCampaignLink.levelMission(0), i == 0 ? j : i);
	}
	else
	{
		time = PlayerCampaignLink.travelTime(PlayerCampaignLink.levelMission(i - 1), j - 1);
	}
	// A mission outside the table has no times.
	return time > 0 ? time : 0;
}

void CPlayer::QueueOrbitTransfer()
{
	CLevelPlayer* main = kind == 1 ? levelPlayers[0] : nullptr;
	i32 money = 0;
	if (!main || !main->EstimateRemainingResources(money) || !main->AreResourcesSecure())
	{
		return;
	}
	i32 carriers = 0;
	switch (race)
	{
	case 1:
		carriers = std::min(main->CountMiners(), main->CountWorkingResourceBases());
		break;
	case 2:
		carriers = std::min(
			{main->CountContainerTransporters(), main->CountWorkingMines(), main->CountWorkingResourceBases()});
		break;
	case 3:
		carriers = main->CountWorkingResourceBases();
		break;
	default:
		return;
	}
	AddOrbitTransfer(money, carriers);
}

void CPlayer::AddOrbitTransfer(i32 amount, i32 carriers)
{
	const i32 interval = carriers > 0 ? OrbitRoundTicks / carriers : OrbitRoundTicks;
	orbitTransfers.Add(COrbitTransfer{amount, OrbitChunk, interval, interval});
}

void CPlayer::UpdateOrbitTransfers()
{
	for (i32 i = 0; i < orbitTransfers.count;)
	{
		COrbitTransfer& transfer = orbitTransfers[i];
		if (transfer.countdown-- > 0)
		{
			++i;
			continue;
		}
		transfer.countdown = transfer.interval;
		CPlayerBuilding* base = AsWorkingBuilding(airBase);
		if (!base)
		{
			++i;
			continue;
		}
		if (transfer.chunk >= transfer.amountLeft)
		{
			base->AddResources(transfer.amountLeft);
			TakeOutAt(orbitTransfers, i);
			continue;
		}
		base->AddResources(transfer.chunk);
		transfer.amountLeft -= transfer.chunk;
		++i;
	}
}

i32 CPlayer::GetMoneySentToOrbit() const
{
	i32 sum = 0;
	for (const COrbitTransfer& transfer : orbitTransfers)
	{
		sum += transfer.amountLeft;
	}
	return sum;
}
