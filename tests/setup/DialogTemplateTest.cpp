/*
 * Checks the reader of binary dialog templates and the helpers for sizes and text that go with it.
 * The setup dialog is loaded from the embedded resources and compared control by control, and its
 * bytes are then cut at every length to show that a short buffer is refused. Other templates are
 * written field by field with a small byte builder, to reach the extended layout and counts that
 * do not fit. The last tests convert dialog units and Windows-1252 text and need no template.
 */
#include "platform/DialogTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct CItemCase
{
	u32 id;
	u32 buttonKind; ///< ButtonStyle... for buttons; ignored otherwise
	u16 classId;
	const char* text;
	i16 x, y, cx, cy;
};

// Dialog 100 of setup's resources, control by control in template order.
const CItemCase SetupDialogItems[] = {
	{1, ButtonStyleDefaultPush, eControlClassButton, "translateDialogButtonOK", 8, 132, 50, 14},
	{2, ButtonStylePush, eControlClassButton, "translateDialogButtonCancel", 78, 132, 50, 14},
	{301, ButtonStyleAutoCheckBox, eControlClassButton, "translateDialogFullscreen", 223, 136, 72, 10},
	{303, 0, eControlClassStatic, "translateDialogRenderer", 8, 8, 103, 8},
	{101, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 23, 200, 10},
	{102, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 35, 200, 10},
	{103, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 47, 200, 10},
	{104, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 59, 200, 10},
	{105, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 71, 200, 10},
	{106, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 83, 200, 10},
	{107, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 95, 200, 10},
	{108, ButtonStyleAutoRadio, eControlClassButton, "Engine0", 8, 107, 200, 10},
	{304, 0, eControlClassStatic, "translateDialogVideoMode", 217, 8, 84, 8},
	{1001, 0, eControlClassListBox, "", 216, 24, 119, 96},
};

TEST(DialogTemplateTest, SetupDialogFromTheEmbeddedResources)
{
	CDialogTemplate dialog;
	ASSERT_TRUE(LoadDialogTemplate(MakeIntResource(100), &dialog));
	EXPECT_FALSE(dialog.extended);
	EXPECT_EQ(dialog.caption, "Orvale");
	EXPECT_TRUE(dialog.hasFont);
	EXPECT_EQ(dialog.pointSize, 8);
	EXPECT_EQ(dialog.faceName, "MS Sans Serif");
	EXPECT_EQ(dialog.cx, 343);
	EXPECT_EQ(dialog.cy, 154);
	const u32 frame = DialogStyleModalFrame | WindowStyleCaption | WindowStyleSysMenu;
	// Masking and comparing with the whole mask asks for all three styles; a test for non-zero
	// would pass with one.
	EXPECT_EQ(dialog.style & frame, frame);

	// Fatal on purpose, because the loop uses one index for both lists.
	ASSERT_EQ(dialog.items.size(), std::size(SetupDialogItems));
	for (size_t i = 0; i < dialog.items.size(); ++i)
	{
		const CDialogItemTemplate& item = dialog.items[i];
		const CItemCase& want = SetupDialogItems[i];
		SCOPED_TRACE(want.id);
		EXPECT_EQ(item.id, want.id);
		EXPECT_EQ(item.classId, want.classId);
		EXPECT_FALSE(item.text.isId);
		EXPECT_EQ(item.text.text, want.text);
		EXPECT_EQ(item.x, want.x);
		EXPECT_EQ(item.y, want.y);
		EXPECT_EQ(item.cx, want.cx);
		EXPECT_EQ(item.cy, want.cy);
		EXPECT_NE(item.style & WindowStyleVisible, 0u);
		if (want.classId == eControlClassButton)
		{
			// The button kind is a number held in the masked bits and not a set of flags, so it is
			// compared as a whole.
			EXPECT_EQ(item.style & ButtonStyleTypeMask, want.buttonKind);
		}
	}
	// The first radio button starts the group of the eight; the list notifies and keeps its order.
	EXPECT_NE(dialog.FindItem(101)->style & WindowStyleGroup, 0u);
	EXPECT_NE(dialog.FindItem(1001)->style & ListBoxStyleNotify, 0u);
	EXPECT_EQ(dialog.FindItem(1001)->style & ListBoxStyleSort, 0u);
	EXPECT_EQ(dialog.FindItem(999), nullptr);

	CDialogTemplate missing;
	EXPECT_FALSE(LoadDialogTemplate(MakeIntResource(101), &missing));
}

