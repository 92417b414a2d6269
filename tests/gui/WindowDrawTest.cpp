// Windows drawn headless through the OpenGL driver from the sample GUI data, read back against a stored picture.

#include "GuiPictures.h"
#include "GuiTestWindows.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/frame/ScreenAdjust.h"
#include "engine/texture/Texture.h"
#include "gui/TextDrawRecord.h"
#include "gui/WindowManager.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class WindowDrawing : public CGuiDrawFixture
{
protected:
	/** Lists a window of look table @p table with @p text; the list holds the only reference. */
	static TestWindow* Open(i32 table, CRect rect, const char* text, u32 flags)
	{
		TestWindow* made = new TestWindow(text);
		EXPECT_EQ(made->Create(rect, GetLookTable(table)), 1) << text;
		made->text = text;
		made->textFlags = flags;
		return made;
	}
};

TEST_F(WindowDrawing, FramedWindowWithTextMatchesTheStoredPicture)
{
	TestWindow* frame = Open(0, {4, 4, 124, 92}, "Orvale", TextAlignTop);
	TestWindow* label = Open(2, {10, 26, 118, 56}, "Look <FF00FFFF>tables", TextColourTags | TextWrap);
	TestWindow* button = Open(3, {34, 64, 94, 84}, "&OK", 0);
	frame->children = {label, button};
	frame->Update();
	AddTopLevelWindow(frame);
	frame->Release();
	const std::vector<u32> pixels = Draw();
	label->Release();
	button->Release();

	EXPECT_EQ(CompareWithStoredPicture("FramedWindow.ppm", pixels, GuiFrameWidth, GuiFrameHeight), "");
	// The frame's border colour at its top-left corner, the dialog's fill inside, and the background outside.
	EXPECT_TRUE(WithinTwo(pixels[static_cast<size_t>(5 * GuiFrameWidth + 5)], 0xB0B0B0u));
	EXPECT_TRUE(WithinTwo(pixels[static_cast<size_t>(40 * GuiFrameWidth + 8)], 0x603010u));
	EXPECT_EQ(pixels[static_cast<size_t>(2 * GuiFrameWidth + 2)], 0x404040u);
}

TEST_F(WindowDrawing, CaretBlinksEveryTenFrames)
{
	TestWindow* edit = Open(6, {10, 10, 110, 40}, "edit", TextAlignLeft | TextAlignTop);
	edit->editState = MakeEditState(2, EditNone, EditNone);
	edit->Update();
	AddTopLevelWindow(edit);
	edit->Release();
	ASSERT_NE(edit->visuals[0]->caret, nullptr);
	const CScreenQuad* caret = edit->visuals[0]->caret;
	// Shadowed glyph cells overlap by the shadow's pixel: the caret's own character starts one pixel in.
	EXPECT_EQ(edit->CharIndexFromPoint(caret->left + 1, caret->top + 1), 2);
	EXPECT_EQ(edit->CharIndexFromPoint(11, 12), 0) << "left of the first glyph: the first character";
	EXPECT_EQ(edit->CharIndexFromPoint(108, 12), 4) << "right of the last glyph: the blank that ends the text";
	EXPECT_EQ(edit->CharIndexFromPoint(5, 5), -1);
	// Drawing the windows counts the frame first: frame 9 is drawn from 8, frame 10 from 9.
	RenderedFrameCounter = 8;
	const std::vector<u32> hidden = Draw();
	RenderedFrameCounter = 9;
	const std::vector<u32> shown = Draw();
	i32 changed = 0;
	for (size_t i = 0; i < hidden.size(); ++i)
	{
		changed += hidden[i] != shown[i];
	}
	EXPECT_GT(changed, 2) << "the caret is drawn in frames 10 to 19 only";
	RenderedFrameCounter = 0;
}
} // namespace
