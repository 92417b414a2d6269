// The building upgrade designer: the list of the player's buildings that can carry weapons, its grid and paging,
// loading a building's equipment into the slot list, the price of the changes and the upgrade orders.

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "dialogs/designer/ConstructorLayout.h"
#include "dialogs/designer/ConstructorRecords.h"
#include "game/LevelPlayer.h"
#include "game/TechnologyState.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "objects/PartExchange.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr u32 StyleBuilding = 0x90001003;
constexpr u32 StyleButtonText = 0x9000000C;
constexpr u32 StyleNumberText = 0x90000002;
/** Object flags: set up in the world; disabled. */
constexpr u32 FlagInitialised = 0x02;
constexpr u32 FlagDisabled = 0x08;
/** Part change kinds of the upgrade command. */
constexpr i32 ChangeRemove = 0;
// ChangeWeapon and ChangeAmmunition send their one new part in the first part argument and -1 in
// the second; ChangeBoth fills both, weapon first, and ChangeRemove sends -1 twice.
constexpr i32 ChangeWeapon = 1;
constexpr i32 ChangeAmmunition = 2;
constexpr i32 ChangeBoth = 3;

// An upgrade in progress is recognised by a CPartExchange among the object's parts. The class
// check comes first because the cast to CActive is unchecked.
bool IsUpgrading(CWorldObject* object)
{
	if (!IsOfClass(object, eClassActive))
	{
		return false;
	}
	for (CWorldObject* part : static_cast<CActive*>(object)->parts)
	{
		if (dynamic_cast<CPartExchange*>(part))
		{
			return true;
		}
	}
	return false;
}

// Puts one text control on a building button. The local reference is given up whether or not
// Create succeeded, so callers have nothing to release.
void AddText(CDialog* owner, const CRect& at, u32 style, i32 id, const char* text)
{
	if (!owner)
	{
		return;
	}
	CStatic* made = new CStatic;
	(void)made->Create(owner, at, style, id, text, GetLookTable(52), ControlPixelLayout);
	made->Release();
}
} // namespace

// Rebuilds the global list from the local player's buildings, keeping those with weapon slots.
// Each entry holds a reference, which the next rebuild releases. Positions can shift on every
// call, so an index kept from before must be looked up again with FindBuilding.
void CConstructorDialog::CollectBuildings()
{
	std::vector<CWorldObject*> old;
	// The list is emptied before any reference is dropped, so code reached from a Release never
	// finds a half-released list. Without a local player it simply stays empty.
	old.swap(ConstructorBuildings);
	for (CWorldObject* building : old)
	{
		building->Release();
	}
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	if (!local)
	{
		return;
	}
	for (i32 i = 0; CWorldObject* object = NextLiveObject(*local->GetBuildingListAddress(), i); ++i)
	{
		if (!IsOfClass(object, eClassBuilding) || !static_cast<CBuilding*>(object)->HasWeaponSlots())
		{
			continue;
		}
		object->AddRef();
		ConstructorBuildings.push_back(object);
	}
	// Buildings of the same definition end up side by side, and the stable sort keeps them in the
	// order of the player's list, so equal buildings do not swap places between refreshes.
	std::stable_sort(ConstructorBuildings.begin(), ConstructorBuildings.end(),
					 [](const CWorldObject* a, const CWorldObject* b) { return a->definitionId < b->definitionId; });
}

// Compares by object identity, not by definition; null or a building outside the list gives -1.
i32 CConstructorDialog::FindBuilding(const CWorldObject* building) const
{
	const auto at = std::find(ConstructorBuildings.begin(), ConstructorBuildings.end(), building);
	return building && at != ConstructorBuildings.end() ? static_cast<i32>(at - ConstructorBuildings.begin()) : -1;
}

