/*
 * Reads a GUI data body from a stream, checks it, and turns it into the global tables, textures,
 * sounds and fonts that windows are drawn from. LoadGuiDataFile drives the work: ReadGuiData fills
 * a local CGuiData, textures and fonts are built into local lists, and then the old GUI is emptied
 * and the new lists are moved into the globals. Failures come before that switch, so the local
 * lists are the ones undone. The lookup methods afterwards rely on the checks made while reading,
 * above all on well-formed property blocks and entries sorted by id.
 */
#include "gui/LookTable.h"

#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/Stream.h"
#include "engine/texture/Texture.h"
#include "gui/WindowManager.h"

#include <cmath>

CDynArray<CLookTable*> LookTables;
CDynArray<CTexture*> GuiTextures;
CDynArray<CCountedString> GuiSoundNames;
CDynArray<CFont*> GuiFonts;
CDynArray<CTexture*> FontPages;
float GuiScaleX = 1.0f;
float GuiScaleY = 1.0f;

namespace
{
constexpr u32 PropertyEnd = 0xFFFFFFFF;

/** Walks the tagged records of a block: each must fit inside it and the tags must rise; 1 when they do. */
i32 CheckPropertyRecords(const CDynArray<u32>& block)
{
	i32 index = 2;
	// Starts below zero so that a first record with tag 0 still counts as rising.
	i32 lastTag = -1;
	const i32 end = block.Count() - 1; // the end word
	while (index < end)
	{
		u32 header = block[index];
		i32 tag = static_cast<i32>(header >> 16);
		i32 words = static_cast<i32>(header & 0xFFFF);
		// A record may end exactly at the end word: with end 5, a header at 2 carrying two data
		// words gives 2 + 1 + 2 = 5 and passes. FindLookProperty therefore lands on the end word
		// and never steps over it. Equal tags are refused too, so a tag occurs once in a block.
		if (tag == 0xFFFF || tag <= lastTag || index + 1 + words > end)
		{
			return 0;
		}
		// A slide table holds its step count and one more percentage than steps; the step runs in a byte.
		if (tag == LookSlideSteps &&
			(words < 1 || block[index + 1] > 250 || static_cast<i32>(block[index + 1]) + 2 > words))
		{
			return 0;
		}
		lastTag = tag;
		index += 1 + words;
	}
	return 1;
}

template <class T>
bool ReadValue(CStream& stream, T& value)
{
	stream.Read(&value, sizeof(T));
	return stream.status == 0;
}

void ReleaseTextures(CDynArray<CTexture*>& textures)
{
	for (CTexture* texture : textures)
	{
		if (texture)
		{
			(void)ReleaseTexture(texture);
		}
	}
	textures.SetSize(0, -1, 1);
}

// Gaps in the table numbers are null, which delete accepts.
void DeleteTables(CDynArray<CLookTable*>& tables)
{
	for (CLookTable* table : tables)
	{
		delete table;
	}
	tables.SetSize(0, -1, 1);
}

void DeleteFonts(CDynArray<CFont*>& fonts)
{
	for (CFont* font : fonts)
	{
		delete font;
	}
	fonts.SetSize(0, -1, 1);
}

/** Reads one entry after its id; 0 on a short stream or a value the builders cannot use. */
i32 ReadEntry(CStream& stream, const CGuiData& data, CLookEntry& entry)
{
	u8 count = 0;
	if (!ReadValue(stream, count))
	{
		return 0;
	}
	if (count != 0)
	{
		// Word 0 is the font and word 1 the sound: a block has both.
		if (count < 2)
		{
			return 0;
		}
		entry.properties.SetSize(count + 1, -1, 1);
		stream.Read(entry.properties.items, 4u * count);
		if (stream.status != 0)
		{
			return 0;
		}
		entry.properties[count] = PropertyEnd;
		i32 font = static_cast<i32>(entry.properties[0]);
		i32 sound = static_cast<i32>(entry.properties[1]);
		// The end word is already in place here, because CheckPropertyRecords takes the last word
		// of the block as its limit.
		if (font >= data.fonts.Count() || sound >= data.sounds.Count() || !CheckPropertyRecords(entry.properties))
		{
			return 0;
		}
	}
	for (CLookPart& part : entry.parts)
	{
		i16 values[5];
		stream.Read(values, sizeof(values));
		if (stream.status != 0)
		{
			return 0;
		}
		part = {values[0], values[1], values[2], values[3], values[4]};
		bool absent = part.texture < 0;
		// The rectangle is checked even for an absent part, since the border widths come from the
		// edge rectangles whether or not they have a texture. Only the low byte is the index:
		// 0x0203 is texture 3, frame 2.
		if ((!absent && (part.texture & 0xFF) >= data.textures.Count()) || part.left < 0 || part.top < 0 ||
			part.right < part.left || part.bottom < part.top)
		{
			return 0;
		}
	}
	return 1;
}

i32 ReadTable(CStream& stream, const CGuiData& data, CLookTable& table)
{
	if (!ReadValue(stream, table.flags))
	{
		return 0;
	}
	// Drops the two bits that ComputeSize sets itself, so the file cannot preset them.
	table.flags &= 0xF3;
	for (;;)
	{
		i16 id = 0;
		if (!ReadValue(stream, id))
		{
			return 0;
		}
		// A negative id ends the list, which leaves 0 to 32767 for entries.
		if (id < 0)
		{
			break;
		}
		CLookEntry* entry = new CLookEntry;
		if (!ReadEntry(stream, data, *entry))
		{
			// The entry is not in the table yet, so its reference has to be dropped here; after
			// Insert the table owns it.
			entry->Release();
			return 0;
		}
		table.Insert(static_cast<u16>(id), entry);
	}
	// Fails the table when it has no entry with id 0.
	return table.ComputeSize(data.scaleX, data.scaleY);
}

i32 ReadNames(CStream& stream, CDynArray<CCountedString>& names, i32 max)
{
	for (;;)
	{
		u8 length = 0;
		if (!ReadValue(stream, length))
		{
			return 0;
		}
		if (length == 0)
		{
			return 1;
		}
		// Tested only after a non-zero length, so a list of exactly max names followed by its zero
		// byte is accepted.
		if (names.Count() >= max)
		{
			return 0;
		}
		CCountedString name;
		AllocString(name, length);
		stream.Read(name.Data(), length);
		if (stream.status != 0 || !IsSafeDataFileName(name.Text()))
		{
			return 0;
		}
		names.Add(name);
	}
}
} // namespace

