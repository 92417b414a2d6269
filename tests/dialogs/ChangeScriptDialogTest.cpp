// The change-script dialog over the sample mission's units: the scripts that fit the selection, the preselected
// script when every selected unit runs it, an order only for another script, and nothing for a foreign selection.
#include "dialogs/ChangeScriptDialog.h"

#include "SampleDialogsFixture.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "controller/GameController.h"
#include "dialogs/InGameDialogs.h"
#include "engine/model/Model.h"
#include "game/CustomGamePlayers.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/WindowManager.h"
#include "gui/controls/ListBox.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "units/ScriptedUnit.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Two more unit scripts for the sample's armed ground tanks. */
const GUID ScoutGuid = {0x1E2D3C4B, 0x5A69, 0x4788, {0x90, 0, 0, 0, 0, 0, 0, 1}};
const GUID GuardGuid = {0x1E2D3C4B, 0x5A69, 0x4788, {0x90, 0, 0, 0, 0, 0, 0, 2}};

std::string ArmedGroundScript(const char* name)
{
	return std::string("name \"") + name +
		   "\"\nkind 2\nvariables 8\nstate idle\ncode\nidle:  0x1600 eax, 1000\n       0x1B00 4\n";
}

bool Same(const GUID& a, const GUID& b)
{
	return std::memcmp(&a, &b, sizeof a) == 0;
}

class ChangeScriptDialogTest : public CSampleDialogsFixture
{
protected:
	void AddData(CDataSet& data) override
	{
		AddScriptSample(data, "Scripts\\Units\\Scout.eco", ScoutGuid, ArmedGroundScript("Scout").c_str());
		AddScriptSample(data, "Scripts\\Units\\Guard.eco", GuardGuid, ArmedGroundScript("Guard").c_str());
	}

	void SetUp() override
	{
		CSampleDialogsFixture::SetUp();
		ASSERT_EQ(LoadParameterFile(), 1);
		// The sample's units run their scripts: the script runtime binds their host calls.
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		MakeCustomGamePlayers();
		ASSERT_EQ(RunHeadlessLevel("Sample", 1), 1);
		ASSERT_NE(GameController, nullptr);
		for (u32 id = 0; id < NextObjectId; ++id)
		{
			CMapObject* object = FindObjectById(static_cast<i32>(id));
			if (object && IsOfClass(object, eClassScriptedUnit))
			{
				units.push_back(object);
			}
		}
	}
	void TearDown() override
	{
		if (dialog)
		{
			(void)dialog->Close(-1);
			dialog->Release();
		}
		CSampleDialogsFixture::TearDown();
		for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
		{
			SetScriptHostFunction(index, nullptr);
		}
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		ReleaseAllModels();
		ParameterDatabase.Clear();
	}

	/** The units of player @p player. */
	std::vector<CMapObject*> UnitsOf(i32 player)
	{
		std::vector<CMapObject*> out;
		for (CMapObject* unit : units)
		{
			if (unit->GetLevelPlayer() == PlayerTable[player]->GetLevelPlayer(0))
			{
				out.push_back(unit);
			}
		}
		return out;
	}

	void Select(const std::vector<CMapObject*>& objects)
	{
		CLazyList** selection = GameController->GetSelection();
		while (*selection && (*selection)->Count() > 0)
		{
			RemoveFromLazyList(*selection, (**selection)[0]);
		}
		for (CMapObject* object : objects)
		{
			AddToLazyList(*selection, object);
		}
	}

	CChangeScriptDialog* Open()
	{
		dialog = new CChangeScriptDialog;
		EXPECT_EQ(dialog->Open(), 1);
		return dialog;
	}

	/** One game tick on this thread: the orders given since the last reach the units. */
	static void Tick()
	{
		WorldSemaphore.acquire();
		(void)GameTick(0);
		(void)StartStopGameThread(0);
		WorldSemaphore.release();
	}

	static GUID ScriptOf(CMapObject* unit)
	{
		GUID guid = {};
		static_cast<CScriptedUnit*>(unit)->GetUnitScriptGuid(guid);
		return guid;
	}

	/** The list's entry of @p guid, or -1. */
	i32 EntryOf(const GUID& guid)
	{
		for (size_t i = 0; i < dialog->scriptGuids.size(); ++i)
		{
			if (Same(dialog->scriptGuids[i], guid))
			{
				return static_cast<i32>(i);
			}
		}
		return -1;
	}

	CListBox* List() { return dynamic_cast<CListBox*>(dialog->GetControl(eIdScriptList)); }

	std::vector<CMapObject*> units;
	CChangeScriptDialog* dialog = nullptr;
};
} // namespace

