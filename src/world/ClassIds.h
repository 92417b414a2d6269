/** @file
 * The class ids of the persistent classes and the membership tests on them.
 *
 * A class's id holds every bit of its base class's id plus bits of its own, so the ids form the class tree. Bits 0-7
 * select the family: 0x1 objects on the map, 0x2 parts mounted on units and buildings (both under the world-object
 * root, id 0), 0x4 game objects that are not on the map; bit 31 alone marks the cell marker. An object is of class X
 * or of a class derived from X when its id ANDed with X equals X (every object passes the test for 0); exact-class
 * tests compare ids for equality.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

/** The ids of the registered classes. */
enum : u32
{
	eClassWorldObject = 0x0,
	eClassMapObject = 0x1,
	eClassAttachedObject = 0x2,
	eClassActive = 0x101,
	eClassTransientObject = 0x401,
	eClassMarkedActive = 0x80101,
	eClassAircraft = 0x40101,
	eClassScriptedUnit = 0x400101,
	eClassBeam = 0x100401,
	eClassGameController = 0x104,
	eClassMissionScript = 0x2004,
	eClassLevelMap = 0x4004,
	eClassProductionPlanner = 0x1004,
	eClassPlayer = 0x404,
	eClassPlayerAI = 0x804,
	eClassLevelPlayer = 0x204,
	eClassTransporter = 0x4040101,
	eClassDockingAircraft = 0x2040101,
	eClassLinkedAircraft = 0x1040101,
	eClassScriptClass = 0x20004,
	eClassArtefact = 0x1020201,
	eClassPartExchange = 0x1002,
	eClassRepairEquipment = 0x202,
	eClassContainerEquipment = 0x402,
	eClassSpecialEquipment = 0x802,
	eClassLinkBeam = 0x2100401,
	eClassWallSegment = 0x10201,
	eClassCommand = 0x8004,
	eClassMine = 0x801,
	eClassBuilder = 0x2c00101,
	eClassRepairer = 0x20c00101,
	eClassSapper = 0x8c00101,
	eClassMiner = 0x4c00101,
	eClassContainerTransporter = 0x10c00101,
	eClassSupplyTransporter = 0x1c00101,
	eClassCellMarker = 0x80000000,
	eClassBuilding = 0x10101,
	eClassPlatoon = 0x20101,
	eClassMovingUnit = 0xc00101,
	eClassLaserWallBeam = 0x1100401,
	eClassDebris = 0x40401,
	eClassTargetedExplosion = 0x1020401,
	eClassMissile = 0x10401,
	eClassPickupBase = 0x20201,
	eClassObjectSpawner = 0x10004,
	eClassExplosion = 0x20401,
	eClassWeapon = 0x102,
	eClassFollowingEffect = 0x80401,
	eClassPassiveObject = 0x201,
};

/** 1 when @p typeId is the id of class @p classId or of a class derived from it: a bit test. */
constexpr bool IsClassId(u32 typeId, u32 classId)
{
	return (typeId & classId) == classId;
}

/** 1 when @p object is not null and of class @p classId or a class derived from it. */
inline bool IsOfClass(const CSerializable* object, u32 classId)
{
	return object && IsClassId(object->GetTypeId(), classId);
}
