// The save and load dialog over a headless game of the sample level: saves listed by title and sorted with the
// quick saves in their rotation, the list file, the overwrite, delete and land questions, the numbers of new saves,
// and a save or load that fails reported while the dialog stays open.
#include "dialogs/SaveLoadDialog.h"

#include "SampleDialogsFixture.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/PlayerProfile.h"
#include "app/SaveGame.h"
#include "app/SaveNames.h"
#include "base/ResourcePaths.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "engine/model/Model.h"
#include "game/CustomGamePlayers.h"
#include "game/Player.h"
#include "gui/MessageBox.h"
#include "gui/controls/ListBox.h"
#include "interface/MessageList.h"
#include "world/ParameterDatabase.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
int NoGuid(GUID&)
{
	return 0;
}

class SaveLoadDialogTest : public CSampleDialogsFixture
{
protected:
	void SetUp() override
	{
		CSampleDialogsFixture::SetUp();
		// Naming the controller's registration node links its class into the test program, as save games need it.
		ASSERT_NE(&CGameController::classRegistration, nullptr);
		ASSERT_EQ(LoadParameterFile(), 1);
		ResetPlayerProfile();
		CurrentProfile.name = "Tester";
		CurrentProfile.folder = "Players\\Tester\\";
		MakeCustomGamePlayers();
		ASSERT_EQ(RunHeadlessLevel("Sample", 2), 1);
		SaveLoadAnswer = -1;
		// The dialog saves, loads and lists through the program's file actions, as after start-up.
		InstallGameFileActions();
	}
	void TearDown() override
	{
		GameFileActions = SGameFileActions{};
		for (CSaveLoadDialog* dialog : held)
		{
			(void)dialog->Close(-1);
			dialog->Release();
		}
		SetSaveGuidSource(nullptr);
		WorldSemaphore.acquire();
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
		CSampleDialogsFixture::TearDown();
		ResetPlayerProfile();
		ReleaseAllModels();
		ParameterDatabase.Clear();
	}

	/** The saves' titles as the list shows them. */
	static std::vector<std::string> Listed(CSaveLoadDialog* dialog)
	{
		std::vector<std::string> out;
		for (const CCountedString& text : dialog->listBox->texts)
		{
			out.push_back(text.Text());
		}
		return out;
	}

	/** The text of the topmost window when it is a message box (its first non-empty static); "" otherwise. */
	static std::string TopBoxText()
	{
		if (TopLevelWindows.Count() == 0)
		{
			return "";
		}
		auto* box = dynamic_cast<CDialog*>(TopLevelWindows[TopLevelWindows.Count() - 1]);
		for (i32 i = 0; box && i < box->controls.Count(); ++i)
		{
			auto* text = dynamic_cast<CStatic*>(box->controls[i]);
			if (text && text->GetWindowText()[0] != '\0')
			{
				return text->GetWindowText();
			}
		}
		return "";
	}

	/** Opens the dialog and keeps a reference of the test's own, so that it can be looked at after it closed. */
	CSaveLoadDialog* Open(i32 load, i32 returnScreen, CDialog* background)
	{
		CSaveLoadDialog* dialog = OpenSaveLoadDialog(load, returnScreen, background);
		if (dialog)
		{
			dialog->AddRef();
			held.push_back(dialog);
		}
		return dialog;
	}

	std::vector<CSaveLoadDialog*> held;

	/** The file system scans the data folder anew (files written behind its back). */
	void Rescan() { BuildDefault(); }

	std::string DiscFile(const std::string& name) { return DataFile("Players\\Tester\\" + name); }

	static i32 Save(const char* file, const char* title)
	{
		CCountedString name;
		(void)MakeResourcePath(name, 7168, "Tester\\%s", file);
		return SaveGame(name.Text(), title, 0);
	}
};
} // namespace

