// What the rest of the game asks of a level player during play: money, the military units limit, the object lists,
// display numbers, notices, voice messages and the statistics.

#include "base/GameTick.h"
#include "game/ComputerPlayer.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/PlayerBuilding.h"
#include "game/SupplyCenters.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/LiveObject.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/TakeOutAt.h"

// Changes a level player's state during play and passes the news on. The money methods pair a
// balance change with entries in the statistics, from which the score is later worked out. Adding
// or removing a unit or building updates a counted object list first, then informs the computer
// player and the listener, and last adjusts counters, the units limit or special buildings. Voice
// messages pass a limiter, and announcements may then wait in a queue. The computer player, the
// owning player and the global listener are optional, so they are tested for null before use.
SControllerNotices ControllerNotices = {};

CLevelPlayerListener* LevelPlayerListener = nullptr;
SComputerPlayerMakers ComputerPlayerMakers;

/** Appends @p object with a new reference, creating the list on first use. */
void AddToLazyList(CLazyList*& list, CWorldObject* object)
{
	if (!object)
	{
		return;
	}
	if (!list)
	{
		list = new CLazyList;
	}
	// The list holds a reference of its own, taken before the entry goes in.
	object->AddRef();
	list->Add(object);
}

/** Removes the first entry that is @p object (live-entry walk); the list is deleted when it becomes empty. */
void RemoveFromLazyList(CLazyList*& list, CWorldObject* object)
{
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		if (entry == object)
		{
			// Only the first match goes and the walk ends here, so an object that was added twice
			// stays listed once.
			RemoveListEntry(*list, i);
			break;
		}
	}
	// Callers treat a null list as an empty one. This test sits outside the walk, so the list is
	// not deleted while it is being read.
	if (list && list->count == 0)
	{
		delete list;
		list = nullptr;
	}
}

namespace
{
/** Word @p index of @p object's definition, or 0. */
i32 DefinitionValue(const CWorldObject* object, i32 index)
{
	return object && object->definition ? object->definition->GetWord(index) : 0;
}

/** Value 4 of an object definition: its price. */
constexpr i32 CostWord = 4;

i32 DefinitionCost(i32 recordId)
{
	const CParameterRecord* record = recordId != -1 ? ParameterDatabase.GetRecord(recordId) : nullptr;
	return record ? record->GetWord(CostWord) : 0;
}

} // namespace

// ---- Money ----

i32 CLevelPlayer::SpendMoney(i32 amount, i32 slot)
{
	// Widened to 64 bits before the sign changes, because the negative of the smallest 32-bit
	// value does not fit in 32 bits. The balance is not compared with the amount here, so a caller
	// that must not overspend checks first.
	money = SaturatingAdd(money, -static_cast<i64>(amount));
	statistics.Add(slot, amount);
	statistics.Add(CPlayerStatistics::eSpentTotal, amount);
	return amount;
}

void CLevelPlayer::RefundMoney(i32 amount, i32 slot)
{
	// Mirrors SpendMoney: with the same amount and slot it takes back what was booked. Spending
	// 300 and refunding 300 leaves the slot and the spent total where they were, and the income
	// total is not touched.
	money = SaturatingAdd(money, amount);
	statistics.Add(slot, -static_cast<i64>(amount));
	statistics.Add(CPlayerStatistics::eSpentTotal, -static_cast<i64>(amount));
}

void CLevelPlayer::EarnMoney(i32 amount, i32 slot)
{
	money = SaturatingAdd(money, amount);
	statistics.Add(slot, amount);
	statistics.Add(CPlayerStatistics::eIncomeTotal, amount);
}

void CLevelPlayer::AddMoney(i32 amount)
{
	// Unlike EarnMoney there is no slot to choose: the amount counts as a gift within the income
	// total. RemoveMoney books the same two counters downwards.
	money = SaturatingAdd(money, amount);
	statistics.Add(CPlayerStatistics::eIncomeTotal, amount);
	statistics.Add(CPlayerStatistics::eIncomeGifts, amount);
}

