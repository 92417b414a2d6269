// The front end of the game program on the whole sample data set: the main screen from the program's dialog resource,
// driven by pushed clicks through the interface's input handler, reaches the map editor and a side's campaign; the
// six campaigns and tutorials that the main screen names play with their side as the player, and their first
// mission's goal wins it.
#include "app/Campaign.h"
#include "app/GameStart.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "databuilder/SampleData.h"
#include "editor/LevelObjectText.h"
#include "engine/model/Model.h"
#include "engine/texture/Texture.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "level/LevelMap.h"
#include "platform/Resources.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ModelLoader.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"
#include "world/Position.h"
#include "world/RecordLayout.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class FrontEndStartsTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		// The objects take their models from the sample data, as after the program's start-up.
		ModelLoader = &LoadModel;
		// Mission files read their objects' lines as the start-up has them.
		InstallObjectLineHooks();
		ASSERT_EQ(LoadParameterFile(), 1);
		// Orders reach the units through the command kinds, as the program's start-up fills them.
		InitCommandKindTable();
		// Campaign scripts bind their host calls through the host-function table.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InstallCampaignController();
		TearDownSession();
		GameMode = eModeFrontEnd;
		shell = std::make_unique<CInterfaceShell>();
		InstallInterfaceHooks(nullptr);
		InstallFrontEndStarts();
		(void)InitInterface(640, 480, "Interface", 0);
		SetInterfaceMode(eInterfaceFrontEnd, 1);
	}

	void TearDown() override
	{
		(void)StartStopGameThread(0);
		SetInterfaceMode(eInterfaceNone, 0);
		shell.reset();
		FrontEndHooks = SFrontEndHooks();
		InterfaceStartDefaultMusic = nullptr;
		SetCampaignHooks(CCampaignHooks());
		for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
		{
			SetScriptHostFunction(index, nullptr);
		}
		TearDownSession();
		GameMode = eModeStartUp;
		ResetGameClock();
		(void)ShutdownWindowManager();
		ReleaseTextureHoldList();
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		ParameterDatabase.Clear();
		ClearModelCache();
		CFileSystemFixture::TearDown();
	}

	/** The window that holds the current screen's buttons. */
	static CDialog* ScreenButtons()
	{
		return Interface.frontEndDialog ? Interface.frontEndDialog : Interface.frontEndScreen;
	}

	static u32 ScreenCode() { return (InterfaceFlags >> eFlagScreenCodeShift) & 0xFF; }

	/** A left click on button @p id of the current screen through the interface's input, then one frame inside
	 * the world semaphore; the game thread that a start began is stopped before it ticks. */
	static void ClickButton(i32 id)
	{
		CDialog* screen = ScreenButtons();
		ASSERT_NE(screen, nullptr);
		CControl* button = screen->GetControl(id);
		ASSERT_NE(button, nullptr) << "screen " << std::hex << ScreenCode() << " has no button " << id;
		DrawAllWindows();
		CInputPoint point{(button->rect.left + button->rect.right) / 2, (button->rect.top + button->rect.bottom) / 2,
						  0};
		PointerX = point.x * 8;
		PointerY = point.y * 8;
		for (u32 code : {InputButtonDown, InputButtonUp, InputClick})
		{
			(void)HandleInterfaceInput(code, &point, 0);
		}
		WorldSemaphore.acquire();
		UpdateInterfaceFrame(++frame);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
	}

	std::unique_ptr<CInterfaceShell> shell;
	static inline u32 frame = 0;
};