// Recollects the list and redraws the current page, then finds the selected building again by its
// pointer, because its old index may now belong to another building. Does nothing outside mode 1.
void CConstructorDialog::RefreshBuildingList(CWorldObject* building)
{
	(void)building;
	if (mode != 1)
	{
		return;
	}
	// Must be worked out before CollectBuildings, while currentEntry still matches the list it was
	// taken from.
	const bool wasVisible =
		currentEntry != -1 && currentEntry >= firstBuilding && currentEntry < firstBuilding + buildingColumns;
	CollectBuildings();
	ShowBuildings(firstBuilding);
	UpdateBuildingScrollButtons();
	if (phase != 1 || !ConstructorSelectedObject)
	{
		return;
	}
	currentEntry = FindBuilding(ConstructorSelectedObject);
	if (currentEntry == -1)
	{
		// A building that only left the list stays selected; one that left the world empties the edit area.
		if (!(ConstructorSelectedObject->flags & FlagInitialised))
		{
			Reset();
		}
		return;
	}
	// The page follows the selected building only if it was on view before the refresh; a player
	// who had paged away from it stays on the current page.
	if (wasVisible)
	{
		ScrollToBuilding(currentEntry);
	}
	const i32 button = currentEntry - firstBuilding;
	if (button >= 0 && button < static_cast<i32>(buildingButtons.size()))
	{
		// ShowBuildings made new buttons, so the check mark has to be set again.
		buildingButtons[static_cast<size_t>(button)]->SetCheck(1);
	}
}

void CConstructorDialog::OnBuildingAdded(CWorldObject* building)
{
	if (mode == 1)
	{
		RefreshBuildingList(building);
	}
}

// A change to a building on the visible page redraws the page. If it is the selected building, its
// equipment is also loaded afresh through SelectBuilding, which replaces the edited view with what
// is fitted now.
void CConstructorDialog::OnObjectChanged(CWorldObject* object, i32 kind)
{
	(void)kind;
	if (mode != 1 || !IsOfClass(object, eClassBuilding))
	{
		return;
	}
	const i32 index = FindBuilding(object);
	if (index != -1 && index >= firstBuilding && index < firstBuilding + buildingColumns)
	{
		RefreshBuildingList(object);
	}
	if (phase == 1 && object == ConstructorSelectedObject)
	{
		const i32 at = FindBuilding(object);
		if (at != -1)
		{
			// Scrolling first brings the building onto the page, so the button number passed to
			// OnBuildingClick lies within it.
			ScrollToBuilding(at);
			OnBuildingClick(at - firstBuilding);
		}
		else
		{
			// The selected building is no longer in the list, so no button can stand for it; it is
			// reloaded directly and held by an extra reference during the call.
			currentEntry = -1;
			object->AddRef();
			SelectBuilding(object);
			object->Release();
		}
	}
}

// Empties each button's model view before removing the button itself. Both scroll buttons are
// switched off too, so a caller that shows a new page must run UpdateBuildingScrollButtons
// afterwards.
void CConstructorDialog::RemoveBuildingButtons()
{
	for (CAnimButton* button : buildingButtons)
	{
		if (button->modelView)
		{
			(void)button->modelView->RemoveAllControls();
		}
		DropToolTip(button);
		(void)RemoveControl(button);
	}
	buildingButtons.clear();
	SetScrollButton(eIdConstructorBuildingsBack, 0);
	SetScrollButton(eIdConstructorBuildingsForward, 0);
}

