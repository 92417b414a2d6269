/*
 * Fills two side-panel list pages from the local level player's state and turns item clicks into
 * calls on the game controller or view. Both pages refresh alike: they collect their source list,
 * save the scroll position, clear the items, add one per entry and show them. An item index is
 * therefore also an index into `recordIds` and `queuedCounts`, or into `listed`, and must be
 * range-checked before use. Between refreshes, only waiting counts and check marks are updated in
 * place. The buildings page holds a reference to each listed object until the list is rebuilt or
 * released.
 */
#include "interface/tabs/BuildTab.h"

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "engine/model/Model.h"
#include "game/ConstructionOrders.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PreviewModels.h"
#include "interface/tabs/PlatoonsTab.h"
#include "world/ParameterDatabase.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <string>

namespace
{
/** Definition words the pages read. */
constexpr i32 eWordPrice = 4;
constexpr i32 eWordBuildingKind = 31;

CCountedString Number(i32 value)
{
	CCountedString text;
	(void)FormatDataText(text, "%d", {SDataTextArgument(static_cast<i64>(value))});
	return text;
}

CLevelPlayer* LocalLevelPlayer()
{
	return GameController ? GameController->GetLocalPlayer() : nullptr;
}

/** Waiting construction orders of the local level player for definition @p recordId. */
i32 CountWaitingOrders(i32 recordId)
{
	// Without a controller, a local level player or its player, the count is 0, so callers can use
	// the result unchecked.
	CLevelPlayer* local = LocalLevelPlayer();
	if (!local || !local->player)
	{
		return 0;
	}
	i32 count = 0;
	for (const CPlayerOrder& order : local->player->waitingOrders)
	{
		// The order list belongs to the player, so each order is also matched against the level
		// player before it counts.
		count += order.levelPlayer == local && order.GetRecordId() == recordId ? 1 : 0;
	}
	return count;
}

/** The price a Build item shows: a building of type 25 costs both versions of its table together. */
i32 BuildPagePrice(i32 recordId)
{
	const i32 price = GetDefinitionValue(recordId, eWordPrice, 0);
	if (GetDefinitionValue(recordId, eWordBuildingKind, -1) != 25)
	{
		return price;
	}
	// The high word names the table and the low word the version. Version 0 pairs with version 1,
	// and a nonzero version pairs with 0: 0x30000 gives 0x30001, and 0x30001 gives 0x30000. Either
	// record thus shows the same sum.
	const i32 other = (recordId & ~0xFFFF) | ((recordId & 0xFFFF) == 0 ? 1 : 0);
	return price + GetDefinitionValue(other, eWordPrice, 0);
}
} // namespace

CCountedString DefinitionDisplayName(i32 recordId)
{
	// A negative id never reaches the name lookup. It ends in the same empty text as a definition
	// without a name.
	const char* name = recordId >= 0 ? GetDefinitionName(recordId) : nullptr;
	if (!name || !*name)
	{
		return CCountedString("");
	}
	return CCountedString(Translate((std::string("translate") + name).c_str()));
}

i32 FindBuildableDefinition(const std::vector<i32>& recordIds, i32 kind, i32 variant)
{
	for (size_t i = 0; i < recordIds.size(); ++i)
	{
		const i32 own = GetDefinitionValue(recordIds[i], eWordBuildingKind, -1);
		bool match = false;
		if (kind != 0)
		{
			match = own == kind || (kind == 1 && own == 2) || ((kind == 5 || kind == 6) && own == 32) ||
					(kind == 9 && own == 30) || (kind == 11 && own == 31);
		}
		else
		{
			// Towers: the variant is the version of the definition in its table.
			match = own == 0 && static_cast<i32>(recordIds[i] & 0xFFFF) == variant;
		}
		if (match)
		{
			return static_cast<i32>(i);
		}
	}
	return -1;
}

void ReleaseObjectList(std::vector<CWorldObject*>& list)
{
	for (CWorldObject* object : list)
	{
		object->Release();
	}
	// Clearing drops the pointers whose references were just given up, so a second call on the
	// same list does nothing.
	list.clear();
}

