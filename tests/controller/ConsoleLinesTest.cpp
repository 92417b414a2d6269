/*
 * Tests the texts a game controller puts into the resource and information bars, and its alliance
 * notices in the message list. The controller reaches the bars through the GetInterfaceBar hook,
 * which the fixture points at two fake bars whose controls log what is written, so a test can tell
 * a repeated write from a skipped one. Translation is replaced too, which makes the expected
 * strings independent of language data. The hooks are globals: they are set after the base fixture
 * is up and cleared before it goes down.
 */
#include "controller/ConsoleLines.h"

#include "OrderFixture.h"
#include "app/Session.h"
#include "controller/InterfaceMessages.h"
#include "gui/Dialog.h"
#include "gui/controls/Control.h"
#include "interface/MessageList.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
/** The bars the interface hands the console-lines code in these tests. */
CDialog* ClResourceBar = nullptr;
CDialog* ClInformationBar = nullptr;

// Stands in for the interface's lookup. Any bar other than the resource bar is answered with the
// information bar, and a null pointer plays a bar that does not exist.
CDialog* ClBarOf(EInterfaceBar bar)
{
	return bar == eResourceBar ? ClResourceBar : ClInformationBar;
}

/** A bar control that records every text written into it. */
class CClRecordingControl : public CControl
{
public:
	std::vector<std::string> writes;
	i32 SetWindowText(const char* text) override
	{
		writes.push_back(text);
		return 1;
	}
};

/** A bar with the controls 8464..8466 (or fewer). */
class CClBar : public CDialog
{
public:
	CClRecordingControl controls[3];
	// Lowering this hides controls from the end: with 1, only control 8464 is found and the other
	// two answer null.
	i32 present = 3;
	CControl* GetControl(i32 id) override
	{
		// Turns the id into an index, so 8465 becomes 1; ids below the first give a negative index
		// and are refused with those past the end.
		const i32 n = id - eBarFirstControl;
		return n >= 0 && n < present ? &controls[n] : nullptr;
	}
};

/** Texts of the keys these tests read: formats where the program fills values in. */
int ClTranslate(CCountedString& out, const char* key)
{
	static const std::map<std::string, const char*> texts = {
		{"translateClockTimeAM", "%d:%02d am"},
		{"translateClockTimePM", "%d:%02d pm"},
		{"translateWindFormat", "wind %d"},
		{"translatePauseMode", "PAUSED"},
		{"translateDialogPlayerBecomeAlly", "ally %s"},
		{"translateDialogPlayerBecomeNeutral", "neutral %s"},
		{"translateDialogPlayerBecomeEnemy", "enemy %s"},
		{"translateDialogAllianceRequest", "request %s"},
		{"translateDialogAllianceRejected", "rejected %s"},
		{"translatePlayerNameRIR", "Default"},
	};
	const auto found = texts.find(key);
	// An unknown key comes back as its own text, which lets a test see which key was asked for.
	out = found != texts.end() ? found->second : key;
	return 1;
}

class CClPausableLink : public CControllerLink
{
public:
	// Set by a test to pause and resume the game as the controller sees it.
	i32 paused = 0;
	u32 SessionFlags() override { return 0; }
	i32 IsGamePaused() override { return paused; }
};

class CConsoleLinesTest : public COrderWorldTest
{
protected:
	CClBar resources, information;
	CClPausableLink link;
	CGameController controller;

	void SetUp() override
	{
		COrderWorldTest::SetUp();
		SetTranslationCallback(ClTranslate);
		// The bars and controls are members of the fixture, which therefore holds a reference of
		// its own on each.
		resources.AddRef();
		information.AddRef();
		for (CClRecordingControl& control : resources.controls)
		{
			control.AddRef();
		}
		for (CClRecordingControl& control : information.controls)
		{
			control.AddRef();
		}
		ClResourceBar = &resources;
		ClInformationBar = &information;
		GetInterfaceBar = &ClBarOf;
		controller.link = &link;
		controller.localPlayer = levelPlayers[0];
	}

	void TearDown() override
	{
		// These globals point at members of this fixture, so they must not outlive the test.
		ClResourceBar = nullptr;
		ClInformationBar = nullptr;
		GetInterfaceBar = nullptr;
		SetTranslationCallback(nullptr);
		COrderWorldTest::TearDown();
	}

