// The designer's editing core: the slot radios, the choices each slot offers with their prices, the paging of the
// choice grid, and what choosing or removing a part does to the edited design.

#include "base/TranslationTable.h"
#include "dialogs/designer/ConstructorDialog.h"
#include "dialogs/designer/ConstructorLayout.h"
#include "dialogs/designer/ConstructorRecords.h"
#include "game/TechnologyState.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "interface/panel/PreviewModels.h"
#include "level/LevelDescription.h"
#include "level/LevelMap.h"
#include "world/ObjectCreation.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
// Runs the editing loop over one shared working copy, editedView. BuildSlotRadios turns it into
// radios with parallel codes, and selecting a radio makes CollectChoices fill parallel id and
// price lists, which ShowChoices pages into a grid of two rows. A click goes through ApplyChoice,
// which edits the view and hands over to OnDesignEdited to rebuild or relabel the radios, refresh
// the preview and decide which actions are offered. Radios, codes, choices and prices are tied
// together by index, so each list has to change together with its partner.
constexpr u32 StyleRadio = 0x90000C09;
constexpr u32 StyleChoice = 0x90001003;
constexpr u32 StyleButtonText = 0x9000000C;

// One level with landKind 1 is enough, and null entries in LevelTable are skipped. CollectChoices
// uses the answer to decide whether the domain 2 chassis are listed.
bool ShipyardsAllowed()
{
	for (CLevelMap* level : LevelTable)
	{
		if (level && level->description.landKind == 1)
		{
			return true;
		}
	}
	return false;
}

/** Formats @p key's translation with one integer into @p out. */
CCountedString FormatKey(const char* key, i32 value)
{
	CCountedString out;
	(void)FormatDataText(out, Translate(key), {SDataTextArgument(value)});
	return out;
}
} // namespace

// ---- Slot radios ----

CCountedString CConstructorDialog::SlotCaption(i32 code) const
{
	if (code == eSlotCodeChassis)
	{
		return editedView.chassis != -1 ? RecordName(editedView.chassis)
										: CCountedString(Translate("translateConstructorRadioChassis"));
	}
	if (code == eSlotCodeShield)
	{
		return editedView.shieldGenerator != -1
				   ? RecordName(ShieldRecord(editedView.chassis, editedView.shieldGenerator))
				   : CCountedString(Translate("translateConstructorRadioShield"));
	}
	if (code >= eSlotCodeFirstAmmunition)
	{
		// Ammunition codes are slot indices shifted by eSlotCodeFirstAmmunition. Captions count
		// from 1, so slot index 2 is shown with the number 3.
		const i32 i = code - eSlotCodeFirstAmmunition;
		const CUnitDesignView::SSlot& slot = editedView.slots[i];
		return (slot.flags & CUnitDesignView::eSlotHasSub) ? RecordName(slot.subPart)
														   : FormatKey("translateConstructorEmptySubSlot", i + 1);
	}
	// A code that gets this far indexes the slots directly and unchecked, so it must lie in 0 to
	// eSlotCount - 1.
	const CUnitDesignView::SSlot& slot = editedView.slots[code];
	return (slot.flags & CUnitDesignView::eSlotHasPart) ? RecordName(slot.part)
														: FormatKey("translateConstructorEmptySlot", code + 1);
}

// The row sets both the vertical position and the control id, while the code records which part of
// the design the radio edits.
void CConstructorDialog::AddSlotRadio(i32 row, const char* caption, i32 code)
{
	const i32 indent = code >= eSlotCodeFirstAmmunition ? radioIndent : 0;
	// The gap is scaled and truncated before it is multiplied: at scale 1.5 it is 4 pixels, so
	// with rows 20 high, row 2 starts 48 below the top.
	const i32 top = radioArea.top + row * (radioRowHeight + static_cast<i32>(3 * GuiScaleX));
	const CRect at{radioArea.left + indent, top, radioArea.right - LookAbsWidth(7) / 2, top + radioRowHeight};
	CButton* radio = new CButton;
	const i32 made =
		radio->Create(this, at, StyleRadio, eIdConstructorFirstRadio + row, caption, nullptr, ControlPixelLayout);
	if (!made)
	{
		// A radio that could not be created enters neither list, which keeps slotRadios and
		// slotCodes the same length.
		radio->Release();
		return;
	}
	slotRadios.push_back(radio);
	slotCodes.push_back(code);
	radio->Release(); // the control list holds it
}

