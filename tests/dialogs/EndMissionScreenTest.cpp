// The end-of-mission screen and its statistics pages: the results a mission leaves when its script ends it, the
// screen the front end opens on them, the columns, bars and colours of the pages, and the two-second grow animation
// on a clock of the test's own.
#include "dialogs/EndMissionScreen.h"

#include "SampleDialogsFixture.h"
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "base/CpuInfo.h"
#include "controller/GameController.h"
#include "databuilder/TextureSamples.h"
#include "dialogs/StatisticsPage.h"
#include "engine/model/Model.h"
#include "game/CustomGamePlayers.h"
#include "game/Player.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/TexControl.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
u64 FakeNow = 0;
u64 FakeTimeStamp()
{
	return FakeNow;
}

/** A record of player @p index with total score @p score, side @p side and colour @p colour. */
CPlayerStatistics Record(i32 index, i32 score, i32 side, i32 colour, const char* name)
{
	CPlayerStatistics record;
	record.playerIndex = index;
	record.words[CPlayerStatistics::eScore] = score;
	record.side = side;
	record.colourIndex = colour;
	record.name = name;
	return record;
}

class EndMissionScreenTest : public CSampleDialogsFixture
{
protected:
	void SetUp() override
	{
		CSampleDialogsFixture::SetUp();
		FakeNow = 0;
		StatisticsTimeStamp = &FakeTimeStamp;
		if (TicksPerMillisecond == 0)
		{
			CalibrateTimer();
		}
	}
	void TearDown() override
	{
		StatisticsTimeStamp = &ReadTimeStamp;
		if (host)
		{
			(void)host->Close(-1);
			host->Release();
		}
		CSampleDialogsFixture::TearDown();
	}

	/** A running dialog with a tab control over the screen, and page @p kind on @p records. */
	CStatisticsDialog* Page(i32 kind)
	{
		host = new CDialog;
		EXPECT_EQ(host->Create(0x10000001, {0, 0, 800, 600}, GetLookTable(68)), 1);
		(void)host->Run(&DefaultDialogProc, 0, 0, 0);
		tabs = new CTabControl;
		EXPECT_EQ(tabs->Create(0x90000000, {160, 0, 800, 600}, host, eIdStatisticsTabs, nullptr), 1);
		tabs->Release();
		auto* page = new CStatisticsDialog(&records);
		EXPECT_EQ(page->Create(tabs, tabs->Count(), kind), 1);
		page->Release();
		return page;
	}

	/** The texts of the value cells of column @p column (among the value columns), row by row. */
	static std::vector<std::string> ColumnTexts(CStatisticsDialog* page, size_t column)
	{
		std::vector<std::string> out;
		const size_t rows = page->statistics->records.size();
		for (size_t r = 0; r < rows; ++r)
		{
			CStatic* text = page->valueTexts[column * rows + r];
			out.push_back(text ? text->GetWindowText() : "?");
		}
		return out;
	}

	CPlayerStatisticsArray records{&CompareStatisticsByScore};
	CDialog* host = nullptr;
	CTabControl* tabs = nullptr;
};
} // namespace

