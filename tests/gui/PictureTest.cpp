// Picture controls made by the control factory from template items: which file a name loads, the fallback picture,
// the grid and source read from the style words, and pictures that never take the mouse.

#include "ControlFixture.h"
#include "engine/texture/Texture.h"
#include "gui/TextDrawRecord.h"
#include "gui/WindowManager.h"
#include "gui/controls/Button.h"
#include "gui/controls/TexControl.h"

#include <gtest/gtest.h>

namespace
{
constexpr u32 PictureVisible = 0x10000000;
/** The source word of the whole texture: left 0, top 0, right 255, bottom 255. */
constexpr u32 WholePicture = 0x0000FFFF;

class PictureControls : public ControlFixture
{
protected:
	CTexControl* Picture(i32 id) { return Control<CTexControl>(id); }

	static bool Held(const CTexture* texture)
	{
		for (i32 i = 0; i < TextureHoldList.count; ++i)
		{
			if (TextureHoldList[i] == texture)
			{
				return true;
			}
		}
		return false;
	}
};

TEST_F(PictureControls, NameChoosesTheFileAndMissingFilesShowTheFallback)
{
	struct SCase
	{
		const char* name;
		const char* className;
		const char* loaded;
	};
	const SCase cases[] = {
		{"Legend", "Tex", "Interface\\Legend.tex"},                    // a plain name is a picture of the interface
		{"Interface\\SideCols.tex", "tex", "Interface\\SideCols.tex"}, // a path stands as it is
		{"Textures\\Hp.tex", "TEX", "Textures\\Hp.tex"},
		{"Textures\\Hp", "Tex", DefaultTextureName}, // a backslash: no extension is added
		{"Nowhere", "Tex", DefaultTextureName},      // no such picture
	};
	std::vector<CDialogItemTemplate> items;
	i32 id = 1;
	for (const SCase& c : cases)
	{
		items.push_back(ControlItem(0, PictureVisible, 0, 0, 20, 20, static_cast<u32>(id++), c.name, c.className));
		items.back().exStyle = WholePicture;
	}
	items.push_back(ControlItem(0, PictureVisible, 0, 0, 20, 20, 9, "", "Tex"));
	RunTemplate(items);
	id = 1;
	for (const SCase& c : cases)
	{
		CTexControl* picture = Picture(id++);
		ASSERT_NE(picture, nullptr) << c.name;
		ASSERT_NE(picture->texture, nullptr) << c.name;
		EXPECT_STREQ(picture->texture->Name.Text(), c.loaded) << c.name;
		EXPECT_TRUE(Held(picture->texture)) << c.name << ": kept alive for the next opening";
		ASSERT_EQ(picture->visuals.Count(), 1) << c.name;
		EXPECT_EQ(picture->visuals[0]->frameQuads.Count(), 1) << c.name;
	}
	CTexControl* empty = Picture(9);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->texture, nullptr);
	EXPECT_TRUE(empty->visuals.Count() == 0 || empty->visuals[0]->frameQuads.Count() == 0);
}

TEST_F(PictureControls, KeptTexturesOutliveTheDialogAndAreListedOnce)
{
	const std::vector<CDialogItemTemplate> items = {ControlItem(0, PictureVisible, 0, 0, 20, 20, 1, "Legend", "Tex"),
													ControlItem(0, PictureVisible, 30, 0, 20, 20, 2, "Legend", "Tex")};
	RunTemplate(items);
	CTexture* first = Picture(1)->texture;
	EXPECT_EQ(Picture(2)->texture, first);
	const i32 listed = TextureHoldList.count;
	EXPECT_EQ(dialog->Close(0), 1);
	// Only the keep-alive list holds the picture now; reopening finds it loaded.
	EXPECT_EQ(first->RefCount, 1);
	RunTemplate(items);
	EXPECT_EQ(Picture(1)->texture, first);
	EXPECT_EQ(TextureHoldList.count, listed);
}

