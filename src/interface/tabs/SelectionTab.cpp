/*
 * Lists the local player's units by group and lets the player select or find them from the list.
 * `GetUnitGroups` turns a unit's class and equipment into a bit mask, which is cut down to the
 * groups of the player's race. `Refresh` fills the groups from the player's unit list, and
 * `OnUnitAdded` and `OnUnitRemoved` then keep them up to date. The item strip shows the current
 * group in the same order as its vector, and clicks and check marks rely on that. While the page
 * is hidden, changes only mark the strip stale, and it is rebuilt when the page is shown.
 */
#include "interface/tabs/SelectionTab.h"

#include "base/TranslationTable.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/tabs/PlatoonsTab.h"
#include "objects/SpecialEquipment.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/WorldObject.h"

#include <algorithm>

namespace
{
// Indexed by group number, which is also the bit number in every group mask.
const char* const GroupKeys[SelectionGroupCount] = {
	"translateSelectionListItemBuildRobots",
	"translateSelectionListItemMinningRobots",
	"translateSelectionListItemContainerRobots",
	"translateSelectionListItemRepairerRobots",
	"translateSelectionListItemSapperRobots",
	"translateSelectionListItemSupplyTransporters",
	"translateSelectionListItemShadowers",
	"translateSelectionListItemScreamers",
	"translateSelectionListItemRadars",
	"translateSelectionListItemHPRegenerators",
	"translateSelectionListItemShieldRegenerators",
	"translateSelectionListItemHeavyRockets",
};

/** Class groups 0..5 in the order they are tested: the first match counts. */
constexpr u32 ClassOfGroup[6] = {eClassBuilder,  eClassMiner,  eClassContainerTransporter,
								 eClassRepairer, eClassSapper, eClassSupplyTransporter};

/** Equipment capability bits of groups 6..10. */
constexpr u32 CapabilityOfGroup[5] = {8, 4, 2, 0x10, 0x20};

/** DirectInput scan codes of the Ctrl and Alt keys. */
constexpr i32 eKeyLeftControl = 0x1D;
// The right-hand keys have the left-hand codes plus 0x80: 0x1D becomes 0x9D and 0x38 becomes 0xB8.
constexpr i32 eKeyRightControl = 0x9D;
constexpr i32 eKeyLeftAlt = 0x38;
constexpr i32 eKeyRightAlt = 0xB8;

// DirectInput sets bit 0x80 of a key's byte while the key is down.
bool Held(i32 left, i32 right)
{
	return ((KeyboardState[left] | KeyboardState[right]) & 0x80) != 0;
}

// Adds the groups that one part brings. A null @p part matches neither cast and adds nothing.
void AddEquipmentGroups(CWorldObject* part, u32& groups)
{
	if (const CSpecialEquipment* equipment = dynamic_cast<const CSpecialEquipment*>(part))
	{
		for (i32 i = 0; i < 5; ++i)
		{
			// Capability entry `i` sets bit 6 + `i`, so capability 2, the third entry, sets bit 8.
			// One piece of equipment can set several bits.
			groups |= (equipment->capabilities & CapabilityOfGroup[i]) ? 1u << (6 + i) : 0;
		}
	}
	else if (const CWeapon* weapon = dynamic_cast<const CWeapon*>(part))
	{
		groups |= weapon->GetCannonType() == 7 ? 1u << 11 : 0;
	}
}

CLevelPlayer* LocalLevelPlayer()
{
	return GameController ? GameController->GetLocalPlayer() : nullptr;
}
} // namespace

// A unit has at most one of the class groups 0 to 5 but any number of the equipment groups. A
// builder with capability 8 gives 0x01 | 0x40 = 0x41.
u32 GetUnitGroups(CWorldObject* unit)
{
	u32 groups = 0;
	if (!unit)
	{
		return 0;
	}
	for (i32 i = 0; i < 6; ++i)
	{
		if (IsOfClass(unit, ClassOfGroup[i]))
		{
			groups |= 1u << i;
			break;
		}
	}
	if (CActive* active = dynamic_cast<CActive*>(unit))
	{
		for (CWorldObject* part : active->parts)
		{
			if (!part)
			{
				continue;
			}
			AddEquipmentGroups(part, groups);
			// Equipment may sit one level down, as part 0 of a part; a null result is harmless
			// here.
			AddEquipmentGroups(part->GetPart(0), groups);
		}
	}
	return groups;
}

// The groups a race can have, one bit each: 0x17B is groups 0, 1, 3, 4, 5, 6 and 8; 0x8BD is 0, 2,
// 3, 4, 5, 7 and 11; 0x720 is 5, 8, 9 and 10. Any other race gets none, so its tab stays empty.
u32 RaceGroupMask(i32 race)
{
	switch (race)
	{
	case 1:
		return 0x17B;
	case 2:
		return 0x8BD;
	case 3:
		return 0x720;
	default:
		return 0;
	}
}

