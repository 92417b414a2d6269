/*
 * Provides the pages for ordering units from a factory and for placing buildings with a builder. A
 * production page lists the designs that the shown factory can make and that match its category;
 * Refresh builds the items, and Tick then compares stored counts with the factory's and updates
 * only what changed. A building page lists the available buildings of one category, followed on
 * page 2 by special commands noted when the page was created. In both, arrays run parallel to the
 * item numbers, so they are cleared and filled together with the items. The objects being served
 * are shared through ProductionBuilding and ProductionBuilder.
 */
#include "interface/tabs/ProductionTab.h"

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/TechnologyState.h"
#include "interface/tabs/BuildTab.h"
#include "interface/tabs/PlatoonsTab.h"
#include "level/LevelMap.h"
#include "units/Builder.h"
#include "world/CommandList.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"

// Both pointers hold a counted reference and may be null. They should be changed through
// SetProductionObject, which keeps the counts right.
CWorldObject* ProductionBuilding = nullptr;
CWorldObject* ProductionBuilder = nullptr;

void SetProductionObject(i32 builder, CWorldObject* object)
{
	CWorldObject*& slot = builder ? ProductionBuilder : ProductionBuilding;
	// The new object gains its reference before the old one loses its own. If both are the same
	// object, the reverse order could drop the last reference and leave a dead pointer in the
	// slot. A null object just empties the slot.
	if (object)
	{
		object->AddRef();
	}
	if (slot)
	{
		slot->Release();
	}
	slot = object;
}

namespace
{
/** The word of a building definition that holds its category on the builder's pages. */
constexpr i32 eWordBuildingCategory = 82;
/** The work state of a factory that is making something. */
constexpr i32 eFactoryProducing = 1;

CCountedString Number(i32 value)
{
	CCountedString text;
	(void)FormatDataText(text, "%d", {SDataTextArgument(static_cast<i64>(value))});
	return text;
}

/** The queue text: "ahead/total" in continuous mode, "ahead" otherwise; empty with nothing to count. */
CCountedString QueueText(i32 ahead, i32 total, i32 continuous)
{
	CCountedString text;
	// With 2 ahead of 5 in total, continuous mode gives "2/5" and the other mode "2". With 0 ahead
	// of 3, continuous mode still gives "0/3", while the other mode gives an empty text.
	if (continuous && (ahead != 0 || total != 0))
	{
		(void)FormatDataText(text, "%d/%d",
							 {SDataTextArgument(static_cast<i64>(ahead)), SDataTextArgument(static_cast<i64>(total))});
	}
	else if (!continuous && ahead != 0)
	{
		text = Number(ahead);
	}
	return text;
}

CBuilding* ShownFactory()
{
	// The cast gives null both when nothing is set and when the object is not a building, so
	// callers need only one check.
	return dynamic_cast<CBuilding*>(ProductionBuilding);
}

/** The local player's design lists that a factory of building kind @p kind makes from, in page order. */
i32 DesignListsFor(i32 kind, const CUnitDesignArray* (&lists)[2])
{
	// Returns how many entries of lists were filled. Without a local player this is 0 and the
	// entries stay untouched, so callers must loop up to the count and not over the whole array.
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	if (!local || !local->player)
	{
		return 0;
	}
	const CTechnologyState& technology = local->player->technology;
	switch (kind)
	{
	case 32:
		lists[0] = &technology.militaryDesigns;
		lists[1] = &technology.civilDesigns;
		return 2;
	case 7:
		lists[0] = &technology.waterDesigns;
		return 1;
	case 6:
		lists[0] = &technology.militaryDesigns;
		return 1;
	default:
		lists[0] = &technology.civilDesigns;
		return 1;
	}
}

/** The design @p number of the lists the shown factory makes from, or null. */
const CUnitDesign* FindShownDesign(i32 number)
{
	// The search covers all lists of the factory regardless of page category. The pointer leads
	// into the player's own design list, so it is meant for use at once and not for keeping.
	const CBuilding* factory = ShownFactory();
	const CUnitDesignArray* lists[2] = {};
	const i32 count = factory ? DesignListsFor(factory->buildingKind, lists) : 0;
	for (i32 l = 0; l < count; ++l)
	{
		for (const CUnitDesign& design : *lists[l])
		{
			if (design.number == number)
			{
				return &design;
			}
		}
	}
	return nullptr;
}

// The row order is fixed by the title index chosen in CProductionTab::Create: page categories 1,
// 2, 4, 16 and 32 take rows 0 to 4.
const char* const ProductionTitles[][2] = {
	{"translateTabProductionLandLong", "translateTabProductionLandShort"},
	{"translateTabProductionWaterLong", "translateTabProductionWaterShort"},
	{"translateTabProductionAirLong", "translateTabProductionAirShort"},
	{"translateTabProductionMilitaryLong", "translateTabProductionMilitaryShort"},
	{"translateTabProductionCivilLong", "translateTabProductionCivilShort"},
};

// Indexed directly by the category that BuildingCategoryOf returns, so the rows must stay in the
// order 0 to 3.
const char* const CategoryTitles[][2] = {
	{"translateTabBuildingsProductionLong", "translateTabBuildingsProductionShort"},
	{"translateTabBuildingsEconomyLong", "translateTabBuildingsEconomyShort"},
	{"translateTabBuildingsDefenseLong", "translateTabBuildingsDefenseShort"},
	{"translateTabBuildingsOtherLong", "translateTabBuildingsOtherShort"},
};
} // namespace