TEST_F(EndMissionScreenTest, AMissionEndedByItsScriptOpensTheScreenWithThePlayersByScore)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	// Scripts bind their host calls through the host-function table.
	ClearScriptHostTable();
	RegisterScriptBuiltins();
	InstallCampaignController();
	// The sample campaign's first mission ends by script with result 1 after 50 ticks; the base level stays loaded.
	ASSERT_EQ(RunHeadlessCampaign("SampleCampaign", 80), 1);
	const SMissionStatistics& results = GetMissionStatistics();
	ASSERT_FALSE(results.players.empty()) << "the ended mission left its players' statistics";
	EXPECT_EQ(results.count, 1);
	const size_t players = results.players.size();

	// Back in the front end, the mission-end screen opens first.
	TearDownSession();
	GameMode = eModeFrontEnd;
	InstallMissionEndScreen();
	InterfaceFlags = (InterfaceFlags & ~static_cast<u32>(eFlagScreenCodeMask)) | (0x20u << eFlagScreenCodeShift);
	SetInterfaceMode(eInterfaceFrontEnd, 1);
	auto* screen = dynamic_cast<CMissionEndScreen*>(Interface.frontEndScreen);
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(screen->GetDialogKind(), 20);
	EXPECT_TRUE(GetMissionStatistics().players.empty()) << "the screen keeps its own copies";
	ASSERT_EQ(screen->statistics.Count(), static_cast<i32>(players));
	for (i32 r = 1; r < screen->statistics.Count(); ++r)
	{
		EXPECT_GE(screen->statistics[r - 1].words[CPlayerStatistics::eScore],
				  screen->statistics[r].words[CPlayerStatistics::eScore]);
	}
	ASSERT_NE(screen->tabControl, nullptr);
	EXPECT_EQ(screen->tabControl->Count(), 5);
	EXPECT_EQ(screen->tabControl->current, 0);
	EXPECT_EQ(screen->CurrentPage()->animating, 1) << "the first page grows when the screen opens";
	EXPECT_EQ(FullScreenDialogOpen, 1);
	ASSERT_NE(screen->background, nullptr);
	EXPECT_EQ(screen->background->GetDialogKind(), 19);
	// One name per player beside the pages, in the player's colour.
	i32 names = 0;
	for (i32 i = 0; i < screen->controls.Count(); ++i)
	{
		auto* text = dynamic_cast<CStatic*>(screen->controls[i]);
		if (text && text->id == eIdStatisticsHeading && text->GetWindowText()[0] != '\0')
		{
			EXPECT_NE(text->state & 0x3F00u, 0u);
			++names;
		}
	}
	EXPECT_EQ(names, static_cast<i32>(players));

	// Escape closes the picture and the screen; the front end's own screen comes back.
	EXPECT_EQ(Send(screen, DialogKeyUp, 0, 1), 1);
	EXPECT_EQ(FullScreenDialogOpen, 0);
	EXPECT_EQ(dynamic_cast<CMissionEndScreen*>(Interface.frontEndScreen), nullptr);
	ResetCampaign();
	SetCampaignHooks(CCampaignHooks{});
	for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
	{
		SetScriptHostFunction(index, nullptr);
	}
	ShutdownScriptRegistry();
	ClearScriptHostTable();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

TEST_F(EndMissionScreenTest, AMissionEndingInARunningCampaignShowsTheScreenOverTheGame)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	ClearScriptHostTable();
	RegisterScriptBuiltins();
	InstallCampaignController();
	InstallMissionEndScreen();
	ASSERT_EQ(RunHeadlessCampaign("SampleCampaign", 80), 1);
	// The sample campaign runs without a controller of its own: the window manager holds the screen.
	CMissionEndScreen* shown = nullptr;
	for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
	{
		shown = shown ? shown : dynamic_cast<CMissionEndScreen*>(TopLevelWindows[i]);
	}
	ASSERT_NE(shown, nullptr);
	EXPECT_EQ(shown->GetDialogKind(), 20);
	EXPECT_EQ(shown->background->IsFullScreen(), 1) << "over a game the picture covers the views";
	EXPECT_TRUE(GetMissionStatistics().players.empty()) << "the screen took the results";
	EXPECT_EQ(FullScreenDialogOpen, 1);
	EXPECT_NE(IsGamePaused(), 0) << "the game waits while the screen is shown";
	// The close button ends the screen and the game goes on.
	EXPECT_EQ(Send(shown, DialogButton, eIdStatisticsClose), 1);
	EXPECT_EQ(FullScreenDialogOpen, 0);
	EXPECT_EQ(IsGamePaused(), 0);
	WorldSemaphore.acquire();
	(void)StartStopGameThread(0);
	WorldSemaphore.release();
	ResetCampaign();
	SetCampaignHooks(CCampaignHooks{});
	for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
	{
		SetScriptHostFunction(index, nullptr);
	}
	ShutdownScriptRegistry();
	ClearScriptHostTable();
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

