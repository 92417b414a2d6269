// The research dialog over the game screen: its four pages, the entries of the local player's research, refreshes
// that touch only what changed, scrolling, and research started, paused and cancelled by pushed clicks.

#include "dialogs/ResearchDialog.h"

#include "DialogsFixture.h"
#include "app/GameThread.h"
#include "controller/ConsoleLines.h"
#include "databuilder/ModelSamples.h"
#include "dialogs/DialogMetrics.h"
#include "dialogs/FullScreenDialog.h"
#include "engine/model/Model.h"
#include "gui/KeyboardState.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <string>

namespace
{
std::string TextOf(CDialog* owner, i32 id)
{
	CControl* control = owner ? owner->GetControl(id) : nullptr;
	return control ? control->GetWindowText() : "<none>";
}

bool IsOn(const CButton* button)
{
	return button && !(button->state & ControlDisabled) && !(button->state & ControlHidden);
}
} // namespace

class ResearchDialogTest : public CDialogsFixture
{
protected:
	void TearDown() override
	{
		if (research && research->IsOpen())
		{
			(void)research->Close(-1);
		}
		research = nullptr;
		std::memset(KeyboardState, 0, sizeof KeyboardState);
		ResearchDialogOptions = CResearchDialogOptions();
		LastResearchTab = 0;
		SetPauseInResearchDialog(0);
		(void)PauseGameThread(0);
		CDialogsFixture::TearDown();
		ClearModelCache(); // the entries' models, once their buttons are gone
	}

	/** Opens the dialog by the research key command, as the keyboard and the top bar do. */
	CResearchDialog* Open()
	{
		controller->ExecuteKeyCommand(139, 1);
		research = dynamic_cast<CResearchDialog*>(controller->openDialog);
		return research;
	}

	CResearchTab* Page(i32 index) { return research ? research->Page(index) : nullptr; }

	CResearchDialog* research = nullptr;
};

TEST_F(ResearchDialogTest, FourPagesListTheResearchOfTheirKindTwoToARow)
{
	AddResearch({0, 1, 0, 3, 0, 2, 1});
	ASSERT_NE(Open(), nullptr);
	EXPECT_EQ(research->GetDialogKind(), 12);
	EXPECT_EQ(FullScreenDialogOpen, 1);
	ASSERT_NE(research->tabs, nullptr);
	ASSERT_EQ(research->tabs->Count(), 4);
	const std::vector<i32> expected[4] = {{0, 2, 4}, {1, 6}, {5}, {3}};
	for (i32 kind = 0; kind < 4; ++kind)
	{
		SCOPED_TRACE(kind);
		CResearchTab* page = Page(kind);
		ASSERT_NE(page, nullptr);
		EXPECT_EQ(page->GetDialogKind(), 13);
		EXPECT_EQ(page->researchList, expected[kind]);
		EXPECT_EQ(static_cast<i32>(page->entries.size()), page->Count()) << "everything fits: no scrolling";
		EXPECT_FALSE(IsOn(page->scrollUp));
		EXPECT_FALSE(IsOn(page->scrollDown));
		EXPECT_EQ(page->active, kind == 0 ? 1 : 0);
	}
	// Entries 0 and 1 share the top row; entry 2 starts the next one.
	CResearchTab* chassis = Page(0);
	const CControl* first = chassis->GetControl(eResearchFrameId);
	const CControl* second = chassis->GetControl(eResearchFrameId + 1);
	const CControl* third = chassis->GetControl(eResearchFrameId + 2);
	ASSERT_TRUE(first && second && third);
	EXPECT_EQ(first->rect.top, second->rect.top);
	EXPECT_LT(first->rect.right, second->rect.left);
	EXPECT_GT(third->rect.top, first->rect.bottom);
	EXPECT_EQ(TextOf(chassis, eResearchNameId + 1), "translateResearch2");
	EXPECT_EQ(TextOf(chassis, eResearchCostId + 1), "$300");
	EXPECT_EQ(TextOf(chassis, eResearchStatusId), "<none>") << "not queued: no status, no progress";

	// Closing remembers the page for the next opening.
	(void)research->tabs->SetCurSel(2);
	research->CloseAndRemember();
	EXPECT_EQ(FullScreenDialogOpen, 0);
	Tick();
	EXPECT_EQ(controller->openDialog, nullptr) << "the controller lets go of a closed dialog";
	ASSERT_NE(Open(), nullptr);
	EXPECT_EQ(research->tabs->current, 2);
	EXPECT_EQ(Page(2)->active, 1);
	EXPECT_EQ(Page(0)->active, 0);
}

