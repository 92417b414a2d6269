// The services the lower libraries call upward, installed by the program's own start-up, and what they do in a short
// game on the sample data set: the check of the start-up, research that advances and completes, the notices of an
// attack, a storm's strike, the loading dialog, and a game that runs the same with sound and without.
#include "app/ProgramServices.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/LoadProgress.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "controller/MusicController.h"
#include "databuilder/GuiData.h"
#include "databuilder/SampleData.h"
#include "dialogs/InGameDialogs.h"
#include "engine/frame/GameModeSwitch.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/terrain/TerrainGrid.h"
#include "engine/texture/Texture.h"
#include "engine/view/EarGains.h"
#include "engine/view/View.h"
#include "frontend/PlayerProfileStore.h"
#include "game/ComputerPlayer.h"
#include "game/ControllerNotices.h"
#include "game/LevelPlayer.h"
#include "game/LocalPlayer.h"
#include "game/MessageNotice.h"
#include "game/OrderLinePlanner.h"
#include "game/Player.h"
#include "game/PlayerServices.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/VideoPlayer.h"
#include "gui/WindowManager.h"
#include "gui/controls/Slider.h"
#include "interface/EditorHooks.h"
#include "interface/OptionsDialogOpener.h"
#include "level/ArtefactMaker.h"
#include "level/LevelMap.h"
#include "level/MinimapTexture.h"
#include "level/ObjectLines.h"
#include "level/PlayerBannerLoader.h"
#include "level/RegionGraph.h"
#include "level/WeatherController.h"
#include "net/GameSetupStarter.h"
#include "net/NetControllerCalls.h"
#include "net/NetGameProgram.h"
#include "script/ScriptClass.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptImage.h"
#include "script/ScriptInstance.h"
#include "scriptapi/HostTargets.h"
#include "scriptapi/MissionConsole.h"
#include "scriptapi/MissionEnd.h"
#include "scriptasm/ScriptAssembler.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"
#include "sound/SoundUpdateCounter.h"
#include "sound/SoundWorld.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "units/DockingAircraft.h"
#include "units/Miner.h"
#include "world/Active.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/ExperienceTable.h"
#include "world/KeyNames.h"
#include "world/LocalView.h"
#include "world/MapObject.h"
#include "world/ModelLoader.h"
#include "world/ObjectCreation.h"
#include "world/ObjectIdTable.h"
#include "world/ObjectOwner.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/ResearchEntry.h"
#include "world/SelectionListener.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"
#include "world/SoundPack.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** What the controller passed on to the interface. */
class CRecordingView final : public CControllerView
{
public:
	void BuildingListChanged(CWorldObject*, i32 added) override { ++(added ? buildingsAdded : buildingsRemoved); }
	void ResearchCompleted(i32 number) override { completed.push_back(number); }
	void ResearchChanged() override { ++researchChanges; }
	void ObjectChanged(CWorldObject*, i32) override { ++objectChanges; }

	i32 buildingsAdded = 0;
	i32 buildingsRemoved = 0;
	i32 researchChanges = 0;
	i32 objectChanges = 0;
	std::vector<i32> completed;
};

/** A sample of silence that loads from memory. */
class CQuietTalkSample : public CWaveSound
{
public:
	int Load() override
	{
		FreeMemory(data);
		data = static_cast<u8*>(AllocZeroed(64));
		frameCount = 32;
		byteCount = 64;
		loaded = 1;
		return 1;
	}
};

/** Every service as before any start-up: not installed. */
void ClearServices()
{
	LevelTableHooks = SLevelTableHooks{};
	SetCampaignHooks(CCampaignHooks{});
	PlayerCampaignLink = SPlayerCampaignLink{};
	CGameController::VideoPlayerHook = nullptr;
	ComputerPlayerMakers = SComputerPlayerMakers{};
	LevelPlayerListener = nullptr;
	LevelFileOwnerSource = nullptr;
	WeatherStrikeLauncher = nullptr;
	ArtefactMaker = nullptr;
	BlockVisibilityListener = nullptr;
	LoadingDialogHooks = SLoadingDialogHooks{};
	ModelLoader = nullptr;
	PlayerBannerLoader = nullptr;
	MinimapTextureSource = SMinimapTextureSource{};
	SoundWorldPass = nullptr;
	ArrowsShortcutHeld = nullptr;
	SearchStampSources[0] = nullptr;
	CellLinkSource = nullptr;
	OrderLinePlanner = nullptr;
	SelectedOwnerChangedListener = nullptr;
	ShortcutKeyState = nullptr;
	VideoPlayerHooks = SVideoPlayerHooks{};
	LocalPlayerSource = nullptr;
	MessageNoticeShower = nullptr;
	MissionEndShower = nullptr;
	MissionConsoleHooks = SMissionConsoleHooks{};
	ControllerNotices = SControllerNotices{};
	SetNetControllerCalls(nullptr);
	GameSetupStarter = nullptr;
	PlayerProfileStore = SPlayerProfileStore{};
	GameModeSwitch = nullptr;
	OptionsDialogOpener = nullptr;
	GameFileActions = SGameFileActions{};
	NetGameProgramHooks = SNetGameProgramHooks{};
	EditorHooks = SEditorHooks{};
	ObjectLineHooks = SObjectLineHooks{};
}