// Rebuilds all radios from editedView. It leaves currentRadio untouched, and the old index may now
// mean another slot, so a caller has to set it again as OnDesignEdited does.
void CConstructorDialog::BuildSlotRadios()
{
	for (CButton* radio : slotRadios)
	{
		(void)RemoveControl(radio);
	}
	slotRadios.clear();
	slotCodes.clear();
	i32 row = 0;
	// Outside phase 2 the chassis has no radio, so row 0 goes to the shield or the first shown
	// slot.
	if (phase == 2)
	{
		AddSlotRadio(row++, SlotCaption(eSlotCodeChassis).Text(), eSlotCodeChassis);
	}
	if (editedView.chassis == -1)
	{
		return;
	}
	const CTechnologyState* technology = Technology();
	const i32 shieldTable = GetDefinitionValue(editedView.chassis, eDefShieldTable, -1);
	// A generator already in the design keeps its radio even when the technology offers none, so
	// that it can still be seen and removed.
	if (shieldTable != -1 && ((technology && technology->FindAvailableShieldGenerator(shieldTable) != -1) ||
							  editedView.shieldGenerator != -1))
	{
		AddSlotRadio(row++, SlotCaption(eSlotCodeShield).Text(), eSlotCodeShield);
	}
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		const CUnitDesignView::SSlot& slot = editedView.slots[i];
		// Bit 0x40000000 of the slot mask keeps a slot off the radio list. IsDesignComplete does
		// not look at this bit and still requires a part there.
		if (!(slot.flags & CUnitDesignView::eSlotExists) || (slot.slotMask & 0x40000000))
		{
			continue;
		}
		AddSlotRadio(row++, SlotCaption(i).Text(), i);
		// The ammunition radio must directly follow the radio of its slot, because OnDesignEdited
		// relabels it as currentRadio + 1.
		if (slot.flags & CUnitDesignView::eSlotTakesSub)
		{
			AddSlotRadio(row++, SlotCaption(eSlotCodeFirstAmmunition + i).Text(), eSlotCodeFirstAmmunition + i);
		}
	}
}

// Moves the check mark and refills the choice grid. An index out of range selects nothing, and the
// grid is then emptied.
void CConstructorDialog::SelectRadio(i32 index)
{
	if (currentRadio >= 0 && currentRadio < static_cast<i32>(slotRadios.size()))
	{
		slotRadios[static_cast<size_t>(currentRadio)]->SetCheck(0);
	}
	currentRadio = index >= 0 && index < static_cast<i32>(slotRadios.size()) ? index : -1;
	if (currentRadio >= 0)
	{
		slotRadios[static_cast<size_t>(currentRadio)]->SetCheck(1);
	}
	ShowChoicesForSlot();
}

// ---- Choices ----

void CConstructorDialog::CollectChoices(i32 code)
{
	choiceIds.clear();
	choicePrices.clear();
	const CTechnologyState* technology = Technology();
	// Without technology data both lists stay empty, which the callers show as an empty grid.
	if (!technology)
	{
		return;
	}
	if (code == eSlotCodeChassis)
	{
		// Ids ascend within each domain but not across the whole list, as the domains are appended
		// one after the other.
		std::vector<CTechnologyState::ERecords> arrays{CTechnologyState::eRecordsDomain1,
													   CTechnologyState::eRecordsDomain3};
		if (ShipyardsAllowed())
		{
			arrays.push_back(CTechnologyState::eRecordsDomain2);
		}
		for (const CTechnologyState::ERecords array : arrays)
		{
			const CSortedIdArray& ids = technology->availableRecords[array];
			for (i32 i = 0; i < ids.Count(); ++i)
			{
				choiceIds.push_back(ids[i]);
				choicePrices.push_back(GetDefinitionValue(ids[i], eDefCost, 0));
			}
		}
		return;
	}
	if (code == eSlotCodeShield)
	{
		const i32 table = GetDefinitionValue(editedView.chassis, eDefShieldTable, -1);
		if (table == -1)
		{
			return;
		}
		const i32 available = technology->FindAvailableShieldGenerator(table);
		i32 best = -1;
		if (available != -1)
		{
			const u32 highest = static_cast<u32>(GetDefinitionValue(editedView.chassis, eDefShieldMax, -1));
			// The low 16 bits are the available version, capped by what the chassis can carry:
			// version 5 with a maximum of 3 gives 3. A missing maximum of -1 becomes the largest
			// unsigned value and so sets no cap.
			best = static_cast<i32>(std::min(static_cast<u32>(available & 0xFFFF), highest));
		}
		i32 first = 0;
		i32 basePrice = 0;
		// In mode 1 the list starts at the fitted version, so no lower one is offered. Raising
		// best to that version keeps it listed even when the technology does not provide it.
		if (mode == 1)
		{
			const i32 fitted = fittedDesign.shieldGenerator;
			best = std::max(best, fitted);
			first = fitted != -1 ? fitted : 0;
			basePrice = fitted != -1 ? ShieldPrice(editedView.chassis, fitted) : 0;
		}
		// If best is still -1 the loop does not run and no shield is offered.
		for (i32 version = first; version <= best; ++version)
		{
			const i32 price = ShieldPrice(editedView.chassis, version);
			choiceIds.push_back(ShieldRecord(editedView.chassis, version));
			// A price of -1 means that none is shown. With version 2 fitted at 300 and version 3
			// costing 450, the entries are -1 and 150.
			choicePrices.push_back(price == basePrice ? -1 : price - basePrice);
		}
		return;
	}
	const bool ammunition = code >= eSlotCodeFirstAmmunition;
	const i32 i = ammunition ? code - eSlotCodeFirstAmmunition : code;
	if (i < 0 || i >= CUnitDesign::eSlotCount)
	{
		return;
	}
	const CUnitDesignView::SSlot& slot = editedView.slots[i];
	CDynArray<i32> ids;
	// Ammunition is matched against the mask that the chosen part left in subPartMask, a part
	// against the slot's own mask.
	ListChoicesForMask(*technology, ammunition ? slot.subPartMask : slot.slotMask, ammunition, ids);
	i32 fitted = -1;
	if (mode == 1)
	{
		fitted = ammunition ? fittedDesign.slots[i].subPart : fittedDesign.slots[i].part;
	}
	for (i32 k = 0; k < ids.count; ++k)
	{
		const i32 id = ids[k];
		const i32 price = GetDefinitionValue(id, eDefCost, 0);
		choiceIds.push_back(id);
		// In mode 1 the fitted part shows no price and another record of its table costs half,
		// rounded down: 301 becomes 150. In mode 0 fitted is -1, so SameTable fails and the full
		// price stands.
		choicePrices.push_back(id == fitted ? -1 : (SameTable(id, fitted) ? (price >> 1) : price));
	}
}

