/** @file
 * `CPlatoonsTab`: the side panel's page of the local player's platoons on the current level. A click selects a
 * platoon (with Ctrl adds it), a right click centres the view on it.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "interface/tabs/InterfaceTab.h"

#include <vector>

class CWorldObject;

class CPlatoonsTab : public CInterfaceTab
{
public:
	~CPlatoonsTab() override;

	i32 GetDialogKind() override { return 4; }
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
	float GetModelSpin() override { return 0.0f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	i32 Create(CTabControl* tabs, i32 index);
	void Refresh();
	/** Every 16th tick: option changes. */
	void Tick() { ApplyOptionChanges(); }
	void UpdateCheckStates();

	/** The platoons listed, counted, in item order. */
	std::vector<CWorldObject*> listed;
};

/** The colour index of the local level player (0 without one). */
i32 LocalPlayerColour();
/** The local level player's slot in its player's level list, or -1. */
i32 LocalPlayerSlot();
