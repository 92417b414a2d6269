// The skirmish set-up screen run by the front end over the sample data: its lists, its slot rules, and a skirmish
// set up by pushed clicks that starts headless on the sample level; and the host's network set-up screen over the same
// data, with a player joining on loopback, into the network game.
#include "frontend/SkirmishSetup.h"

#include "ai/PlayerAI.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/FileSystemFixture.h"
#include "base/Guid.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/LevelData.h"
#include "databuilder/SampleData.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "engine/texture/Texture.h"
#include "frontend/NetSetupScreen.h"
#include "frontend/SessionList.h"
#include "frontend/SetupLists.h"
#include "frontend/SetupRecords.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/WindowManager.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "net/GameSetupStarter.h"
#include "net/NetGameStart.h"
#include "net/NetSession.h"
#include "net/NetworkFlags.h"
#include "platform/Input.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/CommandKindTable.h"
#include "world/ModelLoader.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace
{
const GUID TripleLandGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01}};
const GUID TripleMissionGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x02}};
const GUID HiddenMissionGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x03}};
const GUID GapLandGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x05}};
const GUID GapMissionGuid = {0x5A3D6E01, 0x2B7C, 0x4D10, {0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06, 0x04}};

/** The sample level again as "Triple" with a third start point (race 3), and a copy whose file name has a '!'. */
void AddTestLevels(CDataSet& data)
{
	SLevelSample level = MakeSampleLevel();
	level.name = "Triple";
	level.startPoints[2][0] = 48;
	level.startPoints[2][1] = 48;
	level.startPoints[2][2] = 1 | 3 << 2;
	SHeaderFields land;
	land.name = level.name;
	land.value = 0x0400444C;
	land.hasGuid = true;
	land.guid = TripleLandGuid;
	data.WriteLoose("Levels\\Triple.lnd", land, EncodeLandBody(level, SampleTerrainSetGuid), true);
	SHeaderFields mission = land;
	mission.value = 0x0700444D;
	mission.guid = TripleMissionGuid;
	data.WriteLoose("Levels\\Triple.mis", mission, EncodeMissionBody(level, TripleLandGuid), true);
	mission.guid = HiddenMissionGuid;
	data.WriteLoose("Levels\\Triple!Hidden.mis", mission, EncodeMissionBody(level, TripleLandGuid), true);
	// "Gap": the second start point in use is start point 2 (race 3); start point 1 is not used.
	level.startPoints[1][2] = 0;
	level.name = "Gap";
	land.name = level.name;
	land.guid = GapLandGuid;
	data.WriteLoose("Levels\\Gap.lnd", land, EncodeLandBody(level, SampleTerrainSetGuid), true);
	mission.name = level.name;
	mission.guid = GapMissionGuid;
	data.WriteLoose("Levels\\Gap.mis", mission, EncodeMissionBody(level, GapLandGuid), true);
}

class SkirmishSetupTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet(AddTestLevels));
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		// Mission files read their objects' lines as the start-up has them.
		InstallObjectLineHooks();
		CreateTranslationTable();
		ASSERT_EQ(LoadLanguageFile(), 1);
		ASSERT_EQ(LoadParameterFile(), 1);
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InitCommandKindTable();
		ComputerPlayerMakers = PlayerAIMakers;
		CurrentProfile.name = "Tester";
		ResetInterfaceState();
		GameMode = eModeFrontEnd;
		InterfaceMode = eInterfaceFrontEnd;
		(void)InitInterface(640, 480, "Interface", 1);
		InstallSkirmishSetupScreen();
		// The screen starts its game through the program's starter, as start-up installs it.
		GameSetupStarter = &StartGameFromSetup;
	}

	void TearDown() override
	{
		GameSetupStarter = nullptr;
		WorldSemaphore.acquire();
		(void)StartStopGameThread(0);
		ReleaseSetupState();
		FrontEndHooks = SFrontEndHooks();
		ResetInterfaceState();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		TearDownSession();
		GameMode = eModeFrontEnd;
		WorldSemaphore.release();
		for (CPlayer*& player : PlayerTable)
		{
			delete player;
			player = nullptr;
		}
		ComputerPlayerMakers = SComputerPlayerMakers{};
		SetTickRate(20);
		ResetPlayerProfile();
		ReleaseAllModels();
		ParameterDatabase.Clear();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		DestroyTranslationTable();
		CFileSystemFixture::TearDown();
	}

	/** Shows the screen; its dialog, or null. */
	static CDialog* OpenScreen()
	{
		(void)ShowFrontEndScreen(0xA3);
		return Interface.frontEndDialog;
	}

	static CListBox* Rows(CDialog* dialog, i32 id)
	{
		CControl* control = dialog->GetControl(id);
		if (auto* combo = dynamic_cast<CComboBox*>(control))
		{
			return combo->list;
		}
		return dynamic_cast<CListBox*>(control);
	}

	static std::vector<std::string> Texts(CDialog* dialog, i32 id)
	{
		std::vector<std::string> texts;
		CListBox* rows = Rows(dialog, id);
		for (i32 i = 0; rows && i < rows->Count(); ++i)
		{
			texts.emplace_back(rows->texts[static_cast<size_t>(i)].Text());
		}
		return texts;
	}

	static i32 RowOf(CDialog* dialog, i32 id, const std::string& text)
	{
		const std::vector<std::string> texts = Texts(dialog, id);
		for (size_t i = 0; i < texts.size(); ++i)
		{
			if (texts[i] == text)
			{
				return static_cast<i32>(i);
			}
		}
		return -1;
	}

	/** The player picks row @p row of combo @p id. */
	static void PickCombo(CDialog* dialog, i32 id, i32 row)
	{
		SetupSelectRow(dialog, id, row);
		(void)dialog->SendMessage(ComboChanged, id, static_cast<u32>(row));
	}

	/** The player picks level @p name in the list. */
	static void PickLevel(CDialog* dialog, const std::string& name)
	{
		const i32 row = RowOf(dialog, eSetupLevelList, name);
		ASSERT_GE(row, 0) << name;
		SetupSelectRow(dialog, eSetupLevelList, row);
		(void)dialog->SendMessage(ListSelectionChanged, eSetupLevelList, static_cast<u32>(row));
	}

	static bool Visible(CDialog* dialog, i32 id)
	{
		const CControl* control = dialog->GetControl(id);
		return control && !(control->state & ControlHidden);
	}

	static bool Enabled(CDialog* dialog, i32 id)
	{
		const CControl* control = dialog->GetControl(id);
		return control && !(control->state & ControlDisabled);
	}

	static std::string Text(CDialog* dialog, i32 id)
	{
		char buffer[128] = {};
		(void)dialog->GetControlText(id, buffer, sizeof buffer);
		return buffer;
	}

	/** Slot values 0..2 and whether each race combo shows. */
	static std::vector<i32> SlotValues() { return {SetupState.slots.values, SetupState.slots.values + 4}; }
};

TEST_F(SkirmishSetupTest, TheListsShowTheInstalledChoices)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(Texts(dialog, eSetupGameType), (std::vector<std::string>{"Sample game"}));
	EXPECT_EQ(Texts(dialog, eSetupSlotCombo + 4),
			  (std::vector<std::string>{"Open", "Sample computer player", "Tester"}))
		<< "open, the computer players, the human last";
	const std::vector<std::string> levels = Texts(dialog, eSetupLevelList);
	EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
	EXPECT_EQ(std::count(levels.begin(), levels.end(), "Triple"), 1) << "a file name with '!' is never listed";
	EXPECT_EQ(Texts(dialog, eSetupRaceCombo).size(), 7u);

	// The game type declares commands 4 and 6: two option rows, the rest hidden.
	EXPECT_EQ(Text(dialog, eSetupOptionLabel), "Money");
	EXPECT_EQ(Text(dialog, eSetupOptionLabel + 1), "Races");
	EXPECT_EQ(Texts(dialog, eSetupOptionCombo + 1), (std::vector<std::string>{"By start point", "Chosen"}));
	EXPECT_TRUE(Visible(dialog, eSetupOptionCombo + 1));
	for (i32 row = 2; row < SetupOptionRows; ++row)
	{
		EXPECT_FALSE(Visible(dialog, eSetupOptionLabel + row)) << row;
		EXPECT_FALSE(Visible(dialog, eSetupOptionCombo + row)) << row;
	}

	PickLevel(dialog, "Triple");
	const CLevelHeader* level = FindSetupLevel(TripleMissionGuid);
	ASSERT_NE(level, nullptr);
	EXPECT_EQ(Text(dialog, eSetupStartPoints), "3");
	EXPECT_EQ(Text(dialog, eSetupSizeClass), "Small") << "96 cells";
	EXPECT_EQ(Text(dialog, eSetupResources), std::to_string((level->totalResources + 7) / 8 * 250));
	// Races fixed by the start points until the option leaves them to the players.
	EXPECT_EQ(Rows(dialog, eSetupRaceCombo + 2)->selection, 3);
	EXPECT_FALSE(Enabled(dialog, eSetupRaceCombo + 2));
	PickCombo(dialog, eSetupOptionCombo + 1, 1);
	EXPECT_EQ(SetupState.gameTypeInstance->Variables()[3], 1u) << "row 1 sets command 6";
	EXPECT_TRUE(Enabled(dialog, eSetupRaceCombo + 2));
}

