// The game screen drawn headless through the OpenGL driver and read back: the windows around the views at two screen
// sizes, and the whole picture at 640 x 480 against a stored one.

#include "InterfaceFixture.h"
#include "gui/Dialog.h"
#include "gui/GuiPictures.h"
#include "gui/controls/Control.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <vector>

namespace
{
constexpr u32 FrameEdge = 0xB0B0B0;  // the frame look's border
constexpr u32 FrameFill = 0x603010;  // and its inside
constexpr u32 Background = 0x404040; // the cleared screen where no window lies

struct SScreenSize
{
	i32 width;
	i32 height;
};

class GameScreenDrawing : public CInterfaceFixture, public ::testing::WithParamInterface<SScreenSize>
{
protected:
	WindowHandle window = nullptr;
	i32 width = 0;
	i32 height = 0;

	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		width = GetParam().width;
		height = GetParam().height;
		window = CreateMainWindow("Interface test", width, height);
		ASSERT_NE(window, nullptr);
		ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, width, height, 32, 3), 1);
		AllocateRenderBuffers();
		LoadLevel(0, 0, 0);
		// Panel, map and extra views shown; the bar at the top and the panel on the right.
		InterfaceFlags = (InterfaceFlags & ~0xFu) | 3u | eFlagPanelShown | eFlagMapShown | eFlagExtraViews;
		ASSERT_EQ(OpenGameScreen(width, height), 1);
	}

	void TearDown() override
	{
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		FreeRenderBuffers();
		StopOpenGL();
		DestroyMainWindow(window);
		CInterfaceFixture::TearDown();
	}

	std::vector<u32> Draw() const
	{
		const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
		EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
		std::vector<u32> pixels(static_cast<size_t>(width * height));
		CRenderDriver::ReadScreenRect(0, 0, width - 1, height - 1, pixels.data());
		for (u32& pixel : pixels)
		{
			pixel &= 0xFFFFFF;
		}
		return pixels;
	}

	u32 At(const std::vector<u32>& pixels, i32 x, i32 y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

TEST_P(GameScreenDrawing, WindowsFrameTheViews)
{
	const CRect bar = Interface.topBar->rect;
	const CRect panel = Interface.panelWindow->rect;
	const CRect map = Interface.mapWindow->rect;
	const CRect main = GetViewRect(0);
	EXPECT_EQ(bar.top, 0);
	EXPECT_EQ(bar.right, width);
	EXPECT_EQ(bar.bottom, GetLookTable(23)->height);
	EXPECT_EQ(panel.right, width);
	EXPECT_EQ(map.right, width);
	EXPECT_EQ(map.top, bar.bottom) << "the map at the near (top) end of the right edge";
	EXPECT_EQ(panel.top, map.bottom) << "the panel leaves room for the map";
	EXPECT_EQ(main.top, bar.bottom);
	EXPECT_LE(main.right, panel.left);
	const std::vector<u32> pixels = Draw();
	for (const CRect& frame : {bar, panel, map})
	{
		EXPECT_TRUE(WithinTwo(At(pixels, frame.left + 1, frame.top + 1), FrameEdge)) << frame.left << "," << frame.top;
		EXPECT_TRUE(WithinTwo(At(pixels, frame.right - 2, frame.bottom - 2), FrameEdge)) << frame.right;
	}
	EXPECT_TRUE(WithinTwo(At(pixels, panel.left + 6, panel.top + 6), FrameFill) || panel.Width() < 12);
	// Where the main view lies no window is drawn.
	EXPECT_EQ(At(pixels, (main.left + main.right) / 2, (main.top + main.bottom) / 2), Background);
	// The minimap square in the map window: 128 at a GUI scale below 2.
	const CControl* minimap = Interface.mapWindow->GetControl(eIdMinimap);
	ASSERT_NE(minimap, nullptr);
	EXPECT_EQ(minimap->rect.Width(), GuiScaleX >= 2.0f ? 256 : 128);
	if (width == 640)
	{
		EXPECT_EQ(CompareWithStoredPicture("GameScreen640.ppm", pixels, width, height), "");
	}
}

INSTANTIATE_TEST_SUITE_P(Sizes, GameScreenDrawing,
						 ::testing::Values(SScreenSize{640, 480}, SScreenSize{1024, 768}, SScreenSize{1280, 1024}));
} // namespace
