// Briefings and goals: the wrapping of briefing and goal texts (long words, empty texts, line breaks), the dialog's
// pages, counter and refresh while open, the Goals page, and the pause the dialog holds.

#include "dialogs/BriefingDialog.h"

#include "DialogsFixture.h"
#include "app/GameThread.h"
#include "gui/controls/ChildDialog.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "scriptapi/MissionScript.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Every character 10 pixels wide. */
i32 TenEach(const char*, i32 length)
{
	return 10 * length;
}

std::vector<std::string> Pieces(const char* text, const std::vector<CTextPiece>& pieces)
{
	std::vector<std::string> out;
	for (const CTextPiece& piece : pieces)
	{
		out.emplace_back(text + piece.start, static_cast<std::size_t>(piece.length));
	}
	return out;
}

struct WrapCase
{
	const char* text;
	std::vector<std::string> lines;
};
} // namespace

// A list 100 pixels wide holds at most 9 characters of 10 pixels (a piece as wide as the list moves back).
TEST(BriefingText, WrapsAtBlanksCutsLongWordsAndKeepsParagraphs)
{
	const WrapCase cases[] = {
		{"", {}},
		{"short", {"short"}},
		{"one two three four", {"one two", "three", "four"}},
		{"abcdefghijklmnopqrstuvwxyz", {"abcdefghi", "jklmnopqr", "stuvwxyz"}},
		{"to averyveryverylongword end", {"to", "averyvery", "verylongw", "ord end"}},
		{"a\n\nb", {"a", "", "b"}},
		{"\nx", {"", "x"}},
		{"x\n", {"x"}},
		{"line\r\nnext", {"line", "next"}},
	};
	for (const WrapCase& c : cases)
	{
		SCOPED_TRACE(c.text);
		const std::vector<std::string> lines = Pieces(c.text, WrapBriefingText(c.text, 100, TenEach));
		EXPECT_EQ(lines, c.lines);
		for (const std::string& line : lines)
		{
			EXPECT_LT(static_cast<i32>(line.size()) * 10, 100);
		}
	}
	EXPECT_TRUE(WrapBriefingText(nullptr, 100, TenEach).empty());
}

TEST(BriefingText, GoalTextsSplitIntoLinesWithoutLosingCharacters)
{
	const WrapCase cases[] = {
		{"", {}},
		{"win", {"win"}},
		{"destroy the enemy base", {"destroy the", " enemy base"}},
		{"abcdefghijklmnopqrstuvwxy", {"abcdefghijk", "lmnopqrstuv", "wxy"}},
	};
	for (const WrapCase& c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(Pieces(c.text, SplitGoalText(c.text, 120, TenEach)), c.lines);
	}
	// However narrow the column, every character is laid out once.
	const char* text = "a bb ccc dddd eeeee";
	std::string joined;
	for (const std::string& line : Pieces(text, SplitGoalText(text, 15, TenEach)))
	{
		joined += line;
	}
	EXPECT_EQ(joined, text);
}

class BriefingDialogTest : public CDialogsFixture
{
protected:
	void SetUp() override
	{
		CDialogsFixture::SetUp();
		mission = new CMissionScript(level, nullptr);
		SetSlotMissionScript(0, mission);
		BriefingDialogFlags = 0;
		BriefingCurrentPage = -1;
		(void)PauseGameThread(0);
	}

	void TearDown() override
	{
		if (CDialog* dialog = Dialog())
		{
			(void)dialog->Close(-1);
		}
		SetSlotMissionScript(0, nullptr);
		(void)PauseGameThread(0);
		BriefingDialogFlags = 0;
		CDialogsFixture::TearDown();
	}

