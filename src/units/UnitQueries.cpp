/*
 * Answers ownership, visibility and map-area questions for scripted objects and connects script
 * command rows to calls and panel buttons. The owner queries go from object to level player to
 * player and compare bit masks, answering 0 when a link is missing. Script calls first unpack the
 * command's arguments and then pick the call by their count. The button functions walk the script
 * class's rows and read their texts with the instance's current variables, so the result depends
 * on the script's state at that moment.
 */
#include "units/UnitQueries.h"

#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "script/ScriptClass.h"
#include "script/ScriptHandles.h"
#include "script/ScriptInstance.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandList.h"
#include "world/MapObjectHandles.h"

i32 OwnerRelation(CActive* self, CWorldObject* object, EOwnerRelation relation)
{
	CLevelPlayer* own = self ? LevelPlayerOf(self->owner.Get()) : nullptr;
	CLevelPlayer* other = object ? object->GetLevelPlayer() : nullptr;
	if (!own || !other)
	{
		return 0;
	}
	// The masks hold one bit per player: an `ownBit` of 4 against a mask of 6 answers 4. Without a
	// player the enemy and neutral masks are 0, while the shared mask falls back to the level
	// player's own.
	u16 mask = 0;
	switch (relation)
	{
	case eRelationEnemy:
		mask = own->player ? own->player->enemyMask : 0;
		break;
	case eRelationNeutral:
		mask = own->player ? own->player->neutralMask : 0;
		break;
	case eRelationAllyOrOwn:
		mask = own->player ? own->player->visionMask : own->visionMask;
		break;
	}
	return other->ownBit & mask;
}

i32 OwnerSees(CActive* self, CWorldObject* object)
{
	// The class is checked before the cast, so an object of another class, or null, counts as not
	// seen.
	CMapObject* seen = IsOfClass(object, eClassMapObject) ? static_cast<CMapObject*>(object) : nullptr;
	if (!self || !self->owner || !seen)
	{
		return 0;
	}
	return seen->IsSeenBy(self->owner->ownBit);
}

bool GetPlayableRect(const CActive* self, i32& left, i32& top, i32& right, i32& bottom)
{
	const CLevelMap* map = self ? self->GetLevelMap() : nullptr;
	if (!map)
	{
		left = top = right = bottom = 0;
		return false;
	}
	// The border and one more cell are left out on each side: x0 = 0, x1 = 127 and a border of 8
	// give 9..118, both ends playable.
	left = map->x0 + map->borderWidth + 1;
	top = map->y0 + map->borderWidth + 1;
	right = map->x1 - map->borderWidth - 1;
	bottom = map->y1 - map->borderWidth - 1;
	return true;
}

u32 CallCommandFunction(CScriptInstance* script, const CCommand& command, u8 signature)
{
	CCommandArguments args;
	if (!script || !GetCommandArguments(command, signature, args))
	{
		return 0;
	}
	u32 v[6];
	for (i32 i = 0; i < 6; ++i)
	{
		v[i] = static_cast<u32>(args.values[i]);
	}
	const i32 kind = command.kind;
	// Calls exist for 0, 1, 3, 5 and 6 arguments; another count answers 0 without calling the
	// script.
	switch (args.count)
	{
	case 0:
		return CallScriptFunction(script, kind);
	case 1:
		// Signature 3 carries an object, which the script receives as a handle instead of a
		// number.
		return CallScriptFunction1(script, kind, signature == 3 ? GetScriptMapObjectHandle(args.object) : v[0]);
	case 3:
		return CallScriptFunction3(script, kind, v[0], v[1], v[2]);
	case 5:
		return CallScriptFunction5(script, kind, v[0], v[1], v[2], v[3], v[4]);
	case 6:
		return CallScriptFunction6(script, kind, v[0], v[1], v[2], v[3], v[4], v[5]);
	default:
		return 0;
	}
}

void AddScriptCommandButtons(CScriptInstance* script, CCommandList& list, i32 describedValue)
{
	// The range 0..-1 is empty, so no row is skipped.
	AddScriptCommandButtonsExcept(script, list, describedValue, 0, -1);
}

void AddScriptCommandButtonsExcept(CScriptInstance* script, CCommandList& list, i32 describedValue, i32 skipFirst,
								   i32 skipLast)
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
		// An empty state text hides the row for now; the skipped range includes both of its ends.
		if (!state || !*state || (kind >= skipFirst && kind <= skipLast))
		{
			continue;
		}
		const u32 flags = scriptClass->GetCommandFlags(kind);
		const char* description = scriptClass->GetCommandDescription(kind);
		CCommandButton button;
		button.kind = kind;
		button.parameter1 = 1;
		button.parameter2 = 0;
		button.enabled = (flags & 2) ? 1 : 0;
		button.active = (flags & 1) ? 1 : 0;
		AssignText(button.text, state);
		// The value goes with the description, so a row without one gets 0.
		button.value = description ? describedValue : 0;
		AssignText(button.text2, description);
		button.value2 = static_cast<i32>(scriptClass->GetCommandParam(kind));
		AssignText(button.text3, scriptClass->GetCommandName(kind));
		list.AddOrUpdate(button);
	}
}

i32 GetScriptCommandStatusText(CScriptInstance* script, i32 kind, CCountedString& out)
{
	const CScriptClass* scriptClass = script ? script->scriptClass : nullptr;
	// The variables are read only once the class is known, which also proves that `script` is not
	// null.
	const char* state = scriptClass
							? scriptClass->GetCommandStateText(kind, reinterpret_cast<const u8*>(script->Variables()))
							: nullptr;
	if (!state || !*state)
	{
		return 0;
	}
	AssignText(out, state);
	return 1;
}

i32 NeighbourCellKinds(i32 chassisKind)
{
	// Chassis kind 2 gives 2, kind 5 gives 1, and other kinds fall back to land.
	return chassisKind == 2 ? 2 : (chassisKind == 5 ? 1 : 0);
}
