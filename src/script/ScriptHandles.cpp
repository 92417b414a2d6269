/*
 * Translates between script handles and host objects by forwarding each request to the resolver in
 * one shared table slot per handle kind. A resolver must be installed before its kind gives
 * results; until then lookups fall back to null, 0 or false. Script types choose their kind
 * through a separate constant table.
 */
#include "script/ScriptHandles.h"

#include "base/Serializable.h"

namespace
{
// Holds borrowed pointers, indexed by kind; eScriptHandleNone equals the array size and so has no
// slot.
const SScriptHandleResolver* Resolvers[eScriptHandleKindCount] = {};

struct STypeKind
{
	EScriptTypeId type;
	EScriptHandleKind kind;
};

/** The class types whose handles name objects. */
constexpr STypeKind TypeKinds[] = {
	{eScriptTypeUnit, eScriptHandleMapObject},
	{eScriptTypeUnitBase, eScriptHandleMapObject},
	{eScriptTypeMissionUnit, eScriptHandleMapObject},
	{eScriptTypePlatoonUnit, eScriptHandleMapObject},
	{eScriptTypeUnarmedUnit, eScriptHandleMapObject},
	{eScriptTypeArmedUnit, eScriptHandleMapObject},
	{eScriptTypeArmedFlyingUnit, eScriptHandleMapObject},
	{eScriptTypeSapper, eScriptHandleMapObject},
	{eScriptTypeMiner, eScriptHandleMapObject},
	{eScriptTypeContainerTransporter, eScriptHandleMapObject},
	{eScriptTypeRepairer, eScriptHandleMapObject},
	{eScriptTypeSupplyTransporter, eScriptHandleMapObject},
	{eScriptTypeBuilder, eScriptHandleMapObject},
	{eScriptTypePlatoon, eScriptHandleMapObject},
	{eScriptTypePlayer, eScriptHandlePlayer},
	{eScriptTypeMission, eScriptHandleMission},
	{eScriptTypeCampaign, eScriptHandleCampaign},
};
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
	// The range test must precede the array accesses, because eScriptHandleNone would index one
	// past the end.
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
	// Without a loadedHandleOf the ordinary handle serves; GetScriptHandle repeats the checks, so
	// null or a bad kind still ends as 0.
	if (!object || kind >= eScriptHandleKindCount || !Resolvers[kind] || !Resolvers[kind]->loadedHandleOf)
	{
		return GetScriptHandle(kind, object);
	}
	return Resolvers[kind]->loadedHandleOf(object);
}

bool HasScriptObjectLeftForGood(CSerializable* object)
{
	if (!object)
	{
		return false;
	}
	// No kind is passed in, so a leftForGood callback can receive objects of other kinds and must
	// answer false for them.
	for (const SScriptHandleResolver* resolver : Resolvers)
	{
		if (resolver && resolver->leftForGood && resolver->leftForGood(object))
		{
			return true;
		}
	}
	return false;
}

EScriptHandleKind GetScriptHandleKind(EScriptTypeId type)
{
	// A type without a row, such as eScriptTypeInt, falls through to eScriptHandleNone.
	for (const STypeKind& entry : TypeKinds)
	{
		if (entry.type == type)
		{
			return entry.kind;
		}
	}
	return eScriptHandleNone;
}
