/*
 * Resolves guest addresses to host memory through a flat page table, with a region list and a map
 * ordered by base kept in step with it. Mapping picks or checks a free range, takes a region id,
 * fills the region record and then writes one page record per page; unmapping undoes this and
 * recycles the id. The sized reads and writes go through Translate, which tests rights and the
 * region's end, while HostPointer and FindRegion look at the page record without regard to rights.
 */
#include "script/machine/GuestMemory.h"

#include <algorithm>

namespace
{

constexpr u32 PagesOf(u32 size)
{
	// The sum is 64-bit because a size near 4 GiB would wrap in 32 bits. Size 0x1001 gives 2
	// pages, size 0 gives none.
	return (u32)(((u64)size + CGuestMemory::PageSize - 1) >> CGuestMemory::PageShift);
}

} // namespace

CGuestMemory::CGuestMemory()
{
	// Region id 0 means "no region" in the page records.
	regions.resize(1);
}

CGuestMemory::~CGuestMemory() = default;

bool CGuestMemory::RangeFree(u32 firstPage, u32 count) const
{
	// Pages past the end of the table have never been mapped and count as free. A mapped page has
	// nonzero flags even without rights, since its region id is at least 1.
	for (u32 p = firstPage; p < firstPage + count && p < pageCount; p++)
		if (pages[p].flags)
			return false;
	return true;
}

u32 CGuestMemory::FindFree(u32 size, u32 guardBefore) const
{
	// First fit above FirstRegionAddress, keeping guardBefore (rounded to pages, at least one page) unmapped
	// before the region, and the guard pages of the region that follows.
	const u32 guard = std::max<u32>(PagesOf(guardBefore), 1);
	const u32 need = PagesOf(size);
	u64 candidate = (FirstRegionAddress >> PageShift) + guard;
	// Walks the regions in ascending order and stops at the first gap that fits. With one guard
	// page, an empty space yields page 0x101; if a region of 0x1800 bytes sits there, the next
	// candidate is 0x101 + 2 + 1 = 0x104, address 0x00104000.
	for (const auto& [base, id] : byBase)
	{
		const SRegion& r = regions[id];
		// The next region's own guard pages stay free too.
		const u64 first = (r.base >> PageShift) - r.guardPages;
		if (candidate + need <= first)
			break;
		// The maximum keeps a region below FirstRegionAddress, placed there by MapAt, from pulling
		// the candidate down.
		candidate = std::max<u64>(candidate, (r.base >> PageShift) + PagesOf(r.size) + guard);
	}
	if (candidate + need > (AddressLimit >> PageShift))
		return 0;
	return (u32)(candidate << PageShift);
}

u32 CGuestMemory::NewRegionId()
{
	if (!freeIds.empty())
	{
		const u32 id = freeIds.back();
		freeIds.pop_back();
		return id;
	}
	// Growing the vector can move the records, so a reference into regions must be taken after
	// this call.
	regions.emplace_back();
	return (u32)regions.size() - 1;
}

void CGuestMemory::FillPages(u32 id)
{
	const SRegion& r = regions[id];
	const u32 first = r.base >> PageShift;
	const u32 count = PagesOf(r.size);
	// A closed private region loses its write bit in the page records only; r.access keeps it for
	// reopening. Access 19 (private, read, write) becomes 17 while closed.
	const u32 rights = (r.access & eGuestPrivate) && !r.open ? r.access & 0xFF & ~eGuestWrite : r.access & 0xFF;
	if (first + count > pageCount)
	{
		pageTable.resize(first + count, SPage{nullptr, 0, 0});
		// The resize may move the table, so the cached pointer and count that the inline look-ups
		// use must be refreshed.
		pages = pageTable.data();
		pageCount = (u32)pageTable.size();
	}
	for (u32 i = 0; i < count; i++)
	{
		SPage& p = pages[first + i];
		p.host = r.host + (size_t)i * PageSize;
		// Counts to the region's end, not the page's: a region of 0x1800 bytes stores 0x1800, then
		// 0x800. One comparison thus covers an access that crosses pages.
		p.avail = r.size - i * PageSize;
		p.flags = rights | (id << 8);
	}
}

bool CGuestMemory::MapAt(u32 base, void* host, u32 size, u32 access)
{
	return MapRegion(base, host, size, access, 0);
}

bool CGuestMemory::MapRegion(u32 base, void* host, u32 size, u32 access, u32 guardPages)
{
	if (!host || size == 0 || (base & (PageSize - 1)) || base == 0 || (u64)base + size > 0x100000000ull)
		return false;
	// Code is never writable by the guest, so cached decodings cannot go stale behind the machine's back.
	if ((access & eGuestWrite) && (access & eGuestExecute))
		return false;
	if (!RangeFree(base >> PageShift, PagesOf(size)))
		return false;
	const u32 id = NewRegionId();
	// The page flags leave 24 bits for the id above the access byte.
	if (id >= (1u << 24))
		return false;
	SRegion& r = regions[id];
	r.base = base;
	r.size = size;
	r.access = access;
	r.host = static_cast<u8*>(host);
	r.guardPages = guardPages;
	r.serial = nextSerial++;
	r.open = false;
	byBase[base] = id;
	FillPages(id);
	generation++;
	return true;
}

u32 CGuestMemory::Map(void* host, u32 size, u32 access)
{
	if (!host || size == 0)
		return 0;
	const u32 base = FindFree(size, PageSize);
	return base && MapRegion(base, host, size, access, 1) ? base : 0;
}

