#include "platform/MenuTemplate.h"

#include "platform/TemplateReader.h"

namespace
{
/** Plain form: the flag word's bits. */
constexpr u16 PlainGrayed = 0x1;
constexpr u16 PlainDisabled = 0x2;
constexpr u16 PlainChecked = 0x8;
constexpr u16 PlainPopup = 0x10;
constexpr u16 PlainMenuBarBreak = 0x20;
constexpr u16 PlainEnd = 0x80;
/** Extended form: the resource-info word's bits. */
constexpr u16 ExtendedPopup = 0x1;
constexpr u16 ExtendedEnd = 0x80;

std::string ItemText(CTemplateReader& reader)
{
	std::string text = reader.Text();
	if (text.size() > MenuTemplateMaxText)
	{
		text.resize(MenuTemplateMaxText);
	}
	return text;
}

/** One level of a plain template: items up to the one with the end bit. */
bool ReadPlainLevel(CTemplateReader& reader, i32 depth, std::vector<CMenuTemplateItem>& items)
{
	if (depth > MenuTemplateMaxDepth)
	{
		return false;
	}
	for (;;)
	{
		CMenuTemplateItem item;
		const u16 flags = reader.U16();
		item.isPopup = (flags & PlainPopup) != 0;
		if (!item.isPopup)
		{
			item.id = reader.U16();
		}
		item.text = ItemText(reader);
		if (reader.failed)
		{
			return false;
		}
		item.state = ((flags & (PlainGrayed | PlainDisabled)) ? MenuStateGrayed : 0) |
					 ((flags & PlainChecked) ? MenuStateChecked : 0);
		item.type = (flags & PlainMenuBarBreak) ? MenuTypeMenuBarBreak : 0;
		// A separator is written as an item with no flags, no id and no text.
		if (!item.isPopup && (flags & ~PlainEnd) == 0 && item.id == 0 && item.text.empty())
		{
			item.type |= MenuTypeSeparator;
		}
		if (item.isPopup && !ReadPlainLevel(reader, depth + 1, item.items))
		{
			return false;
		}
		items.push_back(std::move(item));
		if (flags & PlainEnd)
		{
			return true;
		}
	}
}

/** One level of an extended template: items on 4-byte boundaries, a popup's help id before its items. */
bool ReadExtendedLevel(CTemplateReader& reader, i32 depth, std::vector<CMenuTemplateItem>& items)
{
	if (depth > MenuTemplateMaxDepth)
	{
		return false;
	}
	for (;;)
	{
		reader.AlignTo4();
		CMenuTemplateItem item;
		item.type = reader.U32();
		item.state = reader.U32();
		item.id = reader.U32();
		const u16 info = reader.U16();
		item.text = ItemText(reader);
		item.isPopup = (info & ExtendedPopup) != 0;
		if (item.isPopup)
		{
			reader.AlignTo4();
			(void)reader.U32(); // help id
		}
		if (reader.failed)
		{
			return false;
		}
		if (item.isPopup && !ReadExtendedLevel(reader, depth + 1, item.items))
		{
			return false;
		}
		items.push_back(std::move(item));
		if (info & ExtendedEnd)
		{
			return true;
		}
	}
}
} // namespace

bool ParseMenuTemplate(const u8* data, u32 size, CMenuTemplate* out)
{
	if (out == nullptr)
	{
		return false;
	}
	*out = CMenuTemplate{};
	if (data == nullptr)
	{
		return false;
	}
	CTemplateReader reader{data, size};
	const u16 version = reader.U16();
	const u16 headerSize = reader.U16();
	CMenuTemplate result;
	bool read = false;
	if (version == 0 && !reader.failed)
	{
		// The plain header's second word counts bytes of header that follow it.
		reader.offset = headerSize <= size - reader.offset ? reader.offset + headerSize : size + 1;
		read = ReadPlainLevel(reader, 0, result.items);
	}
	else if (version == 1 && !reader.failed)
	{
		result.extended = true;
		// The extended header's second word is the offset of the items from the end of the header's first two words.
		reader.offset = headerSize <= size - reader.offset ? reader.offset + headerSize : size + 1;
		read = ReadExtendedLevel(reader, 0, result.items);
	}
	if (!read)
	{
		return false;
	}
	*out = std::move(result);
	return true;
}

bool LoadMenuTemplate(CResourceName name, CMenuTemplate* out)
{
	return LoadModuleTemplate(RT_MENU, name, out, ParseMenuTemplate);
}
