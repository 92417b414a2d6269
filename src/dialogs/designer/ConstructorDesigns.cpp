// The designer's values and its actions on designs: the preview and value texts, new, edit, add, update, delete,
// move and predefined designs, and how the designer follows the player's design lists and completed research.

#include "base/GameTick.h"
#include "base/TranslationTable.h"
#include "controller/GameController.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "dialogs/designer/ConstructorRecords.h"
#include "dialogs/designer/ConstructorTab.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "game/TechnologyState.h"
#include "game/UnitDesignList.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "interface/panel/PreviewModels.h"
#include "objects/Weapon.h"
#include "world/ClassIds.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <string>

namespace
{
/** Appends the line of @p key formatted with @p value to @p text (line feeds between lines); -1 leaves it out. */
void AppendLine(std::string& text, const char* key, i32 value)
{
	if (value == -1)
	{
		return;
	}
	CCountedString line;
	(void)FormatDataText(line, Translate(key), {SDataTextArgument(value)});
	if (!text.empty())
	{
		text += "\n";
	}
	text += line.Text();
}

// Equal means the same length and the same characters, case included. The length test comes first,
// so std::equal does not read past the end of b.
bool SameText(const CCountedString& a, const CCountedString& b)
{
	return a.Length() == b.Length() && std::equal(a.Text(), a.Text() + a.Length(), b.Text());
}
} // namespace

// ---- Values ----

void CConstructorDialog::ShowPreview()
{
	// The preview models come from the design's chassis and parts.
	if (previewButton)
	{
		CModel* models[AnimButtonModelCount] = {};
		// The loader also returns the record from which the button's view is made, so loading has
		// to come before SetModels.
		const CMeshButtonData* record = LoadDesignPreviewModels(DesignFromView(), models, 0);
		previewButton->SetModels(models, MakePreviewView(LocalColour(), record));
		ClearPreviewModels(models);
	}
}

// Fills the outputs in the form ShowBodyValues expects: -1 leaves a line out, while 0 is shown as
// a value. Cost and time are computed even for a design without a chassis.
void CConstructorDialog::GetDesignValues(const CUnitDesign& design, i32& cost, i32& time, i32& hitPoints, i32& shield,
										 i32& armour, i32& speed) const
{
	// ComputeDesignTotals writes into the design it is given, so it works on a copy and the
	// caller's design stays as it is.
	CUnitDesign totals = design;
	totals.totalCost = totals.totalTime = 0;
	ComputeDesignTotals(totals);
	cost = totals.totalCost;
	time = totals.totalTime;
	if (design.chassis == -1)
	{
		hitPoints = 0;
		shield = -1;
		armour = 0;
		speed = mode == 0 ? 0 : -1;
		return;
	}
	hitPoints = GetDefinitionValue(design.chassis, eDefHitPoints, 0);
	armour = GetDefinitionValue(design.chassis, eDefArmour, 0);
	// Three cases: a chassis without a shield table gets no shield line, one that has a table but
	// no generator fitted shows 0, and otherwise the strength comes from the record for this
	// chassis and generator.
	if (GetDefinitionValue(design.chassis, eDefShieldTable, -1) == -1)
	{
		shield = -1;
	}
	else if (design.shieldGenerator == -1)
	{
		shield = 0;
	}
	else
	{
		shield = GetDefinitionValue(ShieldRecord(design.chassis, design.shieldGenerator), eDefShieldStrength, 0);
	}
	const u32 classId = static_cast<u32>(GetDefinitionValue(design.chassis, eDefClassId, 0));
	// All bits of the mask must be set for a speed to be shown. A class id of 0xC00100 lacks the
	// lowest one, so the speed becomes -1 and its line is dropped.
	speed = (classId & 0xC00101) == 0xC00101 ? GetChassisSpeed(design.chassis) : -1;
}

void CConstructorDialog::ShowBodyValues(i32 show, i32 hitPoints, i32 shield, i32 armour, i32 speed)
{
	if (!show)
	{
		ShowControl(eIdConstructorBodyValues, 0);
		return;
	}
	std::string text;
	AppendLine(text, "translateConstructorHP", hitPoints);
	AppendLine(text, "translateConstructorShield", shield);
	AppendLine(text, "translateConstructorArmour", armour);
	AppendLine(text, "translateConstructorSpeed", speed);
	SetControlText(eIdConstructorBodyValues, text.c_str());
	ShowControl(eIdConstructorBodyValues, 5);
}