void CollectSortedOwnObjects(std::vector<CWorldObject*>& out)
{
	// References from an earlier collection are given back first. With no local level player or
	// list, the result is an empty vector.
	ReleaseObjectList(out);
	CLevelPlayer* local = LocalLevelPlayer();
	// Read where it stands: the list made on demand would be this machine's alone, and the shared state with it.
	CLazyList* list = local ? *local->GetBuildingListAddress() : nullptr;
	i32 index = 0;
	for (CWorldObject* object = list ? NextLiveObject(list, index) : nullptr; object;
		 ++index, object = NextLiveObject(list, index))
	{
		// Behind every building of an equal or lower record id: equal ids keep the list's order.
		const auto at = std::upper_bound(out.begin(), out.end(), object->definitionId,
										 [](i32 id, const CWorldObject* other) { return id < other->definitionId; });
		// The vector owns one reference per entry, which ReleaseObjectList gives back. For the
		// position, ids 5, 7, 7 followed by another 7 put the new object at index 3.
		object->AddRef();
		out.insert(at, object);
	}
}

// ---- Build page ----

i32 CBuildTab::Create(CTabControl* tabs, i32 index)
{
	// The base must succeed first: its layout sets `visibleSlots`, which AddItem uses to decide
	// which items get windows.
	const i32 made =
		CInterfaceTab::Create(tabs, index, Translate("translateTabBuildLong"), Translate("translateTabBuildShort"));
	if (made)
	{
		Refresh();
	}
	return made;
}

void CBuildTab::Refresh()
{
	recordIds.clear();
	queuedCounts.clear();
	CLevelPlayer* local = LocalLevelPlayer();
	const i32 slot = LocalPlayerSlot();
	if (local && local->player && slot >= 0)
	{
		for (i32 id : local->player->technology.levelAvailableBuildings[slot])
		{
			recordIds.push_back(id);
		}
	}
	// ClearItems sets `firstVisible` to 0, so the scroll position is saved beforehand. ShowItems
	// then restores it, clamped to the new item count.
	wantedFirstVisible = firstVisible;
	ClearItems();
	for (i32 id : recordIds)
	{
		const i32 waiting = CountWaitingOrders(id);
		// One count is stored per record id, including zeros, so that both vectors keep the same
		// indices.
		queuedCounts.push_back(waiting);
		(void)AddItem(DefinitionDisplayName(id).Text(), Number(BuildPagePrice(id)).Text(),
					  waiting ? Number(waiting).Text() : "");
	}
	ShowItems();
}

void CBuildTab::Tick()
{
	ApplyOptionChanges();
	UpdateQueuedCounts();
}

void CBuildTab::UpdateQueuedCounts()
{
	for (size_t i = 0; i < recordIds.size() && i < queuedCounts.size(); ++i)
	{
		const i32 waiting = CountWaitingOrders(recordIds[i]);
		// The text is replaced only when the count changed, and a count that falls to 0 blanks it.
		if (waiting != queuedCounts[i])
		{
			queuedCounts[i] = waiting;
			SetItemRightText(static_cast<i32>(i), waiting ? Number(waiting).Text() : "");
		}
	}
}

i32 CBuildTab::FindBuildableDefinition(i32 kind, i32 variant) const
{
	// The leading `::` is needed because the member of the same name hides the free function here.
	return ::FindBuildableDefinition(recordIds, kind, variant);
}

void CBuildTab::OnItemClick(i32 item, i32 doubleClick)
{
	(void)doubleClick;
	if (GameController && item >= 0 && item < static_cast<i32>(recordIds.size()))
	{
		GameController->BeginConstructionPlacement(recordIds[static_cast<size_t>(item)]);
	}
}

i32 CBuildTab::OnItemRightClick(i32 item)
{
	// The test uses the count last shown on the item. Returning 0 when nothing is waiting leaves
	// the click untaken, so it may still switch pages.
	if (!GameController || item < 0 || item >= static_cast<i32>(queuedCounts.size()) ||
		queuedCounts[static_cast<size_t>(item)] < 1)
	{
		return 0;
	}
	GameController->CancelConstructionOrder(recordIds[static_cast<size_t>(item)]);
	return 1;
}

const CMeshButtonData* CBuildTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	if (item < 0 || item >= static_cast<i32>(recordIds.size()))
	{
		return nullptr;
	}
	return LoadObjectPreviewModels(recordIds[static_cast<size_t>(item)], models, 1);
}

