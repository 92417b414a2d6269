// Menu templates: both forms read into the same item tree, separators and flag bits as the platform reports them,
// and damaged bytes (cut anywhere, no end item, nesting too deep, an unknown version) refused whole.

#include "platform/MenuTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Writes menu templates: little-endian words, UTF-16 texts of ASCII characters. */
struct CMenuBytes
{
	std::vector<u8> bytes;

	CMenuBytes& U16(u32 value)
	{
		bytes.push_back(static_cast<u8>(value));
		bytes.push_back(static_cast<u8>(value >> 8));
		return *this;
	}
	CMenuBytes& U32(u32 value) { return U16(value & 0xFFFF).U16(value >> 16); }
	CMenuBytes& Text(const std::string& text)
	{
		for (char c : text)
		{
			U16(static_cast<u8>(c));
		}
		return U16(0);
	}
	CMenuBytes& Align()
	{
		while (bytes.size() % 4)
		{
			bytes.push_back(0);
		}
		return *this;
	}
	/** Plain form: a popup item (its items follow) or a command item. */
	CMenuBytes& PlainPopup(u32 flags, const std::string& text) { return U16(flags | 0x10).Text(text); }
	CMenuBytes& PlainItem(u32 flags, u32 id, const std::string& text) { return U16(flags).U16(id).Text(text); }
	/** Extended form: one item; a popup's help id and items follow. */
	CMenuBytes& ExtendedItem(u32 type, u32 state, u32 id, u32 info, const std::string& text)
	{
		Align().U32(type).U32(state).U32(id).U16(info).Text(text);
		if (info & 1)
		{
			Align().U32(0x1234);
		}
		return *this;
	}
};

constexpr u32 End = 0x80;

/** A plain game menu: one popup with two commands around a separator, a checked, a grayed bar-break item. */
std::vector<u8> PlainMenu()
{
	CMenuBytes menu;
	menu.U16(0).U16(0);
	menu.PlainPopup(End, "translateMenuGameMain");
	menu.PlainItem(0, 8193, "translateMenuLoad");
	menu.PlainItem(0, 0, "");
	menu.PlainItem(0x8, 8201, "translateMenuOptions");
	menu.PlainItem(0x1 | 0x20, 8199, "translateMenuGameAlliance");
	menu.PlainItem(0x2 | End, 8202, "translateMenuEnd");
	return menu.bytes;
}

/** The same tree in the extended form, with a popup nested in the popup. */
std::vector<u8> ExtendedMenu()
{
	CMenuBytes menu;
	menu.U16(1).U16(4).U32(0);
	menu.ExtendedItem(0, 0, 0, 0x81, "translateMenuEditorMain");
	menu.ExtendedItem(0, 0, 40352, 0, "translateMenuEditorNew");
	menu.ExtendedItem(0x800, 0, 0, 0, "");
	menu.ExtendedItem(0x20, 0x3, 40355, 0, "translateMenuEditorProperties");
	menu.ExtendedItem(0, 0x8, 0, 0x81, "Nested");
	menu.ExtendedItem(0, 0, 9, End, "Inner");
	return menu.bytes;
}

struct SExpectedItem
{
	u32 type;
	u32 state;
	u32 id;
	const char* text;
};

void ExpectItems(const std::vector<CMenuTemplateItem>& items, const std::vector<SExpectedItem>& expected)
{
	ASSERT_EQ(items.size(), expected.size());
	for (size_t i = 0; i < items.size(); ++i)
	{
		EXPECT_EQ(items[i].type, expected[i].type) << i;
		EXPECT_EQ(items[i].state, expected[i].state) << i;
		EXPECT_EQ(items[i].id, expected[i].id) << i;
		EXPECT_EQ(items[i].text, expected[i].text) << i;
	}
}

