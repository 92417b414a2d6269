/** @file
 * The controller tests' world: the active-object world of four players on one level (0 and 1 allies, 2 their enemy,
 * 3 neutral) with tanks that have object ids, and game controllers whose selections the tests fill.
 */
#pragma once

#include "../world/ActiveFixture.h"
#include "controller/GameController.h"
#include "units/MovingUnit.h"
#include "world/CommandKindTable.h"

#include <vector>

class COrderWorldTest : public CActiveWorldTest
{
protected:
	i32 tankDefinition = -1;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		CActiveDefinition tank;
		tank.classId = 0xc00101;
		tankDefinition = Define("Tank", tank);
		InitCommandKindTable();
		CurrentLevel = map;
	}

	void TearDown() override
	{
		CurrentLevel = nullptr;
		CActiveWorldTest::TearDown();
	}

	/** A moving unit of class T of player @p player at cell (@p x, @p y), with its object id. */
	template <class T = CMovingUnit>
	T* Tank(i32 player, i32 x, i32 y)
	{
		T* unit = MakeActive<T>(tankDefinition, player, x, y, 0, false);
		unit->CMapObject::PlaceAtCell(x, y, 0, 0, 1);
		(void)unit->TakeObjectId();
		return unit;
	}

	/** Makes @p units the selection of @p controller. */
	static void Select(CGameController& controller, const std::vector<CWorldObject*>& units)
	{
		Deselect(controller);
		CLazyList*& list = *controller.GetSelection();
		if (!list)
		{
			list = new CLazyList;
		}
		for (CWorldObject* unit : units)
		{
			unit->AddRef();
			list->Add(unit);
		}
	}

	static void Deselect(CGameController& controller) { (void)controller.ClearSelection(nullptr); }

	static u32 IdOf(CMapObject* object) { return static_cast<u32>(object->objectId); }
};