// Here air has three states: -1 leaves the line out, 0 gives the "no" answer and other values the
// "yes" answer. With show at 0 the control is hidden and the values are ignored.
void CConstructorDialog::ShowWeaponValues(i32 show, i32 damage, i32 range, i32 air, i32 ammunition)
{
	if (!show)
	{
		ShowControl(eIdConstructorWeaponValues, 0);
		return;
	}
	std::string text;
	AppendLine(text, "translateConstructorDamage", damage);
	AppendLine(text, "translateConstructorRange", range);
	if (air != -1)
	{
		CCountedString line;
		// The answer is held in a local string so that the pointer passed to the formatter stays
		// valid during the call.
		const std::string answer =
			Translate(air != 0 ? "translateConstructorShootToAirYes" : "translateConstructorShootToAirNo");
		(void)FormatDataText(line, Translate("translateConstructorToAir"), {SDataTextArgument(answer.c_str())});
		text += text.empty() ? "" : "\n";
		text += line.Text();
	}
	AppendLine(text, "translateConstructorAmmo", ammunition);
	SetControlText(eIdConstructorWeaponValues, text.c_str());
	ShowControl(eIdConstructorWeaponValues, 5);
}

void CConstructorDialog::ShowCost(i32 show, i32 cost)
{
	if (!show)
	{
		ShowControl(eIdConstructorCost, 0);
		return;
	}
	std::string text;
	AppendLine(text, "translateConstructorCost", cost);
	SetControlText(eIdConstructorCost, text.c_str());
	ShowControl(eIdConstructorCost, 5);
}

// Shows a build time given in game ticks. With ticks at -1, or without a positive tick rate, the
// control is still shown but with an empty text.
void CConstructorDialog::ShowTime(i32 show, i32 ticks)
{
	if (!show)
	{
		ShowControl(eIdConstructorTime, 0);
		return;
	}
	CCountedString text;
	const i32 rate = static_cast<i32>(GetTickRate());
	if (ticks != -1 && rate > 0)
	{
		// Whole seconds only; the remainder is dropped. At a rate of 20, 1190 ticks give 59 and
		// the seconds text, 1200 give 60 and the minutes text, and 1500 give 75, shown as 1 minute
		// 15 seconds.
		const i32 seconds = ticks / rate;
		if (seconds <= 59)
		{
			(void)FormatDataText(text, Translate("translateConstructorTimeSec"), {SDataTextArgument(seconds)});
		}
		else if (seconds % 60 != 0)
		{
			(void)FormatDataText(text, Translate("translateConstructorTimeMinSec"),
								 {SDataTextArgument(seconds / 60), SDataTextArgument(seconds % 60)});
		}
		else
		{
			(void)FormatDataText(text, Translate("translateConstructorTimeMin"), {SDataTextArgument(seconds / 60)});
		}
	}
	SetControlText(eIdConstructorTime, text.Text());
	ShowControl(eIdConstructorTime, 5);
}

// Recomputes everything shown from the edited view. Passing 0 for reloadModels refreshes the texts
// and leaves the preview models alone. Outside mode 0 the cost is that of the upgrade and no time
// is shown.
void CConstructorDialog::UpdatePreviewAndValues(i32 reloadModels)
{
	if (reloadModels)
	{
		ShowPreview();
	}
	const CUnitDesign design = DesignFromView();
	i32 cost = 0, time = 0, hitPoints = 0, shield = 0, armour = 0, speed = 0;
	GetDesignValues(design, cost, time, hitPoints, shield, armour, speed);
	// Starting at -1 means that a value CalcDesignValues does not set leaves its line out.
	i32 damage = -1, range = -1, air = -1, ammunition = -1;
	CalcDesignValues(design, damage, range, air, ammunition);
	ShowBodyValues(1, hitPoints, shield, armour, speed);
	ShowWeaponValues(1, damage, range, air, ammunition);
	if (mode == 0)
	{
		ShowCost(1, cost);
		ShowTime(1, time);
	}
	else
	{
		ShowCost(1, GetUpgradeCost());
		ShowTime(0, -1);
	}
}

// ---- The edited design ----

CUnitDesign CConstructorDialog::DesignFromView() const
{
	// The design is built afresh from the view on each call, with totals and flags recomputed.
	// Callers that mean a stored design set its number afterwards, as UpdateDesign does.
	CUnitDesign design;
	design.InitFromView(editedView);
	ComputeDesignTotals(design);
	design.flags = ComputeDesignFlags(design);
	return design;
}

