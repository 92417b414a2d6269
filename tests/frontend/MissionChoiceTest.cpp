// The mission choice of a campaign over the whole sample data set: the sample campaign "SampleChoice" offers the
// choice of its missions, the mission button opens the screen with the globe, its markers and the list of the
// missions that may be chosen, and the chosen mission starts at the campaign's next tick. Then the globe's steps on
// a mission table of the test's own: the aim, the cursor marker's way, the turning limits and the drag.

#include "frontend/MissionChoice.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "dialogs/SampleDialogsFixture.h"
#include "engine/model/Model.h"
#include "gui/KeyboardState.h"
#include "gui/MessageBox.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/ParameterDatabase.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr float QuarterTurn = 3.14159265f / 2.0f;

class MissionChoiceTest : public CSampleDialogsFixture
{
protected:
	void SetUp() override
	{
		CSampleDialogsFixture::SetUp();
		ASSERT_EQ(LoadParameterFile(), 1);
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InstallCampaignController();
		ResetMissionChoice();
	}
	void TearDown() override
	{
		MissionChoiceHooks = SMissionChoiceHooks{};
		ResetMissionChoice();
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
		CSampleDialogsFixture::TearDown();
	}

	static void Ticks(i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			WorldSemaphore.acquire();
			(void)GameTick(0);
			WorldSemaphore.release();
		}
	}

	/** The mission choice screen: the top-level window that holds the globe, or null. */
	static CDialog* Screen()
	{
		for (i32 i = 0; i < TopLevelWindows.Count(); ++i)
		{
			auto* dialog = dynamic_cast<CDialog*>(TopLevelWindows[i]);
			if (dialog && dialog->IsOpen() && dialog->GetControl(eIdMissionGlobe))
			{
				return dialog;
			}
		}
		return nullptr;
	}

	template <class T>
	static T* Control(CDialog* dialog, i32 id)
	{
		return dialog ? dynamic_cast<T*>(dialog->GetControl(id)) : nullptr;
	}

	static std::string ModelName(const CModel* model) { return model ? model->Name.Text() : ""; }

	/** The marker model of @p key on the globe, "" when it has none. */
	static std::string Marker(CDialog* screen, u32 key)
	{
		const CAnimButton* globe = Control<CAnimButton>(screen, eIdMissionGlobe);
		for (const CAnimButtonExtraModel& marker : globe ? globe->extraModels : std::vector<CAnimButtonExtraModel>{})
		{
			if (marker.key == key)
			{
				return ModelName(marker.model);
			}
		}
		return "";
	}

	static const CAnimButtonExtraModel* MarkerRecord(CDialog* screen, u32 key)
	{
		const CAnimButton* globe = Control<CAnimButton>(screen, eIdMissionGlobe);
		for (const CAnimButtonExtraModel& marker : globe->extraModels)
		{
			if (marker.key == key)
			{
				return &marker;
			}
		}
		return nullptr;
	}

	/** A campaign of the test's own: missions with @p states (word 3), at longitude 10 x index, latitude 5 x index. */
	static void MakeMissions(const std::vector<i32>& states)
	{
		Campaign.missions.clear();
		for (size_t i = 0; i < states.size(); ++i)
		{
			SCampaignMission mission;
			mission.script = "SampleCampaignFirst";
			mission.title = "A mission";
			mission.Word(3) = states[i];
			mission.Word(5) = 10 * static_cast<i32>(i);
			mission.Word(6) = 5 * static_cast<i32>(i);
			Campaign.missions.push_back(mission);
		}
	}

	/** Opens the screen over the current mission table as the mission button does. */
	static CDialog* OpenScreen()
	{
		GameMode = eModeCampaign;
		MissionChoice.flags |= eMissionScreenWanted;
		EXPECT_EQ(OpenMissionScreen(), 1);
		return Screen();
	}

	/** Picks list row @p row as a click on it does. */
	static void PickRow(CDialog* screen, i32 row)
	{
		CListBox* list = Control<CListBox>(screen, eIdMissionList);
		ASSERT_NE(list, nullptr);
		(void)list->SetCurSel(row);
		(void)Send(screen, ListSelectionChanged, eIdMissionList, static_cast<u32>(row));
	}
};