TEST_F(SaveLoadDialogTest, ANewSaveTakesTheNextNumberAndIsListedByItsTitle)
{
	CSaveLoadDialog* dialog = Open(0, -1, nullptr);
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->GetDialogKind(), 22);
	EXPECT_TRUE(Listed(dialog).empty());
	EXPECT_NE(TextOf(dialog, eIdSaveTitle), "") << "a new save is offered the level's name and time";
	EXPECT_EQ(dialog->pausedByDialog, 1);
	dialog->SetControlText(eIdSaveTitle, "Before the bridge");
	EXPECT_EQ(Send(dialog, DialogButton, eIdSaveButton), 1);
	RunFrames();
	EXPECT_TRUE(std::filesystem::exists(DiscFile("000000.sav")));
	EXPECT_FALSE(IsGamePaused()) << "the game the dialog paused runs again";

	// Listed again by its title; choosing it to save over asks first, and No keeps everything.
	dialog = Open(0, -1, nullptr);
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"Before the bridge"}));
	(void)dialog->listBox->SetCurSel(0);
	EXPECT_EQ(Send(dialog, ListSelectionChanged, eIdSaveList), 1);
	EXPECT_EQ(TextOf(dialog, eIdSaveTitle), "Before the bridge") << "the chosen save's title is offered";
	dialog->SetControlText(eIdSaveTitle, "After the bridge");
	(void)Send(dialog, DialogButton, eIdSaveButton);
	EXPECT_EQ(dialog->pendingQuestion, 1);
	EXPECT_EQ(TopBoxText(), "Overwrite the saved game \"Before the bridge\"?");
	SaveLoadAnswer = MessageBoxNo;
	(void)Send(dialog, DialogTimer, 0);
	EXPECT_EQ(dialog->pendingQuestion, 0);
	EXPECT_TRUE(dialog->IsOpen());
	// Yes after the selection moved does nothing; Yes on the same entry saves over it under the new title.
	(void)Send(dialog, DialogButton, eIdSaveButton);
	SaveLoadAnswer = MessageBoxYes;
	(void)Send(dialog, DialogTimer, 0);
	RunFrames();
	EXPECT_FALSE(dialog->IsOpen());
	CFileInfo info;
	ASSERT_NE(GetFileSystem()->FindFile("Players\\Tester\\000000.sav", &info), nullptr);
	EXPECT_STREQ(info.headerName.Text(), "After the bridge");
}

TEST_F(SaveLoadDialogTest, NewSaveNumbersStayBelowTheQuickSaveSlots)
{
	EXPECT_EQ(NextSaveNumber({}), 0);
	EXPECT_EQ(NextSaveNumber({-1, 3, 7}), 8);
	EXPECT_EQ(NextSaveNumber({19998}), 19999);
	// After 19999 the next would be the first quick-save slot, which the session overwrites without a question.
	EXPECT_EQ(NextSaveNumber({0, 1, 2, 4, 19999}), 3);
	std::vector<i32> all(LastDialogSaveNumber + 1);
	for (i32 i = 0; i <= LastDialogSaveNumber; ++i)
	{
		all[static_cast<size_t>(i)] = i;
	}
	EXPECT_EQ(NextSaveNumber(all), -1) << "every number taken: no save rather than a quick-save slot";
}

