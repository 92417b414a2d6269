/*
 * Holds one player's state from set-up to destruction: relations, level-players, the tick and the
 * save format. AddLevel gives the player a level-player in a level slot and LevelUpdate takes it
 * away again, first clearing what refers to it. Tick runs the level-players and then the air
 * transport, order, research and planner steps, which work on the fields kept here. The relation
 * methods all end in UpdateVisionMasks, so the vision masks follow allyMask. Save and Load must
 * handle the same fields in the same order, because the stream carries no field names.
 */
#include "game/Player.h"

#include "base/StoredValues.h"
#include "game/ComputerPlayer.h"
#include "game/LevelPlayer.h"
#include "game/MinimapPlayer.h"
#include "game/PlayerAircraft.h"
#include "game/PlayerBuilding.h"
#include "game/PlayerServices.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/LevelTable.h"
#include "world/WorldObject.h"

#include <bit>

CPlayer* PlayerTable[MaxPlayers] = {};
SMinimapPlayerHooks MinimapPlayerHooks = {};

CClassRegistration CPlayer::classRegistration(0x404, sizeof(CPlayer), CreateRegisteredObject<CPlayer>);

namespace
{
/** Releases a counted reference and clears it. */
void ReleaseRef(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}

// A null pointer stands for an empty list, so the pointer is cleared along with the delete.
// Deleting null does nothing, so callers need not test first.
void DeleteList(CArchivedObjectArray<CWorldObject>*& list)
{
	delete list;
	list = nullptr;
}

/** Drops the entries of @p list whose object is dead or belongs to @p levelPlayer; deletes the list when that
 * empties it. */
void DropObjectsOf(CArchivedObjectArray<CWorldObject>*& list, const CLevelPlayer* levelPlayer)
{
	if (!list)
	{
		return;
	}
	// Compacts in place and keeps the order. With A, B, C where B belongs to levelPlayer, A stays
	// at 0, B is released, C moves to 1 and the size becomes 2. Entries that are kept carry their
	// reference with them, so no count changes for them.
	i32 kept = 0;
	for (i32 i = 0; i < list->count; ++i)
	{
		CWorldObject* object = list->items[i];
		if (object && (object->flags & CWorldObject::eFlagAttached) && object->GetLevelPlayer() != levelPlayer)
		{
			list->items[kept++] = object;
		}
		else if (object)
		{
			object->Release();
		}
	}
	// The tail still holds pointers that were moved down or already released. They are nulled so
	// that shrinking the list meets no second copy of them.
	for (i32 i = kept; i < list->count; ++i)
	{
		list->items[i] = nullptr;
	}
	list->SetSize(kept, -1, 1);
	if (kept == 0)
	{
		DeleteList(list);
	}
}

/** Presence byte, then the list. */
void SaveLazyList(CStream& stream, CArchivedObjectArray<CWorldObject>* list)
{
	// The byte records whether there was a list at all, so a null list costs one byte and comes
	// back as null.
	const u8 present = list ? 1 : 0;
	stream.WriteByte(present);
	if (list && !list->Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}

/** Presence byte, then the list (created when present; an empty list read back is deleted). A presence byte other
 * than 0 or 1 is bad data. */
void LoadLazyList(CStream& stream, CArchivedObjectArray<CWorldObject>*& list)
{
	// The old list goes before anything is read, so every early return below leaves the pointer
	// null.
	DeleteList(list);
	u8 present = 0;
	stream.ReadByte(present);
	if (stream.status != CStreamBase::eStatusGood || present == 0)
	{
		return;
	}
	if (present != 1)
	{
		stream.status = CStreamBase::eStatusBadData;
		return;
	}
	list = new CArchivedObjectArray<CWorldObject>;
	if (!list->Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	if (list->count == 0)
	{
		DeleteList(list);
	}
}

/** Reads a counted reference into @p slot, releasing what it held. */
void LoadCountedRef(CStream& stream, CWorldObject*& slot)
{
	ReleaseRef(slot);
	CObjectArchive::ReadRef(stream, slot);
}

template <class T>
void Put(CStream& stream, const T& value)
{
	// The raw bytes of the value are the stored form, so changing the type of a field passed here
	// changes the save format.
	stream.Write(&value, sizeof(T));
}

template <class T>
void Get(CStream& stream, T& value)
{
	stream.Read(&value, sizeof(T));
}

/** Stored form of the research list: u32 count, i32 grow step, then per entry its fields one by one. */
void SaveResearchList(CStream& stream, const CDynArray<CResearchListEntry>& list)
{
	Put(stream, static_cast<u32>(list.count));
	Put(stream, list.growBy);
	// Writing field by field keeps the padding after the one-byte state out of the stream.
	// LoadResearchList must follow the same order.
	for (const CResearchListEntry& entry : list)
	{
		Put(stream, entry.researchNumber);
		stream.WriteByte(entry.state);
		Put(stream, entry.paid);
		stream.Write(entry.paidPerSlot, sizeof(entry.paidPerSlot));
		Put(stream, entry.cost);
		Put(stream, entry.timeLeft);
		Put(stream, entry.totalTime);
		Put(stream, entry.queuePosition);
	}
}

/** Reads what SaveResearchList wrote; entries are appended one at a time, so a damaged count costs only the data
 * that is there. A state other than 0..2 is bad data. */
void LoadResearchList(CStream& stream, CDynArray<CResearchListEntry>& list)
{
	u32 count = 0;
	i32 growBy = 0;
	Get(stream, count);
	Get(stream, growBy);
	// Emptied before the status check, so a failed header leaves no entries from before the load.
	list.SetSize(0, -1, 1);
	if (stream.status != CStreamBase::eStatusGood)
	{
		return;
	}
	if (growBy < -1 || growBy > 1024)
	{
		stream.status = CStreamBase::eStatusBadData;
		return;
	}
	// A stored step of -1 is accepted but not copied; the list then keeps the grow step it has.
	if (growBy != -1)
	{
		list.growBy = growBy;
	}
	for (u32 i = 0; i < count && stream.status == CStreamBase::eStatusGood; ++i)
	{
		CResearchListEntry entry;
		Get(stream, entry.researchNumber);
		stream.ReadByte(entry.state);
		Get(stream, entry.paid);
		stream.Read(entry.paidPerSlot, sizeof(entry.paidPerSlot));
		Get(stream, entry.cost);
		Get(stream, entry.timeLeft);
		Get(stream, entry.totalTime);
		Get(stream, entry.queuePosition);
		if (stream.status == CStreamBase::eStatusGood && entry.state > CResearchListEntry::eInProgress)
		{
			stream.status = CStreamBase::eStatusBadData;
		}
		// An entry is added only when all its fields were read and its state is valid, so no
		// half-filled entry gets in.
		if (stream.status == CStreamBase::eStatusGood)
		{
			list.Add(entry);
		}
	}
	// One bad entry discards the whole list. Load checks currentResearch against the count
	// afterwards, so after a failure it finds an empty list.
	if (stream.status != CStreamBase::eStatusGood)
	{
		list.SetSize(0, -1, 1);
	}
}

/** Reads an order array; an order that is paid for by a level-player other than the player's own is bad data. */
void LoadOrderArray(CStream& stream, CPlayerOrderArray& orders, const CPlayer& player)
{
	if (stream.status == CStreamBase::eStatusGood && !orders.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	for (const CPlayerOrder& order : orders)
	{
		// SlotOfLevelPlayer searches the player's own table, so Load must have read levelPlayers
		// before it reads the orders. An order without a level-player passes.
		if (order.levelPlayer && player.SlotOfLevelPlayer(order.levelPlayer) == -1)
		{
			stream.status = CStreamBase::eStatusBadData;
		}
	}
	if (stream.status != CStreamBase::eStatusGood)
	{
		orders.SetSize(0, -1, 1);
	}
}

/** Fog words of both planes (surface, tunnels), one bit per word: set where the word hides its block from @p bit. */
constexpr i32 FogWordCount = 2 * GridBlockCount;

void SaveFogBits(CStream& stream, u16 bit)
{
	// Packs 32 fog words into each u32, keeping only one player's bit of each word. Fog word 70,
	// for example, goes to words[2], bit 6 (70 / 32 = 2, 70 % 32 = 6).
	u32 words[FogWordCount / 32] = {};
	for (i32 k = 0; k < FogWordCount; ++k)
	{
		if (FogPlane[k] & bit)
		{
			words[k / 32] |= 1u << (k % 32);
		}
	}
	stream.Write(words, sizeof(words));
}

void LoadFogBits(CStream& stream, u16 bit)
{
	u32 words[FogWordCount / 32] = {};
	// Read into a local buffer first, so a failed read leaves FogPlane untouched.
	stream.Read(words, sizeof(words));
	if (stream.status != CStreamBase::eStatusGood)
	{
		return;
	}
	for (i32 k = 0; k < FogWordCount; ++k)
	{
		// Both branches are needed: the bit has to be cleared as well as set, since the plane may
		// hold earlier fog. The other 15 bits belong to other players and stay as they are.
		if (words[k / 32] & (1u << (k % 32)))
		{
			FogPlane[k] = static_cast<u16>(FogPlane[k] | bit);
		}
		else
		{
			FogPlane[k] = static_cast<u16>(FogPlane[k] & ~bit);
		}
	}
}
} // namespace

SPlayerCampaignLink PlayerCampaignLink;

i32 IsPlayerLevelActive(i32 slot)
{
	if (slot < 0 || slot >= CPlayer::eLevelSlots)
	{
		return 0;
	}
	// Without an installed callback every valid slot counts as active.
	return PlayerCampaignLink.isLevelActive ? PlayerCampaignLink.isLevelActive(slot) : 1;
}

CPlayer::CPlayer()
{
	for (CPosition& position : eventPositions)
	{
		// Marks the slot as empty, with the same value UpdateEventPositions writes when a position
		// runs out.
		position.z = 0xFFFF;
	}
	// Every player keeps its best designs and research candidates; a loaded game replaces it by the saved one.
	if (ComputerPlayerMakers.newPlanner)
	{
		planner = ComputerPlayerMakers.newPlanner(this);
	}
}

CPlayer::~CPlayer()
{
	// The hook is optional and runs first, while the player still has its level-players and
	// references.
	if (MinimapPlayerHooks.release)
	{
		MinimapPlayerHooks.release(this);
	}
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		CLevelPlayer::RemoveFromLevel(this, slot);
	}
	for (CWorldObject*& unit : scriptUnits)
	{
		ReleaseRef(unit);
	}
	DeleteList(transportersToBase);
	ReleaseRef(transporter);
	DeleteList(workingBuildings);
	DeleteList(pendingAircraft);
	DeleteList(waitingBuildings);
	DeleteList(servedBuildings);
	ReleaseRef(airBase);
	if (planner)
	{
		planner->Release();
		planner = nullptr;
	}
}

int CPlayer::Setup(u16 bit, i32 newRace, i32 newKind, i32 local, const char* newName)
{
	// Refuses 0 and masks with several bits before any field is written, so a refused call leaves
	// the player unchanged.
	if (!std::has_single_bit(static_cast<u32>(bit)))
	{
		return 0;
	}
	ownBit = bit;
	number = PlayerIndexFromMask(bit);
	colourIndex = number;
	localFlag = local;
	kind = newKind;
	race = newRace;
	technology.Rebuild(this, newRace);
	name = newName ? newName : "";
	allyMask = 0;
	neutralMask = 0;
	// Everyone but the player itself starts as an enemy: bit 4 gives number 2 and enemyMask
	// 0xFFFB. UpdateVisionMasks must come after ownBit and allyMask are set, as it derives both
	// vision masks from them.
	enemyMask = static_cast<u16>(~bit);
	UpdateVisionMasks();
	return 1;
}

CLevelPlayer* CPlayer::GetLevelPlayer(i32 levelSlot) const
{
	return levelSlot >= 0 && levelSlot < eLevelSlots ? levelPlayers[levelSlot] : nullptr;
}

CObjectOwner* FindLevelPlayerOwner(i32 number, i32 slot)
{
	// The number is checked before it indexes the table; the slot is left to GetLevelPlayer, which
	// answers null outside its range.
	if (number < 0 || number >= MaxPlayers || !PlayerTable[number])
	{
		return nullptr;
	}
	return PlayerTable[number]->GetLevelPlayer(slot);
}

void CPlayer::SetComputerPlayerData(i32 data)
{
	CLevelPlayer* levelPlayer = GetLevelPlayer(0);
	if (CComputerPlayer* ai = levelPlayer ? levelPlayer->GetComputerPlayer() : nullptr)
	{
		ai->SetSetupData(data);
	}
}

i32 CPlayer::HasActiveLevelPlayer(i32 slot) const
{
	return GetLevelPlayer(slot) && IsPlayerLevelActive(slot) ? 1 : 0;
}

CLevelPlayer* CPlayer::FindRole0LevelPlayer() const
{
	return FindLevelPlayerOfRole(0);
}

CLevelPlayer* CPlayer::FindRole1LevelPlayer() const
{
	return FindLevelPlayerOfRole(1);
}

void CPlayer::CollectRole2LevelPlayers(CDynArray<CLevelPlayer*>& out) const
{
	out.SetSize(0, -1, 0);
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		// Inactive levels are skipped here, whereas FindLevelPlayerOfRole returns a level-player
		// whether or not its level is active.
		if (levelPlayers[slot] && levelPlayers[slot]->baseLevel == 2 && IsPlayerLevelActive(slot))
		{
			(void)out.Add(levelPlayers[slot]);
		}
	}
}

CLevelPlayer* CPlayer::FindLevelPlayerOfRole(i32 role) const
{
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer && levelPlayer->baseLevel == role)
		{
			return levelPlayer;
		}
	}
	return nullptr;
}