TEST_F(EndMissionScreenTest, EndingACustomGameFromTheMenuKeepsItsResultsForTheScreen)
{
	ASSERT_EQ(LoadParameterFile(), 1);
	MakeCustomGamePlayers();
	ASSERT_EQ(RunHeadlessLevel("Sample", 2), 1);
	ASSERT_EQ(GameMode, eModeCustom);
	// The player answered Yes to the end-mission question; the interface acts on it at its next timer.
	InterfaceMode = eModeCustom;
	Interface.endMissionAnswer = MessageBoxYes;
	CDialog window;
	EXPECT_EQ(InterfaceDialogProc(&window, DialogTimer, 0, 0), 1);
	EXPECT_EQ(Interface.pendingFrontEnd, 1);
	const SMissionStatistics& results = GetMissionStatistics();
	EXPECT_FALSE(results.players.empty());
	EXPECT_EQ(results.count, 0) << "a mission ended by the player's Yes ends with outcome 0";
	// The front end opens on them.
	InstallMissionEndScreen();
	ASSERT_NE(MissionResultsPending, nullptr);
	EXPECT_EQ(MissionResultsPending(), 1);
	Interface.pendingFrontEnd = 0;
	ReleaseAllModels();
	ParameterDatabase.Clear();
}

TEST_F(EndMissionScreenTest, ThePictureFollowsTheSideAndTheOutcomeWithItsFallbacks)
{
	EXPECT_EQ(MissionEndPictureCode(1, 0), 0x2F);
	EXPECT_EQ(MissionEndPictureCode(1, 2), 0x29);
	EXPECT_EQ(MissionEndPictureCode(3, 0), 0x6F);
	EXPECT_EQ(MissionEndPictureCode(2, 1), 0x49);
	EXPECT_EQ(MissionEndPictureCode(7, 0), 0x4F) << "a side outside 1..3 takes the second side's pictures";

	// Only Bkg00 and Bkg42 exist in the sample: a side picture falls back to its group-free code, then to 0.
	auto pictureOf = [](i32 code, i32 fallback)
	{
		CBackgroundWindow* window = new CBackgroundWindow;
		(void)window->Create({0, 0, 800, 600}, code, fallback, 0);
		auto* picture = dynamic_cast<CTexControl*>(window->controls.Count() ? window->controls[0] : nullptr);
		const CTexture* texture = picture ? picture->texture : nullptr;
		(void)window->Close(-1);
		window->Release();
		return texture;
	};
	const CTexture* zero = pictureOf(0x00, -1);
	ASSERT_NE(zero, nullptr);
	const CTexture* second = pictureOf(0x42, -1);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(pictureOf(0x2F, -1), zero);
	EXPECT_EQ(pictureOf(0x2F, 0x42), second) << "an existing fallback comes before the group-free code";
}

TEST_F(EndMissionScreenTest, PagesHaveTheirColumnsAndBarsByPlayerCount)
{
	records.Add(Record(0, 30, 1, 0, "First"));
	records.Add(Record(1, 20, 3, 1, ""));
	records.Add(Record(2, 10, 2, 2, "Third"));
	CStatisticsDialog* summary = Page(eStatisticsSummary);
	ASSERT_EQ(summary->columns.size(), 5u);
	for (const CStatisticsColumn& column : summary->columns)
	{
		EXPECT_EQ(column.flags, 7) << "fewer than five players: bars that grow";
	}
	EXPECT_EQ(summary->bars.size(), 15u);
	EXPECT_TRUE(std::all_of(summary->bars.begin(), summary->bars.end(), [](CProgressBar* b) { return b != nullptr; }));
	// Numbers in the row's player colour, cells numbered from 28160 column by column.
	EXPECT_EQ(summary->valueTexts[0]->id, StatisticsFirstCellId);
	EXPECT_EQ(summary->valueTexts[1]->state & 0x3F00u, 2u << 8);
	EXPECT_EQ(summary->bars[0]->id, StatisticsFirstCellId - 256);

	// Five players: numbers grow, but no bars.
	records.Add(Record(3, 5, 1, 3, "Fourth"));
	records.Add(Record(4, 1, 1, 4, "Fifth"));
	CStatisticsDialog* many = new CStatisticsDialog(&records);
	ASSERT_EQ(many->Create(tabs, tabs->Count(), eStatisticsSummary), 1);
	many->Release();
	for (const CStatisticsColumn& column : many->columns)
	{
		EXPECT_EQ(column.flags, 4);
	}
	EXPECT_TRUE(std::all_of(many->bars.begin(), many->bars.end(), [](CProgressBar* b) { return b == nullptr; }));
}