TEST_F(MissionChoiceTest, TheSampleCampaignOffersItsMissionsAndTheChosenOneStarts)
{
	ASSERT_EQ(RunHeadlessCampaign("SampleChoice", 3), 1);
	ASSERT_EQ(GameMode, eModeCampaign);
	ASSERT_NE(Campaign.campaignValue, 0) << "the campaign offers a choice";
	ASSERT_EQ(Campaign.missions.size(), 3u);
	const i32 pausedBefore = IsGamePaused();

	// The offer shows the mission button at the corner of the screen.
	EXPECT_EQ(OpenMissionScreen(), 0);
	ASSERT_NE(MissionChoice.buttonWindow, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionOfferChoose, eMissionOfferChoose);
	CRect shown;
	MissionChoice.buttonWindow->GetSlideRect(shown);
	EXPECT_EQ(shown.right, Interface.screenWidth);
	auto* button = Control<CAnimButton>(MissionChoice.buttonWindow, eIdMissionButton);
	ASSERT_NE(button, nullptr);
	EXPECT_EQ(ModelName(button->models[0]), "NEXSTARTG");
	// A second frame keeps the one window.
	CDialog* window = MissionChoice.buttonWindow;
	EXPECT_EQ(OpenMissionScreen(), 0);
	EXPECT_EQ(MissionChoice.buttonWindow, window);

	// Its click opens the screen at the next frame.
	RunFrames();
	EXPECT_EQ(Send(window, DialogButton, eIdMissionButton), 1);
	RunFrames();
	EXPECT_EQ(MissionChoice.flags & eMissionScreenWanted, eMissionScreenWanted) << "the window has slid out";
	EXPECT_EQ(OpenMissionScreen(), 1);
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr) << "the closed button window is let go";
	CDialog* screen = Screen();
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(screen->rect.Width(), Interface.screenWidth);
	EXPECT_NE(IsGamePaused(), 0) << "the game waits while the player chooses";
	auto* globe = Control<CAnimButton>(screen, eIdMissionGlobe);
	ASSERT_NE(globe, nullptr);
	EXPECT_EQ(ModelName(globe->models[0]), "NEXORVALE1");
	EXPECT_EQ(ModelName(Control<CAnimButton>(screen, eIdMissionGlow)->models[0]), "NEXGLOW1");
	EXPECT_EQ(ModelName(Control<CAnimButton>(screen, eIdMissionSpace)->models[0]), "NEXSPACE1");
	// The two available missions and the base (state 2) carry markers at their places.
	EXPECT_EQ(Marker(screen, 0), "NEXMISSION1");
	EXPECT_EQ(Marker(screen, 1), "NEXMISSION1");
	EXPECT_EQ(Marker(screen, 2), "NEXMISSION3");
	const CAnimButtonExtraModel* second = MarkerRecord(screen, 1);
	EXPECT_NEAR(second->placement[3], 2 * 3.14159265f - 200 * 3.14159265f / 180, 1e-4);
	EXPECT_NEAR(second->placement[4], -35 * 3.14159265f / 180, 1e-4);
	// The list holds the missions that may be chosen, by their scripts' names.
	auto* list = Control<CListBox>(screen, eIdMissionList);
	ASSERT_NE(list, nullptr);
	ASSERT_EQ(list->Count(), 2);
	CCountedString name;
	(void)list->GetItemText(0, name);
	EXPECT_STREQ(name.Text(), "Sample campaign mission");
	(void)list->GetItemText(1, name);
	EXPECT_STREQ(name.Text(), "Sample campaign waiting mission");
	auto* difficulty = Control<CComboBox>(screen, eIdMissionDifficulty);
	ASSERT_NE(difficulty, nullptr);
	EXPECT_EQ(difficulty->list->Count(), 3);
	EXPECT_EQ(difficulty->list->selection, 1);

	// Choosing without a row does nothing.
	EXPECT_EQ(Send(screen, DialogButton, eIdMissionChoose), 1);
	ASSERT_EQ(Screen(), screen);
	PickRow(screen, 1);
	auto* description = Control<CListBox>(screen, eIdMissionDescription);
	ASSERT_GE(description->Count(), 1);
	(void)description->GetItemText(0, name);
	EXPECT_NE(std::string(name.Text()), "");
	RunFrames(1);
	EXPECT_EQ(Marker(screen, 1), "NEXMISSION2") << "the chosen mission's marker";
	EXPECT_EQ(Marker(screen, MissionCursorKey), "NEXMISSIONS");
	(void)difficulty->SetCurSel(2);
	EXPECT_EQ(Send(screen, DialogButton, eIdMissionChoose), 1);
	EXPECT_EQ(Screen(), nullptr);
	EXPECT_EQ(MissionChoice.difficulty, 2);
	EXPECT_EQ(Campaign.pendingChoice, 1);
	EXPECT_EQ(Campaign.campaignValue, 0) << "the offer ends with the choice";
	EXPECT_EQ(IsGamePaused(), pausedBefore);
	EXPECT_EQ(OpenMissionScreen(), 0);
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr) << "nothing more is offered";

	// The campaign's next tick hands the choice to its script, which starts the mission on slot 0.
	Ticks(2);
	EXPECT_EQ(Campaign.pendingChoice, -1);
	EXPECT_EQ(Campaign.currentMission, 1);
	EXPECT_EQ(Campaign.levelMissions[0], 1);
	EXPECT_NE(GetSlotMissionScript(0), nullptr);
}