TEST_F(FrontEndStartsTest, TheMainScreenReachesTheEditorAndASidesCampaign)
{
	ASSERT_EQ(InterfaceMode, eInterfaceFrontEnd);
	EXPECT_EQ(ScreenCode(), 0u);
	ASSERT_NE(Interface.frontEndDialog, nullptr) << "the main screen's buttons come from its dialog resource";
	for (i32 id : {0x21, 0x41, 0x61, 0xA1, 0x81, 0xA4, 263, 0x99, 266})
	{
		EXPECT_NE(Interface.frontEndDialog->GetControl(id), nullptr) << id;
	}

	ClickButton(263);
	EXPECT_EQ(GameMode, eModeEditor);
	EXPECT_EQ(InterfaceMode, eModeEditor) << "the editor opens its game screen";
	EXPECT_NE(Interface.topBar, nullptr);
	EXPECT_EQ(Interface.frontEndDialog, nullptr);

	// Back to the front end as the game menu's end does it: the editor leaves no screen code behind.
	SetGameMode(eModeFrontEnd);
	SetInterfaceMode(eInterfaceFrontEnd, 1);
	EXPECT_EQ(ScreenCode(), 0u);
	// The side's profile page first (its handler is not installed here: Enter goes on without a profile).
	ClickButton(0x21);
	EXPECT_EQ(ScreenCode(), 0x21u);
	ClickButton(0x02);
	EXPECT_EQ(ScreenCode(), 0x22u);
	ClickButton(257);
	EXPECT_EQ(GameMode, eModeCampaign) << "the first side's campaign starts";
	EXPECT_EQ(InterfaceMode, eModeCampaign);
	EXPECT_EQ(Interface.frontEndScreen, nullptr);
}

TEST_F(FrontEndStartsTest, ACampaignThatDoesNotStartReturnsToTheMainScreen)
{
	// A campaign whose script does not load.
	CCampaignHooks hooks = GetCampaignHooks();
	hooks.load = [](const char*) { return 0; };
	SetCampaignHooks(hooks);
	ClickButton(0x41);
	ClickButton(0x02);
	ASSERT_EQ(ScreenCode(), 0x42u);
	ClickButton(258);
	EXPECT_EQ(GameMode, eModeFrontEnd);
	EXPECT_EQ(InterfaceMode, eInterfaceFrontEnd);
	EXPECT_EQ(ScreenCode(), 0u);
	EXPECT_NE(Interface.frontEndDialog, nullptr);
	// A screen's Back button keeps the group: the main screen of the side's group.
	ClickButton(0x61);
	ClickButton(0x00);
	EXPECT_EQ(ScreenCode(), 0x60u);
	ASSERT_NE(Interface.frontEndDialog, nullptr);
	EXPECT_NE(Interface.frontEndDialog->GetControl(263), nullptr) << "the group's main screen is the main screen";
}
/** Starts the side's campaign or tutorial @p name as the main screen does and runs @p ticks of its first mission: a
 * campaign first offers the choice of its first mission, for 100 ticks, and then starts it itself (on the 101st). */
int RunSideGame(const std::string& name, u32 ticks)
{
	const bool choice = name.find("\\Campaign") != std::string::npos;
	return RunHeadlessCampaign(name.c_str(), ticks + (choice ? 101 : 0));
}

/** The six campaign names of the main screen's string, in order: the sides' campaigns, then their tutorials. */
std::vector<std::string> CampaignNames()
{
	std::string names;
	EXPECT_EQ(LoadResourceString(6407, &names), 1);
	std::vector<std::string> pieces;
	std::stringstream stream(names);
	for (std::string piece; std::getline(stream, piece, ';');)
	{
		pieces.push_back(piece);
	}
	return pieces;
}

/** The moving units of player @p number on the level in slot 0, as a player finds them: by their ids, each live unit
 * asked for its owner. */
i32 CountUnits(i32 number)
{
	i32 count = 0;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		CActive* active = dynamic_cast<CActive*>(FindObjectById(static_cast<i32>(id)));
		const CLevelPlayer* owner = active ? active->GetLevelPlayer() : nullptr;
		if (IsOfClass(active, eClassMovingUnit) && owner && owner->playerNumber == number &&
			owner->levelMap == LevelTable[0])
		{
			++count;
		}
	}
	return count;
}

/** The ids of the objects that stand on @p level (its block lists hold them). */
std::vector<i32> IdsOnLevel(const CLevelMap* level)
{
	std::vector<i32> ids;
	for (u32 id = 0; id < NextObjectId; ++id)
	{
		const CMapObject* object = FindObjectById(static_cast<i32>(id));
		if (object && FindLevelAt(object->position.x >> 8, object->position.y >> 8) == level)
		{
			ids.push_back(static_cast<i32>(id));
		}
	}
	return ids;
}