// Searches choiceIds, so CollectChoices must have run for the same code before. The result is -1
// both for an empty slot and for a part that is no longer among the choices.
i32 CConstructorDialog::FindCurrentChoice(i32 code) const
{
	i32 wanted = -1;
	if (code == eSlotCodeChassis)
	{
		wanted = editedView.chassis;
	}
	else if (code == eSlotCodeShield)
	{
		// The view stores only the version, while the choice list holds full record ids, so the id
		// has to be composed before the search.
		wanted = editedView.shieldGenerator != -1 ? ShieldRecord(editedView.chassis, editedView.shieldGenerator) : -1;
	}
	else if (code >= eSlotCodeFirstAmmunition && code < eSlotCodeFirstAmmunition + CUnitDesign::eSlotCount)
	{
		wanted = editedView.slots[code - eSlotCodeFirstAmmunition].subPart;
	}
	else if (code >= 0 && code < CUnitDesign::eSlotCount)
	{
		wanted = editedView.slots[code].part;
	}
	if (wanted == -1)
	{
		return -1;
	}
	const auto at = std::find(choiceIds.begin(), choiceIds.end(), wanted);
	return at == choiceIds.end() ? -1 : static_cast<i32>(at - choiceIds.begin());
}

void CConstructorDialog::ShowChoicesForSlot()
{
	choiceIds.clear();
	choicePrices.clear();
	if (currentRadio < 0 || currentRadio >= static_cast<i32>(slotCodes.size()))
	{
		currentChoice = -1;
		ShowChoices(0);
	}
	else
	{
		const i32 code = slotCodes[static_cast<size_t>(currentRadio)];
		CollectChoices(code);
		currentChoice = FindCurrentChoice(code);
		if (currentChoice == -1)
		{
			ShowChoices(0);
		}
		else
		{
			// The visibility test depends on the first column, so the column is reset before
			// asking. ScrollToChoice redraws only for a choice that is out of view, which is why
			// the other branch draws the grid itself.
			firstChoiceColumn = 0;
			if (GetChoiceButtonIndex(currentChoice) == -1)
			{
				ScrollToChoice(currentChoice);
			}
			else
			{
				ShowChoices(0);
				choiceButtons[static_cast<size_t>(GetChoiceButtonIndex(currentChoice))]->SetCheck(1);
			}
		}
	}
	UpdateChoiceScrollButtons();
}

namespace
{
i32 HalfOf(i32 n)
{
	// Rounds up, so with an odd count the upper row gets the extra item: 7 choices split into 4
	// and 3.
	return (n + 1) / 2;
}
} // namespace

