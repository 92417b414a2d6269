// The camera host functions of the campaign, player and mission scripts over recorded views and the engine's
// cameras, and the player's money shipped to orbit.
#include "HostApiFixture.h"
#include "app/Campaign.h"
#include "app/Session.h"
#include "controller/GameController.h"
#include "engine/view/View.h"
#include "engine/view/ViewLevelCameras.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/LevelCameras.h"
#include "scriptapi/MissionScript.h"
#include "scriptapi/ScriptRuntimeStart.h"

#include <string>
#include <vector>

namespace
{
/** Views over the engine's cameras that record what they are asked; the level slots of @p open may be shown. */
class CRecordedViews final : public CViewLevelCameras
{
public:
	i32 GetActiveView() override { return active; }
	i32 HasView(i32 view) override { return view >= 0 && view < 3 && exists[view]; }
	i32 SwitchViewToLevel(i32 slot, i32 view, i32 force) override
	{
		calls.push_back("switch " + std::to_string(slot) + " " + std::to_string(view) + " " + std::to_string(force));
		return (open >> slot) & 1;
	}
	void ApplyViewLevel(i32 surface, i32 view) override
	{
		calls.push_back("surface " + std::to_string(surface) + " " + std::to_string(view));
	}

	i32 active = 0;
	bool exists[3] = {true, true, true};
	u32 open = 1;
	std::vector<std::string> calls;
};

class CLevelCameraHostTest : public CHostApiTest
{
protected:
	void SetUp() override
	{
		CHostApiTest::SetUp();
		InstallScriptMissionResolver();
		SetSlotMissionScript(0, new CMissionScript(map, nullptr));
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InstallCampaignController();
		SetLevelViews(&views);
		previousController = GameController;
		GameController = new CGameController;
		GameController->SetLocalPlayer(levelPlayers[0]);

		CameraLimits = CCameraLimits{};
		ResetCameras();
		SetCameraCount(3);
		Views.SetSize(3, -1, 0);
		const i32 rect[4] = {0, 0, 640, 480};
		for (i32 v = 0; v < 3; ++v)
		{
			Views[v].SetRect(rect, v);
			Views[v].Enabled = 1;
			InitCamera(v, 0, 64, 64, 0, 1);
		}
	}

	void TearDown() override
	{
		ResetCameras();
		SavedCameras.SetSize(0, -1, 1);
		(void)DeleteGameController();
		GameController = previousController;
		SetLevelViews(nullptr);
		for (i32 index = 0; index < ScriptHostFunctionCount; ++index)
		{
			SetScriptHostFunction(index, nullptr);
		}
		SetCampaignHooks(CCampaignHooks{});
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		SetSlotMissionScript(0, nullptr);
		SetScriptHandleResolver(eScriptHandleMission, nullptr);
		CHostApiTest::TearDown();
	}

	CRecordedViews views;
	CGameController* previousController = nullptr;
	const CControllerHooksGuard hooks;
};
} // namespace