CSelectionTab::~CSelectionTab()
{
	EmptyGroups();
}

// Gives back one reference per membership; a unit in two groups was counted twice and is released
// twice.
void CSelectionTab::EmptyGroups()
{
	for (std::vector<CWorldObject*>& group : groups)
	{
		for (CWorldObject* unit : group)
		{
			unit->Release();
		}
		group.clear();
	}
}

i32 CSelectionTab::Create(CTabControl* tabs, i32 index)
{
	// The game controller keeps the group between the page's lifetimes.
	currentGroup = GameController ? GameController->rememberedSelectionGroup : -1;
	if (!CInterfaceTab::Create(tabs, index, Translate("translateTabSelectionLong"),
							   Translate("translateTabSelectionShort")))
	{
		return 0;
	}
	CRect client;
	tabs->FillClientRect(client);
	const i32 left = client.left + groupListOffsetX;
	const i32 top = client.top + groupListOffsetY;
	const i32 h = groupListRect.Height();
	const i32 w = groupListRect.Width();
	// A horizontal panel gets a list half as wide again as its height (100 high, 150 wide), a
	// vertical one a square of the panel's width. `OnItemAreaChanged` reserves the same space.
	const CRect at = horizontal ? CRect{left, top, left + 3 * h / 2, top + h} : CRect{left, top, left + w, top + w};
	groupList = new CListBox;
	// Without the list box the page still works, which is why the other methods test `groupList`
	// before using it.
	if (!groupList->Create(0x90000400, at, this, eIdSelectionGroupList, nullptr))
	{
		groupList->Release();
		groupList = nullptr;
	}
	else
	{
		groupList->Release(); // the dialog's list holds it
	}
	Refresh();
	wantedFirstVisible = firstVisible;
	ShowItems();
	return 1;
}

// Splits the area between the group list and the item strip. The list's place is kept relative to
// the parent's client area, and `Create` adds it to that of the tab control.
void CSelectionTab::OnItemAreaChanged(const CRect& area)
{
	groupListRect = area;
	CRect client = rect;
	if (parent)
	{
		parent->FillClientRect(client);
	}
	groupListOffsetX = area.left - client.left;
	groupListOffsetY = area.top - client.top;
	const i32 s5 = static_cast<i32>(GuiScaleX * 5.0f);
	// The strip starts after the group list.
	if (area.Width() > area.Height())
	{
		// For an area 400 by 100 at left 10 and a scale of 1, the strip starts at 10 + 150 + 5 =
		// 165.
		itemArea.left = area.left + area.Height() * 3 / 2 + s5;
	}
	else
	{
		itemArea.top = area.top + area.Width() + s5;
	}
}

// Rebuilds groups, strip and group list from the player's unit list. Without a local player the
// masks are 0 and everything ends up empty.
void CSelectionTab::Refresh()
{
	EmptyGroups();
	ClearItems();
	CLevelPlayer* local = LocalLevelPlayer();
	raceGroupMask = local && local->player ? RaceGroupMask(local->player->race) : 0;
	presentGroupMask = 0;
	// With no current group the bit is 0, so no unit passes the strip test below.
	const u32 currentBit = currentGroup >= 0 ? 1u << currentGroup : 0;
	CLazyList* list = local ? *local->GetUnitList() : nullptr;
	i32 index = 0;
	seenUnitCount = 0;
	for (CWorldObject* unit = list ? NextLiveObject(list, index) : nullptr; unit;
		 ++index, unit = NextLiveObject(list, index))
	{
		// Counted before the group test, so units that belong to no group are included.
		++seenUnitCount;
		const u32 g = GetUnitGroups(unit) & raceGroupMask;
		if (!g)
		{
			continue;
		}
		presentGroupMask |= g;
		for (i32 i = 0; i < SelectionGroupCount; ++i)
		{
			if (g & (1u << i))
			{
				unit->AddRef();
				groups[i].push_back(unit);
			}
		}
		// Rows are added in the order the units enter the group, so row `i` is
		// `groups[currentGroup][i]`.
		if (g & currentBit)
		{
			CCountedString name;
			GetObjectDisplayName(unit, name);
			const i32 item = AddItem(name.Text(), "", "");
			if (unit->flags & CActive::eFlagSelected)
			{
				SetItemCheck(item, 1);
			}
		}
	}
	wantedFirstVisible = firstVisible;
	ShowItems();
	// Comes last because it needs the finished mask. If the current group has no units, it picks
	// the first present one and has the strip rebuilt.
	RebuildGroupList(1);
}

void CSelectionTab::RememberGroup() const
{
	if (GameController)
	{
		GameController->rememberedSelectionGroup = currentGroup;
	}
}

