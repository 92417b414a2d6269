#include "controller/GameController.h"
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
			for (i32 j = i; j + 1 < selected.count; ++j)
			{
				selected.items[j] = selected.items[j + 1];
			}
			selected.items[selected.count - 1] = nullptr;
			selected.SetSize(selected.count - 1, -1, 0);
			object->Release();
			return;
		}
	}
}
