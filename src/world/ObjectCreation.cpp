#include "world/ObjectCreation.h"

#include "base/RefSerializable.h"
#include "script/ScriptClass.h"
#include "world/ClassIds.h"
#include "world/ClassRegistry.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"
#include "world/WorldObject.h"

namespace
{
/** Scripted units are made with the classes of the script runtime unless a test installs another loader. */
constinit const SScriptClassLoader RuntimeClassLoader = {&LoadScriptClassByKey, &ReleaseScriptClass};
constinit const SScriptClassLoader* ScriptClassLoader = &RuntimeClassLoader;

/** Word of a definition record that holds a weapon's kind. */
constexpr i32 WordWeaponKind = 26;
/** Word of a chassis definition that holds the chassis bits (kind = word & 0x38). */
constexpr i32 WordChassisBits = 38;

/** Default script entries by unit kind. */
enum : i32
{
	eDefaultArmed = 0,
	eDefaultUnarmed = 1,
	eDefaultContainerTransporter = 2,
	eDefaultBuilder = 3,
	eDefaultMiner = 4,
	eDefaultRepairer = 5,
	eDefaultSapper = 6,
	eDefaultSupplyTransporter = 7,
	eDefaultArmedFlying = 8,
};

/** Default script @p entry of @p set: the program's GUID prefix, then 0 bytes, then the set byte and the entry. */
constexpr GUID DefaultGuid(u8 set, u8 entry)
{
	return GUID{0x7C41D2B9, 0x3E58, 0x4A6F, {0, 0, 0, 0, 0, 0, set, entry}};
}

/** The class id in word 0 of definition @p id, or 0 for an unknown definition. */
u32 DefinitionClass(i32 id)
{
	const CParameterRecord* record = id >= 0 ? GetDefinitionRecord(id) : nullptr;
	return record ? static_cast<u32>(record->GetWord(CParameterRecord::eWordClassId)) : 0;
}

/** Word @p word of definition @p id; 0 for an unknown definition. */
i32 DefinitionWord(i32 id, i32 word)
{
	const CParameterRecord* record = id >= 0 ? GetDefinitionRecord(id) : nullptr;
	return record ? record->GetWord(word) : 0;
}

/** A chassis of kind 24, 32 or 40: the flying chassis. */
bool IsFlyingChassis(i32 chassisBits)
{
	const i32 kind = chassisBits & 0x38;
	return kind == 24 || kind == 32 || kind == 40;
}

/** Weapon kinds 2 and 9 do not make a unit armed. */
bool IsArmingKind(i32 kind)
{
	return kind != 2 && kind != 9;
}

/** Gives up an object that CreateObjectByTypeId made and that is not a world object. */
void Discard(CSerializable* created)
{
	if (CSharedObject* shared = dynamic_cast<CSharedObject*>(created))
	{
		shared->Release();
	}
	else if (CRefSerializable* counted = dynamic_cast<CRefSerializable*>(created))
	{
		counted->Release();
	}
	else
	{
		delete created;
	}
}

/** Makes the part of definition @p id, attaches it to @p unit in slot @p slot (as sub-part when @p asSubPart), sets
 * it up and drops its creation reference. False, with nothing left behind, when a step is refused. */
bool AddPart(CWorldObject* unit, i32 id, i32 slot, i32 asSubPart)
{
	CWorldObject* part = CWorldObject::CreateObjectForDefinition(id);
	if (!part)
	{
		return false;
	}
	if (!unit->AttachPart(part, slot, asSubPart))
	{
		part->Release();
		return false;
	}
	part->Setup(-1);
	part->Release();
	return true;
}

/** Loads the script class of @p guid through the installed loader; null without a loader or for the null GUID. */
CScriptClass* LoadScript(const GUID& guid)
{
	if (!ScriptClassLoader || !ScriptClassLoader->loadByKey || IsNullGuid(guid))
	{
		return nullptr;
	}
	return ScriptClassLoader->loadByKey(guid);
}
} // namespace

CWorldObject* CreateWorldObject(u32 classId)
{
	CSerializable* created = CreateObjectByTypeId(classId);
	if (!created)
	{
		return nullptr;
	}
	CWorldObject* object = dynamic_cast<CWorldObject*>(created);
	if (!object)
	{
		Discard(created);
	}
	return object;
}

const GUID DefaultUnitScriptGuids[2][10] = {
	{DefaultGuid(0, 0), DefaultGuid(0, 1), DefaultGuid(0, 2), DefaultGuid(0, 3), DefaultGuid(0, 4), DefaultGuid(0, 5),
	 DefaultGuid(0, 6), DefaultGuid(0, 7), DefaultGuid(0, 8), DefaultGuid(0, 9)},
	{DefaultGuid(1, 0), DefaultGuid(1, 1), DefaultGuid(1, 2), DefaultGuid(1, 3), DefaultGuid(1, 4), DefaultGuid(1, 5),
	 DefaultGuid(1, 6), DefaultGuid(1, 7), DefaultGuid(1, 8), DefaultGuid(1, 9)},
};

void SetScriptClassLoader(const SScriptClassLoader* loader)
{
	ScriptClassLoader = loader;
}

const SScriptClassLoader* GetScriptClassLoader()
{
	return ScriptClassLoader;
}

CWorldObject* CreateObjectFromDefinition(i32 id, CObjectOwner* levelPlayer, i32 setup)
{
	// A level file names definitions by name; an unknown name arrives as -1 and makes nothing.
	CWorldObject* object = CWorldObject::CreateObjectForDefinition(id);
	if (!object)
	{
		return nullptr;
	}
	if (levelPlayer && !object->SetLevelPlayer(levelPlayer))
	{
		object->Release();
		return nullptr;
	}
	if (setup)
	{
		object->Setup(-1);
	}
	object->AfterCreate();
	return object;
}