TEST(MenuTemplateTest, BothFormsGiveTheSameItemFields)
{
	const std::vector<u8> plain = PlainMenu();
	CMenuTemplate menu;
	ASSERT_TRUE(ParseMenuTemplate(plain.data(), static_cast<u32>(plain.size()), &menu));
	EXPECT_FALSE(menu.extended);
	ASSERT_EQ(menu.items.size(), 1u);
	EXPECT_TRUE(menu.items[0].isPopup);
	EXPECT_EQ(menu.items[0].text, "translateMenuGameMain");
	// The plain flag word split into type and state; an item with nothing in it is a separator.
	ExpectItems(menu.items[0].items, {
										 {0, 0, 8193, "translateMenuLoad"},
										 {MenuTypeSeparator, 0, 0, ""},
										 {0, MenuStateChecked, 8201, "translateMenuOptions"},
										 {MenuTypeMenuBarBreak, MenuStateGrayed, 8199, "translateMenuGameAlliance"},
										 {0, MenuStateGrayed, 8202, "translateMenuEnd"},
									 });

	const std::vector<u8> extended = ExtendedMenu();
	ASSERT_TRUE(ParseMenuTemplate(extended.data(), static_cast<u32>(extended.size()), &menu));
	EXPECT_TRUE(menu.extended);
	ASSERT_EQ(menu.items.size(), 1u);
	ExpectItems(menu.items[0].items,
				{
					{0, 0, 40352, "translateMenuEditorNew"},
					{MenuTypeSeparator, 0, 0, ""},
					{MenuTypeMenuBarBreak, MenuStateGrayed, 40355, "translateMenuEditorProperties"},
					{0, MenuStateChecked, 0, "Nested"},
				});
	const CMenuTemplateItem& nested = menu.items[0].items[3];
	EXPECT_TRUE(nested.isPopup);
	ExpectItems(nested.items, {{0, 0, 9, "Inner"}});
}

TEST(MenuTemplateTest, LongTextsAreCutToTheItemTextLimit)
{
	CMenuBytes menu;
	menu.U16(0).U16(0).PlainItem(End, 1, std::string(300, 'x'));
	CMenuTemplate out;
	ASSERT_TRUE(ParseMenuTemplate(menu.bytes.data(), static_cast<u32>(menu.bytes.size()), &out));
	ASSERT_EQ(out.items.size(), 1u);
	EXPECT_EQ(out.items[0].text, std::string(MenuTemplateMaxText, 'x'));
}

/** Popups nested @p depth deep (the top level is depth 0), one command at the bottom. */
std::vector<u8> NestedMenu(i32 depth)
{
	CMenuBytes menu;
	menu.U16(0).U16(0);
	for (i32 i = 0; i < depth; ++i)
	{
		menu.PlainPopup(End, "p");
	}
	menu.PlainItem(End, 1, "leaf");
	return menu.bytes;
}

TEST(MenuTemplateTest, DamagedTemplatesAreRefusedWhole)
{
	CMenuTemplate out;
	// Cut anywhere, each form is refused and leaves nothing behind.
	for (const std::vector<u8>& whole : {PlainMenu(), ExtendedMenu()})
	{
		for (size_t size = 0; size < whole.size(); ++size)
		{
			const std::vector<u8> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
			out.items.resize(1);
			EXPECT_FALSE(ParseMenuTemplate(cut.data(), static_cast<u32>(size), &out)) << size;
			EXPECT_TRUE(out.items.empty()) << size;
		}
	}
	const struct
	{
		const char* what;
		std::vector<u8> bytes;
	} refused[] = {
		{"a level without an end item", CMenuBytes().U16(0).U16(0).PlainItem(0, 1, "a").PlainItem(0, 2, "b").bytes},
		{"an unknown version", CMenuBytes().U16(2).U16(0).PlainItem(End, 1, "a").bytes},
		{"a header larger than the bytes", CMenuBytes().U16(1).U16(0xFFF0).U32(0).bytes},
		{"popups nested too deep", NestedMenu(MenuTemplateMaxDepth + 1)},
	};
	for (const auto& entry : refused)
	{
		EXPECT_FALSE(ParseMenuTemplate(entry.bytes.data(), static_cast<u32>(entry.bytes.size()), &out)) << entry.what;
	}
	const std::vector<u8> deepest = NestedMenu(MenuTemplateMaxDepth);
	EXPECT_TRUE(ParseMenuTemplate(deepest.data(), static_cast<u32>(deepest.size()), &out));
	EXPECT_FALSE(ParseMenuTemplate(nullptr, 0, &out));
}
} // namespace
