/*
 * Turns a stream into a checked CScriptImage, writes one back, and patches an image so that its
 * code can run in a script machine. ReadEcoFile fills the sections and ends with CheckScriptImage,
 * whose bounds the later steps rely on when they index the arrays without testing again.
 * RelocateScriptImage then maps the arrays, binds host calls and turns stored offsets into guest
 * addresses in place, which may happen only once per image. Reading, writing and copying share
 * VisitSections, so the section order is kept in one place.
 */
#include "script/ScriptImage.h"

#include "base/DataFile.h"
#include "base/Guid.h"
#include "base/Stream.h"
#include "script/ScriptHostTable.h"
#include "script/machine/ScriptMachine.h"

#include <cstring>

namespace
{
/** Reads one u32; false when the stream did not deliver it. */
bool ReadWord(CStream& stream, u32& value)
{
	stream.Read(&value, 4);
	return stream.status == CStream::eStatusGood;
}

/**
 * Reads a count and then count elements of @p T into the empty @p array, sized exactly once. Refuses a negative
 * count, more bytes than MaxScriptSectionSize or than the stream still holds, and a stream that ends early.
 */
template <class T>
bool ReadSection(CStream& stream, CDynArray<T>& array)
{
	u32 count = 0;
	if (!ReadWord(stream, count))
	{
		return false;
	}
	const u64 bytes = static_cast<u64>(count) * sizeof(T);
	// The product is formed in 64 bits so that a huge count cannot wrap to a small size. One
	// million 20-byte function records make 20,000,000 bytes, above the 16,777,216 limit, and are
	// refused before the array grows.
	if (count > 0x7FFFFFFFu || bytes > MaxScriptSectionSize || bytes > stream.Remaining())
	{
		return false;
	}
	if (count == 0)
	{
		return true;
	}
	array.SetSize(static_cast<i32>(count), -1, 1);
	stream.Read(array.items, static_cast<u32>(bytes));
	return stream.status == CStream::eStatusGood;
}

// The count is written for an empty section too, because ReadSection expects one for each section.
template <class T>
void WriteSection(CStream& stream, const CDynArray<T>& array)
{
	const u32 count = static_cast<u32>(array.count);
	stream.Write(&count, 4);
	if (count)
	{
		stream.Write(array.items, count * static_cast<u32>(sizeof(T)));
	}
}

template <class T>
void CopyArray(CDynArray<T>& to, const CDynArray<T>& from)
{
	to.SetSize(from.count, -1, 1);
	if (from.count)
	{
		std::memcpy(to.items, from.items, sizeof(T) * static_cast<size_t>(from.count));
	}
}

/**
 * Calls @p visit on each section of @p images (with more than one image, on the same section of each together), in the
 * order that the file stores them; stops at the first call that answers false and then answers false.
 */
template <class Visit, class... Images>
bool VisitSections(Visit visit, Images&... images)
{
	// Each pack expands to the same section of every image, and && fixes the order from left to
	// right. Changing this order changes the file format for both reader and writer.
	return visit(images.data...) && visit(images.dataFixups...) && visit(images.hostCallFixups...) &&
		   visit(images.stateTable...) && visit(images.functionTable...) && visit(images.eventTable...) &&
		   visit(images.code...);
}

/** A 4-byte field at @p offset lies inside @p size bytes. */
bool FieldInside(u32 offset, u32 size)
{
	// Widening keeps an offset such as 0xFFFFFFFE from wrapping to 2 and passing. With size 10,
	// offset 6 is the last one accepted.
	return static_cast<u64>(offset) + 4 <= size;
}

// Goes through memcpy because the offsets come from the body and nothing requires them to be
// multiples of 4.
u32 LoadWord(const u8* bytes)
{
	u32 value;
	std::memcpy(&value, bytes, 4);
	return value;
}

void StoreWord(u8* bytes, u32 value)
{
	std::memcpy(bytes, &value, 4);
}

// Also undoes a half-finished relocation: an address of 0 means that block was not mapped. A
// second call does nothing, since machine is null by then.
void Unmap(CScriptImage& image)
{
	if (!image.machine)
	{
		return;
	}
	CGuestMemory& memory = image.machine->Memory();
	if (image.codeAddress)
	{
		memory.Unmap(image.codeAddress);
	}
	if (image.dataAddress)
	{
		memory.Unmap(image.dataAddress);
	}
	image.codeAddress = 0;
	image.dataAddress = 0;
	image.machine = nullptr;
}
} // namespace