i32 CPlayer::SlotOfLevelPlayer(const CLevelPlayer* levelPlayer) const
{
	// The null test in the loop condition matters: without it a null argument would match the
	// first empty slot and answer its index instead of -1.
	for (i32 slot = 0; levelPlayer && slot < eLevelSlots; ++slot)
	{
		if (levelPlayers[slot] == levelPlayer)
		{
			return slot;
		}
	}
	return -1;
}

void CPlayer::AddLevel(CLevelMap* level, i32 role)
{
	const i32 slot = FindLevelSlot(level);
	if (slot == -1)
	{
		return;
	}
	technology.OnLevelAdded(slot);
	// Read before CreateOnLevel, because afterwards the slot no longer tells whether the
	// level-player is new. Only a new one takes the role.
	const bool created = !levelPlayers[slot];
	CLevelPlayer* levelPlayer = CLevelPlayer::CreateOnLevel(this, level, slot);
	if (created && levelPlayer)
	{
		levelPlayer->baseLevel = static_cast<u8>(role);
	}
	HidePlayerLevel(level);
}

i32 CPlayer::PlayerIndexFromMask(u16 mask)
{
	// Counting trailing zeros turns 0x0040 into 6 and 0x0050 into 4. For 0 the count would be 32,
	// outside the player table, so an empty mask gives 0. That is also the answer for mask 1, so a
	// caller that must tell them apart has to test the mask itself.
	return mask ? std::countr_zero(static_cast<u32>(mask)) : 0;
}