TEST_F(PictureControls, StyleWordsGiveGridSourceAndBorder)
{
	struct SCase
	{
		const char* name;
		u32 style;
		u32 exStyle;
		float source[4]; // left, right, top, bottom
		CPictureGrid grid;
		bool border;
	};
	constexpr u32 Disabled = 0x08000000;
	constexpr u32 NoBorder = 0x00080000;
	const SCase cases[] = {
		// Over 16 with WS_DISABLED, so that the texture repeats: twice across, once down.
		{"Legend", PictureVisible | Disabled, 0x00002010, {0.0f, 2.0f, 0.0f, 1.0f}, {1, 1, 1}, true},
		{"Legend", PictureVisible, 0x00002010, {0.0f, 32.0f / 255, 0.0f, 16.0f / 255}, {1, 1, 1}, true},
		{"Legend",
		 PictureVisible | NoBorder,
		 0x11223344,
		 {0x11 / 255.0f, 0x33 / 255.0f, 0x22 / 255.0f, 0x44 / 255.0f},
		 {1, 1, 1},
		 false},
		// A texture of many images: images in bits 8-11, across in 4-7, down in 0-3 (0 reads as 1).
		{"CursorsLC", PictureVisible | 0x241, 0x0000FFFF, {0.0f, 1.0f, 0.0f, 1.0f}, {4, 1, 2}, true},
		{"CursorsLC", PictureVisible | 0x030, 0x0000FFFF, {0.0f, 1.0f, 0.0f, 1.0f}, {3, 1, 1}, true},
		// A single image is one frame, whatever the style says.
		{"Legend", PictureVisible | 0x241, 0x0000FFFF, {0.0f, 1.0f, 0.0f, 1.0f}, {1, 1, 1}, true},
	};
	std::vector<CDialogItemTemplate> items;
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		CDialogItemTemplate item =
			ControlItem(0, cases[i].style, 0, 0, 40, 40, static_cast<u32>(i + 1), cases[i].name, "Tex");
		item.exStyle = cases[i].exStyle;
		items.push_back(item);
	}
	RunTemplate(items);
	for (size_t i = 0; i < std::size(cases); ++i)
	{
		const SCase& c = cases[i];
		CTexControl* picture = Picture(static_cast<i32>(i + 1));
		ASSERT_NE(picture, nullptr) << i;
		for (i32 k = 0; k < 4; ++k)
		{
			EXPECT_FLOAT_EQ(picture->source[k], c.source[k]) << "case " << i << " value " << k;
		}
		EXPECT_EQ(picture->grid.across, c.grid.across) << i;
		EXPECT_EQ(picture->grid.down, c.grid.down) << i;
		EXPECT_EQ(picture->grid.images, c.grid.images) << i;
		ASSERT_EQ(picture->visuals.Count(), 1) << i;
		for (const CScreenQuad* quad : picture->visuals[0]->frameQuads)
		{
			EXPECT_EQ((quad->frame & 0x8000) == 0, c.border) << i << ": a bordered picture is filtered";
		}
	}
	// The whole of a single image covers the control.
	CTexControl* whole = Picture(6);
	ASSERT_EQ(whole->visuals[0]->frameQuads.Count(), 1);
	const CScreenQuad* quad = whole->visuals[0]->frameQuads[0];
	EXPECT_EQ(quad->left, whole->rect.left);
	EXPECT_EQ(quad->top, whole->rect.top);
	EXPECT_EQ(quad->right, whole->rect.right);
	EXPECT_EQ(quad->bottom, whole->rect.bottom);
	EXPECT_EQ(quad->texture, whole->texture);
}

TEST_F(PictureControls, PicturesPassTheMouseToWhatLiesBeneath)
{
	RunTemplate({ControlItem(eControlClassButton, PictureVisible, 10, 10, 40, 20, 5, "Go"),
				 ControlItem(0, PictureVisible, 0, 0, 80, 60, 6, "Legend", "Tex")});
	CTexControl* picture = Picture(6);
	CButton* button = Control<CButton>(5);
	ASSERT_NE(picture, nullptr);
	ASSERT_NE(button, nullptr);
	const i32 x = (button->rect.left + button->rect.right) / 2;
	const i32 y = (button->rect.top + button->rect.bottom) / 2;
	EXPECT_EQ(picture->WindowFromPoint(x, y), nullptr);
	EXPECT_EQ(dialog->WindowFromPoint(x, y), button);
	ClickCentre(button);
	EXPECT_EQ(MessagesOf(DialogButton), (std::vector<SControlMessage>{{DialogButton, 5, 0}}));
}

TEST_F(PictureControls, HiddenPicturesDrawNothingUntilShownAndSetTextureReplaces)
{
	CDialogItemTemplate item = ControlItem(0, 0, 0, 0, 40, 40, 1, "Legend", "Tex");
	item.exStyle = WholePicture;
	RunTemplate({item});
	CTexControl* picture = Picture(1);
	ASSERT_NE(picture, nullptr);
	ASSERT_NE(picture->texture, nullptr);
	EXPECT_NE(picture->stateFlags & WindowNoVisual, 0u) << "created hidden";
	EXPECT_EQ(picture->Show(1), 0);
	EXPECT_EQ(picture->stateFlags & WindowNoVisual, 0u);
	ASSERT_EQ(picture->visuals.Count(), 1);
	EXPECT_EQ(picture->visuals[0]->frameQuads.Count(), 1);

	// A grid given with a texture of many images, and a source of its left half.
	CTexture* cursors = GetTexture("Interface\\CursorsLC.tex");
	const float half[4] = {0.0f, 0.5f, 0.0f, 1.0f};
	const CPictureGrid row = {4, 1, 1};
	EXPECT_EQ(picture->SetTexture(cursors, half, &row), 1);
	EXPECT_EQ(picture->texture, cursors);
	EXPECT_EQ(picture->grid.across, 4);
	EXPECT_EQ(picture->visuals[0]->frameQuads.Count(), 2) << "two of the four frames across";
	// No grid: one frame.
	EXPECT_EQ(picture->SetTexture(cursors, nullptr, nullptr), 1);
	EXPECT_EQ(picture->grid.across, 1);
	EXPECT_FLOAT_EQ(picture->source[1], 0.5f) << "the source stays";
	(void)ReleaseTexture(cursors);

	EXPECT_EQ(picture->SetTexture(nullptr, nullptr, nullptr), 1);
	EXPECT_EQ(picture->texture, nullptr);
	EXPECT_EQ(picture->visuals[0]->frameQuads.Count(), 0);
}
} // namespace