/** The sample data set in a data folder the registry names, and the program's start-up over it. */
class ProgramServicesTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		ClearServices();
	}
	void TearDown() override
	{
		SetControllerView(nullptr);
		WorldSemaphore.acquire();
		SetGameMode(eModeFrontEnd);
		WorldSemaphore.release();
		GameMode = eModeStartUp;
		TearDownSession();
		ProgramShutDown();
		ClearServices();
		SoundWorldPass = &PlayWorldSounds;
		InitSearchStampSources();
		ResearchTimeDivisor = 1;
		CFileSystemFixture::TearDown();
	}

	/** The program's start-up, then a custom game on the sample level run for @p ticks ticks. */
	static void StartGame(u32 ticks)
	{
		ASSERT_EQ(ProgramStartUp(), 1);
		ASSERT_EQ(RunHeadlessLevel("Sample", ticks), 1);
		ASSERT_NE(GameController, nullptr);
		ASSERT_NE(GameController->GetLocalPlayer(), nullptr);
	}

	/** Runs @p ticks game ticks as the game thread does, the sound update first. */
	static void RunTicks(u32 ticks)
	{
		for (u32 i = 0; i < ticks; ++i)
		{
			UpdateSound();
			(void)GameTick(0);
		}
	}

	/** The live buildings of kind @p kind of @p levelPlayer. */
	static std::vector<CBuilding*> BuildingsOfKind(CLevelPlayer* levelPlayer, i32 kind)
	{
		std::vector<CBuilding*> found;
		CLazyList* list = levelPlayer->GetBuildingList();
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			CBuilding* building = AsBuilding(entry);
			if (building && building->buildingKind == kind)
			{
				found.push_back(building);
			}
		}
		return found;
	}

	/** Building @p name of @p levelPlayer, made as the game makes objects and placed at cell (@p x, @p y). */
	static CBuilding* Build(CLevelPlayer* levelPlayer, const std::string& name, i32 x, i32 y)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
		CWorldObject* object = id == -1 ? nullptr : CreateObjectFromDefinition(id, levelPlayer, 1);
		CBuilding* building = AsBuilding(object);
		const i32 placed = building ? building->PlaceAtCell(x, y, 0, 64, 1) : 0;
		if (object)
		{
			object->Release();
		}
		return placed ? building : nullptr;
	}

	/** The first live object of @p levelPlayer that is a unit, not a building. */
	static CActive* FirstUnit(CLevelPlayer* levelPlayer)
	{
		CLazyList* list = *levelPlayer->GetUnitList();
		for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
		{
			if (IsOfClass(entry, eClassActive))
			{
				return static_cast<CActive*>(entry);
			}
		}
		return nullptr;
	}

	/** The research of @p race (or every race) called "...@p suffix", or -1. */
	static i32 FindResearch(i32 race, const char* suffix)
	{
		for (i32 n = 0; n < ParameterDatabase.GetResearchCount(); ++n)
		{
			const CResearchEntry* entry = ParameterDatabase.GetResearchEntry(n);
			const char* name = entry ? entry->GetName() : nullptr;
			const size_t length = name ? std::strlen(name) : 0;
			if (name && length >= std::strlen(suffix) &&
				std::strcmp(name + length - std::strlen(suffix), suffix) == 0 && entry->race == race)
			{
				return n;
			}
		}
		return -1;
	}

	/** The live objects of class @p classId (missiles, explosions) in the blocks around cell (@p x, @p y). */
	static i32 ObjectsAround(i32 x, i32 y, u32 classId)
	{
		i32 count = 0;
		for (i32 by = (y >> 2) - 3; by <= (y >> 2) + 3; ++by)
		{
			for (i32 bx = (x >> 2) - 3; bx <= (x >> 2) + 3; ++bx)
			{
				const CBlockObjectList* list = bx >= 0 && by >= 0 && bx < BlockGridSize && by < BlockGridSize
												   ? BlockObjectLists[by * BlockGridSize + bx]
												   : nullptr;
				for (i32 i = 0; list && i < list->count; ++i)
				{
					const CWorldObject* object = list->items[i];
					count += IsClassId(object ? object->GetTypeId() : 0, classId) &&
									 (object->flags & CWorldObject::eFlagAttached)
								 ? 1
								 : 0;
				}
			}
		}
		return count;
	}
};

TEST_F(ProgramServicesTest, StartUpInstallsEveryServiceAndTheCheckNamesAMissingOne)
{
	const std::vector<const char*> before = FindMissingProgramServices();
	EXPECT_EQ(before.size(), 40u) << "nothing is installed before the start-up";
	ASSERT_EQ(ProgramStartUp(), 1);
	const std::vector<const char*> missing = FindMissingProgramServices();
	for (const char* name : missing)
	{
		ADD_FAILURE() << name << " is not installed by the start-up";
	}
	EXPECT_EQ(ReportMissingProgramServices(), 0);
	ASSERT_NE(VideoPlayerHooks.networkGame, nullptr);
	EXPECT_EQ(VideoPlayerHooks.networkGame(), 0) << "the video player may open: no network game runs";

	// A service that something took away again is named by the check.
	WeatherStrikeLauncher = nullptr;
	ASSERT_EQ(FindMissingProgramServices().size(), 1u);
	EXPECT_STREQ(FindMissingProgramServices()[0], "WeatherStrikeLauncher");
	EXPECT_EQ(ReportMissingProgramServices(), 1);
	InstallProgramServices();
	EXPECT_TRUE(FindMissingProgramServices().empty());
}

/** One frame drawn while something loads: the loading dialog's state and what its listed window shows. */
struct SLoadingFrame
{
	int open;
	std::string text;
	i32 bar;
	i32 frozen;
	std::string shownText; ///< what the listed dialog's text control shows, "-" without the dialog
	i32 shownBar;          ///< its bar's position, -1 without it
};
std::vector<SLoadingFrame> LoadingFrames;

/** Writes down every frame the loading progress draws. */
void RecordLoadingFrames()
{
	LoadingFrames.clear();
	SetLoadProgressFrame(
		[]
		{
			SLoadingFrame frame{IsLoadingDialogOpen(), GetLoadingText(), GetLoadProgressBar(), FrozenView, "-", -1};
			for (CWindow* window : TopLevelWindows)
			{
				CDialog* dialog = dynamic_cast<CDialog*>(window);
				CControl* text = dialog ? dialog->GetControl(1387) : nullptr;
				CProgressBar* bar = dialog ? dynamic_cast<CProgressBar*>(dialog->GetControl(1388)) : nullptr;
				if (text && bar)
				{
					frame.shownText = text->GetWindowText() ? text->GetWindowText() : "";
					frame.shownBar = bar->position;
				}
			}
			LoadingFrames.push_back(frame);
		});
}