// Changes the group and the controller's copy together. The strip is left alone, so the caller has
// to rebuild it or mark it stale.
void CSelectionTab::ChooseGroup(i32 group)
{
	currentGroup = group;
	RememberGroup();
}

// Lists the present groups and maps rows back to them: mask 0x21 gives row 0 for group 0 and row 1
// for group 5. @p selectFirst lets it choose another group when the current one is gone.
void CSelectionTab::RebuildGroupList(i32 selectFirst)
{
	groupOfRow.clear();
	if (groupList)
	{
		groupList->ResetContent();
	}
	i32 currentRow = -1;
	for (i32 i = 0; i < SelectionGroupCount; ++i)
	{
		if (!(presentGroupMask & (1u << i)))
		{
			continue;
		}
		if (i == currentGroup)
		{
			currentRow = static_cast<i32>(groupOfRow.size());
		}
		if (groupList)
		{
			(void)groupList->InsertItem(groupList->Count(), Translate(GroupKeys[i]), 0);
		}
		groupOfRow.push_back(i);
	}
	if (currentRow >= 0)
	{
		if (groupList)
		{
			(void)groupList->SetCurSel(currentRow);
			(void)groupList->EnsureVisible(currentRow);
		}
		return;
	}
	// `OnUnitAdded` and `OnUnitRemoved` pass 0 and choose the replacement group themselves.
	if (!selectFirst)
	{
		return;
	}
	if (groupOfRow.empty())
	{
		ChooseGroup(-1);
		return;
	}
	ChooseGroup(groupOfRow[0]);
	if (groupList)
	{
		(void)groupList->SetCurSel(0);
		(void)groupList->EnsureVisible(0);
	}
	if (IsCurrentPage())
	{
		RebuildGroupItems();
	}
	else
	{
		groupItemsStale = 1;
	}
}

void CSelectionTab::RebuildGroupItems()
{
	// Noted before the items are cleared, so the strip can return to its scroll position.
	wantedFirstVisible = firstVisible;
	ClearItems();
	if (currentGroup >= 0)
	{
		for (CWorldObject* unit : groups[currentGroup])
		{
			CCountedString name;
			GetObjectDisplayName(unit, name);
			const i32 item = AddItem(name.Text(), "", "");
			if (unit->flags & CActive::eFlagSelected)
			{
				SetItemCheck(item, 1);
			}
		}
	}
	ShowItems();
	groupItemsStale = 0;
}

void CSelectionTab::OnUnitAdded(CWorldObject* unit)
{
	const u32 g = GetUnitGroups(unit) & raceGroupMask;
	if (!g)
	{
		return;
	}
	// Only a group that was empty until now needs a new row: groups 0x41 against a present mask of
	// 0x01 leave 0x40.
	if (g & ~presentGroupMask)
	{
		presentGroupMask |= g;
		RebuildGroupList(0);
	}
	for (i32 i = 0; i < SelectionGroupCount; ++i)
	{
		if (g & (1u << i))
		{
			unit->AddRef();
			groups[i].push_back(unit);
		}
	}
	// The first unit to arrive while no group is chosen makes the top row current.
	if (currentGroup < 0 && !groupOfRow.empty())
	{
		ChooseGroup(groupOfRow[0]);
		if (groupList)
		{
			(void)groupList->SetCurSel(0);
		}
	}
	if (currentGroup >= 0 && (g & (1u << currentGroup)))
	{
		if (IsCurrentPage())
		{
			RebuildGroupItems();
		}
		else
		{
			groupItemsStale = 1;
		}
	}
}

void CSelectionTab::OnUnitRemoved(CWorldObject* unit)
{
	const u32 g = GetUnitGroups(unit) & raceGroupMask;
	if (!g)
	{
		return;
	}
	const bool inCurrent = currentGroup >= 0 && (g & (1u << currentGroup));
	bool emptied = false;
	for (i32 i = 0; i < SelectionGroupCount; ++i)
	{
		if (!(g & (1u << i)))
		{
			continue;
		}
		std::vector<CWorldObject*>& group = groups[i];
		// A unit missing from a group is passed over, so only a reference that the group holds is
		// released.
		const auto at = std::find(group.begin(), group.end(), unit);
		if (at != group.end())
		{
			(*at)->Release();
			group.erase(at);
		}
		if (group.empty() && (presentGroupMask & (1u << i)))
		{
			presentGroupMask &= ~(1u << i);
			emptied = true;
		}
	}
	if (emptied)
	{
		// Has to run before a new group is chosen below, since that choice reads the rebuilt
		// `groupOfRow`.
		RebuildGroupList(0);
	}
	if (!inCurrent)
	{
		return;
	}
	if (groups[currentGroup].empty())
	{
		ChooseGroup(groupOfRow.empty() ? -1 : groupOfRow[0]);
		if (groupList && !groupOfRow.empty())
		{
			(void)groupList->SetCurSel(0);
		}
	}
	// With no group left, the strip is emptied at once even when the page is hidden.
	if (IsCurrentPage() || currentGroup == -1)
	{
		RebuildGroupItems();
	}
	else
	{
		groupItemsStale = 1;
	}
}

