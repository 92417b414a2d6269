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
constexpr i32 DrawWidth = 128;
constexpr i32 DrawHeight = 96;

class WindowDrawing : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		BuildDefault();
		window = CreateMainWindow("GUI test", 640, 480);
		ASSERT_NE(window, nullptr);
		ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, DrawWidth, DrawHeight, 32, 3), 1);
		AllocateRenderBuffers();
		ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	}
	void TearDown() override
	{
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		FreeRenderBuffers();
		StopOpenGL();
		DestroyMainWindow(window);
		CFileSystemFixture::TearDown();
	}

	/** Lists a window of look table @p table with @p text; the list holds the only reference. */
	static TestWindow* Open(i32 table, CRect rect, const char* text, u32 flags)
	{
		TestWindow* made = new TestWindow(text);
		EXPECT_EQ(made->Create(rect, GetLookTable(table)), 1) << text;
		made->text = text;
		made->textFlags = flags;
		return made;
	}

	/** One frame: cleared to dark grey, then every window; the whole surface read back. */
	static std::vector<u32> DrawFrame()
	{
		const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
		EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
		std::vector<u32> pixels(static_cast<size_t>(DrawWidth * DrawHeight));
		CRenderDriver::ReadScreenRect(0, 0, DrawWidth - 1, DrawHeight - 1, pixels.data());
		for (u32& pixel : pixels)
		{
			pixel &= 0xFFFFFF;
		}
		return pixels;
	}

	WindowHandle window = nullptr;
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
	const std::vector<u32> pixels = DrawFrame();
	label->Release();
	button->Release();

	EXPECT_EQ(CompareWithStoredPicture("FramedWindow.ppm", pixels, DrawWidth, DrawHeight), "");
	// The frame's border colour at its top-left corner, the dialog's fill inside, and the background outside.
	EXPECT_TRUE(WithinTwo(pixels[static_cast<size_t>(5 * DrawWidth + 5)], 0xB0B0B0u));
	EXPECT_TRUE(WithinTwo(pixels[static_cast<size_t>(40 * DrawWidth + 8)], 0x603010u));
	EXPECT_EQ(pixels[static_cast<size_t>(2 * DrawWidth + 2)], 0x404040u);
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
	RenderedFrameCounter = 9;
	const std::vector<u32> hidden = DrawFrame();
	RenderedFrameCounter = 10;
	const std::vector<u32> shown = DrawFrame();
	i32 changed = 0;
	for (size_t i = 0; i < hidden.size(); ++i)
	{
		changed += hidden[i] != shown[i];
	}
	EXPECT_GT(changed, 2) << "the caret is drawn in frames 10 to 19 only";
	RenderedFrameCounter = 0;
}
} // namespace