// Copies the name and script from the controls into the edited view. It has to run before
// DesignFromView when a design is ordered, or the player's latest input would be missing from it.
void CConstructorDialog::ReadNameAndScript()
{
	char name[256] = "";
	(void)GetControlText(eIdConstructorName, name, sizeof(name));
	editedView.name = name;
	// Cleared first, so each early return below, and a selection outside the list, leaves the
	// design without a script.
	editedView.scriptGuid = GUID{};
	CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript));
	if (!combo || !combo->list || (combo->list->state & 0x300000))
	{
		return;
	}
	// The list position doubles as the index into scriptGuids, so the two must be filled in the
	// same order.
	const i32 index = combo->list->selection;
	if (index >= 0 && index < static_cast<i32>(scriptGuids.size()))
	{
		editedView.scriptGuid = scriptGuids[static_cast<size_t>(index)];
	}
}

// Brings the designer back to its empty state: no slots, no choices, no selected entry, phase 0.
// NewDesign builds on it, so anything needed from the current edit must be saved before the call.
void CConstructorDialog::Reset()
{
	for (CButton* radio : slotRadios)
	{
		(void)RemoveControl(radio);
	}
	slotRadios.clear();
	slotCodes.clear();
	currentRadio = -1;
	RemoveChoiceButtons();
	currentChoice = -1;
	firstChoiceColumn = 0;
	// The mark is taken off while currentEntry and currentPage still say where it is; they are
	// cleared only afterwards.
	if (currentEntry != -1)
	{
		if (mode == 1)
		{
			// In mode 1 the entry counts through all buildings, but buttons exist just for the
			// visible stretch. Entry 7 with firstBuilding 5 is button 2; an entry scrolled out of
			// view has no button to uncheck.
			const i32 button = currentEntry - firstBuilding;
			if (button >= 0 && button < static_cast<i32>(buildingButtons.size()))
			{
				buildingButtons[static_cast<size_t>(button)]->SetCheck(0);
			}
		}
		else
		{
			CheckPageItem(currentPage, currentEntry, 0);
		}
		currentEntry = currentPage = -1;
	}
	designNumber = -1;
	cachedClassId = -1;
	cachedArmed = cachedFlag = 13;
	ShowBodyValues(1, 0, 0, 0, mode == 0 ? 0 : -1);
	ShowWeaponValues(0, -1, -1, -1, -1);
	ShowCost(1, 0);
	ShowTime(1, -1);
	canAdd = canUpdate = 0;
	UpdateActionButtons();
	ShowControl(eIdConstructorBuildingName, 0);
	SetControlText(eIdConstructorName, "");
	if (CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript)))
	{
		if (combo->list)
		{
			combo->list->ResetContent();
		}
		combo->SetText("");
	}
	scriptGuids.clear();
	if (previewButton)
	{
		// An array of null models empties the preview while the button keeps its present view.
		CModel* const none[AnimButtonModelCount] = {};
		previewButton->SetModels(none, previewButton->view);
	}
	if (ConstructorSelectedObject)
	{
		CWorldObject* old = ConstructorSelectedObject;
		// The global is cleared before the release, so code that runs during the release does not
		// find the old pointer there.
		ConstructorSelectedObject = nullptr;
		old->Release();
	}
	fittedDesign = CUnitDesign{};
	phase = 0;
	editedView = CUnitDesignView{};
	selectPending = 0;
	selectDesignNumber = -1;
}

void CConstructorDialog::NewDesign()
{
	Reset();
	// Set after Reset, which puts the phase back to 0. Phase 2 marks a design being newly built,
	// phase 3 a stored one being edited.
	phase = 2;
	AddSlotRadio(0, Translate("translateConstructorRadioChassis"), eSlotCodeChassis);
	SelectRadio(0);
}