// Copies the units' selected flags to the check marks, touching only rows that differ. A stale
// strip is skipped, since its rows no longer match the group.
void CSelectionTab::UpdateCheckStates()
{
	if (groupItemsStale || currentGroup < 0)
	{
		return;
	}
	const std::vector<CWorldObject*>& group = groups[currentGroup];
	for (size_t i = 0; i < group.size() && i < checkFlags.size(); ++i)
	{
		const i32 selected = (group[i]->flags & CActive::eFlagSelected) ? 1 : 0;
		if (selected != checkFlags[i])
		{
			SetItemCheck(static_cast<i32>(i), selected);
		}
	}
}

i32 CSelectionTab::OnMessage(u32 type, i32 id, u32 parameter)
{
	if (type == DialogClosed)
	{
		// The group is stored and the units are released as soon as the dialog closes, without
		// waiting for the destructor.
		RememberGroup();
		EmptyGroups();
	}
	else if (type == 17 && id == eIdSelectionGroupList && groupList)
	{
		// A list in a multiple selection mode has no single row, so it counts as no group.
		const i32 row = (groupList->state & ListModeMask) >= ListModeMultiple ? -1 : groupList->selection;
		const i32 group =
			row >= 0 && row < static_cast<i32>(groupOfRow.size()) ? groupOfRow[static_cast<size_t>(row)] : -1;
		// Compared before `ChooseGroup` overwrites the old value; choosing the same row again
		// leaves the strip as it is.
		const bool changed = group != currentGroup;
		ChooseGroup(group);
		if (changed)
		{
			RebuildGroupItems();
		}
		return 1;
	}
	return CInterfaceTab::OnMessage(type, id, parameter);
}

void CSelectionTab::ShowToolTips(i32 hide, i32 show)
{
	// Showing the page is the moment when a rebuild put off while it was hidden is made up.
	if (!hide && show && groupItemsStale)
	{
		RebuildGroupItems();
	}
	CInterfaceTab::ShowToolTips(hide, show);
}

i32 CSelectionTab::OnMouseMove(i32 x, i32 y, u32 keys)
{
	// Over the group list, such a move goes straight to `CDialog`, past the item handling of
	// `CInterfaceTab`.
	if ((keys & 2) && groupList && groupList->rect.Contains(x, y))
	{
		(void)CDialog::OnMouseMove(x, y, keys);
		return 1;
	}
	return CInterfaceTab::OnMouseMove(x, y, keys);
}

// Null for a row outside the current group. The caller gets no reference of its own.
CWorldObject* CSelectionTab::UnitOf(i32 item) const
{
	if (currentGroup < 0 || item < 0 || item >= static_cast<i32>(groups[currentGroup].size()))
	{
		return nullptr;
	}
	return groups[currentGroup][static_cast<size_t>(item)];
}

void CSelectionTab::OnItemClick(i32 item, i32 doubleClick)
{
	CWorldObject* unit = UnitOf(item);
	if (!GameController || !unit)
	{
		return;
	}
	if (doubleClick)
	{
		(void)GameController->GetCurrentTab();
		return;
	}
	// A single click passes on whether Ctrl and Alt are held at that moment, as 1 or 0.
	GameController->SelectFromList(unit, 0, Held(eKeyLeftControl, eKeyRightControl) ? 1 : 0,
								   Held(eKeyLeftAlt, eKeyRightAlt) ? 1 : 0);
}

i32 CSelectionTab::OnItemRightClick(i32 item)
{
	if (const CWorldObject* unit = UnitOf(item))
	{
		// Unit positions carry 8 fraction bits, so 2560 becomes 10 for the view.
		GetControllerView().CenterViewAt(unit->position.x >> 8, unit->position.y >> 8);
	}
	return 1;
}

const CMeshButtonData* CSelectionTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	CWorldObject* unit = UnitOf(item);
	if (unit && unit->model)
	{
		models[0] = unit->model;
		// The strip shows the unit's own model, so the array takes a reference of its own.
		models[0]->AddRef();
	}
	return nullptr;
}

i32 CSelectionTab::GetItemColour(i32 item)
{
	// An empty row, or a unit that is no `CActive`, falls back to the local player's colour.
	if (const CActive* active = dynamic_cast<const CActive*>(UnitOf(item)))
	{
		return active->colourIndex;
	}
	return LocalPlayerColour();
}
