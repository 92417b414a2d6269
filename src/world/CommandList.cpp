/*
 * Merges the command offers of several selected objects into one list of buttons and sorts it for
 * the panel. AddPanelButton builds a button with translated texts and hands it to AddOrUpdate,
 * which either appends it or folds it into the first entry of the same kind. Sorting goes by the
 * index that BuildCommandPanelOrder fills, so that must have run first.
 */
#include "world/CommandList.h"

#include "world/CommandKindTable.h"
#include "world/CommandPanelOrder.h"
#include "world/QuickSort.h"

#include <cstring>
#include <string>

namespace
{
bool SameText(const CCountedString& a, const CCountedString& b)
{
	// Comparing the lengths first keeps memcmp inside both texts.
	return a.Length() == b.Length() && std::memcmp(a.Text(), b.Text(), static_cast<std::size_t>(a.Length())) == 0;
}

} // namespace

i32 CCommandList::FindKind(i32 kind) const
{
	for (i32 i = 0; i < count; ++i)
	{
		if (items[i].kind == kind)
		{
			return i;
		}
	}
	return -1;
}

void CCommandList::AddOrUpdate(const CCommandButton& entry)
{
	const i32 at = FindKind(entry.kind);
	if (at < 0)
	{
		Add(entry);
		return;
	}
	CCommandButton& stored = items[at];
	stored.enabled = stored.enabled && entry.enabled ? stored.enabled : 0;
	stored.active = stored.active || entry.active ? 1 : 0;
	// Once parameter2 is set, later offers of the kind skip this branch and go on to the value
	// comparison.
	if (stored.parameter1 != 0 && stored.parameter2 == 0)
	{
		if (!SameText(stored.text, entry.text))
		{
			stored.parameter2 = 1;
		}
		return;
	}
	if (stored.value == entry.value)
	{
		return;
	}
	const CCommandKindInfo* info = GetCommandKindInfo(entry.kind);
	// For example, kind 271 has signature 2, so offers with values 0 and 1 become two buttons.
	if (!info || info->argumentSignature != 2)
	{
		return;
	}
	// The first entry of the kind is not the only one with a value: a second object offering a value that a further
	// entry already holds must not add that button twice.
	for (i32 i = at + 1; i < count; ++i)
	{
		if (items[i].kind == entry.kind && items[i].value == entry.value)
		{
			return;
		}
	}
	Add(entry);
}

void CCommandList::RemoveAll()
{
	SetSize(0, -1, 0);
}

void CCommandList::Sort()
{
	SortRange(0, -1);
}

void CCommandList::SortRange(i32 first, i32 last)
{
	if (last == -1 || last >= count)
	{
		last = count - 1;
	}
	first = first < 0 ? 0 : first;
	// An empty list ends here as well, since last has become -1 and first is 0.
	if (!compare || first >= last)
	{
		return;
	}
	QuickSortRange(items, first, last, compare);
}

i32 IsBeforeInPanelOrder(const CCommandButton& a, const CCommandButton& b)
{
	// Kinds outside the panel order share position 255, so they go last and neither counts as
	// before the other.
	return GetCommandPanelPosition(a.kind) < GetCommandPanelPosition(b.kind) ? 1 : 0;
}

void AddPanelButton(CCommandList& list, i32 kind, const char* labelKey, i32 parameter, const char* descriptionKey)
{
	CCommandButton button;
	button.kind = kind;
	button.active = 1;
	(void)GetTranslationCallback()(button.text, labelKey);
	button.value = parameter;
	// This is 255 for a kind that has no place in the panel order.
	button.value2 = GetCommandPanelPosition(kind);
	const std::string description = descriptionKey ? descriptionKey : std::string(labelKey) + "Description";
	(void)GetTranslationCallback()(button.text3, description.c_str());
	list.AddOrUpdate(button);
}