/** What the sides' campaigns and tutorials play: the side's race and its player. */
struct SSideGame
{
	const char* side;
	i32 race;
	i32 player;
};
/** 1 when @p list (or null) holds @p object. */
bool Holds(const CLazyList* list, const CWorldObject* object)
{
	for (i32 i = 0; list && i < list->count; ++i)
	{
		if (list->items[i] == object)
		{
			return true;
		}
	}
	return false;
}

const SSideGame SideGames[] = {{"RIR", 1, 0}, {"ED", 2, 1}, {"LC", 3, 2}};
constexpr i32 Raiders = 3;

/** The first moving unit of player @p number on the level in slot 0, or null. */
CWorldObject* FirstUnitOf(i32 number)
{
	for (i32 id : IdsOnLevel(LevelTable[0]))
	{
		CMapObject* object = FindObjectById(id);
		const CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		if (owner && owner->playerNumber == number && IsOfClass(object, eClassMovingUnit))
		{
			return object;
		}
	}
	return nullptr;
}

/** Runs @p ticks game ticks (fewer when the game leaves for the front end), as the headless runner does. */
void RunTicks(i32 ticks)
{
	WorldSemaphore.acquire();
	for (i32 tick = 0; tick < ticks && GameMode < eModeFrontEnd; ++tick)
	{
		(void)GameTick(0);
		(void)StartStopGameThread(0);
	}
	WorldSemaphore.release();
}

TEST_F(FrontEndStartsTest, EverySidesCampaignAndTutorialPlaysWithThatSideAsThePlayer)
{
	// The briefings are read in the player's language.
	const bool ownTable = !GetTranslationTable();
	if (ownTable)
	{
		CreateTranslationTable();
	}
	ASSERT_EQ(LoadLanguageFile(), 1);
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	for (size_t index = 0; index < names.size(); ++index)
	{
		SCOPED_TRACE(names[index]);
		const SSideGame& game = SideGames[index % 3];
		const bool tutorial = index >= 3;
		EXPECT_EQ(names[index], std::string(game.side) + (tutorial ? "\\Tutorial" : "\\Campaign") + game.side);
		ASSERT_EQ(RunSideGame(names[index], 12), 1);
		EXPECT_EQ(GameMode, eModeCampaign);
		ASSERT_NE(Campaign.instance, nullptr);
		ASSERT_EQ(Campaign.missions.size(), tutorial ? 4u : 5u) << "the missions and the base";
		const char* const first = tutorial ? "LessonMove" : "Raiders";
		EXPECT_EQ(std::string(Campaign.missions[0].script.Text()), std::string(game.side) + "\\" + first + game.side);
		EXPECT_EQ(std::string(Campaign.missions[0].level.Text()), "CampaignField");
		EXPECT_EQ(Campaign.currentMission, 0);
		EXPECT_NE(LevelTable[1], nullptr) << "the base waits beside the mission";

		ASSERT_NE(GameController, nullptr) << "the campaign hands the side's player to the game screen";
		const CLevelPlayer* local = GameController->GetLocalPlayer();
		ASSERT_NE(local, nullptr);
		ASSERT_NE(local->player, nullptr);
		EXPECT_EQ(local->player->race, game.race);
		EXPECT_EQ(local->playerNumber, game.player);
		EXPECT_EQ(local->levelMap, LevelTable[0]);
		// The side's player and the raiders (and the base's owners); only the side's player is local.
		ASSERT_NE(PlayerTable[game.player], nullptr);
		ASSERT_NE(PlayerTable[Raiders], nullptr);
		for (const CPlayer* player : PlayerTable)
		{
			EXPECT_EQ(player && player->localFlag, player == PlayerTable[game.player]);
		}
		EXPECT_EQ(CountUnits(game.player), tutorial ? 2 : 5) << "the mission gives the side its tanks (and a repairer)";
		EXPECT_EQ(CountUnits(Raiders), tutorial ? 0 : 2);

		CMissionScript* mission = GetSlotMissionScript(0);
		ASSERT_NE(mission, nullptr);
		ASSERT_NE(mission->instance, nullptr) << "the side's mission script loads";
		ASSERT_NE(mission->Goal(0), nullptr);
		EXPECT_EQ(mission->Goal(0)->enabled, 1);
		EXPECT_EQ(mission->Goal(0)->state, 0);
		EXPECT_FALSE(mission->Goal(0)->text.IsEmpty()) << "the goal has its translated text";
		ASSERT_EQ(mission->briefings.size(), 1u);
		const std::string briefing = mission->briefings[0].Text();
		EXPECT_EQ(briefing.find("translate"), std::string::npos) << briefing;
		if (tutorial)
		{
			// The first lesson names the keys and buttons it teaches.
			for (const char* key : {"arrow keys", "Page Up", "Left-click a tank", "left-click the ground"})
			{
				EXPECT_NE(briefing.find(key), std::string::npos) << key;
			}
		}
		TearDownSession();
	}
	if (ownTable)
	{
		DestroyTranslationTable();
	}
}

