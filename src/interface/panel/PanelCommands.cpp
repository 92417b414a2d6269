// CInterfacePanel: the command buttons the controller offers for the selection, with scrolling; the tool tips of
// command buttons, record buttons, the name and the tabs; switching to the next tab; the preview models.

#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "engine/model/Model.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PreviewModels.h"
#include "interface/panel/TextWrap.h"
#include "interface/tabs/InterfaceTab.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/ShortcutTable.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <string>

namespace
{
constexpr i32 eLookPushButton = 3;
constexpr i32 eLookToolTip = 19;
/** Shortcut id of the first record button (record, quick record, repeat and execute follow). */
constexpr i32 eShortcutRecord = 161;

/** Kinds that never get a button of their own (the record buttons and the toggles stand for them). */
bool IsExcludedKind(i32 kind)
{
	return kind >= 29 && kind <= 36;
}

// The button count in UpdateCommandArea and the loop in BuildCommandButtons must both use this
// filter, since scroll positions count visible records only.
bool IsVisible(const CCommandButton& button)
{
	return !IsExcludedKind(button.kind);
}

/** The caption a button shows: the second text when the record has no first one. */
const CCountedString& CaptionOf(const CCommandButton& button)
{
	// The result refers into the record itself, so it is valid only while the controller's list
	// keeps that record. When both texts are empty the caption is empty.
	return button.text.IsEmpty() && !button.text2.IsEmpty() ? button.text2 : button.text;
}

/** The description of a button: the third text, else the second one of the controller's own buttons. */
const CCountedString& DescriptionOf(const CCommandButton& button)
{
	return !button.text3.IsEmpty() ? button.text3 : button.text2;
}

/** The tool-tip text of a command button: its description wrapped to @p width, then the line of its shortcut. */
CCountedString CommandToolTipText(const CCommandButton& button, i32 width)
{
	// Wrapping and the shortcut line go into a local string, so the record keeps its plain text.
	// The shortcut is added after wrapping and so stays on a line of its own.
	CCountedString text = DescriptionOf(button);
	(void)WrapTextToWidth(text, width, GetLookTable(eLookToolTip), -1);
	// Command kinds and shortcut ids share one numbering: a kind with a shortcut record has a key of its own.
	if (ShowShortcutsInToolTips)
	{
		AppendShortcutText(text, button.kind, 1);
	}
	return text;
}

i32 Scaled(float n)
{
	// The cast drops the fraction: at a scale of 1.25, 2.0 gives 2.5 and so 2 pixels.
	return static_cast<i32>(GuiScaleX * n);
}

// Takes the pointer by reference and nulls it, so releasing the same slot twice does nothing the
// second time.
void ReleaseTip(CToolTip*& tip)
{
	if (tip)
	{
		tip->Remove();
		tip->Release();
		tip = nullptr;
	}
}

/** A tool tip over @p control, suppressed unless @p show. */
CToolTip* MakeTip(const char* text, CControl* control, i32 alignment, i32 show)
{
	CToolTip* tip = new CToolTip;
	// The control is tested first because its rectangle is read for Create. On failure the new tip
	// is released and callers store null; otherwise the caller owns the reference and gives it up
	// through ReleaseTip.
	if (!control || !tip->Create(text, control->rect, alignment, nullptr, nullptr, control))
	{
		tip->Release();
		return nullptr;
	}
	if (!show)
	{
		(void)tip->Suppress(0);
	}
	return tip;
}

// The value keeps the sense of Suppress: 0 suppresses the tip, as in MakeTip, and non-zero lets it
// show.
void SuppressTip(CToolTip* tip, i32 on)
{
	if (tip)
	{
		(void)tip->Suppress(on);
	}
}
} // namespace

// ---- Command area ----

void CInterfacePanel::UpdateCommandArea()
{
	const CRect frame = CurrentFrame();
	const i32 s2 = Scaled(2.0f);
	// A page is one full column. With a frame 200 high, a gap of 2 and buttons 31 high, (200 - 2)
	// / (31 + 2) gives 6. The minimum of 1 keeps scrolling moving even in a tiny frame.
	commandPage = wide ? std::max((frame.Height() - s2) / (buttonHeight + s2), 1) : 1;
	// Counts the whole list, not just the buttons that fit, and must be done before
	// UpdateScrollButtons compares it with lastCommand.
	visibleCount = 0;
	if (GameController)
	{
		for (const CCommandButton& button : *GameController->GetCommandButtons())
		{
			visibleCount += IsVisible(button) ? 1 : 0;
		}
	}
	BuildCommandButtons(0);
	UpdateScrollButtons();
}

