// The unit designer's design pages.

#include "dialogs/designer/ConstructorTab.h"

#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/TechnologyState.h"
#include "game/UnitDesignList.h"
#include "gui/controls/TabControl.h"
#include "interface/panel/PreviewModels.h"

#include <algorithm>
#include <string>

// Shows one kind of the local player's designs as page items and turns item positions back into
// design numbers. Create picks the titles from the kind mask, makes the base page, stores the mask
// and calls Refresh, which rebuilds the items. The shared state is designNumbers: entry i is the
// design behind item i, and model loading and both lookups go through it. A click climbs the
// parent windows to the designer, which is handed the page's index and the item. Without a game
// controller or local player a refresh leaves the page empty.
i32 CConstructorTab::HasRightText()
{
	return GameController && GameController->predefinedDesigns.IsEnabled() ? 1 : 0;
}

i32 CConstructorTab::GetItemColour(i32)
{
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	return local ? local->colour : 0;
}

const CMeshButtonData* CConstructorTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	if (!local || !local->player || item < 0 || item >= static_cast<i32>(designNumbers.size()))
	{
		return nullptr;
	}
	// The page keeps numbers, not pointers, so the design is looked up afresh on each call; a
	// number that is no longer found gives null, like an item out of range.
	const CUnitDesign* design = local->player->technology.FindDesignAnyList(designNumbers[static_cast<size_t>(item)]);
	return design ? LoadDesignPreviewModels(*design, models, 1) : nullptr;
}

i32 CConstructorTab::Create(CTabControl* tabs, i32 index, i32 mask)
{
	const char* longKey = nullptr;
	const char* shortKey = nullptr;
	switch (mask)
	{
	case 1:
		longKey = "translateTabProductionLandLong";
		shortKey = "translateTabProductionLandShort";
		break;
	case 2:
		longKey = "translateTabProductionWaterLong";
		shortKey = "translateTabProductionWaterShort";
		break;
	case 4:
		longKey = "translateTabProductionAirLong";
		shortKey = "translateTabProductionAirShort";
		break;
	case 0x10:
		longKey = "translateTabProductionMilitaryLong";
		shortKey = "translateTabProductionMilitaryShort";
		break;
	case 0x20:
		longKey = "translateTabProductionCivilLong";
		shortKey = "translateTabProductionCivilShort";
		break;
	default:
		break;
	}
	const std::string longTitle = longKey ? Translate(longKey) : "";
	const std::string shortTitle = shortKey ? Translate(shortKey) : "";
	if (!CInterfaceTab::Create(tabs, index, longTitle.c_str(), shortTitle.c_str()))
	{
		return 0;
	}
	// The mask has to be stored before Refresh, which uses it to choose the lists and filter the
	// designs.
	kindMask = mask;
	Refresh();
	return 1;
}

void CConstructorTab::Refresh()
{
	// Taken before ClearItems, so that the scroll position from before the rebuild is the one
	// asked for.
	wantedFirstVisible = firstVisible;
	ClearItems();
	designNumbers.clear();
	const std::string sign = Translate("translateConstructorPredefinedSign");
	const bool predefined = HasRightText() != 0;
	const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	const CTechnologyState* technology = local && local->player ? &local->player->technology : nullptr;
	if (technology)
	{
		// Masks 1 and 4 select none of these lists, so such a page gets titles but no items.
		const CUnitDesignArray* lists[3] = {(kindMask & 0x10) ? &technology->militaryDesigns : nullptr,
											(kindMask & 0x20) ? &technology->civilDesigns : nullptr,
											(kindMask & 2) ? &technology->waterDesigns : nullptr};
		for (const CUnitDesignArray* list : lists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				const CUnitDesign& design = (*list)[i];
				if (!(design.flags & kindMask))
				{
					continue;
				}
				// One number is pushed for each AddItem call, in the same order; skipping a design
				// must skip both, or items and numbers drift apart.
				designNumbers.push_back(design.number);
				const bool marked = predefined && local && IsPredefinedDesign(local->side, design);
				(void)AddItem(design.name.Text(), "", marked ? sign.c_str() : "");
			}
		}
	}
	ShowItems();
}

i32 CConstructorTab::GetDesignNumber(i32 item) const
{
	return item >= 0 && item < static_cast<i32>(designNumbers.size()) ? designNumbers[static_cast<size_t>(item)] : -1;
}

i32 CConstructorTab::FindDesign(i32 number) const
{
	const auto at = std::find(designNumbers.begin(), designNumbers.end(), number);
	return at == designNumbers.end() ? -1 : static_cast<i32>(at - designNumbers.begin());
}

void CConstructorTab::OnItemClick(i32 item, i32)
{
	CConstructorDialog* designer = nullptr;
	for (CWindow* window = GetParent(); window; window = window->GetParent())
	{
		designer = dynamic_cast<CConstructorDialog*>(window);
		if (designer)
		{
			break;
		}
	}
	if (!designer)
	{
		return;
	}
	// Stays -1 if the designer does not list this page, and is passed on like that.
	i32 index = -1;
	for (size_t i = 0; i < designer->pages.size(); ++i)
	{
		if (designer->pages[i] == this)
		{
			index = static_cast<i32>(i);
		}
	}
	designer->OnPageItemClick(index, item);
}