TEST_F(ChangeScriptDialogTest, UnitsRunningOneScriptHaveItPreselectedAndAnotherIsOrdered)
{
	const std::vector<CMapObject*> own = UnitsOf(0);
	ASSERT_GE(own.size(), 2u) << "the sample mission gives the first player tanks";
	Select({own[0], own[1]});
	// The armed tanks run the sample's unit script: the visible scripts of armed ground units are offered (the two
	// here and the sample's own), the one they run preselected.
	Open();
	EXPECT_EQ(dialog->GetDialogKind(), 23);
	EXPECT_EQ(TextOf(dialog, eIdScriptCaption), "Choose the units' script:");
	ASSERT_EQ(List()->Count(), 3);
	ASSERT_GE(dialog->currentScript, 0);
	EXPECT_NE(dialog->currentScript, EntryOf(ScoutGuid));
	EXPECT_NE(dialog->currentScript, EntryOf(GuardGuid));
	EXPECT_EQ(List()->selection, dialog->currentScript);
	// Choosing the scout script orders it for the selection; the next tick gives it to both tanks.
	(void)List()->SetCurSel(EntryOf(ScoutGuid));
	(void)Send(dialog, DialogButton, 1);
	EXPECT_EQ(GameController->scriptChangeFlag, 1u);
	Tick();
	EXPECT_TRUE(Same(ScriptOf(own[0]), ScoutGuid));
	EXPECT_TRUE(Same(ScriptOf(own[1]), ScoutGuid));
	dialog->Release();
	dialog = nullptr;

	// Now the script they share is preselected, and OK on it issues nothing.
	GameController->scriptChangeFlag = 0;
	Open();
	ASSERT_GE(dialog->currentScript, 0);
	EXPECT_EQ(dialog->currentScript, EntryOf(ScoutGuid));
	EXPECT_EQ(List()->selection, dialog->currentScript);
	(void)Send(dialog, DialogButton, 1);
	EXPECT_EQ(GameController->scriptChangeFlag, 0u);
	dialog->Release();
	dialog = nullptr;

	// Units running different scripts: nothing preselected; one of them alone is the single form.
	Select({own[0]});
	Open();
	EXPECT_EQ(TextOf(dialog, eIdScriptCaption), "Choose the unit's script:");
	(void)List()->SetCurSel(EntryOf(GuardGuid));
	(void)Send(dialog, DialogButton, 1);
	Tick();
	dialog->Release();
	dialog = nullptr;
	Select({own[0], own[1]});
	Open();
	EXPECT_EQ(dialog->currentScript, -2);
	EXPECT_EQ(List()->selection, -1);
}

TEST_F(ChangeScriptDialogTest, AForeignSelectionListsNothing)
{
	const std::vector<CMapObject*> foreign = UnitsOf(1);
	ASSERT_FALSE(foreign.empty());
	Select({foreign[0]});
	Open();
	EXPECT_EQ(List()->Count(), 0) << "another player's units get no scripts";
	(void)Send(dialog, DialogButton, 1);
	EXPECT_EQ(GameController->scriptChangeFlag, 0u);
}

TEST_F(ChangeScriptDialogTest, KeysOpenTheChangeScriptAndSaveDialogsAsTheControllersDialog)
{
	InstallInGameDialogs();
	auto openedBy = [](i32 command) -> i32
	{
		GameController->ExecuteKeyCommand(command, 1);
		CDialog* open = GameController->openDialog;
		if (!open || !open->IsOpen())
		{
			return 0;
		}
		const i32 kind = open->GetDialogKind();
		(void)open->Close(-1);
		// A sliding dialog goes once it has slid out.
		for (i32 frame = 0; frame < 8 && open->IsOpen(); ++frame)
		{
			(void)BroadcastTimer(0);
		}
		return kind;
	};
	// The change of script needs an own unit or platoon first in the selection.
	Select({});
	EXPECT_EQ(openedBy(124), 0);
	Select({UnitsOf(1)[0]});
	EXPECT_EQ(openedBy(124), 0);
	Select({UnitsOf(0)[0]});
	EXPECT_EQ(openedBy(124), 23);
	EXPECT_EQ(openedBy(135), 22);
	EXPECT_EQ(openedBy(136), 22);
	// A dialog that is open and shown keeps the key from opening another.
	GameController->ExecuteKeyCommand(135, 1);
	CDialog* save = GameController->openDialog;
	ASSERT_NE(save, nullptr);
	GameController->ExecuteKeyCommand(124, 1);
	EXPECT_EQ(GameController->openDialog, save);
	(void)save->Close(-1);
	RemoveInGameDialogs();
}