void CLevelPlayer::RemoveMoney(i32 amount)
{
	money = SaturatingAdd(money, -static_cast<i64>(amount));
	statistics.Add(CPlayerStatistics::eIncomeTotal, -static_cast<i64>(amount));
	statistics.Add(CPlayerStatistics::eIncomeGifts, -static_cast<i64>(amount));
}

void CLevelPlayer::SetMoney(i32 amount)
{
	// The balance is replaced, yet the statistics receive the whole new amount and not the
	// difference: going from 500 to 2000 adds 2000 to both counters.
	money = amount;
	statistics.Add(CPlayerStatistics::eIncomeTotal, amount);
	statistics.Add(CPlayerStatistics::eIncomeGifts, amount);
}

// ---- Military units limit ----

i32 CLevelPlayer::ReserveUnitsLimit(i32 cost)
{
	// Without an enabled limit the full cost is granted and nothing is booked, so a caller can
	// treat the result alike in both cases.
	if (!player || !player->IsMilitaryUnitsLimitEnabled())
	{
		return cost;
	}
	// Either the whole cost is reserved or none of it. With 500 left, a cost of 500 passes and 501
	// gives 0; a cost of 0 also answers 0, so that answer alone does not prove a refusal.
	if (player->GetMilitaryUnitsLeft() < cost)
	{
		return 0;
	}
	player->AddMilitaryUnits(cost);
	return cost;
}

void CLevelPlayer::ReleaseUnitsLimit(i32 cost)
{
	if (player && player->IsMilitaryUnitsLimitEnabled())
	{
		player->RemoveMilitaryUnits(cost);
	}
}

i32 CLevelPlayer::GetUnitLimitCost(CWorldObject* unit)
{
	if (!IsOfClass(unit, eClassActive))
	{
		return 0;
	}
	CActive* active = static_cast<CActive*>(unit);
	// Only armed units and sappers count against the limit; other active objects cost nothing.
	if (!(active->roleFlags & CActive::eRoleArmed) && !IsClassId(unit->GetTypeId(), eClassSapper))
	{
		return 0;
	}
	// The cost is the unit's price, plus its shield generator less the upgrade spending, plus its
	// parts. A price of 1000, a generator of 300 with 100 spent on upgrades, and one part of 200
	// give 1000 + 200 + 200 = 1400.
	i32 cost = DefinitionValue(unit, CostWord);
	const i32 shieldTable = DefinitionValue(unit, CActive::eWordShieldTable);
	if (shieldTable > 0 && active->hasShield && active->shieldGenerator >= 0)
	{
		const CParameterRecord* generator = ParameterDatabase.GetRecord(shieldTable);
		cost += (generator ? generator->GetWord(0) : 0) - active->upgradeSpending;
	}
	for (CWorldObject* part : active->parts)
	{
		// Part entries may be null, and a part whose definition has no record adds 0.
		if (part)
		{
			cost += DefinitionCost(part->definitionId);
		}
	}
	return cost;
}

// ---- Lists ----

void CLevelPlayer::AddUnit(CWorldObject* unit, i32 kind, i32)
{
	AddToLazyList(units, unit);
	if (computerPlayer)
	{
		computerPlayer->OnUnitAdded(unit, nullptr);
	}
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->UnitListChanged(this, unit, 1);
	}
	static constexpr i32 CountedWord[4] = {CPlayerStatistics::eUnitsGained, CPlayerStatistics::eUnitsGained,
										   CPlayerStatistics::eUnitsGainedKind2, CPlayerStatistics::eUnitsGainedKind3};
	// Protects the table lookup below. A unit of another kind is still listed and announced, but
	// it is neither counted nor charged to the limit.
	if (kind < 0 || kind > 3)
	{
		return;
	}
	statistics.Add(CountedWord[kind], 1);
	// Kind 1 shares its counter with kind 0 but is not charged to the limit. The charge for the
	// other kinds is unconditional: unlike ReserveUnitsLimit, it does not ask how much is left.
	const i32 cost = kind == 1 ? 0 : GetUnitLimitCost(unit);
	if (cost > 0 && player && player->IsMilitaryUnitsLimitEnabled())
	{
		player->AddMilitaryUnits(cost);
	}
}

