// The unit designer drawn headless through the OpenGL driver and read back: its frame and boxes where the layout
// puts them, and the whole picture at 640 x 480 against a stored one.

#include "DesignerFixture.h"
#include "app/SettingsRecord.h"
#include "gui/GuiPictures.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"
#include "interface/tabs/InterfaceTab.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <vector>

namespace
{
constexpr u32 FrameEdge = 0xB0B0B0; // the frame look's border

class DesignerDrawing : public CDesignerFixture
{
protected:
	static constexpr i32 Width = 640;
	static constexpr i32 Height = 480;
	WindowHandle window = nullptr;

	void BeforeGameScreen() override
	{
		window = CreateMainWindow("Designer test", Width, Height);
		ASSERT_NE(window, nullptr);
		ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, Width, Height, 32, 3), 1);
		AllocateRenderBuffers();
	}

	void TearDown() override
	{
		CDesignerFixture::TearDown();
		FreeRenderBuffers();
		StopOpenGL();
		DestroyMainWindow(window);
	}

	static std::vector<u32> Draw()
	{
		const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
		EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
		std::vector<u32> pixels(static_cast<size_t>(Width * Height));
		CRenderDriver::ReadScreenRect(0, 0, Width - 1, Height - 1, pixels.data());
		for (u32& pixel : pixels)
		{
			pixel &= 0xFFFFFF;
		}
		return pixels;
	}

	static u32 At(const std::vector<u32>& pixels, i32 x, i32 y) { return pixels[static_cast<size_t>(y * Width + x)]; }
};
} // namespace

TEST_F(DesignerDrawing, TheDesignerWithADesignInProgress)
{
	MakePlayer(1);
	// The names and prices on the choice buttons rather than in tool tips.
	const u32 savedFlags = LiveOptions.selectionFlags;
	LiveOptions.selectionFlags &= ~eSelectionDescriptionsAsToolTips;
	ASSERT_NE(Open(0), nullptr);
	LiveOptions.selectionFlags = savedFlags;
	ASSERT_TRUE(ClickChoice("RIR_Tank0"));
	ASSERT_TRUE(SelectSlot(0));
	ASSERT_TRUE(ClickChoice("RIR_Cannon0"));
	const std::vector<u32> pixels = Draw();
	const CRect frame = designer->rect;
	EXPECT_TRUE(WithinTwo(At(pixels, frame.left + 1, frame.top + 1), FrameEdge)) << frame.left << "," << frame.top;
	EXPECT_TRUE(WithinTwo(At(pixels, frame.right - 2, frame.bottom - 2), FrameEdge));
	// The slot box lies left of the choice box, the preview in the middle band, all inside the frame.
	const CControl* slots = designer->GetControl(eIdConstructorSlotBox);
	const CControl* choices = designer->GetControl(eIdConstructorChoiceBox);
	ASSERT_NE(slots, nullptr);
	ASSERT_NE(choices, nullptr);
	EXPECT_LT(slots->rect.right, choices->rect.left);
	ASSERT_NE(designer->previewButton, nullptr);
	EXPECT_GT(designer->previewButton->rect.top, slots->rect.bottom);
	// The preview turns the design's tank: more than the button's own colour is drawn there.
	const CRect preview = designer->previewButton->rect;
	const u32 background = At(pixels, preview.left + 2, preview.top + 2);
	i32 model = 0;
	for (i32 y = preview.top + 2; y < preview.bottom - 2; ++y)
	{
		for (i32 x = preview.left + 2; x < preview.right - 2; ++x)
		{
			model += WithinTwo(At(pixels, x, y), background) ? 0 : 1;
		}
	}
	EXPECT_GT(model, 20) << "the tank's mesh in the preview";
	EXPECT_EQ(CompareWithStoredPicture("Designer640.ppm", pixels, Width, Height), "");
}