// A category stored in the definition wins if it lies in 0 to 3. Any other value, including the
// default -1 for a missing one, falls back to the building kind, and an unlisted or missing kind
// ends up in category 3.
i32 BuildingCategoryOf(i32 recordId)
{
	const i32 stored = GetDefinitionValue(recordId, eWordBuildingCategory, -1);
	if (stored >= 0 && stored <= 3)
	{
		return stored;
	}
	switch (GetDefinitionValue(recordId, CBuilding::eWordBuildingKind, -1))
	{
	case 5:
	case 6:
	case 7:
	case 32:
	case 3:
	case 13:
		return 0; // factories, research and the headquarters
	case 1:
	case 2:
	case 4:
	case 8:
	case 9:
	case 10:
	case 11:
	case 29:
	case 30:
	case 31:
		return 1; // power, mining, refining, stores and transport
	case 0:
	case 14:
	case 18:
	case 24:
	case 27:
		return 2; // towers, missiles and walls
	default:
		return 3;
	}
}

// ---- Production pages ----

i32 CProductionTab::Create(CTabControl* tabs, i32 index, i32 pageCategory)
{
	// A page category without a title keeps -1. The page is then still created, with empty titles.
	i32 title = -1;
	switch (pageCategory)
	{
	case 1:
		title = 0;
		break;
	case 2:
		title = 1;
		break;
	case 4:
		title = 2;
		break;
	case 16:
		title = 3;
		break;
	case 32:
		title = 4;
		break;
	default:
		break;
	}
	const i32 made = CInterfaceTab::Create(tabs, index, title < 0 ? "" : Translate(ProductionTitles[title][0]),
										   title < 0 ? "" : Translate(ProductionTitles[title][1]));
	if (made)
	{
		// The category must be set before Refresh, which uses it to filter the designs.
		category = pageCategory;
		Refresh();
	}
	return made;
}

// Applies the same filter as Refresh, so the count agrees with the items a refresh would list,
// without needing a built page. The category is a bit mask: a design with flags 17 counts for page
// 1 and for page 16.
i32 CProductionTab::CountListedDesigns() const
{
	const CBuilding* factory = ShownFactory();
	const CUnitDesignArray* lists[2] = {};
	const i32 count = factory ? DesignListsFor(factory->buildingKind, lists) : 0;
	i32 listed = 0;
	for (i32 l = 0; l < count; ++l)
	{
		for (const CUnitDesign& design : *lists[l])
		{
			listed += (design.flags & category) ? 1 : 0;
		}
	}
	return listed;
}