// Loads a stored design into the view and rebuilds slots, values, name and script list from it. An
// unknown number changes nothing. It does not set currentEntry or currentPage; callers that select
// an item do so before calling.
void CConstructorDialog::EditDesign(i32 number)
{
	const CTechnologyState* technology = Technology();
	const CUnitDesign* stored = technology ? technology->FindDesignAnyList(number) : nullptr;
	if (!stored)
	{
		return;
	}
	// A copy, so the steps below do not depend on the list entry staying in place.
	const CUnitDesign design = *stored;
	phase = 3;
	designNumber = number;
	editedView.FromDesign(design);
	BuildSlotRadios();
	// The radios have just been rebuilt, so the old index no longer refers to anything. The first
	// slot is selected at the end, once the other state is in place.
	currentRadio = -1;
	ShowPreview();
	i32 cost = 0, time = 0, hitPoints = 0, shield = 0, armour = 0, speed = 0;
	GetDesignValues(design, cost, time, hitPoints, shield, armour, speed);
	i32 damage = -1, range = -1, air = -1, ammunition = -1;
	CalcDesignValues(design, damage, range, air, ammunition);
	ShowBodyValues(1, hitPoints, shield, armour, speed);
	ShowWeaponValues(1, damage, range, air, ammunition);
	ShowCost(1, cost);
	ShowTime(1, time);
	SetControlText(eIdConstructorName, design.name.Text());
	// A freshly loaded design equals the stored one, so there is nothing to add or update yet.
	canAdd = canUpdate = 0;
	UpdateActionButtons();
	i32 armed = 0;
	i32 flying = 0;
	cachedClassId = static_cast<i32>(GetDesignClassId(design, armed, flying));
	cachedArmed = armed;
	cachedFlag = flying;
	FillScriptList(design.scriptGuid);
	RemoveChoiceButtons();
	selectPending = 0;
	selectDesignNumber = -1;
	if (!slotRadios.empty())
	{
		SelectRadio(0);
	}
}

namespace
{
/** The view's name becomes its default name when it is still the stored design's default name. */
void FollowDefaultName(CUnitDesignView& view, const CUnitDesign* stored)
{
	// A name typed by the player differs from the generated one and is kept. Without a stored
	// design there is nothing to compare with and the name also stays.
	if (stored && SameText(view.name, MakeDesignName(*stored)))
	{
		view.SetDefaultName();
	}
}
} // namespace

// Orders the edited design through the controller and then starts a new one. If the design is not
// available it returns early and the edit stays open.
void CConstructorDialog::AddDesignToList()
{
	ReadNameAndScript();
	CTechnologyState* technology = Technology();
	if (!technology || !GameController)
	{
		return;
	}
	if (phase == 3)
	{
		// Only in phase 3 does designNumber refer to a stored design whose default name can be
		// compared.
		FollowDefaultName(editedView, technology->FindDesignAnyList(designNumber));
	}
	CUnitDesign design = DesignFromView();
	// The same check as for designs that arrive from other machines: nothing the player cannot build is ordered.
	if (!technology->IsDesignAvailable(design))
	{
		return;
	}
	// An equal design in the lists is not added twice. Its number is taken over, and an order goes
	// out only if the edited name differs from the generated one.
	if (const CUnitDesign* equal = technology->FindEqualDesignView(editedView))
	{
		design.number = equal->number;
		if (!SameText(design.name, MakeDesignName(design)))
		{
			GameController->RemoveUnitDesign(design); // the update message: the stored design takes the name
		}
	}
	else
	{
		GameController->AddUnitDesign(design);
	}
	ShowPageForDesign(design);
	NewDesign();
}

void CConstructorDialog::UpdateDesign()
{
	ReadNameAndScript();
	CTechnologyState* technology = Technology();
	if (!technology || !GameController)
	{
		return;
	}
	FollowDefaultName(editedView, technology->FindDesignAnyList(designNumber));
	CUnitDesign design = DesignFromView();
	design.number = designNumber;
	if (!technology->IsDesignAvailable(design))
	{
		return;
	}
	GameController->RemoveUnitDesign(design); // the update message: the design keeps its number
	// The selection waits for the list change: OnDesignsChanged selects the design when a change
	// with this number arrives, and keeps waiting on changes with other numbers.
	selectPending = 1;
	selectDesignNumber = designNumber;
}

void CConstructorDialog::ShowPageForDesign(const CUnitDesign& design)
{
	// Flags of 0 are taken as not yet computed.
	const i32 kind = design.flags != 0 ? design.flags : ComputeDesignFlags(design);
	const bool water = (kind & eDesignKindWater) != 0;
	for (size_t i = 0; i < pages.size(); ++i)
	{
		const i32 mask = pages[i]->kindMask;
		// Water takes precedence: a design that is both military and water skips the military page
		// and goes to the water page. The first page that fits is used.
		if (((mask & eDesignKindMilitary) && (kind & eDesignKindMilitary) && !water) ||
			((mask & eDesignKindCivil) && (kind & eDesignKindCivil) && !water) || ((mask & eDesignKindWater) && water))
		{
			SetCurrentPage(static_cast<i32>(i));
			return;
		}
	}
}

