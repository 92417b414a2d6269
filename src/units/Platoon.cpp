// The platoon: creation, script, commands, the per-tick update and the script-visible methods.
#include "units/Platoon.h"

#include "base/Guid.h"
#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "level/RegionGraph.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"
#include "units/CacheListing.h"
#include "units/MovingUnit.h"
#include "units/UnitQueries.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"

// Runs a group of moving units as one object, with a member list, one current command and a script
// that carries commands out. Update passes a pending command to StartCommand, which offers it to
// the script, and then UpdateMembers ticks the script, collects arrivals and sends members on.
// Members point back to the platoon, so joining, leaving and changing owner must keep both sides
// in step. Clearing eFlagInitialised starts the dissolving: Update lets members go as they come to
// rest and takes the platoon off the map when none are left.
CClassRegistration CPlatoon::classRegistration(0x20101, sizeof(CPlatoon), CreateRegisteredObject<CPlatoon>);

namespace
{
/** The two built-in platoon scripts: the player's (flag 0) and the computer player's (flag 1). */
constexpr GUID PlatoonScriptGuids[2] = {
	{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09}},
	{0x7C41D2B9, 0x3E58, 0x4A6F, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x09}},
};

/** Calls the stop function, then destroys and frees @p script; null does nothing. */
void EndScript(CScriptInstance*& script, bool stop)
{
	CScriptInstance* old = script;
	// The slot is emptied before the stop function runs, so anything that function calls back into
	// finds no script instead of one being torn down.
	script = nullptr;
	if (!old)
	{
		return;
	}
	if (stop)
	{
		(void)CallScriptFunction(old, 4);
	}
	DestroyScriptInstance(old);
	FreeScriptInstance(old);
}

/** Stores @p command (counted) in @p slot, releasing what it held. */
void HoldCommand(CCommand*& slot, CCommand* command)
{
	// Counted before the old command is released, so storing the command already held does not
	// free it.
	if (command)
	{
		command->AddRef();
	}
	CCommand* old = slot;
	slot = command;
	if (old)
	{
		old->Release();
	}
}
} // namespace

CPlatoon::~CPlatoon()
{
	EndScript(script, false);
	for (CPlatoonMember& member : members)
	{
		// A unit may have joined another platoon already; only links that still point here are
		// cleared.
		if (member.unit && member.unit->platoon == this)
		{
			member.unit->SetPlatoonField(nullptr);
			member.unit->flags &= ~eFlagMember;
		}
	}
	members.RemoveAll();
	HoldCommand(currentCommand, nullptr);
}

int CPlatoon::InitFromDefinition(i32 id)
{
	if (!CActive::InitFromDefinition(id))
	{
		return 0;
	}
	mode = eModeNew;
	CMapObject::RegisterId();
	return 1;
}

void CPlatoon::ReleaseReferences()
{
	// Does the destructor's clearing while the object lives on; the destructor later finds a null
	// script and an empty list. The stop function is not called on either path.
	EndScript(script, false);
	for (CPlatoonMember& member : members)
	{
		if (member.unit && member.unit->platoon == this)
		{
			member.unit->SetPlatoonField(nullptr);
			member.unit->flags &= ~eFlagMember;
		}
	}
	members.RemoveAll();
	HoldCommand(currentCommand, nullptr);
	CActive::ReleaseReferences();
}

void CPlatoon::OnLevelRemoved(i32 level)
{
	CActive::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	// Backwards, because RemoveMember shortens the list while it is walked.
	for (i32 i = members.count - 1; i >= 0; --i)
	{
		CMovingUnit* unit = members.items[i].unit;
		if (unit && unit->GetLevelMap() == removed)
		{
			RemoveMember(unit, 1, 0);
		}
	}
	CWorldObject* commandTarget = currentCommand ? currentCommand->target : nullptr;
	CLevelPlayer* targetOwner = commandTarget ? commandTarget->GetLevelPlayer() : nullptr;
	// A command aimed at something owned by a player of the removed level is dropped, which also
	// gives up its reference.
	if (targetOwner && targetOwner->GetLevelMap() == removed)
	{
		HoldCommand(currentCommand, nullptr);
	}
	// Only the stop function is called; the instance itself stays.
	if (script)
	{
		(void)CallScriptFunction(script, 4);
	}
}