void CLevelPlayer::RemoveUnit(CWorldObject* unit, i32 reason)
{
	// The unit is still read after it has left the list, for its experience level and its cost, so
	// it must stay alive for the whole call.
	RemoveFromLazyList(units, unit);
	if (computerPlayer)
	{
		computerPlayer->OnUnitRemoved(unit);
	}
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->UnitListChanged(this, unit, 0);
	}
	switch (reason)
	{
	case 0:
		statistics.Add(CPlayerStatistics::eUnitsLost, 1);
		if (unit)
		{
			const i32 level = unit->GetExperienceLevel();
			// Levels above 8 share the last counter: level 3 goes to offset 3, level 12 to offset
			// 8.
			statistics.Add(CPlayerStatistics::eUnitsByExperience + (level > 8 ? 8 : level), 1);
		}
		break;
	case 1:
		statistics.Add(CPlayerStatistics::eUnitsRemoved1, 1);
		break;
	case 2:
		statistics.Add(CPlayerStatistics::eUnitsRemoved2, 1);
		break;
	default:
		// For other reasons the unit leaves the list without being counted, and its share of the
		// limit stays booked.
		return;
	}
	// Worked out from the unit as it is now, with its present parts and shield.
	const i32 cost = GetUnitLimitCost(unit);
	if (cost > 0)
	{
		ReleaseUnitsLimit(cost);
	}
}

void CLevelPlayer::AddBuilding(CWorldObject* building)
{
	AddToLazyList(buildings, building);
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->BuildingListChanged(this, building, 1);
	}
	if (computerPlayer)
	{
		computerPlayer->OnBuildingAdded(building);
	}
	switch (BuildingKindOf(building))
	{
	case eBuildingKindSupplyCenter:
		TakeWaitingSuppliers(PlayerBuildingOf(building));
		break;
	case eBuildingKindAirBase:
		if (player)
		{
			// The player keeps one air base at a time through this call; RemoveBuilding withdraws
			// it again with ClearAirBase.
			player->SetAirBase(building);
		}
		break;
	case eBuildingKindTransportCenter:
		// A centre that has left the world counts as none.
		if (!transportCenter || !(transportCenter->flags & CWorldObject::eFlagAttached))
		{
			ReplaceTransportCenter(building);
			PlayerBuildingOf(building)->SetListValue(1);
		}
		// The first transport centre on the player's base level brings the player's transporter.
		if (baseLevel == 1 && player && !player->transporter)
		{
			CreateTransporterFor(building);
		}
		break;
	default:
		break;
	}
}

void CLevelPlayer::RemoveBuilding(CWorldObject* building)
{
	RemoveFromLazyList(buildings, building);
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->BuildingListChanged(this, building, 0);
	}
	if (computerPlayer)
	{
		computerPlayer->OnBuildingRemoved(building);
	}
	if (player && BuildingKindOf(building) == eBuildingKindAirBase)
	{
		player->ClearAirBase(building);
	}
	// Losing a transport centre that is not the current one changes nothing here.
	if (building && building == transportCenter)
	{
		// The next building of kind 29 takes over; without one the player has no transport centre.
		CWorldObject* next = FirstTransportCenterOtherThan(building);
		ReplaceTransportCenter(next);
		if (next)
		{
			PlayerBuildingOf(next)->SetListValue(1);
		}
	}
}