// Returns -1 without a tab control or when the current tab lies beyond the pages, so callers must
// check for a negative result before indexing.
i32 CConstructorDialog::CurrentPageIndex() const
{
	return tabControl && tabControl->current < static_cast<i32>(pages.size()) ? tabControl->current : -1;
}

void CConstructorDialog::SetCurrentPage(i32 index)
{
	if (!tabControl || index < 0 || index >= static_cast<i32>(pages.size()))
	{
		return;
	}
	const i32 old = CurrentPageIndex();
	// The page already shown is left alone, so its tool tips are not switched off and on again.
	if (old == index)
	{
		return;
	}
	if (old >= 0)
	{
		pages[static_cast<size_t>(old)]->ShowToolTips(1, 0);
	}
	pages[static_cast<size_t>(index)]->ShowToolTips(0, 1);
	(void)tabControl->SetCurSel(index);
}

// Indexes out of range are ignored, which lets callers pass currentPage and currentEntry even when
// they are -1.
void CConstructorDialog::CheckPageItem(i32 page, i32 item, i32 on)
{
	if (page < 0 || page >= static_cast<i32>(pages.size()) || item < 0 ||
		item >= static_cast<i32>(pages[static_cast<size_t>(page)]->checkFlags.size()))
	{
		return;
	}
	pages[static_cast<size_t>(page)]->SetItemCheck(item, on);
}

namespace
{
/** Scrolls @p page so that item @p j is visible. */
void ScrollIntoView(CConstructorTab& page, i32 j)
{
	const i32 count = page.itemCount;
	// At least one slot is assumed, so the arithmetic below also holds for a page that reports
	// none.
	const i32 v = std::max(page.visibleSlots, 1);
	if (j < page.firstVisible)
	{
		// Puts the item at the top unless that would leave empty slots at the end. With 10 items
		// and 4 slots, item 2 gives a first item of 2, while item 8 gives 6, so that 6 to 9 fill
		// the page.
		page.firstVisible = v < count - j ? j : std::max(count - v, 0);
	}
	else if (j >= page.firstVisible + v)
	{
		// Scrolls just far enough to make the item the last visible one: with 4 slots, item 7
		// gives a first item of 4.
		page.firstVisible = j - v + 1;
	}
	if (count > v)
	{
		page.RebuildVisibleItems();
	}
	page.UpdateScrollButtons();
}
} // namespace

void CConstructorDialog::RefreshPages()
{
	for (CConstructorTab* page : pages)
	{
		page->Refresh();
	}
	// The mark is set after the refresh so that the selected item shows as checked on the
	// refreshed page. Without a selection the call does nothing.
	CheckPageItem(currentPage, currentEntry, 1);
}

void CConstructorDialog::OnPageItemClick(i32 pageIndex, i32 item)
{
	if (pageIndex < 0 || pageIndex >= static_cast<i32>(pages.size()))
	{
		return;
	}
	CConstructorTab& page = *pages[static_cast<size_t>(pageIndex)];
	if (item < 0 || item >= static_cast<i32>(page.designNumbers.size()))
	{
		return;
	}
	// The old mark is removed only if another item was clicked, since at most one item is meant to
	// be checked across the pages.
	if (currentEntry != -1 && !(currentPage == pageIndex && currentEntry == item))
	{
		CheckPageItem(currentPage, currentEntry, 0);
	}
	// The page flipped the item's flag on the click: a click on the selected design keeps it selected.
	CheckPageItem(pageIndex, item, 1);
	currentEntry = item;
	currentPage = pageIndex;
	EditDesign(page.designNumbers[static_cast<size_t>(item)]);
}

// Makes the design the selected one, wherever it is listed: moves the mark, shows its page,
// scrolls to it and opens it for editing. A number found on no page leaves the selection
// unchanged.
void CConstructorDialog::SelectDesignInPages(i32 number)
{
	for (size_t i = 0; i < pages.size(); ++i)
	{
		CConstructorTab& page = *pages[i];
		const i32 j = page.FindDesign(number);
		if (j == -1)
		{
			continue;
		}
		if (currentEntry != -1)
		{
			CheckPageItem(currentPage, currentEntry, 0);
		}
		currentEntry = j;
		currentPage = static_cast<i32>(i);
		SetCurrentPage(currentPage);
		CheckPageItem(currentPage, j, 1);
		if (j < page.firstVisible)
		{
			page.ScrollTo(j);
		}
		else if (j >= page.firstVisible + page.visibleSlots)
		{
			// With 5 visible slots, item 7 scrolls to 3, which shows items 3 to 7.
			page.ScrollTo(j - page.visibleSlots + 1);
		}
		page.UpdateScrollButtons();
		EditDesign(number);
		return;
	}
}