// Rebuilds the buttons from scratch: skips the first visible records up to the start position,
// then places buttons until the frame is full. The start position counts visible records, not list
// entries.
void CInterfacePanel::BuildCommandButtons(i32 first)
{
	RemoveCommandButtons();
	firstCommand = first;
	// An empty range until buttons are made, so an early return leaves lastCommand just before
	// firstCommand.
	lastCommand = first - 1;
	if (!GameController)
	{
		return;
	}
	const CRect frame = CurrentFrame();
	const i32 s2 = Scaled(2.0f);
	i32 x = wide ? frame.left + s2 : frame.left + (frame.Width() - buttonWidth) / 2;
	i32 y = frame.top + s2;
	i32 skipped = 0;
	i32 made = 0;
	CCommandList& list = *GameController->GetCommandButtons();
	for (i32 index = 0; index < list.Count(); ++index)
	{
		const CCommandButton& record = list[index];
		if (!IsVisible(record))
		{
			continue;
		}
		if (skipped < first)
		{
			++skipped;
			continue;
		}
		// The height test ends a narrow panel's single column. In a wide panel a full column has
		// already moved on to the next, so the width test ends the loop there.
		if (y + buttonHeight > frame.bottom - s2 || x + buttonWidth > frame.right - s2)
		{
			break;
		}
		CButton* button = new CButton;
		// The control id follows the position among visible records, while commandIndices keeps
		// the list index. If the second of three records is hidden, the third gets id
		// eIdPanelCommand + 1 but index 2.
		const i32 ok =
			button->Create(this, {x, y, x + buttonWidth, y + buttonHeight}, 0x90000000, eIdPanelCommand + first + made,
						   CaptionOf(record).Text(), GetLookTable(eLookPushButton), ControlPixelLayout);
		if (!ok)
		{
			button->Release();
			break;
		}
		commandButtons.push_back(button); // keeps the reference: a rebuild may empty the dialog's list first
		CToolTip* tip = nullptr;
		CCountedString tipText;
		const i32 withTip = commandToolTipsOption && !DescriptionOf(record).IsEmpty() ? 1 : 0;
		if (withTip)
		{
			tipText = CommandToolTipText(record, 2 * buttonWidth);
			tip = MakeTip(tipText.Text(), button, 0, ShowsToolTipsNow());
		}
		// Each button adds an entry to all five vectors, with a null tip and empty text where it
		// has none, because other methods use one index for all of them.
		commandToolTips.push_back(tip);
		commandHasToolTip.push_back(withTip);
		commandToolTipTexts.push_back(tipText);
		commandIndices.push_back(index);
		++made;
		// Down the column; a wide panel starts the next column when this one is full.
		y += buttonHeight + s2;
		if (wide && y + buttonHeight > frame.bottom - s2)
		{
			y = frame.top + s2;
			x += buttonWidth + s2;
		}
	}
	lastCommand = first + made - 1;
}

void CInterfacePanel::RemoveCommandButtons()
{
	for (CButton* button : commandButtons)
	{
		button->RemoveFromDialog();
		button->Release();
	}
	for (CToolTip*& tip : commandToolTips)
	{
		ReleaseTip(tip);
	}
	commandButtons.clear();
	commandToolTips.clear();
	commandHasToolTip.clear();
	commandToolTipTexts.clear();
	commandIndices.clear();
}

// The index is a position in the controller's list, as stored in commandIndices, not the position
// of a button on the panel. An index out of range or a kind without an entry in the kind table is
// ignored.
void CInterfacePanel::ExecuteCommandButton(i32 index)
{
	if (!GameController)
	{
		return;
	}
	CCommandList& list = *GameController->GetCommandButtons();
	if (index < 0 || index >= list.Count() || !GetCommandKindInfo(list[index].kind))
	{
		return;
	}
	// A copy: running the button may rebuild the controller's list.
	const CCommandButton button = list[index];
	GameController->ExecuteCommandButton(button, index);
}

void CInterfacePanel::ScrollCommandsBack()
{
	if (firstCommand > 0)
	{
		// Wide panels go back a whole column, narrow ones a single button. From position 4 with a
		// page of 6 the result would be -2, so it is held at 0.
		BuildCommandButtons(std::max(firstCommand - (wide ? commandPage : 1), 0));
	}
	UpdateScrollButtons();
}

void CInterfacePanel::ScrollCommandsForward()
{
	if (lastCommand < visibleCount - 1)
	{
		// With 20 visible commands and two columns of 6, positions 0 to 11 become 6 to 17, then 12
		// to 19. There lastCommand equals visibleCount - 1 and scrolling stops.
		BuildCommandButtons(firstCommand + (wide ? commandPage : 1));
	}
	UpdateScrollButtons();
}