TEST_F(ResearchDialogTest, PushedClicksStartPauseAndCancelResearchThroughTheNextTick)
{
	AddResearch({0, 0, 1});
	ASSERT_NE(Open(), nullptr);
	CResearchTab* page = Page(0);
	ASSERT_NE(page, nullptr);
	CControl* picture = page->GetControl(eResearchPictureId + 1);
	CControl* name = page->GetControl(eResearchNameId + 1);
	ASSERT_TRUE(picture && name);
	CToolTip* tipBefore = page->toolTips.at(1);
	ASSERT_NE(tipBefore, nullptr);
	EXPECT_STREQ(tipBefore->text.Text(), "translateResearchTipResearch");

	// A tick that changes nothing changes no control and makes no tool tip.
	Tick();
	EXPECT_EQ(page->GetControl(eResearchPictureId + 1), picture);
	EXPECT_EQ(page->toolTips.at(1), tipBefore);

	Click(picture);
	EXPECT_EQ(players[0]->researchList.count, 0) << "the click is a command: nothing changes before the tick";
	Tick();
	ASSERT_EQ(players[0]->researchList.count, 1);
	EXPECT_EQ(players[0]->researchList[0].researchNumber, 1);
	EXPECT_EQ(page->GetControl(eResearchNameId + 1), name) << "updated in place";
	EXPECT_EQ(TextOf(page, eResearchStatusId + 1), "translateResearchStatusWaiting");
	CAnimButton* button = dynamic_cast<CAnimButton*>(picture);
	ASSERT_NE(button, nullptr);
	EXPECT_EQ(TextOf(button->modelView, eResearchNumberId + 1), "1");
	ASSERT_NE(page->GetControl(eResearchProgressId + 1), nullptr);
	EXPECT_STREQ(page->toolTips.at(1)->text.Text(), "translateResearchTipPauseCancel");
	EXPECT_EQ(TextOf(page, eResearchStatusId), "<none>") << "the other entry is untouched";

	// A second click pauses it: the queue number goes and the tip offers to resume.
	Click(picture);
	Tick();
	EXPECT_EQ(players[0]->researchList[0].state, CResearchListEntry::ePaused);
	EXPECT_EQ(TextOf(page, eResearchStatusId + 1), "translateResearchStatusPaused");
	EXPECT_EQ(TextOf(button->modelView, eResearchNumberId + 1), "");
	EXPECT_STREQ(page->toolTips.at(1)->text.Text(), "translateResearchTipResumeCancel");

	// A right click cancels it.
	RightClick(picture);
	Tick();
	EXPECT_EQ(players[0]->researchList.count, 0);
	EXPECT_EQ(TextOf(page, eResearchStatusId + 1), "<none>");
	EXPECT_EQ(page->GetControl(eResearchProgressId + 1), nullptr);
	EXPECT_EQ(TextOf(button->modelView, eResearchNumberId + 1), "<none>");
	EXPECT_STREQ(page->toolTips.at(1)->text.Text(), "translateResearchTipResearch");
}