TEST_F(EndMissionScreenTest, TheMoneyPageListsItsOptionalColumnsOnlyWhenSomeoneHasThem)
{
	CPlayerStatistics a = Record(0, 0, 1, 0, "A");
	a.words[4] = 1000; // money spent
	a.words[5] = 600;  // buildings
	a.words[14] = 0;   // money sent to base
	CPlayerStatistics b = Record(1, 0, 2, 1, "B");
	b.words[4] = 0;
	b.words[13] = 50; // money given to allies
	records.Add(a);
	records.Add(b);
	CStatisticsDialog* money = Page(eStatisticsMoney);
	std::vector<i32> codes;
	for (const CStatisticsColumn& column : money->columns)
	{
		codes.push_back(column.code);
	}
	EXPECT_EQ(codes, (std::vector<i32>{6, 7, 8, 9, 11})) << "ammunition and money sent to base are 0 for everyone";
	// A sub-column's bar is its share of the same player's money spent; a player who spent nothing gets none.
	money->SetAnimationProgress(100);
	EXPECT_EQ(money->columns[1].percents[0], 60);
	EXPECT_EQ(money->columns[4].percents[1], 0);
	EXPECT_EQ(money->columns[1].parent, 0);
}

TEST_F(EndMissionScreenTest, PerPlayerColumnsReadTheOtherPlayersCountersAndRefuseABadIndex)
{
	CPlayerStatistics a = Record(2, 0, 1, 0, "A");
	CPlayerStatistics b = Record(5, 0, 2, 1, "B");
	a.words[CPlayerStatistics::eUnitsDestroyed + 5] = 7;     // a destroyed 7 of b's units
	a.words[CPlayerStatistics::eUnitsDestroyed + 2] = 1;     // and one of its own
	b.words[CPlayerStatistics::eBuildingsDestroyed + 2] = 3; // b destroyed 3 of a's buildings
	records.Add(a);
	records.Add(b);
	CStatisticsDialog* units = Page(eStatisticsUnits);
	EXPECT_EQ(units->GetStatisticValue(0, 40 + 1), 7);
	EXPECT_EQ(units->GetStatisticValue(0, 40 + 0), 1) << "a player's own column counts its own losses";
	EXPECT_EQ(units->GetStatisticValue(1, 23 + 0), 3);
	EXPECT_EQ(units->GetStatisticValue(0, 40 + 2), 0) << "no third record";
	// A damaged record whose player index lies outside the table reads nothing instead of past the counters.
	for (i32 index : {-1, 16, 1000})
	{
		records.records[1].playerIndex = index;
		EXPECT_EQ(units->GetStatisticValue(0, 40 + 1), 0) << index;
		EXPECT_EQ(units->GetStatisticValue(0, 23 + 1), 0) << index;
	}
	// One banner column per player, then the total; the columns stay narrow.
	ASSERT_EQ(units->columns.size(), 3u);
	EXPECT_EQ(units->columns[0].flags, 44);
	EXPECT_EQ(units->columns[2].code, 56);
	EXPECT_EQ(units->narrowColumns, 1);
	EXPECT_EQ(ColumnTexts(units, 1)[1], "-") << "a value of 0 shows as a dash";
}

TEST_F(EndMissionScreenTest, NumbersAndBarsGrowToTheirFinalValuesInTwoSeconds)
{
	CPlayerStatistics a = Record(0, 100, 1, 0, "A");
	a.words[15] = 40; // buildings
	CPlayerStatistics b = Record(1, 50, 2, 1, "B");
	b.words[15] = 10;
	b.words[21] = -5; // units: negative, shown as 0 since the shown value only grows
	records.Add(a);
	records.Add(b);
	CStatisticsDialog* summary = Page(eStatisticsSummary);
	summary->StartAnimation();
	const u64 second = static_cast<u64>(TicksPerMillisecond) * 1000;
	FakeNow = 5; // the first step stamps the start
	summary->StepAnimation();
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"0", "0"}));
	FakeNow = 5 + second / 2; // a quarter of the way: a quarter of the column's maximum, 40
	summary->StepAnimation();
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"10", "10"}));
	EXPECT_EQ(summary->bars[2]->position, 6) << "10 of 40: 10 x (10 x 100 / 40) / 40";
	FakeNow = 5 + second; // half: the smaller value stopped at its end
	summary->StepAnimation();
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"20", "10"}));
	FakeNow = 5 + 2 * second;
	summary->StepAnimation();
	EXPECT_EQ(summary->animating, 0);
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"40", "10"}));
	EXPECT_EQ(ColumnTexts(summary, 4), (std::vector<std::string>{"100", "50"}));
	EXPECT_EQ(ColumnTexts(summary, 2)[1], "0") << "a negative value stays at 0";
	EXPECT_EQ(summary->bars[2]->position, 100);
	EXPECT_EQ(summary->bars[3]->position, 25);
	// Stopping puts everything back to 0.
	summary->StopAnimation();
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"0", "0"}));
	EXPECT_EQ(summary->columns[1].shown, (std::vector<i32>{0, 0}));
	summary->StartAnimation();
	FakeNow = 1000;
	summary->StepAnimation();
	summary->SetAnimationProgress(100);
	EXPECT_EQ(ColumnTexts(summary, 1), (std::vector<std::string>{"40", "10"}));
}