void CPlayer::UpdateVisionMasks()
{
	// With own bit 4 and ally bit 2 the vision mask is 6 and its complement 0xFFF9. The
	// level-players hold copies, so this has to run after any change to allyMask or ownBit.
	visionMask = static_cast<u16>(allyMask | ownBit);
	visionComplement = static_cast<u16>(~visionMask);
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		if (levelPlayer)
		{
			levelPlayer->visionMask = visionMask;
		}
	}
}

// Setting the bits in one mask and clearing them in the other two keeps a player in at most one
// relation. For a new player with own bit 1, mask 6 gives allyMask 6, enemyMask 0xFFF8 and
// visionMask 7. A mask that contains the own bit is dropped whole, including its other players.
void CPlayer::AddAllies(u16 mask)
{
	if (mask & ownBit)
	{
		return;
	}
	allyMask = static_cast<u16>(allyMask | mask);
	neutralMask = static_cast<u16>(neutralMask & ~mask);
	enemyMask = static_cast<u16>(enemyMask & ~mask);
	UpdateVisionMasks();
}

void CPlayer::AddNeutrals(u16 mask)
{
	if (mask & ownBit)
	{
		return;
	}
	neutralMask = static_cast<u16>(neutralMask | mask);
	allyMask = static_cast<u16>(allyMask & ~mask);
	enemyMask = static_cast<u16>(enemyMask & ~mask);
	// Needed here too: a former ally that becomes neutral must drop out of the vision masks.
	UpdateVisionMasks();
}