TEST_F(CLevelCameraHostTest, ThePlayersCameraJumpsOrFliesOnlyForTheLocalPlayer)
{
	// SetCameraForPlayer: x, y, height, angle, tilt, tunnel flag. A quarter turn is 64 steps.
	CHostCallResult r = Call(446, Player(0), {40, 50, 10, 64, 40, 0});
	EXPECT_TRUE(r.balanced);
	EXPECT_EQ(views.calls, (std::vector<std::string>{"switch 0 0 0", "surface 1 0"}));
	EXPECT_FLOAT_EQ(Cameras[0].X, 40.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Y, 50.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Distance, 10.0f);
	EXPECT_EQ(Cameras[0].Direction, 64);
	EXPECT_EQ(Cameras[0].Moving, 0);

	// Negative values keep the camera's own; the tunnel flag puts the view into the tunnels.
	views.calls.clear();
	Call(446, Player(0), {-1, 70, -1, -1, -1, 1});
	EXPECT_EQ(views.calls, (std::vector<std::string>{"switch 0 0 0", "surface 0 0"}));
	EXPECT_FLOAT_EQ(Cameras[0].X, 40.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Y, 70.0f);
	EXPECT_EQ(Cameras[0].Direction, 64);

	// MoveCameraForPlayer: the same, then the steps and the turning direction; the camera flies.
	r = Call(445, Player(0), {90, 80, 12, 128, 40, 0, 20, 1});
	EXPECT_TRUE(r.balanced);
	EXPECT_EQ(Cameras[0].Moving, 1);
	EXPECT_EQ(Cameras[0].MoveStepsLeft, 20);
	EXPECT_FLOAT_EQ(Cameras[0].MoveTargetX, 90.0f);
	EXPECT_FLOAT_EQ(Cameras[0].MoveTargetY, 80.0f);
	EXPECT_EQ(Cameras[0].SnapHeight, 1) << "a scripted camera takes the ground's height at once";

	// Another player, a null target, no controller: nothing happens and nothing is printed.
	views.calls.clear();
	EXPECT_EQ(Call(446, Player(1), {10, 10, 10, 0, 0, 0}).display, "");
	EXPECT_EQ(Call(445, 0, {10, 10, 10, 0, 0, 0, 5, 0}).display, "");
	CGameController* controller = GameController;
	GameController = nullptr;
	Call(446, Player(0), {10, 10, 10, 0, 0, 0});
	GameController = controller;
	EXPECT_TRUE(views.calls.empty());
	EXPECT_FLOAT_EQ(Cameras[0].MoveTargetX, 90.0f);
}

TEST_F(CLevelCameraHostTest, NoCameraMovesWithoutAViewOrOnAClosedLevel)
{
	struct SCase
	{
		const char* what;
		i32 active;
		bool exists;
		u32 open;
		std::vector<std::string> calls;
	};
	const SCase cases[] = {
		{"no active view", -1, true, 1, {}},
		{"the active view is gone", 0, false, 1, {}},
		{"the player may not see the level", 0, true, 0, {"switch 0 0 0"}},
	};
	for (const SCase& c : cases)
	{
		views.active = c.active;
		views.exists[0] = c.exists;
		views.open = c.open;
		views.calls.clear();
		Call(446, Player(0), {30, 30, 10, 0, 40, 0});
		CallStatic(364, {30, 30, 10, 0, 40, 0, 0});
		EXPECT_EQ(views.calls.size(), 2 * c.calls.size()) << c.what;
		EXPECT_FLOAT_EQ(Cameras[0].X, 64.0f) << c.what;
	}
}