// Rebuilds the page from scratch with the buildings from index first on, one button per column and
// at least one column. The new buttons are unchecked and the scroll buttons off; callers restore
// both.
void CConstructorDialog::ShowBuildings(i32 first)
{
	firstBuilding = first;
	RemoveBuildingButtons();
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	const bool homeBase = local && local->baseLevel == 1;
	const i32 count = static_cast<i32>(ConstructorBuildings.size());
	const i32 d = std::max(LookTextHeight(52), 1);
	for (i32 i = first; i < std::min(first + std::max(buildingColumns, 1), count); ++i)
	{
		CWorldObject* object = ConstructorBuildings[static_cast<size_t>(i)];
		const i32 k = i - first;
		// Columns are one item width plus one gap apart: with width 100 and gap 10, button 2 spans
		// 220 to 320 from the left edge of the area.
		const CRect at{buildingArea.left + k * (buildingItemWidth + choiceGap), buildingArea.top,
					   buildingArea.left + k * (buildingItemWidth + choiceGap) + buildingItemWidth,
					   buildingArea.bottom};
		CAnimButton* button = new CAnimButton;
		if (!button->Create(StyleBuilding, at, this, eIdConstructorFirstBuilding + k, nullptr))
		{
			button->Release();
			continue;
		}
		button->SetSpin(0.1f, 0.0f, 0.0f);
		buildingButtons.push_back(button);
		button->Release();
		const CBuilding* building = static_cast<const CBuilding*>(object);
		// Missing power takes precedence over the disabled flag: a building with both shows only
		// the no-power text.
		const bool noPower = !building->switchedOn || !building->working;
		const bool disabled = (object->flags & FlagDisabled) != 0;
		CDialog* texts = button->modelView;
		if (descriptionsAsToolTips)
		{
			// The tooltip is not bound to the button's size, so the name may wrap at twice the
			// button width.
			char tip[320];
			(void)WrapToWidth(19, RecordName(object->definitionId).Text(), 2 * at.Width(), tip, sizeof(tip));
			std::string text = tip;
			if (noPower || disabled)
			{
				text += "\n";
				text += Translate(noPower ? "translateBuildingNoPower" : "translateBuildingDisabled");
			}
			AttachToolTip(button, text.c_str());
		}
		else
		{
			char name[256];
			const i32 lines = WrapToWidth(52, RecordName(object->definitionId).Text(), at.Width(), name, sizeof(name));
			// The name gets at most three lines of height, and the state text starts right below
			// it, so a short name moves the state up.
			const i32 nameHeight = std::min(lines, 3) * d;
			AddText(texts, {at.left, at.top, at.right, at.top + nameHeight}, StyleButtonText,
					eIdConstructorFirstBuildingName + k, name);
			const char* power = noPower ? Translate("translateBuildingNoPower")
										: (disabled ? Translate("translateBuildingDisabled") : "");
			AddText(texts, {at.left, at.top + nameHeight, at.left + at.Width() * 2 / 3, at.top + nameHeight + d},
					StyleButtonText, eIdConstructorFirstBuildingPower + k, power);
		}
		// Stays empty for a building whose type number is -1; on a home base level the number gets
		// the translated prefix.
		char number[64] = "";
		if (building->typeNumber != -1)
		{
			if (homeBase)
			{
				std::snprintf(number, sizeof(number), "%s%d", Translate("translateInterfaceOurBasePrefix"),
							  building->typeNumber);
			}
			else
			{
				std::snprintf(number, sizeof(number), "%d", building->typeNumber);
			}
		}
		AddText(texts, {at.right - at.Width() / 4, at.bottom - d, at.right, at.bottom}, StyleNumberText,
				eIdConstructorFirstBuildingNumber + k, number);
		AddText(texts, {at.left, at.bottom - d, at.right - at.Width() / 4, at.bottom}, StyleButtonText,
				eIdConstructorFirstBuildingUpgrade + k,
				IsUpgrading(object) ? Translate("translateBuildingStateUpgrading") : "");
	}
}

namespace
{
// Marks the selected building's button after ShowBuildings has replaced the buttons; nothing
// happens when the selection is on another page.
void CheckSelectedBuilding(CConstructorDialog& dialog)
{
	const i32 button = dialog.currentEntry - dialog.firstBuilding;
	if (dialog.currentEntry != -1 && button >= 0 && button < static_cast<i32>(dialog.buildingButtons.size()))
	{
		dialog.buildingButtons[static_cast<size_t>(button)]->SetCheck(1);
	}
}
} // namespace