// ---- Script ----

void CPlatoon::CreateScript(i32 flag)
{
	CScriptClass* scriptClass = LoadScriptClassByKey(PlatoonScriptGuids[flag != 0 ? 1 : 0]);
	if (!scriptClass)
	{
		return;
	}
	CScriptInstance* made = CreateScriptInstance(scriptClass, this);
	if (made)
	{
		// A second call replaces the script rather than leaking the first.
		EndScript(script, true);
		// Stored before the start function runs, so calls the script makes back into the platoon
		// already see it.
		script = made;
		(void)CallScriptFunction(script, 3);
	}
	ReleaseScriptClass(scriptClass);
}

i32 CPlatoon::SetScriptByGuid(const GUID& guid)
{
	if (guid == GUID{})
	{
		return 0;
	}
	// The same script is already running: this counts as success, and it is not restarted.
	if (script && script->scriptClass && script->scriptClass->guid == guid)
	{
		return 1;
	}
	if (!IsUnitScriptSuitable(this, guid, 0))
	{
		return 0;
	}
	// The new script is made before the old one goes: a class that fails to load leaves the platoon as it was.
	CScriptClass* scriptClass = LoadScriptClassByKey(guid);
	CScriptInstance* made = scriptClass ? CreateScriptInstance(scriptClass, this) : nullptr;
	if (!made)
	{
		if (scriptClass)
		{
			ReleaseScriptClass(scriptClass);
		}
		return 0;
	}
	// The old script is stopped before the new one starts, so the two never act on the platoon
	// together.
	EndScript(script, true);
	script = made;
	(void)CallScriptFunction(script, 3);
	SetChanged();
	ReleaseScriptClass(scriptClass);
	return 1;
}

void CPlatoon::GetScriptGuid(GUID& out) const
{
	out = script && script->scriptClass ? script->scriptClass->guid : GUID{};
}

// ---- Commands ----

i32 CPlatoon::StartCommand(CCommand* command)
{
	if (!command)
	{
		return 0;
	}
	// Held before the script is called, so that the script's own calls find it as the current
	// command.
	HoldCommand(currentCommand, command);
	const CCommandKindInfo* info = GetCommandKindInfo(command->kind);
	// A kind without an entry in the table is not finished here: it stays current and 1 is
	// returned.
	if (!info)
	{
		return 1;
	}
	u32 result = 0;
	// Without a script, or with a signature above 6, the result stays 0 and the command is
	// finished below.
	if (script && info->argumentSignature <= 6)
	{
		result = CallCommandFunction(script, *command, info->argumentSignature);
		if (info->argumentSignature == 1 || info->argumentSignature == 2)
		{
			SetChanged();
		}
	}
	if (result != 0)
	{
		return static_cast<i32>(result);
	}
	// Nothing in the script takes the command: it is finished at once, so that the queue does not stall.
	CActive::AdvanceCommandQueue(command, 0);
	// The calls above may have put another command in place, which must not be cleared along with
	// this one.
	if (currentCommand == command)
	{
		HoldCommand(currentCommand, nullptr);
	}
	return 0;
}

void CPlatoon::EndCommand(i32 keep)
{
	// The queue is advanced while the command is still held; releasing it first could leave the
	// call with a freed pointer.
	CActive::AdvanceCommandQueue(currentCommand, keep);
	HoldCommand(currentCommand, nullptr);
}

void CPlatoon::AdvanceCommandQueue(CCommand* command, i32 keep)
{
	CActive::AdvanceCommandQueue(command, keep);
}