// Maps a choice to its button, or to -1 when it is scrolled out of view. With 11 choices, 4
// columns and first column 1, half is 6 and choice 8 maps to button 4 + 8 - 1 - 6 = 5.
i32 CConstructorDialog::GetChoiceButtonIndex(i32 a) const
{
	const i32 n = static_cast<i32>(choiceIds.size());
	const i32 columns = std::max(choiceColumns, 1);
	if (a < 0 || a >= n)
	{
		return -1;
	}
	// When everything fits into two rows the grid is filled straight through without halves, so
	// choice and button numbers are equal.
	if (2 * columns >= n)
	{
		return a;
	}
	const i32 half = HalfOf(n);
	const i32 first = firstChoiceColumn;
	if (a < half)
	{
		return a >= first && a < first + columns ? a - first : -1;
	}
	return a >= half + first && a < half + first + columns ? columns + a - first - half : -1;
}

// The inverse of GetChoiceButtonIndex under the same paging state: with 11 choices, 4 columns and
// first column 1, button 5 gives 5 + 1 + 6 - 4 = 8.
i32 CConstructorDialog::ChoiceOfButton(i32 b) const
{
	const i32 n = static_cast<i32>(choiceIds.size());
	const i32 columns = std::max(choiceColumns, 1);
	if (b < 0 || b >= static_cast<i32>(choiceButtons.size()))
	{
		return -1;
	}
	if (2 * columns >= n)
	{
		return b;
	}
	return b < columns ? b + firstChoiceColumn : b + firstChoiceColumn + HalfOf(n) - columns;
}

void CConstructorDialog::RemoveChoiceButtons()
{
	for (CAnimButton* button : choiceButtons)
	{
		if (button->modelView)
		{
			(void)button->modelView->RemoveAllControls();
		}
		// The tool tip is taken off the screen while the button is still in place, before the
		// button itself is removed.
		DropToolTip(button);
		(void)RemoveControl(button);
	}
	choiceButtons.clear();
	// Both scroll buttons are switched off here, so after each redraw UpdateChoiceScrollButtons
	// has to run to set them again.
	SetScrollButton(eIdConstructorChoicesBack, 0);
	SetScrollButton(eIdConstructorChoicesForward, 0);
}

// Rebuilds the visible buttons from the given first column on. It neither checks the current
// choice nor enables scrolling, so its callers do both afterwards.
void CConstructorDialog::ShowChoices(i32 first)
{
	firstChoiceColumn = first;
	RemoveChoiceButtons();
	const i32 n = static_cast<i32>(choiceIds.size());
	const i32 columns = std::max(choiceColumns, 1);
	const bool all = 2 * columns >= n;
	const i32 half = HalfOf(n);
	const i32 textHeight = std::max(LookTextHeight(52), 1);
	for (i32 row = 0; row < 2; ++row)
	{
		for (i32 k = 0; k < columns; ++k)
		{
			// When paging, both rows scroll together, each through its own half. With 11 choices,
			// 4 columns and first = 1, the upper row shows choices 1 to 4 and the lower row 7 to
			// 10.
			const i32 a = all ? row * columns + k : (row == 0 ? first + k : half + first + k);
			// The upper row must end at half, or it would repeat the first items of the lower row.
			// An odd count leaves the last cell of the lower row empty.
			if (a >= n || (!all && row == 0 && a >= half))
			{
				continue;
			}
			const i32 index = columns * row + k;
			const CRect at{choiceArea.left + k * (choiceItemWidth + choiceGap),
						   choiceArea.top + row * (itemHeight + choiceRowGap),
						   choiceArea.left + k * (choiceItemWidth + choiceGap) + choiceItemWidth,
						   choiceArea.top + row * (itemHeight + choiceRowGap) + itemHeight};
			CAnimButton* button = new CAnimButton;
			if (!button->Create(StyleChoice, at, this, eIdConstructorFirstChoice + index, nullptr))
			{
				button->Release();
				continue;
			}
			button->SetSpin(0.125f, 0.0f, 0.0f);
			{
				// A shield generator shows its own mesh; a chassis or part also what it carries.
				const bool shield = currentRadio >= 0 && currentRadio < static_cast<i32>(slotCodes.size()) &&
									slotCodes[static_cast<size_t>(currentRadio)] == eSlotCodeShield;
				CModel* models[AnimButtonModelCount] = {};
				const i32 id = choiceIds[static_cast<size_t>(a)];
				const CMeshButtonData* record =
					shield ? LoadPartPreviewModel(id, models, 1) : LoadObjectPreviewModels(id, models, 1);
				button->SetModels(models, MakePreviewView(LocalColour(), record));
				ClearPreviewModels(models);
			}
			// Buttons are kept in button-index order: row 0 first, then row 1.
			choiceButtons.push_back(button);
			button->Release();
			if (descriptionsAsToolTips)
			{
				// The tip text may be twice as wide as the button before it wraps. WrapToWidth
				// cuts the name to fit the buffer, and the price is added to a string afterwards,
				// so it is not cut off.
				char tip[320];
				(void)WrapToWidth(19, RecordName(choiceIds[static_cast<size_t>(a)]).Text(), 2 * at.Width(), tip,
								  sizeof(tip));
				std::string text = tip;
				if (choicePrices[static_cast<size_t>(a)] >= 0)
				{
					text += '\n';
					text += std::to_string(choicePrices[static_cast<size_t>(a)]);
				}
				AttachToolTip(button, text.c_str());
			}
			else if (button->modelView)
			{
				char name[256];
				const i32 lines = WrapToWidth(52, RecordName(choiceIds[static_cast<size_t>(a)]).Text(), at.Width(),
											  name, sizeof(name));
				(void)lines;
				// The name gets a box three text lines high at the top of the button, and the
				// price a single line at the bottom.
				CStatic* nameText = new CStatic;
				(void)nameText->Create(button->modelView, {at.left, at.top, at.right, at.top + 3 * textHeight},
									   StyleButtonText, eIdConstructorFirstChoiceName + index, name, GetLookTable(52),
									   ControlPixelLayout);
				nameText->Release();
				// For a negative price the text stays empty, but the control is still created.
				char price[32] = "";
				if (choicePrices[static_cast<size_t>(a)] >= 0)
				{
					std::snprintf(price, sizeof(price), "%d", choicePrices[static_cast<size_t>(a)]);
				}
				CStatic* priceText = new CStatic;
				(void)priceText->Create(button->modelView, {at.left, at.bottom - textHeight, at.right, at.bottom},
										StyleButtonText, eIdConstructorFirstChoicePrice + index, price,
										GetLookTable(52), ControlPixelLayout);
				priceText->Release();
			}
		}
	}
}