// The click does the most useful thing available, in fixed order: add, then update or upgrade, and
// with neither possible it brings the selected building or design back into view.
void CConstructorDialog::OnPreviewClick()
{
	if (canAdd)
	{
		AddDesignToList();
	}
	else if (canUpdate)
	{
		mode == 1 ? OrderUpgrade() : UpdateDesign();
	}
	else if (mode == 1 && currentEntry != -1)
	{
		ScrollToBuilding(currentEntry);
	}
	else if (mode == 0 && phase == 3 && currentEntry != -1 && currentPage >= 0 &&
			 currentPage < static_cast<i32>(pages.size()))
	{
		SetCurrentPage(currentPage);
		ScrollIntoView(*pages[static_cast<size_t>(currentPage)], currentEntry);
	}
}

void CConstructorDialog::TogglePredefinedDesign()
{
	const CTechnologyState* technology = Technology();
	const CUnitDesign* stored =
		technology && currentEntry != -1 ? technology->FindDesignAnyList(designNumber) : nullptr;
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	if (!stored || !local)
	{
		return;
	}
	// At once and on this machine only: the store of predefined designs belongs to the player's profile.
	::TogglePredefinedDesign(local->side, *stored);
	RefreshPages();
	if (currentPage >= 0 && currentPage < static_cast<i32>(pages.size()))
	{
		SetCurrentPage(currentPage);
		ScrollIntoView(*pages[static_cast<size_t>(currentPage)], currentEntry);
	}
}

void CConstructorDialog::DeleteSelectedDesign()
{
	if (currentEntry == -1 || !GameController)
	{
		return;
	}
	// The order goes out before Reset, which sets designNumber to -1.
	GameController->DeleteDesign(designNumber);
	Reset();
}

// Sends the order for swapping places with a neighbour; at either end of the page nothing is sent.
// currentEntry is not changed here: OnDesignsChanged finds the new position.
void CConstructorDialog::MoveSelectedDesign(i32 right)
{
	if (currentEntry == -1 || !GameController || currentPage < 0 || currentPage >= static_cast<i32>(pages.size()))
	{
		return;
	}
	const CConstructorTab& page = *pages[static_cast<size_t>(currentPage)];
	const i32 count = static_cast<i32>(page.designNumbers.size());
	if (right)
	{
		if (currentEntry + 1 < count)
		{
			// The design that stands earlier is passed first in both directions. In the order 4,
			// 7, 9 with 7 selected, right sends 7 and 9, left sends 4 and 7.
			GameController->ReplaceDesign(designNumber, page.designNumbers[static_cast<size_t>(currentEntry + 1)]);
		}
	}
	else if (currentEntry >= 1 && currentEntry < count)
	{
		GameController->ReplaceDesign(page.designNumbers[static_cast<size_t>(currentEntry - 1)], designNumber);
	}
}

// Only the sign of delta counts: a negative value goes back one item, zero or more calls
// ScrollDown.
void CConstructorDialog::ScrollPage(i32 delta)
{
	const i32 current = CurrentPageIndex();
	if (current < 0)
	{
		return;
	}
	CConstructorTab& page = *pages[static_cast<size_t>(current)];
	if (delta < 0)
	{
		if (page.firstVisible > 0)
		{
			--page.firstVisible;
			page.RebuildVisibleItems();
			page.UpdateScrollButtons();
		}
	}
	else
	{
		page.ScrollDown(0);
	}
}