	// The console line goes to the third control of the information bar.
	std::vector<std::string>& ConsoleWrites() { return information.controls[2].writes; }
};

TEST_F(CConsoleLinesTest, ALineIsWrittenOnceAndOnlyForTheLevelInViewWhileTheGameRuns)
{
	controller.SetConsoleText(map, "Hold the bridge");
	controller.SetConsoleText(map, "Hold the bridge");
	EXPECT_EQ(ConsoleWrites(), std::vector<std::string>{"Hold the bridge"}) << "the same text is written once";

	// This map is in no slot of LevelTable yet, so the first text has nowhere to be kept. Once it
	// is in slot 1, the line lands in consoleLines[1].
	CLevelMap other;
	controller.SetConsoleText(&other, "not loaded");
	LevelTable[1] = &other;
	controller.SetConsoleText(&other, "elsewhere");
	// The map is a local variable, so its slot is emptied before the test ends.
	LevelTable[1] = nullptr;
	EXPECT_STREQ(controller.consoleLines[1].Text(), "elsewhere") << "kept for when that level is in view";
	EXPECT_EQ(ConsoleWrites().size(), 1u);

	// A line set during the pause is only stored; ending the pause writes it.
	link.paused = 1;
	controller.SetConsoleText(map, "Retreat");
	controller.ShowPauseText(1);
	EXPECT_EQ(ConsoleWrites().back(), "PAUSED") << "the paused game shows the pause text, not the new line";
	link.paused = 0;
	controller.ShowPauseText(0);
	EXPECT_EQ(ConsoleWrites().back(), "Retreat");
	EXPECT_STREQ(controller.shownConsoleLine.Text(), "Retreat");

	controller.SetConsoleTextCol(map, 1, "Blue");
	// Colour 1 becomes the opening tag, and <*> closes it after the text.
	EXPECT_EQ(ConsoleWrites().back(), "<0xFF0B10D9>Blue<*>");
	controller.SetConsoleText(map, nullptr);
	EXPECT_EQ(ConsoleWrites().back(), "");

	// Without the resource bar nothing is written, but the line is kept.
	ClResourceBar = nullptr;
	const size_t before = ConsoleWrites().size();
	controller.SetConsoleText(map, "unseen");
	controller.ShowPauseText(1);
	EXPECT_EQ(ConsoleWrites().size(), before);
	EXPECT_STREQ(controller.consoleLines[0].Text(), "unseen");
	EXPECT_EQ(GetBarControl(10), nullptr);
}

TEST_F(CConsoleLinesTest, WindAndClockTexts)
{
	const struct
	{
		i32 x, y;
		const char* direction;
	} winds[] = {
		{0, -5, "S"},  {5, 0, "W"},   {0, 5, "N"},    {-5, 0, "E"}, {5, 5, "NW"},
		{5, -5, "SW"}, {-5, 5, "NE"}, {-5, -5, "SE"}, {0, 0, "W"},  {100, -1, "W"},
	};
	for (const auto& w : winds)
	{
		CCountedString text;
		CGameController::FormatWindText(3, w.x, w.y, text);
		// The direction keys are missing from the test's translations, so the key itself appears:
		// (0, -5) gives "wind 3 translateWindDirectionS". A slight slant does not make a diagonal,
		// as (100, -1) is still W, and no wind at all also reads W.
		EXPECT_EQ(std::string(text.Text()), std::string("wind 3 translateWindDirection") + w.direction)
			<< w.x << ", " << w.y;
	}
	// Hours above 12 lose 12, so 13 shows as 1 and 24 as 12 pm; hour 0 stays 0 rather than
	// becoming 12.
	const struct
	{
		i32 hour, minute;
		const char* text;
	} clocks[] = {
		{0, 0, "0:00 am"}, {11, 50, "11:50 am"}, {12, 0, "12:00 pm"}, {13, 10, "1:10 pm"}, {24, 0, "12:00 pm"}};
	for (const auto& c : clocks)
	{
		CCountedString text;
		CGameController::FormatClockText(c.hour, c.minute, text);
		EXPECT_STREQ(text.Text(), c.text);
	}
}

