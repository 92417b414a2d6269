#include "controller/GameController.h"
#include "world/TakeOutAt.h"
#include "world/WorldObject.h"

CGameController* GameController = nullptr;

void CGameController::DropFromSelection(CWorldObject* object)
{
	if (!GameController || !object)
	{
		return;
	}
	CObjectArray<CWorldObject>& selected = GameController->selection;
	for (i32 i = 0; i < selected.count; ++i)
	{
		if (selected.items[i] == object)
		{
			TakeOutAt(selected, i)->Release();
			return;
		}
	}
}