// Brings the pages up to date after a change to the design lists and then finds the selected
// design again by its number, since its position may have shifted. Mode 1 does not use these pages
// and returns at once.
void CConstructorDialog::OnDesignsChanged(i32 number, i32 other, i32 change)
{
	(void)change;
	if (mode == 1)
	{
		return;
	}
	// Decided before the refresh, while the old positions still hold: the page scrolls along if
	// the change concerns the selected design or if that design was in view.
	bool follow = false;
	if (phase == 3 && currentEntry != -1)
	{
		follow = number == designNumber || other == designNumber;
		if (currentPage >= 0 && currentPage < static_cast<i32>(pages.size()))
		{
			const CConstructorTab& page = *pages[static_cast<size_t>(currentPage)];
			follow =
				follow || (currentEntry >= page.firstVisible && currentEntry < page.firstVisible + page.visibleSlots);
		}
	}
	const i32 previousPage = currentPage;
	for (CConstructorTab* page : pages)
	{
		page->Refresh();
	}
	if (selectPending)
	{
		// A pending number of -1 accepts the next change; otherwise the request stays open until
		// its own number comes.
		if (selectDesignNumber != -1 && selectDesignNumber != number)
		{
			return;
		}
		selectPending = 0;
		if (number != -1)
		{
			SelectDesignInPages(number);
		}
		return;
	}
	if (phase != 3 || currentEntry == -1)
	{
		return;
	}
	for (size_t i = 0; i < pages.size(); ++i)
	{
		CConstructorTab& page = *pages[i];
		const i32 j = page.FindDesign(designNumber);
		if (j == -1)
		{
			continue;
		}
		currentEntry = j;
		currentPage = static_cast<i32>(i);
		CheckPageItem(currentPage, j, 1);
		// The tab is switched only if the player was looking at the page that held the design;
		// someone browsing another page is not pulled away.
		if (previousPage == CurrentPageIndex())
		{
			SetCurrentPage(currentPage);
		}
		if (follow)
		{
			ScrollIntoView(page, j);
		}
		return;
	}
	// The design is gone from the pages. Clearing the entry first keeps Reset from unchecking
	// whichever item now stands at the old position.
	currentEntry = currentPage = -1;
	Reset();
}

namespace
{
/** What the designer remembers of the edit across a reload after research. */
struct SRemembered
{
	// Means that no slot was selected; RestoreAfterResearch then skips the slot and choice.
	i32 code = -99;
	i32 choice = -1;
	CUnitDesignView view;
	CCountedString name;
	i32 script = -1;
};

// Keeps the slot code and the choice's id instead of their indexes, because rebuilding the radios
// and choices can shift the positions.
SRemembered Remember(const CConstructorDialog& dialog)
{
	SRemembered r;
	if (dialog.currentRadio >= 0 && dialog.currentRadio < static_cast<i32>(dialog.slotCodes.size()))
	{
		r.code = dialog.slotCodes[static_cast<size_t>(dialog.currentRadio)];
	}
	if (dialog.currentChoice >= 0 && dialog.currentChoice < static_cast<i32>(dialog.choiceIds.size()))
	{
		r.choice = dialog.choiceIds[static_cast<size_t>(dialog.currentChoice)];
	}
	r.view = dialog.editedView;
	return r;
}
} // namespace

// Puts the slot, choice, name and script selection back after OnResearchCompleted has rebuilt the
// edit. The changed flag says that the view's parts were replaced and the slots must be rebuilt to
// match.
void CConstructorDialog::RestoreAfterResearch(const CUnitDesignView& remembered, i32 code, i32 choice, bool changed,
											  const char* name, i32 script)
{
	(void)remembered;
	if (changed)
	{
		const CUnitDesign design = DesignFromView();
		// FromDesign overwrites the view, so the name is set aside and put back.
		const CCountedString keptName = editedView.name;
		editedView.FromDesign(design);
		editedView.name = keptName;
		BuildSlotRadios();
	}
	bool applied = false;
	if (code != -99)
	{
		i32 radio = -1;
		for (size_t i = 0; i < slotCodes.size(); ++i)
		{
			if (slotCodes[i] == code)
			{
				radio = static_cast<i32>(i);
			}
		}
		if (radio != -1)
		{
			SelectRadio(radio);
			if (choice != -1)
			{
				for (size_t i = 0; i < choiceIds.size(); ++i)
				{
					// Shield generators must match by id, while other choices are compared through
					// SameTable, so the remembered record itself need not be in the list.
					const bool same =
						code == eSlotCodeShield ? choiceIds[i] == choice : SameTable(choiceIds[i], choice);
					if (same)
					{
						const i32 button = GetChoiceButtonIndex(static_cast<i32>(i));
						// A choice scrolled out of view has no button to check, but it can still
						// be applied below.
						if (button >= 0 && button < static_cast<i32>(choiceButtons.size()))
						{
							choiceButtons[static_cast<size_t>(button)]->SetCheck(1);
						}
						if (static_cast<i32>(i) != currentChoice)
						{
							ApplyChoice(static_cast<i32>(i));
							applied = true;
						}
						break;
					}
				}
			}
		}
	}
	if (mode == 0)
	{
		SetControlText(eIdConstructorName, name ? name : "");
		CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript));
		// The script is restored by list position, so the range is checked against the list as it
		// is now.
		if (combo && combo->list && script >= 0 && script < combo->list->Count())
		{
			(void)combo->SetCurSel(script);
		}
	}
	if (changed && !applied)
	{
		UpdatePreviewAndValues(0);
		// Reset cleared canAdd, so a new design that is already complete has to be made addable
		// again here.
		if (mode == 0 && phase == 2 && IsDesignComplete())
		{
			canAdd = 1;
			UpdateActionButtons();
		}
	}
}