// Relies on rising tags to stop early: a search for tag 2 among tags 0, 1 and 3 ends at 3. The
// result points just past the header into the block itself, so it lasts no longer than the entry's
// block.
const u32* FindLookProperty(const CDynArray<u32>& block, i32 tag)
{
	if (block.Count() < 3)
	{
		return nullptr;
	}
	i32 index = 2;
	while (index < block.Count())
	{
		u32 header = block[index];
		i32 headerTag = static_cast<i16>(header >> 16);
		if (header == PropertyEnd || headerTag > tag)
		{
			return nullptr;
		}
		if (headerTag == tag)
		{
			return &block[index + 1];
		}
		index += 1 + static_cast<i32>(header & 0xFFFF);
	}
	return nullptr;
}

i32 GetLookFontIndex(const CLookEntry* entry)
{
	return entry && entry->properties.Count() != 0 ? static_cast<i32>(entry->properties[0]) : -1;
}

CLookTable::~CLookTable()
{
	for (CSlot& slot : entries)
	{
		slot.entry->Release();
	}
}

// Binary search over the half-open range from low to high; it depends on the order Insert keeps.
CLookEntry* CLookTable::Find(i32 id) const
{
	i32 low = 0;
	i32 high = entries.Count();
	while (low < high)
	{
		i32 middle = (low + high) / 2;
		if (entries[middle].id == id)
		{
			return entries[middle].entry;
		}
		if (entries[middle].id < id)
		{
			low = middle + 1;
		}
		else
		{
			high = middle;
		}
	}
	return nullptr;
}

