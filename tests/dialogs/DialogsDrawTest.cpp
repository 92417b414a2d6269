// The research dialog drawn headless through the OpenGL driver over the game screen and read back: its frame covers
// the screen, the queued entry's progress bar fills up to its progress, and the whole picture against a stored one.

#include "DialogsFixture.h"
#include "dialogs/ResearchDialog.h"
#include "gui/GuiPictures.h"
#include "gui/controls/Slider.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"

#include <vector>

namespace
{
constexpr u32 Background = 0x404040; // the cleared screen where no window lies

class ResearchDrawing : public CDialogsFixture
{
protected:
	void StartDrawing() override
	{
		window = CreateMainWindow("Dialogs test", ScreenWidth, ScreenHeight);
		ASSERT_NE(window, nullptr);
		ASSERT_EQ(StartOpenGLContext(OpenGLLibraryName, window, 0, ScreenWidth, ScreenHeight, 32, 3), 1);
		AllocateRenderBuffers();
	}

	void TearDown() override
	{
		if (controller && controller->openDialog && controller->openDialog->IsOpen())
		{
			(void)controller->openDialog->Close(-1);
		}
		CDialogsFixture::TearDown();
		if (window)
		{
			FreeRenderBuffers();
			StopOpenGL();
			DestroyMainWindow(window);
		}
	}

	static std::vector<u32> Draw()
	{
		const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
		EXPECT_EQ(CRenderDriver::BeginFrame(grey, 1), 1);
		CRenderDriver::SetDepthTest(0);
		CRenderDriver::SetBlendAlpha();
		DrawAllWindows();
		std::vector<u32> pixels(static_cast<size_t>(ScreenWidth * ScreenHeight));
		CRenderDriver::ReadScreenRect(0, 0, ScreenWidth - 1, ScreenHeight - 1, pixels.data());
		for (u32& pixel : pixels)
		{
			pixel &= 0xFFFFFF;
		}
		return pixels;
	}

	static u32 At(const std::vector<u32>& pixels, i32 x, i32 y)
	{
		return pixels[static_cast<size_t>(y * ScreenWidth + x)];
	}

	WindowHandle window = nullptr;
};

TEST_F(ResearchDrawing, TheDialogAndAHalfDoneResearchAsDrawn)
{
	AddResearch({0, 0, 0});
	CResearchListEntry record;
	record.researchNumber = 1;
	record.state = CResearchListEntry::eInProgress;
	record.cost = 200;
	record.paid = 100;
	record.totalTime = 1200;
	record.timeLeft = 600;
	record.queuePosition = 1;
	players[0]->researchList.Add(record);
	controller->ExecuteKeyCommand(139, 1);
	CResearchDialog* research = dynamic_cast<CResearchDialog*>(controller->openDialog);
	ASSERT_NE(research, nullptr);
	CResearchTab* page = research->Page(0);
	ASSERT_NE(page, nullptr);
	CProgressBar* bar = dynamic_cast<CProgressBar*>(page->GetControl(eResearchProgressId + 1));
	ASSERT_NE(bar, nullptr);
	ASSERT_NE(bar->fill, nullptr) << "half the time has run";

	const std::vector<u32> pixels = Draw();
	// The full-screen dialog covers what lies beneath it; only its margin shows the screen.
	const CRect area = research->rect;
	EXPECT_NE(At(pixels, (area.left + area.right) / 2, area.bottom - 3), Background);
	// The fill ends half way along the bar: its look inside the filled half, the bar's own beyond it.
	const CRect fill = bar->fill->rect;
	const i32 y = (fill.top + fill.bottom) / 2;
	EXPECT_NEAR(fill.Width(), bar->fullWidth / 2, 1);
	const u32 filled = At(pixels, fill.left + fill.Width() / 2, y);
	const u32 empty = At(pixels, fill.right + (bar->rect.right - fill.right) / 2, y);
	EXPECT_NE(filled, empty);
	EXPECT_EQ(CompareWithStoredPicture("ResearchDialog800.ppm", pixels, ScreenWidth, ScreenHeight), "");
}
} // namespace