u32 GetDesignClassId(const CUnitDesign& design, i32& armed, i32& flying)
{
	armed = 0;
	flying = 0;
	const u32 classId = DefinitionClass(design.chassis);
	if (classId != eClassMovingUnit)
	{
		return classId;
	}
	flying = IsFlyingChassis(DefinitionWord(design.chassis, WordChassisBits)) ? 1 : 0;
	for (const CUnitDesignSlot& slot : design.slots)
	{
		if (slot.part == -1)
		{
			continue;
		}
		const u32 partClass = DefinitionClass(slot.part);
		if (IsClassId(partClass, eClassWeapon))
		{
			if (IsArmingKind(DefinitionWord(slot.part, WordWeaponKind)))
			{
				armed = 1;
			}
		}
		else if (IsClassId(partClass, eClassContainerEquipment))
		{
			return eClassContainerTransporter;
		}
		else if (IsClassId(partClass, eClassRepairEquipment))
		{
			return eClassRepairer;
		}
		if (slot.subPart == -1)
		{
			continue;
		}
		const u32 subClass = DefinitionClass(slot.subPart);
		if (IsClassId(subClass, eClassWeapon))
		{
			armed = 1;
		}
		else if (IsClassId(subClass, eClassContainerEquipment))
		{
			return eClassContainerTransporter;
		}
		else if (IsClassId(subClass, eClassRepairEquipment))
		{
			return eClassRepairer;
		}
	}
	return eClassMovingUnit;
}

namespace
{
/** A weapon whose kind arms a unit. */
bool IsArmingWeapon(CWorldObject* object)
{
	if (!IsOfClass(object, eClassWeapon))
	{
		return false;
	}
	const i32 kind = object->definition ? object->definition->GetWord(WordWeaponKind) : 0;
	return IsArmingKind(kind);
}
} // namespace

u32 GetObjectKindFlags(CWorldObject* object, i32& armed, i32& flying)
{
	armed = 0;
	flying = 0;
	if (!object)
	{
		return 0;
	}
	const u32 classId = object->GetTypeId();
	if (classId != eClassMovingUnit)
	{
		return classId;
	}
	flying = object->definition && IsFlyingChassis(object->definition->GetWord(WordChassisBits)) ? 1 : 0;
	for (i32 i = 0; i < 4; ++i)
	{
		CWorldObject* part = object->GetPart(i);
		if (!part)
		{
			continue;
		}
		if (IsArmingWeapon(part) || IsArmingWeapon(part->GetPart(0)))
		{
			armed = 1;
			break;
		}
	}
	return classId;
}

void GetDefaultUnitScriptGuid(u32 classId, i32 armed, i32 flying, GUID& out, i32 set1)
{
	i32 entry;
	switch (classId)
	{
	case eClassContainerTransporter:
		entry = eDefaultContainerTransporter;
		break;
	case eClassBuilder:
		entry = eDefaultBuilder;
		break;
	case eClassMiner:
		entry = eDefaultMiner;
		break;
	case eClassRepairer:
		entry = eDefaultRepairer;
		break;
	case eClassSapper:
		entry = eDefaultSapper;
		break;
	case eClassSupplyTransporter:
		entry = eDefaultSupplyTransporter;
		break;
	default:
		entry = !armed ? eDefaultUnarmed : flying ? eDefaultArmedFlying : eDefaultArmed;
		break;
	}
	out = DefaultUnitScriptGuids[set1 ? 0 : 1][entry];
}

CWorldObject* CreateObjectWithParts(const CUnitDesign& design, CObjectOwner* levelPlayer)
{
	i32 armed = 0;
	i32 flying = 0;
	const u32 classId = GetDesignClassId(design, armed, flying);
	if (design.chassis < 0 || !GetDefinitionRecord(design.chassis))
	{
		return nullptr;
	}
	CWorldObject* unit = CreateWorldObject(classId);
	if (!unit)
	{
		return nullptr;
	}
	if (!unit->InitFromDefinition(design.chassis) || (levelPlayer && !unit->SetLevelPlayer(levelPlayer)))
	{
		unit->Release();
		return nullptr;
	}
	unit->Setup(-1);
	unit->SetDesignNumber(design.number);
	if (design.shieldGenerator != -1)
	{
		unit->SetShieldGenerator(design.shieldGenerator);
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignSlot& slot = design.slots[i];
		if (slot.part == -1)
		{
			continue;
		}
		// Releasing the unit also lets go of the parts already attached: it holds their only references.
		if (!AddPart(unit, slot.part, i, 0) || (slot.subPart != -1 && !AddPart(unit, slot.subPart, i, 1)))
		{
			unit->Release();
			return nullptr;
		}
	}
	const u32 unitClass = unit->GetTypeId();
	if (IsClassId(unitClass, eClassScriptedUnit))
	{
		GUID fallback;
		const i32 set1 = !levelPlayer || (levelPlayer->player && levelPlayer->PlayerKind() == 1) ? 1 : 0;
		GetDefaultUnitScriptGuid(classId, armed, flying, fallback, set1);
		CScriptClass* script = LoadScript(IsNullGuid(design.scriptGuid) ? fallback : design.scriptGuid);
		if (!script && !IsNullGuid(design.scriptGuid))
		{
			script = LoadScript(fallback);
		}
		if (!script)
		{
			unit->Release();
			return nullptr;
		}
		unit->SetScript(script);
		if (ScriptClassLoader->release)
		{
			ScriptClassLoader->release(script);
		}
	}
	unit->AfterCreate();
	return unit;
}