TEST_F(FrontEndStartsTest, DestroyingTheRaidersWinsTheSidesFirstMission)
{
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	for (size_t index = 0; index < 3; ++index)
	{
		SCOPED_TRACE(names[index]);
		const SSideGame& game = SideGames[index];
		ASSERT_EQ(RunSideGame(names[index], 30), 1);
		CMissionScript* mission = GetSlotMissionScript(0);
		ASSERT_NE(mission, nullptr);
		EXPECT_EQ(mission->Goal(0)->state, 0) << "the raiders are still there after 30 ticks";
		ASSERT_EQ(CountUnits(Raiders), 2);

		// The raiders go; the mission sees it at its next look (every ten ticks). A campaign lets go of the mission in
		// the tick after the one that ends it: the test holds it.
		const std::vector<i32> firstLevelIds = IdsOnLevel(LevelTable[0]);
		ASSERT_FALSE(firstLevelIds.empty());
		// One of the side's units is selected: the controller must let go of it with its level.
		CWorldObject* selected = FirstUnitOf(game.player);
		ASSERT_NE(selected, nullptr);
		ASSERT_NE(GameController, nullptr);
		selected->AddRef();
		(void)GameController->SelectOnly(selected, 0);
		ASSERT_TRUE(Holds(*GameController->GetSelection(), selected));
		mission->AddRef();
		const CLevelMap* field = LevelTable[0];
		WorldSemaphore.acquire();
		KillInArea(LevelTable[0], 1u << Raiders, field->x0 + 32, field->y0 + 32, 0, 48);
		WorldSemaphore.release();
		for (i32 tick = 0; tick < 20 && mission->Goal(0)->state == 0; ++tick)
		{
			RunTicks(1);
		}
		EXPECT_EQ(mission->Goal(0)->state, 1) << "the goal is marked done";
		EXPECT_EQ(mission->missionResult, 1) << "victory";
		// The mission is won in the level's step of a tick; the campaign's step of the next tick ends it.
		EXPECT_EQ(GetSlotMissionScript(0), mission) << "the won mission runs until the next tick";
		RunTicks(1);
		EXPECT_NE(GetSlotMissionScript(0), mission) << "a campaign ends the mission in the next tick";
		(void)mission->Release();
		RunTicks(3);

		// The campaign goes on with its second mission, the convoy, on a new field, the side's player in charge.
		EXPECT_EQ(Campaign.lastResult, 1);
		EXPECT_EQ(Campaign.currentMission, 1);
		EXPECT_EQ(Campaign.levelMissions[0], 1);
		ASSERT_NE(GameController, nullptr);
		const CLevelPlayer* local = GameController->GetLocalPlayer();
		ASSERT_NE(local, nullptr);
		EXPECT_EQ(local->playerNumber, game.player);
		EXPECT_EQ(local->levelMap, LevelTable[0]);
		// The won level's objects went with it; the next mission's level has units of its own.
		for (i32 id : firstLevelIds)
		{
			EXPECT_EQ(GetObjectIdEntry(id), nullptr) << id;
		}
		EXPECT_EQ(CountUnits(game.player), 3) << "the convoy";
		EXPECT_EQ(CountUnits(Raiders), 1) << "the raider in wait";
		// The controller forgot the won level: nothing of it in a selection, and no player of the table is left
		// without a level (the won level's players without the keep flag went with it).
		for (CLazyList* list : GameController->selectionLists)
		{
			EXPECT_FALSE(Holds(list, selected));
		}
		EXPECT_EQ(selected->flags & CWorldObject::eFlagAttached, 0u);
		for (const CPlayer* player : PlayerTable)
		{
			if (player)
			{
				bool onALevel = false;
				for (const CLevelPlayer* levelPlayer : player->levelPlayers)
				{
					onALevel = onALevel || levelPlayer;
				}
				EXPECT_TRUE(onALevel || player->keepFlag) << "player " << player->number;
			}
		}
		(void)selected->Release();
		TearDownSession();
	}
}