u32 CGuestMemory::MapOwned(u32 size, u32 access, u32 guardBefore)
{
	if (size == 0)
		return 0;
	const u32 base = FindFree(size, guardBefore);
	if (!base)
		return 0;
	std::unique_ptr<u8[]> block(new u8[size]());
	if (!MapRegion(base, block.get(), size, access, std::max<u32>(PagesOf(guardBefore), 1)))
		return 0;
	// Moving the pointer leaves the block at the same address, so the page records stay valid.
	// Until here the local pointer frees the block if mapping fails.
	regions[byBase[base]].owned = std::move(block);
	return base;
}

bool CGuestMemory::Unmap(u32 base)
{
	const auto it = byBase.find(base);
	if (it == byBase.end())
		return false;
	const u32 id = it->second;
	SRegion& r = regions[id];
	const u32 first = r.base >> PageShift;
	const u32 count = PagesOf(r.size);
	for (u32 i = 0; i < count; i++)
		pages[first + i] = SPage{nullptr, 0, 0};
	// Frees owned memory and sets the size to 0, which makes GetRegion answer null for this id
	// until it is reused.
	r = SRegion{};
	byBase.erase(it);
	freeIds.push_back(id);
	generation++;
	return true;
}

void CGuestMemory::Clear()
{
	while (!byBase.empty())
		Unmap(byBase.begin()->first);
}

void CGuestMemory::InvalidateCode(u32 address)
{
	const SPage* p = GetPage(address);
	if (!p || !p->flags)
		return;
	// The new serial covers the whole region, whichever of its addresses was given.
	regions[p->flags >> 8].serial = nextSerial++;
	generation++;
}

bool CGuestMemory::SetWritable(u32 address, bool writable)
{
	const SPage* p = GetPage(address);
	if (!p || !p->flags)
		return false;
	SRegion& r = regions[p->flags >> 8];
	if (!(r.access & eGuestPrivate))
		return false;
	if (r.open != writable)
	{
		r.open = writable;
		// Rewrites the rights of every page in the region but moves neither the generation nor the
		// serial.
		FillPages(p->flags >> 8);
	}
	return true;
}

u32 CGuestMemory::FirstInaccessible(u32 address, u32 size, u32 need) const
{
	const SPage* p = GetPage(address);
	const u32 offset = address & (PageSize - 1);
	if (!p || !(p->flags & need) || offset >= p->avail)
		return address;
	// The first byte is accessible, so the access runs past its region's end.
	return (u64)offset + size > p->avail ? address + (p->avail - offset) : address;
}

const CGuestMemory::SRegion* CGuestMemory::FindRegion(u32 address) const
{
	const SPage* p = GetPage(address);
	return p && p->flags ? &regions[p->flags >> 8] : nullptr;
}

u8* CGuestMemory::HostPointer(u32 address, u32 size)
{
	const SPage* p = GetPage(address);
	if (!p || !p->flags)
		return nullptr;
	const u32 offset = address & (PageSize - 1);
	if ((u64)offset + size > p->avail)
		return nullptr;
	return p->host + offset;
}

bool CGuestMemory::Read8(u32 address, u8& value)
{
	return ReadBytes(address, &value, 1);
}

bool CGuestMemory::Read32(u32 address, u32& value)
{
	return ReadBytes(address, &value, 4);
}

bool CGuestMemory::Write32(u32 address, u32 value)
{
	return WriteBytes(address, &value, 4);
}

bool CGuestMemory::ReadBytes(u32 address, void* out, u32 size)
{
	// An empty transfer succeeds at any address, mapped or not.
	if (size == 0)
		return true;
	u8* host = Translate(address, size, eGuestRead);
	if (!host)
		return false;
	std::memcpy(out, host, size);
	return true;
}

bool CGuestMemory::WriteBytes(u32 address, const void* in, u32 size)
{
	if (size == 0)
		return true;
	u8* host = Translate(address, size, eGuestWrite);
	// A refused access copies nothing, so there are no partial writes.
	if (!host)
		return false;
	std::memcpy(host, in, size);
	return true;
}

bool CGuestMemory::ReadWords(u32 address, u32* out, u32 count)
{
	// The product is checked in 64 bits: a count of 0x40000001 would wrap to 4 bytes and pass as a
	// short read.
	return (u64)count * 4 <= 0xFFFFFFFFu && ReadBytes(address, out, count * 4);
}

bool CGuestMemory::WriteWords(u32 address, const u32* in, u32 count)
{
	return (u64)count * 4 <= 0xFFFFFFFFu && WriteBytes(address, in, count * 4);
}

bool CGuestMemory::ReadText(u32 address, std::string_view& text)
{
	text = {};
	const SPage* p = GetPage(address);
	const u32 offset = address & (PageSize - 1);
	if (!p || !(p->flags & eGuestRead) || offset >= p->avail)
		return false;
	const char* start = reinterpret_cast<const char*>(p->host + offset);
	const u32 room = p->avail - offset;
	const void* zero = std::memchr(start, 0, room);
	// The view points straight into the mapped memory, so it must not outlive the mapping. Without
	// a zero byte it spans all the remaining room and has no terminator behind it.
	text = std::string_view(start, zero ? (size_t)(static_cast<const char*>(zero) - start) : room);
	return true;
}
