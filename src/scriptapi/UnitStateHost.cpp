#include "game/LevelPlayer.h"
#include "level/LevelMap.h"
#include "script/ScriptBuiltins.h"
#include "script/machine/HostCall.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/UnitHostFunctions.h"
#include "world/Active.h"
#include "world/ClassIds.h"

namespace
{
/** A condition reading: every world object answers hit points; the others are 0 for objects that are not active. */
typedef u16 (*Reading)(CWorldObject& object);
/** A restore operation of an active object. */
typedef i32 (CActive::*Restore)();

u16 HitPoints(CWorldObject& object)
{
	return object.GetHP();
}

template <auto Get>
u16 ActiveReading(CWorldObject& object)
{
	return AsHostActive(&object) ? (object.*Get)() : 0;
}

/** Get and GetMax alike: the current reading, zero-extended; a null target is refused with "()". */
u32 Read(CHostCall& call, Reading reading)
{
	CWorldObject* target = HostObjectArgument(call, 0);
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	return reading(*target);
}

/** The restore operation on an active target; anything else is refused with the target's handle and "()". */
u32 RestoreTarget(CHostCall& call, Restore restore)
{
	CActive* target = AsHostActive(HostObjectArgument(call, 0));
	if (!target)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	(void)(target->*restore)();
	return 0;
}
} // namespace

u32 HostRepaint(CHostCall& call)
{
	CActive* target = AsHostActive(HostObjectArgument(call, 0));
	CLevelPlayer* player = HostPlayerArgument(call, 1);
	if (!target || !player)
	{
		(void)HostRefuse(call, "h");
		return 0;
	}
	target->SetColourIndex(static_cast<u8>(player->playerNumber));
	return 0;
}

u32 HostChangePlayer(CHostCall& call)
{
	CWorldObject* object = HostObjectArgument(call, 0);
	CLevelPlayer* player = HostPlayerArgument(call, 1);
	CActive* target = AsHostActive(object);
	// A passive object has no owner to change: refused like a missing target.
	if (!target || !player)
	{
		(void)HostRefuse(call, "h");
		return 0;
	}
	if (IsOfClass(target, eClassAircraft))
	{
		return 0;
	}
	target->ChangeOwner(player);
	return 0;
}

u32 HostIsInWorld(CHostCall& call)
{
	CWorldObject* object = HostObjectArgument(call, 0);
	if (!object)
	{
		(void)HostRefuse(call, "");
		return 0;
	}
	CActive* active = AsHostActive(object);
	if (!active || !active->owner)
	{
		return 0;
	}
	return FindLevelSlot(active->owner->levelMap) == call.Int(1) ? 1 : 0;
}

u32 HostGetHP(CHostCall& call)
{
	return Read(call, &HitPoints);
}

u32 HostGetAmmo(CHostCall& call)
{
	return Read(call, &ActiveReading<&CWorldObject::GetAmmo>);
}

u32 HostGetShield(CHostCall& call)
{
	return Read(call, &ActiveReading<&CWorldObject::GetShield>);
}

u32 HostGetElectronics(CHostCall& call)
{
	return Read(call, &ActiveReading<&CWorldObject::GetElectronics>);
}

u32 HostGetTemperature(CHostCall& call)
{
	return Read(call, &ActiveReading<&CWorldObject::GetTemperature>);
}

u32 HostRegenerateHP(CHostCall& call)
{
	return RestoreTarget(call, &CActive::RegenerateHP);
}

u32 HostRegenerateAmmo(CHostCall& call)
{
	return RestoreTarget(call, &CActive::RegenerateAmmo);
}

u32 HostRegenerateShield(CHostCall& call)
{
	return RestoreTarget(call, &CActive::RegenerateShield);
}

u32 HostRegenerateElectronics(CHostCall& call)
{
	return RestoreTarget(call, &CActive::RegenerateElectronics);
}

u32 HostRegenerateTemperature(CHostCall& call)
{
	return RestoreTarget(call, &CActive::RegenerateTemperature);
}