/** The placed buildings of player @p number on the level in slot 0 whose definition is @p recordId. */
std::vector<CBuilding*> PlacedBuildingsOf(i32 number, i32 recordId)
{
	std::vector<CBuilding*> found;
	for (i32 id : IdsOnLevel(LevelTable[0]))
	{
		CBuilding* building = AsBuilding(FindObjectById(id));
		const CLevelPlayer* owner = building ? building->GetLevelPlayer() : nullptr;
		if (building && owner && owner->playerNumber == number && building->definitionId == recordId &&
			(building->flags & CWorldObject::eFlagOnGrid))
		{
			found.push_back(building);
		}
	}
	return found;
}

/** Wins the missions of the campaign before mission @p mission the way a mission script does (result 1, then the
 * pending end), each handed over to the next by the campaign. */
void WinMissionsUpTo(i32 mission)
{
	while (Campaign.currentMission < mission && GameMode == eModeCampaign)
	{
		CMissionScript* script = GetSlotMissionScript(0);
		ASSERT_NE(script, nullptr);
		const i32 before = Campaign.currentMission;
		WorldSemaphore.acquire();
		script->missionResult = 1;
		EndCampaignMission();
		WorldSemaphore.release();
		RunTicks(3);
		ASSERT_EQ(Campaign.currentMission, before + 1);
	}
}