TEST_F(CConsoleLinesTest, ClockAndTemperatureExcludeEachOtherAndRefreshTheBar)
{
	const int mode = GameMode;
	GameMode = eModeCustom;
	// The setters are free functions and reach the controller through this global, which is reset
	// below together with the game mode.
	GameController = &controller;
	controller.lastClockHour = 3;
	SetShowTemperature(1);
	EXPECT_EQ(GetShowClock(), 0);
	EXPECT_EQ(controller.lastClockHour, 255) << "the information bar is written afresh";
	SetShowClock(0);
	EXPECT_EQ(GetShowTemperature(), 1) << "switching one off leaves the other";
	SetShowClock(1);
	EXPECT_EQ(GetShowTemperature(), 0);
	GameController = nullptr;
	GameMode = mode;
}

TEST_F(CConsoleLinesTest, AllianceNoticesConcernTheLocalPlayerOnly)
{
	CreateMessageList();
	InterfaceMessageWriter = &AddInterfaceMessage;
	GetMessageList()->maximumLines = 100;
	// The angle brackets are dropped from a name in a notice, giving "Bob0xFF", so a name cannot
	// bring in a colour tag of its own.
	players[1]->name = "Bob<0xFF>";
	players[1]->colourIndex = 1;
	// With an empty name the notice falls back on a translated one, here "Default" for race 1.
	players[2]->name = "";
	players[2]->race = 1;
	players[2]->colourIndex = 2;
	players[0]->kind = 1; // a human: notices between two computer players are never shown
	const struct
	{
		// The kinds are 0 ally, 1 neutral, 2 enemy, 3 request and 4 rejection. Direction matters:
		// an alliance is told whichever side the local player 0 is on, a request only when he is
		// b, and the rejection here names b while he is a.
		i32 a, b, kind;
		const char* notice; ///< null: none
	} cases[] = {
		{0, 1, 0, "ally <0xFF0B10D9>Bob0xFF><*>"},
		{1, 0, 0, "ally <0xFF0B10D9>Bob0xFF><*>"},
		{2, 0, 1, "neutral <0xFF19D90A>Default<*>"},
		{0, 2, 1, nullptr},
		{2, 0, 2, "enemy <0xFF19D90A>Default<*>"},
		{1, 0, 3, "request <0xFF0B10D9>Bob0xFF><*>"},
		{0, 1, 3, nullptr},
		{0, 2, 4, "rejected <0xFF19D90A>Default<*>"},
		{2, 3, 3, nullptr},
		{0, 9, 0, nullptr},
	};
	for (const auto& c : cases)
	{
		CMessageList& list = *GetMessageList();
		// Emptied for each case, so that the count below is that case's alone.
		list.lines.SetSize(0, -1, 1);
		controller.ShowAllianceMessage(c.a, c.b, c.kind);
		if (c.notice)
		{
			// An assertion, because the next line reads the first entry and needs it to exist.
			ASSERT_EQ(list.lines.count, 1) << c.a << " " << c.b << " " << c.kind;
			EXPECT_STREQ(list.lines[0].Text(), c.notice);
		}
		else
		{
			EXPECT_EQ(list.lines.count, 0) << c.a << " " << c.b << " " << c.kind;
		}
	}
	InterfaceMessageWriter = nullptr;
	DestroyMessageList();
}

TEST_F(CConsoleLinesTest, TheResourceBarShowsMoneyAndPower)
{
	levelPlayers[0]->money = 1234;
	controller.RefreshResourceBar();
	EXPECT_EQ(resources.controls[0].writes, std::vector<std::string>{"1234"});
	EXPECT_EQ(resources.controls[1].writes, std::vector<std::string>{"0"});
	EXPECT_EQ(controller.lastMoney, 1234);
	// Forgetting the last values makes the next refresh write again even though the money is still
	// 1234.
	controller.ResetResourceBarValues();
	EXPECT_EQ(controller.lastMoney, -1);
	resources.present = 1;
	controller.RefreshResourceBar();
	EXPECT_EQ(resources.controls[0].writes.size(), 2u) << "a bar without its power control still shows the money";
	EXPECT_EQ(resources.controls[1].writes.size(), 1u);
	controller.RefreshResourceBar();
	EXPECT_EQ(resources.controls[0].writes.size(), 2u) << "an unchanged value is not written again";
}
} // namespace