/** The same offer driven only by the interface: its frames, its view layout and its opening. */
TEST_F(MissionChoiceTest, TheInterfaceShowsTheButtonAndOpensTheScreenThroughItsOwnFrames)
{
	InstallMissionChoiceScreens();
	ASSERT_EQ(RunHeadlessCampaign("SampleChoice", 3), 1);
	ASSERT_NE(Campaign.campaignValue, 0);
	static u32 frame = 1000;
	auto frames = [](i32 count)
	{
		for (i32 i = 0; i < count; ++i)
		{
			UpdateInterfaceFrame(frame++);
		}
	};

	// Opening the game screen forgets the offers of an earlier interface.
	MissionChoice.flags |= eMissionOfferChoose | eMissionOfferEnd;
	InterfaceMode = eModeCampaign;
	ASSERT_EQ(InitInterface(800, 600, "Interface", 0), 1);
	EXPECT_EQ(MissionChoice.flags & (eMissionOfferChoose | eMissionOfferEnd), 0u);
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr);

	// The first frame offers the choice at the top right corner (the whole screen: the campaign waits for its
	// first mission, no level is shown yet).
	frames(1);
	ASSERT_NE(MissionChoice.buttonWindow, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionOfferChoose, eMissionOfferChoose);
	EXPECT_EQ(MissionChoice.buttonRect.right, Interface.screenWidth);
	EXPECT_EQ(MissionChoice.buttonRect.Width(), MissionButtonRect().Width());
	EXPECT_EQ(OpenMissionScreen(), 0) << "the frame did not ask for the screen";

	// A new layout of the views with the main view on the first level slot takes the choice button away; the next
	// frame offers it again.
	LayoutViews();
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionOfferChoose, 0u);
	frames(1);
	ASSERT_NE(MissionChoice.buttonWindow, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionOfferChoose, eMissionOfferChoose);
	// The old window's slide-out ends meanwhile: it neither asks for the screen nor takes the new offer.
	frames(12);
	EXPECT_EQ(MissionChoice.flags & (eMissionOfferChoose | eMissionScreenWanted), eMissionOfferChoose);
	EXPECT_EQ(Screen(), nullptr);

	// A click on the button: once it has slid out, the interface's next frame opens the screen.
	CDialog* window = MissionChoice.buttonWindow;
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(Send(window, DialogButton, eIdMissionButton), 1);
	frames(13);
	CDialog* screen = Screen();
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionScreenMade, eMissionScreenMade);
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr);
	frames(2);
	EXPECT_EQ(Screen(), screen) << "one screen while it is open";
	EXPECT_EQ(Send(screen, DialogButton, eIdMissionCancel), 1);
	EXPECT_EQ(Screen(), nullptr);
}