void CConstructorDialog::UpdateChoiceScrollButtons()
{
	const i32 n = static_cast<i32>(choiceIds.size());
	const i32 columns = std::max(choiceColumns, 1);
	if (2 * columns >= n)
	{
		SetScrollButton(eIdConstructorChoicesBack, 0);
		SetScrollButton(eIdConstructorChoicesForward, 0);
		return;
	}
	SetScrollButton(eIdConstructorChoicesBack, firstChoiceColumn >= 1 ? 1 : 0);
	// Forward works while columns remain to the right: with half = 6 and 4 columns it is on at
	// first column 0 and 1 and off at 2.
	SetScrollButton(eIdConstructorChoicesForward, columns < HalfOf(n) - firstChoiceColumn ? 1 : 0);
}

namespace
{
// ShowChoices replaces the button objects, so the check mark has to be set again after each
// redraw. Nothing happens when the current choice is out of view.
void CheckChoice(CConstructorDialog& dialog)
{
	const i32 button = dialog.GetChoiceButtonIndex(dialog.currentChoice);
	if (button >= 0 && button < static_cast<i32>(dialog.choiceButtons.size()))
	{
		dialog.choiceButtons[static_cast<size_t>(button)]->SetCheck(1);
	}
}
} // namespace

void CConstructorDialog::ScrollChoicesBack(i32 page)
{
	if (firstChoiceColumn > 0)
	{
		// A page step moves by the full number of columns but stops at column 0.
		ShowChoices(page ? std::max(firstChoiceColumn - choiceColumns, 0) : firstChoiceColumn - 1);
		CheckChoice(*this);
	}
	UpdateChoiceScrollButtons();
}

void CConstructorDialog::ScrollChoicesForward(i32 page)
{
	const i32 n = static_cast<i32>(choiceIds.size());
	const i32 columns = std::max(choiceColumns, 1);
	const i32 half = HalfOf(n);
	const i32 first = firstChoiceColumn;
	if (2 * columns < n && columns < half - first)
	{
		i32 next = first + 1;
		if (page)
		{
			// The last page is aligned to the right end instead of running past it. With half = 10
			// and 4 columns, paging goes from 0 to 4 and then to 6, which shows columns 6 to 9.
			next = columns < half - first - columns ? first + columns : std::max(half - columns, 0);
		}
		ShowChoices(next);
		CheckChoice(*this);
	}
	UpdateChoiceScrollButtons();
}

void CConstructorDialog::ScrollToChoice(i32 a)
{
	if (GetChoiceButtonIndex(a) == -1 && a >= 0 && a < static_cast<i32>(choiceIds.size()))
	{
		const i32 half = HalfOf(static_cast<i32>(choiceIds.size()));
		// Both rows share one column number, so a choice in the lower half is reduced by half.
		const i32 column = a >= half ? a - half : a;
		// Scrolls just far enough: a choice to the left becomes the first column, one to the right
		// the last. With 4 columns, column 7 gives first column 4.
		ShowChoices(column < firstChoiceColumn ? column : column - std::max(choiceColumns, 1) + 1);
		CheckChoice(*this);
	}
	UpdateChoiceScrollButtons();
}

// ---- Editing ----

