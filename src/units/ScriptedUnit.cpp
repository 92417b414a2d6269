/*
 * Base of units driven by a script, with two layers of orders. A queued command that passes the
 * jam and issuer tests is held as the current command and passed to the script function numbered
 * by its kind; the script, in turn, sets a command code with its parameters, which RunCommandCode
 * turns into a unit state. Each update steps that state and then ticks the script, so the script
 * sees the state already moved on. The script field may be null, and the second target and the
 * current command are counted references that change hands through the Store helpers,
 * TakeUnitCommand and EndCurrentCommand.
 */
#include "units/ScriptedUnit.h"

#include "base/ObjectArchive.h"
#include "base/Stream.h"
#include "base/TranslationTable.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/PassiveObject.h"
#include "script/ScriptClass.h"
#include "script/ScriptHandles.h"
#include "script/ScriptInstance.h"
#include "script/ScriptReferences.h"
#include "units/CacheListing.h"
#include "world/CellGrid.h"
#include "world/CellLine.h"
#include "world/CellQueries.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/LevelTable.h"
#include "world/MapObjectHandles.h"
#include "world/ParameterRecord.h"

CClassRegistration CScriptedUnit::classRegistration(0x400101, sizeof(CScriptedUnit),
													CreateRegisteredObject<CScriptedUnit>);

namespace
{
/** Jam bits of the active object's timed effects: jammed in this visibility period (bit 0) or the previous one. */
constexpr u8 JamBits = 0x11;

/** Stores @p object in @p slot (counted), releasing what it held. */
template <class T>
void StoreCounted(T*& slot, T* object)
{
	// The new object is counted before the old one is released: storing the object the slot
	// already holds would otherwise drop what may be its last reference. The slot is also
	// rewritten before the release, so code run by that release finds the new value.
	if (object)
	{
		object->AddRef();
	}
	T* old = slot;
	slot = object;
	if (old)
	{
		old->Release();
	}
}
} // namespace

// The record owns the reference that TakeUnitCommand moved into it, so a handler that takes a
// command into a local record gives up the target on whichever path it returns.
CUnitCommandRecord::~CUnitCommandRecord()
{
	if (secondTarget)
	{
		secondTarget->Release();
	}
}

CScriptedUnit::~CScriptedUnit()
{
	// Zero skips the script's stop function; just the clean-up of the instance runs here.
	DestroyScript(0);
	StoreSecondTarget(nullptr);
	StoreCurrentCommand(nullptr);
}

// ---- Persistence ----

int CScriptedUnit::Load(CStream& stream)
{
	if (!CActive::Load(stream))
	{
		return 0;
	}
	// The running script goes before anything is read in its place, so a load that fails from here
	// on leaves the unit without its former script.
	DestroyScript(0);
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (archive)
	{
		if (!LoadScriptInstance(*archive, script, this))
		{
			return 0;
		}
	}
	else
	{
		// Without an archive only "no script" can be read.
		u32 presence = 1;
		// Presence starts at 1, so a read that leaves it untouched is refused and not taken for
		// "no script".
		stream.Read(&presence, 4);
		if (presence != 0)
		{
			stream.status = CStream::eStatusBadData;
			return 0;
		}
	}
	stream.Read(&unitState, 4);
	StoreCurrentCommand(nullptr);
	CObjectArchive::ReadRef(stream, currentCommand);
	// Order and byte counts must match Save exactly. The 6 bytes are the three command words that
	// TakeUnitCommand copies.
	stream.Read(&commandCode, 2).Read(&commandX, 2).Read(&commandY, 2).Read(&commandZ, 2);
	stream.Read(commandWords, 6).Read(&commandExtra, 2);
	StoreSecondTarget(nullptr);
	CObjectArchive::ReadRef(stream, secondTarget);
	stream.Read(&countdown, 4);
	return 1;
}