void CProductionTab::Refresh()
{
	// The scroll position is noted before the items go. The three arrays are cleared along with
	// the items, because an item number is used as an index into all of them.
	wantedFirstVisible = firstVisible;
	ClearItems();
	designNumbers.clear();
	queuedAhead.clear();
	queuedTotal.clear();
	// Forgets the design last seen in production, so the comparison in Tick starts afresh.
	lastProduction = -1;
	CBuilding* factory = ShownFactory();
	if (!factory)
	{
		return;
	}
	const CUnitDesignArray* lists[2] = {};
	const i32 count = DesignListsFor(factory->buildingKind, lists);
	// Read before the loop, because QueueText needs the mode, and stored so that Tick can notice a
	// later switch.
	continuous = factory->IsProductionContinuous();
	const bool working = factory->GetWorkState() == eFactoryProducing;
	for (i32 l = 0; l < count; ++l)
	{
		for (const CUnitDesign& design : *lists[l])
		{
			if (!(design.flags & category))
			{
				continue;
			}
			const i32 ahead = factory->CountQueuedFrom(design.number);
			const i32 total = factory->CountQueued(design.number);
			// One entry goes into each array per item, in step with AddItem below. Skipped designs
			// must add nothing, or later indexes would be shifted.
			designNumbers.push_back(design.number);
			queuedAhead.push_back(ahead);
			queuedTotal.push_back(total);
			const i32 item = AddItem(design.name.Text(), Number(design.totalCost).Text(),
									 QueueText(ahead, total, continuous).Text());
			if (working && design.number == factory->GetCurrentProduction())
			{
				const CUnitDesign* producing = factory->GetCurrentProductionDesign();
				lastProduction = design.number;
				// The factory's own design for the current work is preferred for the total time;
				// the listed design only stands in when there is none.
				productionTime = producing ? producing->totalTime : design.totalTime;
				lastProgress = factory->GetProductionProgress();
				// The progress value counts as time left, so the bar gets the difference: with a
				// total of 100 and 30 left it stands at 70.
				ShowItemProgress(item, productionTime, productionTime - lastProgress);
			}
		}
	}
	ShowItems();
}

void CProductionTab::Tick()
{
	ApplyOptionChanges();
	CBuilding* factory = ShownFactory();
	if (!factory)
	{
		return;
	}
	const i32 producing = factory->GetCurrentProduction();
	const bool working = factory->GetWorkState() == eFactoryProducing;
	// Hiding also resets progressItem to -1, which sends the code below into the search for the
	// item of the new design.
	if (!working || producing != lastProduction)
	{
		HideItemProgress();
	}
	lastProduction = producing;
	if (working && producing != -1)
	{
		// No item has the bar yet, so the produced design is looked up by number. If it is not on
		// this page nothing is found, progressItem stays negative and the next tick searches
		// again.
		if (progressItem < 0)
		{
			for (size_t i = 0; i < designNumbers.size(); ++i)
			{
				if (designNumbers[i] == producing)
				{
					const CUnitDesign* design = factory->GetCurrentProductionDesign();
					productionTime = design ? design->totalTime : 0;
					lastProgress = factory->GetProductionProgress();
					ShowItemProgress(static_cast<i32>(i), productionTime, productionTime - lastProgress);
					break;
				}
			}
		}
		else if (factory->GetProductionProgress() != lastProgress)
		{
			// The bar is made again only when the value has moved. progressItem is passed by
			// value, so it survives the reset inside ShowItemProgress.
			lastProgress = factory->GetProductionProgress();
			ShowItemProgress(progressItem, productionTime, productionTime - lastProgress);
		}
	}
	// The old mode is kept for comparison, since a switch changes the text even if the counts do
	// not: "2/5" turns into "2".
	const i32 wasContinuous = continuous;
	continuous = factory->IsProductionContinuous();
	for (size_t i = 0; i < designNumbers.size() && i < queuedAhead.size(); ++i)
	{
		const i32 ahead = factory->CountQueuedFrom(designNumbers[i]);
		const i32 total = factory->CountQueued(designNumbers[i]);
		// Outside continuous mode a changed total is ignored, as the text does not show it. The
		// stored total may then be out of date, but a switch of mode passes this test for no item
		// and so renews them all.
		if (ahead == queuedAhead[i] && (!continuous || total == queuedTotal[i]) && wasContinuous == continuous)
		{
			continue;
		}
		queuedAhead[i] = ahead;
		queuedTotal[i] = total;
		SetItemRightText(static_cast<i32>(i), QueueText(ahead, total, continuous).Text());
	}
}

