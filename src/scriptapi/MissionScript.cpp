/*
 * Connects a running level to its mission script: it ticks the script, sends it events, and keeps
 * the goals, briefings, timers and player slots that go with it. A mission object becomes
 * reachable once SetSlotMissionScript puts it in the table; from then on a handle of slot + 1 or a
 * level pointer leads to it. Removed units and buildings and script artefacts arrive through hooks
 * that InstallScriptMissionResolver sets, which look up the level's mission and pass the event on.
 * Saving and loading share one field routine, so both directions follow the same record order.
 */
#include "scriptapi/MissionScript.h"

#include "ai/MissionRemovalHooks.h"
#include "base/ObjectArchive.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Artefact.h"
#include "script/ScriptHandles.h"
#include "script/ScriptInstance.h"
#include "scriptapi/HostTargets.h"
#include "world/MapObjectHandles.h"
#include "world/RecordIo.h"
#include "world/WorldObject.h"

CClassRegistration CMissionScript::classRegistration(0x2004, sizeof(CMissionScript),
													 CreateRegisteredObject<CMissionScript>);

CMissionScript* MissionScriptTable[4] = {};
i32 (*ShowBriefingHook)(i32 tab) = nullptr;

// The instance learns its owner here, but not its mission handle, because the slot is still
// unknown; SetSlotMissionScript writes that word later.
CMissionScript::CMissionScript(CLevelMap* level, CScriptInstance* instance) : instance(instance), level(level)
{
	if (instance)
	{
		instance->owner = this;
	}
	ResourceUnitsPerLoad = 8;
	MoneyPerLoad = 250;
}

// Only the script instance and the object list are given back. The level and the player slots are
// borrowed pointers and are left alone.
CMissionScript::~CMissionScript()
{
	if (instance)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
		instance = nullptr;
	}
	ReleaseObjects();
}

void CMissionScript::ReleaseObjects()
{
	for (CWorldObject* object : objects)
	{
		if (object)
		{
			object->Release();
		}
	}
	objects.clear();
}

i32 CMissionScript::GetLevelSlot() const
{
	return level ? FindLevelSlot(level) : -1;
}

i32 CMissionScript::ClearPlayers()
{
	for (CLevelPlayer*& slot : players)
	{
		slot = nullptr;
	}
	return 1;
}

// Adds to what the slots already hold: a player number with no level player now keeps its old
// pointer unless ClearPlayers ran first.
i32 CMissionScript::FillPlayers()
{
	for (CPlayer* player : PlayerTable)
	{
		AddPlayer(player);
	}
	return 1;
}

void CMissionScript::AddPlayer(CPlayer* player)
{
	const i32 slot = GetLevelSlot();
	if (!player || slot < 0)
	{
		return;
	}
	CLevelPlayer* levelPlayer = player->GetLevelPlayer(slot);
	// The player number indexes the sixteen-entry array directly, so a number outside 0..15 must
	// not get through.
	if (levelPlayer && levelPlayer->playerNumber >= 0 && levelPlayer->playerNumber < 16)
	{
		players[levelPlayer->playerNumber] = levelPlayer;
	}
}

void CMissionScript::RemovePlayer(CPlayer* player)
{
	const i32 slot = GetLevelSlot();
	if (!player || slot < 0)
	{
		return;
	}
	CLevelPlayer* levelPlayer = player->GetLevelPlayer(slot);
	if (levelPlayer && levelPlayer->playerNumber >= 0 && levelPlayer->playerNumber < 16)
	{
		players[levelPlayer->playerNumber] = nullptr;
	}
}

i32 CMissionScript::Tick()
{
	if (!instance)
	{
		return 0;
	}
	TickScriptInstance(instance);
	// Timers count the ticks of a level in LevelTable; one that left it is not read (the object may stay in its slot
	// a little longer than its level).
	if (GetLevelSlot() < 0)
	{
		return 0;
	}
	const u32 now = static_cast<u32>(level->tickCount);
	// The instance is tested again before each timer, so the loop stops if an earlier step has
	// cleared it.
	for (i32 i = 0; i < eTimerCount && instance; ++i)
	{
		// Periods are never 0 (SetTimer stores never instead); a damaged save's 0 or negative period never fires.
		const i32 period = timerPeriods[i];
		// Timers follow the level's counter, not the moment they were set: a period of 20 set at
		// tick 30 first comes due at tick 40, then at 60.
		if (period > 0 && now % static_cast<u32>(period) == 0)
		{
			(void)SendScriptEvent(instance, i);
		}
	}
	return 0;
}

