// The mark points of a level: a hash of 17 buckets from point id to packed value.

#include "base/Stream.h"
#include "level/LevelMap.h"

namespace
{
i32 BucketOfPoint(u32 id)
{
	return static_cast<i32>((id / 16) % CLevelMap::eMarkPointBuckets);
}

/** Unpacks @p packed for @p map: cell, level and the editor's value. */
void UnpackPoint(const CLevelMap& map, u32 packed, i32& x, i32& y, i32& level, i32& value)
{
	x = map.x0 + static_cast<i32>(packed & 0xFF);
	y = map.y0 + static_cast<i32>((packed >> 8) & 0xFF);
	level = static_cast<i32>((packed >> 16) & 1);
	value = static_cast<i32>((packed >> 17) & 0xFFF);
}
} // namespace

void CLevelMap::SetPoint(u32 id, i32 x, i32 y, i32 level, i32 value)
{
	const u32 packed = (static_cast<u32>(x - x0) & 0xFF) | ((static_cast<u32>(y - y0) & 0xFF) << 8) |
					   (level != 0 ? 0x10000u : 0u) | (static_cast<u32>(value) << 17);
	SetPackedPoint(id, packed);
}

void CLevelMap::SetPackedPoint(u32 id, u32 packed)
{
	CDynArray<SMarkPoint>& chain = markPoints[BucketOfPoint(id)];
	for (i32 i = 0; i < chain.count; ++i)
	{
		if (chain.items[i].id == id)
		{
			chain.items[i].packed = packed;
			return;
		}
	}
	// A new point becomes the first of its bucket.
	chain.SetSize(chain.count + 1, -1, 0);
	for (i32 i = chain.count - 1; i > 0; --i)
	{
		chain.items[i] = chain.items[i - 1];
	}
	chain.items[0] = SMarkPoint{id, packed};
}

i32 CLevelMap::FindPoint(u32 id, i32& x, i32& y, i32& level, i32& value) const
{
	const CDynArray<SMarkPoint>& chain = markPoints[BucketOfPoint(id)];
	for (i32 i = 0; i < chain.count; ++i)
	{
		if (chain.items[i].id == id)
		{
			UnpackPoint(*this, chain.items[i].packed, x, y, level, value);
			return 1;
		}
	}
	return 0;
}

i32 CLevelMap::HasPoints() const
{
	return CountPoints() > 0 ? -1 : 0;
}

i32 CLevelMap::CountPoints() const
{
	i32 count = 0;
	for (const CDynArray<SMarkPoint>& chain : markPoints)
	{
		count += chain.count;
	}
	return count;
}

i32 CLevelMap::NextPoint(i32 iterator, u32& id, i32& x, i32& y, i32& level, i32& value) const
{
	// An iterator is 1 + (bucket << 16 | place in the chain); 0 ends the walk.
	i32 bucket = 0;
	i32 place = 0;
	if (iterator > 0)
	{
		bucket = (iterator - 1) >> 16;
		place = (iterator - 1) & 0xFFFF;
	}
	while (bucket < eMarkPointBuckets && place >= markPoints[bucket].count)
	{
		++bucket;
		place = 0;
	}
	if (bucket >= eMarkPointBuckets)
	{
		return 0;
	}
	const SMarkPoint& point = markPoints[bucket].items[place];
	id = point.id;
	UnpackPoint(*this, point.packed, x, y, level, value);
	++place;
	while (bucket < eMarkPointBuckets && place >= markPoints[bucket].count)
	{
		++bucket;
		place = 0;
	}
	return bucket < eMarkPointBuckets ? 1 + ((bucket << 16) | place) : 0;
}

i32 CLevelMap::WriteMarkPoints(CStream& stream) const
{
	const i32 count = CountPoints();
	if (count > 0xFFFF)
	{
		stream.status = CStream::eStatusBadData;
		return 0;
	}
	const u16 stored = static_cast<u16>(count);
	stream.Write(&stored, 2);
	// Each chain is written last node first: reading puts every node at the head of its bucket, so the chains come
	// back in the same order and a level saved twice gives the same bytes.
	for (const CDynArray<SMarkPoint>& chain : markPoints)
	{
		for (i32 i = chain.count - 1; i >= 0; --i)
		{
			stream.Write(&chain.items[i].id, 4).Write(&chain.items[i].packed, 4);
		}
	}
	return stream.status == 0 ? 1 : 0;
}

i32 CLevelMap::ReadMarkPoints(CStream& stream)
{
	u16 count = 0;
	stream.Read(&count, 2);
	if (stream.status != 0 || static_cast<u32>(count) * 8 > stream.Remaining())
	{
		if (stream.status == 0)
		{
			stream.status = CStream::eStatusBadData;
		}
		return 0;
	}
	for (u32 i = 0; i < count; ++i)
	{
		u32 id = 0;
		u32 packed = 0;
		stream.Read(&id, 4).Read(&packed, 4);
		if (stream.status != 0)
		{
			return 0;
		}
		SetPackedPoint(id, packed);
	}
	return 1;
}