// The screen stands in the middle of the screen, and every text it shows fits its control: the screen once sat in the
// top left corner and cut "Sample computer player", "By start point" and "Players at most".
TEST_F(SkirmishSetupTest, TheScreenIsCentredAndItsTextsFit)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	EXPECT_EQ(dialog->rect.left, (640 - dialog->rect.Width()) / 2);
	EXPECT_EQ(dialog->rect.top, (480 - dialog->rect.Height()) / 2);
	std::vector<std::string> shown;
	for (i32 i = 0; i < dialog->controls.Count(); ++i)
	{
		CControl* control = dialog->controls[i];
		if (control->state & ControlHidden)
		{
			continue;
		}
		auto* combo = dynamic_cast<CComboBox*>(control);
		CWindow* text = combo ? static_cast<CWindow*>(combo->edit) : control;
		const CCountedString* caption = text ? text->GetText() : nullptr;
		const std::string words = caption ? caption->Text() : "";
		const CFont* font = text ? text->CurrentFont() : nullptr;
		if (words.empty() || !font)
		{
			continue;
		}
		shown.push_back(words);
		EXPECT_LE(MeasureText(words.c_str(), 0, *font, 0, nullptr).width, text->GetClientRect().Width())
			<< "\"" << words << "\" of control " << control->id;
	}
	for (const char* words : {"Sample computer player", "By start point", "Players at most"})
	{
		EXPECT_NE(std::find(shown.begin(), shown.end(), words), shown.end()) << words << " is shown";
	}
}

TEST_F(SkirmishSetupTest, TheHumanMovesButStaysAndOneComputerPlayerRemains)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	PickLevel(dialog, "Triple");
	const i32 human = 2;
	EXPECT_EQ(SlotValues(), (std::vector<i32>{human, 1, 0, -1})) << "human, first computer player, open";
	EXPECT_TRUE(Visible(dialog, eSetupSlotCombo + 2));
	EXPECT_FALSE(Visible(dialog, eSetupSlotCombo + 3));
	EXPECT_TRUE(Visible(dialog, eSetupRaceCombo + 0));
	EXPECT_FALSE(Visible(dialog, eSetupRaceCombo + 2)) << "an open slot has no race";

	struct SStep
	{
		i32 slot;
		i32 row;
		std::vector<i32> values;
		const char* what;
	};
	const SStep steps[] = {
		{2, human, {0, 1, human, -1}, "the human takes slot 2, slot 0 gets its previous occupant"},
		{2, 0, {0, 1, human, -1}, "another entry in the human's own slot is undone"},
		{1, 0, {0, 1, human, -1}, "the only computer player stays"},
		{0, 1, {1, 1, human, -1}, "a second computer player"},
		{1, 0, {1, 0, human, -1}, "now one may go"},
		{1, human, {1, human, 0, -1}, "the human swaps with an open slot"},
	};
	for (const SStep& step : steps)
	{
		PickCombo(dialog, eSetupSlotCombo + step.slot, step.row);
		EXPECT_EQ(SlotValues(), step.values) << step.what;
		for (i32 k = 0; k < 3; ++k)
		{
			EXPECT_EQ(Rows(dialog, eSetupSlotCombo + k)->selection, step.values[static_cast<size_t>(k)])
				<< step.what << ": combo " << k;
			EXPECT_EQ(Visible(dialog, eSetupRaceCombo + k), step.values[static_cast<size_t>(k)] != 0)
				<< step.what << ": race " << k;
		}
	}
}

