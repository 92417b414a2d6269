// The order queue of a level player: what the interface, the controller and the peers queue, applied at the next
// tick. Every order may come from a peer, so each one is checked against this level player before it acts: units
// must be its own, player bytes must name a player, a target must be its own live object.

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/LiveObject.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"
#include "world/ParameterRecord.h"
#include "world/ResearchEntry.h"
#include "world/WorldObject.h"

namespace
{
/** Command kinds handled by the level player itself. */
enum : u16
{
	eCommandCreatePlatoon = 277,
	eCommandStartResearch = 278,
	eCommandCancelResearch = 279,
	eCommandPauseResearch = 280,
	eCommandDeleteDesign = 281,
	eCommandMoveDesign = 282,
	eCommandExchangePart = 283,
	eCommandExchangeShield = 284,
	eCommandSetEnemy = 285,
	eCommandSetNeutral = 286,
	eCommandRequestAlliance = 287,
	eCommandAnswerAlliance = 288,
	eCommandGiveUnits = 289,
	eCommandGiveMoney = 290,
	eCommandSetScripts = 291,
	eCommandBuildOrder = 292,
	eCommandBuildOrderAt = 293,
	eCommandCancelBuildOrder = 294,
};

/** The player of table entry @p index, or null for an empty entry or an index outside 0..15. */
CPlayer* TablePlayer(i32 index)
{
	return index >= 0 && index < MaxPlayers ? PlayerTable[index] : nullptr;
}

/** 1 when research @p number may be started by @p player: an entry of the table, of the player's side or of every
 * side, not completed, not switched off, with every requirement completed. */
bool IsResearchAvailableTo(const CPlayer& player, i32 number)
{
	const CResearchEntry* research = ParameterDatabase.GetResearchEntry(number);
	if (!research || (research->race != 0 && research->race != player.race) ||
		player.technology.IsResearchCompleted(number) || player.technology.disabledResearch.Contains(number))
	{
		return false;
	}
	for (i32 required : research->requirements)
	{
		if (!player.technology.IsResearchCompleted(required))
		{
			return false;
		}
	}
	return true;
}

/** The target of a part or shield exchange: an own live active object, else null. */
CActive* OwnExchangeTarget(CLevelPlayer& levelPlayer, CCommand& command)
{
	CWorldObject* target = command.target;
	if (!target || !(target->flags & CWorldObject::eFlagInitialised) || !IsOfClass(target, eClassActive) ||
		target->GetLevelPlayer() != &levelPlayer)
	{
		return nullptr;
	}
	return static_cast<CActive*>(target);
}

/** 1 when @p definitionId may be fitted by @p player: no definition (-1), or a version of a table that its
 * technology has researched up to that version. */
bool IsPartAvailable(const CPlayer& player, i32 definitionId)
{
	if (definitionId == -1)
	{
		return true;
	}
	const i32 newest = player.technology.FindAvailablePart(definitionId);
	return definitionId >= 0 && newest != -1 && (definitionId & 0xFFFF) <= (newest & 0xFFFF);
}

/** 1 when shield generator @p definitionId fits @p target (its definition's shield table) and is available to
 * @p player; -1 (no shield) always is. */
bool IsShieldAvailable(const CPlayer& player, CActive& target, i32 definitionId)
{
	if (definitionId == -1)
	{
		return true;
	}
	const i32 table = target.definition ? target.definition->GetWord(CActive::eWordShieldTable) : -1;
	const i32 newest = player.technology.FindAvailableShieldGenerator(definitionId);
	return table != -1 && definitionId >= 0 && (definitionId >> 16) == (table >> 16) && newest != -1 &&
		   (definitionId & 0xFFFF) <= (newest & 0xFFFF);
}
} // namespace

void CLevelPlayer::QueueCommand(CCommand* command, CLazyList* unitList)
{
	ordersPending = 1;
	orderQueue.SetSize(orderQueue.count + 1, -1, 1);
	CQueuedOrder& order = orderQueue[orderQueue.count - 1];
	order.kind = CQueuedOrder::eCommand;
	if (command)
	{
		command->AddRef();
		// The order is this player's: its units check that it is theirs when it reaches them.
		command->issuingPlayer = static_cast<i8>(playerNumber);
	}
	order.command = command;
	for (i32 i = 0; CWorldObject* unit = NextLiveObject(unitList, i); ++i)
	{
		unit->AddRef();
		order.units.Add(unit);
	}
}

void CLevelPlayer::QueueAddDesign(const CUnitDesign& newDesign)
{
	ordersPending = 1;
	orderQueue.SetSize(orderQueue.count + 1, -1, 1);
	orderQueue[orderQueue.count - 1].kind = CQueuedOrder::eAddDesign;
	orderQueue[orderQueue.count - 1].design = newDesign;
}

void CLevelPlayer::QueueRemoveDesign(const CUnitDesign& newDesign)
{
	ordersPending = 1;
	orderQueue.SetSize(orderQueue.count + 1, -1, 1);
	orderQueue[orderQueue.count - 1].kind = CQueuedOrder::eUpdateDesign;
	orderQueue[orderQueue.count - 1].design = newDesign;
}

