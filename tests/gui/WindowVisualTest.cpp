// Window visuals: text copied from a visual of another look (shifted, recoloured, caret and selection with it), colour
// tags that keep a text from being copied, and picture visuals laid over the window from the tiles of a texture.

#include "gui/WindowVisual.h"

#include "GuiTestWindows.h"
#include "base/TempFolder.h"
#include "engine/texture/Texture.h"
#include "gui/Font.h"
#include "gui/TextDrawRecord.h"
#include "platform/Fonts.h"
#include "platform/Registry.h"

#include <memory>

#include <gtest/gtest.h>

namespace
{
// The two colours differ in each of their low three bytes, so a glyph that kept its old colour
// cannot pass for a recoloured one.
constexpr u32 VisualColourA = 0xFF102030;
constexpr u32 VisualColourB = 0xFF405060;

/** A look entry with the given borders, a 40 x 20 centre (@p centreWidth wide), font 0 and text colour @p colour. */
CLookEntry* VisualEntry(i32 left, i32 top, u32 colour, i32 centreWidth = 40)
{
	// The table lives only as long as this call. The entry takes a reference of its own before the
	// table goes, and the caller receives that reference.
	std::unique_ptr<CLookTable> table(MakeLookTable(left, top, left, top));
	CLookEntry* entry = table->Find(0);
	entry->AddRef();
	entry->parts[eLookCentre].right = entry->parts[eLookCentre].left + centreWidth;
	// The words are positional: the text colour has to be the fourth one added.
	for (u32 word : {0u, 0u, 1u, colour, 0xFFFFFFFFu})
	{
		entry->properties.Add(word);
	}
	return entry;
}

class WindowVisuals : public ::testing::Test
{
protected:
	// Registry paths move into the temporary folder before anything else runs. The GUI tables are
	// emptied before the font is added, so that it becomes font 0, the one the look entries name.
	void SetUp() override
	{
		RegistrySetPaths(registry.File("user.reg").c_str(), registry.File("machine.reg").c_str());
		EmptyGuiTables();
		CFontDescription description;
		description.face = "DejaVu Sans";
		description.height = 12;
		CFont* font = new CFont;
		ASSERT_EQ(BuildInterfaceFont(description, 1.0f, *font, FontPages), 1);
		GuiFonts.Add(font);
		// Look 0 the default; 1 the same centre with other borders and colour; 2 a centre of another width.
		table = std::make_unique<CLookTable>();
		table->Insert(0, VisualEntry(2, 2, VisualColourA));
		table->Insert(1, VisualEntry(5, 3, VisualColourB));
		// Apart from one pixel of centre width this equals look 1, so a different result at look 2
		// can only come from the centre's size.
		table->Insert(2, VisualEntry(5, 3, VisualColourB, 41));
		window = CRefHolder<TestWindow>(new TestWindow("text"));
		ASSERT_EQ(window->Create(CRect{10, 10, 210, 60}, table.get()), 1);
		window->textFlags = TextAlignLeft;
	}
	void TearDown() override
	{
		// The window was created with a plain pointer to the table, so it has to go before the
		// table does.
		window = CRefHolder<TestWindow>();
		table.reset();
		EmptyGuiTables();
		ShutdownFonts();
		RegistrySetPaths(nullptr, nullptr);
	}

	/** Updates the window at look @p id and answers its current visual. */
	const CWindowVisual& At(i32 id)
	{
		// Update leaves the visual in use at index 0. The answer refers to the visual itself, not
		// to its slot, so it stays usable after later updates for as long as the cache keeps that
		// visual.
		window->lookId = id;
		window->Update();
		return *window->visuals[0];
	}