TEST_F(SkirmishSetupTest, ASkirmishSetUpByClicksStartsOnTheSampleLevel)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	PickLevel(dialog, "Sample");
	PickCombo(dialog, eSetupOptionCombo, 0);
	EXPECT_EQ(SetupState.gameTypeInstance->Variables()[2], 0u) << "money: low";
	PickCombo(dialog, eSetupOptionCombo + 1, 1);
	PickCombo(dialog, eSetupRaceCombo + 0, 3);
	PickCombo(dialog, eSetupRaceCombo + 1, 2);
	ASSERT_EQ(SlotValues(), (std::vector<i32>{2, 1, -1, -1}));
	GUID sample{};
	ASSERT_EQ(FindLevelFileGuid(eMissionFile, "Sample", sample), 1);
	// The level's mission object runs the game type, as at the program's start-up.
	InstallSessionHooks();

	WorldSemaphore.acquire();
	EXPECT_EQ(dialog->SendMessage(DialogButton, eSetupStart, 0), 0);
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	HandlePendingFrontEndClose();

	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(GetTickRate(), SkirmishTickRate);
	EXPECT_EQ(GetFramePeriod(), 50 * NanosecondsPerMs);
	ASSERT_NE(LevelTable[0], nullptr);
	ASSERT_NE(PlayerTable[0], nullptr);
	ASSERT_NE(PlayerTable[1], nullptr);
	EXPECT_EQ(PlayerTable[0]->race, 3) << "the human's race as chosen";
	EXPECT_EQ(PlayerTable[1]->race, 2);
	ASSERT_NE(PlayerTable[1]->GetLevelPlayer(0), nullptr);
	EXPECT_NE(PlayerAIOf(PlayerTable[1]->GetLevelPlayer(0)), nullptr) << "the computer player runs";
	ASSERT_NE(MissionScriptTable[0], nullptr);
	EXPECT_NE(MissionScriptTable[0]->instance, nullptr) << "the game type runs as the level's mission script";
	EXPECT_EQ(SetupState.gameTypeInstance, nullptr) << "the game owns the game type now";
	EXPECT_TRUE(SetupState.levelIds.empty()) << "the screen's lists are gone";
	for (i32 tick = 0; tick < 40; ++tick)
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		WorldSemaphore.release();
	}
	EXPECT_EQ(GameMode, eModeCustom);
	EXPECT_EQ(PlayerTable[1]->GetLevelPlayer(0)->money, 5000) << "the game type's money as chosen: low";
	LevelTableHooks = SLevelTableHooks();
}

// A client shows the host's choices from its record; only files this machine holds are opened.
TEST_F(SkirmishSetupTest, TheHostsSettingsShowWithTheLocalFiles)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	SHostSetupRecord record;
	record.gameTypeFile = SampleGameTypeScriptGuid;
	record.levelFile = GapMissionGuid;
	record.landFile = GapLandGuid;
	record.state = eHostSetupRandomPositions;
	// The host's option data: the game type's whole variable block.
	ASSERT_NE(SetupState.gameTypeInstance, nullptr);
	record.optionData.assign(SetupState.gameTypeInstance->variableSize, 0);
	record.optionData[8] = 0;  // money: low
	record.optionData[12] = 0; // races by start point
	const u8 races[SetupSlots] = {2, 1, 1};
	std::copy(races, races + SetupSlots, record.races);
	EXPECT_EQ(FindMissingSetupFiles(record), 0u);
	ShowHostSettings(dialog, record, 0x18);
	// (The client's screen shows the game type and the option states in statics; this screen's combos hold no text.)
	ASSERT_NE(SetupState.gameTypeInstance, nullptr);
	EXPECT_EQ(SetupState.gameTypeInstance->Variables()[2], 0u) << "the host's options";
	EXPECT_EQ(Text(dialog, eSetupStartPoints), "2");
	EXPECT_EQ(Text(dialog, eSetupOptionLabel + 1), "Races");
	EXPECT_TRUE(Visible(dialog, eSetupSlotCombo + 1));
	EXPECT_FALSE(Visible(dialog, eSetupSlotCombo + 2));
	EXPECT_EQ(Rows(dialog, eSetupRaceCombo + 0)->selection, 1);
	EXPECT_EQ(Rows(dialog, eSetupRaceCombo + 1)->selection, 3)
		<< "slot 1 is the second start point in use, as on the host";
	EXPECT_FALSE(Enabled(dialog, eSetupRaceCombo + 1));
	EXPECT_TRUE(dialog->GetControl(eSetupRandomPositions)->state & ControlChecked);

	// Races left to the players: the record's race rows.
	record.optionData[12] = 1;
	ShowHostSettings(dialog, record, 0);
	EXPECT_EQ(SetupState.gameTypeInstance->Variables()[3], 1u);
	EXPECT_EQ(Rows(dialog, eSetupRaceCombo + 0)->selection, 2);
	EXPECT_EQ(Rows(dialog, eSetupRaceCombo + 1)->selection, 1);

	// Files this machine lacks: nothing of them is shown.
	struct SCase
	{
		GUID SHostSetupRecord::*field;
		u32 bit;
	};
	const SCase cases[] = {{&SHostSetupRecord::gameTypeFile, 0x4000},
						   {&SHostSetupRecord::levelFile, 0x1000},
						   {&SHostSetupRecord::landFile, 0x2000}};
	for (const SCase& c : cases)
	{
		SHostSetupRecord missing = record;
		missing.*c.field = TestGuid(0x42);
		EXPECT_EQ(FindMissingSetupFiles(missing), c.bit);
		missing.*c.field = GUID{};
		EXPECT_EQ(FindMissingSetupFiles(missing), 0u) << "a null id names no file";
	}
	SHostSetupRecord unknown = record;
	unknown.gameTypeFile = TestGuid(0x43);
	unknown.levelFile = TestGuid(0x44);
	ShowHostSettings(dialog, unknown, 0x18);
	EXPECT_EQ(SetupState.gameTypeInstance, nullptr) << "no script for a file this machine does not hold";
	EXPECT_EQ(Text(dialog, eSetupStartPoints), "");
	EXPECT_FALSE(Visible(dialog, eSetupSlotCombo + 0));
	EXPECT_FALSE(Visible(dialog, eSetupOptionLabel + 0));
}

