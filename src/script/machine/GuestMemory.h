/** @file
 * CGuestMemory, the 32-bit address space of the script machine: regions that the host maps, and the checked
 * accessors through which the guest and the host reach them.
 */
#pragma once

#include "platform/Types.h"

#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

/** Access rights of a guest region (CGuestMemory::Map). */
enum EGuestAccess : u32
{
	eGuestRead = 1,
	eGuestWrite = 2,
	eGuestExecute = 4,
	/** The host-call gate: execution there traps to the host; no guest read, write or execute. */
	eGuestGate = 8,
	/**
	 * Private: data of one script. Its write right holds only while the region is open (SetWritable); the machine
	 * opens the private regions of the script that runs and closes the others.
	 */
	eGuestPrivate = 16,
	/** Code: read and execute. */
	eGuestCode = eGuestRead | eGuestExecute,
	/** Data, variable blocks and stacks: read and write. */
	eGuestData = eGuestRead | eGuestWrite,
};

/**
 * The guest address space. Regions are page-aligned ranges of guest addresses backed by contiguous host memory,
 * either the host's own (a script image's code or data array, an instance's variable block) or memory that the
 * address space owns. Everything else is unmapped, page 0 and the first 64 KiB included.
 *
 * Every access is checked: the guest fast path is one page look-up and one comparison. An access must lie inside
 * one region; one that runs past the region's end faults even when the next page belongs to another region.
 *
 * Host memory that is mapped must stay alive and must not move until it is unmapped. Code regions are read-only
 * to the guest (a region that is both writable and executable is refused), so guest stores never change code; a
 * host that changes mapped code calls InvalidateCode.
 *
 * Threading: one thread at a time (the game thread, under the world lock).
 */
class CGuestMemory
{
public:
	static constexpr u32 PageShift = 12;
	static constexpr u32 PageSize = 1u << PageShift;
	/** The first address that Map hands out; everything below stays unmapped except the gate. */
	static constexpr u32 FirstRegionAddress = 0x00100000;
	/** Highest address + 1 that Map hands out (the guest space above stays empty). */
	static constexpr u32 AddressLimit = 0x80000000;

	/** One guest page: where it lies in host memory and how much of its region follows its start. */
	struct SPage
	{
		/** Host address of the page's first byte (null when unmapped). */
		u8* host;
		/** Bytes of the region from the page's first byte to the region's end (0 when unmapped). */
		u32 avail;
		/** EGuestAccess bits in the low byte, the region id above. */
		u32 flags;
	};

	/** One mapped region. */
	struct SRegion
	{
		u32 base;
		u32 size;
		u32 access;
		u8* host;
		/** Pages kept unmapped before the region. */
		u32 guardPages;
		/** Changes every time the region's id is reused or its code is invalidated. */
		u32 serial;
		/** Memory that the address space allocated for the region (empty for host memory). */
		std::unique_ptr<u8[]> owned;
		/** A private region's write right is in force (SetWritable). */
		bool open;
	};

	CGuestMemory();
	CGuestMemory(const CGuestMemory&) = delete;
	CGuestMemory& operator=(const CGuestMemory&) = delete;
	~CGuestMemory();

	/**
	 * Maps size bytes of host memory at a free guest address (page-aligned, with at least one unmapped page
	 * before it) with the given EGuestAccess rights. Returns the guest address, or 0 when size is 0 or the
	 * address space is full.
	 */
	[[nodiscard]] u32 Map(void* host, u32 size, u32 access);
	/** Maps host memory at a chosen page-aligned guest address; false when any page of it is taken. */
	[[nodiscard]] bool MapAt(u32 base, void* host, u32 size, u32 access);
	/**
	 * Maps zero-filled memory that the address space owns, with guardBefore bytes (rounded up to pages, at least
	 * one page) left unmapped before it; returns its guest address or 0.
	 */
	[[nodiscard]] u32 MapOwned(u32 size, u32 access, u32 guardBefore = PageSize);
	/** Unmaps the region that starts at base; false when no region starts there. */
	bool Unmap(u32 base);
	/** Unmaps every region. */
	void Clear();
	/** Tells the machine that the host changed the code of the region that holds address. */
	void InvalidateCode(u32 address);
	/**
	 * Opens (writable) or closes (read-only) the private region that holds address; false when no private region
	 * holds it. A private region is mapped closed.
	 */
	bool SetWritable(u32 address, bool writable);
	/** The region that holds address, or null. */
	const SRegion* FindRegion(u32 address) const;
	/** The region with the given id (from SPage::flags), or null. */
	const SRegion* GetRegion(u32 id) const { return id < regions.size() && regions[id].size ? &regions[id] : nullptr; }
	/** Changes whenever a region is mapped, unmapped or invalidated. */
	u32 GetGeneration() const { return generation; }

	/**
	 * Guest fast path: the host address of size bytes at address when all of them lie in one region with the
	 * access right need, else null.
	 */
	u8* Translate(u32 address, u32 size, u32 need)
	{
		const u32 page = address >> PageShift;
		if (page >= pageCount)
			return nullptr;
		const SPage& p = pages[page];
		const u32 offset = address & (PageSize - 1);
		if ((u64)offset + size > p.avail || !(p.flags & need))
			return nullptr;
		return p.host + offset;
	}
	/**
	 * For an access of size bytes at address that Translate refused: the first of its bytes that cannot be
	 * accessed with need (the region's end for one that runs past it).
	 */
	u32 FirstInaccessible(u32 address, u32 size, u32 need) const;
	/** The page record of address, or null outside the table. */
	const SPage* GetPage(u32 address) const
	{
		const u32 page = address >> PageShift;
		return page < pageCount ? &pages[page] : nullptr;
	}

	/** @name Checked accessors with the guest's rights, for host functions. False on a bad access. */
	///@{
	[[nodiscard]] bool Read8(u32 address, u8& value);
	[[nodiscard]] bool Read32(u32 address, u32& value);
	[[nodiscard]] bool Write32(u32 address, u32 value);
	[[nodiscard]] bool ReadBytes(u32 address, void* out, u32 size);
	[[nodiscard]] bool WriteBytes(u32 address, const void* in, u32 size);
	/** Reads count 32-bit words (an array) starting at address. */
	[[nodiscard]] bool ReadWords(u32 address, u32* out, u32 count);
	/** Writes count 32-bit words starting at address. */
	[[nodiscard]] bool WriteWords(u32 address, const u32* in, u32 count);
	/**
	 * A guest text: the bytes from address up to its zero byte, or up to the region's end when the region holds
	 * no zero byte after it. False (and an empty view) when address is not readable.
	 */
	[[nodiscard]] bool ReadText(u32 address, std::string_view& text);
	///@}

	/**
	 * Host pointer to size bytes at a guest address inside one region, whatever its rights (the host may write
	 * code it mapped); null when they do not lie in one region.
	 */
	u8* HostPointer(u32 address, u32 size);

private:
	bool RangeFree(u32 firstPage, u32 pageCountOfRange) const;
	u32 FindFree(u32 size, u32 guardBefore) const;
	u32 NewRegionId();
	bool MapRegion(u32 base, void* host, u32 size, u32 access, u32 guardPages);
	void FillPages(u32 id);

	std::vector<SPage> pageTable;
	SPage* pages = nullptr;
	u32 pageCount = 0;
	std::vector<SRegion> regions;
	std::vector<u32> freeIds;
	/** Regions by base address. */
	std::map<u32, u32> byBase;
	u32 generation = 1;
	u32 nextSerial = 1;
};