TEST(DialogTemplateTest, EveryTruncationIsRefused)
{
	const u8* data = nullptr;
	u32 size = 0;
	ASSERT_EQ(FindModuleResource(MakeIntResource(RT_DIALOG), MakeIntResource(100), &data, &size), 1);
	// Each prefix lies in a buffer of its own, so that the sanitizer sees any read past it.
	for (u32 n = 0; n < size; ++n)
	{
		std::vector<u8> prefix(data, data + n);
		CDialogTemplate dialog;
		// Old content in the result must be gone even after a refusal, which the two checks below
		// the call confirm.
		dialog.caption = "stale";
		EXPECT_FALSE(ParseDialogTemplate(prefix.data(), n, &dialog)) << "prefix of " << n << " bytes";
		EXPECT_TRUE(dialog.items.empty());
		EXPECT_TRUE(dialog.caption.empty());
	}
	// The full length must succeed; otherwise the loop could pass with a parser that refuses
	// everything.
	std::vector<u8> whole(data, data + size);
	CDialogTemplate dialog;
	EXPECT_TRUE(ParseDialogTemplate(whole.data(), size, &dialog));
}

/** Builds template bytes field by field. */
struct CBytes
{
	std::vector<u8> bytes;
	// Writes the low byte first, so 42 becomes 2A 00. U32 builds on this with the low half first.
	void U16(u16 v)
	{
		bytes.push_back(static_cast<u8>(v));
		bytes.push_back(static_cast<u8>(v >> 8));
	}
	void U32(u32 v)
	{
		U16(static_cast<u16>(v));
		U16(static_cast<u16>(v >> 16));
	}
	// Writes the UTF-16 units and a closing zero, so an empty text is a single zero word.
	void Text(const char16_t* text)
	{
		for (; *text != 0; ++text)
		{
			U16(*text);
		}
		U16(0);
	}
	// Pads with zeros to a multiple of four, counted from the start of the template; each control
	// of the extended template starts on such a boundary.
	void Align()
	{
		while (bytes.size() % 4 != 0)
		{
			bytes.push_back(0);
		}
	}
};

TEST(DialogTemplateTest, ExtendedTemplateWithNamedClassOrdinalTextAndCreationData)
{
	CBytes b;
	// The words 1 and 0xFFFF at the start mark the extended layout, which has its fields in
	// another order than the plain one.
	b.U16(1);
	b.U16(0xFFFF);
	b.U32(77);                                        // help id
	b.U32(0x00000100);                                // extended style
	b.U32(DialogStyleShellFont | WindowStyleCaption); // style
	b.U16(2);                                         // controls
	// Stored as 0xFFFB and expected back as -5, so positions must be read as signed.
	b.U16(static_cast<u16>(-5));
	b.U16(10);
	b.U16(200);
	b.U16(100);
	b.U16(0xFFFF); // menu by number
	b.U16(42);
	b.U16(0); // default class
	// Covers three outcomes of the conversion to Windows-1252: é becomes E9, the euro sign becomes
	// 80, and the last letter has no place there and becomes a question mark.
	b.Text(u"Caf\u00e9 \u20ac \u3042");
	b.U16(9);
	b.U16(700);
	b.bytes.push_back(1); // italic
	b.bytes.push_back(0); // character set
	b.Text(u"Tahoma");
	// A button class named by text, with three bytes of creation data.
	b.Align();
	b.U32(5);
	b.U32(0);
	b.U32(WindowStyleVisible | ButtonStyleAutoCheckBox);
	b.U16(1);
	b.U16(2);
	b.U16(30);
	b.U16(12);
	// Larger than 65535, so an id cut to 16 bits would be noticed.
	b.U32(70000);
	b.Text(u"Button");
	b.Text(u"&Check");
	// The length counts just the data bytes that follow it, without the padding before the next
	// control.
	b.U16(3);
	b.bytes.insert(b.bytes.end(), {0xAA, 0xBB, 0xCC});
	// A static control whose text is a resource number.
	b.Align();
	b.U32(0);
	b.U32(0);
	b.U32(WindowStyleVisible);
	b.U16(0);
	b.U16(0);
	b.U16(16);
	b.U16(16);
	b.U32(7);
	b.U16(0xFFFF);
	b.U16(eControlClassStatic);
	b.U16(0xFFFF);
	b.U16(300);
	b.U16(0);

	CDialogTemplate dialog;
	ASSERT_TRUE(ParseDialogTemplate(b.bytes.data(), static_cast<u32>(b.bytes.size()), &dialog));
	EXPECT_TRUE(dialog.extended);
	EXPECT_EQ(dialog.helpId, 77u);
	EXPECT_EQ(dialog.exStyle, 0x100u);
	EXPECT_EQ(dialog.x, -5);
	EXPECT_EQ(dialog.cx, 200);
	EXPECT_TRUE(dialog.menu.isId);
	EXPECT_EQ(dialog.menu.id, 42);
	EXPECT_FALSE(dialog.windowClass.isId);
	EXPECT_EQ(dialog.windowClass.text, "");
	EXPECT_EQ(dialog.caption, "Caf\xe9 \x80 ?");
	EXPECT_EQ(dialog.pointSize, 9);
	EXPECT_EQ(dialog.weight, 700);
	EXPECT_EQ(dialog.italic, 1);
	EXPECT_EQ(dialog.faceName, "Tahoma");
	ASSERT_EQ(dialog.items.size(), 2u);
	EXPECT_EQ(dialog.items[0].helpId, 5u);
	EXPECT_EQ(dialog.items[0].id, 70000u);
	EXPECT_EQ(dialog.items[0].classId, eControlClassNone);
	EXPECT_EQ(dialog.items[0].className, "Button");
	EXPECT_EQ(dialog.items[0].text.text, "&Check");
	EXPECT_EQ(dialog.items[0].creationData, (std::vector<u8>{0xAA, 0xBB, 0xCC}));
	EXPECT_EQ(dialog.items[1].classId, eControlClassStatic);
	EXPECT_TRUE(dialog.items[1].text.isId);
	EXPECT_EQ(dialog.items[1].text.id, 300);

	// Creation data longer than the bytes left is refused.
	std::vector<u8> cut(b.bytes.begin(), b.bytes.end() - 2);
	// The last word, a creation data length of 0, was dropped and is replaced by 0x0010, which
	// promises 16 bytes where none follow.
	cut.push_back(0x10);
	cut.push_back(0x00);
	EXPECT_FALSE(ParseDialogTemplate(cut.data(), static_cast<u32>(cut.size()), &dialog));
}