TEST_F(SaveLoadDialogTest, TheLoadListSortsQuickSavesByRotationAndWritesTheListFile)
{
	ASSERT_EQ(Save("000002.sav", "Two"), 1);
	ASSERT_EQ(Save("000001.sav", "One"), 1);
	ASSERT_EQ(Save("020000.sav", "Quick 0"), 1);
	ASSERT_EQ(Save("020002.sav", "Quick 2"), 1);
	ASSERT_EQ(Save("020003.sav", "Quick 3"), 1);
	ASSERT_EQ(Save("040001.sav", "End of mission 1"), 1);
	ASSERT_EQ(Save("Mine.sav", "Named"), 1);
	ASSERT_EQ(Save("100001.sav", "Companion"), 1);

	// The save dialog lists only its own saves and those with other names.
	CSaveLoadDialog* save = Open(0, -1, nullptr);
	ASSERT_NE(save, nullptr);
	EXPECT_EQ(Listed(save), (std::vector<std::string>{"One", "Two", "Named"}));
	(void)Send(save, DialogButton, 2);
	RunFrames();

	// Slot 1 is the next free quick slot: slots 2 and 3 are older than slot 0.
	CSaveLoadDialog* load = Open(1, -1, nullptr);
	ASSERT_NE(load, nullptr);
	EXPECT_EQ(Listed(load),
			  (std::vector<std::string>{"One", "Two", "Quick 2", "Quick 3", "Quick 0", "End of mission 1", "Named"}));
	EXPECT_EQ(load->listBox->selection, 4) << "the last numbered save below the end-of-mission saves";
	std::ifstream file(DiscFile("_files_.txt"));
	std::stringstream text;
	text << file.rdbuf();
	EXPECT_EQ(text.str(), "Tester:\r\n"
						  "000001.sav + 100001.sav\t->\tOne\r\n"
						  "000002.sav + 100002.sav\t->\tTwo\r\n"
						  "020002.sav + 120002.sav\t->\tQuick 2\r\n"
						  "020003.sav + 120003.sav\t->\tQuick 3\r\n"
						  "020000.sav + 120000.sav\t->\tQuick 0\r\n"
						  "040001.sav + 140001.sav\t->\tEnd of mission 1\r\n"
						  "Mine.sav\t->\tNamed\r\n");

	// Backspace on the list asks to delete; Yes deletes the file and the row.
	(void)load->listBox->SetCurSel(1);
	load->SetFocusChild(load->listBox, 0);
	(void)Send(load, DialogKeyUp, eIdSaveList, 14);
	EXPECT_EQ(load->pendingQuestion, 2);
	SaveLoadAnswer = MessageBoxYes;
	(void)Send(load, DialogTimer, 0);
	EXPECT_FALSE(std::filesystem::exists(DiscFile("000002.sav")));
	EXPECT_EQ(Listed(load)[1], "Quick 2");
	// Escape closes a load dialog.
	(void)Send(load, DialogKeyUp, 0, 1);
	RunFrames();
	EXPECT_FALSE(load->IsOpen());
}

TEST_F(SaveLoadDialogTest, AFailedSaveIsReportedAndTheDialogStaysOpen)
{
	CSaveLoadDialog* dialog = Open(0, -1, nullptr);
	ASSERT_NE(dialog, nullptr);
	dialog->SetControlText(eIdSaveTitle, "Never written");
	SetSaveGuidSource(&NoGuid);
	(void)Send(dialog, DialogButton, eIdSaveButton);
	EXPECT_TRUE(dialog->IsOpen());
	EXPECT_EQ(TopBoxText(), "The game could not be saved.");
	EXPECT_FALSE(std::filesystem::exists(DiscFile("000000.sav")));
	// Once saving works again the same dialog saves.
	SetSaveGuidSource(nullptr);
	(void)Send(dialog, DialogKeyUp, eIdSaveTitle, 28);
	RunFrames();
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_TRUE(std::filesystem::exists(DiscFile("000000.sav")));
}

TEST_F(SaveLoadDialogTest, LoadsAndReportsSavesThatCannotBeLoaded)
{
	ASSERT_EQ(Save("000001.sav", "Good"), 1);
	ASSERT_EQ(Save("000002.sav", "Damaged"), 1);
	// The damaged save keeps its header and information block but loses the end of its body.
	const std::string damaged = DiscFile("000002.sav");
	std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) * 2 / 3);
	WriteLoose("Players\\Tester\\000003.sav", SHeaderFields{}, "not a saved game");
	Rescan();

	CSaveLoadDialog* dialog = Open(1, -1, nullptr);
	ASSERT_NE(dialog, nullptr);
	ASSERT_EQ(Listed(dialog).size(), 3u);
	(void)dialog->listBox->SetCurSel(2);
	(void)Send(dialog, DialogButton, eIdLoadButton);
	EXPECT_TRUE(dialog->IsOpen());
	EXPECT_EQ(TopBoxText(), "This saved game cannot be loaded by this version.");

	(void)dialog->listBox->SetCurSel(1);
	(void)Send(dialog, DialogButton, eIdLoadButton);
	EXPECT_TRUE(dialog->IsOpen()) << "a load that fails leaves the dialog open";
	EXPECT_EQ(TopBoxText(), "The saved game 000002.sav could not be loaded.");
	EXPECT_EQ(GameMode, eModeCustom) << "the running game stays";

	(void)dialog->listBox->SetCurSel(0);
	(void)Send(dialog, DialogButton, eIdLoadButton);
	RunFrames();
	EXPECT_FALSE(dialog->IsOpen());
	EXPECT_EQ(dialog->loaded, 1);
	EXPECT_FALSE(IsGamePaused()) << "the loaded game runs; it once stayed paused by the dialog";
}