TEST_F(FrontEndStartsTest, TheOutpostIsWonByTheBuilderRaisingItsPowerPlant)
{
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	constexpr i32 Outpost = 2;
	constexpr i32 Demonstration = 300;
	for (size_t index = 0; index < 3; ++index)
	{
		SCOPED_TRACE(names[index]);
		const SSideGame& game = SideGames[index];
		ASSERT_EQ(RunSideGame(names[index], 12), 1);
		WinMissionsUpTo(Outpost);
		ASSERT_EQ(Campaign.currentMission, Outpost);
		EXPECT_EQ(std::string(Campaign.missions[Outpost].script.Text()),
				  std::string(game.side) + "\\Outpost" + game.side);
		CMissionScript* mission = GetSlotMissionScript(0);
		ASSERT_NE(mission, nullptr);
		ASSERT_NE(mission->instance, nullptr);
		RunTicks(1);
		const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
		ASSERT_NE(local, nullptr);
		EXPECT_EQ(local->playerNumber, game.player);
		EXPECT_EQ(local->money, 1000) << "the mission pays for the plant";
		CMapObject* builder = nullptr;
		for (i32 id : IdsOnLevel(LevelTable[0]))
		{
			CMapObject* object = FindObjectById(id);
			const CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
			builder = IsOfClass(object, eClassBuilder) && owner == local ? object : builder;
		}
		ASSERT_NE(builder, nullptr) << "the mission gives the side a builder";
		const i32 plant = ParameterDatabase.FindRecordIdByName((std::string(game.side) + "_PowerPlant").c_str());
		ASSERT_GE(plant, 0);
		EXPECT_TRUE(PlacedBuildingsOf(game.player, plant).empty());

		// Nobody plays: the mission has its builder raise the plant at the outpost. The goal stays open while only the
		// construction site stands, and is met once the plant stands.
		mission->AddRef();
		bool siteSeen = false;
		i32 played = 13;
		for (; played < 3000 && mission->Goal(0)->state == 0; ++played)
		{
			for (i32 id : IdsOnLevel(LevelTable[0]))
			{
				CBuilding* building = AsBuilding(FindObjectById(id));
				siteSeen =
					siteSeen || (building && building->GetLevelPlayer() == local && building->IsUnderConstruction() &&
								 PlacedBuildingsOf(game.player, plant).empty());
			}
			RunTicks(1);
		}
		EXPECT_GT(played, Demonstration) << "the goal waits for the player until the demonstration";
		// Side LC's buildings come without a construction site (its lifters bring them): its builder sets the plant
		// down at once, without price or build time.
		const bool raised = game.race != 3;
		EXPECT_EQ(siteSeen, raised) << "a construction site stood before the plant";
		ASSERT_EQ(mission->Goal(0)->state, 1) << "the plant stands after " << played << " ticks";
		EXPECT_EQ(mission->missionResult, 1) << "victory";
		const std::vector<CBuilding*> plants = PlacedBuildingsOf(game.player, plant);
		ASSERT_EQ(plants.size(), 1u);
		const CLevelMap* field = LevelTable[0];
		EXPECT_LE(std::abs((plants[0]->position.x >> 8) - (field->x0 + 24)), 2);
		EXPECT_LE(std::abs((plants[0]->position.y >> 8) - (field->y0 + 40)), 2);
		EXPECT_EQ(local->money < 1000, raised) << "the raised plant was paid";
		(void)mission->Release();

		// The campaign hands over to the last mission, the crossing, with the side's player in charge.
		RunTicks(3);
		EXPECT_EQ(Campaign.lastResult, 1);
		EXPECT_EQ(Campaign.currentMission, Outpost + 1);
		ASSERT_NE(GameController, nullptr);
		ASSERT_NE(GameController->GetLocalPlayer(), nullptr);
		EXPECT_EQ(GameController->GetLocalPlayer()->playerNumber, game.player);
		EXPECT_EQ(CountUnits(game.player), 4) << "the tanks at the crossing";
		TearDownSession();
	}
}

TEST_F(FrontEndStartsTest, ThePlayersOwnBuildOrderWinsTheOutpostBeforeTheDemonstration)
{
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	const SSideGame& game = SideGames[1];
	ASSERT_EQ(RunSideGame(names[1], 12), 1);
	WinMissionsUpTo(2);
	RunTicks(1);
	CMissionScript* mission = GetSlotMissionScript(0);
	ASSERT_NE(mission, nullptr);
	mission->AddRef();
	const CLevelMap* field = LevelTable[0];
	ASSERT_NE(field, nullptr);
	CWorldObject* builder = nullptr;
	for (i32 id : IdsOnLevel(field))
	{
		CMapObject* object = FindObjectById(id);
		const CLevelPlayer* owner = object ? object->GetLevelPlayer() : nullptr;
		builder = IsOfClass(object, eClassBuilder) && owner && owner->playerNumber == game.player ? object : builder;
	}
	ASSERT_NE(builder, nullptr);
	const i32 plant = ParameterDatabase.FindRecordIdByName("ED_PowerPlant");
	ASSERT_GE(plant, 0);
	// The player selects the builder and places the power plant west of the outpost, as the placement's click
	// issues it: build (28) at the cell, facing the first direction.
	ASSERT_NE(GameController, nullptr);
	WorldSemaphore.acquire();
	(void)GameController->SelectOnlyAndRefresh(builder);
	CCommand* order = new CCommand(28);
	order->cellX = static_cast<u8>(field->x0 + 20);
	order->cellY = static_cast<u8>(field->y0 + 44);
	order->cellLayer = 0;
	order->cell2X = 0;
	order->definitionId1 = plant;
	GameController->IssueCommand(order);
	order->Release();
	WorldSemaphore.release();
	i32 played = 0;
	for (; played < 300 && mission->Goal(0)->state == 0; ++played)
	{
		RunTicks(1);
	}
	EXPECT_EQ(mission->Goal(0)->state, 1) << "the plant stands";
	EXPECT_LT(played, 280) << "before the mission would show it";
	const std::vector<CBuilding*> plants = PlacedBuildingsOf(game.player, plant);
	ASSERT_EQ(plants.size(), 1u);
	EXPECT_LE(std::abs((plants[0]->position.x >> 8) - (field->x0 + 20)), 1) << "where the player placed it";
	EXPECT_LE(std::abs((plants[0]->position.y >> 8) - (field->y0 + 44)), 1);
	(void)mission->Release();
	RunTicks(3);
	EXPECT_EQ(Campaign.currentMission, 3) << "the crossing";
	TearDownSession();
}