TEST_F(ResearchDialogTest, ScrollingKeepsTheFirstEntryEvenAndTheButtonsFollowTheEnds)
{
	std::initializer_list<i32> kinds = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
										0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
	AddResearch(kinds);
	ASSERT_NE(Open(), nullptr);
	CResearchTab* page = Page(0);
	ASSERT_NE(page, nullptr);
	const i32 count = page->Count();
	ASSERT_EQ(count, 39);
	ASSERT_GT(page->rows, 0);
	ASSERT_LT(2 * page->rows, count) << "the sample screen shows fewer entries than the list has";
	EXPECT_EQ(page->firstShown, 0);
	EXPECT_EQ(page->lastShown, 2 * page->rows - 1);
	EXPECT_FALSE(IsOn(page->scrollUp));
	EXPECT_TRUE(IsOn(page->scrollDown));
	EXPECT_TRUE(page->scrollUp && !(page->scrollUp->state & ControlHidden)) << "disabled, still shown";

	Click(page->scrollDown);
	EXPECT_EQ(page->firstShown, 2);
	EXPECT_TRUE(IsOn(page->scrollUp));
	EXPECT_EQ(TextOf(page, eResearchNameId), "translateResearch2") << "slot 0 shows list index 2";

	// With Shift the buttons move by pages; the last page starts at the count rounded up to even, less a page.
	KeyboardState[0x2A] = 0x80;
	for (i32 i = 0; i < 20; ++i)
	{
		Click(page->scrollDown);
	}
	KeyboardState[0x2A] = 0;
	EXPECT_EQ(page->firstShown, std::max(40 - 2 * page->rows, 0));
	EXPECT_EQ(page->firstShown % 2, 0);
	EXPECT_EQ(page->lastShown, count - 1);
	EXPECT_FALSE(IsOn(page->scrollDown));
	const i32 pages = (count + 2 * page->rows - 1) / (2 * page->rows);
	for (i32 i = 0; i < pages; ++i)
	{
		page->ScrollUp(1);
	}
	EXPECT_EQ(page->firstShown, 0);
	EXPECT_FALSE(IsOn(page->scrollUp));

	// A right-button drag upwards scrolls down one row per half entry height.
	CRect client = page->GetClientRect();
	const i32 x = client.left + 3;
	const i32 y = client.top + client.Height() / 2;
	(void)DispatchMouseMove(x, y, InputRightButton);
	(void)DispatchMouseMove(x, y - ScaledSize(5) / 2, InputRightButton);
	EXPECT_EQ(page->drag.dragging, 0) << "shorter than the drag distance";
	(void)DispatchMouseMove(x, y - page->entryHeight, InputRightButton);
	EXPECT_EQ(page->drag.dragging, 1);
	EXPECT_EQ(page->firstShown, 2);
	(void)DispatchMouseMove(x, y - page->entryHeight, 0);
	EXPECT_EQ(page->drag.dragging, 0) << "the button is up: the drag ends";

	// With the option on, the scroll buttons are hidden where they cannot act.
	research->CloseAndRemember();
	ResearchDialogOptions.scrollersOnlyIfNeeded = 1;
	ASSERT_NE(Open(), nullptr);
	page = Page(0);
	ASSERT_NE(page->scrollUp, nullptr);
	EXPECT_TRUE(page->scrollUp->state & ControlHidden);
	EXPECT_FALSE(page->scrollDown->state & ControlHidden);
}

