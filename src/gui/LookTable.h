/** @file
 * Looks: how every window is drawn, loaded from the GUI data file of an interface section. A look table maps a
 * 16-bit look id to a look entry (the nine texture parts of a frame and a property block); the entry with id 0 is the
 * table's default entry, which also fixes the frame borders of every window of the table. The GUI globals (look
 * tables, textures, sound names, fonts, scale) are owned here and emptied by `EmptyGui`.
 *
 * Main thread only; nothing is locked.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/RefCounted.h"
#include "gui/Font.h"
#include "platform/Types.h"

class CStream;
class CTexture;

/** Header value of a GUI data file. */
constexpr u32 GuiDataFileValue = 0x01004449;

/** The nine parts of a look entry, in stored order. */
enum ELookPart
{
	eLookCentre,
	eLookTopEdge,
	eLookBottomEdge,
	eLookLeftEdge,
	eLookRightEdge,
	eLookTopLeft,
	eLookTopRight,
	eLookBottomLeft,
	eLookBottomRight,
	LookPartCount
};

/** Property tags read by the toolkit. */
constexpr i32 LookTextColour = 0;
constexpr i32 LookSelection = 1;
constexpr i32 LookPartTables = 2;
constexpr i32 LookSlideSteps = 3;
constexpr i32 LookModelView = 4;

/** One part: bits 0-7 the GUI texture index and bits 8 up the frame (negative: no part), and its source rectangle. */
struct CLookPart
{
	i32 texture;
	i32 left, top, right, bottom;

	i32 Width() const { return right - left; }
	i32 Height() const { return bottom - top; }
};

/** One look: nine parts and the property block (word 0 font, word 1 sound, tagged records, end word 0xFFFFFFFF). */
class CLookEntry : public CRefCounted
{
public:
	/** Empty when the entry has none; otherwise ends with 0xFFFFFFFF. */
	CDynArray<u32> properties;
	CLookPart parts[LookPartCount] = {};

	i32 BorderLeft() const { return parts[eLookLeftEdge].Width(); }
	i32 BorderTop() const { return parts[eLookTopEdge].Height(); }
	i32 BorderRight() const { return parts[eLookRightEdge].Width(); }
	i32 BorderBottom() const { return parts[eLookBottomEdge].Height(); }
};

/**
 * The data words of the record with @p tag in a property block, or null. Records are in ascending tag order from
 * word 2; the end word stops every search. The reader checks every block's records, so the walk stays inside it.
 */
const u32* FindLookProperty(const CDynArray<u32>& block, i32 tag);
/** Word 0 of the entry's property block, or -1 without one. */
i32 GetLookFontIndex(const CLookEntry* entry);

/** Look-table flag bits. */
constexpr u32 LookFixedWidth = 0x1;
constexpr u32 LookFixedHeight = 0x2;
constexpr u32 LookWidthWasFixed = 0x4;
constexpr u32 LookHeightWasFixed = 0x8;

/** A look table: its entries by id (a later entry of the same id replaces the earlier), flags and fixed size. */
class CLookTable
{
public:
	CLookTable() = default;
	CLookTable(const CLookTable&) = delete;
	CLookTable& operator=(const CLookTable&) = delete;
	~CLookTable();

	/** Bits 0, 1: fixed width, height; 2, 3: set at load when they were; 4-5 and 6-7: repetition phases. */
	u32 flags = 0;
	/** Fixed width, or minus the two border widths (never positive) when the width is free. Likewise height. */
	i32 width = 0;
	i32 height = 0;

	/** The entry of @p id, or null (no reference added). */
	CLookEntry* Find(i32 id) const;
	/** Inserts @p entry under @p id, taking over the caller's reference; an entry of the same id is released. */
	void Insert(u16 id, CLookEntry* entry);
	/** Width and height from the default entry and the GUI scale (see the fields); 0 without a default entry. */
	i32 ComputeSize(float scaleX, float scaleY);
	/** `FindLookProperty` on the entry of @p id; null when there is no such entry. */
	const u32* GetProperty(i32 id, i32 tag) const;
	/** The part's GUI texture, or null. */
	CTexture* GetPartTexture(i32 id, i32 part) const;
	/** The part's frame, or -1. */
	i32 GetPartFrame(i32 id, i32 part) const;
	i32 EntryCount() const { return entries.Count(); }

private:
	struct CSlot
	{
		i32 id;
		CLookEntry* entry;
	};
	/** Sorted by id. */
	CDynArray<CSlot> entries;
};

/** 1 when the table holds @p id: @p ref then holds the entry (its old object released); 0 leaves @p ref alone. */
i32 HashMapLookup(const CLookTable& table, i32 id, CRefHolder<CLookEntry>& ref);

/**
 * A GUI data file as read, before anything of it is built: names, font descriptions and look tables. The reader
 * checks everything a builder relies on, so that a file it accepts builds without surprises.
 */
struct CGuiData
{
	CGuiData() = default;
	CGuiData(const CGuiData&) = delete;
	CGuiData& operator=(const CGuiData&) = delete;
	~CGuiData();

	i16 designWidth = 0;
	i16 designHeight = 0;
	float scaleX = 1.0f;
	float scaleY = 1.0f;
	CDynArray<CCountedString> textures;
	CDynArray<CCountedString> sounds;
	CDynArray<CFontDescription> fonts;
	/** Indexed by table number; gaps are null. Owned. */
	CDynArray<CLookTable*> tables;
};

/** Upper bounds the reader enforces. */
constexpr i32 MaxGuiTextures = 256;
constexpr i32 MaxLookTables = 255;
constexpr i32 MaxGuiFonts = 64;

/**
 * Reads a GUI data body (after the tagged header) into @p data. Answers 0 on a short or damaged body: a table
 * number past MaxLookTables or given twice, a table without default entry, a part naming a texture past the list,
 * a property block whose records run past its end or are out of tag order, a font index past the font list, a
 * non-finite or non-positive scale, or a bad font description.
 */
[[nodiscard]] i32 ReadGuiData(CStream& stream, CGuiData& data);

/** The GUI globals. */
extern CDynArray<CLookTable*> LookTables;
extern CDynArray<CTexture*> GuiTextures;
extern CDynArray<CCountedString> GuiSoundNames;
extern CDynArray<CFont*> GuiFonts;
extern CDynArray<CTexture*> FontPages;
extern float GuiScaleX;
extern float GuiScaleY;

/** The look table of @p number, or null when the GUI has none of that number. */
CLookTable* GetLookTable(i32 number);
/** Empties look tables, textures, sounds, fonts and font pages. */
void EmptyGuiTables();

/**
 * Replaces the whole GUI with data file @p name (in the file system): every top-level window removed, then the
 * tables of the file. The file is read and checked whole, and its textures and fonts built, before anything of the
 * current GUI is touched: a missing or damaged file, a texture that does not load or a font that does not build
 * answers 0 and leaves the GUI as it was. @p screenWidth and @p screenHeight scale the file's design size.
 */
[[nodiscard]] i32 LoadGuiDataFile(const char* name, i32 screenWidth, i32 screenHeight);
