/** @file
 * The production window's sub-tabs. `CProductionTab`: the local player's designs that the shown factory can make, with
 * price, queue counts and a progress bar on the design in production (a click orders one more, a right click takes one
 * back). `CBuildingsCategoryTab`: the buildings the shown builder can put up on this level, sorted into Production,
 * Economy, Defense and Other, with the builder's special construction commands at the end of the Defense page.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "interface/tabs/InterfaceTab.h"

#include <vector>

class CBuilding;
class CWorldObject;

/** The factory whose production sub-tabs are shown (counted), or null. */
extern CWorldObject* ProductionBuilding;
/** The builder whose building sub-tabs are shown (counted), or null. */
extern CWorldObject* ProductionBuilder;
/** Makes @p object the shown factory (@p builder 0) or builder (1), holding a reference; null lets go. */
void SetProductionObject(i32 builder, CWorldObject* object);

/** The special construction commands of the Defense page, in page order. */
constexpr i32 SpecialConstructionKinds[8] = {31, 34, 33, 36, 35, 30, 29, 32};

/**
 * The category (0 Production, 1 Economy, 2 Defense, 3 Other) of building definition @p recordId: its category word,
 * or, in a data set without one, the category its building kind belongs to.
 */
i32 BuildingCategoryOf(i32 recordId);

class CProductionTab : public CInterfaceTab
{
public:
	i32 GetDialogKind() override { return 8; }
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 1; }
	i32 ShowsLeftTextInToolTip() override { return 1; }
	void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) override { out = text; }
	i32 HasRightText() override { return 1; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 1; }
	i32 IsCheckable() override { return 0; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32 item) override;
	float GetModelSpin() override { return 0.125f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	/** Builds the page of @p pageCategory (1 Land, 2 Water, 4 Air, 16 Military, 32 Civil) as page @p index. */
	i32 Create(CTabControl* tabs, i32 index, i32 pageCategory);
	/** Lists the shown factory's designs of the page's category anew. */
	void Refresh();
	/** Every 16th tick: options, the progress bar and the queue counts. */
	void Tick();
	/** The number of designs the page would list now (a change asks for a refresh). */
	i32 CountListedDesigns() const;

	i32 category = 0;
	std::vector<i32> designNumbers;
	std::vector<i32> queuedAhead;
	std::vector<i32> queuedTotal;
	i32 continuous = 0;
	i32 lastProduction = -1;
	i32 productionTime = 0;
	i32 lastProgress = 0;
};

class CBuildingsCategoryTab : public CInterfaceTab
{
public:
	i32 GetDialogKind() override { return 9; }
	i32 ShowsNameInToolTip() override { return 1; }
	i32 HasLeftText() override { return 1; }
	i32 ShowsLeftTextInToolTip() override { return 1; }
	void FormatLeftTextForToolTip(const CCountedString& text, CCountedString& out) override { out = text; }
	i32 HasRightText() override { return 0; }
	i32 ShowsRightTextInToolTip() override { return 0; }
	void FormatRightTextForToolTip(const CCountedString&, CCountedString& out) override { out = ""; }
	i32 ShowsProgress() override { return 0; }
	i32 IsCheckable() override { return 0; }
	i32 TogglesOnClick() override { return 0; }
	i32 RightClickSwitchesTab() override { return 1; }
	void OnItemClick(i32 item, i32 doubleClick) override;
	i32 OnItemRightClick(i32 item) override
	{
		(void)item;
		return 0;
	}
	float GetModelSpin() override { return 0.125f; }
	const CMeshButtonData* LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount]) override;
	i32 GetItemColour(i32 item) override;
	i32 ShowsToolTipsOverFullScreenDialog() override { return 0; }

	/** Builds the page of @p pageCategory (0 Production, 1 Economy, 2 Defense, 3 Other) as page @p index. */
	i32 Create(CTabControl* tabs, i32 index, i32 pageCategory);
	void Refresh();
	/** The command kind of special item @p item, or -1 for a building item or none. */
	i32 SpecialKindOf(i32 item) const;

	i32 category = 0;
	std::vector<i32> recordIds;
	i32 extraCount = 0;
	i32 extraMask = 0;
};
