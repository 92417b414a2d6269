/** @file
 * The movement test world with a game controller for player 0 on it: ground, water and flying unit definitions,
 * building definitions by kind, and helpers that put objects into the selection, click and read the orders that the
 * clicks queued.
 */
#pragma once

#include "buildings/Building.h"
#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "gui/KeyboardState.h"
#include "units/MoveFixture.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/ShortcutKeyState.h"

#include <cstring>
#include <vector>

/** What one queued order of the local player holds. */
struct SQueuedClick
{
	i32 kind;
	i32 x, y, layer;
	CWorldObject* target;
	std::vector<CWorldObject*> units;
};

class CMouseWorldTest : public CMoveWorldTest
{
protected:
	CGameController controller;
	i32 boat = -1;

	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		InitCommandKindTable();
		std::memset(KeyboardState, 0, sizeof(KeyboardState));
		ShortcutKeyState = KeyboardState;   // as start-up installs it
		InstallControllerLevelPlayerGone(); // the same: the controller forgets the level players the teardown deletes
		std::memset(FogPlane, 0, sizeof(FogPlane));
		SMoverDefinition water;
		water.chassis = 2;
		boat = DefineMover("Boat", water);
		controller.localPlayer = levelPlayers[0];
		controller.clickTable.SetNoSelectionDefaults();
	}

	void TearDown() override
	{
		for (CLazyList*& list : controller.selectionLists)
		{
			delete list;
			list = nullptr;
		}
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->orderQueue.SetSize(0, -1, 1);
		}
		std::memset(KeyboardState, 0, sizeof(KeyboardState));
		std::memset(FogPlane, 0, sizeof(FogPlane));
		CMoveWorldTest::TearDown();
		ControllerNotices.levelPlayerGone = nullptr;
	}

	/** A building definition of @p kind with @p flags in its transport flags word. */
	static i32 DefineBuilding(const char* name, i32 kind, i32 flags = 0)
	{
		i32 values[82] = {};
		values[0] = 0x10101;
		values[7] = values[9] = values[11] = values[13] = -1;
		values[14] = values[17] = values[18] = 100;
		values[21] = 3;
		values[23] = values[25] = -1;
		for (i32 reference : {35, 37, 39, 41, 43, 46, 48, 50, 52, 55, 64, 68, 70})
		{
			values[reference] = -1;
		}
		values[CBuilding::eWordFoundationTerrain] = -1;
		values[CBuilding::eWordBuildingKind] = kind;
		values[CBuilding::eWordEntranceFlags] = flags;
		return ParameterDatabase.AddRecord(0x62, name, values, 82, "TestModel");
	}

	/** A building of @p kind for @p player (-1 none), not placed. */
	CBuilding* Building(i32 kind, i32 player = 0, i32 flags = 0)
	{
		static i32 serial = 0;
		const std::string name = "Building" + std::to_string(++serial);
		return MakeActive<CBuilding>(DefineBuilding(name.c_str(), kind, flags), player, 0, 0, 0, false);
	}

	/** Puts @p objects into the current selection as they stand, whatever the selection rules say. */
	void Select(std::initializer_list<CWorldObject*> objects)
	{
		for (CWorldObject* object : objects)
		{
			AddToLazyList(*controller.GetSelection(), object);
		}
		controller.UpdateClickTable();
	}

	/** The live objects of the current selection, in order. */
	std::vector<CWorldObject*> Selected()
	{
		std::vector<CWorldObject*> out;
		for (i32 i = 0; CWorldObject* object = NextLiveObject(*controller.GetSelection(), i); ++i)
		{
			out.push_back(object);
		}
		return out;
	}

	/** A position over cell (@p x, @p y) of @p level; @p level -1: not over the ground. */
	static CPosition At(i32 x, i32 y, i32 level = 0)
	{
		CPosition position;
		position.x = static_cast<u16>(x * 256 + 128);
		position.y = static_cast<u16>(y * 256 + 128);
		position.z = level < 0 ? 0xFFFF : static_cast<u16>(level * 8192);
		return position;
	}

	/** A left click without drag on cell (@p x, @p y), on @p object when given. */
	void Click(i32 x, i32 y, CWorldObject* object = nullptr)
	{
		controller.mouseView.object = object;
		const CPosition position = At(x, y, controller.mouseView.tunnelView);
		controller.OnLeftDown(position, 0);
		controller.OnLeftUp(position, 0);
		controller.mouseView.object = nullptr;
	}

	/** The orders that player 0's clicks queued, in order. */
	std::vector<SQueuedClick> Orders() const
	{
		std::vector<SQueuedClick> out;
		for (CQueuedOrder& order : levelPlayers[0]->orderQueue)
		{
			const CCommand* c = order.command;
			SQueuedClick click{c->kind, c->cellX, c->cellY, c->cellLayer, c->target, {}};
			for (CWorldObject* unit : order.units)
			{
				click.units.push_back(unit);
			}
			out.push_back(click);
		}
		return out;
	}

	void HoldKey(u8 key) { KeyboardState[key] = 0x80; }
};