void CLevelPlayer::ApplyOrder(CQueuedOrder& order)
{
	if (order.kind == CQueuedOrder::eAddDesign || order.kind == CQueuedOrder::eUpdateDesign)
	{
		// A design may come from a peer: one that names anything this player cannot build is dropped whole.
		if (player && player->technology.IsDesignAvailable(order.design))
		{
			(void)(order.kind == CQueuedOrder::eAddDesign ? player->AddDesign(order.design)
														  : player->UpdateDesign(order.design));
		}
		return;
	}
	if (order.kind != CQueuedOrder::eCommand || !order.command)
	{
		return;
	}
	CCommand& command = *order.command;
	switch (command.kind)
	{
	case eCommandCreatePlatoon:
		CreatePlatoonFromUnits(order.units);
		return;
	case eCommandGiveUnits:
		GiveUnitsToPlayer(command.cellX, order.units);
		return;
	case eCommandSetScripts:
		(void)SetScriptsByGuid(command.identifier, order.units);
		return;
	default:
		break;
	}
	if (ExecutePlayerCommand(&command))
	{
		return;
	}
	for (CWorldObject* unit : order.units)
	{
		// A peer names units by id: only this player's own live units take its orders.
		if (unit && (unit->flags & CWorldObject::eFlagInitialised) && unit->GetLevelPlayer() == this &&
			IsOfClass(unit, eClassActive))
		{
			(void)static_cast<CActive*>(unit)->GiveCommand(&command);
		}
	}
}

i32 CLevelPlayer::ExecutePlayerCommand(CCommand* command)
{
	if (!command)
	{
		return 0;
	}
	switch (command->kind)
	{
	case eCommandStartResearch:
		if (player && IsResearchAvailableTo(*player, command->value))
		{
			player->StartResearch(command->value);
		}
		return 1;
	case eCommandCancelResearch:
		if (player)
		{
			player->CancelResearch(command->value);
		}
		return 1;
	case eCommandPauseResearch:
		if (player)
		{
			player->ToggleResearchPause(command->value);
		}
		return 1;
	case eCommandDeleteDesign:
		if (player)
		{
			player->DeleteDesign(command->value);
		}
		return 1;
	case eCommandMoveDesign:
		if (player)
		{
			// The anchor's number is the four parameter bytes, little-endian.
			const u32 anchor = command->cellX | static_cast<u32>(command->cellY) << 8 |
							   static_cast<u32>(command->cellLayer) << 16 | static_cast<u32>(command->cell2X) << 24;
			player->MoveDesignAfter(command->value, static_cast<i32>(anchor));
		}
		return 1;
	case eCommandBuildOrder:
	case eCommandBuildOrderAt:
		// The player checks the building, the cells and this level player before it keeps the order.
		if (player)
		{
			(void)player->ExecuteConstructionCommand(command, this);
		}
		return 1;
	case eCommandCancelBuildOrder:
		// Byte 0 names the level slot, the first definition the ordered building; a slot without a level player of
		// the owner cancels nothing.
		if (player)
		{
			player->CancelConstructionOrder(command->cellX, command->definitionId1);
		}
		return 1;
	case eCommandExchangePart:
		if (CActive* target = OwnExchangeTarget(*this, *command); target && player &&
																  IsPartAvailable(*player, command->definitionId1) &&
																  IsPartAvailable(*player, command->definitionId2))
		{
			target->ExchangePart(command->cellX, command->cellY, command->definitionId1, command->definitionId2);
		}
		return 1;
	case eCommandExchangeShield:
		if (CActive* target = OwnExchangeTarget(*this, *command);
			target && player && IsShieldAvailable(*player, *target, command->value))
		{
			target->BuyShieldGenerator(command->value == -1 ? -1 : command->value & 0xFFFF);
		}
		return 1;
	case eCommandSetEnemy:
	case eCommandSetNeutral:
	case eCommandRequestAlliance:
	case eCommandAnswerAlliance:
		// The acting player must be this one, and both bytes must name players.
		(void)CPlayer::ExecuteAllianceCommand(command->kind, command->cellX, command->cellY, command->cell2X,
											  playerNumber);
		return 1;
	case eCommandGiveMoney:
		GiveMoney(command->cellX, command->value);
		return 1;
	default:
		return 0;
	}
}

void CLevelPlayer::GiveMoney(i32 receiver, i32 amount)
{
	if (!player || receiver < 0 || receiver >= MaxPlayers || !(player->allyMask & (1u << receiver)))
	{
		return;
	}
	amount = amount > money ? money : amount;
	if (amount < 1)
	{
		return;
	}
	CPlayer* other = TablePlayer(receiver);
	CLevelPlayer* otherLevel = other ? other->GetLevelPlayer(levelIndex) : nullptr;
	if (!otherLevel || otherLevel == this)
	{
		return;
	}
	money -= amount;
	statistics.Add(CPlayerStatistics::eSpentGifts, amount);
	statistics.Add(CPlayerStatistics::eSpentTotal, amount);
	otherLevel->money = SaturatingAdd(otherLevel->money, amount);
	otherLevel->statistics.Add(CPlayerStatistics::eIncomeGifts, amount);
	otherLevel->statistics.Add(CPlayerStatistics::eIncomeTotal, amount);
}