/** The interface's looks and the dialogs' runner, as the windowed program has them. */
void StartDialogs()
{
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	GuiScreenWidth = 640;
	GuiScreenHeight = 480;
	InstallInGameDialogs();
}

void StopDialogs()
{
	SetLoadProgressFrame(nullptr);
	RemoveInGameDialogs();
	(void)ShutdownWindowManager();
	SetFocusWindow(nullptr, 0);
	EmptyGuiTables();
	ReleaseTextureHoldList();
}

// Guards the fault where nothing filled the experience table: every unit fought without its experience bonuses.
TEST_F(ProgramServicesTest, StartUpFillsTheExperienceTableFromTheParameterFile)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	for (i32 value = 0; value < ExperienceValueCount; ++value)
	{
		EXPECT_EQ(ExperienceTable[0][value], 0) << "a recruit has no bonus " << value;
	}
	EXPECT_GT(ExperienceTable[8][0], 0) << "a veteran steps faster";
	EXPECT_GT(ExperienceTable[8][2], ExperienceTable[4][2]) << "and fires harder the more it has seen";
	EXPECT_GT(ExperienceTable[8][5], 0) << "and farther";
	std::fill(&ExperienceTable[0][0], &ExperienceTable[0][0] + ExperienceLevelCount * ExperienceValueCount, 0);
}

TEST_F(ProgramServicesTest, LevelLoadShowsTheLoadingDialog)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	StartDialogs();
	RecordLoadingFrames();
	const std::vector<SLoadingFrame>& frames = LoadingFrames;
	ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
	SetLoadProgressFrame(nullptr);
	ASSERT_FALSE(frames.empty()) << "the level's load drew frames of its progress";
	EXPECT_EQ(frames.front().open, 1) << "with the loading dialog open";
	EXPECT_EQ(IsLoadingDialogOpen(), 0) << "and closed it at the end";
	EXPECT_EQ(FrozenView, 0) << "the view runs again after the load";
	for (CWindow* window : TopLevelWindows)
	{
		const CDialog* dialog = dynamic_cast<CDialog*>(window);
		EXPECT_FALSE(dialog && const_cast<CDialog*>(dialog)->GetControl(1388)) << "the dialog went with the load";
	}
	// The land names its level, and the weighted stages move the bar on; the listed dialog shows both as they are,
	// over the frozen view.
	const std::string name = LevelTable[0] ? LevelTable[0]->name.Text() : "";
	ASSERT_FALSE(name.empty());
	EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const SLoadingFrame& f) { return f.shownText == name; }))
		<< "the dialog shows the level's name " << name;
	i32 highest = 0;
	for (const SLoadingFrame& frame : frames)
	{
		EXPECT_EQ(frame.shownText, frame.text);
		EXPECT_EQ(frame.shownBar, frame.bar);
		highest = std::max(highest, frame.shownBar);
	}
	for (std::size_t i = 1; i < frames.size(); ++i)
	{
		EXPECT_EQ(frames[i].frozen, 1) << "frame " << i << " is drawn over the frozen view";
	}
	EXPECT_GT(highest, 1) << "the bar moved past the name's step";
	EXPECT_GT(GetLoadStageWeight(2), 0.0f) << "the land's stages were weighted";
	StopDialogs();
}

// A campaign's start shows its script's translated title in the loading dialog and keeps it, not the level's name,
// while its first mission's level loads; the dialog is gone once the campaign runs.
TEST_F(ProgramServicesTest, CampaignStartShowsItsTitleInTheLoadingDialog)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	StartDialogs();
	RecordLoadingFrames();
	ASSERT_EQ(RunHeadlessCampaign("SampleCampaign", 1), 1);
	SetLoadProgressFrame(nullptr);
	ASSERT_GT(LoadingFrames.size(), 1u) << "the campaign's start and its level's load drew frames";
	for (std::size_t i = 0; i < LoadingFrames.size(); ++i)
	{
		const SLoadingFrame& frame = LoadingFrames[i];
		EXPECT_EQ(frame.open, 1) << "frame " << i;
		EXPECT_EQ(frame.shownText, "Sample campaign") << "frame " << i << " shows the campaign's title";
	}
	EXPECT_GT(LoadingFrames.back().shownBar, 1) << "the level's load moved the bar under the fixed title";
	EXPECT_EQ(IsLoadingDialogOpen(), 0) << "closed once the campaign runs";
	EXPECT_EQ(FrozenView, 0);
	StopDialogs();
}

