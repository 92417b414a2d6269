#include "world/CommandList.h"

#include "world/CommandKindTable.h"
#include "world/CommandPanelOrder.h"

#include <cstring>
#include <utility>

namespace
{
bool SameText(const CCountedString& a, const CCountedString& b)
{
	return a.Length() == b.Length() && std::memcmp(a.Text(), b.Text(), static_cast<std::size_t>(a.Length())) == 0;
}

void SwapButtons(CCommandButton& a, CCommandButton& b)
{
	CCommandButton t(std::move(a));
	a = std::move(b);
	b = std::move(t);
}

void QuickSort(CCommandButton* items, i32 low, i32 high, CCommandList::CompareFunction compare)
{
	while (low < high)
	{
		const CCommandButton pivot = items[low + (high - low) / 2];
		i32 i = low;
		i32 j = high;
		while (i <= j)
		{
			// The bounds keep a callback that is not a strict order from running off the range.
			while (i < high && compare(items[i], pivot))
			{
				++i;
			}
			while (j > low && compare(pivot, items[j]))
			{
				--j;
			}
			if (i <= j)
			{
				if (i != j)
				{
					SwapButtons(items[i], items[j]);
				}
				++i;
				--j;
			}
		}
		// Recurse into the smaller part and loop on the larger one, so the depth stays logarithmic.
		if (j - low < high - i)
		{
			QuickSort(items, low, j, compare);
			low = i;
		}
		else
		{
			QuickSort(items, i, high, compare);
			high = j;
		}
	}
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
	if (count < 2 || !compare)
	{
		return;
	}
	QuickSort(items, 0, count - 1, compare);
}

i32 IsBeforeInPanelOrder(const CCommandButton& a, const CCommandButton& b)
{
	return GetCommandPanelPosition(a.kind) < GetCommandPanelPosition(b.kind) ? 1 : 0;
}
