/** @file
 * The host functions of the unit script type that read and restore a world object's condition, recolour it, hand it
 * to another player and tell its level (host indexes 982-999), and the unit commands that a mission or platoon script
 * starts on a unit (901-981 on the unit type, 1138-1218 on the platoon-member type: both indexes of a command run the
 * same function).
 *
 * Each function takes its target first and refuses a target that names nothing (or an object of the wrong class) with
 * its report line; see HostTargets.h. Game thread, inside a script's entry call, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CHostCall;

/** @name Condition of the target (982-999) */
///@{
u32 HostRepaint(CHostCall& call);
u32 HostChangePlayer(CHostCall& call);
u32 HostIsInWorld(CHostCall& call);
u32 HostGetHP(CHostCall& call);
u32 HostGetAmmo(CHostCall& call);
u32 HostGetShield(CHostCall& call);
u32 HostGetElectronics(CHostCall& call);
u32 HostGetTemperature(CHostCall& call);
u32 HostRegenerateHP(CHostCall& call);
u32 HostRegenerateAmmo(CHostCall& call);
u32 HostRegenerateShield(CHostCall& call);
u32 HostRegenerateElectronics(CHostCall& call);
u32 HostRegenerateTemperature(CHostCall& call);
///@}

/**
 * Every unit command entry: a command of the entry's kind (UnitCommandKind), filled from the script's arguments by
 * the entry's parameter form and started at once on the target (CActive::StartCommand), bypassing the command queue,
 * the order queue and the network. Coordinates keep their low 8 bits; an object argument that names nothing starts
 * the command without a target.
 */
u32 HostUnitCommand(CHostCall& call);
/** The command kind of unit command entry @p index (901-981 or 1138-1218); -1 for any other index. */
i32 UnitCommandKind(i32 index);
