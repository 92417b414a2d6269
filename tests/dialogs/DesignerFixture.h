/** @file
 * The designer over the sample data: the interface set's GUI on a 640 x 480 game screen, the sample parameter
 * database, one player of a chosen side on level 0 with its technology, and a game controller bound to it.
 */
#pragma once

#include "app/ProgramServices.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "controller/GameController.h"
#include "databuilder/ModelSamples.h"
#include "databuilder/ParameterFile.h"
#include "databuilder/SampleData.h"
#include "dialogs/FullScreenDialog.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/UnitDesignList.h"
#include "gui/controls/Button.h"
#include "interface/InterfaceFixture.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <string>

class CDesignerFixture : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		{
			// The sample models and default unit scripts, so that units can be made from designs.
			CDataSet data(DataRoot());
			AddModelSamples(data);
			AddScriptSamples(data);
			data.WriteArchives();
		}
		BuildDefault();
		ResetRecordLayouts();
		ParameterDatabase.Clear();
		const std::vector<u8> bytes = EncodeParameterFile(BuildSampleParameters());
		CBuffer buffer;
		buffer.Set(bytes);
		CMemoryStream stream(&buffer.data, &buffer.size, CStream::eModeRead);
		ASSERT_EQ(LoadParameterStream(ParameterDatabase, stream, "ORVALE.par"), 1);
		level = LoadLevel(0, 0, 0);
		BeforeGameScreen();
		ASSERT_EQ(OpenGameScreen(640, 480), 1);
	}

	void TearDown() override
	{
		CloseDesigner();
		if (levelPlayer)
		{
			levelPlayer->SetGameController(nullptr);
		}
		LevelPlayerListener = savedListener;
		if (GameController == controller)
		{
			GameController = nullptr;
		}
		delete controller;
		controller = nullptr;
		if (player)
		{
			PlayerTable[0] = nullptr;
			delete player;
			player = nullptr;
		}
		for (CUnitDesignArray& store : PredefinedDesigns)
		{
			store.SetSize(0, -1, 1);
		}
		// A unit made from a design ran its script; the previews loaded the sample meshes into the model cache.
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		ClearModelCache();
		ParameterDatabase.Clear();
		ResetRecordLayouts();
		CInterfaceFixture::TearDown();
	}

	/** Runs before the game screen opens (a drawing test makes its window and context here). */
	virtual void BeforeGameScreen() {}

	/** Player 0 of @p race on level 0, the local player of a new game controller. */
	void MakePlayer(i32 race)
	{
		player = new CPlayer;
		ASSERT_EQ(player->Setup(1, race, 1, 1, "P"), 1);
		player->technologyRefresh = 0;
		PlayerTable[0] = player;
		player->AddLevel(level, 1);
		levelPlayer = player->GetLevelPlayer(0);
		ASSERT_NE(levelPlayer, nullptr);
		levelPlayer->money = 5000;
		controller = new CGameController;
		controller->localPlayer = levelPlayer;
		GameController = controller;
		// The player's notices reach the controller, and through it the open designer, as in the program.
		levelPlayer->SetGameController(controller);
		InstallProgramServices();
	}

	/** Opens the designer in @p mode through the controller's hook. */
	CConstructorDialog* Open(i32 mode, CWorldObject* building = nullptr)
	{
		InstallConstructorDialog();
		designer = OpenConstructorDialog(mode, building);
		return designer;
	}

	void CloseDesigner()
	{
		if (designer && designer->IsOpen())
		{
			(void)designer->Close(-1);
		}
		designer = nullptr;
	}

	/** Presses control @p id as a click would report it. */
	void Press(i32 id) { (void)designer->SendMessage(0, id, 0); }

	/** The index of record @p name among the current choices, or -1. */
	i32 ChoiceOf(const std::string& name) const
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name.c_str());
		for (size_t i = 0; i < designer->choiceIds.size(); ++i)
		{
			if (designer->choiceIds[i] == id)
			{
				return static_cast<i32>(i);
			}
		}
		return -1;
	}

	/** Clicks the choice button that shows record @p name; false when no button shows it. */
	bool ClickChoice(const std::string& name)
	{
		const i32 button = designer->GetChoiceButtonIndex(ChoiceOf(name));
		if (button < 0)
		{
			return false;
		}
		Press(eIdConstructorFirstChoice + button);
		return true;
	}

	/** Selects the radio of slot code @p code; false when there is none. */
	bool SelectSlot(i32 code)
	{
		for (size_t i = 0; i < designer->slotCodes.size(); ++i)
		{
			if (designer->slotCodes[i] == code)
			{
				Press(eIdConstructorFirstRadio + static_cast<i32>(i));
				return true;
			}
		}
		return false;
	}

	/** The orders queued for the level player run, as the next tick runs them. */
	void RunQueuedOrders() { (void)levelPlayer->Tick(0); }

	static i32 Id(const std::string& name) { return ParameterDatabase.FindRecordIdByName(name.c_str()); }

	std::string Text(i32 id) const
	{
		char text[256] = "";
		(void)designer->GetControlText(id, text, sizeof(text));
		return text;
	}

	CLevelMap* level = nullptr;
	CPlayer* player = nullptr;
	CLevelPlayer* levelPlayer = nullptr;
	CGameController* controller = nullptr;
	/** The listener of the level players before the test installed the program's. */
	CLevelPlayerListener* savedListener = LevelPlayerListener;
	CConstructorDialog* designer = nullptr;
};
