/** @file
 * `CSelectionTab`: the side panel's page that sorts the local player's units on the level into twelve groups by what
 * they are and what they carry. A list box at the start of the strip shows the groups that occur; the strip shows
 * the units of the chosen group. A click selects a unit (Ctrl adds, Alt removes), a right click centres the view.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "interface/tabs/InterfaceTab.h"

#include <vector>

class CListBox;
class CWorldObject;

/** The number of unit groups. */
constexpr i32 SelectionGroupCount = 12;
/** The control id of the group list. */
constexpr i32 eIdSelectionGroupList = 0x6010;

/** The group bits of @p unit: one class group (0..5) and the groups of its equipment (6..11). */
u32 GetUnitGroups(CWorldObject* unit);
/** The groups the units of race @p race may be listed in. */
u32 RaceGroupMask(i32 race);

class CSelectionTab : public CInterfaceTab
{
public:
	~CSelectionTab() override;

	i32 GetDialogKind() override { return 5; }
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnMessage(u32 type, i32 id, u32 parameter) override;
	void ShowToolTips(i32 hide, i32 show) override;
	void OnItemAreaChanged(const CRect& area) override;
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 0; }
	i32 ShowsLeftTextInToolTip() override { return 0; }
	void FormatLeftTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 HasRightText() override { return 0; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 0; }
	i32 IsCheckable() override { return 1; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32 item) override;
	float GetModelSpin() override { return 0.125f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	i32 Create(CTabControl* tabs, i32 index);
	void Refresh();
	void RebuildGroupList(i32 selectFirst);
	void RebuildGroupItems();
	void OnUnitAdded(CWorldObject* unit);
	void OnUnitRemoved(CWorldObject* unit);
	void UpdateCheckStates();

	CRect groupListRect;
	i32 groupListOffsetX = 0;
	i32 groupListOffsetY = 0;
	CListBox* groupList = nullptr;
	i32 groupItemsStale = 0;
	u32 raceGroupMask = 0;
	u32 presentGroupMask = 0;
	i32 currentGroup = -1;
	std::vector<i32> groupOfRow;
	/** The live units of the local level player at the last full refresh. */
	i32 seenUnitCount = 0;
	/** The units of each group, counted. */
	std::vector<CWorldObject*> groups[SelectionGroupCount];

private:
	void EmptyGroups();
	/** The unit of @p item in the current group, or null. */
	CWorldObject* UnitOf(i32 item) const;
	void ChooseGroup(i32 group);
	/** Writes the current group back to the game controller, which keeps it across the page's lifetimes. */
	void RememberGroup() const;
};