TEST_F(SkirmishSetupTest, StartWithoutALevelStartsNothing)
{
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	SetupSelectRow(dialog, eSetupLevelList, -1);
	WorldSemaphore.acquire();
	(void)dialog->SendMessage(DialogButton, eSetupStart, 0);
	WorldSemaphore.release();
	HandlePendingFrontEndClose();
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(PlayerTable[0], nullptr);
}

// The set-up records that machines exchange are headed by the id of the program's own file, which the shipped data
// lists; without the file, the null id.
TEST_F(SkirmishSetupTest, TheProgramIdIsTheIdOfTheProgramsFile)
{
	CFileInfo info;
	ASSERT_TRUE(GetFileSystem()->FindFile("Orvale.exe", &info));
	ASSERT_NE(info.Guid(), nullptr);
	InitProgramFileId();
	EXPECT_FALSE(IsNullGuid(SetupState.programId));
	EXPECT_EQ(std::memcmp(&SetupState.programId, info.Guid(), sizeof(GUID)), 0);
	GetFileSystem()->RemoveFile("Orvale.exe");
	InitProgramFileId();
	EXPECT_TRUE(IsNullGuid(SetupState.programId));
	SetupState.programId = GUID{};
}

TEST_F(SkirmishSetupTest, WithoutComputerPlayersTheScreenGoesBack)
{
	GetFileSystem()->RemoveFile("Scripts\\AIPlayers\\SampleComputer.eco");
	CDialog* dialog = OpenScreen();
	ASSERT_NE(dialog, nullptr);
	EXPECT_TRUE(dialog->IsOpen());
	(void)dialog->SendMessage(DialogTimer, 0, 0);
	HandlePendingFrontEndClose();
	EXPECT_EQ((InterfaceFlags >> 8) & 0xFF, 0xA1u) << "back to the skirmish player menu";
}

/**
 * The host's network set-up screen (0x86) shown by the front end over the same data, the program's network game
 * hosting; a second machine in this process joins with its own network game and runs its screen state directly (one
 * program network game per process: only one side can be the dialog).
 */
class NetSetupDialogTest : public SkirmishSetupTest
{
protected:
	void SetUp() override
	{
		SkirmishSetupTest::SetUp();
		SNetGameOpen open;
		open.connection.kind = eConnectTcpIp;
		open.host = true;
		open.playerName = "Tester";
		ENetResult result = eNetFailed;
		ProgramNetworkGame = CNetworkGame::Open(open, result);
		ASSERT_NE(ProgramNetworkGame, nullptr);
		NetworkFlags = (NetworkFlags & ~eSessionStateMask) | eStateHostSetup;
		InstallNetworkScreens(nullptr);
	}