void CPlatoon::DropCommandTarget(i32 keep)
{
	EndCommand(keep);
}

// ---- Update ----

i32 CPlatoon::Update(i32)
{
	if (pendingCommand)
	{
		// The field's reference becomes ours: the field is clear before StartCommand, which may set a new one.
		CCommand* command = pendingCommand;
		pendingCommand = nullptr;
		StartCommand(command);
		command->Release();
	}
	if (members.count > 0)
	{
		UpdateMembers();
	}
	else
	{
		mode &= ~static_cast<u32>(eModeBusy);
	}
	if (!(flags & eFlagInitialised))
	{
		// Dissolving: members let go as soon as they are not in transit.
		for (i32 i = members.count - 1; i >= 0; --i)
		{
			// The index is tested again because one removal may shorten the list by more than one
			// entry.
			if (i < members.count && !(members.items[i].unit->flags & CMovingUnit::eMoving))
			{
				RemoveMember(members.items[i].unit, 0, 0);
			}
		}
		if (members.count == 0)
		{
			RemoveFromMap(0);
			// Zero is returned only once the platoon has left the map; a dissolving platoon with
			// members in transit still gives 1.
			return 0;
		}
	}
	return 1;
}

void CPlatoon::UpdateMembers()
{
	// A platoon whose script did not load has none: it skips the script's tick and goes on as a group.
	if (script)
	{
		TickScriptInstance(script);
	}
	bool allArrived = members.count > 0;
	// The index moves on only for entries that stay; after a removal the same index holds the next
	// member.
	for (i32 i = 0; i < members.count;)
	{
		CPlatoonMember& member = members.items[i];
		if (member.unit->flags & CMovingUnit::eMoving)
		{
			member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eBlocked);
			// A moving member counts as arrived only if it was marked so earlier, for instance
			// when it is just shifting its place.
			allArrived = allArrived && (member.entryFlags & CPlatoonMember::eArrived);
			++i;
			continue;
		}
		if (member.entryFlags & CPlatoonMember::eLeaveSoon)
		{
			member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eLeaveSoon);
			// The entry that moves into this place is looked at next.
			RemoveMember(member.unit, 0, 0);
			continue;
		}
		// Once one member has not arrived, the && skips NoteArrival for the rest of this tick;
		// they are looked at again on a later one.
		allArrived = allArrived && NoteArrival(i);
		++i;
	}
	if (members.count == 0)
	{
		return;
	}
	if (allArrived)
	{
		// The waypoint is the end of the present leg and the target the end of the journey. While
		// they differ, reaching the waypoint starts the next leg.
		const bool journeyOver = target[0] == waypoint[0] && target[1] == waypoint[1] && target[2] == waypoint[2];
		if (!journeyOver)
		{
			MoveTo(target[0], target[1], target[2]);
		}
		else if ((mode & eModeKeepFormation) && !(mode & (eDomainAir | eModeFreeUnits)))
		{
			for (i32 i = 0; i < members.count; ++i)
			{
				CPlatoonMember& member = members.items[i];
				i32 x = 0;
				i32 y = 0;
				FormationCell(i, target[0], target[1], x, y);
				// Each level has two region planes, chosen by the lowest bit of the chassis kind:
				// level 1 with kind 2 gives plane 2, with kind 1 plane 3.
				const i32 plane = waypoint[2] * 2 + (member.unit->ChassisKind() & 1);
				if (IsGridCell(x, y, waypoint[2]) && RegionAt(x, y, plane) && !IsAtFormationPlace(i))
				{
					// The marks are cleared before the member is sent, so that it has to arrive
					// again at its formation cell.
					member.entryFlags &= ~static_cast<u32>(CPlatoonMember::eArrived | CPlatoonMember::eInFormation);
					SendMember(i, x, y, waypoint[2]);
				}
			}
		}
	}
	for (i32 i = 0; i < members.count; ++i)
	{
		CPlatoonMember& member = members.items[i];
		// Moving members lost this mark in the first loop, so these are at rest. Each is sent to
		// the cell it already stands on, which makes that its goal.
		if (member.entryFlags & CPlatoonMember::eBlocked)
		{
			member.entryFlags =
				(member.entryFlags & ~static_cast<u32>(CPlatoonMember::eBlocked)) | CPlatoonMember::eInFormation;
			SendMember(i, member.unit->CellX(), member.unit->CellY(), member.unit->Level());
		}
	}
}