void CPlayer::AddEnemies(u16 mask)
{
	if (mask & ownBit)
	{
		return;
	}
	enemyMask = static_cast<u16>(enemyMask | mask);
	allyMask = static_cast<u16>(allyMask & ~mask);
	neutralMask = static_cast<u16>(neutralMask & ~mask);
	UpdateVisionMasks();
}

void CPlayer::RecordEventPosition(const CPosition& position, i32 ticks)
{
	// The slot before the write index holds the newest entry; index 0 wraps back to slot 2. Only
	// this one is compared, so a place recorded two events ago is stored again.
	const CPosition& latest = eventPositions[eventRingIndex == 0 ? 2 : eventRingIndex - 1];
	if (latest.x == position.x && latest.y == position.y && latest.z == position.z)
	{
		// A repeated position does not restart its countdown.
		return;
	}
	eventPositions[eventRingIndex] = position;
	eventCountdowns[eventRingIndex] = ticks;
	// After slot 2 the index returns to 0, so a fourth event overwrites the oldest of the three.
	eventRingIndex = (eventRingIndex + 1) % 3;
}

void CPlayer::UpdateEventPositions()
{
	for (i32 i = 0; i < 3; ++i)
	{
		// The first test keeps empty slots from counting below 0. A position recorded with 0 ticks
		// therefore does not expire and stays until the ring overwrites it.
		if (eventCountdowns[i] > 0 && --eventCountdowns[i] == 0)
		{
			eventPositions[i].x = 0;
			eventPositions[i].y = 0;
			eventPositions[i].z = 0xFFFF;
		}
	}
}