i32 CBuildTab::GetItemColour(i32 item)
{
	(void)item;
	return LocalPlayerColour();
}

// ---- Buildings page ----

CBuildingsTab::~CBuildingsTab()
{
	ReleaseObjectList(listed);
}

i32 CBuildingsTab::Create(CTabControl* tabs, i32 index)
{
	const i32 made = CInterfaceTab::Create(tabs, index, Translate("translateTabBuildingsLong"),
										   Translate("translateTabBuildingsShort"));
	if (made)
	{
		Refresh();
	}
	return made;
}

void CBuildingsTab::Refresh()
{
	// This comes before the items are rebuilt because each item index added below must match the
	// object's index in `listed`.
	CollectSortedOwnObjects(listed);
	const CLevelPlayer* local = LocalLevelPlayer();
	const bool baseLevel = local && local->baseLevel == 1;
	wantedFirstVisible = firstVisible;
	ClearItems();
	for (CWorldObject* object : listed)
	{
		CCountedString number;
		// Objects that are not a `CBuilding`, or whose type number is -1, keep an empty number
		// text.
		const CBuilding* building = dynamic_cast<const CBuilding*>(object);
		if (building && building->typeNumber != -1)
		{
			if (baseLevel)
			{
				(void)FormatDataText(number, "%s%d",
									 {SDataTextArgument(Translate("translateInterfaceOurBasePrefix")),
									  SDataTextArgument(static_cast<i64>(building->typeNumber))});
			}
			else
			{
				number = Number(building->typeNumber);
			}
		}
		const i32 index = AddItem(DefinitionDisplayName(object->definitionId).Text(), "", number.Text());
		if (object->flags & CActive::eFlagSelected)
		{
			// AddItem starts each item unchecked, so a building that is already selected needs its
			// mark set here.
			SetItemCheck(index, 1);
		}
	}
	ShowItems();
}

void CBuildingsTab::UpdateCheckStates()
{
	// Both sizes are checked because closing the dialog empties `listed` without clearing
	// `checkFlags`.
	for (size_t i = 0; i < listed.size() && i < checkFlags.size(); ++i)
	{
		const i32 selected = (listed[i]->flags & CActive::eFlagSelected) ? 1 : 0;
		if (selected != checkFlags[i])
		{
			SetItemCheck(static_cast<i32>(i), selected);
		}
	}
}

i32 CBuildingsTab::OnMessage(u32 type, i32 id, u32 parameter)
{
	if (type == DialogClosed)
	{
		// The references are dropped at closing instead of waiting for the destructor, whose own
		// release then finds an empty list.
		ReleaseObjectList(listed);
	}
	return CInterfaceTab::OnMessage(type, id, parameter);
}

void CBuildingsTab::OnItemClick(i32 item, i32 doubleClick)
{
	if (!GameController || item < 0 || item >= static_cast<i32>(listed.size()))
	{
		return;
	}
	if (doubleClick)
	{
		(void)GameController->GetCurrentTab();
	}
	else
	{
		GameController->SelectFromList(listed[static_cast<size_t>(item)], 0, 0, 0);
	}
}

i32 CBuildingsTab::OnItemRightClick(i32 item)
{
	if (item >= 0 && item < static_cast<i32>(listed.size()))
	{
		const CWorldObject* object = listed[static_cast<size_t>(item)];
		// The shift divides the position by 256 before it goes to the view: 2560 becomes 10.
		GetControllerView().CenterViewAt(object->position.x >> 8, object->position.y >> 8);
	}
	return 1;
}

const CMeshButtonData* CBuildingsTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	if (item < 0 || item >= static_cast<i32>(listed.size()))
	{
		return nullptr;
	}
	return LoadUnitPreviewModels(listed[static_cast<size_t>(item)], models, 1);
}

i32 CBuildingsTab::GetItemColour(i32 item)
{
	if (item >= 0 && item < static_cast<i32>(listed.size()))
	{
		// The object's own colour is used where it has one. Other objects and bad indices fall
		// back to the local player's colour.
		if (const CActive* active = dynamic_cast<const CActive*>(listed[static_cast<size_t>(item)]))
		{
			return active->colourIndex;
		}
	}
	return LocalPlayerColour();
}