// No side's campaign offered its missions: they started their first mission themselves. Each side's campaign now
// offers its four missions (the base carries its marker, not listed); the mission chosen on the screen is the one
// that starts, and its player is the side's.
TEST_F(MissionChoiceTest, EachSidesCampaignStartsTheMissionChosenOnTheScreen)
{
	const struct
	{
		const char* campaign;
		i32 row;
		i32 player;
	} cases[] = {{"RIR\\CampaignRIR", 2, 0}, {"ED\\CampaignED", 0, 1}, {"LC\\CampaignLC", 3, 2}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.campaign);
		ASSERT_EQ(RunHeadlessCampaign(c.campaign, 3), 1);
		ASSERT_NE(Campaign.campaignValue, 0) << "the campaign offers a choice";
		EXPECT_EQ(Campaign.levelMissions[0], -1) << "no mission runs before the choice";
		CDialog* screen = OpenScreen();
		ASSERT_NE(screen, nullptr);
		EXPECT_EQ(Marker(screen, 4), "NEXMISSION3") << "the base";
		auto* list = Control<CListBox>(screen, eIdMissionList);
		ASSERT_NE(list, nullptr);
		EXPECT_EQ(list->Count(), 4);
		PickRow(screen, c.row);
		EXPECT_EQ(Send(screen, DialogButton, eIdMissionChoose), 1);
		EXPECT_EQ(Screen(), nullptr);
		Ticks(2);
		EXPECT_EQ(Campaign.currentMission, c.row);
		EXPECT_EQ(Campaign.levelMissions[0], c.row);
		EXPECT_NE(GetSlotMissionScript(0), nullptr);
		// Past the time after which an unchosen campaign starts its first mission, the chosen one still runs.
		Ticks(120);
		EXPECT_EQ(Campaign.levelMissions[0], c.row);
	}
}

TEST_F(MissionChoiceTest, OutsideACampaignNothingIsOffered)
{
	MakeMissions({0x30});
	Campaign.campaignValue = 1;
	for (const i32 mode : {static_cast<i32>(eModeCustom), static_cast<i32>(eModeNetwork), static_cast<i32>(eModeEditor),
						   static_cast<i32>(eModeFrontEnd)})
	{
		GameMode = mode;
		MissionChoice.flags = eMissionScreenWanted;
		EXPECT_EQ(OpenMissionScreen(), 0) << mode;
		EXPECT_EQ(MissionChoice.buttonWindow, nullptr) << mode;
		EXPECT_EQ(Screen(), nullptr) << mode;
	}
}

TEST_F(MissionChoiceTest, ListsAndMarkersFollowTheMissionStates)
{
	struct Case
	{
		i32 state;
		i32 showAll;
		bool listed;
		const char* marker;
	};
	const Case cases[] = {
		{0x30, 0, true, "NEXMISSION1"},
		{0x10, 0, false, ""},
		{0x00, 0, false, ""},
		{0x31, 0, false, "NEXMISSION5"},
		{0x02, 0, false, "NEXMISSION3"},
		{0x33, 0, false, "NEXMISSION4"},
		{0x04, 0, false, ""},
		{0x0F, 0, false, ""},
		{0x04, 1, true, "NEXMISSION1"},
		{0x02, 1, true, "NEXMISSION1"},
	};
	for (const Case& c : cases)
	{
		MakeMissions({c.state});
		MissionChoice.showAll = c.showAll;
		EXPECT_EQ(IsMissionListed(0), c.listed ? 1 : 0) << c.state;
		const char* marker = MissionMarkerModel(0);
		EXPECT_STREQ(marker ? marker : "", c.marker) << c.state << " " << c.showAll;
	}
}

TEST_F(MissionChoiceTest, WithoutListedMissionsOnlyCancelLeaves)
{
	MakeMissions({0x31, 0x02, 0x33});
	Campaign.campaignValue = 1;
	CDialog* screen = OpenScreen();
	ASSERT_NE(screen, nullptr);
	EXPECT_EQ(Control<CListBox>(screen, eIdMissionList)->Count(), 0);
	EXPECT_EQ(Marker(screen, 0), "NEXMISSION5");
	EXPECT_EQ(Marker(screen, 2), "NEXMISSION4");
	EXPECT_EQ(Send(screen, DialogButton, eIdMissionChoose), 1);
	EXPECT_EQ(Screen(), screen);
	EXPECT_EQ(screen->OnKeyDown(1, 0), 1) << "Escape cancels";
	EXPECT_EQ(Screen(), nullptr);
	EXPECT_EQ(Campaign.pendingChoice, -1);
	EXPECT_EQ(MissionChoice.flags & (eMissionScreenMade | eMissionScreenWanted), 0u);
}