TEST_F(CLevelCameraHostTest, TheCampaignPlacesViewsAndKeepsTheActiveCamera)
{
	// SetViewCamera (364): the active view on a level slot; a slot without a level does nothing.
	CHostCallResult r = CallStatic(364, {20, 30, 10, 64, 40, 0, 0});
	EXPECT_TRUE(r.balanced);
	EXPECT_FLOAT_EQ(Cameras[0].X, 20.0f);
	CallStatic(364, {25, 30, 10, 64, 40, 0, 1});
	CallStatic(364, {25, 30, 10, 64, 40, 0, -1});
	EXPECT_FLOAT_EQ(Cameras[0].X, 20.0f);

	// SetViewCameraOf (363): a view of its own, -1 for the active one; views beyond 2 do nothing.
	views.active = 2;
	views.calls.clear();
	EXPECT_TRUE(CallStatic(363, {33, 44, 10, 0, 40, 1, 0, 1}).balanced);
	CallStatic(363, {55, 44, 10, 0, 40, 0, 0, -1});
	CallStatic(363, {66, 44, 10, 0, 40, 0, 0, 3});
	CallStatic(363, {66, 44, 10, 0, 40, 0, 0, -2});
	EXPECT_EQ(views.calls, (std::vector<std::string>{"switch 0 1 0", "surface 0 1", "switch 0 2 0", "surface 1 2"}));
	EXPECT_FLOAT_EQ(Cameras[1].X, 33.0f);
	EXPECT_FLOAT_EQ(Cameras[2].X, 55.0f);
	EXPECT_FLOAT_EQ(Cameras[0].X, 20.0f);

	// MoveViewCameraOf (361): the view, then the steps and the direction; MoveViewCamera (362) the active view.
	EXPECT_TRUE(CallStatic(361, {70, 71, 10, 0, 40, 0, 0, 1, 15, 0}).balanced);
	EXPECT_EQ(Cameras[1].MoveStepsLeft, 15);
	EXPECT_FLOAT_EQ(Cameras[1].MoveTargetX, 70.0f);
	EXPECT_TRUE(CallStatic(362, {72, 73, 10, 0, 40, 0, 0, 25, 1}).balanced);
	EXPECT_EQ(Cameras[2].MoveStepsLeft, 25);
	EXPECT_FLOAT_EQ(Cameras[2].MoveTargetY, 73.0f);

	// Store (366, 368) and restore (365, 367) the active view's camera; 365 and 366 take an integer they ignore.
	auto withArity = [](i32 index)
	{ return index <= 366 ? std::vector<CHostArgument>{7} : std::vector<CHostArgument>{}; };
	for (const i32 store : {366, 368})
	{
		for (const i32 restore : {365, 367})
		{
			CallStatic(364, {40, 40, 10, 0, 40, 0, 0});
			EXPECT_TRUE(CallStatic(store, withArity(store)).balanced);
			CallStatic(364, {90, 90, 10, 0, 40, 0, 0});
			ASSERT_FLOAT_EQ(Cameras[2].X, 90.0f);
			EXPECT_TRUE(CallStatic(restore, withArity(restore)).balanced);
			EXPECT_FLOAT_EQ(Cameras[2].X, 40.0f) << store << " " << restore;
		}
	}
	views.active = -1;
	CallStatic(365, {0});
	CallStatic(366, {0});
	EXPECT_FLOAT_EQ(Cameras[2].X, 40.0f) << "no active view: nothing is stored or restored";
}

TEST_F(CLevelCameraHostTest, CallCameraShowsTheMissionsLevelInTheActiveView)
{
	views.active = 1;
	EXPECT_TRUE(Call(869, 1).balanced);
	EXPECT_EQ(views.calls, (std::vector<std::string>{"switch 0 1 0"}));
	views.calls.clear();
	views.active = -1;
	Call(869, 1);
	EXPECT_TRUE(views.calls.empty());
	EXPECT_EQ(Call(869, 0).display, Line("CallCamera", 0, "()"));
	EXPECT_EQ(Call(869, 2).display, Line("CallCamera", 2, "()")) << "no mission in slot 1";
}

TEST_F(CLevelCameraHostTest, TheMoneyShippedToOrbitIsTheOwnersDeliveredAmount)
{
	PlayerTable[0]->deliveredAmount = 12345;
	PlayerTable[0]->AddOrbitTransfer(4000, 1);
	CHostCallResult r = Call(440, Player(0));
	EXPECT_EQ(r.result, 12345u);
	EXPECT_TRUE(r.balanced);
	EXPECT_EQ(Call(1003, Player(0)).result, 4000u) << "the other function of the name: the money still to arrive";
	EXPECT_EQ(Call(440, 0).display, Line("GetMoneySentToOrbit", 0, "()"));
	const u32 ownerless = Player(1);
	levelPlayers[1]->player = nullptr;
	r = Call(440, ownerless);
	EXPECT_EQ(r.result, 0u);
	levelPlayers[1]->player = PlayerTable[1];
}

TEST_F(CLevelCameraHostTest, TheHumanPlayersPointsAreWhatItShippedToOrbit)
{
	// GetHumanPlayerPoints (373): the first human player in the table; 0 without one.
	for (CPlayer* player : PlayerTable)
	{
		if (player)
		{
			player->kind = 2;
			player->deliveredAmount = 500;
		}
	}
	CHostCallResult r = CallStatic(373, {});
	EXPECT_TRUE(r.balanced);
	EXPECT_EQ(r.result, 0u) << "only computer players";
	PlayerTable[1]->kind = 1;
	PlayerTable[1]->deliveredAmount = 7000;
	EXPECT_EQ(CallStatic(373, {}).result, 7000u);
	PlayerTable[0]->kind = 1;
	EXPECT_EQ(CallStatic(373, {}).result, 500u) << "the first human player in the table";
}