TEST_F(ProgramServicesTest, ResearchCentreAdvancesResearchThatCompletesAndUnlocksAChassis)
{
	StartGame(1);
	CRecordingView view;
	SetControllerView(&view);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	CPlayer* player = local->player;
	// The sample base has no research centre and no power yet: the game's own object creation places a power plant
	// and a research centre beside the headquarters, and the level player gets money to pay for research.
	const std::vector<CBuilding*> quarters = BuildingsOfKind(local, 13);
	ASSERT_FALSE(quarters.empty());
	const i32 baseX = quarters[0]->position.x >> 8;
	const i32 baseY = quarters[0]->position.y >> 8;
	const std::string side = player->race == 1 ? "RIR_" : player->race == 2 ? "ED_" : "LC_";
	ASSERT_NE(Build(local, side + "PowerPlant", baseX, baseY + 8), nullptr);
	ASSERT_NE(Build(local, side + "ResearchCentre", baseX + 5, baseY + 8), nullptr);
	local->AddMoney(5000);
	RunTicks(2);
	const std::vector<CBuilding*> centres = BuildingsOfKind(local, 12);
	ASSERT_EQ(centres.size(), 1u);
	EXPECT_EQ(centres[0]->working, 1) << "the research centre draws power from the plant";
	EXPECT_EQ(player->workingBuildingCount, 1) << "and its owner counts it";

	// A research centre that stops and starts working is counted by its owner, and the research dialog hears of it.
	CBuilding* centre = centres[0];
	const i32 working = player->workingBuildingCount;
	if (centre->working)
	{
		centre->SetWorking(0);
		EXPECT_EQ(player->workingBuildingCount, working - 1);
	}
	centre->SetWorking(1);
	EXPECT_GE(player->workingBuildingCount, 1);
	EXPECT_GE(view.researchChanges, 1);

	// The side's armour research, started through the controller as the research dialog does it, unlocks the second
	// version of the tank chassis.
	const i32 armour = FindResearch(player->race, "Armour2");
	ASSERT_NE(armour, -1);
	ASSERT_FALSE(player->technology.IsResearchCompleted(armour));
	const i32 tank = ParameterDatabase.FindRecordIdByName((std::string(player->race == 1   ? "RIR"
																	   : player->race == 2 ? "ED"
																						   : "LC") +
														   "Tank")
															  .c_str());
	const i32 chassisBefore = tank == -1 ? -1 : player->technology.FindAvailableChassis(tank);
	ResearchTimeDivisor = 10;
	GameController->StartResearch(armour);
	const i32 doneBefore = local->statistics.words[CPlayerStatistics::eResearchDone];
	for (i32 i = 0; i < 4000 && !player->technology.IsResearchCompleted(armour); ++i)
	{
		RunTicks(1);
	}
	ASSERT_TRUE(player->technology.IsResearchCompleted(armour)) << "the research completed in a short game";
	EXPECT_EQ(local->statistics.words[CPlayerStatistics::eResearchDone], doneBefore + 1);
	ASSERT_FALSE(view.completed.empty()) << "the interface heard of the completed research";
	EXPECT_EQ(view.completed.back(), armour);
	if (tank != -1)
	{
		EXPECT_GT(player->technology.FindAvailableChassis(tank), chassisBefore) << "the armoured tank is unlocked";
	}
}

TEST_F(ProgramServicesTest, AnAttackOnTheLocalPlayerIsNotedAndHeard)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	// Sound as the program runs it, without the mixer thread: a played sample takes a channel.
	SoundOutputRate = 22050;
	SoundChannelLimit = 32;
	SoundRunning = 1;

	// A unit under attack: the controller's under-attack notice. (The sample tanks have no voice of their own.)
	CActive* unit = FirstUnit(local);
	ASSERT_NE(unit, nullptr) << "the local player starts with units";
	GameController->underAttack = 0;
	(void)unit->Hit(nullptr, unit->position, 0, 1, 0, nullptr, 1);
	EXPECT_EQ(GameController->underAttack, 1);
	EXPECT_EQ(GameController->underAttackTick, GameTickCounter);

	// A building under attack: its owner hears the side's announcement.
	const std::vector<CBuilding*> quarters = BuildingsOfKind(local, 13);
	ASSERT_FALSE(quarters.empty());
	const i32 channels = SoundChannelCount;
	// The sample data's announcement packs give no playable sample yet: entry 1 (a building under attack) of the local
	// player's pack is given a short silent one, so that the announcement can be seen to reach the sound output.
	CQuietTalkSample* sample = new CQuietTalkSample;
	CSoundPack* pack = new CSoundPack;
	pack->packs.assign(23, nullptr);
	CWavePack* wave = new CWavePack;
	wave->groupSizes[0] = 1;
	sample->AddRef();
	wave->entries = {{sample, 100}};
	pack->packs[1] = wave;
	if (local->talkPack)
	{
		local->talkPack->Release();
	}
	local->talkPack = pack;
	(void)quarters[0]->Hit(nullptr, quarters[0]->position, 0, 1, 0, nullptr, 1);
	EXPECT_GT(SoundChannelCount, channels) << "the announcement plays";
	for (i32 i = SoundChannelCount - 1; i >= 0; --i)
	{
		EndChannel(i);
	}
	SoundRunning = 0;
	SoundOutputRate = 0;
	sample->Release();
}

TEST_F(ProgramServicesTest, AllianceChangesOfTheLocalPlayerShowTheirMessage)
{
	StartGame(1);
	const i32 local = GameController->GetLocalPlayer()->playerNumber;
	i32 other = -1;
	for (i32 n = 0; n < MaxPlayers && other == -1; ++n)
	{
		other = n != local && PlayerTable[n] ? n : -1;
	}
	ASSERT_NE(other, -1) << "the sample level has a second player";
	// Without the interface's message window the messages go to standard error.
	const auto messagesOf = [&](i32 kind, i32 first, i32 second, i32 accept, i32 sender)
	{
		testing::internal::CaptureStderr();
		EXPECT_EQ(CPlayer::ExecuteAllianceCommand(kind, static_cast<u8>(first), static_cast<u8>(second),
												  static_cast<u8>(accept), sender),
				  1);
		return testing::internal::GetCapturedStderr();
	};
	// The other player turns against the local player, then to neutral: the local player is told each time. The
	// local player's own change needs no message.
	EXPECT_NE(messagesOf(285, other, local, 0, other).find("is now your enemy"), std::string::npos);
	EXPECT_NE(PlayerTable[other]->enemyMask & PlayerTable[local]->ownBit, 0);
	EXPECT_NE(messagesOf(286, other, local, 0, other).find("is now neutral to you"), std::string::npos);
	EXPECT_EQ(messagesOf(285, local, other, 0, local), "");
	// Changes between two other players are not the local player's business.
	i32 third = -1;
	for (i32 n = 0; n < MaxPlayers && third == -1; ++n)
	{
		third = n != local && n != other && PlayerTable[n] ? n : -1;
	}
	if (third != -1)
	{
		EXPECT_EQ(messagesOf(285, other, third, 0, other), "");
	}
}