void CConstructorDialog::OnChoiceClick(i32 b, i32 advance)
{
	// The old button is looked up before anything changes, because ApplyChoice overwrites
	// currentChoice.
	const i32 old = GetChoiceButtonIndex(currentChoice);
	if (old >= 0 && old < static_cast<i32>(choiceButtons.size()))
	{
		choiceButtons[static_cast<size_t>(old)]->SetCheck(0);
	}
	if (b < 0 || b >= static_cast<i32>(choiceButtons.size()))
	{
		return;
	}
	choiceButtons[static_cast<size_t>(b)]->SetCheck(1);
	const i32 choice = ChoiceOfButton(b);
	// Clicking the current choice again only restores its check mark. Applying it again would
	// reset edits, such as the slots when it is a chassis.
	if (choice != currentChoice && choice >= 0)
	{
		ApplyChoice(choice);
	}
	// The limit is tested after ApplyChoice, since a new chassis or part can rebuild the radios
	// and change both their number and currentRadio.
	if (advance && currentRadio >= 0 && currentRadio + 1 < static_cast<i32>(slotRadios.size()))
	{
		SelectRadio(currentRadio + 1);
	}
}

void CConstructorDialog::ApplyChoice(i32 a)
{
	if (a < 0 || a >= static_cast<i32>(choiceIds.size()) || currentRadio < 0 ||
		currentRadio >= static_cast<i32>(slotCodes.size()))
	{
		return;
	}
	currentChoice = a;
	const i32 code = slotCodes[static_cast<size_t>(currentRadio)];
	const i32 id = choiceIds[static_cast<size_t>(a)];
	// structureChanged means that the set of radios is different and must be rebuilt.
	// ammunitionCleared means that the ammunition radio stays but needs its empty caption.
	i32 structureChanged = 0;
	i32 ammunitionCleared = 0;
	if (code == eSlotCodeChassis)
	{
		// Slots and shield versions depend on the chassis, so the view is loaded afresh from a
		// design holding only the new chassis.
		CUnitDesign empty;
		empty.chassis = id;
		editedView.FromDesign(empty);
		structureChanged = 1;
	}
	else if (code == eSlotCodeShield)
	{
		// Keeps only the version from the record id: 0x00120003 is stored as 3. ShieldRecord
		// composes the full id again when it is needed.
		editedView.shieldGenerator = id & 0xFFFF;
	}
	else if (code >= eSlotCodeFirstAmmunition)
	{
		CUnitDesignView::SSlot& slot = editedView.slots[code - eSlotCodeFirstAmmunition];
		slot.subPart = id;
		slot.flags |= CUnitDesignView::eSlotHasSub;
	}
	else
	{
		CUnitDesignView::SSlot& slot = editedView.slots[code];
		slot.part = id;
		slot.flags |= CUnitDesignView::eSlotHasPart;
		const i32 kind = GetDefinitionValue(id, eDefSubPartMask, 0);
		// The mask is stored in the slot because CollectChoices later uses it to list the
		// ammunition for this part.
		slot.subPartMask = kind;
		if (kind != 0)
		{
			// A part that newly takes ammunition adds a radio. If the slot already had one, the
			// loaded ammunition survives as long as it fits the new kind.
			if (!(slot.flags & CUnitDesignView::eSlotTakesSub))
			{
				slot.flags |= CUnitDesignView::eSlotTakesSub;
				structureChanged = 1;
			}
			else if ((slot.flags & CUnitDesignView::eSlotHasSub) && !SubPartFitsKind(slot.subPart, kind))
			{
				slot.flags &= ~CUnitDesignView::eSlotHasSub;
				slot.subPart = -1;
				ammunitionCleared = 1;
			}
		}
		else if (slot.flags & CUnitDesignView::eSlotTakesSub)
		{
			// The new part takes no ammunition, so both flags and the old sub-part go together,
			// and the radio disappears with the rebuild.
			slot.flags &= ~(CUnitDesignView::eSlotTakesSub | CUnitDesignView::eSlotHasSub);
			slot.subPart = -1;
			structureChanged = 1;
		}
	}
	OnDesignEdited(code, structureChanged, ammunitionCleared);
}

