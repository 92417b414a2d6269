#include "game/LevelPlayer.h"

#include "base/GameTick.h"
#include "base/Stream.h"
#include "game/Census.h"
#include "game/ComputerPlayer.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayerController.h"
#include "game/Player.h"
#include "game/PlayerBuilding.h"
#include "world/Command.h"
#include "world/LevelMapQueries.h"
#include "world/LevelTable.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"
#include "world/SoundPack.h"
#include "world/TakeOutAt.h"
#include "world/WorldObject.h"

CClassRegistration CLevelPlayer::classRegistration(0x204, sizeof(CLevelPlayer), CreateRegisteredObject<CLevelPlayer>);

namespace
{
template <class T>
void Put(CStream& stream, const T& value)
{
	stream.Write(&value, sizeof(T));
}

template <class T>
void Get(CStream& stream, T& value)
{
	stream.Read(&value, sizeof(T));
}

/** Most entries a stored order queue, delayed talk queue or number set may announce; a larger count is damage. */
constexpr u32 MaxStoredEntries = 1u << 20;

void ReleaseObject(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}

void DeleteList(CLazyList*& list)
{
	delete list;
	list = nullptr;
}

/** Presence byte and, when present, the list (an emptied list that a walk left in place is written as it is). */
void SaveOptionalList(CStream& stream, CLazyList* list)
{
	stream.WriteByte(list ? 1 : 0);
	if (list && !list->Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}

/** Reads what SaveOptionalList wrote; a presence byte other than 0 or 1 is bad data. An empty list read back stays,
 * so that the record saves to the same bytes again. */
void LoadOptionalList(CStream& stream, CLazyList*& list)
{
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
	list = new CLazyList;
	if (!list->Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
}

/** Reads a stored array head (count and grow step) by the rule of the arrays' own Load: a grow step below -1 or
 * above MaxStoredGrowBy, or a count above MaxStoredEntries, is bad data and reads as an empty array. */
u32 GetArrayHead(CStream& stream, i32& growBy)
{
	u32 count = 0;
	Get(stream, count);
	Get(stream, growBy);
	if (stream.status != CStreamBase::eStatusGood)
	{
		return 0;
	}
	if (count > MaxStoredEntries || growBy < -1 || growBy > MaxStoredGrowBy)
	{
		stream.status = CStreamBase::eStatusBadData;
		return 0;
	}
	return count;
}

/** Stores a grow step read by GetArrayHead: -1 keeps the array's own. */
template <class Array>
void SetStoredGrowBy(Array& array, i32 growBy)
{
	if (growBy != -1)
	{
		array.growBy = growBy;
	}
}

void SaveNumbering(CStream& stream, const CLevelPlayer::CNumbering* node)
{
	Put(stream, static_cast<u32>(node ? 1 : 0));
	for (; node; node = node->next)
	{
		(void)CWorldObject::WriteDefinitionRef(stream, node->table << 16);
		Put(stream, static_cast<u32>(node->numbers.count));
		Put(stream, node->numbers.growBy);
		for (i32 number : node->numbers)
		{
			Put(stream, number);
		}
		Put(stream, static_cast<u32>(node->next ? 1 : 0));
	}
}

void DeleteNumbering(CLevelPlayer::CNumbering*& head)
{
	while (head)
	{
		CLevelPlayer::CNumbering* next = head->next;
		delete head;
		head = next;
	}
}

/** Reads what SaveNumbering wrote. The numbers of a node must be ascending and positive, as AssignNumber keeps
 * them; anything else is bad data. */
void LoadNumbering(CStream& stream, CLevelPlayer::CNumbering*& head)
{
	DeleteNumbering(head);
	CLevelPlayer::CNumbering** tail = &head;
	u32 more = 0;
	Get(stream, more);
	for (u32 nodes = 0; more && stream.status == CStreamBase::eStatusGood; ++nodes)
	{
		if (nodes >= MaxStoredEntries)
		{
			stream.status = CStreamBase::eStatusBadData;
			break;
		}
		CLevelPlayer::CNumbering* node = new CLevelPlayer::CNumbering;
		*tail = node;
		tail = &node->next;
		i32 definition = -1;
		(void)CWorldObject::ReadDefinitionRef(stream, definition);
		node->table = definition >> 16;
		i32 growBy = 0;
		const u32 count = GetArrayHead(stream, growBy);
		SetStoredGrowBy(node->numbers, growBy);
		for (u32 i = 0; i < count && stream.status == CStreamBase::eStatusGood; ++i)
		{
			i32 number = 0;
			Get(stream, number);
			if (number < 1 || (node->numbers.count > 0 && number <= node->numbers[node->numbers.count - 1]))
			{
				stream.status = CStreamBase::eStatusBadData;
			}
			node->numbers.Add(number);
		}
		Get(stream, more);
	}
}

void SaveDelayedTalk(CStream& stream, const CDynArray<CLevelPlayer::CDelayedTalk>& queue)
{
	Put(stream, static_cast<u32>(queue.count));
	Put(stream, queue.growBy);
	for (const CLevelPlayer::CDelayedTalk& entry : queue)
	{
		Put(stream, entry.kind);
		Put(stream, entry.ticksLeft);
	}
}

void LoadDelayedTalk(CStream& stream, CDynArray<CLevelPlayer::CDelayedTalk>& queue)
{
	queue.SetSize(0, -1, 1);
	i32 growBy = 0;
	const u32 count = GetArrayHead(stream, growBy);
	SetStoredGrowBy(queue, growBy);
	for (u32 i = 0; i < count && stream.status == CStreamBase::eStatusGood; ++i)
	{
		CLevelPlayer::CDelayedTalk entry = {};
		Get(stream, entry.kind);
		Get(stream, entry.ticksLeft);
		queue.Add(entry);
	}
}

/** Counted object reference into @p slot, releasing what it held. */
template <class T>
void LoadCounted(CStream& stream, T*& slot)
{
	if (slot)
	{
		slot->Release();
		slot = nullptr;
	}
	CObjectArchive::ReadRef(stream, slot);
}

/** Every list of the level player that the tick and the removals walk, in the order of the destructor. */
CLazyList** ObjectLists(CLevelPlayer& levelPlayer, i32 index)
{
	CLazyList** lists[] = {
		levelPlayer.GetUnitList(),   levelPlayer.GetPlatoonList(),         levelPlayer.GetConstructionSiteList(),
		levelPlayer.GetModuleList(), levelPlayer.GetBuildingListAddress(), levelPlayer.GetPowerSourceList()};
	return index < 6 ? lists[index] : nullptr;
}
} // namespace

// ---- Lazy lists ----

void RemoveListEntry(CLazyList& list, i32 index)
{
	CWorldObject* object = TakeOutAt(list, index);
	if (object)
	{
		object->Release();
	}
}

CWorldObject* NextLiveObject(CLazyList* list, i32& index)
{
	while (list && index < list->count)
	{
		CWorldObject* object = list->items[index];
		if (object && (object->flags & CWorldObject::eFlagAttached))
		{
			return object;
		}
		RemoveListEntry(*list, index);
	}
	return nullptr;
}

// ---- Queue entries ----

CQueuedOrder::CQueuedOrder(const CQueuedOrder& other)
{
	*this = other;
}

CQueuedOrder& CQueuedOrder::operator=(const CQueuedOrder& other)
{
	if (this == &other)
	{
		return *this;
	}
	kind = other.kind;
	if (other.command)
	{
		other.command->AddRef();
	}
	if (command)
	{
		command->Release();
	}
	command = other.command;
	units.SetSize(0, -1, 1);
	for (CWorldObject* unit : other.units)
	{
		if (unit)
		{
			unit->AddRef();
		}
		units.Add(unit);
	}
	design = other.design;
	return *this;
}

CQueuedOrder::~CQueuedOrder()
{
	units.SetSize(0, -1, 1);
	if (command)
	{
		command->Release();
		command = nullptr;
	}
}

// ---- Construction and binding ----

CLevelPlayer::CLevelPlayer()
{
	if (ComputerPlayerMakers.newComputerPlayer)
	{
		computerPlayer = ComputerPlayerMakers.newComputerPlayer(this);
	}
}

CLevelPlayer::~CLevelPlayer()
{
	if (ControllerNotices.levelPlayerGone)
	{
		ControllerNotices.levelPlayerGone(this);
	}
	DeleteNumbering(numbering);
	if (computerPlayer)
	{
		computerPlayer->Release();
		computerPlayer = nullptr;
	}
	ReleaseObject(transportCenter);
	orderQueue.SetSize(0, -1, 1);
	waitingSuppliers.SetSize(0, -1, 1);
	delayedTalk.SetSize(0, -1, 1);
	if (talkPack)
	{
		talkPack->Release();
		talkPack = nullptr;
	}
	for (i32 i = 0; CLazyList** list = ObjectLists(*this, i); ++i)
	{
		DeleteList(*list);
	}
}

CLevelPlayer* CLevelPlayer::CreateOnLevel(CPlayer* owner, CLevelMap* map, i32 slot)
{
	if (!owner || slot < 0 || slot >= CPlayer::eLevelSlots)
	{
		return nullptr;
	}
	if (owner->levelPlayers[slot])
	{
		return owner->levelPlayers[slot];
	}
	CLevelPlayer* levelPlayer = new CLevelPlayer;
	levelPlayer->SetAttached();
	owner->levelPlayers[slot] = levelPlayer;
	levelPlayer->SetPlayer(owner);
	levelPlayer->SetLevel(map, 0);
	// A level that is not (yet) in the level table keeps the slot the player gave it.
	if (!map || FindLevelSlot(map) < 0)
	{
		levelPlayer->levelIndex = slot;
	}
	return levelPlayer;
}

void CLevelPlayer::RemoveFromLevel(CPlayer* owner, i32 slot)
{
	if (!owner || slot < 0 || slot >= CPlayer::eLevelSlots)
	{
		return;
	}
	CLevelPlayer* levelPlayer = owner->levelPlayers[slot];
	owner->levelPlayers[slot] = nullptr;
	delete levelPlayer;
}

void CLevelPlayer::SetAttached()
{
	dayPhase = static_cast<i32>((GameTickCounter >> 6) & 255);
}

void CLevelPlayer::SetPlayer(CPlayer* newPlayer)
{
	player = newPlayer;
	if (!player)
	{
		return;
	}
	ownBit = player->ownBit;
	playerNumber = CPlayer::PlayerIndexFromMask(ownBit);
	colour = static_cast<u8>(playerNumber);
	visionMask = player->visionMask;
	side = static_cast<u8>(player->race >= 1 && player->race <= 3 ? player->race : 1);
	AcquireTalkPack();
}

u16 CLevelPlayer::PlayerOwnBit() const
{
	return player->ownBit;
}

u16 CLevelPlayer::PlayerAllyMask() const
{
	return player->allyMask;
}

u16 CLevelPlayer::PlayerEnemyMask() const
{
	return player->enemyMask;
}

u16 CLevelPlayer::PlayerNeutralMask() const
{
	return player->neutralMask;
}

i32 CLevelPlayer::PlayerVoice() const
{
	return player->voice;
}

i32 CLevelPlayer::PlayerKind() const
{
	return player->kind;
}

i32 CLevelPlayer::FindAvailableChassis(i32 recordId) const
{
	return player->technology.FindAvailableChassis(recordId);
}

i32 CLevelPlayer::FindAvailablePart(i32 recordId) const
{
	return player->technology.FindAvailablePart(recordId);
}

i32 CLevelPlayer::FindAvailableKind3(i32 recordId) const
{
	return player->technology.FindAvailableKind3(recordId);
}

i32 CLevelPlayer::FindAvailableShieldGenerator(i32 recordId) const
{
	return player->technology.FindAvailableShieldGenerator(recordId);
}

void CLevelPlayer::CountPartUpgrade()
{
	statistics.Add(CPlayerStatistics::ePartUpgrades, 1);
	Census(ECensus::ePartExchange);
}

void CLevelPlayer::CountObjectDestroyed(i32 victimPlayer, bool building)
{
	statistics.Add(
		(building ? CPlayerStatistics::eBuildingsDestroyed : CPlayerStatistics::eUnitsDestroyed) + victimPlayer, 1);
}

void CLevelPlayer::PlayAlliesTalkAt(i32 kind, const CPosition& at)
{
	if (!player)
	{
		return;
	}
	const u16 allies = player->allyMask;
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		CPlayer* ally = (allies & (1u << n)) ? PlayerTable[n] : nullptr;
		if (!ally)
		{
			continue;
		}
		for (CLevelPlayer* levelPlayer : ally->levelPlayers)
		{
			if (levelPlayer && levelPlayer->GetLevelMap() == levelMap)
			{
				levelPlayer->PlayPlayerTalkAt(kind, at, 0);
				break;
			}
		}
	}
}

void CLevelPlayer::AcquireTalkPack()
{
	if (talkPack)
	{
		talkPack->Release();
		talkPack = nullptr;
	}
	if (!player || !player->localFlag)
	{
		return;
	}
	static constexpr i32 PackSpecialOfSide[4] = {0, 11, 10, 12};
	const i32 special = player->race >= 1 && player->race <= 3 ? PackSpecialOfSide[player->race] : 0;
	const i32 recordId = special ? ParameterDatabase.GetSpecialUpdateId(special) : -1;
	if (recordId != -1 && ParameterDatabase.GetRecord(recordId))
	{
		talkPack = AcquireSoundPack(recordId);
	}
}

void CLevelPlayer::SetLevel(CLevelMap* map, u8 role)
{
	levelMap = map;
	const i32 slot = FindLevelSlot(map);
	levelIndex = slot < 0 ? 0 : slot;
	baseLevel = role;
}

void CLevelPlayer::SetGameController(CLevelPlayerController* controller)
{
	gameController = controller;
	if (player)
	{
		player->localFlag = controller ? 1 : 0;
	}
}

CLazyList* CLevelPlayer::GetBuildingList()
{
	if (!buildings)
	{
		buildings = new CLazyList;
	}
	return buildings;
}

// ---- Tick ----

i32 CLevelPlayer::SunlightPercent(i32 phase)
{
	if (phase <= 70 || phase >= 210)
	{
		return 0;
	}
	if (phase <= 95)
	{
		return (100 * phase - 7000) / 25;
	}
	if (phase <= 180)
	{
		return 100;
	}
	return (210 - phase) * 100 / 30;
}

int CLevelPlayer::Tick(u32 tickFlags)
{
	if (ordersPending)
	{
		// The entries move to a working copy first: orders that the application queues wait for the next tick.
		CDynArray<CQueuedOrder> working = std::move(orderQueue);
		ordersPending = 0;
		for (CQueuedOrder& order : working)
		{
			ApplyOrder(order);
		}
	}
	UpdateDayPhase();
	for (i32 i = 0; CWorldObject* platoon = NextLiveObject(platoons, i);)
	{
		platoon->AddRef();
		const i32 goesOn = platoon->Update(static_cast<i32>(tickFlags));
		platoon->Release();
		if (goesOn)
		{
			++i;
			continue;
		}
		RemoveListEntry(*platoons, i);
		if (platoons->count == 0)
		{
			DeleteList(platoons);
		}
	}
	PlayDelayedTalk();
	if (computerPlayer)
	{
		(void)computerPlayer->Update(static_cast<i32>(tickFlags));
	}
	return 1;
}

void CLevelPlayer::UpdateDayPhase()
{
	if (!player || player->race != 3)
	{
		return;
	}
	const i32 phase = static_cast<i32>((GameTickCounter >> 6) & 255);
	if (phase == dayPhase)
	{
		return;
	}
	dayPhase = phase;
	// Two passes over the network roots: the panels turn first, then the output follows the sunlight. The walks
	// drop the dead entries on their way.
	for (i32 i = 0; CWorldObject* source = NextLiveObject(powerSources, i); ++i)
	{
		if (CPlayerBuilding* root = LivePlayerBuildingOf(source))
		{
			root->UpdateSolarPanels(phase, 0);
		}
	}
	const i32 percent = SunlightPercent(phase);
	for (i32 i = 0; CWorldObject* source = NextLiveObject(powerSources, i); ++i)
	{
		if (CPlayerBuilding* root = LivePlayerBuildingOf(source))
		{
			root->UpdateSolarOutput(percent, 0);
		}
	}
}

void CLevelPlayer::PlayDelayedTalk()
{
	for (i32 i = 0; i < delayedTalk.count;)
	{
		CDelayedTalk& entry = delayedTalk[i];
		if (entry.ticksLeft-- > 0)
		{
			++i;
			continue;
		}
		const i32 kind = TakeOutAt(delayedTalk, i).kind;
		if (talkPack && LevelPlayerListener)
		{
			(void)LevelPlayerListener->PlayerTalk(this, kind, nullptr, 0);
		}
	}
}

// ---- Level changes ----

void CLevelPlayer::Clear()
{
	for (i32 i = 0; CLazyList** list = ObjectLists(*this, i); ++i)
	{
		DeleteList(*list);
	}
	waitingSuppliers.SetSize(0, -1, 1);
	orderQueue.SetSize(0, -1, 1);
	ordersPending = 0;
	ReleaseObject(transportCenter);
}

namespace
{
/** 1 when @p object's owner is a level player of level slot @p slot. */
bool OwnedOnSlot(CWorldObject* object, i32 slot)
{
	CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
	return owner && owner->GetLevelIndex() == slot;
}

void DropOwnedOnSlot(CLazyList& list, i32 slot)
{
	for (i32 i = 0; i < list.count;)
	{
		if (OwnedOnSlot(list.items[i], slot))
		{
			RemoveListEntry(list, i);
		}
		else
		{
			++i;
		}
	}
}
} // namespace

void CLevelPlayer::OnLevelRemoved(i32 slot)
{
	CLazyList* walked[] = {buildings, modules, constructionSites, platoons, units};
	for (CLazyList* list : walked)
	{
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			object->OnLevelRemoved(slot);
		}
	}
	DropOwnedOnSlot(waitingSuppliers, slot);
	for (i32 i = 0; i < orderQueue.count;)
	{
		CQueuedOrder& order = orderQueue[i];
		if (order.kind == CQueuedOrder::eCommand && order.command && OwnedOnSlot(order.command->target, slot))
		{
			TakeOutAt(orderQueue, i);
			continue;
		}
		DropOwnedOnSlot(order.units, slot);
		++i;
	}
	if (computerPlayer)
	{
		computerPlayer->RemoveFromAILists(slot);
	}
}

