/** @file
 * Two pages of the side panel: `CBuildTab`, the buildings the local player may order on the current level with their
 * price and waiting orders (a click starts placing one, a right click cancels a waiting order), and `CBuildingsTab`,
 * the local player's buildings on the level ordered by definition (a click selects one, a right click centres the
 * view on it).
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "interface/tabs/InterfaceTab.h"

#include <vector>

class CWorldObject;

/** Takes the local level player's live buildings into @p out (counted), ascending by definition record id, equal ids
 * in list order. */
void CollectSortedOwnObjects(std::vector<CWorldObject*>& out);
/** The translation of "translate" + the name of definition @p recordId; empty without a name. */
CCountedString DefinitionDisplayName(i32 recordId);
/**
 * The index in @p recordIds of the first definition that a placement key for building @p kind (and @p variant, the
 * tower size, for kind 0) means; -1 when none is there.
 */
i32 FindBuildableDefinition(const std::vector<i32>& recordIds, i32 kind, i32 variant);
/** Lets go of every building of @p list. */
void ReleaseObjectList(std::vector<CWorldObject*>& list);

class CBuildTab : public CInterfaceTab
{
public:
	i32 GetDialogKind() override { return 2; }
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 1; }
	i32 ShowsLeftTextInToolTip() override { return 1; }
	void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) override { out = text; }
	i32 HasRightText() override { return 1; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 0; }
	i32 IsCheckable() override { return 0; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32 item) override;
	float GetModelSpin() override { return 0.125f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	/** Builds the page as page @p index of @p tabs and fills it; 0 when the tab control refuses it. */
	i32 Create(CTabControl* tabs, i32 index);
	void Refresh();
	/** Every 16th tick: option changes, then the waiting-order counts. */
	void Tick();
	void UpdateQueuedCounts();
	/** The index in recordIds of the first definition of building @p kind (and @p variant for kind 0); -1. */
	i32 FindBuildableDefinition(i32 kind, i32 variant) const;

	std::vector<i32> recordIds;
	std::vector<i32> queuedCounts;
};

class CBuildingsTab : public CInterfaceTab
{
public:
	~CBuildingsTab() override;

	i32 GetDialogKind() override { return 3; }
	i32 OnMessage(u32 type, i32 id, u32 parameter) override;
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 0; }
	i32 ShowsLeftTextInToolTip() override { return 0; }
	void FormatLeftTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 HasRightText() override { return 1; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 0; }
	i32 IsCheckable() override { return 1; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32 item) override;
	float GetModelSpin() override { return 0.1f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	i32 Create(CTabControl* tabs, i32 index);
	void Refresh();
	/** The check states follow the selection. */
	void UpdateCheckStates();

	/** The buildings listed, counted, in item order. */
	std::vector<CWorldObject*> listed;
};