// Relies on the range left by the last BuildCommandButtons, so call it after each build. With no
// commands, lastCommand is -1 and visibleCount 0, which turns both scrollers off.
void CInterfacePanel::UpdateScrollButtons()
{
	SetScrollBackEnabled(firstCommand != 0 ? 1 : 0);
	SetScrollForwardEnabled(lastCommand < visibleCount - 1 ? 1 : 0);
}

void CInterfacePanel::SetScrollBackEnabled(i32 on)
{
	if (scrollBack)
	{
		(void)(ScrollersOnlyIfNeeded() ? scrollBack->Show(on) : scrollBack->Enable(on));
	}
}

void CInterfacePanel::SetScrollForwardEnabled(i32 on)
{
	if (scrollForward)
	{
		(void)(ScrollersOnlyIfNeeded() ? scrollForward->Show(on) : scrollForward->Enable(on));
	}
}

// Updates captions in place, without adding, removing or reordering buttons; a different set of
// commands needs UpdateCommandArea.
void CInterfacePanel::UpdateCommandButtonTexts(i32 withToolTips)
{
	if (!GameController)
	{
		return;
	}
	CCommandList& list = *GameController->GetCommandButtons();
	bool changed = false;
	for (size_t k = 0; k < commandButtons.size(); ++k)
	{
		const i32 index = commandIndices[k];
		// The controller's list may have become shorter since the buttons were built.
		if (index >= list.Count())
		{
			continue;
		}
		const CCommandButton& record = list[index];
		const CCountedString& caption = CaptionOf(record);
		if (std::string(caption.Text()) == commandButtons[k]->GetWindowText())
		{
			continue;
		}
		commandButtons[k]->SetTextString(caption);
		changed = true;
		if (withToolTips && commandToolTipsOption)
		{
			commandHasToolTip[k] = DescriptionOf(record).IsEmpty() ? 0 : 1;
			commandToolTipTexts[k] = commandHasToolTip[k] ? CommandToolTipText(record, 2 * buttonWidth) : "";
		}
	}
	// One rebuild after the loop serves all changed captions, since it replaces every command tip
	// anyway.
	if (changed)
	{
		RebuildToolTips();
	}
}

// ---- Tool tips ----

void CInterfacePanel::UpdateRecordToolTips()
{
	if (!ShowOtherToolTips || !commandListOption || (mode != ePanelUnit && mode != ePanelSelection))
	{
		return;
	}
	// Tips already made stay; a button without one (it may not have existed last time) gets it now.

	static const char* const keys[4] = {"translateCommandRecordDescription", "translateCommandQuickRecordDescription",
										"translateCommandRepeatRecordDescription",
										"translateCommandExecuteRecordDescription"};
	for (i32 i = 0; i < 4; ++i)
	{
		if (!recordToolTips[i])
		{
			CCountedString text = Translate(keys[i]);
			if (ShowShortcutsInToolTips)
			{
				AppendShortcutText(text, eShortcutRecord + i, 1);
			}
			recordToolTips[i] = MakeTip(text.Text(), recordButtons[i], 0, ShowsToolTipsNow());
		}
	}
}

void AppendShortcutText(CCountedString& text, i32 shortcutId, i32 withPrefix)
{
	const i32 record = FindShortcutRecord(shortcutId);
	// The negative test must come first, as the record number indexes KeyBindings.
	if (record < 0 || !KeyBindings[record].set || KeyBindings[record].key == 0)
	{
		return;
	}
	CCountedString keys;
	FormatShortcutKeys(record, KeyBindings[record].key, KeyBindings[record].modifier, keys, withPrefix);
	// The line break is added only when there are keys to show, so the text never ends in an empty
	// line.
	if (keys.Length() > 0)
	{
		text += "\n";
		text += keys;
	}
}

// Makes the tips again from the stored texts, without asking the controller. Record tips are not
// dropped here; UpdateRecordToolTips only fills empty slots.
void CInterfacePanel::RebuildToolTips()
{
	for (CToolTip*& tip : commandToolTips)
	{
		ReleaseTip(tip);
	}
	ReleaseTip(nameToolTip);
	for (size_t k = 0; k < commandButtons.size(); ++k)
	{
		if (commandHasToolTip[k])
		{
			commandToolTips[k] = MakeTip(commandToolTipTexts[k].Text(), commandButtons[k], 0, ShowsToolTipsNow());
		}
	}
	if (descriptionToolTipOption && !nameText.IsEmpty() && preview)
	{
		// The name moves into the tip over the preview, so the title is emptied.
		if (titleText)
		{
			titleText->SetText("");
		}
		nameToolTip = MakeTip(nameText.Text(), preview, 1, ShowsToolTipsNow());
	}
	UpdateRecordToolTips();
}