i32 CLevelPlayer::AddModule(CWorldObject* parent, CWorldObject* module, i32 notify)
{
	AddToLazyList(modules, module);
	// The flag silences only the computer player; the module is listed either way.
	if (computerPlayer && notify)
	{
		computerPlayer->OnModuleAdded(parent, module);
	}
	return 0;
}

void CLevelPlayer::RemoveModule(CWorldObject*, CWorldObject* module)
{
	RemoveFromLazyList(modules, module);
}

void CLevelPlayer::AddConstructionSite(CWorldObject* building)
{
	// Sites, power sources and platoons are plain lists: neither the listener nor the computer
	// player hears of a change.
	AddToLazyList(constructionSites, building);
}

void CLevelPlayer::RemoveConstructionSite(CWorldObject* building)
{
	RemoveFromLazyList(constructionSites, building);
}

void CLevelPlayer::AddPowerSource(CWorldObject* building)
{
	AddToLazyList(powerSources, building);
}

void CLevelPlayer::RemovePowerSource(CWorldObject* building)
{
	RemoveFromLazyList(powerSources, building);
}

void CLevelPlayer::AddPlatoon(CWorldObject* platoon)
{
	AddToLazyList(platoons, platoon);
}

void CLevelPlayer::RemovePlatoon(CWorldObject* platoon)
{
	RemoveFromLazyList(platoons, platoon);
}

// ---- Display numbers ----

i32 CLevelPlayer::AssignNumber(CWorldObject* object)
{
	// Numbers are handed out per definition table, which is the upper half of the id: 0x00050002
	// belongs to table 5. A null object uses group -1.
	const i32 table = object ? object->definitionId >> 16 : -1;
	CNumbering* node = numbering;
	while (node && node->table != table)
	{
		node = node->next;
	}
	if (!node)
	{
		node = new CNumbering;
		node->table = table;
		node->next = numbering;
		numbering = node;
		node->numbers.Add(1);
		return 1;
	}
	// Finds the lowest free number, relying on the numbers being in ascending order. With 1, 2, 4
	// in use the candidate rises to 3, the walk stops at the 4, and 3 is inserted before it.
	i32 candidate = 1;
	i32 at = 0;
	for (; at < node->numbers.count; ++at)
	{
		if (candidate < node->numbers[at])
		{
			break;
		}
		candidate = node->numbers[at] + 1;
	}
	node->numbers.SetSize(node->numbers.count + 1, -1, 1);
	// Shifts from the end downwards, so that no number is overwritten before it has been copied.
	for (i32 i = node->numbers.count - 1; i > at; --i)
	{
		node->numbers[i] = node->numbers[i - 1];
	}
	node->numbers[at] = candidate;
	return candidate;
}

void CLevelPlayer::ReleaseNumber(CWorldObject* object, i32 number)
{
	const i32 table = object ? object->definitionId >> 16 : -1;
	for (CNumbering* node = numbering; node; node = node->next)
	{
		if (node->table != table)
		{
			continue;
		}
		for (i32 at = 0; at < node->numbers.count; ++at)
		{
			if (node->numbers[at] == number)
			{
				// The group stays even when its last number goes; the next AssignNumber then finds
				// it empty and starts at 1 again.
				TakeOutAt(node->numbers, at);
				return;
			}
		}
		// A table has one group at most, so a number not found in it is not in use and there is
		// nothing to release.
		return;
	}
}

// ---- Notices and switches ----

void CLevelPlayer::NoteAttack()
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->AttackNoted(this);
	}
}

void CLevelPlayer::NoteBattle()
{
	if (gameController && ControllerNotices.battle)
	{
		ControllerNotices.battle(this);
	}
}

void CLevelPlayer::NotifyObjectChanged(CWorldObject* object, i32 kind)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->ObjectChanged(this, object, kind);
	}
}