void CConstructorDialog::UpdateBuildingScrollButtons()
{
	const i32 count = static_cast<i32>(ConstructorBuildings.size());
	const i32 v = std::max(buildingColumns, 1);
	if (v >= count)
	{
		SetScrollButton(eIdConstructorBuildingsBack, 0);
		SetScrollButton(eIdConstructorBuildingsForward, 0);
		return;
	}
	SetScrollButton(eIdConstructorBuildingsBack, firstBuilding >= 1 ? 1 : 0);
	// Forward is on while buildings remain past the page: with 10 buildings and 4 columns it is on
	// at first 5 (4 < 5) and off at first 6 (4 < 4 fails).
	SetScrollButton(eIdConstructorBuildingsForward, v < count - firstBuilding ? 1 : 0);
}

void CConstructorDialog::ScrollBuildingsBack(i32 page)
{
	if (firstBuilding > 0)
	{
		// Goes back a whole page or a single building, and a page step stops at the start of the
		// list: from first 2 with 4 columns it lands on 0.
		ShowBuildings(page ? std::max(firstBuilding - std::max(buildingColumns, 1), 0) : firstBuilding - 1);
		CheckSelectedBuilding(*this);
	}
	UpdateBuildingScrollButtons();
}

void CConstructorDialog::ScrollBuildingsForward(i32 page)
{
	const i32 count = static_cast<i32>(ConstructorBuildings.size());
	const i32 v = std::max(buildingColumns, 1);
	const i32 first = firstBuilding;
	if (v < count - first)
	{
		i32 next = first + 1;
		if (page)
		{
			// A page step stops where the last page is still full. With 10 buildings and 4
			// columns, first goes from 0 to 4 (4 < 6), then to 6 (4 < 2 fails, so 10 - 4) and not
			// to 8.
			next = v < count - first - v ? first + v : std::max(count - v, 0);
		}
		ShowBuildings(next);
		CheckSelectedBuilding(*this);
	}
	UpdateBuildingScrollButtons();
}

void CConstructorDialog::ScrollToBuilding(i32 a)
{
	const i32 v = std::max(buildingColumns, 1);
	if (a < firstBuilding || a >= firstBuilding + v)
	{
		// Moves the page no further than needed: a building before the page becomes its first, one
		// behind it its last. With 4 columns, entry 7 gives first 4, showing 4 to 7.
		ShowBuildings(a < firstBuilding ? a : a - v + 1);
		CheckSelectedBuilding(*this);
	}
	UpdateBuildingScrollButtons();
}

// Takes a button number on the current page, not a list index. The old mark is cleared before the
// new one is set, so clicking the selected building again leaves it checked and reloads its
// equipment.
void CConstructorDialog::OnBuildingClick(i32 k)
{
	const i32 old = currentEntry - firstBuilding;
	if (currentEntry != -1 && old >= 0 && old < static_cast<i32>(buildingButtons.size()))
	{
		buildingButtons[static_cast<size_t>(old)]->SetCheck(0);
	}
	const i32 index = firstBuilding + k;
	if (k >= 0 && k < static_cast<i32>(buildingButtons.size()))
	{
		buildingButtons[static_cast<size_t>(k)]->SetCheck(1);
	}
	if (k < 0 || index >= static_cast<i32>(ConstructorBuildings.size()))
	{
		return;
	}
	currentEntry = index;
	SelectBuilding(ConstructorBuildings[static_cast<size_t>(index)]);
}