void CPlayer::LevelUpdate(CLevelMap* level, i32 flag)
{
	i32 slot = -1;
	for (i32 s = 0; level && s < eLevelSlots; ++s)
	{
		if (levelPlayers[s] && levelPlayers[s]->GetLevelMap() == level)
		{
			slot = s;
		}
	}
	// A level that is not in the table has no building arrays here; slot -1 would empty those of every level.
	if (slot != -1)
	{
		technology.OnLevelRemoved(slot);
	}
	// Must run before the AddEnemies call below, which clears allyMask and with it the list of
	// players to notify. Relations are one-sided, so each ally's own masks have to be changed
	// separately.
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		if (PlayerTable[n] && PlayerTable[n] != this && (allyMask & (1u << n)))
		{
			PlayerTable[n]->AddEnemies(ownBit);
		}
	}
	// Neutral players become enemies as well. The mask leaves out the own bit, since AddEnemies
	// would otherwise ignore the call. This happens even when the level has no slot here.
	AddEnemies(static_cast<u16>(~ownBit));
	if (slot == -1)
	{
		return;
	}
	CLevelPlayer* gone = levelPlayers[slot];
	// The transporter's destination is not counted: it must not outlive the level player it names.
	if (CPlayerTransporter* travelling = dynamic_cast<CPlayerTransporter*>(transporter))
	{
		travelling->ForgetLevelPlayer(gone);
	}
	// The first level-player with role 1 on another slot inherits the transporter and the research
	// payments; it stays null when there is none.
	CLevelPlayer* receiving = nullptr;
	for (i32 s = 0; s < eLevelSlots && !receiving; ++s)
	{
		if (s != slot && levelPlayers[s] && levelPlayers[s]->baseLevel == 1)
		{
			receiving = levelPlayers[s];
		}
	}
	if (flag == 0)
	{
		if (airBase && airBase->GetLevelPlayer() == gone)
		{
			ReleaseRef(airBase);
		}
		if (transporter && transporter->GetLevelPlayer() == gone)
		{
			CPlayerTransporter* flying = dynamic_cast<CPlayerTransporter*>(transporter);
			if (receiving && flying)
			{
				(void)transporter->SetLevelPlayer(receiving);
			}
			// The transporter survives only if it has a new level-player and its flight to the
			// base starts; otherwise the reference is given up.
			if (!receiving || !flying || !flying->FlyToPlayerBase())
			{
				ReleaseRef(transporter);
			}
			DeleteList(transportersToBase);
		}
		DropObjectsOf(waitingBuildings, gone);
		DropObjectsOf(servedBuildings, gone);
		DropOrdersOf(gone);
		DropObjectsOf(workingBuildings, gone);
		// Taken from the list again, because DropObjectsOf may have shortened it or deleted it and
		// set it to null.
		workingBuildingCount = workingBuildings ? workingBuildings->count : 0;
		workingPerSlot[slot] = 0;
		const i32 transportersBefore = transportersToBase ? transportersToBase->count : 0;
		DropObjectsOf(transportersToBase, gone);
		// A changed count means an entry was dropped, and the transporter goes with it. If the
		// branch above deleted the list, both counts are 0 and a rerouted transporter is kept.
		if (transportersBefore != (transportersToBase ? transportersToBase->count : 0))
		{
			ReleaseRef(transporter);
		}
		const i32 receivingSlot = SlotOfLevelPlayer(receiving);
		for (CResearchListEntry& entry : researchList)
		{
			if (receivingSlot != -1)
			{
				// Moves the share without changing its total: 300 paid by the leaving slot and 500
				// by the receiving one become 0 and 800. Without a receiver the amounts stay where
				// they are.
				entry.paidPerSlot[receivingSlot] += entry.paidPerSlot[slot];
				entry.paidPerSlot[slot] = 0;
			}
		}
		// Follows the new workingBuildingCount, so it has to come after the working buildings were
		// dropped.
		UpdateResearchFactor();
		// The slot's share leaves the total before it is zeroed: 5 under way with 2 from this slot
		// leaves 3. The construction deliveries below work the same way.
		inFlightCount -= inFlightPerSlot[slot];
		inFlightPerSlot[slot] = 0;
		constructionDeliveries -= constructionDeliveriesPerSlot[slot];
		constructionDeliveriesPerSlot[slot] = 0;
	}
	if (slot == 0 && flag == 0 && gone)
	{
		ReleaseUnitsLimitOf(*gone);
	}
	if (slot == 0 && flag == 0)
	{
		// The other levels' objects let go of what stood on the main level.
		for (i32 s = 1; s < eLevelSlots; ++s)
		{
			if (levelPlayers[s])
			{
				levelPlayers[s]->OnLevelRemoved(slot);
			}
		}
		if (transporter)
		{
			transporter->OnLevelRemoved(slot);
		}
	}
	for (CWorldObject*& unit : scriptUnits)
	{
		if (unit && unit->GetLevelPlayer() == gone)
		{
			ReleaseRef(unit);
		}
	}
	// Comes last because the steps above compare owners with this level-player or walk its unit
	// and building lists.
	CLevelPlayer::RemoveFromLevel(this, slot);
}