TEST_F(FrontEndStartsTest, TheLCPlayersConstructionOrderIsPaidDeliveredByAirAndWinsTheOutpost)
{
	// Guards a human LC player's construction orders being taken and dropped: the plant the player places with the
	// build tab's placement and a click on the land is paid, brought down by a lifter and wins the mission.
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	const SSideGame& game = SideGames[2];
	ASSERT_EQ(RunSideGame(names[2], 12), 1);
	WinMissionsUpTo(2);
	// The player's units look around before the player places anything: no placement is taken on hidden land.
	RunTicks(20);
	CMissionScript* mission = GetSlotMissionScript(0);
	ASSERT_NE(mission, nullptr);
	mission->AddRef();
	const CLevelMap* field = LevelTable[0];
	ASSERT_NE(field, nullptr);
	ASSERT_NE(GameController, nullptr);
	CLevelPlayer* local = GameController->GetLocalPlayer();
	ASSERT_NE(local, nullptr);
	ASSERT_EQ(local->playerNumber, game.player);
	CPlayer* player = local->player;
	ASSERT_NE(player, nullptr);
	ASSERT_EQ(player->race, 3);
	const i32 plant = ParameterDatabase.FindRecordIdByName("LC_PowerPlant");
	ASSERT_GE(plant, 0);
	const CParameterRecord* record = GetDefinitionRecord(plant);
	ASSERT_NE(record, nullptr);
	const i32 price = record->GetWord(4);
	EXPECT_GT(price, 0);
	ASSERT_GE(local->money, price);
	const i32 moneyBefore = local->money;

	// The placement as the build tab starts it, the pointer over the land west of the outpost, and a click there.
	const i32 x = field->x0 + 20;
	const i32 y = field->y0 + 44;
	CPosition at{};
	at.x = static_cast<u16>(x * 256 + 128);
	at.y = static_cast<u16>(y * 256 + 128);
	at.z = 0;
	WorldSemaphore.acquire();
	GameController->BeginConstructionPlacement(plant);
	EXPECT_EQ(GameController->pendingCommandKind, 292);
	GameController->mouseView.object = nullptr;
	(void)GameController->OnMouseMove(at, 0);
	EXPECT_EQ(GameController->placementAllowed, 1u) << "the plant fits on the open land";
	(void)GameController->OnLeftDown(at, 0);
	(void)GameController->OnLeftUp(at, 0);
	EXPECT_EQ(GameController->inputMode, 0) << "the click ended the placement";
	WorldSemaphore.release();

	RunTicks(1);
	ASSERT_EQ(player->waitingOrders.count + player->deliveringOrders.count, 1) << "the order was taken";
	bool liftersSeen = false;
	bool paidSeen = false;
	i32 played = 0;
	for (; played < 300 && mission->Goal(0)->state == 0; ++played)
	{
		paidSeen = paidSeen || local->money == moneyBefore - price;
		for (i32 id : IdsOnLevel(field))
		{
			CMapObject* object = FindObjectById(id);
			liftersSeen = liftersSeen || (IsOfClass(object, eClassLinkedAircraft) && object->GetLevelPlayer() == local);
		}
		RunTicks(1);
	}
	EXPECT_TRUE(paidSeen) << "the order was paid";
	EXPECT_TRUE(liftersSeen) << "a lifter brought the plant";
	EXPECT_EQ(mission->Goal(0)->state, 1) << "the plant stands";
	EXPECT_LT(played, 260) << "before the mission would show it";
	const std::vector<CBuilding*> plants = PlacedBuildingsOf(game.player, plant);
	ASSERT_EQ(plants.size(), 1u);
	EXPECT_LE(std::abs((plants[0]->position.x >> 8) - x), 1) << "where the player placed it";
	EXPECT_LE(std::abs((plants[0]->position.y >> 8) - y), 1);
	EXPECT_EQ(player->waitingOrders.count, 0);
	(void)mission->Release();
	RunTicks(3);
	EXPECT_EQ(Campaign.currentMission, 3) << "the crossing";
	TearDownSession();
}