void CLevelPlayer::OnResearchCompleted(i32 number)
{
	// The owner's technology changed: the buildings first, then the modules, see what it changes for them.
	for (CLazyList* list : {buildings, modules})
	{
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			if (CPlayerBuilding* building = LivePlayerBuildingOf(entry))
			{
				building->OnTechnologyChanged();
			}
		}
	}
	// The listener is told only after the buildings and modules have adapted, so it sees them in
	// their new state.
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->ResearchCompleted(this, number);
	}
	statistics.Add(CPlayerStatistics::eResearchDone, 1);
	(void)PlayPlayerTalk(8, 0);
}

u32 CLevelPlayer::HeadquartersAIFeature(i32 bit)
{
	// Only single mode bits are translated. A combination such as 3 matches no case and gives 0,
	// and bits above the lowest eight are ignored.
	switch (bit & 0xFF)
	{
	case 1:
		return 0x1000;
	case 2:
		return 0x2;
	case 4:
		return 0x20000000;
	case 8:
		return 0x2000;
	default:
		return 0;
	}
}

i32 CLevelPlayer::SetHeadquartersAIMode(i32 bit, i32 on)
{
	if (on)
	{
		// Switching on only remembers the mode; the computer player's feature is set through
		// NotifyHeadquartersAIMode. Switching off does both at once: it clears the bit and the
		// feature.
		headquartersModes = static_cast<u8>(headquartersModes | bit);
		return 1;
	}
	headquartersModes = static_cast<u8>(headquartersModes & ~bit);
	if (computerPlayer)
	{
		computerPlayer->SetFeatures(HeadquartersAIFeature(bit), 0);
	}
	return 1;
}

i32 CLevelPlayer::NotifyHeadquartersAIMode(i32 bit, i32 value)
{
	if (computerPlayer)
	{
		// Passes the value to the computer player alone and leaves headquartersModes as it is.
		computerPlayer->SetFeatures(HeadquartersAIFeature(bit), value);
	}
	return 1;
}

void CLevelPlayer::AddWorkingBuilding(CWorldObject* building)
{
	if (player)
	{
		player->AddWorkingBuilding(building);
	}
}

void CLevelPlayer::RemoveWorkingBuilding(CWorldObject* building)
{
	if (player)
	{
		player->RemoveWorkingBuilding(building);
	}
}

void CLevelPlayer::OnWorkingBuildingsChanged()
{
	if (gameController && LevelPlayerListener)
	{
		LevelPlayerListener->WorkingBuildingsChanged(this);
	}
}

// ---- Voice messages ----

namespace
{
/** The voice of @p object: active objects hold one while their owner's player speaks. */
CSoundPack* VoiceOf(CWorldObject* object)
{
	return IsOfClass(object, eClassActive) ? static_cast<CActive*>(object)->voicePack : nullptr;
}

/** Announcements wait until this many seconds after the last one played. */
constexpr u32 AnnouncementGapSeconds = 3;
/** A recorded event position stays this many seconds. */
constexpr u32 EventPositionSeconds = 30;

u32 TickRate()
{
	// A tick rate of 0 counts as 1, so the gaps and lifetimes derived from it do not shrink to
	// nothing.
	return GetTickRate() ? GetTickRate() : 1;
}

/** Records @p at as the latest event of @p levelPlayer's player. */
void RecordEvent(CLevelPlayer& levelPlayer, const CPosition& at)
{
	levelPlayer.lastEventPosition = at;
	if (levelPlayer.player)
	{
		// The player's copy expires, while the level player's own lastEventPosition stays until
		// the next event. At 20 ticks a second the lifetime is 600 ticks.
		levelPlayer.player->RecordEventPosition(at, static_cast<i32>(EventPositionSeconds * TickRate()));
	}
}
} // namespace

void CLevelPlayer::PlayObjectTalk(CWorldObject* object, i32 kind, i32 variant)
{
	// The limiter is asked before the voice is looked at: a remark without a voice still uses up its interval.
	if (kind == -1 || !talkLimiter.CanPlayUnitTalk(kind))
	{
		return;
	}
	if (CSoundPack* voice = VoiceOf(object); voice && LevelPlayerListener)
	{
		LevelPlayerListener->ObjectTalk(this, object, voice, kind, nullptr, variant);
	}
}