void CLookTable::Insert(u16 id, CLookEntry* entry)
{
	i32 index = 0;
	while (index < entries.Count() && entries[index].id < id)
	{
		++index;
	}
	if (index < entries.Count() && entries[index].id == id)
	{
		entries[index].entry->Release();
		entries[index].entry = entry;
		return;
	}
	// Grows the array by one placeholder, then shifts the larger ids up from the back so that no
	// slot is overwritten before it is copied. Inserting 3 into 0, 2, 5 moves 5 up and writes 3 at
	// index 2.
	entries.Add({0, nullptr});
	for (i32 i = entries.Count() - 1; i > index; --i)
	{
		entries[i] = entries[i - 1];
	}
	entries[index] = {id, entry};
}

// Can be called again with another scale, as loading does, because it starts from the unscaled
// parts. With borders 4 and 4, a centre of 20 and scale 1.5, a fixed width is 28 x 1.5 = 42, while
// a free width is -8, unscaled.
i32 CLookTable::ComputeSize(float scaleX, float scaleY)
{
	const CLookEntry* entry = Find(0);
	if (!entry)
	{
		return 0;
	}
	const i32 borders = entry->BorderLeft() + entry->BorderRight();
	const i32 bordersY = entry->BorderTop() + entry->BorderBottom();
	flags &= ~(LookWidthWasFixed | LookHeightWasFixed);
	if (flags & LookFixedWidth)
	{
		width = static_cast<i32>(static_cast<float>(entry->parts[eLookCentre].Width() + borders) * scaleX);
		flags |= LookWidthWasFixed;
	}
	else
	{
		width = -borders;
	}
	if (flags & LookFixedHeight)
	{
		height = static_cast<i32>(static_cast<float>(entry->parts[eLookCentre].Height() + bordersY) * scaleY);
		flags |= LookHeightWasFixed;
	}
	else
	{
		height = -bordersY;
	}
	return 1;
}

const u32* CLookTable::GetProperty(i32 id, i32 tag) const
{
	const CLookEntry* entry = Find(id);
	return entry ? FindLookProperty(entry->properties, tag) : nullptr;
}

// The index refers to the global GuiTextures, so the answer fits only tables of the GUI now
// loaded.
CTexture* CLookTable::GetPartTexture(i32 id, i32 part) const
{
	const CLookEntry* entry = Find(id);
	if (!entry || part < 0 || part >= LookPartCount || entry->parts[part].texture < 0)
	{
		return nullptr;
	}
	i32 index = entry->parts[part].texture & 0xFF;
	return index < GuiTextures.Count() ? GuiTextures[index] : nullptr;
}

i32 CLookTable::GetPartFrame(i32 id, i32 part) const
{
	const CLookEntry* entry = Find(id);
	if (!entry || part < 0 || part >= LookPartCount || entry->parts[part].texture < 0)
	{
		return -1;
	}
	return entry->parts[part].texture >> 8;
}

i32 HashMapLookup(const CLookTable& table, i32 id, CRefHolder<CLookEntry>& ref)
{
	CLookEntry* entry = table.Find(id);
	if (!entry)
	{
		return 0;
	}
	// Referenced before Reset lets go of the old object, so a holder that already has this entry
	// cannot free it in between.
	entry->AddRef();
	ref.Reset(entry);
	return 1;
}

CGuiData::~CGuiData()
{
	DeleteTables(tables);
}

i32 ReadGuiData(CStream& stream, CGuiData& data)
{
	if (!ReadValue(stream, data.designWidth) || !ReadValue(stream, data.designHeight) ||
		!ReadValue(stream, data.scaleX) || !ReadValue(stream, data.scaleY))
	{
		return 0;
	}
	if (data.designWidth <= 0 || data.designHeight <= 0 || !std::isfinite(data.scaleX) || !std::isfinite(data.scaleY) ||
		data.scaleX <= 0.0f || data.scaleY <= 0.0f || data.scaleX > 16.0f || data.scaleY > 16.0f)
	{
		return 0;
	}
	// Names and fonts come before the tables because ReadEntry checks its indices against these
	// finished lists.
	if (!ReadNames(stream, data.textures, MaxGuiTextures) || !ReadNames(stream, data.sounds, 256))
	{
		return 0;
	}
	for (;;)
	{
		u8 length = 0;
		if (!ReadValue(stream, length))
		{
			return 0;
		}
		// The byte doubles as end mark and as the length handed to ReadFontDescription.
		if (length == 0xFF)
		{
			break;
		}
		CFontDescription description;
		if (data.fonts.Count() >= MaxGuiFonts || !ReadFontDescription(stream, length, description))
		{
			return 0;
		}
		data.fonts.Add(description);
	}
	for (;;)
	{
		u8 number = 0;
		if (!ReadValue(stream, number))
		{
			return 0;
		}
		// 0xFF ends the tables, so the highest table number is 254.
		if (number == 0xFF)
		{
			return 1;
		}
		if (data.tables.Count() <= number)
		{
			data.tables.SetSize(number + 1, -1, 1);
		}
		delete data.tables[number];
		data.tables[number] = new CLookTable;
		if (!ReadTable(stream, data, *data.tables[number]))
		{
			return 0;
		}
	}
}