	CTempFolder registry;
	std::unique_ptr<CLookTable> table;
	CRefHolder<TestWindow> window;
};

TEST_F(WindowVisuals, TextOfAnotherLookIsCopiedShiftedAndRecoloured)
{
	window->text = "Copied text";
	// The first number places the caret, the other two bound the selection.
	window->editState = MakeEditState(3, 1, 5);
	const CWindowVisual& built = At(0);
	// Without glyphs the comparison loop below would pass without checking anything.
	ASSERT_GT(built.glyphQuads.Count(), 0);
	ASSERT_NE(built.caret, nullptr);
	ASSERT_EQ(built.glyphQuads[0]->colour, VisualColourA);
	const CWindowVisual& copied = At(1);
	ASSERT_EQ(copied.glyphQuads.Count(), built.glyphQuads.Count());
	// Shifted by the difference of the two looks' left and top borders (3, 1), in the new look's colour.
	for (i32 i = 0; i < built.glyphQuads.Count(); ++i)
	{
		EXPECT_EQ(copied.glyphQuads[i]->left, built.glyphQuads[i]->left + 3) << i;
		EXPECT_EQ(copied.glyphQuads[i]->top, built.glyphQuads[i]->top + 1) << i;
		EXPECT_EQ(copied.glyphQuads[i]->colour, VisualColourB) << i;
		EXPECT_EQ(copied.glyphQuads[i]->texture, built.glyphQuads[i]->texture) << i;
	}
	EXPECT_EQ(copied.textTop, built.textTop + 1);
	ASSERT_EQ(copied.lineRecords.Count(), built.lineRecords.Count());
	// The records are compared unshifted: they must hold nothing that depends on a look's borders.
	EXPECT_EQ(copied.lineRecords[0], built.lineRecords[0]);
	ASSERT_NE(copied.caret, nullptr) << "the same edit state: the caret comes along";
	EXPECT_EQ(copied.caret->left, built.caret->left + 3);
	EXPECT_EQ(copied.caret->colour, VisualColourB);

	// Another edit state: the glyphs are still copied, the caret is built at the copied glyphs.
	window->editState = MakeEditState(4, EditNone, EditNone);
	// Only the edit state has changed since the last update, so the visual cached for look 1 no
	// longer fits as a whole.
	const CWindowVisual& moved = At(1);
	ASSERT_NE(moved.caret, nullptr);
	EXPECT_EQ(moved.caret->left, moved.glyphQuads[4]->left);
	// The distance to look 0's glyphs stays 3 whichever cached visual is the source: 5 - 2 from
	// look 0, or no further shift from look 1.
	EXPECT_EQ(moved.glyphQuads[0]->left, built.glyphQuads[0]->left + 3);
}

TEST_F(WindowVisuals, TextIsBuiltAnewWhenACopyWouldShowOtherwise)
{
	struct SCase
	{
		const char* what;
		const char* text;
		u32 flags;
		i32 look;
	};
	const SCase cases[] = {
		{"a centre of another size", "Plain", TextAlignLeft, 2},
		{"colour tags the copy would lose", "<0xFF00FF00>a<*>b", TextAlignLeft | TextColourTags, 1},
	};
	for (const SCase& c : cases)
	{
		// Emptying the cache keeps the previous case's visuals from serving as a source for this
		// one.
		window->visuals.SetSize(0, -1, 1);
		window->text = c.text;
		window->textFlags = c.flags;
		const CWindowVisual& first = At(0);
		const i32 firstLeft = first.glyphQuads[0]->left;
		const CWindowVisual& other = At(c.look);
		// A second window that has never shown look 0 has nothing to copy from, so its visual is
		// the reference for text built anew.
		CRefHolder<TestWindow> fresh(new TestWindow("fresh"));
		ASSERT_EQ(fresh->Create(window->rect, table.get()), 1);
		fresh->text = c.text;
		fresh->textFlags = c.flags;
		fresh->lookId = c.look;
		fresh->Update();
		const CWindowVisual& expected = *fresh->visuals[0];
		ASSERT_EQ(other.glyphQuads.Count(), expected.glyphQuads.Count()) << c.what;
		for (i32 i = 0; i < other.glyphQuads.Count(); ++i)
		{
			EXPECT_EQ(other.glyphQuads[i]->left, expected.glyphQuads[i]->left) << c.what << " " << i;
			EXPECT_EQ(other.glyphQuads[i]->colour, expected.glyphQuads[i]->colour) << c.what << " " << i;
		}
		// The left borders are 2 and 5, so a copied glyph would stand 3 pixels further right than
		// the first one did.
		EXPECT_EQ(other.glyphQuads[0]->left, firstLeft) << c.what << ": not shifted as a copy would be";
	}
	// The window still shows the last case here, the tagged text at look 1; glyph 0 is the "a"
	// inside the tag.
	EXPECT_EQ(window->visuals[0]->glyphQuads[0]->colour, 0xFF00FF00u) << "the tag's colour stays";
}

TEST_F(WindowVisuals, PictureVisualLaysTilesOverTheWindow)
{
	CTexture* texture = CreateTexture(64, 64, 1, 0x80, nullptr);
	ASSERT_NE(texture, nullptr);
	window->text = "cached";
	(void)At(0);
	(void)At(1);
	// Two cached visuals are needed first, or the count of 1 after SetPictureVisual would not show
	// that the cache was replaced.
	ASSERT_EQ(window->visuals.Count(), 2);
	CRect& rect = window->rect;
	// A side of 240 splits evenly between two tiles, which puts their edges at 0, 120 and 240.
	rect = {0, 0, 240, 240};

	struct SQuad
	{
		i32 left, top, right, bottom;
		// For the middle half, 0.25 of the 120-pixel picture is 30, plus the 2-pixel inset gives
		// 32. The next tile is entered at its own left edge, so it starts at 2 again.
		i32 sourceLeft; ///< in frame pixels
		// Frames run on from image to image: in a 2 x 1 grid the second image starts at frame 2.
		// Without a border the top bit is set as well, giving 0x8000 and 0x8001.
		u16 frame;
	};
	struct SCase
	{
		const char* what;
		// Left, top, right and bottom as fractions of the whole picture.
		float source[4];
		// Columns, rows and number of images; each image covers the full window again.
		CPictureGrid grid;
		i32 border;
		std::vector<SQuad> quads;
	};
	// A bordered 2 x 2 grid: 60-pixel tiles 2 pixels into their 64-pixel frames, a 120 x 120 picture.
	const SCase cases[] = {
		{"whole picture",
		 {0, 0, 1, 1},
		 {2, 2, 1},
		 1,
		 {{0, 0, 120, 120, 2, 0}, {120, 0, 240, 120, 2, 1}, {0, 120, 120, 240, 2, 2}, {120, 120, 240, 240, 2, 3}}},
		{"middle half, cut at the source's edges",
		 {0.25f, 0.25f, 0.75f, 0.75f},
		 {2, 2, 1},
		 1,
		 {{0, 0, 120, 120, 32, 0}, {120, 0, 240, 120, 2, 1}, {0, 120, 120, 240, 32, 2}, {120, 120, 240, 240, 2, 3}}},
		{"second image of a one-frame grid, no border: whole frames, unfiltered",
		 {0, 0, 1, 1},
		 {1, 1, 2},
		 0,
		 {{0, 0, 240, 240, 0, 0x8000}, {0, 0, 240, 240, 0, 0x8001}}},
		{"left column of two images of a 2 x 1 grid",
		 {0, 0, 0.5f, 1},
		 {2, 1, 2},
		 1,
		 {{0, 0, 240, 240, 2, 0}, {0, 0, 240, 240, 2, 2}}},
		{"empty source", {0.5f, 0, 0.5f, 1}, {2, 2, 1}, 1, {}},
		{"empty grid", {0, 0, 1, 1}, {0, 2, 1}, 1, {}},
	};
	for (const SCase& c : cases)
	{
		ASSERT_EQ(window->SetPictureVisual(texture, c.source, c.grid, c.border), 1);
		ASSERT_EQ(window->visuals.Count(), 1) << c.what << ": the picture replaces the whole cache";
		const CWindowVisual& picture = *window->visuals[0];
		EXPECT_EQ(picture.lookId, -1);
		EXPECT_EQ(picture.textFlags, 0xFFFFFFFFu);
		// The count has to match before the loop indexes the quads. For the two empty cases this
		// is the whole check: the call succeeds and lays no tiles.
		ASSERT_EQ(picture.frameQuads.Count(), static_cast<i32>(c.quads.size())) << c.what;
		for (size_t i = 0; i < c.quads.size(); ++i)
		{
			const CScreenQuad& quad = *picture.frameQuads[static_cast<i32>(i)];
			const SQuad& expected = c.quads[i];
			EXPECT_EQ(quad.left, expected.left) << c.what << " " << i;
			EXPECT_EQ(quad.top, expected.top) << c.what << " " << i;
			EXPECT_EQ(quad.right, expected.right) << c.what << " " << i;
			EXPECT_EQ(quad.bottom, expected.bottom) << c.what << " " << i;
			EXPECT_FLOAT_EQ(quad.u0, TexCoord(expected.sourceLeft, 64, false)) << c.what << " " << i;
			EXPECT_EQ(quad.frame, expected.frame) << c.what << " " << i;
			EXPECT_EQ(quad.texture, texture);
			EXPECT_EQ(quad.colour, 0xFFFFFFFFu);
		}
	}
	// A null texture is accepted and leaves an empty visual, so the window no longer draws from
	// the texture when it is released below.
	ASSERT_EQ(window->SetPictureVisual(nullptr, cases[0].source, cases[0].grid, 1), 1);
	EXPECT_EQ(window->visuals[0]->frameQuads.Count(), 0) << "no texture shows nothing";
	(void)ReleaseTexture(texture);
}
} // namespace