void CInterfacePanel::UpdateToolTips()
{
	if (InterfaceFlags & 0x10)
	{
		RebuildToolTips();
	}
	else
	{
		// Only the tips go. The vectors keep their size and texts, so RebuildToolTips can later
		// fill the same slots.
		for (CToolTip*& tip : commandToolTips)
		{
			ReleaseTip(tip);
		}
		ReleaseTip(nameToolTip);
		for (CToolTip*& tip : recordToolTips)
		{
			ReleaseTip(tip);
		}
	}
	UpdateTabToolTips();
}

void CInterfacePanel::UpdateTabToolTips()
{
	for (CToolTip*& tip : tabToolTips)
	{
		ReleaseTip(tip);
	}
	tabToolTips.clear();
	const CTabControl* tabs = Tabs();
	const u32 side = InterfaceFlags & 3;
	if (!tabs || !(InterfaceFlags & 0x10) || !ShowTabToolTips || (side != 2 && side != 3))
	{
		return;
	}
	for (i32 i = 0; i < tabs->Count(); ++i)
	{
		const char* key = nullptr;
		switch (tabs->pages[static_cast<size_t>(i)]->GetDialogKind())
		{
		case 1:
			key = "translateTabUnitsTip";
			break;
		case 2:
			key = "translateTabBuildTip";
			break;
		case 3:
			key = "translateTabBuildingsTip";
			break;
		case 4:
			key = "translateTabPlatoonsTip";
			break;
		case 5:
			key = "translateTabSelectionTip";
			break;
		default:
			// Continues the tab loop, so a page of another kind gets no tip.
			continue;
		}
		CTabPage* tab = tabs->tabs[static_cast<size_t>(i)];
		CToolTip* tip = new CToolTip;
		if (!tip->Create(Translate(key), tab->rect, 1, nullptr, nullptr, nullptr))
		{
			tip->Release();
			continue;
		}
		// Unlike ShowsToolTipsNow, this does not ask whether the panel is the current page: tab
		// tips belong to the tabs and show on any page.
		if (FullScreenDialogOpen)
		{
			(void)tip->Suppress(0);
		}
		tabToolTips.push_back(tip);
	}
}

void CInterfacePanel::SetCommandToolTipsVisible(i32 on)
{
	for (CToolTip* tip : commandToolTips)
	{
		SuppressTip(tip, on);
	}
}

void CInterfacePanel::SetNameToolTipVisible(i32 on)
{
	SuppressTip(nameToolTip, on);
}

void CInterfacePanel::SetRecordToolTipsVisible(i32 on)
{
	for (CToolTip* tip : recordToolTips)
	{
		SuppressTip(tip, on);
	}
}

void CInterfacePanel::SetInfoTextsVisible(i32 hide, i32 show)
{
	// Equal values change nothing. When they differ, the second alone decides: hide 1 with show 0
	// suppresses the tips, the reverse shows them.
	if (hide == show)
	{
		return;
	}
	SetCommandToolTipsVisible(show);
	SetNameToolTipVisible(show);
	SetRecordToolTipsVisible(show);
}

void CInterfacePanel::SelectNextTab()
{
	::SelectNextTab(Tabs());
}

// ---- Preview ----

void CInterfacePanel::UpdatePreview(CWorldObject* object)
{
	if (!preview)
	{
		return;
	}
	// Starts as all nulls, so without an object or in values mode SetModels receives no models and
	// the previous preview is replaced.
	CModel* models[AnimButtonModelCount] = {};
	i32 colour = 0;
	if (object && IsOfClass(object, eClassActive))
	{
		colour = static_cast<CActive*>(object)->colourIndex;
	}
	// Values mode shows no models. A dome shows the building it raises.
	const CMeshButtonData* record = nullptr;
	if (PanelNameMode && object)
	{
		// The cast gives null for anything but a building, and a platoon is never treated as a
		// dome. Both cases, like a dome without a building to raise, use the object's own models.
		const CBuilding* dome = platoon ? nullptr : dynamic_cast<CBuilding*>(object);
		const CWorldObject* raised = dome && dome->IsDome() ? dome->domeBuilding.Get() : nullptr;
		record = raised ? LoadObjectPreviewModels(raised->definitionId, models, 1)
						: LoadUnitPreviewModels(object, models, 1);
	}
	preview->SetModels(models, MakePreviewView(colour, record));
	ClearPreviewModels(models);
	// A platoon's preview stands still; any other turns.
	preview->SetSpin(platoon ? 0.0f : 0.125f, 0.0f, 0.0f);
}