TEST_F(MissionChoiceTest, TheGlobeStageChoosesItsModelsWithStageOneOutsideItsRange)
{
	MakeMissions({0x30});
	for (const auto& [stage, model] : std::vector<std::pair<i32, std::string>>{
			 {0, "NEXORVALE1"}, {3, "NEXORVALE3"}, {7, "NEXORVALE7"}, {8, "NEXORVALE1"}})
	{
		MissionChoice.globeStage = stage;
		CDialog* screen = OpenScreen();
		ASSERT_NE(screen, nullptr);
		EXPECT_EQ(ModelName(Control<CAnimButton>(screen, eIdMissionGlobe)->models[0]), model) << stage;
		EXPECT_EQ(Send(screen, DialogButton, eIdMissionCancel), 1);
	}
}

TEST_F(MissionChoiceTest, TheCursorMarkerJumpsToTheFirstChoiceAndStepsToTheNext)
{
	// Mission 1 at (350 deg, 5 deg), mission 3 at (330 deg, 15 deg) after the wrap of 2 pi - longitude.
	MakeMissions({0x30, 0x30, 0x30, 0x30});
	CDialog* screen = OpenScreen();
	ASSERT_NE(screen, nullptr);
	PickRow(screen, 1);
	RunFrames(1);
	const CAnimButtonExtraModel* cursor = MarkerRecord(screen, MissionCursorKey);
	ASSERT_NE(cursor, nullptr);
	const CAnimButtonExtraModel* first = MarkerRecord(screen, 1);
	EXPECT_FLOAT_EQ(cursor->placement[3], first->placement[3]) << "the first choice places the cursor at once";
	EXPECT_FLOAT_EQ(cursor->placement[4], first->placement[4]);
	EXPECT_EQ(MissionChoice.flags & (eMissionCursorFirst | eMissionCursorSecond), 0u);
	// Choosing the same row again does not aim the globe again.
	PickRow(screen, 1);
	EXPECT_EQ(MissionChoice.flags & eMissionAimPending, 0u);

	const float startA = MissionChoice.cursor[0];
	const float startB = MissionChoice.cursor[1];
	PickRow(screen, 3);
	EXPECT_EQ(MissionChoice.flags & eMissionAimPending, eMissionAimPending);
	RunFrames(1);
	EXPECT_EQ(Marker(screen, 1), "NEXMISSION1") << "the previous mission gets its own marker back";
	EXPECT_EQ(Marker(screen, 3), "NEXMISSION2");
	const float targetA = MarkerRecord(screen, 3)->placement[3];
	const float targetB = MarkerRecord(screen, 3)->placement[4];
	// A tenth of the way per frame, the short way round, until within 0.25 of the target.
	EXPECT_NEAR(MissionChoice.cursorStep[0], (targetA - startA) / 10, 1e-5);
	EXPECT_NEAR(MissionChoice.cursorStep[1], (targetB - startB) / 10, 1e-5);
	i32 frames = 1;
	while ((MissionChoice.flags & (eMissionCursorFirst | eMissionCursorSecond)) && frames < 20)
	{
		RunFrames(1);
		++frames;
	}
	EXPECT_LT(frames, 12);
	cursor = MarkerRecord(screen, MissionCursorKey);
	EXPECT_FLOAT_EQ(cursor->placement[3], targetA);
	EXPECT_FLOAT_EQ(cursor->placement[4], targetB);
	EXPECT_EQ(MissionChoice.flags & eMissionHighlighting, eMissionHighlighting) << "the highlight ramp runs at the end";
}