TEST_F(ProgramServicesTest, TheLowerLayersReachTheControllerOfTheLocalView)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	EXPECT_EQ(GetLocalLevelPlayer(), local) << "the drawing and the scripts see the controller's local player";

	// A mission's console text becomes the console line of its level.
	const i32 slot = FindLevelSlot(local->GetLevelMap());
	ASSERT_GE(slot, 0);
	ASSERT_NE(MissionConsoleHooks.text, nullptr);
	MissionConsoleHooks.text(local->GetLevelMap(), CCountedString("Hold the bridge"));
	EXPECT_STREQ(GameController->consoleLines[slot].Text(), "Hold the bridge");

	// The network game asks the running controller for the pause it holds.
	EXPECT_EQ(GetNetControllerCalls().IsRunning(), 1);
	EXPECT_EQ(GetNetControllerCalls().NetworkPauser(), -1);
	GameController->networkPauser = 3;
	EXPECT_EQ(GetNetControllerCalls().NetworkPauser(), 3);
	GameController->networkPauser = -1;

	// A level player that goes is forgotten by the controller that shows it, and by its order markers.
	ASSERT_NE(ControllerNotices.levelPlayerGone, nullptr);
	ControllerNotices.levelPlayerGone(local);
	EXPECT_EQ(GameController->GetLocalPlayer(), nullptr);
	EXPECT_EQ(GameController->orderMarkers.GetLocalPlayer(), nullptr);
	GameController->SetLocalPlayer(local);
	EXPECT_EQ(GameController->GetLocalPlayer(), local);

	// Without a controller nobody is local and no game runs.
	CGameController* controller = GameController;
	GameController = nullptr;
	EXPECT_EQ(GetLocalLevelPlayer(), nullptr);
	EXPECT_EQ(GetNetControllerCalls().IsRunning(), 0);
	EXPECT_EQ(GetNetControllerCalls().CheckContentRequest(), 1);
	GameController = controller;
}

TEST_F(ProgramServicesTest, TheSpeedKeysStepTheGameSpeed)
{
	StartGame(1);
	SetTickRate(20);
	const struct
	{
		i32 key;
		u32 rate;
	} steps[] = {{155, 25}, {155, 30}, {156, 25}, {157, 20}, {156, 15}, {157, 20}};
	for (const auto& step : steps)
	{
		GameController->ExecuteKeyCommand(step.key, 1);
		EXPECT_EQ(GetTickRate(), step.rate) << "key " << step.key;
	}
	SetTickRate(48);
	GameController->ExecuteKeyCommand(155, 1);
	EXPECT_EQ(GetTickRate(), 50u) << "50 is the fastest";
	SetTickRate(20);
}

TEST_F(ProgramServicesTest, DeliveriesOfTheLocalPlayerPlayTheirVideos)
{
	StartGame(1);
	CPlayer* player = GameController->GetLocalPlayer()->player;
	ASSERT_NE(player, nullptr);
	ASSERT_NE(player->GetDeliveryVideoName(0), nullptr) << "the sample data names delivery videos for every side";
	static std::vector<std::string> played;
	played.clear();
	CGameController::VideoPlayerHook = [](const char* name)
	{
		played.emplace_back(name);
		return 1;
	};
	i32 id = -1;
	for (const char* name : {"ED_Freighter", "RIR_Freighter", "LC_Freighter"})
	{
		id = id == -1 ? ParameterDatabase.FindRecordIdByName(name) : id;
	}
	ASSERT_NE(id, -1);
	// The game links every class in; this program keeps the resource aircraft's class by naming it.
	ASSERT_EQ(CDockingAircraft::classRegistration.classId, static_cast<u32>(eClassDockingAircraft));
	CWorldObject* freighter = CreateObjectFromDefinition(id, GameController->GetLocalPlayer(), 1);
	ASSERT_NE(freighter, nullptr);
	// The sample freighter asks for a video every 10 deliveries: the first at the fifth.
	for (i32 delivery = 1; delivery <= 15; ++delivery)
	{
		player->AircraftUnloaded(freighter);
		EXPECT_EQ(played.size(), delivery < 5 ? 0u : (delivery < 15 ? 1u : 2u)) << "delivery " << delivery;
	}
	freighter->Release();
	ASSERT_EQ(played.size(), 2u);
	EXPECT_EQ(played[0], player->GetDeliveryVideoName(0));
	EXPECT_EQ(played[1], player->GetDeliveryVideoName(1));
}

TEST_F(ProgramServicesTest, TheRouteGraphFollowsTeleportLinks)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	CLevelMap* level = LevelTable[0];
	ASSERT_NE(level, nullptr);
	const i32 x = (level->x0 + level->x1) / 2;
	const i32 y = (level->y0 + level->y1) / 2;
	CBuilding* from = Build(local, "SampleTeleport", x - 12, y);
	CBuilding* to = Build(local, "SampleTeleport", x + 12, y);
	ASSERT_NE(from, nullptr);
	ASSERT_NE(to, nullptr);
	from->SetTeleportDestination(to);
	from->SetWorking(1);
	const auto linkOf = [](CBuilding* building, i32 index, i32& cx, i32& cy, i32& cl)
	{
		cx = building->position.x / 256;
		cy = building->position.y / 256;
		cl = 0;
		return EnumerateCellLinks(index, cx, cy, cl);
	};
	i32 cx = 0, cy = 0, cl = 0;
	ASSERT_EQ(linkOf(from, 0, cx, cy, cl), 0x100u) << "the teleport's destination";
	EXPECT_EQ(cx, to->position.x / 256);
	EXPECT_EQ(cy, to->position.y / 256);
	EXPECT_EQ(cl, 0);
	ASSERT_EQ(linkOf(to, 1, cx, cy, cl), 0x100u) << "the destination lists the working teleport that leads to it";
	EXPECT_EQ(cx, from->position.x / 256);
	EXPECT_EQ(linkOf(to, 0, cx, cy, cl), 0xFFFFu) << "the destination itself leads nowhere";
	EXPECT_EQ(linkOf(to, 2, cx, cy, cl), 0xFFFFu);
	cx = x;
	cy = y + 20;
	cl = 0;
	EXPECT_EQ(EnumerateCellLinks(0, cx, cy, cl), 0xFFFFu) << "a cell without a teleport";
}