i32 CLevelPlayer::NextPlatoonDefinition()
{
	const i32 special = side == 1 ? 6 : (side == 3 ? 7 : 5);
	const i32 first = ParameterDatabase.GetSpecialUpdateId(special);
	const CParameterTable* table = first != -1 ? ParameterDatabase.GetTable(first >> 16) : nullptr;
	const i32 versions = table ? table->records.count : 0;
	if (versions <= 0)
	{
		return -1;
	}
	const i32 version = platoonCounter % versions;
	++platoonCounter;
	return (first & ~0xFFFF) | version;
}

void CLevelPlayer::CreatePlatoonFromUnits(CLazyList& unitList)
{
	if (unitList.count == 0 || !unitList.items[0])
	{
		return;
	}
	CWorldObject* first = unitList.items[0];
	CLevelPlayer* firstOwner = first->GetLevelPlayer();
	if (IsOfClass(first, eClassBuilding) || (firstOwner && firstOwner->ownBit != ownBit))
	{
		return;
	}
	bool anyFree = false;
	for (CWorldObject* unit : unitList)
	{
		anyFree = anyFree || !unit || !unit->HasFlag1000();
	}
	if (!anyFree)
	{
		return;
	}
	CWorldObject* made = CreateObjectFromDefinition(NextPlatoonDefinition(), this, 0);
	if (!made || !IsOfClass(made, eClassPlatoon))
	{
		if (made)
		{
			made->Release();
		}
		return;
	}
	CActive* platoon = static_cast<CActive*>(made);
	// A platoon the player forms runs the first built-in platoon script (none when its class is missing).
	platoon->CreateScript(0);
	if (!platoons)
	{
		platoons = new CLazyList;
	}
	platoons->Add(platoon); // the list takes the creation reference
	(void)PlayPlayerTalk(13, 0);
	for (CWorldObject* unit : unitList)
	{
		// Only this player's own units join (a peer could name anybody's).
		if (unit && unit->GetLevelPlayer() == this && IsOfClass(unit, eClassActive) && !IsOfClass(unit, eClassPlatoon))
		{
			(void)platoon->EnlistUnit(static_cast<CActive*>(unit));
		}
	}
	if (LevelPlayerListener)
	{
		LevelPlayerListener->PlatoonFormed(this, platoon);
	}
}

void CLevelPlayer::GiveUnitsToPlayer(i32 receiver, CLazyList& unitList)
{
	if (!player || receiver < 0 || receiver >= MaxPlayers || !(player->allyMask & (1u << receiver)))
	{
		return;
	}
	CPlayer* other = TablePlayer(receiver);
	CLevelPlayer* otherLevel = other ? other->GetLevelPlayer(levelIndex) : nullptr;
	if (!otherLevel || otherLevel == this)
	{
		return;
	}
	for (CWorldObject* unit : unitList)
	{
		if (!unit || unit->GetLevelPlayer() != this || !IsSetUpOnGrid(unit) || !IsOfClass(unit, eClassMovingUnit))
		{
			continue;
		}
		const i32 cost = GetUnitLimitCost(unit);
		if (other->IsMilitaryUnitsLimitEnabled() && cost > other->GetMilitaryUnitsLeft())
		{
			continue;
		}
		unit->AddRef();
		static_cast<CActive*>(unit)->ChangeOwner(otherLevel);
		// The unit moves between the two unit lists and the two limits.
		for (i32 i = 0; units && i < units->count; ++i)
		{
			if (units->items[i] == unit)
			{
				RemoveListEntry(*units, i);
				break;
			}
		}
		if (units && units->count == 0)
		{
			delete units;
			units = nullptr;
		}
		ReleaseUnitsLimit(cost);
		if (!otherLevel->units)
		{
			otherLevel->units = new CLazyList;
		}
		otherLevel->units->Add(unit); // takes the reference added above
		if (other->IsMilitaryUnitsLimitEnabled())
		{
			other->AddMilitaryUnits(cost);
		}
	}
}

i32 CLevelPlayer::SetScriptsByGuid(const GUID& guid, CLazyList& unitList)
{
	if (IsNullGuid(guid))
	{
		return 0;
	}
	for (CWorldObject* unit : unitList)
	{
		if (!unit || unit->GetLevelPlayer() != this || !IsSetUpOnGrid(unit) ||
			!(IsOfClass(unit, eClassScriptedUnit) || IsOfClass(unit, eClassPlatoon)))
		{
			continue;
		}
		// A unit checks the script (installed, or cached and passing the checks, and fitting it) and keeps its own
		// when the new one cannot be had; a platoon keeps its script too when the new one is unsuitable or cannot be
		// had, and keeps its orders.
		(void)static_cast<CActive*>(unit)->SetScriptByGuid(guid);
	}
	return 1;
}