TEST_F(MissionChoiceTest, ThePitchStaysWithinAQuarterTurnHalfWhetherAimedOrDragged)
{
	// Missions far north and far south pull the pitch to its limits.
	MakeMissions({0x30, 0x30});
	Campaign.missions[0].Word(6) = 80;
	Campaign.missions[1].Word(6) = -80;
	Campaign.missions[1].Word(5) = 180;
	CDialog* screen = OpenScreen();
	ASSERT_NE(screen, nullptr);
	for (const i32 row : {0, 1, 0})
	{
		PickRow(screen, row);
		for (i32 frame = 0; frame < 40; ++frame)
		{
			RunFrames(1);
			EXPECT_LE(std::fabs(MissionChoice.pitch), QuarterTurn / 2 + 1e-5f);
			EXPECT_GE(MissionChoice.yaw, 0.0f);
			EXPECT_LT(MissionChoice.yaw, 4 * QuarterTurn);
		}
		EXPECT_EQ(MissionChoice.flags & (eMissionYawTurning | eMissionPitchTurning), 0u) << "the turn ends";
	}
	// A drag with the right button over the globe turns it by pi / 600 per pixel; the pointer stays put.
	const CRect globe = Control<CAnimButton>(screen, eIdMissionGlobe)->rect;
	const i32 x = (globe.left + globe.right) / 2;
	const i32 y = (globe.top + globe.bottom) / 2;
	PointerX = x * 8;
	PointerY = y * 8;
	RunFrames(1);
	const float yaw = MissionChoice.yaw;
	const u32 buttons = InputButtons;
	InputButtons |= InputRightButton;
	for (i32 drag = 0; drag < 20; ++drag)
	{
		PointerX = (x + 30) * 8;
		PointerY = (y + 30) * 8;
		RunFrames(1);
		EXPECT_EQ(PointerX, x * 8);
		EXPECT_EQ(PointerY, y * 8);
		EXPECT_LE(std::fabs(MissionChoice.pitch), QuarterTurn / 2 + 1e-5f);
	}
	InputButtons = buttons;
	EXPECT_NEAR(std::remainder(MissionChoice.yaw - yaw - 20 * 30 * 3.14159265f / 600, 4 * QuarterTurn), 0.0, 1e-3);
	EXPECT_NEAR(std::fabs(MissionChoice.pitch), QuarterTurn / 2, 1e-5) << "dragged down to the limit";
}

TEST_F(MissionChoiceTest, TheEndOfAMissionIsOfferedAndEndsItOnlyOnYes)
{
	ASSERT_EQ(RunHeadlessCampaign("SampleChoice", 3), 1);
	Campaign.campaignValue = 0;
	CMissionScript* mission = GetSlotMissionScript(1);
	ASSERT_NE(mission, nullptr);
	CurrentLevel = LevelTable[1];
	mission->buttonFlags |= CMissionScript::eButtonEndMission;
	EXPECT_EQ(OpenMissionScreen(), 0);
	ASSERT_NE(MissionChoice.buttonWindow, nullptr);
	EXPECT_EQ(MissionChoice.flags & eMissionOfferEnd, eMissionOfferEnd);
	auto* button = Control<CAnimButton>(MissionChoice.buttonWindow, eIdMissionButton);
	ASSERT_NE(button, nullptr);
	EXPECT_EQ(ModelName(button->models[0]), "NEXEND");
	CDialog* window = MissionChoice.buttonWindow;
	for (const i32 answer : {7, 6})
	{
		EXPECT_EQ(Send(window, DialogButton, eIdMissionButton), 1);
		EXPECT_EQ(MissionChoice.endAnswer, -1) << "the question waits for its answer";
		MissionChoice.endAnswer = answer;
		RunFrames();
		if (answer != 6)
		{
			EXPECT_EQ(OpenMissionScreen(), 0);
			EXPECT_EQ(MissionChoice.buttonWindow, window) << "No keeps the button";
			EXPECT_TRUE(window->IsOpen());
			EXPECT_EQ(Campaign.pendingEnd, 0);
		}
	}
	EXPECT_FALSE(window->IsOpen()) << "Yes closes the button";
	EXPECT_EQ(Campaign.pendingEnd, 1) << "and ends the mission at the next tick";
	EXPECT_EQ(Campaign.recordFlag, 1) << "ended by the player: the level's resources go to the bases";
	EXPECT_EQ(MissionChoice.flags & eMissionOfferEnd, 0u);
	// With the end no longer offered (the mission ended), the button does not come back.
	mission->buttonFlags &= ~static_cast<u32>(CMissionScript::eButtonEndMission);
	EXPECT_EQ(OpenMissionScreen(), 0);
	EXPECT_EQ(MissionChoice.buttonWindow, nullptr);
	CurrentLevel = nullptr;
}
} // namespace