TEST(DialogTemplateTest, ControlCountBeyondTheBytesIsRefused)
{
	CBytes b;
	b.U32(0);      // style, no font
	b.U32(0);      // extended style
	// Promises 65535 controls, although only a few words follow.
	b.U16(0xFFFF); // controls
	for (int i = 0; i < 4; ++i)
	{
		b.U16(0);
	}
	b.U16(0);
	b.U16(0);
	b.Text(u"x");
	CDialogTemplate dialog;
	EXPECT_FALSE(ParseDialogTemplate(b.bytes.data(), static_cast<u32>(b.bytes.size()), &dialog));
	EXPECT_FALSE(ParseDialogTemplate(nullptr, 10, &dialog));
}

TEST(DialogTemplateTest, DialogUnitsToPixels)
{
	// 52 letters 6.3 pixels wide on average: base width 6.
	const CDialogBaseUnits base = MakeDialogBaseUnits(328, 13);
	EXPECT_EQ(base.x, 6);
	EXPECT_EQ(base.y, 13);
	// With base 6 by 13, x is units * 6 / 4 and y is units * 13 / 8, rounded to the nearest pixel
	// with halves away from zero: 271 gives 406.5 and so 407, and -3 gives -4.5 and so -5.
	struct
	{
		i32 units, x, y;
	} cases[] = {{0, 0, 0}, {4, 6, 7}, {8, 12, 13}, {271, 407, 440}, {154, 231, 250}, {-3, -5, -5}, {1, 2, 2}};
	for (const auto& c : cases)
	{
		EXPECT_EQ(DialogUnitsToPixelsX(c.units, base), c.x) << c.units;
		EXPECT_EQ(DialogUnitsToPixelsY(c.units, base), c.y) << c.units;
	}
	EXPECT_EQ(MakeDialogBaseUnits(26 * 2 * 7, 16).x, 7);
}

TEST(DialogTemplateTest, Windows1252ToUtf8)
{
	EXPECT_EQ(Windows1252ToUtf8("plain"), "plain");
	EXPECT_EQ(Windows1252ToUtf8("Caf\xe9 \x80\x99"), "Caf\xc3\xa9 \xe2\x82\xac\xe2\x84\xa2");
	// Windows-1252 assigns no character to 81, so the replacement character U+FFFD comes out,
	// three bytes in UTF-8.
	EXPECT_EQ(Windows1252ToUtf8("\x81"), "\xef\xbf\xbd");
	EXPECT_EQ(Windows1252ToUtf8(nullptr), "");
}
} // namespace