void CPlayer::ReleaseUnitsLimitOf(CLevelPlayer& levelPlayer)
{
	// Gives back the cost of the units in the list first; the second loop handles what factories
	// hold in production and the unit on its way out of them.
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(*levelPlayer.GetUnitList(), i); ++i)
	{
		levelPlayer.ReleaseUnitsLimit(CLevelPlayer::GetUnitLimitCost(unit));
	}
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(*levelPlayer.GetBuildingListAddress(), i); ++i)
	{
		CPlayerBuilding* building = LivePlayerBuildingOf(entry);
		if (!building || !building->IsFactory())
		{
			continue;
		}
		building->ReleaseProductionReservation();
		if (CWorldObject* leaving = building->GetLeavingUnit())
		{
			levelPlayer.ReleaseUnitsLimit(CLevelPlayer::GetUnitLimitCost(leaving));
		}
	}
}

int CPlayer::Tick(u32 tickFlags)
{
	if (technologyRefresh)
	{
		// Cleared before use and stored by Save, so a loaded game does not enter the starting
		// research a second time.
		technologyRefresh = 0;
		technology.AddStartingResearch(0);
	}
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		if (levelPlayers[slot])
		{
			// Set before each level-player's tick, as that tick runs with its own level as the
			// current one. After the loop it still names the level of the last occupied slot.
			CurrentLevel = levelPlayers[slot]->GetLevelMap();
			(void)levelPlayers[slot]->Tick(tickFlags);
		}
	}
	for (CWorldObject*& unit : scriptUnits)
	{
		if (unit && !(unit->flags & 1))
		{
			ReleaseRef(unit);
		}
	}
	LaunchPendingAircraft();
	SendTransportersToBase();
	UpdateConstructionOrders();
	UpdateResearch();
	UpdateEventPositions();
	UpdateOrbitTransfers();
	// The planner is held as a general shared object and may be null; the cast skips the step in
	// both that case and for another type. It runs last, after this tick's orders and research
	// have been handled.
	if (CPlayerPlanner* productionPlanner = dynamic_cast<CPlayerPlanner*>(planner))
	{
		productionPlanner->Update(tickFlags);
	}
	return 1;
}

void CPlayer::SetScriptUnit(i32 index, CWorldObject* unit)
{
	// A null unit is refused too, so this call cannot be used to empty a slot.
	if (index < 0 || index >= eScriptSlots || !unit || !IsOfClass(unit, eClassMovingUnit) || !(unit->flags & 1))
	{
		return;
	}
	// The new reference is taken before the old one is released. Storing the unit a slot already
	// holds could otherwise drop its last reference and destroy it.
	unit->AddRef();
	ReleaseRef(scriptUnits[index]);
	scriptUnits[index] = unit;
}