i32 CMissionScript::OnArtefactPicked(i32 number, i32 player)
{
	const i32 slot = GetLevelSlot();
	if (!instance || slot < 0 || player < 0 || player >= MaxPlayers || !PlayerTable[player])
	{
		return 0;
	}
	// The script receives the handle of the picker's level player on this level, not the player's
	// table index.
	const u32 picker = GetScriptPlayerHandle(PlayerTable[player]->GetLevelPlayer(slot));
	return static_cast<i32>(SendScriptEvent2(instance, eEventArtefactPicked, static_cast<u32>(number), picker));
}

void CMissionScript::OnUnitRemoved(CWorldObject* unit)
{
	if (instance)
	{
		(void)SendScriptEvent1(instance, eEventUnitRemoved, GetScriptMapObjectHandle(unit));
	}
}

void CMissionScript::OnBuildingRemoved(CWorldObject* building)
{
	if (instance)
	{
		(void)SendScriptEvent1(instance, eEventBuildingRemoved, GetScriptMapObjectHandle(building));
	}
}

void CMissionScript::OnMissionEnd()
{
	if (instance)
	{
		(void)SendScriptEvent(instance, eEventMissionEnd);
	}
}

void CMissionScript::SendUserEvent(i32 k, u32 a, u32 b, u32 c, u32 d)
{
	// The highest user event, k = 8, becomes event 22.
	if (instance && k >= 0 && k <= 8)
	{
		(void)SendScriptEvent4(instance, eEventUserFirst + k, a, b, c, d);
	}
}

// The pointer leads into the vector, so a later call with a higher number may move the goals and
// leave it dangling. Use it at once rather than keeping it.
SMissionGoal* CMissionScript::Goal(i32 n)
{
	if (n < 0 || n > eMaxGoal)
	{
		return nullptr;
	}
	if (goals.size() <= static_cast<size_t>(n))
	{
		// On an empty list, asking for goal 5 makes six entries, 0 to 5.
		goals.resize(static_cast<size_t>(n) + 1);
	}
	return &goals[static_cast<size_t>(n)];
}

i32 CMissionScript::SetTimer(i32 timer, i32 period)
{
	if (timer < 0 || timer >= eTimerCount || period < 0)
	{
		return 0;
	}
	timerPeriods[timer] = period == 0 ? eTimerNever : period;
	return 1;
}

// Runs for both saving and loading, so the order of these calls is the record layout; moving or
// inserting one makes existing saves unreadable.
void CMissionScript::RecordFields(CRecordIo& io)
{
	io.Uncounted(level);
	io.Records(goals, goalsGrowBy,
			   [&io](SMissionGoal& goal)
			   {
				   io.String(goal.text);
				   io.Value(goal.state);
				   io.Value(goal.enabled);
			   });
	io.Records(briefings, briefingsGrowBy, [&io](CCountedString& text) { io.String(text); });
	io.Value(buttonFlags);
	if (io.reading)
	{
		// Reading overwrites the list, so references held from before must be released first or
		// they would leak.
		ReleaseObjects();
	}
	// A list cut short gives back the references it already took.
	io.Records(
		objects, objectsGrowBy, [&io](CWorldObject*& object) { io.Counted(object); },
		[](CWorldObject*& object)
		{
			if (object)
			{
				object->Release();
			}
			object = nullptr;
		});
	io.Value(missionResult);
	for (i32& period : timerPeriods)
	{
		io.Value(period);
	}
}

int CMissionScript::Save(CStream& stream)
{
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (!archive)
	{
		return 0;
	}
	// Load reads in this same order: sixteen player references, the script instance, then the
	// remaining fields.
	for (CLevelPlayer* player : players)
	{
		archive->WriteObjectRef(player);
	}
	if (!SaveScriptInstance(*archive, instance) || archive->status != 0)
	{
		return 0;
	}
	CRecordIo io(stream, false);
	RecordFields(io);
	return 1;
}