void CProductionTab::OnItemClick(i32 item, i32 doubleClick)
{
	// A double click follows its first click, which has ordered already.
	if (!doubleClick && GameController && item >= 0 && item < static_cast<i32>(designNumbers.size()))
	{
		GameController->OrderProduction(designNumbers[static_cast<size_t>(item)], 1);
	}
}

i32 CProductionTab::OnItemRightClick(i32 item)
{
	// Returning 0 lets the base class go on to its tab switch; returning 1 ends the handling. The
	// answer rests on the count the page last stored, not on a new question to the factory.
	if (!GameController || item < 0 || item >= static_cast<i32>(designNumbers.size()))
	{
		return 0;
	}
	GameController->OrderProduction(designNumbers[static_cast<size_t>(item)], 0);
	// Nothing ahead to take back: the click may still switch pages.
	return queuedAhead[static_cast<size_t>(item)] > 0 ? 1 : 0;
}

const CMeshButtonData* CProductionTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	// The page keeps only numbers, so the design is looked up afresh. One that has since left the
	// lists, or a missing factory, gives null and no preview is loaded.
	const CUnitDesign* design = item >= 0 && item < static_cast<i32>(designNumbers.size())
									? FindShownDesign(designNumbers[static_cast<size_t>(item)])
									: nullptr;
	return design ? LoadDesignPreviewModels(*design, models, 1) : nullptr;
}

i32 CProductionTab::GetItemColour(i32 item)
{
	(void)item;
	return LocalPlayerColour();
}

// ---- Building category pages ----

i32 CBuildingsCategoryTab::Create(CTabControl* tabs, i32 index, i32 pageCategory)
{
	const bool known = pageCategory >= 0 && pageCategory <= 3;
	category = pageCategory;
	// The special commands are gathered before the base Create and Refresh, because Refresh lists
	// them from these two fields.
	extraCount = 0;
	extraMask = 0;
	if (pageCategory == 2 && GameController)
	{
		// The special commands are the ones the builder offers now; the page keeps them.
		const CCommandList& buttons = *GameController->GetCommandButtons();
		for (const CCommandButton& button : buttons)
		{
			for (i32 j = 0; j < 8; ++j)
			{
				// Bit j stands for entry j of SpecialConstructionKinds. The mask test counts a
				// kind once even if several buttons have it. Entries 1 and 4 give a mask of 2 + 16
				// = 18 and a count of 2.
				if (button.kind == SpecialConstructionKinds[j] && !(extraMask & (1 << j)))
				{
					extraMask |= 1 << j;
					++extraCount;
				}
			}
		}
	}
	const i32 made = CInterfaceTab::Create(tabs, index, known ? Translate(CategoryTitles[pageCategory][0]) : "",
										   known ? Translate(CategoryTitles[pageCategory][1]) : "");
	if (made)
	{
		Refresh();
	}
	return made;
}

// Translates an item number after the buildings into a command kind, or -1. With 5 buildings and
// mask 18, item 5 gives entry 1, item 6 gives entry 4 and item 7 gives -1.
i32 CBuildingsCategoryTab::SpecialKindOf(i32 item) const
{
	i32 special = item - static_cast<i32>(recordIds.size());
	if (special < 0 || special >= extraCount)
	{
		return -1;
	}
	for (i32 j = 0; j < 8; ++j)
	{
		// The counter goes down only at set bits, because the mask test comes first and stops the
		// evaluation at a clear one.
		if ((extraMask & (1 << j)) && special-- == 0)
		{
			return SpecialConstructionKinds[j];
		}
	}
	return -1;
}

