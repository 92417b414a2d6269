/** @file
 * The virtual-operation stubs of the host-function table: host code that calls one operation of the map-object
 * interface on the script's target object.
 *
 * A stub resolves its target (the first argument) as a handle of its entry's type; for null (0, a dead object, an
 * object of another kind) it answers 0 and calls nothing. Otherwise it calls the operation with the script's
 * arguments in the same order (object arguments resolved as map-object handles, null when they name nothing) and,
 * for the sight-range stubs, the target's GetSightRange as one more last argument; the result goes back as an
 * integer, or as a handle when the operation answers an object. Every class answers with its own implementation or
 * the interface's default. The sight-range stubs are searches: the counted reference a search answers is given back
 * once its handle is made.
 */
#pragma once

#include "platform/Types.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/machine/HostCall.h"
#include "world/ClassIds.h"
#include "world/MapObjectHandles.h"
#include "world/WorldObject.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace ScriptStubDetail
{
/** The target of a method entry: argument 0 as a handle of the entry's own type. */
inline CWorldObject* Target(CHostCall& call)
{
	const SScriptHostEntry* entry = static_cast<const SScriptHostEntry*>(call.Context());
	const SScriptHandleType type = GetScriptHandleType(static_cast<EScriptTypeId>(entry->type));
	if (type.kind != eScriptHandleMapObject)
	{
		return nullptr;
	}
	return ResolveScriptMapObject(call.Handle(0), type.classMask);
}

/** Script argument @p n as the operation's parameter type. */
template <class A>
A Argument(CHostCall& call, u32 n)
{
	if constexpr (std::is_pointer_v<A>)
	{
		return ResolveScriptMapObject(call.Handle(n), eClassMapObject);
	}
	else
	{
		return static_cast<A>(call.Int(n));
	}
}

/** The operation's result as the word the script gets. */
template <class R>
u32 Result(R value)
{
	if constexpr (std::is_pointer_v<R>)
	{
		return GetScriptMapObjectHandle(value);
	}
	else
	{
		return static_cast<u32>(static_cast<i32>(value));
	}
}

template <class Op>
struct OpTraits;
template <class C, class R, class... A>
struct OpTraits<R (C::*)(A...)>
{
	using Result = R;
	static constexpr u32 arity = sizeof...(A);
	template <u32 N>
	using Arg = std::tuple_element_t<N, std::tuple<A...>>;
};

template <auto Op, bool SightRange, std::size_t... N>
u32 Invoke(CWorldObject* target, CHostCall& call, std::index_sequence<N...>)
{
	using Traits = OpTraits<decltype(Op)>;
	using R = typename Traits::Result;
	if constexpr (SightRange)
	{
		if constexpr (std::is_void_v<R>)
		{
			(target->*Op)(Argument<typename Traits::template Arg<N>>(call, 1 + N)..., target->GetSightRange());
			return 0;
		}
		else if constexpr (std::is_pointer_v<R>)
		{
			// A search answers a counted reference of the caller's own; the script keeps only the handle.
			R found =
				(target->*Op)(Argument<typename Traits::template Arg<N>>(call, 1 + N)..., target->GetSightRange());
			const u32 handle = Result(found);
			if (found)
			{
				found->Release();
			}
			return handle;
		}
		else
		{
			return Result(
				(target->*Op)(Argument<typename Traits::template Arg<N>>(call, 1 + N)..., target->GetSightRange()));
		}
	}
	else if constexpr (std::is_void_v<R>)
	{
		(target->*Op)(Argument<typename Traits::template Arg<N>>(call, 1 + N)...);
		return 0;
	}
	else
	{
		return Result((target->*Op)(Argument<typename Traits::template Arg<N>>(call, 1 + N)...));
	}
}

/** Calls @p Op on the call's target (0 without one); with @p Sight the last parameter is the target's sight range. */
template <auto Op, bool Sight>
u32 CallOnTarget(CHostCall& call)
{
	CWorldObject* target = Target(call);
	if (!target)
	{
		return 0;
	}
	constexpr std::size_t arity = OpTraits<decltype(Op)>::arity;
	// The sight range is no argument of the call: it is filled in from the target.
	constexpr std::size_t fromCall = Sight ? arity - 1 : arity;
	return Invoke<Op, Sight>(target, call, std::make_index_sequence<fromCall>());
}
} // namespace ScriptStubDetail

/** The stub of operation @p Op (a pointer to a member of the map-object interface). */
template <auto Op>
u32 ScriptHostStub(CHostCall& call)
{
	return ScriptStubDetail::CallOnTarget<Op, false>(call);
}

/** The stub of a search operation whose last parameter, the radius, is the target's sight range. */
template <auto Op>
u32 ScriptHostSightStub(CHostCall& call)
{
	return ScriptStubDetail::CallOnTarget<Op, true>(call);
}

/** The platoon's own stub of an operation (a function of its own, with the same behaviour as ScriptHostStub). */
template <auto Op>
u32 ScriptHostPlatoonStub(CHostCall& call)
{
	return ScriptStubDetail::CallOnTarget<Op, false>(call);
}