void CLevelPlayer::PlayObjectTalkAt(CWorldObject* object, i32 kind, const CPosition& at, i32 variant)
{
	CSoundPack* voice = VoiceOf(object);
	// As in PlayObjectTalk, the limiter is asked before the voice is tested, so a voiceless object
	// uses up the interval here too.
	if (kind == -1 || !talkLimiter.CanPlayUnitTalk(kind) || !voice)
	{
		return;
	}
	// Recorded even without a listener, but not for a remark that was refused above.
	RecordEvent(*this, at);
	if (LevelPlayerListener)
	{
		LevelPlayerListener->ObjectTalk(this, object, voice, kind, &at, variant);
	}
}

i32 CLevelPlayer::PlayPlayerTalk(i32 kind, i32 delayed)
{
	if (!talkLimiter.CanPlayPlayerTalk(kind))
	{
		return 0;
	}
	const u32 now = GameTickCounter;
	const u32 gap = AnnouncementGapSeconds * TickRate();
	// Only delayed announcements respect the gap; the others play at once and start it afresh. At
	// 20 ticks a second the gap is 60 ticks: with the last announcement at tick 1000 and now at
	// 1030, the new one is queued to wait 30.
	if (delayed && now < lastPlayerTalkTick + gap)
	{
		delayedTalk.Add(CDelayedTalk{kind, static_cast<i32>(lastPlayerTalkTick + gap - now)});
		// Queued counts as accepted. The time of the last announcement does not move, so others
		// queued in the same gap wait until the same tick.
		return 1;
	}
	lastPlayerTalkTick = now;
	return LevelPlayerListener ? LevelPlayerListener->PlayerTalk(this, kind, nullptr, delayed) : 0;
}

void CLevelPlayer::PlayPlayerTalkAt(i32 kind, const CPosition& at, i32 delayed)
{
	if (!talkLimiter.CanPlayPlayerTalk(kind))
	{
		return;
	}
	// Recorded before the gap is tested, so the event's position is available at once even when
	// its announcement has to wait. The queue entry itself carries only the kind and the wait.
	RecordEvent(*this, at);
	const u32 now = GameTickCounter;
	const u32 gap = AnnouncementGapSeconds * TickRate();
	if (delayed && now < lastPlayerTalkTick + gap)
	{
		delayedTalk.Add(CDelayedTalk{kind, static_cast<i32>(lastPlayerTalkTick + gap - now)});
		return;
	}
	lastPlayerTalkTick = now;
	if (LevelPlayerListener)
	{
		(void)LevelPlayerListener->PlayerTalk(this, kind, &at, delayed);
	}
}

// ---- Statistics ----

const CPlayerStatistics& CLevelPlayer::TakeStatisticsSnapshot()
{
	// Adds the units still standing on the grid to the experience counters, where RemoveUnit has
	// already put the lost ones. The counts go into the running statistics, so another call adds
	// the same units again.
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(units, i); ++i)
	{
		if (IsSetUpOnGrid(unit))
		{
			const i32 level = unit->GetExperienceLevel();
			statistics.Add(CPlayerStatistics::eUnitsByExperience + (level > 8 ? 8 : level), 1);
		}
	}
	i32 buildingsSum = 0;
	i32 unitsSum = 0;
	for (i32 p = 0; p < MaxPlayers; ++p)
	{
		buildingsSum += statistics.words[CPlayerStatistics::eBuildingsDestroyed + p];
		unitsSum += statistics.words[CPlayerStatistics::eUnitsDestroyed + p];
	}
	statistics.words[CPlayerStatistics::eBuildingsDestroyedSum] = buildingsSum;
	statistics.words[CPlayerStatistics::eUnitsDestroyedSum] = unitsSum;
	// Must follow the two sums, because ComputeScore reads them from the statistics.
	statistics.words[CPlayerStatistics::eScore] = ComputeScore();
	if (player)
	{
		// Without a player the owner fields keep their earlier values.
		statistics.name = player->name;
		statistics.ownerKind = player->kind;
		statistics.ownerLocal = player->localFlag;
		statistics.ownBit = player->ownBit;
		statistics.side = player->race;
		player->GetBannerGuid(statistics.bannerGuid);
	}
	statistics.playerIndex = playerNumber;
	statistics.colourIndex = colour;
	statistics.money = money;
	// A reference to the running statistics, not a copy: later changes show through it.
	return statistics;
}