TEST_F(FrontEndStartsTest, ATutorialsFirstLessonIsMetByThePlayersOwnMoveOrder)
{
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	const SSideGame& game = SideGames[1];
	ASSERT_EQ(RunSideGame(names[4], 12), 1);
	CMissionScript* mission = GetSlotMissionScript(0);
	ASSERT_NE(mission, nullptr);
	mission->AddRef();
	const CLevelMap* field = LevelTable[0];
	ASSERT_NE(field, nullptr);
	// The player selects a tank and orders it to the open ground by the northern hill, as a click on the minimap
	// does; long before the lesson would show it, the goal is met and the next lesson begins.
	CWorldObject* tank = FirstUnitOf(game.player);
	ASSERT_NE(tank, nullptr);
	ASSERT_NE(GameController, nullptr);
	WorldSemaphore.acquire();
	(void)GameController->SelectOnlyAndRefresh(tank);
	CPosition place{};
	place.x = (field->x0 + 18) << 8;
	place.y = (field->y0 + 30) << 8;
	EXPECT_EQ(GameController->OnMinimapOrder(place, 0), 1) << "the selection offers a move";
	WorldSemaphore.release();
	i32 played = 12;
	for (; played < 300 && mission->Goal(0)->state == 0; ++played)
	{
		RunTicks(1);
	}
	EXPECT_EQ(mission->Goal(0)->state, 1) << "the tank reached the place";
	EXPECT_LT(played, 290) << "before the lesson shows it, at 300 ticks";
	(void)mission->Release();
	RunTicks(2);
	EXPECT_EQ(Campaign.currentMission, 1) << "the second lesson";
	TearDownSession();
}
TEST_F(FrontEndStartsTest, AMissionLostStartsAgain)
{
	const std::vector<std::string> names = CampaignNames();
	ASSERT_EQ(names.size(), 6u);
	const SSideGame& game = SideGames[2];
	ASSERT_EQ(RunSideGame(names[2], 30), 1);
	CMissionScript* mission = GetSlotMissionScript(0);
	ASSERT_NE(mission, nullptr);
	ASSERT_EQ(CountUnits(game.player), 5) << "four tanks and the repairer";
	mission->AddRef();
	const CLevelMap* field = LevelTable[0];
	WorldSemaphore.acquire();
	KillInArea(LevelTable[0], 1u << game.player, field->x0 + 32, field->y0 + 32, 0, 48);
	WorldSemaphore.release();
	for (i32 tick = 0; tick < 20 && mission->Goal(0)->state == 0; ++tick)
	{
		RunTicks(1);
	}
	EXPECT_EQ(mission->Goal(0)->state, 2) << "the goal failed";
	EXPECT_EQ(mission->missionResult, 0) << "defeat";
	(void)mission->Release();
	RunTicks(3);
	EXPECT_EQ(Campaign.lastResult, 0);
	EXPECT_EQ(Campaign.currentMission, 0) << "the same mission again";
	EXPECT_EQ(Campaign.levelMissions[0], 0);
	ASSERT_NE(GetSlotMissionScript(0), nullptr);
	EXPECT_NE(GetSlotMissionScript(0), mission);
	EXPECT_EQ(CountUnits(game.player), 5) << "with fresh tanks and a fresh repairer";
	EXPECT_EQ(CountUnits(Raiders), 2);
	TearDownSession();
}
} // namespace