void CLevelPlayer::RegisterPlatoonIds()
{
	for (i32 i = 0; CWorldObject* platoon = NextLiveObject(platoons, i); ++i)
	{
		static_cast<CMapObject*>(platoon)->RegisterId();
	}
}

// ---- Persistence ----
//
// Stored form, in this order: the flags word; owner, level map (references), u32 level index, game controller
// (reference); u16 own bit, u32 player index, u32 colour index, u16 shared vision, byte level role; the optional
// lists of power sources, buildings, modules, construction sites and platoons (presence byte, then count, grow step
// and references); u32 platoon counter; optional unit list; the numbering nodes; u32 money, u32 day phase, the talk
// limiter, u32 last announcement tick, the delayed announcements (count, grow step, pairs), the waiting suppliers;
// u32 orders pending, the order queue (count, grow step; per entry u32 kind, command reference, unit list, design);
// transport centre (reference), u32 sending to base, byte headquarters modes, computer player (reference),
// u32 counted in results; the statistics.

namespace
{
void SaveOrderQueue(CStream& stream, const CDynArray<CQueuedOrder>& queue)
{
	Put(stream, static_cast<u32>(queue.count));
	Put(stream, queue.growBy);
	for (const CQueuedOrder& order : queue)
	{
		Put(stream, order.kind);
		CObjectArchive::WriteRef(stream, order.command);
		if (!const_cast<CLazyList&>(order.units).Save(stream))
		{
			stream.status = CStreamBase::eStatusBadData;
		}
		if (!const_cast<CUnitDesign&>(order.design).Save(stream))
		{
			stream.status = CStreamBase::eStatusBadData;
		}
	}
}

void LoadOrderQueue(CStream& stream, CDynArray<CQueuedOrder>& queue)
{
	queue.SetSize(0, -1, 1);
	i32 growBy = 0;
	const u32 count = GetArrayHead(stream, growBy);
	SetStoredGrowBy(queue, growBy);
	for (u32 i = 0; i < count && stream.status == CStreamBase::eStatusGood; ++i)
	{
		queue.SetSize(queue.count + 1, -1, 1);
		CQueuedOrder& order = queue[queue.count - 1];
		Get(stream, order.kind);
		LoadCounted(stream, order.command);
		if (!order.units.Load(stream))
		{
			stream.status = CStreamBase::eStatusBadData;
		}
		(void)order.design.Load(stream);
	}
}
} // namespace

