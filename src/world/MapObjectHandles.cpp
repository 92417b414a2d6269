#include "world/MapObjectHandles.h"

#include "base/Serializable.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"
#include "world/WorldObject.h"

namespace
{
struct STypeClass
{
	EScriptTypeId type;
	u32 classMask;
};

/** The script types whose handles name only objects of their own class. */
constexpr STypeClass TypeClasses[] = {
	{eScriptTypeSapper, eClassSapper},
	{eScriptTypeMiner, eClassMiner},
	{eScriptTypeContainerTransporter, eClassContainerTransporter},
	{eScriptTypeRepairer, eClassRepairer},
	{eScriptTypeSupplyTransporter, eClassSupplyTransporter},
	{eScriptTypeBuilder, eClassBuilder},
	{eScriptTypePlatoon, eClassPlatoon},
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
	// An object that has left the map for good names nothing: its id entry went when it left, and one read from a save
	// game in that state has none, and takes none, so that it uses up no id that the running game would not.
	if (mapObject->objectId == -1 && !(mapObject->flags & CWorldObject::eFlagInitialised))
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

u32 LoadedMapObjectHandleOf(CSerializable* object)
{
	CMapObject* mapObject = dynamic_cast<CMapObject*>(object);
	if (!mapObject || (mapObject->flags & CWorldObject::eFlagInitialised) || !mapObject->HasObjectId())
	{
		return MapObjectHandleOf(object);
	}
	// An object that had left the map for good when the game was saved is not placed again: it takes a number that
	// no id table entry will name, as its old handle named nothing in the game that was saved.
	if (mapObject->objectId == -1)
	{
		mapObject->objectId = static_cast<i32>(NextObjectId++);
	}
	return mapObject->objectId >= 0 ? static_cast<u32>(mapObject->objectId) + 1 : 0;
}

/** A world object read from a save game without its initialised bit had left the map for good. */
bool WorldObjectLeftForGood(CSerializable* object)
{
	const CWorldObject* worldObject = dynamic_cast<const CWorldObject*>(object);
	return worldObject && !(worldObject->flags & CWorldObject::eFlagInitialised);
}

const SScriptHandleResolver MapObjectResolver = {&ResolveMapObjectHandle, &MapObjectHandleOf, &LoadedMapObjectHandleOf,
												 &WorldObjectLeftForGood};
} // namespace

void InstallScriptMapObjectResolver()
{
	SetScriptHandleResolver(eScriptHandleMapObject, &MapObjectResolver);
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
	const EScriptHandleKind kind = GetScriptHandleKind(type);
	if (kind != eScriptHandleMapObject)
	{
		return {kind, 0};
	}
	for (const STypeClass& entry : TypeClasses)
	{
		if (entry.type == type)
		{
			return {kind, entry.classMask};
		}
	}
	return {kind, eClassMapObject};
}