i32 CLevelPlayer::ComputeScore() const
{
	const i32* w = statistics.words;
	// The player's own number indexes the destroyed counters, so it must lie below MaxPlayers.
	// That entry is taken out of the kills and counts against the score instead.
	const i32 ownBuildings = w[CPlayerStatistics::eBuildingsDestroyed + playerNumber];
	const i32 ownUnits = w[CPlayerStatistics::eUnitsDestroyed + playerNumber];
	const i32 killedBuildings = w[CPlayerStatistics::eBuildingsDestroyedSum] - ownBuildings;
	const i32 killedUnits = w[CPlayerStatistics::eUnitsDestroyedSum] - ownUnits;
	const i32 gained = w[CPlayerStatistics::eUnitsGained];
	const i32 built = w[CPlayerStatistics::eBuildingsBuilt];
	// With 10 units gained, 5 buildings built, 8 units and 2 buildings killed, 3 researches, 1
	// unit of kind 2 and 3 own losses: 2 * 28 + 5 * 8 + 1 - 9 = 88.
	i32 score = 2 * (gained + 2 * built + killedUnits) +
				5 * (killedBuildings + 2 * w[CPlayerStatistics::eResearchDone]) +
				w[CPlayerStatistics::eUnitsGainedKind2] - 3 * (ownBuildings + ownUnits);
	// Killing more than was gained and built earns 4 points for each one above: 20 kills against
	// 15 give 20 more points.
	if (killedBuildings + killedUnits > gained + built)
	{
		score += 4 * (killedBuildings + killedUnits - gained - built);
	}
	return score;
}

// ---- Technology notifications ----

void CLevelPlayer::OnDesignAdded(const CUnitDesign& design)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->DesignAdded(this, design);
	}
}

void CLevelPlayer::OnDesignRemoved(i32 number, i32 other, i32 change)
{
	// Buildings adapt before the listener hears of the removal; OnDesignAdded, by contrast,
	// informs the listener alone.
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		if (CPlayerBuilding* building = LivePlayerBuildingOf(entry))
		{
			building->OnDesignChanged(number, other, change);
		}
	}
	if (LevelPlayerListener)
	{
		LevelPlayerListener->DesignRemoved(this, number, other, change);
	}
}

void CLevelPlayer::EnableSendingToBase(i32 flag)
{
	// Stored before the buildings are told, so one that reads the switch while reacting finds the
	// new value.
	sendingToBase = flag;
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(buildings, i); ++i)
	{
		if (CPlayerBuilding* building = LivePlayerBuildingOf(entry))
		{
			building->OnSendingToBaseChanged(flag);
		}
	}
}

void CLevelPlayer::OnBuildingEnabled(i32 recordId, i32 flag)
{
	if (LevelPlayerListener)
	{
		LevelPlayerListener->BuildingEnabled(this, recordId, flag);
	}
}

void CLevelPlayer::OnResearchEnabled(i32, i32) const {}

void CLevelPlayer::RequeueBuildOrder(i32 cellX, i32 cellY, i32 level, i32 direction, i32 definitionId,
									 CWorldObject* unit)
{
	// Without a computer player the order is dropped.
	if (computerPlayer)
	{
		computerPlayer->RequeueBuildJob(cellX, cellY, level, direction, definitionId, unit);
	}
}