// ---- Overrides that keep the group consistent ----

u16 CPlatoon::GetPositionX()
{
	if (members.count == 0)
	{
		// The average over no members is not defined: the platoon answers its own position.
		return position.x;
	}
	// Summed in 64 bits, as the u16 result type would overflow after a few members; positions 1000
	// and 2000 give 1500.
	i64 sum = 0;
	for (const CPlatoonMember& member : members)
	{
		sum += member.unit->position.x;
	}
	return static_cast<u16>(sum / members.count);
}

u16 CPlatoon::GetPositionY()
{
	if (members.count == 0)
	{
		return position.y;
	}
	i64 sum = 0;
	for (const CPlatoonMember& member : members)
	{
		sum += member.unit->position.y;
	}
	return static_cast<u16>(sum / members.count);
}

i32 CPlatoon::SetPlatoon(CActive* other, i32)
{
	// Merging into nothing or into itself is refused; going on would dissolve the platoon.
	if (!other || other == this)
	{
		return 0;
	}
	for (i32 i = members.count - 1; i >= 0; --i)
	{
		if (i >= members.count)
		{
			continue;
		}
		CMovingUnit* unit = members.items[i].unit;
		if (!(unit->flags & CMovingUnit::eMoving))
		{
			CRefHolder<CMovingUnit> hold(unit);
			// This reference keeps the unit alive between leaving this platoon's list and joining
			// the other one.
			unit->AddRef();
			RemoveMember(unit, 0, 0);
			(void)unit->SetPlatoon(other, 1);
		}
	}
	if (members.count == 0)
	{
		RemoveFromMap(0);
	}
	// Members still in transit are let go by the later updates.
	flags &= ~static_cast<u32>(eFlagInitialised);
	return 1;
}

void CPlatoon::SetSelected(i32 selected, i32 talk)
{
	CActive::SetSelected(selected, talk);
	for (CPlatoonMember& member : members)
	{
		// Members are passed 0 for talk, so the caller's value goes to the base call alone and a
		// large group does not answer all at once.
		member.unit->SetSelected(selected, 0);
	}
}

void CPlatoon::ChangeOwner(CObjectOwner* newOwner)
{
	CLevelPlayer* levelPlayer = LevelPlayerOf(newOwner);
	// Taken off the old owner's list while owner still names it; the base call below changes that.
	if (owner)
	{
		owner->RemovePlatoon(this);
	}
	// The members change owner without leaving: their links are cleared while they do.
	for (CPlatoonMember& member : members)
	{
		member.unit->SetPlatoonField(nullptr);
		member.unit->ChangeOwner(levelPlayer);
	}
	CActive::ChangeOwner(levelPlayer);
	// The links are restored only after every member and the platoon have the new owner.
	for (CPlatoonMember& member : members)
	{
		member.unit->SetPlatoonField(this);
	}
	if (levelPlayer)
	{
		levelPlayer->AddPlatoon(this);
	}
}