int CScriptedUnit::Save(CStream& stream)
{
	if (!CActive::Save(stream))
	{
		return 0;
	}
	CObjectArchive* archive = CObjectArchive::Of(stream);
	if (archive)
	{
		if (!SaveScriptInstance(*archive, script))
		{
			return 0;
		}
	}
	else
	{
		// A script cannot be written without an archive. The record then says "no script", and a
		// unit that does have one fails with bad data, so the loss does not pass unnoticed.
		const u32 presence = 0;
		stream.Write(&presence, 4);
		if (script)
		{
			stream.status = CStream::eStatusBadData;
			return 0;
		}
	}
	stream.Write(&unitState, 4);
	CObjectArchive::WriteRef(stream, currentCommand);
	stream.Write(&commandCode, 2).Write(&commandX, 2).Write(&commandY, 2).Write(&commandZ, 2);
	stream.Write(commandWords, 6).Write(&commandExtra, 2);
	CObjectArchive::WriteRef(stream, secondTarget);
	stream.Write(&countdown, 4);
	return 1;
}

// ---- The script ----

void CScriptedUnit::DestroyScript(i32 stop)
{
	if (!script)
	{
		return;
	}
	CScriptInstance* old = script;
	// The stop function runs while the field is still set, so calls it makes back into the unit
	// still find the script, unlike those of the clean-up below.
	if (stop)
	{
		CallScriptFunction(old, eFunctionStop);
	}
	// The field is clear before the clean-up runs: a script that calls back into the unit finds no script.
	script = nullptr;
	DestroyScriptInstance(old);
	FreeScriptInstance(old);
}

// The new instance is made first, so a failure keeps the old script. The start function is not
// called here, unlike in SetUnitScriptByGuid; a script set before AfterCreate is started there.
void CScriptedUnit::SetScript(CScriptClass* scriptClass)
{
	CScriptInstance* made = CreateScriptInstance(scriptClass, this);
	if (!made)
	{
		return;
	}
	DestroyScript(1);
	script = made;
}

void CScriptedUnit::ClearAttached()
{
	// The attached bit goes first: a handle of this unit then names nothing for the stop function.
	CActive::ClearAttached();
	CallFunction(eFunctionStop);
}

void CScriptedUnit::AfterCreate()
{
	CActive::AfterCreate();
	CallFunction(eFunctionStart);
}

// Without a script the answer is 0, so callers need no test of their own. PassCommandToScript also
// reads a 0 from a script function as "command finished".
u32 CScriptedUnit::CallFunction(i32 n)
{
	return script ? CallScriptFunction(script, n) : 0;
}

u32 CScriptedUnit::SendUnitScriptEvent(i32 n)
{
	return script ? SendScriptEvent(script, n) : 0;
}

u32 CScriptedUnit::SendUnitScriptEvent1(i32 n, i32 a)
{
	return script ? SendScriptEvent1(script, n, static_cast<u32>(a)) : 0;
}

u32 CScriptedUnit::SendUnitScriptEvent2(i32 n, i32 a, CWorldObject* object)
{
	// The script receives a handle for the object, not its pointer.
	return script ? SendScriptEvent2(script, n, static_cast<u32>(a), GetScriptMapObjectHandle(object)) : 0;
}

// Answers 1 when the script is running afterwards. Asking for the one already running succeeds
// without restarting it; a null id, an unsuitable script or a failed load gives 0 and changes
// nothing in the unit.
i32 CScriptedUnit::SetUnitScriptByGuid(const GUID& guid)
{
	if (IsNullGuid(guid))
	{
		return 0;
	}
	GUID running;
	GetUnitScriptGuid(running);
	if (script && running == guid)
	{
		return 1;
	}
	// Installed scripts, and cached ones from other players only when they pass the reader's checks.
	if (!IsUnitScriptSuitable(this, guid, 0))
	{
		return 0;
	}
	// The new class is loaded and its instance made before the old script goes: a file that vanished or fails to
	// load leaves the unit with the script it runs.
	CScriptClass* scriptClass = LoadScriptClassByKey(guid);
	CScriptInstance* made = scriptClass ? CreateScriptInstance(scriptClass, this) : nullptr;
	if (!made)
	{
		ReleaseScriptClass(scriptClass);
		return 0;
	}
	DestroyScript(1);
	script = made;
	CallFunction(eFunctionStart);
	// This comes after the start function, so a command code that function left waiting is wiped
	// as well.
	ClearCommand();
	ReleaseScriptClass(scriptClass);
	return 1;
}