TEST_F(ProgramServicesTest, ASelectedMinerShowsItsHarvestPointAndDeliveryBuilding)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	CLevelMap* level = LevelTable[0];
	ASSERT_NE(level, nullptr);
	static const char* const prefixes[] = {"RIR_", "ED_", "LC_"};
	const std::string prefix = prefixes[std::clamp(local->player->race, 1, 3) - 1];
	const i32 x = (level->x0 + level->x1) / 2;
	const i32 y = (level->y0 + level->y1) / 2;
	CBuilding* refinery = Build(local, prefix + "Refinery", x + 10, y);
	ASSERT_NE(refinery, nullptr);
	const i32 minerId = ParameterDatabase.FindRecordIdByName((prefix + "Miner").c_str());
	CWorldObject* object = minerId == -1 ? nullptr : CreateObjectFromDefinition(minerId, local, 1);
	ASSERT_TRUE(IsOfClass(object, eClassMiner));
	CMiner* miner = static_cast<CMiner*>(object);
	i32 placed = 0;
	for (i32 step = 4; step < 40 && !placed; ++step)
	{
		placed = miner->PlaceAtCell(x, y + step, 0, 0, 1);
	}
	object->Release();
	ASSERT_EQ(placed, 1) << "a free cell for the miner";
	ASSERT_EQ(miner->AssignDeliveryBuilding(refinery), 1);
	// A field of the level for its harvest point.
	i32 fieldX = -1;
	i32 fieldY = -1;
	for (i32 cy = level->y0; cy < level->y1 && fieldX < 0; ++cy)
	{
		for (i32 cx = level->x0; cx < level->x1 && fieldX < 0; ++cx)
		{
			fieldX = ResourceLayer[CellIndex(cx, cy)] ? cx : -1;
			fieldY = cy;
		}
	}
	ASSERT_GE(fieldX, 0) << "the sample level has resource fields";
	miner->SetHarvestPoint(fieldX, fieldY, 0);
	ASSERT_EQ(GameController->SelectOnlyAndRefresh(miner), 1);
	RunTicks(1);

	i32 cellX = 0, cellY = 0, cellLevel = 0;
	miner->GetDeliveryBuildingCell(cellX, cellY, cellLevel);
	EXPECT_EQ(COrderMarkers::GetCellMarker(cellX, cellY, cellLevel), 10) << "the delivery building";
	EXPECT_EQ(COrderMarkers::GetCellMarker(fieldX, fieldY, 0), 31) << "the harvest point";
	// The field is mined out: the display drops its marker at a periodic refresh.
	const u8 resources = ResourceLayer[CellIndex(fieldX, fieldY)];
	ResourceLayer[CellIndex(fieldX, fieldY)] = 0;
	RunTicks(16);
	EXPECT_EQ(COrderMarkers::GetCellMarker(fieldX, fieldY, 0), 0);
	ResourceLayer[CellIndex(fieldX, fieldY)] = resources;
}

TEST_F(ProgramServicesTest, APlatoonThePlayerFormsBecomesTheSelection)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	std::vector<CWorldObject*> units;
	CLazyList* list = *local->GetUnitList();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		if (IsOfClass(entry, eClassActive) && !IsOfClass(entry, eClassPlatoon) && units.size() < 2)
		{
			units.push_back(entry);
		}
	}
	ASSERT_EQ(units.size(), 2u) << "the local player starts with two units";
	ASSERT_EQ(GameController->SelectOnly(units[0], 0), 1);
	ASSERT_EQ(GameController->AddToSelection(units[1], 0), 1);

	// The form-platoon button's order, as the panel gives it: the platoon is formed on the next tick and selected.
	CCommand* order = new CCommand(277);
	GameController->IssueCommand(order);
	order->Release();
	RunTicks(1);
	CLazyList* selection = *GameController->GetSelection();
	i32 index = 0;
	CWorldObject* selected = NextLiveObject(selection, index);
	ASSERT_NE(selected, nullptr);
	EXPECT_TRUE(IsOfClass(selected, eClassPlatoon)) << "the new platoon is the selection";
	++index;
	EXPECT_EQ(NextLiveObject(selection, index), nullptr) << "and nothing else";
	EXPECT_EQ(selected->GetLevelPlayer(), local);
}

// Guards the world's call into the selection: without it a converted unit would still lead the selection and take the
// player's orders.
TEST_F(ProgramServicesTest, ASelectedUnitThatChangesOwnerMovesBehindTheOwnOnes)
{
	StartGame(1);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	std::vector<CActive*> units;
	CLazyList* list = *local->GetUnitList();
	for (i32 i = 0; CWorldObject* entry = NextLiveObject(list, i); ++i)
	{
		if (IsOfClass(entry, eClassActive) && !IsOfClass(entry, eClassPlatoon) && units.size() < 2)
		{
			units.push_back(static_cast<CActive*>(entry));
		}
	}
	ASSERT_EQ(units.size(), 2u) << "the local player starts with two units";
	CLevelPlayer* foreign = nullptr;
	for (i32 n = 0; n < MaxPlayers && !foreign; ++n)
	{
		if (n != local->playerNumber && PlayerTable[n])
		{
			foreign = PlayerTable[n]->GetLevelPlayer(local->GetLevelIndex());
		}
	}
	ASSERT_NE(foreign, nullptr) << "the sample level has a second player";
	ASSERT_EQ(GameController->SelectOnly(units[0], 0), 1);
	ASSERT_EQ(GameController->AddToSelection(units[1], 0), 1);

	units[0]->ChangeOwner(foreign);
	CLazyList* selection = *GameController->GetSelection();
	i32 index = 0;
	EXPECT_EQ(NextLiveObject(selection, index), units[1]) << "the own unit leads the selection";
	++index;
	EXPECT_EQ(NextLiveObject(selection, index), units[0]) << "the converted one follows";
}