CLookTable* GetLookTable(i32 number)
{
	return number >= 0 && number < LookTables.Count() ? LookTables[number] : nullptr;
}

void EmptyGuiTables()
{
	DeleteTables(LookTables);
	ReleaseTextures(GuiTextures);
	GuiSoundNames.SetSize(0, -1, 1);
	DeleteFonts(GuiFonts);
	ReleaseTextures(FontPages);
}

i32 LoadGuiDataFile(const char* name, i32 screenWidth, i32 screenHeight)
{
	CFileSystem* fileSystem = GetFileSystem();
	CFileInfo info;
	if (!fileSystem || !name || !fileSystem->FindFile(name, &info) || info.value != GuiDataFileValue)
	{
		return 0;
	}
	CGuiData data;
	{
		CDataFile file;
		if (!file.Open(name, CStream::eModeRead) || !ReadGuiData(file, data))
		{
			return 0;
		}
	}
	// A file scale of 1.0 designed for 800 pixels gives 2.0 on a screen 1600 wide.
	const float scaleX = data.scaleX * static_cast<float>(screenWidth) / static_cast<float>(data.designWidth);
	const float scaleY = data.scaleY * static_cast<float>(screenHeight) / static_cast<float>(data.designHeight);
	// Written as a negation so that NaN is refused as well; a screen size of zero also ends here.
	if (!(scaleX > 0.0f) || !(scaleY > 0.0f))
	{
		return 0;
	}
	// Build everything before the current GUI is touched, so that a failure keeps it whole.
	CDynArray<CTexture*> textures;
	CDynArray<CTexture*> pages;
	CDynArray<CFont*> fonts;
	bool built = true;
	for (const CCountedString& textureName : data.textures)
	{
		CCountedString path;
		if (!FormatPath(path, "Interface", "%s.tex", textureName.Text()) || !fileSystem->FindFile(path.Text(), nullptr))
		{
			built = false;
			break;
		}
		textures.Add(GetTexture(path.Text()));
	}
	for (i32 i = 0; built && i < data.fonts.Count(); ++i)
	{
		CFont* font = new CFont;
		// Listed before it is built, so that a failed build is deleted with the others.
		fonts.Add(font);
		built = BuildInterfaceFont(data.fonts[i], scaleY, *font, pages) != 0;
	}
	if (!built)
	{
		ReleaseTextures(textures);
		ReleaseTextures(pages);
		DeleteFonts(fonts);
		return 0;
	}
	// Windows go before the tables and textures they are drawn with.
	RemoveAllTopLevelWindows();
	EmptyGuiTables();
	for (CTexture* texture : textures)
	{
		HoldTexture(texture);
	}
	// The tables were sized at the file's scale; windows use the screen's.
	for (CLookTable* table : data.tables)
	{
		if (table)
		{
			(void)table->ComputeSize(scaleX, scaleY);
		}
	}
	GuiTextures = std::move(textures);
	FontPages = std::move(pages);
	GuiFonts = std::move(fonts);
	// Takes the tables out of data, whose destructor deletes whatever it still holds.
	LookTables = std::move(data.tables);
	for (const CCountedString& sound : data.sounds)
	{
		GuiSoundNames.Add(sound);
	}
	GuiScaleX = scaleX;
	GuiScaleY = scaleY;
	return 1;
}
