// The unit designer drawn headless through the OpenGL driver and read back: its frame and boxes where the layout
// puts them, and the whole picture at 640 x 480 against a stored one.

#include "DesignerFixture.h"
#include "app/SettingsRecord.h"
#include "engine/frame/ScreenAdjust.h"
#include "gui/GuiPictures.h"
#include "gui/ScreenDrawing.h"
#include "gui/controls/AnimButton.h"
#include "interface/tabs/InterfaceTab.h"

#include <vector>

namespace
{
constexpr u32 FrameEdge = 0xB0B0B0; // the frame look's border

class DesignerDrawing : public CDesignerFixture, protected CScreenDrawing
{
protected:
	void BeforeGameScreen() override { ASSERT_NO_FATAL_FAILURE(StartScreen(640, 480)); }

	void TearDown() override
	{
		CDesignerFixture::TearDown();
		StopScreen();
	}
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
	// The previews turn with the drawn frames: the picture is of the first frame.
	RenderedFrameCounter = 0;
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
	EXPECT_EQ(CompareWithStoredPicture("Designer640.ppm", pixels, width, height), "");
}