void CPlatoon::GetCommandStates(i32* table)
{
	if (!table)
	{
		return;
	}
	// Entry 0 of the table is its header: click-target category c is entry c + 1.
	i32* category = table + 1;
	// Later blocks overwrite earlier ones, so their order matters where entries overlap. Entries
	// no block touches keep what the caller put there.
	if (mode & eDomainLand)
	{
		for (i32 entry : {0, 2, 5, 50})
		{
			category[entry] = 8;
		}
		for (i32 entry : {18, 20, 22, 23, 24, 43})
		{
			category[entry] = 9;
		}
	}
	if (movementValues[4] != 0)
	{
		category[3] = category[4] = 8;
	}
	if (mode & eDomainAir)
	{
		// Air members open all five entries from 0 to 4, including 3 and 4, which otherwise depend
		// on movementValues[4].
		for (i32 entry = 0; entry <= 4; ++entry)
		{
			category[entry] = 8;
		}
	}
	bool armed = false;
	for (const CPlatoonMember& member : members)
	{
		// One armed member is enough to give the whole platoon the attack entries.
		armed = armed || (member.unit->roleFlags & eRoleArmed);
	}
	if (armed)
	{
		for (i32 entry : {10, 11, 12, 16, 17, 47})
		{
			category[entry] = 15;
		}
	}
}

void CPlatoon::FillCommandPanel(CCommandList& list)
{
	AddScriptCommandButtons(script, list, 1);
}

i32 CPlatoon::GetCommandName(i32 row, CCountedString& outText)
{
	return GetScriptCommandStatusText(script, row, outText);
}

// ---- Script-visible methods ----

i32 CPlatoon::IsEnemy(CWorldObject* object)
{
	return OwnerRelation(this, object, eRelationEnemy);
}

i32 CPlatoon::IsNeutral(CWorldObject* object)
{
	return OwnerRelation(this, object, eRelationNeutral);
}

i32 CPlatoon::IsAlly(CWorldObject* object)
{
	return OwnerRelation(this, object, eRelationAllyOrOwn);
}

i32 CPlatoon::IsObjectVisible(CWorldObject* object)
{
	return OwnerSees(this, object);
}

i32 CPlatoon::GetMapLeft()
{
	i32 bounds[4];
	// The rectangle comes back as left, top, right, bottom; this getter and the next three pick
	// one value each.
	GetPlayableRect(this, bounds[0], bounds[1], bounds[2], bounds[3]);
	return bounds[0];
}

i32 CPlatoon::GetMapTop()
{
	i32 bounds[4];
	GetPlayableRect(this, bounds[0], bounds[1], bounds[2], bounds[3]);
	return bounds[1];
}

i32 CPlatoon::GetMapRight()
{
	i32 bounds[4];
	GetPlayableRect(this, bounds[0], bounds[1], bounds[2], bounds[3]);
	return bounds[2];
}

i32 CPlatoon::GetMapBottom()
{
	i32 bounds[4];
	GetPlayableRect(this, bounds[0], bounds[1], bounds[2], bounds[3]);
	return bounds[3];
}

// Measured from the leader and not from the average position. An empty platoon answers 0, the same
// as standing on the point.
i32 CPlatoon::GetDistanceTo(i32 x, i32 y)
{
	if (members.count == 0)
	{
		return 0;
	}
	return OctagonalLength(GetLeaderX() - x, GetLeaderY() - y);
}

// Stops the members directly, where a single unit posts code 10 and acts on it later.
void CPlatoon::StartCommand10()
{
	if (members.count > 0)
	{
		Stop();
	}
}

// One moving member is enough. The answer is exactly 1, unlike the single unit's, which is the
// flag bit.
i32 CPlatoon::HasFlag1000()
{
	for (const CPlatoonMember& member : members)
	{
		if (member.unit->flags & CMovingUnit::eMoving)
		{
			return 1;
		}
	}
	return 0;
}

// This and the next three differ only in the capability bit they ask about: 1, 2, 4 and 8.
i32 CPlatoon::HasEquipmentCapability1()
{
	return AnyMemberHasCapability(1);
}

i32 CPlatoon::HasEquipmentCapability2()
{
	return AnyMemberHasCapability(2);
}

i32 CPlatoon::HasEquipmentCapability4()
{
	return AnyMemberHasCapability(4);
}

i32 CPlatoon::HasEquipmentCapability8()
{
	return AnyMemberHasCapability(8);
}