CScriptImage::~CScriptImage()
{
	// Runs before the member arrays are destroyed, so the guest mapping goes before the memory
	// behind it. The machine must still exist at this point.
	Unmap(*this);
}

void CScriptImage::CopyFrom(const CScriptImage& other)
{
	VisitSections(
		[](auto& to, const auto& from)
		{
			CopyArray(to, from);
			return true;
		},
		*this, other);
	variableSize = other.variableSize;
}

int ReadEcoFile(CScriptImage& image, CStream& stream)
{
	u32 magic = 0;
	u32 version = 0;
	if (!ReadWord(stream, magic) || magic != ScriptFileMagic)
	{
		return 0;
	}
	if (!ReadWord(stream, version) || version != ScriptFileVersion)
	{
		return 0;
	}
	if (!ReadWord(stream, image.variableSize))
	{
		return 0;
	}
	if (!VisitSections([&stream](auto& section) { return ReadSection(stream, section); }, image))
	{
		return 0;
	}
	// The checks wait until here because the code, which most offsets are measured against, is the
	// last section read.
	return CheckScriptImage(image);
}

int ReadEcoFileByGuid(CScriptImage& image, const GUID& guid)
{
	CDataFile file;
	file.OpenByGuid(&guid, CStream::eModeRead);
	int result = 0;
	if ((file.mode & (CStream::eModeRead | CStream::eModeWrite)) && file.status == CStream::eStatusGood)
	{
		result = ReadEcoFile(image, file);
	}
	file.Close();
	return result;
}

int WriteEcoFile(const CScriptImage& image, CStream& stream)
{
	const u32 head[3] = {ScriptFileMagic, ScriptFileVersion, image.variableSize};
	stream.Write(head, sizeof head);
	VisitSections(
		[&stream](const auto& section)
		{
			WriteSection(stream, section);
			return true;
		},
		image);
	return 1;
}

int CheckScriptImage(const CScriptImage& image)
{
	const u32 codeSize = static_cast<u32>(image.code.count);
	if (image.variableSize < MinScriptVariableSize || image.variableSize > MaxScriptSectionSize)
	{
		return 0;
	}
	for (u32 offset : image.dataFixups)
	{
		if (!FieldInside(offset, codeSize))
		{
			return 0;
		}
	}
	for (const CHostCallFixup& fixup : image.hostCallFixups)
	{
		if (!FieldInside(fixup.offset, codeSize) || fixup.hostIndex >= static_cast<u32>(ScriptHostFunctionCount))
		{
			return 0;
		}
	}
	for (u32 offset : image.stateTable)
	{
		if (offset >= codeSize)
		{
			return 0;
		}
	}
	for (u32 offset : image.eventTable)
	{
		// Zero means no handler here, whereas in the state table above it is an ordinary code
		// offset and must lie inside the code too.
		if (offset != 0 && offset >= codeSize)
		{
			return 0;
		}
	}
	for (i32 row = 0; row < image.functionTable.count; row++)
	{
		const CScriptFunctionEntry& entry = image.functionTable[row];
		if (entry.code == 0)
		{
			continue;
		}
		CCommandRowInfo info;
		if (entry.code >= codeSize || (entry.commandRow != 0 && !GetCommandRowInfo(image, row, info)))
		{
			return 0;
		}
	}
	return 1;
}

const char* GetScriptKey(const CScriptImage& image, u32 keyOffset)
{
	const u32 dataSize = static_cast<u32>(image.data.count);
	if (!FieldInside(keyOffset, dataSize))
	{
		return nullptr;
	}
	const u8* text = image.data.items + keyOffset + 4;
	// FieldInside has ruled out underflow in the length. With 20 data bytes, key offset 10 leaves
	// 6 bytes to search; offset 16 leaves none, so the answer is null.
	if (!std::memchr(text, 0, dataSize - keyOffset - 4))
	{
		return nullptr;
	}
	return reinterpret_cast<const char*>(text);
}

u32 GetCommandRowKey(const CScriptImage& image, i32 row, u32 index)
{
	const u32 offset = image.functionTable[row].commandRow + static_cast<u32>(sizeof(CCommandRowInfo)) + 4 * index;
	return LoadWord(image.data.items + offset);
}