void CScriptedUnit::GetUnitScriptGuid(GUID& out) const
{
	out = script && script->scriptClass ? script->scriptClass->guid : GUID{};
}

// ---- Update and lifetime ----

void CScriptedUnit::PreUpdate() {}

// PreUpdate runs before the base and even on a tick the base refuses. When the base answers 0,
// neither the state nor the script advances.
i32 CScriptedUnit::Update(i32 tickFlags)
{
	PreUpdate();
	if (!CActive::Update(tickFlags))
	{
		return 0;
	}
	StepState();
	if (script)
	{
		TickScriptInstance(script);
	}
	return 1;
}

void CScriptedUnit::ReleaseReferences()
{
	// The command and target are dropped before the stop function is called, so it finds no
	// command code and cannot act on them.
	StoreCurrentCommand(nullptr);
	commandCode = 0;
	StoreSecondTarget(nullptr);
	CallFunction(eFunctionStop);
	// When its level is taken down with everything on it, the objects its script holds go too: two units whose
	// scripts hold each other (a target, a partner) would keep each other alive for ever. In a running game the
	// script keeps what it holds, as a loaded game's script does.
	const CLevelPlayer* owner = GetLevelPlayer();
	const CLevelMap* map = owner ? owner->GetLevelMap() : nullptr;
	CScriptReferences* held = script ? GetScriptReferences(script) : nullptr;
	if (held && (!map || FindLevelSlot(map) < 0))
	{
		held->ReleaseAll();
	}
	CActive::ReleaseReferences();
}

void CScriptedUnit::OnLevelRemoved(i32 level)
{
	CActive::OnLevelRemoved(level);
	const CLevelMap* removed = GetLevelMapInSlot(level);
	// An object counts as being on the removed level through its owner's map, not its own
	// position. An object without an owner, or an empty slot, never matches, so such references
	// are kept.
	auto ownedThere = [removed](CWorldObject* object)
	{
		CLevelPlayer* objectOwner = object && removed ? object->GetLevelPlayer() : nullptr;
		return objectOwner && objectOwner->GetLevelMap() == removed;
	};
	if (currentCommand && ownedThere(currentCommand->target))
	{
		StoreCurrentCommand(nullptr);
	}
	if (ownedThere(secondTarget))
	{
		// The code goes with its target: left alone it could later run with a null object.
		commandCode = 0;
		StoreSecondTarget(nullptr);
	}
	CallFunction(eFunctionStop);
}

void CScriptedUnit::ChangeOwner(CObjectOwner* levelPlayer)
{
	CActive::ChangeOwner(levelPlayer);
	SendUnitScriptEvent(eEventOwnerChanged);
}

// ---- The command road ----

i32 CScriptedUnit::AcceptsIssuer(const CCommand* command) const
{
	// No command, or a negative issuer, is accepted from anyone. Otherwise the issuer must be the
	// present owner: an order of player 2 is refused once player 3 has the unit, and a unit
	// without an owner refuses it too.
	if (!command || command->issuingPlayer < 0)
	{
		return 1;
	}
	return owner && owner->playerNumber == command->issuingPlayer ? 1 : 0;
}

i32 CScriptedUnit::GiveCommand(CCommand* command)
{
	if (!AcceptsIssuer(command))
	{
		return 0;
	}
	return CActive::GiveCommand(command);
}

i32 CScriptedUnit::StartCommand(CCommand* command)
{
	// A jammed unit drops the order; so does a unit that changed hands since a player queued it.
	if (!command || (bonusFlags & JamBits) || !AcceptsIssuer(command))
	{
		// The answer is 1 here as on the normal path, so the caller cannot tell a dropped order
		// from one passed on. The current command is left as it was.
		return 1;
	}
	PassCommandToScript(command);
	return 1;
}

