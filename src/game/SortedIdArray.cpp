/*
 * Keeps an id array sorted by letting LowerBound decide both where a new id goes and where Find
 * looks; Insert and RemoveAt shift the tail so that the order survives.
 */
#include "game/SortedIdArray.h"

#include <cstring>

i32 CSortedIdArray::LowerBound(i32 id) const
{
	i32 low = 0;
	i32 high = count;
	while (low < high)
	{
		const i32 mid = (low + high) / 2;
		if (less(items + mid, id))
		{
			low = mid + 1;
		}
		else
		{
			high = mid;
		}
	}
	return low;
}

i32 CSortedIdArray::Insert(i32 id)
{
	const i32 index = LowerBound(id);
	SetSize(count + 1, -1, 1);
	// SetSize has already raised count, so count - 1 is the old size and only the old tail moves.
	std::memmove(items + index + 1, items + index, sizeof(i32) * static_cast<std::size_t>(count - 1 - index));
	items[index] = id;
	return index;
}

i32 CSortedIdArray::Find(i32 id) const
{
	const i32 index = LowerBound(id);
	// The element at the lower bound is not less than id; if id is not less than it either, the
	// two are equal.
	return index < count && !less(&id, items[index]) ? index : -1;
}

void CSortedIdArray::RemoveAt(i32 index)
{
	if (index < 0 || index >= count)
	{
		return;
	}
	std::memmove(items + index, items + index + 1, sizeof(i32) * static_cast<std::size_t>(count - 1 - index));
	SetSize(count - 1, -1, 1);
}

int CSortedIdArray::Remove(i32 id)
{
	const i32 index = Find(id);
	// RemoveAt ignores the -1 of a missing id.
	RemoveAt(index);
	return index != -1;
}

void CSortedIdArray::CopyFrom(const CSortedIdArray& other)
{
	if (&other == this)
	{
		return;
	}
	SetSize(other.count, -1, 1);
	if (other.count > 0)
	{
		std::memcpy(items, other.items, sizeof(i32) * static_cast<std::size_t>(other.count));
	}
}
