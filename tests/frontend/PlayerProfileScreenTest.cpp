// The player profile pages (front-end screens 0x21, 0x41, 0x61, 0x81 and 0xA1) run by the front end over the sample
// data: the list of the page's kind, entering with a typed or a selected profile, the double click and Enter keys, and
// the deletion after its question.
#include "frontend/PlayerProfileScreen.h"

#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/SettingsRecord.h"
#include "dialogs/SampleDialogsFixture.h"
#include "frontend/PlayerProfileStore.h"
#include "gui/MessageBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr u32 ProfileScreen = 0xA1;
constexpr u32 SetupScreen = 0xA3;
constexpr i32 EnterButton = 0xA3;
constexpr i32 BackButton = 0;

class PlayerProfileScreenTest : public CSampleDialogsFixture
{
protected:
	void SetUp() override
	{
		CSampleDialogsFixture::SetUp();
		ResetLiveOptions();
		ResetPlayerProfile();
		// The screen reads and writes the profile files through the store that start-up installs.
		InstallPlayerProfileStore();
		InstallPlayerProfileScreen();
	}
	void TearDown() override
	{
		PlayerProfileStore = SPlayerProfileStore{};
		ResetPlayerProfile();
		ResetLiveOptions();
		SetTickRate(20);
		CSampleDialogsFixture::TearDown();
	}

	/** Shows the profile screen as the main menu's Skirmish button does; its dialog. */
	static CDialog* OpenScreen()
	{
		ShowFrontEndScreenLater(ProfileScreen);
		HandlePendingFrontEndClose();
		return Interface.frontEndDialog;
	}

	static u32 ScreenCode() { return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF; }

	/** A message to the screen as its controls send it; then the screen change that a close asked for. */
	static void Press(CDialog* dialog, u32 type, i32 id, u32 parameter = 0)
	{
		(void)dialog->SendMessage(type, id, parameter);
		HandlePendingFrontEndClose();
	}

	static CListBox* List(CDialog* dialog) { return dynamic_cast<CListBox*>(dialog->GetControl(eProfileList)); }

	static std::vector<std::string> Names(CDialog* dialog)
	{
		std::vector<std::string> names;
		if (CListBox* list = List(dialog))
		{
			for (const CCountedString& text : list->texts)
			{
				names.emplace_back(text.Text());
			}
		}
		return names;
	}

	static void Type(CDialog* dialog, const char* text)
	{
		CControl* edit = dialog->GetControl(eProfileNewName);
		ASSERT_NE(edit, nullptr);
		(void)edit->SetWindowText(text);
	}

	/** The question box on top of the screen, or null. */
	static CDialog* QuestionBox()
	{
		for (i32 i = TopLevelWindows.Count() - 1; i >= 0; --i)
		{
			CWindow* window = TopLevelWindows[i];
			if (window && window->IsDialog() && static_cast<CDialog*>(window)->answerSlot)
			{
				return static_cast<CDialog*>(window);
			}
		}
		return nullptr;
	}
};
} // namespace

TEST_F(PlayerProfileScreenTest, TheListHoldsTheProfilesOfTheScreensKindWithTheFirstSelected)
{
	ASSERT_EQ(CreatePlayerProfile("Ann", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(CreatePlayerProfile("Cid", eProfileRIR), 1) << "a campaign profile, not for this screen";
	ASSERT_EQ(CreatePlayerProfile("Bob", eProfileSkirmishNetwork), 1);
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr) << "the screen's dialog comes from its resource";
	std::vector<std::string> names = Names(dialog);
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
	EXPECT_EQ(List(dialog)->selection, 0);
	for (i32 id : {static_cast<i32>(eProfileNewName), static_cast<i32>(eProfileDelete), EnterButton, BackButton})
	{
		EXPECT_NE(dialog->GetControl(id), nullptr) << id;
	}
	EXPECT_EQ(CurrentProfile.kind, eProfileNone) << "showing the list selects nothing";
}

TEST_F(PlayerProfileScreenTest, EnterGoesOnOnlyWithAProfileMadeCurrent)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	// Nothing typed and nothing to select: the screen stays.
	Press(dialog, DialogButton, EnterButton);
	EXPECT_EQ(ScreenCode(), ProfileScreen);
	EXPECT_EQ(Interface.frontEndDialog, dialog);
	EXPECT_EQ(CurrentProfile.kind, eProfileNone);

	// A typed name is created and selected, and the set-up follows.
	Type(dialog, "Dana");
	Press(dialog, DialogButton, EnterButton);
	EXPECT_EQ(ScreenCode(), SetupScreen);
	EXPECT_EQ(CurrentProfile.kind, eProfileSkirmishNetwork);
	EXPECT_STREQ(CurrentProfile.name.Text(), "Dana");
	EXPECT_FALSE(FindPlayerProfileFile("Dana", eProfileSkirmishNetwork).IsEmpty());

	// Back on the screen: the name typed again is refused (it exists), the screen stays.
	dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(Names(dialog), std::vector<std::string>{"Dana"});
	Type(dialog, "Dana");
	Press(dialog, DialogButton, EnterButton);
	EXPECT_EQ(ScreenCode(), ProfileScreen);

	// With the edit empty the selected entry is selected.
	ResetPlayerProfile();
	Type(dialog, "");
	Press(dialog, DialogButton, EnterButton);
	EXPECT_EQ(ScreenCode(), SetupScreen);
	EXPECT_STREQ(CurrentProfile.name.Text(), "Dana");

	// Back leaves without a profile: the main menu.
	ResetPlayerProfile();
	dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	Press(dialog, DialogButton, BackButton);
	EXPECT_EQ(ScreenCode() & 0x1F, 0u);
	EXPECT_EQ(CurrentProfile.kind, eProfileNone);
}