void CScriptedUnit::PassCommandToScript(CCommand* command)
{
	// Stored before the script runs, so that the script can end it from inside the call and the
	// comparison at the end can notice.
	StoreCurrentCommand(command);
	const CCommandKindInfo* info = GetCommandKindInfo(command->kind);
	if (!info)
	{
		return;
	}
	CCommandArguments arguments;
	// The result stays 0 when there is no script or the arguments cannot be read, so such a
	// command is ended at once below.
	u32 result = 0;
	if (GetCommandArguments(*command, info->argumentSignature, arguments) && script)
	{
		const i32 kind = command->kind;
		const i32* v = arguments.values;
		auto word = [](i32 value) { return static_cast<u32>(value); };
		// The signature picks how many words the script function takes: none, one, an object
		// handle, three, five or six. The command kind itself is the function number.
		switch (info->argumentSignature)
		{
		case 0:
			result = CallScriptFunction(script, kind);
			break;
		case 1:
		case 2:
			result = CallScriptFunction1(script, kind, word(v[0]));
			SetChanged();
			break;
		case 3:
			result = CallScriptFunction1(script, kind, GetScriptMapObjectHandle(arguments.object));
			break;
		case 4:
			result = CallScriptFunction3(script, kind, word(v[0]), word(v[1]), word(v[2]));
			break;
		case 5:
			result = CallScriptFunction5(script, kind, word(v[0]), word(v[1]), word(v[2]), word(v[3]), word(v[4]));
			break;
		default:
			result = CallScriptFunction6(script, kind, word(v[0]), word(v[1]), word(v[2]), word(v[3]), word(v[4]),
										 word(v[5]));
			break;
		}
	}
	// The script may have ended this command, or started another, while it ran.
	if (result == 0 && currentCommand == command)
	{
		// A non-zero result keeps the command current until something ends it, such as the script
		// through DropCommandTarget.
		EndCurrentCommand(0);
	}
}

void CScriptedUnit::EndCurrentCommand(i32 keep)
{
	// The queue may hand over the next command at once (a platoon's): the ended one is held until it moved on.
	CCommand* ended = currentCommand;
	// The field is emptied before the queue moves on. A next command started inside that call is
	// then stored in an empty field, and the release below touches just the ended one.
	currentCommand = nullptr;
	AdvanceCommandQueue(ended, keep);
	if (ended)
	{
		ended->Release();
	}
}

i32 CScriptedUnit::IsCommandBusy()
{
	return currentCommand ? 1 : 0;
}

// ---- Command-code layer ----

void CScriptedUnit::SetUnitCommand(i32 code)
{
	commandCode = static_cast<u16>(code);
	StoreSecondTarget(nullptr);
	RunCommandCodeIfIdle();
}

void CScriptedUnit::SetUnitCommandParam(i32 code, i32 parameter)
{
	// The parameter is stored first because SetUnitCommand may run the code at once and read it.
	// Only the low 16 bits are kept: 70000 is stored as 4464.
	commandExtra = static_cast<u16>(parameter);
	SetUnitCommand(code);
}

void CScriptedUnit::SetUnitCommandObject(i32 code, CWorldObject* object)
{
	commandCode = static_cast<u16>(code);
	StoreSecondTarget(object);
	RunCommandCodeIfIdle();
}

void CScriptedUnit::SetUnitCommandObjectParam(i32 code, CWorldObject* object, i32 parameter)
{
	commandExtra = static_cast<u16>(parameter);
	SetUnitCommandObject(code, object);
}

void CScriptedUnit::SetUnitCommandPoint(i32 code, i32 x, i32 y, i32 z)
{
	// Code, target and coordinates must all be in place before the last call, which may consume
	// them immediately.
	commandCode = static_cast<u16>(code);
	StoreSecondTarget(nullptr);
	commandX = static_cast<u16>(x);
	commandY = static_cast<u16>(y);
	commandZ = static_cast<u16>(z);
	RunCommandCodeIfIdle();
}

