// The research dialog drawn headless through the OpenGL driver over the game screen and read back: its frame covers
// the screen, the queued entry's progress bar fills up to its progress, and the whole picture against a stored one.

#include "DialogsFixture.h"
#include "dialogs/ResearchDialog.h"
#include "gui/GuiPictures.h"
#include "gui/ScreenDrawing.h"
#include "gui/controls/Slider.h"

#include <vector>

namespace
{
class ResearchDrawing : public CDialogsFixture, protected CScreenDrawing
{
protected:
	void StartDrawing() override { ASSERT_NO_FATAL_FAILURE(StartScreen(ScreenWidth, ScreenHeight)); }

	void TearDown() override
	{
		if (controller && controller->openDialog && controller->openDialog->IsOpen())
		{
			(void)controller->openDialog->Close(-1);
		}
		CDialogsFixture::TearDown();
		StopScreen();
	}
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
	EXPECT_NE(At(pixels, (area.left + area.right) / 2, area.bottom - 3), ScreenBackground);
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