// Makes the building the edited one: reads its equipment into fittedDesign, starts editedView as a
// copy of it, and rebuilds the slots, preview and values from there. Pending edits are lost, so a
// caller that wants to keep them must copy editedView first. Null changes nothing.
void CConstructorDialog::SelectBuilding(CWorldObject* building)
{
	if (!building)
	{
		return;
	}
	phase = 1;
	// The new reference is taken before the old one is dropped; otherwise selecting the same
	// building again could release its last reference.
	building->AddRef();
	if (ConstructorSelectedObject)
	{
		CWorldObject* old = ConstructorSelectedObject;
		ConstructorSelectedObject = nullptr;
		old->Release();
	}
	ConstructorSelectedObject = building;
	fittedDesign.InitFromUnit(building);
	editedView.FromDesign(fittedDesign);
	BuildSlotRadios();
	currentRadio = -1;
	ShowPreview();
	i32 cost = 0, time = 0, hitPoints = 0, shield = 0, armour = 0, speed = 0;
	GetDesignValues(fittedDesign, cost, time, hitPoints, shield, armour, speed);
	ShowBodyValues(1, hitPoints, shield, armour, speed);
	UpdatePreviewAndValues(0);
	ShowCost(1, 0);
	ShowTime(0, -1);
	SetControlText(eIdConstructorBuildingName, RecordName(building->definitionId).Text());
	ShowControl(eIdConstructorBuildingName, 5);
	// Edited and fitted equipment are equal at this point, so there is nothing to order yet.
	canAdd = canUpdate = 0;
	UpdateActionButtons();
	RemoveChoiceButtons();
	selectPending = 0;
	selectDesignNumber = -1;
	if (!slotRadios.empty())
	{
		SelectRadio(0);
	}
}

// Adds up the price of what editedView has and fittedDesign lacks. Emptying a slot adds nothing
// and gives nothing back.
i32 CConstructorDialog::GetUpgradeCost() const
{
	const CUnitDesign& fitted = fittedDesign;
	i32 cost = 0;
	if (editedView.shieldGenerator != fitted.shieldGenerator && editedView.shieldGenerator != -1)
	{
		// Only the difference between the generators is charged: replacing one priced 200 by one
		// priced 500 adds 300, while a building without one pays the full 500.
		cost += ShieldPrice(fitted.chassis, editedView.shieldGenerator) -
				(fitted.shieldGenerator != -1 ? ShieldPrice(fitted.chassis, fitted.shieldGenerator) : 0);
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignView::SSlot& slot = editedView.slots[i];
		const i32 part = (slot.flags & CUnitDesignView::eSlotHasPart) ? slot.part : -1;
		const i32 sub = (slot.flags & CUnitDesignView::eSlotHasSub) ? slot.subPart : -1;
		if (part != fitted.slots[i].part && part != -1)
		{
			const i32 price = GetDefinitionValue(part, eDefCost, 0);
			// A part from the same table as the fitted one costs half, rounded down: 300 becomes
			// 150 and 25 becomes 12. Weapon and ammunition are compared separately, so one may be
			// halved while the other is charged in full.
			cost += SameTable(part, fitted.slots[i].part) ? (price >> 1) : price;
		}
		if (sub != fitted.slots[i].subPart && sub != -1)
		{
			const i32 price = GetDefinitionValue(sub, eDefCost, 0);
			cost += SameTable(sub, fitted.slots[i].subPart) ? (price >> 1) : price;
		}
	}
	return cost;
}

// Sends one command for each slot that differs from the fitted equipment, plus one for a changed
// shield generator. fittedDesign is not updated here.
void CConstructorDialog::OrderUpgrade()
{
	CWorldObject* building = ConstructorSelectedObject;
	if (!building || !GameController)
	{
		return;
	}
	if (editedView.shieldGenerator != fittedDesign.shieldGenerator)
	{
		GameController->ChangeUnitPart(building, editedView.shieldGenerator);
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignView::SSlot& slot = editedView.slots[i];
		const i32 w = (slot.flags & CUnitDesignView::eSlotHasPart) ? slot.part : -1;
		const i32 a = (slot.flags & CUnitDesignView::eSlotHasSub) ? slot.subPart : -1;
		const i32 w0 = fittedDesign.slots[i].part;
		const i32 a0 = fittedDesign.slots[i].subPart;
		if (w == w0 && a == a0)
		{
			continue;
		}
		// The order of these cases matters: an unchanged weapon means that only the ammunition
		// differs, and an emptied weapon slot is tested before the cases that send a new weapon.
		if (w == w0)
		{
			GameController->ChangeUnitParts(building, ChangeAmmunition, i, a, -1);
		}
		else if (w == -1)
		{
			GameController->ChangeUnitParts(building, ChangeRemove, i, -1, -1);
		}
		else if (a == a0 || a == -1)
		{
			// With the ammunition unchanged or absent, only the weapon is sent; ammunition goes
			// along only when it is a new, real part.
			GameController->ChangeUnitParts(building, ChangeWeapon, i, w, -1);
		}
		else
		{
			GameController->ChangeUnitParts(building, ChangeBoth, i, w, a);
		}
	}
}