void CScriptedUnit::SetUnitCommandPointParam(i32 code, i32 x, i32 y, i32 z, i32 parameter)
{
	commandExtra = static_cast<u16>(parameter);
	SetUnitCommandPoint(code, x, y, z);
}

void CScriptedUnit::RunCommandCodeIfIdle()
{
	// A waiting unit keeps the code until its wait ends. In every other state the class's RunCommandCode decides at
	// once: a moving unit ends its movement at the cell where it will stand, a working builder its work.
	if (unitState != 1)
	{
		RunCommandCode();
	}
}

void CScriptedUnit::TakeUnitCommand(CUnitCommandRecord& out)
{
	out.code = commandCode;
	out.x = commandX;
	out.y = commandY;
	out.z = commandZ;
	for (i32 i = 0; i < 3; ++i)
	{
		out.words[i] = commandWords[i];
	}
	out.parameter = commandExtra;
	// A record used a second time still holds a target, which is released before it is
	// overwritten.
	if (out.secondTarget)
	{
		out.secondTarget->Release();
	}
	// The record takes the unit's reference.
	out.secondTarget = secondTarget;
	secondTarget = nullptr;
	// With the code at 0 the command counts as taken, and a later SetUnitStateNotify will not run
	// it again. The coordinates, words and parameter stay behind as stale values.
	commandCode = 0;
}

void CScriptedUnit::SetUnitStateNotify(i32 state)
{
	// The state changes first because RunCommandCode decides by it. This is how a code given
	// during a wait finally gets run.
	unitState = state;
	if (commandCode != 0)
	{
		RunCommandCode();
	}
}

// ---- State machine ----

i32 CScriptedUnit::StepState()
{
	// Answers 1 when the state was one of the two handled here and 0 for any other, which is left
	// to an overriding class. Update ignores the answer.
	if (unitState == 0)
	{
		return 1;
	}
	if (unitState == 1)
	{
		// A wait of 3 counts 3, 2, 1 down to 0 in three steps; the fourth step ends it.
		if (countdown > 0)
		{
			--countdown;
		}
		else
		{
			// The unit is made pushable before the notification. A waiting code 1 starts a new
			// wait inside that call and sets the standing flag again, which the reverse order
			// would clear.
			SetPushable(1);
			SetUnitStateNotify(0);
		}
		return 1;
	}
	return 0;
}

void CScriptedUnit::RunCommandCode()
{
	// Code 1, the wait, is the one handled here, from state 0 or 1. Another code, or another
	// state, leaves the command pending.
	if (commandCode != 1 || (unitState != 0 && unitState != 1))
	{
		return;
	}
	CUnitCommandRecord taken;
	TakeUnitCommand(taken);
	countdown = taken.parameter;
	SetPushable(0);
	unitState = 1;
}

void CScriptedUnit::ClearCommand()
{
	// The base form is called directly: this class's own ReleaseReferences would also run the
	// script's stop function. The state and countdown are not touched, so a wait already begun
	// runs out normally.
	CActive::ReleaseReferences();
	StoreCurrentCommand(nullptr);
	commandCode = 0;
	StoreSecondTarget(nullptr);
	SetLightMode(0);
	SetChanged();
}

void CScriptedUnit::SetPushable(i32 flag)
{
	// The sense is inverted: pushable means the standing flag is clear.
	if (flag)
	{
		flags &= ~eFlagStanding;
	}
	else
	{
		flags |= eFlagStanding;
	}
}

void CScriptedUnit::StoreSecondTarget(CWorldObject* object)
{
	StoreCounted(secondTarget, object);
}

void CScriptedUnit::StoreCurrentCommand(CCommand* command)
{
	StoreCounted(currentCommand, command);
}

// ---- The command panel ----

