#include "script/ScriptHandles.h"

#include "base/Serializable.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"
#include "world/WorldObject.h"

namespace
{
const SScriptHandleResolver* Resolvers[eScriptHandleKindCount] = {};

struct STypeHandle
{
	EScriptTypeId type;
	SScriptHandleType handle;
};

/** The class types whose handles name objects. Unit types take any map object (buildings and passive objects
 * answer unit questions too); the special unit types and the platoon take only their own class. */
constexpr STypeHandle TypeHandles[] = {
	{eScriptTypeUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeUnitBase, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeMissionUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypePlatoonUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeUnarmedUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeArmedUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeArmedFlyingUnit, {eScriptHandleMapObject, eClassMapObject}},
	{eScriptTypeSapper, {eScriptHandleMapObject, eClassSapper}},
	{eScriptTypeMiner, {eScriptHandleMapObject, eClassMiner}},
	{eScriptTypeContainerTransporter, {eScriptHandleMapObject, eClassContainerTransporter}},
	{eScriptTypeRepairer, {eScriptHandleMapObject, eClassRepairer}},
	{eScriptTypeSupplyTransporter, {eScriptHandleMapObject, eClassSupplyTransporter}},
	{eScriptTypeBuilder, {eScriptHandleMapObject, eClassBuilder}},
	{eScriptTypePlatoon, {eScriptHandleMapObject, eClassPlatoon}},
	{eScriptTypePlayer, {eScriptHandlePlayer, 0}},
	{eScriptTypeMission, {eScriptHandleMission, 0}},
	{eScriptTypeCampaign, {eScriptHandleCampaign, 0}},
};
/** Map-object handles are object ids + 1, so that id 0 is not the null handle. */
CSerializable* ResolveMapObjectHandle(u32 handle)
{
	if (handle == 0 || handle > 0x80000000u)
	{
		return nullptr;
	}
	return FindObjectById(static_cast<i32>(handle - 1));
}

u32 MapObjectHandleOf(CSerializable* object)
{
	CMapObject* mapObject = dynamic_cast<CMapObject*>(object);
	if (!mapObject || !(mapObject->flags & CWorldObject::eFlagAttached))
	{
		return 0;
	}
	// Objects read from a save game have no id until they are placed again, but the scripts loaded with them
	// already name them: the id is taken now and kept when the object registers.
	const i32 id = mapObject->objectId == -1 ? mapObject->TakeObjectId() : mapObject->objectId;
	// An id whose entry went (or names another object after the table was cleared) is no handle.
	if (id < 0 || GetObjectIdEntry(id) != mapObject)
	{
		return 0;
	}
	return static_cast<u32>(id) + 1;
}

const SScriptHandleResolver MapObjectResolver = {&ResolveMapObjectHandle, &MapObjectHandleOf};
} // namespace

void SetScriptHandleResolver(EScriptHandleKind kind, const SScriptHandleResolver* resolver)
{
	if (kind < eScriptHandleKindCount)
	{
		Resolvers[kind] = resolver;
	}
}

CSerializable* ResolveScriptHandle(EScriptHandleKind kind, u32 handle)
{
	if (handle == 0 || kind >= eScriptHandleKindCount || !Resolvers[kind] || !Resolvers[kind]->resolve)
	{
		return nullptr;
	}
	return Resolvers[kind]->resolve(handle);
}

u32 GetScriptHandle(EScriptHandleKind kind, CSerializable* object)
{
	if (!object || kind >= eScriptHandleKindCount || !Resolvers[kind] || !Resolvers[kind]->handleOf)
	{
		return 0;
	}
	return Resolvers[kind]->handleOf(object);
}

u32 GetLoadedScriptHandle(EScriptHandleKind kind, CSerializable* object)
{
	CMapObject* mapObject = dynamic_cast<CMapObject*>(object);
	if (kind != eScriptHandleMapObject || Resolvers[kind] != &MapObjectResolver || !mapObject ||
		(mapObject->flags & CWorldObject::eFlagInitialised) || !mapObject->HasObjectId())
	{
		return GetScriptHandle(kind, object);
	}
	// An object that had left the map for good when the game was saved is not placed again: it takes a number that
	// no id table entry will name, as its old handle named nothing in the game that was saved.
	if (mapObject->objectId == -1)
	{
		mapObject->objectId = static_cast<i32>(NextObjectId++);
	}
	return mapObject->objectId >= 0 ? static_cast<u32>(mapObject->objectId) + 1 : 0;
}

CWorldObject* ResolveScriptMapObject(u32 handle, u32 classMask)
{
	// The map-object resolver hands out only world objects.
	CWorldObject* object = static_cast<CWorldObject*>(ResolveScriptHandle(eScriptHandleMapObject, handle));
	if (!object || !(object->flags & CWorldObject::eFlagAttached) || (object->GetTypeId() & classMask) != classMask)
	{
		return nullptr;
	}
	return object;
}

u32 GetScriptMapObjectHandle(CWorldObject* object)
{
	return GetScriptHandle(eScriptHandleMapObject, object);
}

SScriptHandleType GetScriptHandleType(EScriptTypeId type)
{
	for (const STypeHandle& entry : TypeHandles)
	{
		if (entry.type == type)
		{
			return entry.handle;
		}
	}
	return {eScriptHandleNone, 0};
}

void InstallScriptMapObjectResolver()
{
	SetScriptHandleResolver(eScriptHandleMapObject, &MapObjectResolver);
}