	/** The open briefing dialog among the top-level windows, or null. */
	static CDialog* Dialog()
	{
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			CDialog* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
			if (dialog && dialog->callback == BriefingDialogProc && dialog->IsOpen())
			{
				return dialog;
			}
		}
		return nullptr;
	}

	static CChildDialog* Page(i32 index)
	{
		CTabControl* tabs = Dialog() ? dynamic_cast<CTabControl*>(Dialog()->GetControl(eBriefingTabsId)) : nullptr;
		return tabs && index < tabs->Count() ? tabs->pages[static_cast<std::size_t>(index)] : nullptr;
	}

	static std::string Counter()
	{
		CControl* counter = Page(0) ? Page(0)->GetControl(eBriefingCounterId) : nullptr;
		return counter ? counter->GetWindowText() : "<none>";
	}

	static std::vector<std::string> ListLines()
	{
		std::vector<std::string> lines;
		CListBox* list = Page(0) ? dynamic_cast<CListBox*>(Page(0)->GetControl(eBriefingListId)) : nullptr;
		for (i32 i = 0; list && i < list->Count(); ++i)
		{
			lines.emplace_back(list->texts[static_cast<std::size_t>(i)].Text());
		}
		return lines;
	}

	void AddBriefing(const char* text)
	{
		mission->AddBriefing(CCountedString(text));
		ASSERT_NE(ShowBriefingHook, nullptr);
		(void)ShowBriefingHook(0);
	}

	/** Goal texts laid out on the Goals page. */
	static std::vector<std::string> GoalLines()
	{
		std::vector<std::string> lines;
		CChildDialog* goals = Page(1);
		for (i32 i = 0; goals && i < goals->controls.Count(); ++i)
		{
			CControl* control = goals->controls[i];
			if (control->id == 65535)
			{
				lines.emplace_back(control->GetWindowText());
			}
		}
		return lines;
	}

	CMissionScript* mission = nullptr;
};

TEST_F(BriefingDialogTest, BriefingsOpenOnTheNewestPageAndCountWhileOpen)
{
	AddBriefing("First page");
	ASSERT_NE(Dialog(), nullptr);
	EXPECT_EQ(Counter(), "1/1");
	EXPECT_EQ(ListLines(), std::vector<std::string>{"First page"});
	AddBriefing("Second\n\npage");
	EXPECT_EQ(Counter(), "1/1") << "while open, an addition only marks the dialog";
	(void)BroadcastTimer(1);
	EXPECT_EQ(Counter(), "1/2");

	// Next and previous move within the pages; at the ends they show the same page again.
	Click(Page(0)->GetControl(eBriefingNextId));
	EXPECT_EQ(Counter(), "2/2");
	EXPECT_EQ(ListLines(), (std::vector<std::string>{"Second", "", "page"}));
	Click(Page(0)->GetControl(eBriefingNextId));
	EXPECT_EQ(Counter(), "2/2");
	EXPECT_EQ(ListLines(), (std::vector<std::string>{"Second", "", "page"}));
	AddBriefing("Third");
	(void)BroadcastTimer(2);
	EXPECT_EQ(Counter(), "2/3") << "the shown page stays";
	Click(Page(0)->GetControl(eBriefingPreviousId));
	Click(Page(0)->GetControl(eBriefingPreviousId));
	EXPECT_EQ(Counter(), "1/3");
	EXPECT_EQ(ListLines(), std::vector<std::string>{"First page"});

	// OK closes; the next briefing opens on the newest page.
	Click(Dialog()->GetControl(1));
	EXPECT_EQ(Dialog(), nullptr);
	EXPECT_EQ(BriefingDialogFlags & eBriefingOpen, 0u);
	AddBriefing("Fourth");
	EXPECT_EQ(Counter(), "4/4");
	CTabControl* tabs = dynamic_cast<CTabControl*>(Dialog()->GetControl(eBriefingTabsId));
	ASSERT_NE(tabs, nullptr);
	EXPECT_EQ(tabs->current, 0);
}

// The briefing lies within the screen at every size the game offers, its tabs and its OK within it: it was wider than
// the screen (at 1024 x 768 its left edge cut off and its OK half beyond the right one).
TEST_F(BriefingDialogTest, TheBriefingLiesWithinTheScreenAtEveryOfferedSize)
{
	const struct
	{
		i32 width, height;
	} sizes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
	for (const auto& size : sizes)
	{
		SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
		ASSERT_EQ(InitInterface(size.width, size.height, "InterfaceRIR", 0), 1);
		AddBriefing("Raiders have landed north-east of our camp and drive on it.");
		CDialog* dialog = Dialog();
		ASSERT_NE(dialog, nullptr);
		const CRect& r = dialog->rect;
		EXPECT_GE(r.left, 0);
		EXPECT_GE(r.top, 0);
		EXPECT_LE(r.right, size.width);
		EXPECT_LE(r.bottom, size.height);
		for (const i32 id : {static_cast<i32>(eBriefingTabsId), 1})
		{
			const CControl* control = dialog->GetControl(id);
			ASSERT_NE(control, nullptr) << id;
			EXPECT_TRUE(control->rect.left >= r.left && control->rect.right <= r.right && control->rect.top >= r.top &&
						control->rect.bottom <= r.bottom)
				<< "control " << id << " reaches out of the dialog";
		}
		Click(dialog->GetControl(1));
		ASSERT_EQ(Dialog(), nullptr);
	}
}