void CScriptedUnit::FillCommandPanel(CCommandList& list)
{
	const CScriptClass* scriptClass = script ? script->scriptClass : nullptr;
	if (!scriptClass)
	{
		return;
	}
	const u8* vars = reinterpret_cast<const u8*>(script->Variables());
	for (i32 kind = 5; kind <= 124; ++kind)
	{
		const char* state = scriptClass->GetCommandStateText(kind, vars);
		// A kind without a state text gets no button. The text is asked for with the script's
		// variables, so a script can show, hide or reword a button as it runs.
		if (!state || !*state)
		{
			continue;
		}
		const u32 rowFlags = scriptClass->GetCommandFlags(kind);
		CCommandButton entry;
		entry.kind = kind;
		entry.parameter1 = 1;
		entry.parameter2 = 0;
		// This holds 2 or 0, not 1, so test it for non-zero.
		entry.enabled = static_cast<i32>(rowFlags & 2);
		entry.active = static_cast<i32>(rowFlags & 1);
		entry.text = CCountedString(state);
		entry.value = 0;
		entry.text2 = CCountedString(scriptClass->GetCommandDescription(kind));
		entry.value2 = static_cast<i32>(scriptClass->GetCommandParam(kind));
		entry.text3 = CCountedString(scriptClass->GetCommandName(kind));
		list.AddOrUpdate(entry);
	}
}

// The row is a command kind, and the text is the state text that labels the button, not the
// class's command name. On 0 the output text is left unchanged.
i32 CScriptedUnit::GetCommandName(i32 row, CCountedString& outText)
{
	const CScriptClass* scriptClass = script ? script->scriptClass : nullptr;
	const char* state =
		scriptClass ? scriptClass->GetCommandStateText(row, reinterpret_cast<const u8*>(script->Variables())) : "";
	if (!state || !*state)
	{
		return 0;
	}
	outText = CCountedString(state);
	return 1;
}

// ---- Common unit-script operations ----

void CScriptedUnit::StartCommand1(i32 ticks)
{
	// Code 1 with the ticks as parameter: RunCommandCode moves them into the countdown and enters
	// state 1. A unit already waiting finishes its present wait first.
	SetUnitCommandParam(1, ticks);
}

i32 CScriptedUnit::IsMoveState1()
{
	return unitState == 1 ? 1 : 0;
}

void CScriptedUnit::DropCommandTarget(i32 keep)
{
	EndCurrentCommand(keep);
}

i32 CScriptedUnit::HasNoCommand()
{
	// This looks at the command code alone. A command from the queue may still be current, which
	// is what IsCommandBusy tells.
	return commandCode == 0 ? 1 : 0;
}

i32 CScriptedUnit::GetOwnerColourIndex()
{
	return owner ? owner->colour : 0;
}

CLevelMap* CScriptedUnit::OwnerLevelMap() const
{
	return owner ? owner->GetLevelMap() : nullptr;
}

// One fog byte covers 4 x 4 cells, with 64 blocks to a row: cell (10, 21) on level 0 is at 5 * 64
// + 2 = 322. The result is the owner's bit, not 1. A cell off the map, or a unit without an owner,
// gives 0 as well, so 0 alone does not mean the cell is open.
i32 CScriptedUnit::IsPointHidden(i32 x, i32 y, i32 level)
{
	if (!owner || !IsInsideLevelMap(OwnerLevelMap(), x, y, level))
	{
		return 0;
	}
	return FogPlane[level * GridBlockCount + (y >> 2) * 64 + (x >> 2)] & owner->ownBit;
}

i32 CScriptedUnit::IsCellOpenToOwner(i32 x, i32 y, i32 level)
{
	// The owner and map tests are repeated because IsPointHidden answers 0 when they fail.
	return owner && IsInsideLevelMap(OwnerLevelMap(), x, y, level) && !IsPointHidden(x, y, level) ? 1 : 0;
}

i32 CScriptedUnit::HasResourceAt(i32 x, i32 y, i32 level)
{
	return GetResourceAt(x, y, level) > 0 ? 1 : 0;
}