int CMissionScript::Load(CStream& stream)
{
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (!archive)
	{
		return 0;
	}
	for (CLevelPlayer*& player : players)
	{
		archive->ReadUncountedRef(player);
	}
	// Loading into an object that already runs a script ends the old one first; otherwise its
	// pointer would be overwritten and the instance lost.
	if (instance)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
		instance = nullptr;
	}
	if (!LoadScriptInstance(*archive, instance, this))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	RecordFields(io);
	// A save holds what the host calls let a script add; more (a damaged or forged save) is cut as AddBriefing cuts.
	if (briefings.size() > MaxBriefings)
	{
		briefings.resize(MaxBriefings);
	}
	return 1;
}

void SetSlotMissionScript(i32 slot, CMissionScript* mission)
{
	if (slot < 0 || slot >= 4)
	{
		// The caller's reference is consumed even when the slot is out of range, so callers need
		// not release the mission themselves.
		if (mission)
		{
			(void)mission->Release();
		}
		return;
	}
	// The table already holds the new mission when the old one is released, so a lookup during its
	// destruction cannot find the dying object.
	CMissionScript* old = MissionScriptTable[slot];
	MissionScriptTable[slot] = mission;
	if (mission && mission->instance)
	{
		// The script's owner word names its mission by the slot, which it has only now.
		mission->instance->Words()[0] = static_cast<u32>(slot + 1);
	}
	if (old && old != mission)
	{
		(void)old->Release();
	}
}

CMissionScript* GetSlotMissionScript(i32 slot)
{
	return slot >= 0 && slot < 4 ? MissionScriptTable[slot] : nullptr;
}

u32 GetScriptMissionHandle(const CMissionScript* mission)
{
	// Testing the mission in the loop condition keeps null from matching an empty slot and getting
	// that slot's handle.
	for (i32 slot = 0; mission && slot < 4; ++slot)
	{
		if (MissionScriptTable[slot] == mission)
		{
			return static_cast<u32>(slot + 1);
		}
	}
	return 0;
}

namespace
{
CSerializable* ResolveMissionHandle(u32 handle)
{
	return handle >= 1 && handle <= 4 ? MissionScriptTable[handle - 1] : nullptr;
}

u32 MissionHandleOf(CSerializable* object)
{
	// An object of another class fails the cast and gets handle 0.
	return GetScriptMissionHandle(dynamic_cast<CMissionScript*>(object));
}

const SScriptHandleResolver MissionResolver = {&ResolveMissionHandle, &MissionHandleOf};

i32 AskMissionAboutArtefact(CLevelMap* level, i32 value, i32 player)
{
	CMissionScript* mission = GetLevelMissionScript(level);
	return mission ? mission->OnArtefactPicked(value, player) : 0;
}

void TellMissionUnitRemoved(const CLevelMap* level, CWorldObject* unit)
{
	if (CMissionScript* mission = GetLevelMissionScript(level))
	{
		mission->OnUnitRemoved(unit);
	}
}

void TellMissionBuildingRemoved(const CLevelMap* level, CWorldObject* building)
{
	if (CMissionScript* mission = GetLevelMissionScript(level))
	{
		mission->OnBuildingRemoved(building);
	}
}
} // namespace

CMissionScript* GetLevelMissionScript(const CLevelMap* level)
{
	const i32 slot = level ? FindLevelSlot(level) : -1;
	// The slot counts only if LevelTable holds this very level there.
	return slot >= 0 && slot < 4 && LevelTable[slot] == level ? MissionScriptTable[slot] : nullptr;
}

void InstallScriptMissionResolver()
{
	// The resolver serves both directions, from handle to object and back, so the two functions
	// must agree on slot + 1.
	SetScriptHandleResolver(eScriptHandleMission, &MissionResolver);
	ArtefactMissionHook = &AskMissionAboutArtefact;
	MissionRemovalHooks = SMissionRemovalHooks{&TellMissionUnitRemoved, &TellMissionBuildingRemoved};
}