void CConstructorDialog::OnResearchCompleted(i32 research)
{
	(void)research;
	if (mode == 1)
	{
		OnBuildingResearchCompleted();
		return;
	}
	RefreshPages();
	const CTechnologyState* technology = Technology();
	if (!technology || (phase != 2 && phase != 3))
	{
		return;
	}
	// Taken before NewDesign or EditDesign, both of which overwrite the view, the slot selection
	// and the name control.
	const SRemembered r = Remember(*this);
	char name[256] = "";
	(void)GetControlText(eIdConstructorName, name, sizeof(name));
	CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript));
	const i32 script = combo && combo->list ? combo->list->selection : -1;
	bool changed = false;
	if (phase == 2)
	{
		NewDesign();
		if (r.view.chassis != -1)
		{
			// The chassis and parts are looked up again, so the rebuilt design uses what is
			// available now. If no chassis is found, the design stays empty.
			const i32 chassis = technology->FindAvailableChassis(r.view.chassis);
			CUnitDesign design;
			design.chassis = chassis;
			if (chassis != -1)
			{
				design.shieldGenerator = r.view.shieldGenerator;
				for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
				{
					const CUnitDesignView::SSlot& slot = r.view.slots[i];
					const i32 part = (slot.flags & CUnitDesignView::eSlotHasPart) ? slot.part : -1;
					const i32 sub = (slot.flags & CUnitDesignView::eSlotHasSub) ? slot.subPart : -1;
					const i32 newPart = part != -1 ? technology->FindAvailablePart(part) : -1;
					i32 newSub = sub != -1 ? technology->FindAvailablePart(sub) : -1;
					// A sub part is looked for among the parts first and among kind 3 only if that
					// fails. It is dropped if the slot's main part could not be found.
					newSub = newSub != -1 || sub == -1 ? newSub : technology->FindAvailableKind3(sub);
					design.slots[i].part = newPart;
					design.slots[i].subPart = newPart != -1 ? newSub : -1;
				}
			}
			editedView.FromDesign(design);
			changed = true;
		}
	}
	else
	{
		// EditDesign works by number; the list selection is saved around it and put back so that
		// it survives the reload.
		const i32 entry = currentEntry;
		const i32 page = currentPage;
		EditDesign(designNumber);
		currentEntry = entry;
		currentPage = page;
		const CUnitDesign* stored = technology->FindDesignAnyList(designNumber);
		if (!stored)
		{
			return;
		}
		// Starts from the stored design and lays the player's unsaved changes over it.
		CUnitDesign design = *stored;
		if (r.view.shieldGenerator != design.shieldGenerator)
		{
			design.shieldGenerator = r.view.shieldGenerator;
			changed = true;
		}
		for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
		{
			const CUnitDesignView::SSlot& slot = r.view.slots[i];
			const i32 part = (slot.flags & CUnitDesignView::eSlotHasPart) ? slot.part : -1;
			const i32 sub = (slot.flags & CUnitDesignView::eSlotHasSub) ? slot.subPart : -1;
			// Only a part from another table than the stored one counts as the player's change. If
			// no available part is found for it, the stored part stays.
			if (part != -1 && !SameTable(part, design.slots[i].part))
			{
				const i32 found = technology->FindAvailablePart(part);
				if (found != -1)
				{
					design.slots[i].part = found;
					changed = true;
				}
			}
			if (sub != -1 && !SameTable(sub, design.slots[i].subPart))
			{
				i32 found = technology->FindAvailablePart(sub);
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
	}
	RestoreAfterResearch(r.view, r.code, r.choice, changed, name, script);
}