i32 CScriptedUnit::GetResourceAt(i32 x, i32 y, i32 level)
{
	// Level 0 alone is looked up, and a cell hidden from the owner reads as empty, so a script
	// learns nothing through the fog.
	if (level != 0 || !IsCellOpenToOwner(x, y, level))
	{
		return 0;
	}
	return ResourceLayer[CellIndex(x, y)];
}

i32 CScriptedUnit::IsUsableObjectAt(i32 x, i32 y, i32 level)
{
	if (!IsCellOpenToOwner(x, y, level))
	{
		return 0;
	}
	CMapObjectHolder holder;
	CMapObject* object = FindStaticObjectInCell(x, y, level, holder);
	if (!object || !IsOfClass(object, eClassPassiveObject))
	{
		return 0;
	}
	const bool marked = object->definition && (object->definition->GetWord(CPassiveObject::eWordFlags) & 0x20) != 0;
	// The owner is known to be set here, since IsCellOpenToOwner has already refused a unit
	// without one.
	return marked && object->IsSeenBy(owner->ownBit) ? 1 : 0;
}

namespace
{
/** The owner bit of @p object's owner; 0 when it has none. */
u16 OwnerBitOf(CWorldObject* object)
{
	CLevelPlayer* objectOwner = object ? object->GetLevelPlayer() : nullptr;
	// A bit of 0 matches no mask, so an object without an owner is neither enemy, neutral nor
	// ally.
	return objectOwner ? objectOwner->ownBit : 0;
}
} // namespace

i32 CScriptedUnit::IsEnemy(CWorldObject* object)
{
	// The answer is the matching bit: owner bit 4 against mask 6 gives 4. Callers must test for
	// non-zero and not compare with 1.
	return owner && owner->player ? OwnerBitOf(object) & owner->player->enemyMask : 0;
}

i32 CScriptedUnit::IsNeutral(CWorldObject* object)
{
	return owner && owner->player ? OwnerBitOf(object) & owner->player->neutralMask : 0;
}

i32 CScriptedUnit::IsAlly(CWorldObject* object)
{
	if (!owner)
	{
		return 0;
	}
	// Without a player the level owner's own vision mask stands in; the enemy and neutral tests
	// have no such fallback and answer 0.
	const u16 shared = owner->player ? owner->player->visionMask : owner->visionMask;
	return OwnerBitOf(object) & shared;
}

i32 CScriptedUnit::IsObjectVisible(CWorldObject* object)
{
	// The class is tested before the cast, so a world object that is not a map object simply
	// counts as not visible.
	CMapObject* seen = object && IsOfClass(object, eClassMapObject) ? static_cast<CMapObject*>(object) : nullptr;
	return seen && owner ? seen->IsSeenBy(owner->ownBit) : 0;
}

i32 CScriptedUnit::GetMapLeft()
{
	const CLevelMap* map = OwnerLevelMap();
	// The border and one more cell are left out: x0 = 0 with a border of 2 gives 3. On the far
	// side x1 = 99 gives 96. Without a map all four limits are 0.
	return map ? map->x0 + map->borderWidth + 1 : 0;
}

i32 CScriptedUnit::GetMapTop()
{
	const CLevelMap* map = OwnerLevelMap();
	return map ? map->y0 + map->borderWidth + 1 : 0;
}

i32 CScriptedUnit::GetMapRight()
{
	const CLevelMap* map = OwnerLevelMap();
	return map ? map->x1 - map->borderWidth - 1 : 0;
}

i32 CScriptedUnit::GetMapBottom()
{
	const CLevelMap* map = OwnerLevelMap();
	return map ? map->y1 - map->borderWidth - 1 : 0;
}

i32 CScriptedUnit::GetDistanceTo(i32 x, i32 y)
{
	// The position has 8 fraction bits, while the arguments are whole cells: a position of 2560 is
	// cell 10, so x = 7 gives a difference of 3.
	return OctagonalLength((position.x >> 8) - x, (position.y >> 8) - y);
}