	void TearDown() override
	{
		client.reset();
		playerGame.reset();
		NetworkFlags = 0;
		SkirmishSetupTest::TearDown();
		ProgramNetworkGame.reset();
	}

	/** The player's machine joins and runs its screen's init. */
	void JoinPlayer()
	{
		SNetGameOpen join;
		join.connection.kind = eConnectTcpIp;
		join.connection.address = "127.0.0.1";
		join.connection.port = ProgramNetworkGame->Port();
		join.playerName = "Player";
		ENetResult result = eNetFailed;
		playerGame = CNetworkGame::Open(join, result);
		ASSERT_NE(playerGame, nullptr);
		client = std::make_unique<CNetSetupScreen>(playerGame->Session(), false);
		ASSERT_EQ(client->PublishInitialSetupData(), 1);
		ASSERT_EQ(client->ClientInit(), 1);
	}

	/** Timer messages to the host's dialog and the player's screen until @p done holds (real time: the countdown
	 * counts seconds). */
	bool TimersUntil(CDialog* dialog, const std::function<bool()>& done, u32 ms = 15000)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
		while (std::chrono::steady_clock::now() < end)
		{
			// The host's screen stops at the start: its next timer message closes it into the game.
			if (const CNetSetupScreen* host = CurrentNetSetupScreen(); host && host->flags != eSetupFlagStartPending)
			{
				(void)dialog->SendMessage(DialogTimer, 0, 0);
			}
			// The player's screen reads the installed game type as its dialog does.
			ReadGameTypeChoices(*client);
			client->ClientTimer(InputTickCount());
			if (done())
			{
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return false;
	}

	/** Timer messages until both machines built the game to start; the host's record in @p hosts, and the player's
	 * the same in everything but the local mark. */
	void ReachTheStartAlike(CDialog* dialog, CGameSetup& hosts)
	{
		ASSERT_TRUE(TimersUntil(dialog,
								[&]
								{
									if (CNetSetupScreen* shown = CurrentNetSetupScreen();
										shown && shown->flags == eSetupFlagStartPending)
									{
										hosts = shown->game;
									}
									return hosts.level != GUID{} && client->flags == eSetupFlagStartPending;
								}));
		const CGameSetup& clients = client->game;
		EXPECT_EQ(clients.level, hosts.level);
		EXPECT_EQ(clients.flags, hosts.flags);
		for (i32 j = 0; j < CGameSetup::eSlots; ++j)
		{
			EXPECT_EQ(hosts.slots[j] & ~CGameSetup::eLocalBit, clients.slots[j] & ~CGameSetup::eLocalBit) << j;
			EXPECT_STREQ(hosts.names[j].Text(), clients.names[j].Text()) << j;
			EXPECT_STREQ(hosts.aiScripts[j].Text(), clients.aiScripts[j].Text()) << j;
		}
	}

	std::unique_ptr<CNetworkGame> playerGame;
	std::unique_ptr<CNetSetupScreen> client;
};

TEST_F(NetSetupDialogTest, AJoinedPlayerIsListedChangesItsRaceAndStartsTheHostsGame)
{
	(void)ShowFrontEndScreen(0x86);
	CDialog* dialog = Interface.frontEndDialog;
	ASSERT_NE(dialog, nullptr);
	CNetSetupScreen* host = CurrentNetSetupScreen();
	ASSERT_NE(host, nullptr);
	ASSERT_FALSE(Texts(dialog, eSetupLevelList).empty());
	PickLevel(dialog, "Triple");
	PickCombo(dialog, eSetupOptionCombo + 1, 1); // races free
	EXPECT_EQ(SetupControlRowText(dialog, eSetupSlotCombo + 0), "Tester");

	ASSERT_NO_FATAL_FAILURE(JoinPlayer());
	// The player is seated in the host's first open slot, and its name shows there.
	ASSERT_TRUE(TimersUntil(dialog, [&] { return client->OwnSlot() > 0; }));
	const i32 slot = client->OwnSlot();
	ASSERT_TRUE(TimersUntil(dialog, [&] { return SetupControlRowText(dialog, eSetupSlotCombo + slot) == "Player"; }));
	EXPECT_TRUE(Visible(dialog, eSetupRaceCombo + slot));

	// Its race change shows on the host once the host has taken it.
	ASSERT_EQ(client->RequestSlot(slot, 3), 1);
	ASSERT_TRUE(TimersUntil(dialog, [&] { return client->settings.races[slot] == 3; }));
	EXPECT_EQ(SetupControlRow(dialog, eSetupRaceCombo + slot), 3);

	// Start waits for the player's screen to be ready.
	(void)dialog->SendMessage(DialogButton, eNetSetupStart, 0);
	EXPECT_EQ(host->flags & eSetupFlagStarting, 0u);
	client->SlideIn();
	ASSERT_TRUE(TimersUntil(dialog,
							[&]
							{
								const auto& ready = host->hostSide.ready;
								return ready.size() == 1 && ready[0].second == 1;
							}));
	(void)dialog->SendMessage(DialogButton, eNetSetupStart, 0);
	EXPECT_NE(host->flags & eSetupFlagStarting, 0u);
	// Start pressed again during the countdown changes nothing (it once closed the screen, as if it named one).
	(void)dialog->SendMessage(DialogButton, eNetSetupStart, 0);
	ASSERT_EQ(CurrentNetSetupScreen(), host);
	EXPECT_NE(host->flags & eSetupFlagStarting, 0u);

	// Both machines reach the start with the same game.
	CGameSetup hosts;
	ASSERT_NO_FATAL_FAILURE(ReachTheStartAlike(dialog, hosts));
	EXPECT_EQ(hosts.level, TripleMissionGuid);
	const auto raceOf = [&](const char* name)
	{
		for (i32 j = 0; j < CGameSetup::eSlots; ++j)
		{
			if (std::string(hosts.names[j].Text()) == name)
			{
				return static_cast<i32>(CGameSetup::SlotRace(hosts.slots[j]));
			}
		}
		return 0;
	};
	EXPECT_EQ(raceOf("Player"), 3);

	// The next timer message closes the host's screen into the network game it built.
	WorldSemaphore.acquire();
	(void)dialog->SendMessage(DialogTimer, 0, 0);
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	HandlePendingFrontEndClose();
	EXPECT_EQ(CurrentNetSetupScreen(), nullptr);
	EXPECT_EQ(GameMode, eModeNetwork);
	ASSERT_NE(PlayerTable[0], nullptr);
}
// With the game type's races fixed (its default) the level's own units and buildings stay, and a computer player gets
// its script: the player's machine builds that game too, not one of bare start points.
TEST_F(NetSetupDialogTest, ThePlayersGameKeepsTheLevelsUnitsAndTheComputerPlayerOfTheHost)
{
	(void)ShowFrontEndScreen(0x86);
	CDialog* dialog = Interface.frontEndDialog;
	ASSERT_NE(dialog, nullptr);
	CNetSetupScreen* host = CurrentNetSetupScreen();
	ASSERT_NE(host, nullptr);
	PickLevel(dialog, "Triple");
	ASSERT_FALSE(GameTypeRacesFree());
	ASSERT_NO_FATAL_FAILURE(JoinPlayer());
	ASSERT_TRUE(TimersUntil(dialog, [&] { return client->OwnSlot() > 0; }));
	const i32 computerSlot = client->OwnSlot() == 1 ? 2 : 1;
	PickCombo(dialog, eSetupSlotCombo + computerSlot, 3); // the first computer player
	client->SlideIn();
	ASSERT_TRUE(TimersUntil(dialog,
							[&]
							{
								const auto& ready = host->hostSide.ready;
								return client->settings.slots[computerSlot] == eSlotFirstComputer &&
									   ready.size() == 1 && ready[0].second == 1;
							}))
		<< "slot " << computerSlot << " holds " << client->settings.slots[computerSlot] << " (host "
		<< host->hostSide.slots.values[computerSlot] << "), the combo shows \""
		<< SetupControlRowText(dialog, eSetupSlotCombo + computerSlot) << "\"";
	(void)dialog->SendMessage(DialogButton, eNetSetupStart, 0);
	ASSERT_NE(host->flags & eSetupFlagStarting, 0u);
	CGameSetup hosts;
	ASSERT_NO_FATAL_FAILURE(ReachTheStartAlike(dialog, hosts));
	EXPECT_EQ(hosts.flags & CGameSetup::eLeaveOutActives, 0u);
	i32 computers = 0;
	for (i32 j = 0; j < CGameSetup::eSlots; ++j)
	{
		computers += CGameSetup::SlotKind(hosts.slots[j]) == eSlotComputer && !hosts.aiScripts[j].IsEmpty();
	}
	EXPECT_EQ(computers, 1);
}
} // namespace