TEST_F(ResearchDialogTest, AListThatShrinksLaysOutAgainFromTheTop)
{
	AddResearch({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
	ASSERT_NE(Open(), nullptr);
	CResearchTab* page = Page(0);
	page->ScrollDown(1);
	ASSERT_GT(page->firstShown, 0);
	// Research that is no longer available leaves the list: with everything fitting the list starts at 0 again.
	for (i32 n = 30; n >= 2; --n)
	{
		(void)players[0]->technology.availableResearch.Remove(n);
	}
	Tick();
	EXPECT_EQ(page->Count(), 2);
	EXPECT_EQ(page->firstShown, 0);
	EXPECT_EQ(page->lastShown, 1);
	EXPECT_EQ(page->GetControl(eResearchFrameId + 2), nullptr);
	EXPECT_FALSE(IsOn(page->scrollUp));
	EXPECT_FALSE(IsOn(page->scrollDown));
	// An empty kind shows nothing.
	EXPECT_EQ(Page(3)->Count(), 0);
	EXPECT_TRUE(Page(3)->entries.empty());
}

TEST_F(ResearchDialogTest, TheMoneyTextFollowsTheMoneyOfLevelsWithAResearchCentre)
{
	AddResearch({0});
	players[0]->workingPerSlot[0] = 1;
	ASSERT_NE(Open(), nullptr);
	EXPECT_EQ(TextOf(research, eResearchMoneyId), "3000");
	levelPlayer->money = 1234;
	Tick();
	EXPECT_EQ(TextOf(research, eResearchMoneyId), "1234");
	// A research centre that goes lays every page out afresh (new controls), besides the money.
	const CControl* frame = Page(0)->GetControl(eResearchFrameId);
	players[0]->workingPerSlot[0] = 0;
	Tick();
	EXPECT_EQ(TextOf(research, eResearchMoneyId), "0") << "no research centre: no money for research";
	EXPECT_NE(Page(0)->GetControl(eResearchFrameId), nullptr);
	EXPECT_NE(Page(0)->GetControl(eResearchFrameId), frame);
	// The note beside the money says why it is 0, until a research centre works again; the pause note comes first.
	EXPECT_EQ(TextOf(research, eResearchPausedId), "translateResearchNoCentre");
	(void)PauseGame(1);
	EXPECT_EQ(TextOf(research, eResearchPausedId), "translateFullDialogInfoGamePaused");
	(void)PauseGame(0);
	EXPECT_EQ(TextOf(research, eResearchPausedId), "translateResearchNoCentre");
	players[0]->workingPerSlot[0] = 1;
	Tick();
	EXPECT_EQ(TextOf(research, eResearchPausedId), "");
}

TEST_F(ResearchDialogTest, ThePausedNoteFollowsThePauseWhileOpen)
{
	AddResearch({0});
	players[0]->workingPerSlot[0] = 1;
	ASSERT_NE(Open(), nullptr);
	EXPECT_EQ(TextOf(research, eResearchPausedId), "");
	(void)PauseGame(1);
	EXPECT_EQ(TextOf(research, eResearchPausedId), "translateFullDialogInfoGamePaused");
	(void)PauseGame(0);
	EXPECT_EQ(TextOf(research, eResearchPausedId), "");

	// With the pause option on, opening pauses a running game and closing resumes it; a paused game stays paused.
	research->CloseAndRemember();
	SetPauseInResearchDialog(1);
	ASSERT_NE(Open(), nullptr);
	EXPECT_EQ(IsGamePaused(), 1);
	research->CloseAndRemember();
	EXPECT_EQ(IsGamePaused(), 0);
	(void)PauseGame(1);
	ASSERT_NE(Open(), nullptr);
	research->CloseAndRemember();
	EXPECT_EQ(IsGamePaused(), 1);
	(void)PauseGame(0);
	SetPauseInResearchDialog(0);
}

TEST_F(ResearchDialogTest, EscapeClosesAndOnlyOneResearchDialogOpens)
{
	AddResearch({0});
	ASSERT_NE(Open(), nullptr);
	CDialog* first = controller->openDialog;
	controller->ExecuteKeyCommand(139, 1);
	EXPECT_EQ(controller->openDialog, first);
	first->AddRef();
	(void)DispatchKeyDown(1, 0);
	(void)DispatchKeyUp(1, 0);
	EXPECT_FALSE(first->IsOpen()) << "Escape closes";
	first->Release();
	EXPECT_EQ(FullScreenDialogOpen, 0);
}

// The time texts of research entries: seconds, whole minutes only when not exact, minutes and seconds otherwise.
TEST_F(ResearchDialogTest, TimeTextsBySecondsAndExactness)
{
	const i32 rate = static_cast<i32>(GetTickRate());
	ASSERT_GT(rate, 0);
	struct TimeCase
	{
		i32 seconds;
		i32 exact;
		const char* text;
	};
	const TimeCase cases[] = {
		{0, 0, "0 s"},    {59, 1, "59 s"}, {60, 0, "1 min"},   {120, 0, "2 min"},
		{120, 1, "2:00"}, {61, 0, "1:01"}, {3599, 0, "59:59"}, {600, 1, "10:00"},
	};
	for (const TimeCase& c : cases)
	{
		SCOPED_TRACE(c.seconds);
		CCountedString text;
		EXPECT_EQ(FormatResearchTime(c.seconds * rate + rate - 1, c.exact, text), c.seconds);
		EXPECT_STREQ(text.Text(), c.text);
	}
	CCountedString status("kept");
	GetResearchStatusText(7, status);
	EXPECT_STREQ(status.Text(), "kept");
	GetResearchStatusText(2, status);
	EXPECT_STREQ(status.Text(), "translateResearchStatusResearching");
}

// A queued research whose total time is 0 (a cheat's divisor, a damaged save) shows an empty progress bar.
TEST_F(ResearchDialogTest, AZeroTotalTimeShowsAnEmptyProgressBar)
{
	AddResearch({0});
	CResearchListEntry record;
	record.researchNumber = 0;
	record.cost = 100;
	record.timeLeft = 0;
	record.totalTime = 0;
	record.queuePosition = 1;
	players[0]->researchList.Add(record);
	ASSERT_NE(Open(), nullptr);
	CProgressBar* bar = dynamic_cast<CProgressBar*>(Page(0)->GetControl(eResearchProgressId));
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->fill, nullptr);
	EXPECT_EQ(TextOf(Page(0), eResearchTimeId), "0 s");
}

// An entry's turning model is viewed by the interface-model record at the entry's view index; without that record
// it gets the default view.
TEST_F(ResearchDialogTest, AnEntrysModelIsViewedByItsViewRecordOrTheDefaults)
{
	const std::string mesh = SampleBoxMeshText("ResearchBox", 1, 1, 1);
	ASSERT_EQ(WriteFileBytes(DataFile("Meshes\\ResearchBox.aod"), std::vector<u8>(mesh.begin(), mesh.end())), 1);
	BuildDefault();           // the file system takes in the new mesh
	ModelLoader = &LoadModel; // as after the program's start-up
	const auto bits = [](float value)
	{
		i32 word = 0;
		std::memcpy(&word, &value, sizeof word);
		return word;
	};
	const i32 plain[5] = {0, 0, bits(2.0f), 0, bits(1.0f)};
	const i32 near[5] = {7, -3, bits(3.5f), 64, bits(0.5f)};
	const i32 table = ParameterDatabase.AddRecord(1, "ViewPlain", plain, 5, "");
	ASSERT_NE(table, -1);
	ASSERT_EQ(ParameterDatabase.AddRecord(1, "ViewNear", near, 5, ""), table + 1);
	ParameterDatabase.SetSpecialUpdateId(3, table);
	AddResearch({0, 0});
	for (i32 i = 0; i < 2; ++i)
	{
		ParameterDatabase.research[i].meshName = CCountedString("ResearchBox");
		ParameterDatabase.research[i].meshView = i == 0 ? 1 : 9; // 9: no such record
	}
	ASSERT_NE(Open(), nullptr);
	struct SCase
	{
		i32 slot;
		CAnimButtonView expected;
	};
	const SCase cases[] = {
		{0, {levelPlayer->colour, 3.5f, 7.0f, -3.0f, 64.0f, 0.5f}},
		{1, {levelPlayer->colour, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.slot);
		auto* picture = dynamic_cast<CAnimButton*>(Page(0)->GetControl(eResearchPictureId + c.slot));
		ASSERT_NE(picture, nullptr);
		ASSERT_NE(picture->models[0], nullptr) << "the entry's model loaded";
		EXPECT_EQ(picture->view.colourIndex, c.expected.colourIndex);
		EXPECT_FLOAT_EQ(picture->view.distance, c.expected.distance);
		EXPECT_FLOAT_EQ(picture->view.offsetX, c.expected.offsetX);
		EXPECT_FLOAT_EQ(picture->view.offsetY, c.expected.offsetY);
		EXPECT_FLOAT_EQ(picture->view.angle, c.expected.angle);
		EXPECT_FLOAT_EQ(picture->view.tilt, c.expected.tilt);
	}
}