void CBuildingsCategoryTab::Refresh()
{
	wantedFirstVisible = firstVisible;
	ClearItems();
	recordIds.clear();
	const CLevelPlayer* local = GameController ? GameController->GetLocalPlayer() : nullptr;
	const i32 slot = LocalPlayerSlot();
	// The slot is an index into levelAvailableBuildings, so -1 has to be kept out here. Without a
	// player the page can still list its special commands.
	if (local && local->player && slot >= 0)
	{
		const CLevelMap* level = local->GetLevelMap();
		// Shipyards only on a level whose land takes them.
		const bool shipyards = level && level->description.landKind == 1;
		for (i32 id : local->player->technology.levelAvailableBuildings[slot])
		{
			if (BuildingCategoryOf(id) != category ||
				(!shipyards && GetDefinitionValue(id, CBuilding::eWordBuildingKind, -1) == 7))
			{
				continue;
			}
			recordIds.push_back(id);
			const i32 price = GetDefinitionValue(id, CBuilding::eWordCost, 0);
			(void)AddItem(DefinitionDisplayName(id).Text(), Number(price).Text(), "");
		}
	}
	const CCommandList* buttons = GameController ? GameController->GetCommandButtons() : nullptr;
	// recordIds must be complete by now, since SpecialKindOf subtracts its size. The loop ends by
	// itself at the first item past the noted commands.
	for (i32 item = static_cast<i32>(recordIds.size()); SpecialKindOf(item) != -1; ++item)
	{
		// A command that is no longer offered keeps its item, with an empty caption. Dropping it
		// would shift the following items away from the kinds that SpecialKindOf computes for
		// them.
		const i32 at = buttons ? buttons->FindKind(SpecialKindOf(item)) : -1;
		const CCommandButton* button = at >= 0 ? &(*buttons)[at] : nullptr;
		const char* caption = !button ? "" : button->text.IsEmpty() ? button->text2.Text() : button->text.Text();
		// Walls and bridges show the price of one piece of the builder at work.
		const CBuilder* builder = dynamic_cast<const CBuilder*>(ProductionBuilder);
		// Without a builder, or with a price of 0, the price text is left empty rather than
		// showing "0".
		const i32 price = builder ? builder->GetPiecePrice(SpecialKindOf(item)) : 0;
		(void)AddItem(caption, price > 0 ? Number(price).Text() : "", "");
	}
	ShowItems();
}

void CBuildingsCategoryTab::OnItemClick(i32 item, i32 doubleClick)
{
	(void)doubleClick; // a double click places again
	if (!GameController || item < 0)
	{
		return;
	}
	// Items below the size of recordIds are buildings and start a placement; the rest are special
	// commands, and an item past both kinds does nothing.
	if (item < static_cast<i32>(recordIds.size()))
	{
		GameController->BeginBuilderPlacement(recordIds[static_cast<size_t>(item)]);
		return;
	}
	const i32 kind = SpecialKindOf(item);
	CCommandList& buttons = *GameController->GetCommandButtons();
	// The button is searched for at each click, as its place in the list may have changed since
	// the page was filled. If it is no longer there, the click has no effect.
	const i32 at = kind == -1 ? -1 : buttons.FindKind(kind);
	if (at >= 0)
	{
		// A copy is passed on, so the call does not depend on the list entry staying unchanged
		// while the command runs.
		const CCommandButton button = buttons[at];
		GameController->ExecuteCommandButton(button, at);
	}
}

const CMeshButtonData* CBuildingsCategoryTab::LoadItemModels(i32 item, CModel* (&models)[AnimButtonModelCount])
{
	if (item >= 0 && item < static_cast<i32>(recordIds.size()))
	{
		return LoadObjectPreviewModels(recordIds[static_cast<size_t>(item)], models, 1);
	}
	// A special command shows the mesh of its entry of the player-interface mesh record.
	const i32 kind = SpecialKindOf(item);
	for (i32 j = 0; j < eInterfaceMeshCount; ++j)
	{
		// The same index j serves the kind table and the interface meshes, so both must keep the
		// same order. The test for -1 keeps an item without a command from matching an entry.
		if (kind != -1 && SpecialConstructionKinds[j] == kind)
		{
			return LoadInterfaceMeshPreviewModel(j, models);
		}
	}
	// Reached when the item matches nothing; the caller's array is cleared so that it does not
	// carry on with earlier entries.
	ClearPreviewModels(models);
	return nullptr;
}

i32 CBuildingsCategoryTab::GetItemColour(i32 item)
{
	(void)item;
	return LocalPlayerColour();
}