// Each group's profile page keeps the profiles of the group's kind and enters the group's next screen, by its Enter
// button and by a double click on the list (which presses the group's Enter itself).
TEST_F(PlayerProfileScreenTest, EachGroupsPageEntersItsGroupWithAProfileOfItsKind)
{
	const struct
	{
		u32 page;
		i32 enterButton;
		i32 kind;
		u32 next;
	} cases[] = {
		{0x21, 0x02, eProfileRIR, 0x22},
		{0x41, 0x02, eProfileED, 0x42},
		{0x61, 0x02, eProfileLC, 0x62},
		{0x81, 0x84, eProfileSkirmishNetwork, 0x84},
		{0xA1, 0xA3, eProfileSkirmishNetwork, 0xA3},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.page);
		ResetPlayerProfile();
		ShowFrontEndScreenLater(static_cast<i32>(c.page));
		HandlePendingFrontEndClose();
		CDialog* dialog = Interface.frontEndDialog;
		ASSERT_NE(dialog, nullptr);
		ASSERT_NE(dialog->GetControl(c.enterButton), nullptr) << "the page's Enter button";
		const std::string name = "P" + std::to_string(c.page);
		Type(dialog, name.c_str());
		Press(dialog, DialogButton, c.enterButton);
		EXPECT_EQ(ScreenCode(), c.next);
		EXPECT_EQ(CurrentProfile.kind, c.kind);
		EXPECT_EQ(CurrentProfile.name.Text(), name);

		ResetPlayerProfile();
		ShowFrontEndScreenLater(static_cast<i32>(c.page));
		HandlePendingFrontEndClose();
		dialog = Interface.frontEndDialog;
		ASSERT_NE(dialog, nullptr);
		CListBox* list = List(dialog);
		ASSERT_NE(list, nullptr);
		const i32 row = list->FindString(-1, name.c_str());
		ASSERT_GE(row, 0) << "the new profile is listed on its page";
		(void)list->SetCurSel(row);
		Press(dialog, DialogLButtonDblClk, eProfileList);
		EXPECT_EQ(ScreenCode(), c.next);
		EXPECT_EQ(CurrentProfile.name.Text(), name);
	}
	// A side's page lists only that side's profiles.
	ShowFrontEndScreenLater(0x41);
	HandlePendingFrontEndClose();
	ASSERT_NE(Interface.frontEndDialog, nullptr);
	EXPECT_EQ(Names(Interface.frontEndDialog), std::vector<std::string>{"P65"});
}

TEST_F(PlayerProfileScreenTest, DoubleClickAndTheEditsEnterKeyEnterTheGroup)
{
	ASSERT_EQ(CreatePlayerProfile("Ann", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(CreatePlayerProfile("Bob", eProfileSkirmishNetwork), 1);
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	const std::vector<std::string> names = Names(dialog);
	ASSERT_EQ(names.size(), 2u);
	(void)List(dialog)->SetCurSel(1);
	Press(dialog, DialogLButtonDblClk, eProfileList);
	EXPECT_EQ(ScreenCode(), SetupScreen);
	EXPECT_EQ(CurrentProfile.name.Text(), names[1]);

	dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	Type(dialog, "Eve");
	Press(dialog, EditEnter, eProfileNewName);
	EXPECT_EQ(ScreenCode(), SetupScreen);
	EXPECT_STREQ(CurrentProfile.name.Text(), "Eve");
}

TEST_F(PlayerProfileScreenTest, DeleteAsksAndDeletesTheSelectedProfileOnlyOnYes)
{
	ASSERT_EQ(CreatePlayerProfile("Ann", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(CreatePlayerProfile("Bob", eProfileSkirmishNetwork), 1);
	ASSERT_EQ(SelectPlayerProfile("Bob", eProfileSkirmishNetwork), 1);
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	const std::vector<std::string> names = Names(dialog);
	const i32 bob = names[0] == "Bob" ? 0 : 1;
	(void)List(dialog)->SetCurSel(bob);
	for (const i32 answer : {MessageBoxNo, MessageBoxYes})
	{
		Press(dialog, DialogButton, eProfileDelete);
		EXPECT_EQ(ScreenCode(), ProfileScreen) << "Delete is no screen change";
		CDialog* box = QuestionBox();
		ASSERT_NE(box, nullptr) << "the question is asked";
		ASSERT_NE(box->GetControl(answer), nullptr);
		(void)box->SendMessage(DialogButton, answer, 0);
		RunFrames();
		if (answer == MessageBoxNo)
		{
			EXPECT_EQ(Names(dialog), names) << "No keeps the list";
			EXPECT_FALSE(FindPlayerProfileFile("Bob", eProfileSkirmishNetwork).IsEmpty());
		}
	}
	EXPECT_EQ(Names(dialog), std::vector<std::string>{"Ann"});
	EXPECT_TRUE(FindPlayerProfileFile("Bob", eProfileSkirmishNetwork).IsEmpty()) << "its folder is gone";
	EXPECT_FALSE(FindPlayerProfileFile("Ann", eProfileSkirmishNetwork).IsEmpty());
	// The deleted profile stays current in memory; saving it finds no file and writes nothing.
	EXPECT_STREQ(CurrentProfile.name.Text(), "Bob");
	EXPECT_EQ(SavePlayerProfile(), 0);
	EXPECT_TRUE(FindPlayerProfileFile("Bob", eProfileSkirmishNetwork).IsEmpty());

	// Without a selection Delete asks nothing.
	(void)List(dialog)->SetCurSel(-1);
	Press(dialog, DialogButton, eProfileDelete);
	EXPECT_EQ(QuestionBox(), nullptr);
}
