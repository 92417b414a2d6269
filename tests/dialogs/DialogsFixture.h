/** @file
 * The in-game dialogs over the game screen of the sample interface set: one level with three players (0 the local
 * human "Ann" of race 1, 1 a human of race 2 without a name, 2 the computer player "Cy" of race 3), a game controller
 * bound to player 0, a research table whose entries span the four research kinds, and translations whose formats show
 * their numbers. Input is pushed through the window manager.
 */
#pragma once

#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "dialogs/InGameDialogs.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/WindowManager.h"
#include "interface/InterfaceFixture.h"
#include "world/CommandKindTable.h"
#include "world/ParameterDatabase.h"

#include <gtest/gtest.h>

class CDialogsFixture : public CInterfaceFixture
{
protected:
	void SetUp() override
	{
		CInterfaceFixture::SetUp();
		CreateTranslationTable();
		CTranslationTable& texts = *GetTranslationTable();
		texts.Insert("translateResearchesTimeSec", "%d s");
		texts.Insert("translateResearchesTimeMin", "%d min");
		texts.Insert("translateResearchesTimeMinSec", "%d:%02d");
		texts.Insert("translateResearchesCost", "$%d");
		InitCommandKindTable();
		ParameterDatabase.Clear();
		level = new CLevelMap;
		level->x1 = 64;
		level->y1 = 64;
		const char* names[3] = {"Ann", "", "Cy"};
		for (i32 i = 0; i < 3; ++i)
		{
			players[i] = new CPlayer;
			ASSERT_EQ(players[i]->Setup(static_cast<u16>(1 << i), i + 1, i == 2 ? 2 : 1, i == 0, names[i]), 1);
			players[i]->technologyRefresh = 0;
			PlayerTable[i] = players[i];
		}
		ASSERT_EQ(AddLevel(level, 0, 0), 1);
		levelPlayer = players[0]->levelPlayers[0];
		ASSERT_NE(levelPlayer, nullptr);
		levelPlayer->money = 3000;
		controller = new CGameController;
		GameController = controller;
		controller->SetLocalPlayer(levelPlayer);
		StartDrawing();
		ASSERT_EQ(OpenGameScreen(ScreenWidth, ScreenHeight), 1);
		InstallInGameDialogs();
	}

	void TearDown() override
	{
		RemoveInGameDialogs();
		ShutdownInterface();
		GameController = nullptr;
		delete controller;
		controller = nullptr;
		RemoveAllLevels();
		for (CPlayer*& player : players)
		{
			for (CPlayer*& entry : PlayerTable)
			{
				entry = entry == player ? nullptr : entry;
			}
			delete player;
			player = nullptr;
		}
		ParameterDatabase.Clear();
		DestroyTranslationTable();
		CInterfaceFixture::TearDown();
	}

	static constexpr i32 ScreenWidth = 800;
	static constexpr i32 ScreenHeight = 600;

	/** Before the game screen opens: a drawing test starts its renderer here. */
	virtual void StartDrawing() {}

	/** Research entries: the kind (page) of each, named "Research<n>", cost 100 x (n + 1), one time unit each; all
	 * available to player 0. */
	void AddResearch(std::initializer_list<i32> kinds)
	{
		ParameterDatabase.research.SetSize(static_cast<i32>(kinds.size()), -1, 1);
		i32 n = 0;
		for (const i32 kind : kinds)
		{
			CResearchEntry& entry = ParameterDatabase.research[n];
			entry.tab = kind;
			entry.costOneLevel = 100 * (n + 1);
			entry.timeOneLevel = 1;
			CCountedString name;
			(void)FormatString(name, "Research%d", n);
			entry.name = name;
			players[0]->technology.availableResearch.Insert(n);
			++n;
		}
	}

	/** One game tick of the players and the controller. */
	void Tick()
	{
		for (CPlayer* player : players)
		{
			(void)player->Tick(0);
			if (CLevelPlayer* onLevel = player->levelPlayers[0])
			{
				(void)onLevel->Tick(0);
			}
		}
		(void)controller->Tick();
	}

	static void Click(const CWindow* window, u32 keys = 0)
	{
		const i32 x = (window->rect.left + window->rect.right) / 2;
		const i32 y = (window->rect.top + window->rect.bottom) / 2;
		(void)DispatchMouseMove(x, y, keys);
		(void)DispatchLButtonDown(x, y, keys);
		(void)DispatchLButtonUp(x, y, keys);
		(void)DispatchLButtonClick(x, y, keys);
	}

	static void RightClick(const CWindow* window)
	{
		const i32 x = (window->rect.left + window->rect.right) / 2;
		const i32 y = (window->rect.top + window->rect.bottom) / 2;
		(void)DispatchMouseMove(x, y, 0);
		(void)DispatchRButtonDown(x, y, 2);
		(void)DispatchRButtonUp(x, y, 0);
	}

	CLevelMap* level = nullptr;
	CPlayer* players[3] = {};
	CLevelPlayer* levelPlayer = nullptr;
	CGameController* controller = nullptr;
};