TEST_F(EndMissionScreenTest, EqualScoresBothStayAndTheSortIsByFallingScore)
{
	CPlayerStatisticsArray array(&CompareStatisticsByScore);
	for (i32 score : {5, 40, 5, -3, 12, 40, 0})
	{
		array.Add(Record(array.Count(), score, 1, 0, ""));
	}
	array.Sort(0, -1);
	std::vector<i32> scores;
	for (const CPlayerStatistics& record : array.records)
	{
		scores.push_back(record.words[CPlayerStatistics::eScore]);
	}
	EXPECT_EQ(scores, (std::vector<i32>{40, 40, 12, 5, 5, 0, -3}));
}

// Every heading, number and name of the statistics screen fits its field at each screen size the game offers, with
// every optional column shown and numbers of seven digits. Headings were once never wrapped ("Harvested money" was cut
// on the Summary page), and a single word wider than its column ("Ammunition" on the Money page) was cut.
TEST_F(EndMissionScreenTest, EveryTextOfTheScreenFitsItsFieldAtEachScreenSize)
{
	for (i32 p = 0; p < 4; ++p)
	{
		// A computer player's name of the sample data, a profile's, and the sides' default names.
		CPlayerStatistics record = Record(p, 1234567 - p, 1 + p % 3, p, p == 0 ? "Marshal" : p == 1 ? "Tester" : "");
		for (i32 word = 0; word < 71; ++word)
		{
			record.words[word] = 1234567 - word;
		}
		records.Add(record);
	}
	for (const auto& [width, height] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
	{
		ASSERT_EQ(InitInterface(width, height, "Interface", 1), 1);
		Interface.screenWidth = width;
		Interface.screenHeight = height;
		auto* screen = new CMissionEndScreen;
		for (const CPlayerStatistics& record : records.records)
		{
			screen->statistics.Add(record);
		}
		ASSERT_EQ(screen->Create(0x10000001, {0, 0, width, height}, GetLookTable(68)), 1);
		ASSERT_EQ(screen->Run(&MissionEndScreenProc, 0, 1, 0), 1);
		screen->Build();
		ASSERT_NE(screen->tabControl, nullptr);
		ASSERT_EQ(screen->tabControl->Count(), 5);
		std::vector<CDialog*> holders{screen};
		for (CDialog* tab : screen->tabControl->pages)
		{
			holders.push_back(tab);
			if (auto* page = dynamic_cast<CStatisticsDialog*>(tab))
			{
				page->SetAnimationProgress(100);
			}
		}
		std::vector<std::string> shown;
		for (CDialog* holder : holders)
		{
			for (i32 i = 0; i < holder->controls.Count(); ++i)
			{
				auto* text = dynamic_cast<CTextControl*>(holder->controls[i]);
				const CFont* font = text ? text->CurrentFont() : nullptr;
				if (!font || text->text.Length() == 0)
				{
					continue;
				}
				const std::string words = text->text.Text();
				shown.push_back(words);
				const CTextSize size = MeasureText(words.c_str(), 0, *font, 0, nullptr);
				const CRect field = text->GetClientRect();
				EXPECT_LE(size.width, field.Width()) << width << "x" << height << ": \"" << words << "\"";
				EXPECT_LE(size.height, field.Height()) << width << "x" << height << ": \"" << words << "\"";
			}
		}
		for (const char* words : {"Marshal", "1234563"})
		{
			EXPECT_NE(std::find(shown.begin(), shown.end(), words), shown.end()) << words << " is shown";
		}
		(void)screen->Close(-1);
		screen->Release();
	}
}