// Guards the shortcuts' view of the keyboard: without it a modifier held in the input poll's state would go unseen, so
// a shortcut bound with Ctrl would never act and one bound without a modifier would act under Ctrl too.
TEST_F(ProgramServicesTest, ShortcutsSeeTheModifiersTheInputPollHolds)
{
	ASSERT_EQ(ProgramStartUp(), 1);
	// Two in-game shortcuts that act on a press and check the modifier.
	std::vector<i32> records;
	for (i32 i = 0; i < ShortcutCount && records.size() < 2; ++i)
	{
		const i32 flags = ShortcutTable[i].flags;
		if ((flags & eShortcutInGame) && (flags & eShortcutOnPress) && !(flags & eShortcutAnyModifier))
		{
			records.push_back(i);
		}
	}
	ASSERT_EQ(records.size(), 2u);
	const CKeyBinding saved[2] = {KeyBindings[records[0]], KeyBindings[records[1]]};
	KeyBindings[records[0]] = CKeyBinding{1, 0x22, 0x1D}; // Ctrl + G
	KeyBindings[records[1]] = CKeyBinding{1, 0x23, 0};    // H alone
	std::memset(KeyboardState, 0, sizeof KeyboardState);
	EXPECT_EQ(ShortcutMatchesKey(records[0], 0x22, eShortcutInGame, 0), 0) << "Ctrl is up";
	EXPECT_EQ(ShortcutMatchesKey(records[1], 0x23, eShortcutInGame, 0), 1);
	KeyboardState[0x1D] = 0x80; // as the input poll records a held left Ctrl
	EXPECT_EQ(GetPressedModifierKey(), 0x1D);
	EXPECT_EQ(ShortcutMatchesKey(records[0], 0x22, eShortcutInGame, 0), 1);
	EXPECT_EQ(ShortcutMatchesKey(records[1], 0x23, eShortcutInGame, 0), 0) << "a modifier is down";
	std::memset(KeyboardState, 0, sizeof KeyboardState);
	KeyBindings[records[0]] = saved[0];
	KeyBindings[records[1]] = saved[1];
}

TEST_F(ProgramServicesTest, AStormStrikesTheLevel)
{
	StartGame(1);
	CLevelMap* level = LevelTable[0];
	ASSERT_NE(level, nullptr);
	const i32 x = (level->x0 + level->x1) / 2;
	const i32 y = (level->y0 + level->y1) / 2;
	const i32 before = ObjectsAround(x, y, eClassExplosion);
	level->LightningStrike(x, y, 10);
	EXPECT_GT(ObjectsAround(x, y, eClassExplosion), before) << "the lightning bursts at the struck cell";
	EXPECT_EQ(ObjectsAround(x, y, eClassMissile), 0) << "and leaves no missile standing there";

	// The storm's lightning strikes over its area once the first burst has gone, and no strike stays.
	RunTicks(60);
	const i32 calm = ObjectsAround(x, y, eClassExplosion);
	(void)level->Storm(x, y, 4, 1, 400, 1, 5, 10, 10);
	i32 most = 0;
	for (i32 i = 0; i < 300; ++i)
	{
		RunTicks(1);
		most = std::max(most, ObjectsAround(x, y, eClassExplosion));
	}
	EXPECT_GT(most, calm) << "the storm's lightning struck";
	RunTicks(60);
	EXPECT_EQ(ObjectsAround(x, y, eClassMissile), 0) << "missiles left by the storm";
}

// The sound side answers nothing the world goes on by: the objects' sound requests are only read, the voices are
// only heard. What sound does change is this machine's own music course in its game controller (a track that plays
// is not followed by the next one until its stream ends): the controller is not shared with the peers, and its
// music words are the only bytes of the saved state that may differ.
TEST_F(ProgramServicesTest, AGameRunsTheSameWithSoundAndWithout)
{
	// The sound hears the local player's base from a camera over its first unit; the sound pass only reads.
	ASSERT_EQ(ProgramStartUp(), 1);
	u64 shared[2] = {};
	u64 whole[2] = {};
	i32 musicLists[2] = {};
	for (i32 sound = 0; sound < 2; ++sound)
	{
		ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
		ASSERT_NE(GameController, nullptr);
		CActive* unit = FirstUnit(GameController->GetLocalPlayer());
		ASSERT_NE(unit, nullptr);
		CCamera camera;
		camera.X = static_cast<float>(unit->position.x) / 256.0f;
		camera.Y = static_cast<float>(unit->position.y) / 256.0f;
		ListenFromCamera(&camera);
		SoundOutputRate = sound ? 22050 : 0;
		SoundChannelLimit = 32;
		SoundRunning = sound;
		RunTicks(400);
		shared[sound] = HashSharedState();
		// The music course: which track of which list came last and when the next check is.
		CMusicController& music = GameController->music;
		musicLists[sound] = music.currentList;
		music.currentIndex = 0;
		music.currentList = 0;
		std::fill(std::begin(music.lastIndex), std::end(music.lastIndex), 0);
		music.repeatCount = 0;
		music.checkCountdown = 0;
		whole[sound] = HashSessionState();
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
		{
			EndChannel(i);
		}
		SoundRunning = 0;
		SoundOutputRate = 0;
		ListenFromCamera(nullptr);
	}
	EXPECT_NE(shared[0], 0u);
	EXPECT_EQ(shared[0], shared[1]) << "the state the peers share";
	EXPECT_EQ(whole[0], whole[1]) << "the saved state but for the music course";
	EXPECT_NE(musicLists[0], 0) << "the music controller chose tracks in both runs";
	EXPECT_NE(musicLists[1], 0);
}

TEST(EarListenerTest, FollowsTheCameraOfTheCurrentView)
{
	CCamera camera;
	camera.X = 40.0f;
	camera.Y = 30.0f;
	camera.Height = 6.0f;
	camera.Layer = 1;
	camera.HeadingMatrix[0] = 1.0f; // heading 0
	camera.HeadingMatrix[1] = 0.0f;
	ListenFromCamera(&camera);
	EXPECT_EQ(EarListener.valid, 1);
	EXPECT_EQ(EarListener.tunnels, 1);
	EXPECT_FLOAT_EQ(EarListener.x, 40.0f);
	EXPECT_FLOAT_EQ(EarListener.y, 30.0f);
	EXPECT_FLOAT_EQ(EarListener.z, 6.0f);
	// The camera at heading 0 looks along +y: its right ear lies toward -x.
	float left = 0;
	float right = 0;
	GetEarGains(37.0f, 30.0f, 6.0f, &left, &right);
	EXPECT_GT(right, left);
	ListenFromCamera(nullptr);
	EXPECT_EQ(EarListener.valid, 0);
	EarListener = CEarListener{};
}
} // namespace