// Reloads the selected building after research and then puts the player's unfinished edits back on
// top. Slot, choice and view are saved first because the reload goes through SelectBuilding, which
// resets them.
void CConstructorDialog::OnBuildingResearchCompleted()
{
	if (currentEntry == -1 && !ConstructorSelectedObject)
	{
		return;
	}
	const CTechnologyState* technology = Technology();
	// Stands for no slot selected. The slot's code is kept rather than its radio index, since the
	// radios are rebuilt by the reload.
	i32 code = -99;
	if (currentRadio >= 0 && currentRadio < static_cast<i32>(slotCodes.size()))
	{
		code = slotCodes[static_cast<size_t>(currentRadio)];
	}
	const i32 choice = currentChoice >= 0 && currentChoice < static_cast<i32>(choiceIds.size())
						   ? choiceIds[static_cast<size_t>(currentChoice)]
						   : -1;
	const CUnitDesignView remembered = editedView;
	// A selected building without a list entry has no button to click, so it is selected directly,
	// with a reference held during the call.
	if (currentEntry == -1)
	{
		CWorldObject* building = ConstructorSelectedObject;
		building->AddRef();
		SelectBuilding(building);
		building->Release();
	}
	else
	{
		OnBuildingClick(currentEntry - firstBuilding);
	}
	bool changed = false;
	CUnitDesign design = DesignFromView();
	if (remembered.shieldGenerator != fittedDesign.shieldGenerator)
	{
		design.shieldGenerator = remembered.shieldGenerator;
		changed = true;
	}
	// Only parts that differ from the fitted ones are carried over, and each is replaced by what
	// the technology state returns for it; with -1 the slot keeps its fitted part. Without a
	// technology state only the shield edit survives.
	for (i32 i = 0; technology && i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignView::SSlot& slot = remembered.slots[i];
		const i32 part = (slot.flags & CUnitDesignView::eSlotHasPart) ? slot.part : -1;
		const i32 sub = (slot.flags & CUnitDesignView::eSlotHasSub) ? slot.subPart : -1;
		if (part != -1 && part != fittedDesign.slots[i].part)
		{
			const i32 found = technology->FindAvailablePart(part);
			if (found != -1)
			{
				design.slots[i].part = found;
				changed = true;
			}
		}
		if (sub != -1 && sub != fittedDesign.slots[i].subPart)
		{
			i32 found = technology->FindAvailablePart(sub);
			// Ammunition is looked up among the parts first and as kind 3 only if that finds
			// nothing.
			found = found != -1 ? found : technology->FindAvailableKind3(sub);
			if (found != -1)
			{
				design.slots[i].subPart = found;
				changed = true;
			}
		}
	}
	if (changed)
	{
		editedView.FromDesign(design);
	}
	RestoreAfterResearch(remembered, code, choice, changed, nullptr, -1);
	if (changed)
	{
		// The restored design can turn out equal to the fitted one, and then there is nothing to
		// update. This has to come after the reload, which cleared canUpdate.
		canUpdate = design.Equals(fittedDesign) ? 0 : 1;
		UpdateActionButtons();
	}
}