void CConstructorDialog::ClearChoice()
{
	if (currentChoice == -1 || currentRadio < 0 || currentRadio >= static_cast<i32>(slotCodes.size()))
	{
		return;
	}
	const i32 code = slotCodes[static_cast<size_t>(currentRadio)];
	i32 structureChanged = 0;
	if (code == eSlotCodeChassis)
	{
		editedView.FromDesign(CUnitDesign{});
		structureChanged = 1;
	}
	else if (code == eSlotCodeShield)
	{
		editedView.shieldGenerator = -1;
	}
	else if (code >= eSlotCodeFirstAmmunition)
	{
		CUnitDesignView::SSlot& slot = editedView.slots[code - eSlotCodeFirstAmmunition];
		slot.flags &= ~CUnitDesignView::eSlotHasSub;
		slot.subPart = -1;
	}
	else
	{
		CUnitDesignView::SSlot& slot = editedView.slots[code];
		// The top bit of the mask makes it negative and locks the part in its slot. Returning here
		// leaves the view, the check mark and currentChoice as they were.
		if (slot.slotMask < 0)
		{
			return; // a part that cannot be removed
		}
		slot.flags &= ~CUnitDesignView::eSlotHasPart;
		slot.part = -1;
		slot.subPartMask = 0;
		if (slot.flags & CUnitDesignView::eSlotTakesSub)
		{
			slot.flags &= ~(CUnitDesignView::eSlotTakesSub | CUnitDesignView::eSlotHasSub);
			slot.subPart = -1;
			structureChanged = 1;
		}
	}
	// ammunitionCleared stays 0, because removing a part that takes ammunition removes the whole
	// radio, which structureChanged already covers.
	OnDesignEdited(code, structureChanged, 0);
	// The button can be found only while currentChoice still holds the removed choice, so that is
	// reset last.
	const i32 button = GetChoiceButtonIndex(currentChoice);
	if (button >= 0 && button < static_cast<i32>(choiceButtons.size()))
	{
		choiceButtons[static_cast<size_t>(button)]->SetCheck(0);
	}
	currentChoice = -1;
}

// Needs a chassis and a part in every existing slot. A missing shield or missing ammunition does
// not make the design incomplete.
i32 CConstructorDialog::IsDesignComplete() const
{
	if (editedView.chassis == -1)
	{
		return 0;
	}
	for (const CUnitDesignView::SSlot& slot : editedView.slots)
	{
		if ((slot.flags & CUnitDesignView::eSlotExists) && !(slot.flags & CUnitDesignView::eSlotHasPart))
		{
			return 0;
		}
	}
	return 1;
}

namespace
{
bool SameText(const CCountedString& a, const CCountedString& b)
{
	// Comparing the lengths first keeps std::equal from reading past the end of the second text.
	return a.Length() == b.Length() && std::equal(a.Text(), a.Text() + a.Length(), b.Text());
}
} // namespace

/** 1 when the stored design @p stored differs from the edited view in parts, script or name. */
static bool DiffersFromView(const CUnitDesign& stored, const CUnitDesign& fromView)
{
	return !stored.Equals(fromView) || !SameText(stored.name, fromView.name);
}

void CConstructorDialog::OnDesignEdited(i32 code, i32 structureChanged, i32 ammunitionCleared)
{
	if (structureChanged)
	{
		BuildSlotRadios();
		// Rows may have shifted in the rebuild, so the edited slot is found again by its code, not
		// by its old index.
		currentRadio = -1;
		for (size_t i = 0; i < slotCodes.size(); ++i)
		{
			if (slotCodes[i] == code)
			{
				currentRadio = static_cast<i32>(i);
				slotRadios[i]->SetCheck(1);
				break;
			}
		}
	}
	else if (currentRadio >= 0 && currentRadio < static_cast<i32>(slotRadios.size()))
	{
		slotRadios[static_cast<size_t>(currentRadio)]->SetText(SlotCaption(code).Text());
		// Only a part slot reports cleared ammunition, so code is a slot index here and the next
		// radio is the one for its ammunition.
		if (ammunitionCleared && currentRadio + 1 < static_cast<i32>(slotRadios.size()))
		{
			slotRadios[static_cast<size_t>(currentRadio + 1)]->SetText(
				FormatKey("translateConstructorEmptySubSlot", code + 1).Text());
		}
	}
	if (code == eSlotCodeChassis)
	{
		SetControlText(eIdConstructorName, editedView.chassis != -1 ? RecordName(editedView.chassis).Text() : "");
	}
	else if (code == 0 && mode == 0)
	{
		// A new part in slot 0 replaces the name with the default one, so a name entered earlier
		// is overwritten in the field.
		editedView.SetDefaultName();
		SetControlText(eIdConstructorName, editedView.name.Text());
	}
	UpdatePreviewAndValues(code != eSlotCodeShield ? 1 : 0);
	// Both actions are withdrawn first and granted again below, so an incomplete design in mode 0
	// is left with none.
	canAdd = canUpdate = 0;
	UpdateActionButtons();
	const bool complete = IsDesignComplete() != 0;
	if (mode == 1)
	{
		// In mode 1 any difference from the fitted equipment allows an update, even if the design
		// is incomplete. The early return also skips the script list.
		if (!fittedDesign.EqualsView(editedView))
		{
			canUpdate = 1;
			UpdateActionButtons();
		}
		return;
	}
	// Phase 2 can only add a design. Otherwise the edited design is compared with the stored one,
	// and a difference offers both adding and updating.
	if (phase == 2)
	{
		if (complete)
		{
			canAdd = 1;
			UpdateActionButtons();
		}
	}
	else if (complete)
	{
		// The texts are read in before DesignFromView, so that the comparison uses the current
		// name and script.
		ReadNameAndScript();
		const CTechnologyState* technology = Technology();
		const CUnitDesign* stored = technology ? technology->FindDesignAnyList(designNumber) : nullptr;
		if (stored && DiffersFromView(*stored, DesignFromView()))
		{
			canAdd = canUpdate = 1;
			UpdateActionButtons();
		}
	}
	if (complete)
	{
		CUnitDesign made = DesignFromView();
		i32 armed = 0;
		i32 flying = 0;
		const i32 classId = static_cast<i32>(GetDesignClassId(made, armed, flying));
		// Refilling resets the script selection, so it happens only when the class or one of the
		// two flags has changed.
		if (classId != cachedClassId || armed != cachedArmed || flying != cachedFlag)
		{
			cachedClassId = classId;
			cachedArmed = armed;
			cachedFlag = flying;
			FillScriptList(GUID{});
		}
	}
	else
	{
		// The cached values are reset along with the list. Completing a design of the same class
		// again then counts as a change and refills it.
		cachedClassId = -1;
		cachedArmed = cachedFlag = 13;
		if (CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript)))
		{
			if (combo->list)
			{
				combo->list->ResetContent();
			}
			combo->SetText("");
		}
		scriptGuids.clear();
	}
}

