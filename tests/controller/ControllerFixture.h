/** @file
 * A game controller bound to player 0 of the moving-unit test world, with helpers that make seen units and read the
 * selection back in order.
 */
#pragma once

#include "common/ControllerLocalPlayer.h"
#include "controller/GameController.h"
#include "units/MoveFixture.h"
#include "units/MovingUnit.h"
#include "world/CommandKindTable.h"
#include "world/SelectionListener.h"

#include <vector>

/** An active object that the selection rules take for a building, a transporter or a plain aircraft. */
template <u32 TypeIdValue>
class CSelectionClassDouble : public CActive
{
public:
	u32 GetTypeId() const override { return TypeIdValue; }
};

class CControllerWorldTest : public CMoveWorldTest
{
protected:
	CGameController* controller = nullptr;

	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		InitCommandKindTable();
		controller = new CGameController;
		GameController = controller;
		SelectedOwnerChangedListener = &PassSelectedOwnerChange; // as the program's start-up installs it
		InstallControllerLevelPlayerGone();                      // the same
		controller->SetLocalPlayer(levelPlayers[0]);
	}

	void TearDown() override
	{
		SelectedOwnerChangedListener = nullptr;
		ControllerNotices.levelPlayerGone = nullptr;
		GameController = nullptr;
		delete controller;
		controller = nullptr;
		CMoveWorldTest::TearDown();
	}

	/** A tank of @p player at cell (@p x, @p y) that every player sees. */
	CMovingUnit* Seen(i32 x, i32 y, i32 player = 0, i32 definition = -1)
	{
		CMovingUnit* unit = Unit(definition < 0 ? tank : definition, x, y, player);
		unit->visibilityMask = 0xFFFF;
		return unit;
	}

	/** An object of class @p TypeIdValue of @p player at cell (@p x, @p y) that every player sees. */
	template <u32 TypeIdValue>
	CActive* SeenOfClass(i32 x, i32 y, i32 player = 0)
	{
		CActive* object = MakeActive<CSelectionClassDouble<TypeIdValue>>(unitDefinition, player, x, y);
		object->visibilityMask = 0xFFFF;
		return object;
	}

	/** The live objects of the current selection, in order. */
	std::vector<CWorldObject*> Selected()
	{
		std::vector<CWorldObject*> out;
		CLazyList*& list = *controller->GetSelection();
		for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
		{
			out.push_back(object);
		}
		return out;
	}

	static bool Marked(CWorldObject* object) { return (object->flags & CActive::eFlagSelected) != 0; }
};
