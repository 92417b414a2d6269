/*
 * Fills a tab page with the local player's platoons and ties its items to the game's selection and
 * view. Refresh walks the platoon list, keeps a counted reference to each live object in listed
 * and adds one item for it, so an item number is also an index into listed. Clicks, model loading
 * and check updates find their object that way. The references are given back by the next Refresh
 * or by the destructor. Two free functions look up the local level player's colour and slot for
 * use by other pages as well.
 */
#include "interface/tabs/PlatoonsTab.h"

#include "base/TranslationTable.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/tabs/BuildTab.h"
#include "world/Active.h"
#include "world/WorldObject.h"

namespace
{
/** DirectInput scan codes of the two Ctrl keys. */
constexpr i32 eKeyLeftControl = 0x1D;
constexpr i32 eKeyRightControl = 0x9D;

bool ControlHeld()
{
	// Either Ctrl key counts, as the high bit of a key's byte is set while it is down.
	return ((KeyboardState[eKeyLeftControl] | KeyboardState[eKeyRightControl]) & 0x80) != 0;
}
} // namespace

i32 LocalPlayerColour()
{
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	return local ? local->colour : 0;
}

i32 LocalPlayerSlot()
{
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	if (!local || !local->player)
	{
		return -1;
	}
	// The slot is found by comparing pointers, as the level player is asked for no index. Callers
	// must check for -1 before they use the result as an array index.
	for (i32 slot = 0; slot < CPlayer::eLevelSlots; ++slot)
	{
		if (local->player->levelPlayers[slot] == local)
		{
			return slot;
		}
	}
	return -1;
}

CPlatoonsTab::~CPlatoonsTab()
{
	ReleaseObjectList(listed);
}

i32 CPlatoonsTab::Create(CTabControl* tabs, i32 index)
{
	const i32 made = CInterfaceTab::Create(tabs, index, Translate("translateTabPlatoonsLong"),
										   Translate("translateTabPlatoonsShort"));
	if (made)
	{
		Refresh();
	}
	return made;
}

void CPlatoonsTab::Refresh()
{
	ReleaseObjectList(listed);
	CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	CLazyList* list = local ? *local->GetPlatoonList() : nullptr;
	i32 index = 0;
	// The index is stepped past the object just found; otherwise the search would return the same
	// object again. A missing list gives a null object and so an empty page.
	for (CWorldObject* object = list ? NextLiveObject(list, index) : nullptr; object;
		 ++index, object = NextLiveObject(list, index))
	{
		object->AddRef();
		listed.push_back(object);
	}
	// Noted before ClearItems, so that the value is the scroll position from before the rebuild.
	wantedFirstVisible = firstVisible;
	ClearItems();
	for (CWorldObject* platoon : listed)
	{
		CCountedString name;
		GetObjectDisplayName(platoon, name);
		const i32 item = AddItem(name.Text(), "", "");
		if (platoon->flags & CActive::eFlagSelected)
		{
			SetItemCheck(item, 1);
		}
	}
	ShowItems();
}

void CPlatoonsTab::UpdateCheckStates()
{
	// Bounded by both arrays, so a difference in length cannot cause a read past either. Only
	// items whose flag differs from the object's selection are touched, which spares unchanged
	// buttons an update.
	for (size_t i = 0; i < listed.size() && i < checkFlags.size(); ++i)
	{
		const i32 selected = (listed[i]->flags & CActive::eFlagSelected) ? 1 : 0;
		if (selected != checkFlags[i])
		{
			SetItemCheck(static_cast<i32>(i), selected);
		}
	}
}

void CPlatoonsTab::OnItemClick(i32 item, i32 doubleClick)
{
	if (!GameController || item < 0 || item >= static_cast<i32>(listed.size()))
	{
		return;
	}
	if (doubleClick)
	{
		(void)GameController->GetCurrentTab();
		return;
	}
	// The page does not toggle checks itself: the click changes the selection, and
	// UpdateCheckStates later carries the selected flags over to the items.
	GameController->SelectFromList(listed[static_cast<size_t>(item)], 0, ControlHeld() ? 1 : 0, 0);
}

i32 CPlatoonsTab::OnItemRightClick(i32 item)
{
	// The view shows the platoon's current member, on its surface or tunnel level.
	if (GameController && item >= 0 && item < static_cast<i32>(listed.size()))
	{
		GameController->CenterViewOn(listed[static_cast<size_t>(item)]);
	}
	// Reporting the click as handled keeps CInterfaceTab::OnMessage from going on to its tab
	// switch, so a right click changes tabs here only when it misses the items.
	return 1;
}

const CMeshButtonData* CPlatoonsTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	if (item >= 0 && item < static_cast<i32>(listed.size()) && listed[static_cast<size_t>(item)]->model)
	{
		models[0] = listed[static_cast<size_t>(item)]->model;
		// The array gets a reference of its own, because ReleaseItemModels later releases the
		// models held by the page. The object's own hold on its model is unaffected.
		models[0]->AddRef();
	}
	return nullptr;
}

i32 CPlatoonsTab::GetItemColour(i32 item)
{
	(void)item;
	return LocalPlayerColour();
}