int CLevelPlayer::Save(CStream& stream)
{
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	CObjectArchive::WriteRef(stream, player);
	WriteLevelMapRef(stream, levelMap);
	Put(stream, levelIndex);
	CObjectArchive::WriteRef(stream, gameController);
	Put(stream, ownBit);
	Put(stream, playerNumber);
	Put(stream, static_cast<i32>(colour));
	Put(stream, visionMask);
	stream.WriteByte(baseLevel);
	for (CLazyList* list : {powerSources, buildings, modules, constructionSites, platoons})
	{
		SaveOptionalList(stream, list);
	}
	Put(stream, platoonCounter);
	SaveOptionalList(stream, units);
	SaveNumbering(stream, numbering);
	Put(stream, money);
	Put(stream, dayPhase);
	if (!talkLimiter.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	Put(stream, lastPlayerTalkTick);
	SaveDelayedTalk(stream, delayedTalk);
	if (!waitingSuppliers.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	Put(stream, ordersPending);
	SaveOrderQueue(stream, orderQueue);
	CObjectArchive::WriteRef(stream, transportCenter);
	Put(stream, sendingToBase);
	stream.WriteByte(headquartersModes);
	CObjectArchive::WriteRef(stream, computerPlayer);
	Put(stream, countedInResults);
	if (!statistics.Save(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return 1;
}

int CLevelPlayer::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	CObjectArchive::ReadUncountedRef(stream, player);
	ReadLevelMapRef(stream, levelMap);
	Get(stream, levelIndex);
	CObjectArchive::ReadUncountedRef(stream, gameController);
	Get(stream, ownBit);
	Get(stream, playerNumber);
	i32 colourIndex = 0;
	Get(stream, colourIndex);
	Get(stream, visionMask);
	stream.ReadByte(baseLevel);
	// The player index and own bit index the player table and the fog words; the slot indexes the level table.
	if (stream.status == CStreamBase::eStatusGood &&
		(levelIndex < 0 || levelIndex >= MaxLevelSlots || playerNumber < 0 || playerNumber >= MaxPlayers ||
		 ownBit != (1u << playerNumber) || colourIndex < 0 || colourIndex > 255))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	colour = static_cast<u8>(colourIndex);
	for (CLazyList** list : {&powerSources, &buildings, &modules, &constructionSites, &platoons})
	{
		LoadOptionalList(stream, *list);
	}
	Get(stream, platoonCounter);
	LoadOptionalList(stream, units);
	LoadNumbering(stream, numbering);
	Get(stream, money);
	Get(stream, dayPhase);
	if (!talkLimiter.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	if (player)
	{
		side = static_cast<u8>(player->race >= 1 && player->race <= 3 ? player->race : 1);
	}
	AcquireTalkPack();
	Get(stream, lastPlayerTalkTick);
	LoadDelayedTalk(stream, delayedTalk);
	if (!waitingSuppliers.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	Get(stream, ordersPending);
	LoadOrderQueue(stream, orderQueue);
	LoadCounted(stream, transportCenter);
	Get(stream, sendingToBase);
	stream.ReadByte(headquartersModes);
	LoadCounted(stream, computerPlayer);
	Get(stream, countedInResults);
	if (!statistics.Load(stream))
	{
		stream.status = CStreamBase::eStatusBadData;
	}
	return 1;
}