namespace
{
/** The scripted units of the game, in id order. */
std::vector<CMapObject*> ScriptedUnits()
{
	std::vector<CMapObject*> units;
	for (u32 n = 0; n < NextObjectId; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		if (object && object->GetLevelPlayer() && IsOfClass(object, eClassScriptedUnit))
		{
			units.push_back(object);
		}
	}
	return units;
}

/** Objects of player @p number on the map. */
size_t ObjectsOf(i32 number)
{
	size_t count = 0;
	for (u32 n = 0; n < NextObjectId; ++n)
	{
		CMapObject* object = FindObjectById(static_cast<i32>(n));
		CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		count += owner && owner->playerNumber == number ? 1 : 0;
	}
	return count;
}

/**
 * Sets @p victim's money to 0, the mining quantum for every player to a million and makes a unit for @p victim; then
 * searches for an enemy from its own unit (the owner word 12 bytes before its variables) for ever, counting turns.
 */
std::string HostileText(u32 victim)
{
	const std::string player = std::to_string(victim);
	return "variables 16\n"
		   "state s\n"
		   "code\n"
		   "s:    0x1900 0\n"
		   "      0x1900 imm32 " +
		   player +
		   "\n"
		   "      host 475                    ; SetMoney\n"
		   "      0x1900 imm32 1000000\n"
		   "      host 868                    ; SetMiningQuantum\n"
		   "      0x1900 0\n"
		   "      0x1900 20\n"
		   "      0x1900 20\n"
		   "      0x1900 imm32 " +
		   player +
		   "\n"
		   "      host 424                    ; CreateDefaultUnit\n"
		   "      0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "loop: 0x900 dword [ecx+8]\n"
		   "      0x1900 0\n"
		   "      0x1900 edx\n"
		   "      host 29                     ; FindNearestEnemyTarget\n"
		   "      0x1600 ecx, [esp+4]\n"
		   "      0x1600 edx, [ecx-12]\n"
		   "      0x1400 loop\n";
}
} // namespace

TEST_F(ProgramServicesTest, AHostileUnitScriptIsRefusedWhatItsOwnerMayNotDoAndStoppedAtItsCost)
{
	// The rights check and the host calls' costs that the start-up installs, on a unit of the sample game.
	StartGame(1);
	const std::vector<CMapObject*> units = ScriptedUnits();
	ASSERT_GE(units.size(), 2u) << "the sample game has scripted units";
	CMapObject* own = units[0];
	const i32 ownNumber = own->GetLevelPlayer()->playerNumber;
	CLevelPlayer* victim = nullptr;
	for (i32 n = 0; n < MaxPlayers && !victim; ++n)
	{
		CLevelPlayer* levelPlayer = PlayerTable[n] ? PlayerTable[n]->GetLevelPlayer(0) : nullptr;
		victim = n != ownNumber ? levelPlayer : nullptr;
	}
	ASSERT_NE(victim, nullptr);
	const u32 victimHandle = GetScriptPlayerHandle(victim);
	ASSERT_NE(victimHandle, 0u);

	CScriptClass* hostile = new CScriptClass;
	SScriptAsmHeader header;
	std::string error;
	ASSERT_TRUE(AssembleScript(HostileText(victimHandle), *hostile, header, error)) << error;
	hostile->raw.CopyFrom(*hostile);
	ASSERT_TRUE(RelocateScriptImage(*hostile));
	// Two instances of the same script on two units of the same player search alike.
	std::vector<CScriptInstance*> instances;
	for (CMapObject* unit : units)
	{
		if (unit->GetLevelPlayer()->playerNumber == ownNumber && instances.size() < 2)
		{
			instances.push_back(CreateScriptInstance(hostile, unit));
			ASSERT_NE(instances.back(), nullptr);
		}
	}

	WorldSemaphore.acquire();
	victim->SetMoney(700);
	const i32 quantum = ResourceUnitsPerLoad;
	const size_t victimObjects = ObjectsOf(victim->playerNumber);
	BeginScriptTick();
	for (CScriptInstance* instance : instances)
	{
		TickScriptInstance(instance);
	}
	EXPECT_EQ(victim->money, 700);
	EXPECT_EQ(ResourceUnitsPerLoad, quantum);
	EXPECT_EQ(ObjectsOf(victim->playerNumber), victimObjects);
	// A turn: the increment, two pushes, the call and its gate, the search's cost beyond the call, two loads, the
	// jump. The three refused calls before the loop cost no more than a creation and two questions.
	const i64 turn = 8 + ScriptHostCallCost[eScriptHostCostSearch] - 1;
	const i64 prologue = 12 + ScriptHostCallCost[eScriptHostCostCreation] + 2 * ScriptHostCallCost[eScriptHostCostCall];
	for (CScriptInstance* instance : instances)
	{
		const i64 turns = instance->Variables()[2];
		EXPECT_EQ(instance->GetCountdown(), ScriptStoppedCountdown) << "stopped for good";
		EXPECT_LE(turns * turn, ScriptCallBudget);
		EXPECT_GT(turns * turn, ScriptCallBudget - prologue - turn);
		EXPECT_EQ(turns, static_cast<i64>(instances[0]->Variables()[2])) << "counted, not timed";
	}
	WorldSemaphore.release();
	// The game goes on.
	WorldSemaphore.acquire();
	(void)GameTick(0);
	WorldSemaphore.release();
	for (CScriptInstance* instance : instances)
	{
		DestroyScriptInstance(instance);
		FreeScriptInstance(instance);
	}
	ReleaseScriptClass(hostile);
}
