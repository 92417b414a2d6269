// Centring the current view on objects, cells, the selection, platoons and order targets, and the selection
// operations the panel and the keys share (one selected object alone, a platoon, a panel tab).

#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "world/ClassIds.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/LiveObject.h"
#include "world/MapObject.h"

namespace
{
/** Argument signatures of the command kinds: a target object, and the three that carry a cell. */
constexpr u8 SignatureObject = 3;
constexpr u8 SignatureCellFirst = 4;
constexpr u8 SignatureCellLast = 6;

bool IsOf(CWorldObject* object, u32 mask)
{
	return object && IsClassId(object->GetTypeId(), mask);
}

/** The @p n-th live entry of @p list (dead entries are dropped on the way), or null. */
CWorldObject* NthLive(CLazyList* list, i32 n)
{
	for (i32 i = 0; CWorldObject* object = NextLiveObject(list, i); ++i)
	{
		if (i == n)
		{
			return object;
		}
	}
	return nullptr;
}

/** A platoon stands for its current member. */
CWorldObject* Representative(CWorldObject* object)
{
	if (IsOf(object, CGameController::eMaskPlatoon))
	{
		return static_cast<CPlatoon*>(object)->GetCurrentMember();
	}
	return object;
}
} // namespace

void CGameController::CenterViewOnPoint(i32 x, i32 y, i32 level)
{
	CControllerView& view = GetControllerView();
	const i32 tunnels = level != 0 ? 1 : 0;
	if (view.IsViewInTunnels() != tunnels)
	{
		view.SwitchViewSurface(tunnels);
	}
	view.CenterViewAt(x, y);
}

void CGameController::CenterViewOnObject(CWorldObject* object)
{
	object = Representative(object);
	if (object)
	{
		CenterViewOnPoint(object->position.x >> 8, object->position.y >> 8, object->position.z >> 13);
	}
}

void CGameController::CenterViewOn(CWorldObject* object)
{
	if (object && localPlayer && object->GetLevelPlayer() == localPlayer)
	{
		CenterViewOnObject(object);
	}
}

void CGameController::CenterViewOnSelected(i32 index)
{
	CenterViewOnObject(NthLive(*GetSelection(), index));
}

void CGameController::CenterViewOnFirstSelected()
{
	CenterViewOnSelected(0);
}

void CGameController::CenterViewOnPlatoon(i32 index)
{
	if (localPlayer)
	{
		CenterViewOnObject(NthLive(*localPlayer->GetPlatoonList(), index));
	}
}

void CGameController::CenterViewOnOrderTarget(i32 index)
{
	CWorldObject* first = FirstSelected();
	if (!first || !localPlayer || first->GetLevelPlayer() != localPlayer ||
		!(IsOf(first, eMaskMovingUnit) || IsOf(first, eMaskPlatoon)))
	{
		return;
	}
	CCommandQueue& queue = static_cast<CActive*>(first)->commandQueue;
	CCommand* command = index >= 0 && index < queue.count ? queue.items[index] : nullptr;
	const CCommandKindInfo* info = command ? GetCommandKindInfo(command->kind) : nullptr;
	if (!info)
	{
		return;
	}
	if (info->argumentSignature == SignatureObject)
	{
		// Only a target the local player can see is shown.
		CMapObject* target = dynamic_cast<CMapObject*>(command->target);
		if (IsSetUpOnGrid(target) && target->IsVisibleTo(localPlayer->ownBit))
		{
			CenterViewOnObject(target);
		}
	}
	else if (info->argumentSignature >= SignatureCellFirst && info->argumentSignature <= SignatureCellLast)
	{
		CenterViewOnPoint(command->cellX, command->cellY, command->cellLayer);
	}
}

void CGameController::SelectSelectedAlone(i32 index)
{
	CWorldObject* chosen = Representative(NthLive(*GetSelection(), index));
	if (!chosen)
	{
		return;
	}
	// Clearing the selection may let go of its last reference.
	chosen->AddRef();
	LeaveInputMode();
	(void)SelectOnlyAndRefresh(chosen);
	chosen->Release();
}

void CGameController::SelectPlatoon(i32 index, i32 bringToFront, i32 add)
{
	CWorldObject* member = localPlayer ? Representative(NthLive(*localPlayer->GetPlatoonList(), index)) : nullptr;
	if (!member)
	{
		return;
	}
	LeaveInputMode();
	if (!add)
	{
		(void)ClearSelection(nullptr);
	}
	// Adding a member selects its platoon.
	(void)AddToSelection(member, 1);
	OnSelectionChanged(1, 0);
	if (bringToFront)
	{
		GetControllerView().ShowPlatoonsPage();
	}
}

void CGameController::SelectPanelTab(i32 index)
{
	GetControllerView().SelectPanelTab(index);
}