bool GetCommandRowInfo(const CScriptImage& image, i32 row, CCommandRowInfo& info)
{
	if (row < 0 || row >= image.functionTable.count)
	{
		return false;
	}
	const u32 offset = image.functionTable[row].commandRow;
	const u64 dataSize = static_cast<u64>(image.data.count);
	if (static_cast<u64>(offset) + sizeof(CCommandRowInfo) > dataSize)
	{
		return false;
	}
	CCommandRowInfo read;
	std::memcpy(&read, image.data.items + offset, sizeof read);
	// Adds the description key to the state keys, in 64 bits so that a stateCount of 0xFFFFFFFF
	// does not wrap to 0. Two states give 3 keys, so the description takes 20 + 12 = 32 bytes.
	const u64 keyCount = static_cast<u64>(read.stateCount) + 1;
	if (static_cast<u64>(offset) + sizeof(CCommandRowInfo) + 4 * keyCount > dataSize ||
		!GetScriptKey(image, read.nameKey))
	{
		return false;
	}
	// GetCommandRowKey reads without a bounds check, so this loop may start only after the size
	// test above.
	for (u64 k = 0; k < keyCount; k++)
	{
		if (!GetScriptKey(image, GetCommandRowKey(image, row, static_cast<u32>(k))))
		{
			return false;
		}
	}
	info = read;
	return true;
}

int BindHostCalls(CScriptImage& image, const CDynArray<u32>& hostTable)
{
	for (const CHostCallFixup& fixup : image.hostCallFixups)
	{
		if (fixup.hostIndex >= static_cast<u32>(hostTable.count) || !FieldInside(fixup.offset, image.code.count))
		{
			return 0;
		}
	}
	// Patching is a second pass so that a bad fixup found late leaves the code untouched.
	for (const CHostCallFixup& fixup : image.hostCallFixups)
	{
		const u32 site = image.codeAddress + fixup.offset;
		// The operand counts from the end of its own 4 bytes. With code at 0x10000, offset 0x20
		// and a target of 0x50000, the word is 0x50000 - 0x10020 - 4 = 0x3FFDC. Unsigned wrapping
		// gives the right word for targets below the site.
		StoreWord(image.code.items + fixup.offset, hostTable[static_cast<i32>(fixup.hostIndex)] - site - 4);
	}
	return 1;
}

void RelocateEventTable(CScriptImage& image)
{
	for (u32& entry : image.eventTable)
	{
		if (entry != 0)
		{
			entry += image.codeAddress;
		}
	}
}

void RelocateStateTable(CScriptImage& image)
{
	for (u32& entry : image.stateTable)
	{
		entry += image.codeAddress;
	}
}

int RelocateScriptImage(CScriptImage& image, CScriptMachine& machine, const CDynArray<u32>& hostTable)
{
	if (image.machine || !CheckScriptImage(image))
	{
		return 0;
	}
	CGuestMemory& memory = machine.Memory();
	// Set before mapping because Unmap returns at once when machine is null, and a failure below
	// needs it to release what was mapped.
	image.machine = &machine;
	if (image.code.count)
	{
		image.codeAddress = memory.Map(image.code.items, static_cast<u32>(image.code.count), eGuestCode);
	}
	if (image.data.count)
	{
		// Private: only the class's own entry calls may write it (CScriptMachine, SScriptEntryScope).
		image.dataAddress =
			memory.Map(image.data.items, static_cast<u32>(image.data.count), eGuestData | eGuestPrivate);
	}
	// Address 0 is a failure only for a block that has bytes. BindHostCalls comes last because it
	// needs codeAddress.
	if ((image.code.count && !image.codeAddress) || (image.data.count && !image.dataAddress) ||
		!BindHostCalls(image, hostTable))
	{
		Unmap(image);
		return 0;
	}
	// From here on nothing can fail, so these in-place additions need no undoing. A field holding
	// 0x40 with data at 0x200000 becomes 0x200040.
	for (u32 offset : image.dataFixups)
	{
		u8* field = image.code.items + offset;
		StoreWord(field, LoadWord(field) + image.dataAddress);
	}
	// Only code is moved; commandRow stays a data offset, so GetCommandRowInfo works the same
	// after relocation.
	for (CScriptFunctionEntry& entry : image.functionTable)
	{
		if (entry.code != 0)
		{
			entry.code += image.codeAddress;
		}
	}
	RelocateEventTable(image);
	RelocateStateTable(image);
	if (image.codeAddress)
	{
		// The code bytes were patched after Map, so this must follow the last write to them.
		memory.InvalidateCode(image.codeAddress);
	}
	return 1;
}

int RelocateScriptImage(CScriptImage& image)
{
	return RelocateScriptImage(image, GetScriptMachine(), ScriptHostTable);
}