// Offers both actions once the name or script differs from the stored design. It only switches
// them on and returns early when both are set; OnDesignEdited switches them off.
void CConstructorDialog::CheckEditedTexts()
{
	if (mode != 0 || phase != 3 || editedView.chassis == -1 || (canAdd && canUpdate) || !IsDesignComplete())
	{
		return;
	}
	ReadNameAndScript();
	const CTechnologyState* technology = Technology();
	const CUnitDesign* stored = technology ? technology->FindDesignAnyList(designNumber) : nullptr;
	if (stored && DiffersFromView(*stored, DesignFromView()))
	{
		canAdd = canUpdate = 1;
		UpdateActionButtons();
	}
}

// Lists the scripts for the cached class and flags, which must therefore be updated before the
// call. scriptGuids follows the order of the list rows, so a row number also finds its GUID.
void CConstructorDialog::FillScriptList(const GUID& selected)
{
	CComboBox* combo = dynamic_cast<CComboBox*>(GetControl(eIdConstructorScript));
	scriptGuids.clear();
	if (!combo)
	{
		return;
	}
	if (combo->list)
	{
		combo->list->ResetContent();
	}
	combo->SetText("");
	std::vector<CCountedString> names;
	ListDesignScripts(cachedClassId, cachedArmed, cachedFlag, scriptGuids, names);
	if (!combo->list)
	{
		return;
	}
	for (const CCountedString& name : names)
	{
		(void)combo->list->InsertItem(combo->list->Count(), name.Text(), 0);
	}
	if (scriptGuids.empty())
	{
		return;
	}
	// A null GUID selects the first script. A given GUID that is not in the list selects -1
	// instead of falling back to another script.
	i32 index = 0;
	if (!IsNullGuid(selected))
	{
		index = -1;
		for (size_t i = 0; i < scriptGuids.size(); ++i)
		{
			if (scriptGuids[i] == selected)
			{
				index = static_cast<i32>(i);
				break;
			}
		}
	}
	(void)combo->SetCurSel(index);
}

// Hides both buttons and then shows those that canAdd and canUpdate call for, so it has to run
// after each change of these flags.
void CConstructorDialog::UpdateActionButtons()
{
	if (primaryActionButton)
	{
		(void)primaryActionButton->Show(0);
	}
	if (secondActionButton)
	{
		(void)secondActionButton->Show(0);
	}
	const char* add = Translate("translateConstructorAddToList");
	const char* update = Translate("translateConstructorUpdate");
	// With both actions on offer the primary button updates and the second one adds. A single
	// action takes the primary button, so its text must be set each time.
	if (canAdd && canUpdate)
	{
		if (secondActionButton)
		{
			secondActionButton->SetText(add);
			(void)secondActionButton->Show(5);
		}
		if (primaryActionButton)
		{
			primaryActionButton->SetText(update);
			(void)primaryActionButton->Show(5);
		}
	}
	else if ((canAdd || canUpdate) && primaryActionButton)
	{
		primaryActionButton->SetText(canAdd ? add : update);
		(void)primaryActionButton->Show(5);
	}
}