CWorldObject* CPlayer::GetScriptUnit(i32 index)
{
	if (index < 0 || index >= eScriptSlots)
	{
		return nullptr;
	}
	if (scriptUnits[index] && !(scriptUnits[index]->flags & 1))
	{
		ReleaseRef(scriptUnits[index]);
	}
	// The pointer is lent: no reference is added for the caller.
	return scriptUnits[index];
}

i32 CPlayer::GetScriptData(i32 index) const
{
	return index >= 0 && index < eScriptSlots ? scriptData[index] : 0;
}

void CPlayer::SetScriptData(i32 index, i32 value)
{
	if (index >= 0 && index < eScriptSlots)
	{
		scriptData[index] = value;
	}
}

int CPlayer::Save(CStream& stream)
{
	// Only a failure of the base class answers 0. Later failures are left in stream.status while
	// the method still answers 1, so the caller has to look at the status as well. Load works the
	// same way.
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	WriteCountedString(stream, name);
	WriteGuid(bannerGuid, stream);
	Put(stream, race);
	Put(stream, ownBit);
	Put(stream, number);
	Put(stream, colourIndex);
	Put(stream, allyMask);
	Put(stream, visionMask);
	Put(stream, visionComplement);
	Put(stream, neutralMask);
	Put(stream, enemyMask);
	Put(stream, kind);
	Put(stream, keepFlag);
	Put(stream, localFlag);
	for (CLevelPlayer* levelPlayer : levelPlayers)
	{
		CObjectArchive::WriteRef(stream, levelPlayer);
	}
	if (!technology.Save(stream))
	{
		// Keeps an error the stream already reports and sets bad data only when there is none.
		stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
	}
	CObjectArchive::WriteRef(stream, planner);
	Put(stream, technologyRefresh);
	Put(stream, unitsLimitOn);
	Put(stream, unitsLimit);
	Put(stream, unitsUsed);
	Put(stream, requestsSent);
	Put(stream, requestsReceived);
	if (!requestQueue.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	// The fog planes are shared by all players, so each player stores only its own bit.
	SaveFogBits(stream, ownBit);
	Put(stream, deliveredAmount);
	Put(stream, deliveryCount);
	Put(stream, countAtLastVideo);
	Put(stream, nextVideo);
	CObjectArchive::WriteRef(stream, airBase);
	SaveLazyList(stream, waitingBuildings);
	SaveLazyList(stream, servedBuildings);
	Put(stream, inFlightCount);
	stream.Write(inFlightPerSlot, sizeof(inFlightPerSlot));
	Put(stream, launching);
	SaveLazyList(stream, pendingAircraft);
	Put(stream, baseAircraftPending);
	if (!orbitTransfers.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	if (!waitingOrders.Save(stream) || !deliveringOrders.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	Put(stream, constructionDeliveries);
	stream.Write(constructionDeliveriesPerSlot, sizeof(constructionDeliveriesPerSlot));
	Put(stream, constructionCountdown);
	SaveResearchList(stream, researchList);
	Put(stream, currentResearch);
	SaveLazyList(stream, workingBuildings);
	Put(stream, workingBuildingCount);
	stream.Write(workingPerSlot, sizeof(workingPerSlot));
	Put(stream, researchFactor);
	Put(stream, stepCountdown);
	Put(stream, stalled);
	Put(stream, perStepPayment);
	Put(stream, slotOrderToggle);
	CObjectArchive::WriteRef(stream, transporter);
	SaveLazyList(stream, transportersToBase);
	for (const CPosition& position : eventPositions)
	{
		WriteShortTriple(position, stream);
	}
	stream.Write(eventCountdowns, sizeof(eventCountdowns));
	Put(stream, eventRingIndex);
	stream.Write(scriptData, sizeof(scriptData));
	for (CWorldObject* unit : scriptUnits)
	{
		CObjectArchive::WriteRef(stream, unit);
	}
	return 1;
}

int CPlayer::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	ReadCountedString(stream, name);
	ReadGuid(bannerGuid, stream);
	Get(stream, race);
	Get(stream, ownBit);
	Get(stream, number);
	Get(stream, colourIndex);
	Get(stream, allyMask);
	Get(stream, visionMask);
	Get(stream, visionComplement);
	Get(stream, neutralMask);
	Get(stream, enemyMask);
	Get(stream, kind);
	Get(stream, keepFlag);
	Get(stream, localFlag);
	// The own bit indexes the fog words and the player's index the player table: a save whose bit and index do not
	// name one and the same player 0..15 is refused.
	if (stream.status == CStreamBase::eStatusGood &&
		(!std::has_single_bit(static_cast<u32>(ownBit)) || number != PlayerIndexFromMask(ownBit)))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	for (i32 slot = 0; slot < eLevelSlots; ++slot)
	{
		CObjectArchive::ReadRef(stream, levelPlayers[slot]);
		if (levelPlayers[slot])
		{
			// The link back and the number are set from this player, so they agree with the number
			// just loaded.
			levelPlayers[slot]->player = this;
			levelPlayers[slot]->playerNumber = number;
		}
	}
	// The technology belongs to this player: a state that names another owner is bad data.
	if (!technology.Load(stream) || (technology.owner && technology.owner != this))
	{
		stream.status = stream.status ? stream.status : CStreamBase::eStatusBadData;
	}
	// The constructor may already have made a planner. It is released here because the read below
	// overwrites the pointer.
	if (planner)
	{
		planner->Release();
		planner = nullptr;
	}
	CObjectArchive::ReadRef(stream, planner);
	Get(stream, technologyRefresh);
	Get(stream, unitsLimitOn);
	Get(stream, unitsLimit);
	Get(stream, unitsUsed);
	Get(stream, requestsSent);
	Get(stream, requestsReceived);
	if (stream.status == CStreamBase::eStatusGood && !requestQueue.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	// Queued requests name players: each must be 0..15.
	for (i32 asking : requestQueue)
	{
		if (asking < 0 || asking >= MaxPlayers)
		{
			stream.status = CStreamBase::eStatusBadData;
		}
	}
	// Depends on the check of ownBit above: with several bits set, loading would overwrite the fog
	// of other players.
	if (stream.status == CStreamBase::eStatusGood)
	{
		LoadFogBits(stream, ownBit);
	}
	Get(stream, deliveredAmount);
	Get(stream, deliveryCount);
	Get(stream, countAtLastVideo);
	Get(stream, nextVideo);
	LoadCountedRef(stream, airBase);
	LoadLazyList(stream, waitingBuildings);
	LoadLazyList(stream, servedBuildings);
	Get(stream, inFlightCount);
	stream.Read(inFlightPerSlot, sizeof(inFlightPerSlot));
	Get(stream, launching);
	LoadLazyList(stream, pendingAircraft);
	Get(stream, baseAircraftPending);
	if (stream.status == CStreamBase::eStatusGood && !orbitTransfers.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	LoadOrderArray(stream, waitingOrders, *this);
	LoadOrderArray(stream, deliveringOrders, *this);
	Get(stream, constructionDeliveries);
	stream.Read(constructionDeliveriesPerSlot, sizeof(constructionDeliveriesPerSlot));
	Get(stream, constructionCountdown);
	LoadResearchList(stream, researchList);
	Get(stream, currentResearch);
	// The current research indexes the list.
	if (stream.status == CStreamBase::eStatusGood && (currentResearch < -1 || currentResearch >= researchList.count))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	LoadLazyList(stream, workingBuildings);
	Get(stream, workingBuildingCount);
	stream.Read(workingPerSlot, sizeof(workingPerSlot));
	Get(stream, researchFactor);
	Get(stream, stepCountdown);
	Get(stream, stalled);
	Get(stream, perStepPayment);
	Get(stream, slotOrderToggle);
	LoadCountedRef(stream, transporter);
	LoadLazyList(stream, transportersToBase);
	for (CPosition& position : eventPositions)
	{
		ReadShortTriple(position, stream);
	}
	stream.Read(eventCountdowns, sizeof(eventCountdowns));
	Get(stream, eventRingIndex);
	// The ring index picks one of three slots.
	if (stream.status == CStreamBase::eStatusGood && (eventRingIndex < 0 || eventRingIndex > 2))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	stream.Read(scriptData, sizeof(scriptData));
	for (CWorldObject*& unit : scriptUnits)
	{
		LoadCountedRef(stream, unit);
	}
	return 1;
}
