#include "script/ScriptReferences.h"

#include "base/SharedObject.h"

#include <algorithm>
#include <utility>

namespace
{
/** The counted object that @p handle names, or null. */
CSharedObject* CountedObject(EScriptHandleKind kind, u32 handle)
{
	return dynamic_cast<CSharedObject*>(ResolveScriptHandle(kind, handle));
}
} // namespace

std::vector<CScriptReferences::SEntry>::iterator CScriptReferences::LowerBound(EScriptHandleKind kind, u32 handle)
{
	return std::lower_bound(entries.begin(), entries.end(), std::make_pair(kind, handle),
							[](const SEntry& entry, const std::pair<EScriptHandleKind, u32>& key)
							{ return entry.kind != key.first ? entry.kind < key.first : entry.handle < key.second; });
}

void CScriptReferences::Record(EScriptHandleKind kind, u32 handle, CSharedObject* object)
{
	auto it = LowerBound(kind, handle);
	for (; it != entries.end() && it->kind == kind && it->handle == handle; ++it)
	{
		if (it->object == object)
		{
			++it->count;
			++held;
			return;
		}
	}
	// A second object under one handle (the handle was given again) goes after the first.
	entries.insert(it, SEntry{handle, 1, kind, object});
	++held;
}

CScriptReferences::EResult CScriptReferences::Add(EScriptHandleKind kind, u32 handle)
{
	// Full first: a script that adds in a loop costs no look-up once it is refused.
	if (held >= MaxHeld)
	{
		return handle ? eFull : eNoObject;
	}
	CSharedObject* object = CountedObject(kind, handle);
	if (!object)
	{
		return eNoObject;
	}
	object->AddRef();
	Record(kind, handle, object);
	return eDone;
}

CScriptReferences::EResult CScriptReferences::Adopt(EScriptHandleKind kind, u32 handle, CSharedObject* object)
{
	if (!object)
	{
		return eNoObject;
	}
	if (!handle || held >= MaxHeld)
	{
		object->Release();
		return handle ? eFull : eNoObject;
	}
	Record(kind, handle, object);
	return eDone;
}

CScriptReferences::EResult CScriptReferences::Drop(EScriptHandleKind kind, u32 handle)
{
	if (!handle)
	{
		return eNoObject;
	}
	const auto first = LowerBound(kind, handle);
	auto last = first;
	while (last != entries.end() && last->kind == kind && last->handle == handle)
	{
		++last;
	}
	if (first == last)
	{
		return eNotHeld;
	}
	auto it = first;
	if (last - first > 1)
	{
		CSharedObject* named = CountedObject(kind, handle);
		const auto found = std::find_if(first, last, [named](const SEntry& entry) { return entry.object == named; });
		it = found != last ? found : first;
	}
	CSharedObject* object = it->object;
	--held;
	if (--it->count == 0)
	{
		entries.erase(it);
	}
	// Last: the release may delete the object, and its destructor may end other scripts.
	object->Release();
	return eDone;
}

void CScriptReferences::ReleaseAll()
{
	// Taken out first: a release may delete an object whose destructor ends scripts and reaches this holder again.
	std::vector<SEntry> releasing;
	releasing.swap(entries);
	held = 0;
	for (const SEntry& entry : releasing)
	{
		for (u32 i = 0; i < entry.count; ++i)
		{
			entry.object->Release();
		}
	}
}

u32 CScriptReferences::GetHeld(EScriptHandleKind kind, u32 handle) const
{
	u32 count = 0;
	for (const SEntry& entry : entries)
	{
		if (entry.kind == kind && entry.handle == handle)
		{
			count += entry.count;
		}
	}
	return count;
}

CSharedObject* CScriptReferences::GetHeldObject(EScriptHandleKind kind, u32 handle) const
{
	for (const SEntry& entry : entries)
	{
		if (entry.kind == kind && entry.handle == handle)
		{
			return entry.object;
		}
	}
	return nullptr;
}