// The next mission's briefing, added while the last mission's statistics cover the screen or open before them, waits
// for them to close and opens then, instead of being drawn over them or under them.
TEST_F(BriefingDialogTest, ABriefingWaitsForTheFullScreenStatisticsToClose)
{
	FullScreenDialogOpen = 1;
	AddBriefing("The convoy");
	EXPECT_EQ(Dialog(), nullptr);
	ShowWaitingBriefing();
	EXPECT_EQ(Dialog(), nullptr) << "the statistics are still open";
	FullScreenDialogOpen = 0;
	ShowWaitingBriefing();
	ASSERT_NE(Dialog(), nullptr);
	EXPECT_EQ(ListLines(), std::vector<std::string>{"The convoy"});
	Click(Dialog()->GetControl(1));
	ShowWaitingBriefing();
	EXPECT_EQ(Dialog(), nullptr) << "a briefing opens once";

	// A briefing open before the statistics come is put aside for them, and comes back after them.
	AddBriefing("The outpost");
	ASSERT_NE(Dialog(), nullptr);
	PutBriefingAside();
	FullScreenDialogOpen = 1;
	EXPECT_EQ(Dialog(), nullptr);
	FullScreenDialogOpen = 0;
	ShowWaitingBriefing();
	ASSERT_NE(Dialog(), nullptr);
	EXPECT_EQ(Counter(), "2/2") << "on the newest page";
}

TEST_F(BriefingDialogTest, TheGoalsPageListsEnabledGoalsAndTakesNewOnesOnARefresh)
{
	mission->Goal(0)->text = "Build a base";
	mission->Goal(0)->enabled = 1;
	mission->Goal(0)->state = 1;
	mission->Goal(1)->text = "Hidden for now";
	mission->Goal(2)->text = "";
	mission->Goal(2)->enabled = 1; // an empty goal: a marker, no text lines
	// The goals item of the game menu opens the Goals tab.
	ASSERT_EQ(controller->OnPanelMessage(nullptr, 273, 8200, 0), 1);
	ASSERT_NE(Dialog(), nullptr);
	CTabControl* tabs = dynamic_cast<CTabControl*>(Dialog()->GetControl(eBriefingTabsId));
	EXPECT_EQ(tabs->current, 1);
	EXPECT_EQ(Counter(), "0/0") << "no briefings";
	EXPECT_TRUE(ListLines().empty());
	EXPECT_EQ(BriefingGoalsShown, 2);
	EXPECT_EQ(GoalLines(), std::vector<std::string>{"Build a base"});
	i32 doneMarkers = 0;
	for (i32 i = 0; i < Page(1)->controls.Count(); ++i)
	{
		doneMarkers += Page(1)->controls[i]->id == 0 && (Page(1)->controls[i]->state & 0x100) ? 1 : 0;
	}
	EXPECT_EQ(doneMarkers, 1);

	mission->Goal(1)->enabled = 1;
	mission->Goal(3)->text = "Hold out";
	mission->Goal(3)->enabled = 1;
	(void)ShowBriefingDialog(1);
	(void)BroadcastTimer(1);
	EXPECT_EQ(BriefingGoalsShown, 4);
	EXPECT_EQ(GoalLines(), (std::vector<std::string>{"Build a base", "Hold out"}))
		<< "goals shown before are not laid out again; the goal enabled later comes after them";
}

TEST_F(BriefingDialogTest, ClosingResumesOnlyAGameTheDialogPausedThatIsStillPaused)
{
	AddBriefing("Pause");
	EXPECT_EQ(IsGamePaused(), 1) << "a single-player game pauses while the dialog is open";
	Click(Dialog()->GetControl(1));
	EXPECT_EQ(IsGamePaused(), 0);

	// Resumed meanwhile by the pause key: closing does not pause it again.
	AddBriefing("Resumed");
	(void)PauseGame(0);
	(void)DispatchKeyDown(28, 0); // Enter
	EXPECT_EQ(Dialog(), nullptr);
	EXPECT_EQ(IsGamePaused(), 0);

	// Paused before it opened: it stays paused.
	(void)PauseGame(1);
	AddBriefing("Paused");
	Click(Dialog()->GetControl(1));
	EXPECT_EQ(IsGamePaused(), 1);
	(void)PauseGame(0);

	// A network game is not paused by the dialog.
	const i32 mode = GameMode;
	GameMode = eModeNetwork;
	AddBriefing("Network");
	EXPECT_EQ(IsGamePaused(), 0);
	Click(Dialog()->GetControl(1));
	EXPECT_EQ(IsGamePaused(), 0);
	GameMode = mode;
}
