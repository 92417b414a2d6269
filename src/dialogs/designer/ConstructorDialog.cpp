// The designer dialog as a whole: opening and closing, the layout and its controls, the message callback, the tick
// that follows the player's state, and the controller's hook that opens it.

#include "dialogs/designer/ConstructorDialog.h"

#include "base/GameClock.h"
#include "base/TranslationTable.h"
#include "buildings/Building.h"
#include "controller/ConsoleLines.h"
#include "controller/GameController.h"
#include "controller/KeyCommands.h"
#include "dialogs/FullScreenDialog.h"
#include "dialogs/designer/ConstructorLayout.h"
#include "dialogs/designer/ConstructorRecords.h"
#include "dialogs/designer/ConstructorTab.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/TabControl.h"
#include "interface/Interface.h"
#include "interface/panel/InterfacePanel.h"
#include "interface/panel/PreviewModels.h"
#include "level/LevelDescription.h"
#include "level/LevelMap.h"
#include "net/NetworkFlags.h"
#include "world/ShortcutTable.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Owns one reference: Open adds it before storing the building here, and ReleaseSelected gives it
// back. Being global, it outlives a dialog object.
CWorldObject* ConstructorSelectedObject = nullptr;
std::vector<CWorldObject*> ConstructorBuildings;

namespace
{
constexpr u32 DesignerShown = 0x90000000;
constexpr u32 DesignerHidden = 0x80000000;
constexpr u32 StyleValueText = 0x8000000C;
constexpr u32 StyleRightText = 0x90000002;
constexpr u32 StyleGroupBox = 0x90000007;
/** Shortcut actions that scroll the lists back and forward by one. */
constexpr i32 ShortcutScrollBack = 212;
constexpr i32 ShortcutScrollForward = 213;
/** Messages of the callback. */
constexpr u32 MessageCommand = 0;
constexpr u32 MessageClosed = 2;
constexpr u32 MessageComboChanged = 5;
constexpr u32 MessageKeyUp = 257;
constexpr u32 MessageDoubleClick = 515;
constexpr u32 MessageRightUp = 517;
constexpr u32 MessageEditChanged = 768;
constexpr i32 KeyEscape = 1;

/** Either Shift key is held. */
bool IsShiftHeld()
{
	// Bit 0x80 of an entry is set while its key is down, so joining both entries first lets one
	// test cover either key.
	return ((KeyboardState[0x2A] | KeyboardState[0x36]) & 0x80) != 0;
}

void ReleaseSelected()
{
	if (ConstructorSelectedObject)
	{
		// The global is cleared before the release, so code that runs because of the release finds
		// null here and not an object that may be going away.
		CWorldObject* old = ConstructorSelectedObject;
		ConstructorSelectedObject = nullptr;
		old->Release();
	}
}

void ReleaseBuildings()
{
	std::vector<CWorldObject*> old;
	// Swapping empties the global list before the first release. Whatever a release sets off sees
	// an empty list and cannot disturb the loop, which runs over the local copy.
	old.swap(ConstructorBuildings);
	for (CWorldObject* building : old)
	{
		building->Release();
	}
}

/** 1 when one of the loaded levels allows shipyards. */
bool LevelAllowsShipyards()
{
	for (CLevelMap* level : LevelTable)
	{
		// Entries of the level table may be null and are skipped; one level with landKind 1 is
		// enough.
		if (level && level->description.landKind == 1)
		{
			return true;
		}
	}
	return false;
}

// Creates the control and drops the reference from `new` at once. The returned pointer is not
// counted: it stays valid only as long as the owner's control list holds the control. Null when
// Create fails.
CStatic* MakeStatic(CDialog* owner, const CRect& at, u32 style, i32 id, const char* text, i32 look)
{
	CStatic* made = new CStatic;
	const i32 ok = made->Create(owner, at, style, id, text, GetLookTable(look), ControlPixelLayout);
	made->Release();
	return ok ? made : nullptr;
}

CButton* MakeButton(CDialog* owner, const CRect& at, u32 style, i32 id, const char* caption, i32 look)
{
	CButton* made = new CButton;
	// A negative look makes a button without a look table. As in MakeStatic, the result is read
	// before the release, and the returned pointer is borrowed from the owner.
	const i32 ok =
		made->Create(owner, at, style, id, caption, look >= 0 ? GetLookTable(look) : nullptr, ControlPixelLayout);
	made->Release();
	return ok ? made : nullptr;
}
} // namespace

// ---- Construction ----

CConstructorDialog::CConstructorDialog()
{
	scrollersOnlyIfNeeded = ScrollersOnlyIfNeeded();
	descriptionsAsToolTips = DescriptionsAsToolTips();
	// Both lists are globals, so whatever an earlier dialog left in them is released before this
	// one starts.
	ReleaseBuildings();
	ReleaseSelected();
}

CConstructorDialog::~CConstructorDialog() = default;

CTechnologyState* CConstructorDialog::Technology()
{
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	return local && local->player ? &local->player->technology : nullptr;
}

void CConstructorDialog::ShowControl(i32 id, i32 show)
{
	if (CControl* control = GetControl(id))
	{
		(void)control->Show(show);
	}
}

void CConstructorDialog::SetScrollButton(i32 id, i32 on)
{
	// A mode creates only its own scroll buttons, so a missing control is normal here. It lets
	// callers switch the building buttons in mode 0 without checking the mode.
	CControl* control = GetControl(id);
	if (!control)
	{
		return;
	}
	// With the option on, an unneeded scroll button disappears; otherwise it stays visible and is
	// only disabled.
	if (scrollersOnlyIfNeeded)
	{
		(void)control->Show(on ? 5 : 0);
	}
	else
	{
		(void)control->Enable(on ? 1 : 0);
	}
}

// ---- Opening ----

i32 CConstructorDialog::Open(i32 newMode, CWorldObject* building)
{
	// pausedByDialog records whether this dialog started the pause. Closing resumes the game only
	// in that case, so a pause that was already there when the dialog opened survives it.
	pausedByDialog = 0;
	const i32 pauseOption = newMode == 0 ? GetPauseInConstructionDialog() : GetPauseInUpgradeDialog();
	if (!(NetworkFlags & 4) && !IsGamePaused() && pauseOption)
	{
		pausedByDialog = 1;
		(void)PauseGame(1);
	}
	mode = newMode;
	// The new reference is taken before the old selection is released. If both are the same
	// object, releasing first could drop its last reference.
	if (building)
	{
		building->AddRef();
	}
	ReleaseSelected();
	ConstructorSelectedObject = building;

	const CLookTable* frame = GetLookTable(0);
	// The window is inset by half the frame's width; abs() allows for a look with a negative
	// width. A width of 16 or -16 gives 8, so a 1024 by 768 screen yields the rectangle 8, 8,
	// 1016, 760.
	const i32 inset = frame ? std::abs(frame->width) / 2 : 0;
	const CRect at{inset, inset, GuiScreenWidth - inset, GuiScreenHeight - inset};
	FullScreenDialogOpen = 1;
	SetGameScreenToolTips(0);
	// Run is tried only after Create has worked. When either fails, the branch takes back the
	// full-screen flag, the tool tip switch and the pause, as the closed message does for a dialog
	// that did open.
	if (!Create(0x10000001, at, nullptr) || Run(&ConstructorDialogProc, 0, 1, 1) != 1)
	{
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		if (pausedByDialog)
		{
			(void)PauseGame(0);
			pausedByDialog = 0;
		}
		return 0;
	}
	// The contents need the window's client rectangle, so they are built only after Create has
	// succeeded.
	BuildContents();
	return 1;
}

void CConstructorDialog::BuildContents()
{
	// The layout object lives only in this method. The measures that scrolling, dragging and hit
	// tests need later are copied into members.
	CConstructorLayout layout;
	layout.Compute(GetClientRect(), mode);
	itemHeight = layout.itemHeight;
	choiceArea = layout.choiceArea;
	choiceColumns = layout.choiceColumns;
	choiceItemWidth = layout.choiceItemWidth;
	buildingArea = layout.buildingArea;
	buildingColumns = layout.buildingColumns;
	buildingItemWidth = layout.buildingItemWidth;
	radioArea = layout.radioArea;
	radioRowHeight = layout.radioRowHeight;
	radioIndent = layout.m(10);
	choiceGap = layout.m(4);
	choiceRowGap = layout.m(8);
	const CRect client = GetClientRect();

	// Title, money and the paused text.
	const char* title =
		Translate(mode == 0 ? "translateConstructorDialogTitle" : "translateConstructorBuildingsDialogTitle");
	const i32 titleHeight = LookTextHeight(61);
	(void)MakeStatic(this,
					 {client.left + layout.m(10), client.top + layout.m(4),
					  client.left + layout.m(10) + LookTextWidth(61, title), client.top + layout.m(4) + titleHeight},
					 DesignerShown, eIdConstructorLabel, title, 61);
	const i32 closeWidth = LookAbsWidth(45);
	const i32 lineHeight = LookTextHeight(2);
	// The top line is laid out from right to left: close button, then in mode 1 the amount and its
	// label, then the paused text. pausedRight is the right edge left for that text and moves past
	// the money label in mode 1.
	i32 pausedRight = client.right - closeWidth - layout.m(20);
	if (mode == 1)
	{
		char money[32];
		CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
		// Remembering the amount shown lets UpdateMoney leave the control alone until the money
		// really changes.
		lastMoney = local ? local->money : 0;
		std::snprintf(money, sizeof(money), "%d", lastMoney);
		const i32 right = client.right - layout.m(1) - closeWidth;
		// The column is measured with a nine-digit sample and not with the current amount, because
		// later amounts go into the same control without a new layout.
		const i32 left = right - LookTextWidth(2, "987654321");
		moneyText = MakeStatic(this, {left, client.top + layout.m(4), right, client.top + layout.m(4) + lineHeight},
							   DesignerShown, eIdConstructorMoney, money, 2);
		const char* label = Translate("translateConstructionCenterMoney");
		const i32 labelLeft = left - LookTextWidth(2, label);
		(void)MakeStatic(this, {labelLeft, client.top + layout.m(4), left, client.top + layout.m(4) + lineHeight},
						 DesignerShown, eIdConstructorLabel, label, 2);
		pausedRight = labelLeft - layout.m(20);
	}
	shownPaused = IsGamePaused() ? 1 : 0;
	const char* paused = Translate("translateFullDialogInfoGamePaused");
	// The width comes from the full text even when the game runs and the control starts empty.
	// UpdatePausedText later fills it in without resizing it.
	const i32 pausedWidth = LookTextWidth(2, paused);
	(void)MakeStatic(
		this, {pausedRight - pausedWidth, client.top + layout.m(4), pausedRight, client.top + layout.m(4) + lineHeight},
		DesignerShown, eIdConstructorPaused, IsGamePaused() ? paused : "", 2);

	// The frames.
	(void)MakeButton(this, layout.slotBox, StyleGroupBox, eIdConstructorSlotBox, "", 7);
	(void)MakeButton(this, layout.choiceBox, StyleGroupBox, eIdConstructorChoiceBox, "", 7);
	(void)MakeButton(this, layout.middleBand, StyleGroupBox, eIdConstructorMiddleBox, "", 7);
	if (mode == 1)
	{
		(void)MakeButton(this, layout.lowerBand, StyleGroupBox, eIdConstructorBuildingBox, "", 7);
	}

	// The preview and the value panel.
	previewButton = new CAnimButton;
	if (previewButton->Create(DesignerShown, layout.preview, this, eIdConstructorPreview, nullptr))
	{
		previewButton->SetSpin(0.125f, 0.0f, 0.0f);
	}
	previewButton->Release();
	// After the release only the dialog's control list can keep the button alive. If the button is
	// not found there, the pointer is dropped so that no later call uses it.
	if (!GetControl(eIdConstructorPreview))
	{
		previewButton = nullptr;
	}
	(void)MakeStatic(this, layout.valuePanel, DesignerShown, eIdConstructorValuePanel, "", 6);
	(void)MakeStatic(this, layout.bodyValues, StyleValueText, eIdConstructorBodyValues, "", 56);
	(void)MakeStatic(this, layout.weaponValues, StyleValueText, eIdConstructorWeaponValues, "", 56);
	(void)MakeStatic(this, layout.costText, StyleValueText, eIdConstructorCost, "", 56);
	(void)MakeStatic(this, layout.timeText, StyleValueText, eIdConstructorTime, "", 56);

	// The action buttons, as wide as the wider caption.
	const char* addText = Translate("translateConstructorAddToList");
	const char* updateText = Translate("translateConstructorUpdate");
	const i32 actionWidth = std::max(LookTextWidth(3, addText), LookTextWidth(3, updateText)) + layout.m(40);
	const i32 actionHeight = std::max(LookAbsHeight(3), lineHeight);
	// Centres the buttons in the left panel. With a panel from 10 to 210 and a width of 120, left
	// is (220 - 120) / 2 = 50 and right is 170, which leaves 40 on either side.
	const i32 actionLeft = (layout.leftPanel.left + layout.leftPanel.right - actionWidth) / 2;
	const CRect primary{actionLeft, layout.leftPanel.bottom - actionHeight, actionLeft + actionWidth,
						layout.leftPanel.bottom};
	// Both action buttons start hidden, the second one stacked above the primary. What a click on
	// them does is decided in OnCommand from canAdd and canUpdate.
	primaryActionButton = MakeButton(this, primary, DesignerHidden, eIdConstructorPrimaryAction, addText, 3);
	secondActionButton = MakeButton(
		this, {primary.left, primary.top - layout.m(4) - actionHeight, primary.right, primary.top - layout.m(4)},
		DesignerHidden, eIdConstructorSecondAction, addText, 3);

	if (mode == 1)
	{
		(void)MakeStatic(this,
						 {layout.leftPanel.left, layout.leftPanel.top + layout.m(2), layout.leftPanel.right,
						  layout.leftPanel.top + layout.m(2) + 3 * lineHeight},
						 DesignerShown, eIdConstructorBuildingName, "", 2);
	}
	else
	{
		// Name and script rows with their right-aligned labels.
		const char* nameLabel = Translate("translateConstructorName");
		const char* scriptLabel = Translate("translateConstructorScript");
		// The wider label sets the column for both rows, so the name field and the script box
		// start at the same x whatever the language.
		const i32 labelWidth = std::max(LookTextWidth(2, nameLabel), LookTextWidth(2, scriptLabel));
		const i32 rowHeight = LookTextHeight(6) + LookAbsHeight(6);
		const i32 row1 = layout.leftPanel.top + layout.m(2);
		const i32 row2 = row1 + rowHeight + layout.m(5);
		const i32 fieldLeft = layout.leftPanel.left + labelWidth + layout.m(8);
		(void)MakeStatic(this, {layout.leftPanel.left, row1, layout.leftPanel.left + labelWidth, row1 + rowHeight},
						 StyleRightText, eIdConstructorLabel, nameLabel, 2);
		CEdit* edit = new CEdit;
		(void)edit->Create(DesignerShown, {fieldLeft, row1, layout.leftPanel.right, row1 + rowHeight}, this,
						   eIdConstructorName, nullptr);
		edit->Release();
		(void)MakeStatic(this, {layout.leftPanel.left, row2, layout.leftPanel.left + labelWidth, row2 + rowHeight},
						 StyleRightText, eIdConstructorLabel, scriptLabel, 2);
		// The box's rectangle reaches down to the top of the primary action button, but is at
		// least one row high when there is less room.
		CComboBox* combo = new CComboBox;
		(void)combo->Create(0x90000003,
							{fieldLeft, row2, layout.leftPanel.right, std::max(row2 + rowHeight, primary.top)}, this,
							eIdConstructorScript, nullptr);
		combo->Release();
	}

	// Scroll buttons, close.
	(void)MakeButton(this, layout.choiceForward, DesignerShown, eIdConstructorChoicesForward, "", 41);
	(void)MakeButton(this, layout.choiceBack, DesignerShown, eIdConstructorChoicesBack, "", 42);
	(void)MakeButton(this, {client.right - closeWidth, client.top, client.right, client.top + LookAbsHeight(45)},
					 DesignerShown, eIdConstructorClose, "", 45);
	if (mode == 1)
	{
		(void)MakeButton(this, layout.buildingForward, DesignerShown, eIdConstructorBuildingsForward, "", 41);
		(void)MakeButton(this, layout.buildingBack, DesignerShown, eIdConstructorBuildingsBack, "", 42);
	}
	else
	{
		// The design-list buttons, right to left: save (with predefined designs), delete, move right, move left.
		// Each with its tip while the interface's other tips are on (the keys are spelt so).
		struct SListButton
		{
			i32 id;
			i32 look;
			const char* tip;
		};
		const bool save = GameController && GameController->predefinedDesigns.IsEnabled();
		std::vector<SListButton> buttons;
		if (save)
		{
			buttons.push_back({eIdConstructorSave, 46, "translateContructorButtonSave"});
		}
		buttons.push_back({eIdConstructorDelete, 45, "translateContructorButtonDelete"});
		buttons.push_back({eIdConstructorMoveRight, 53, "translateContructorButtonMoveRight"});
		buttons.push_back({eIdConstructorMoveLeft, 55, "translateContructorButtonMoveLeft"});
		// Button e lies e - 1 close-button widths to the left of listButtonsRight. With a right
		// edge of 500 and a width of 20, the first spans 480 to 500 and the second 460 to 480.
		// Without the save button, delete takes the rightmost place.
		for (size_t e = 1; e <= buttons.size(); ++e)
		{
			const i32 right = layout.listButtonsRight - static_cast<i32>(e - 1) * closeWidth;
			CButton* button = MakeButton(
				this, {right - closeWidth, layout.listButtonsBottom - closeWidth, right, layout.listButtonsBottom},
				DesignerShown, buttons[e - 1].id, "", buttons[e - 1].look);
			if (button && ShowOtherToolTips)
			{
				AttachToolTip(button, Translate(buttons[e - 1].tip));
			}
		}
		CAnimButton* newButton = new CAnimButton;
		(void)newButton->Create(DesignerShown, layout.newButton, this, eIdConstructorNew, nullptr);
		newButton->SetSpin(0.125f, 0.0f, 0.0f);
		{
			CModel* models[AnimButtonModelCount] = {};
			const CMeshButtonData* record = LoadTablePreviewModel(1, models, 1);
			newButton->SetModels(models, MakePreviewView(LocalColour(), record));
			ClearPreviewModels(models);
		}
		// The description appears either as text over the button or as a tool tip, never both. The
		// text is a child of the model view, so it needs that view to exist.
		if (!descriptionsAsToolTips && newButton->modelView)
		{
			const i32 h52 = LookTextHeight(52);
			(void)MakeStatic(
				newButton->modelView,
				{layout.newButton.left, layout.newButton.top, layout.newButton.right, layout.newButton.top + 2 * h52},
				0x90000000, eIdConstructorNewText, Translate("translateConstructorNew"), 52);
		}
		if (descriptionsAsToolTips)
		{
			AttachToolTip(newButton, Translate("translateConstructorNew"));
		}
		newButton->Release();
		tabControl = new CTabControl;
		// The reference from `new` is given up in both cases. After a failure the pointer is also
		// cleared, and the page loop below then creates no pages.
		if (!tabControl->Create(DesignerShown, layout.tabRect, this, eIdConstructorPages, nullptr))
		{
			tabControl->Release();
			tabControl = nullptr;
		}
		else
		{
			tabControl->Release();
		}
	}
	// All scroll buttons start off, and ids that the current mode did not create are skipped.
	SetScrollButton(eIdConstructorChoicesBack, 0);
	SetScrollButton(eIdConstructorChoicesForward, 0);
	SetScrollButton(eIdConstructorBuildingsBack, 0);
	SetScrollButton(eIdConstructorBuildingsForward, 0);

	// The initial state.
	if (mode == 1)
	{
		// -1 means that nothing is selected yet.
		currentRadio = currentEntry = currentPage = -1;
		firstBuilding = 0;
		CollectBuildings();
		ShowBuildings(0);
		UpdateBuildingScrollButtons();
		CWorldObject* handed = ConstructorSelectedObject;
		if (handed)
		{
			// The extra reference keeps the building alive through the calls below, which may
			// change ConstructorSelectedObject, the place this pointer came from.
			handed->AddRef();
			const i32 index = FindBuilding(handed);
			if (index >= 0)
			{
				// OnBuildingClick expects a button position, not a list index, so the list scrolls
				// first and firstBuilding is read afterwards. Index 7 with firstBuilding 5 becomes
				// button 2.
				ScrollToBuilding(index);
				OnBuildingClick(index - firstBuilding);
			}
			else
			{
				// A building that is not in the collected list has no button to click, so it is
				// selected directly.
				SelectBuilding(handed);
			}
			handed->Release();
		}
		else
		{
			Reset();
		}
	}
	else
	{
		pages.clear();
		const CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
		const i32 side = local ? local->side : 0;
		for (const i32 mask : {eDesignKindMilitary, eDesignKindCivil, eDesignKindWater})
		{
			// The water page is left out for side 3 and when no loaded level allows shipyards.
			// Without a tab control no page is made at all.
			if (!tabControl || (mask == eDesignKindWater && (side == 3 || !LevelAllowsShipyards())))
			{
				continue;
			}
			CConstructorTab* page = new CConstructorTab;
			// The next free index is the current size of the list, so page indices stay without
			// gaps when a page is skipped or fails to create.
			if (page->Create(tabControl, static_cast<i32>(pages.size()), mask))
			{
				pages.push_back(page);
			}
			page->Release(); // the tab control holds its pages
		}
		// If the tab control did not come up on page 0, the tool tips are handed over before the
		// switch, with the same (current, next) pairs as in TabSwitchQuery: from page 2, page 2
		// gets (1, 0) and page 0 gets (0, 1).
		if (tabControl && tabControl->current != 0 && !pages.empty())
		{
			if (tabControl->current > 0 && tabControl->current < static_cast<i32>(pages.size()))
			{
				pages[static_cast<size_t>(tabControl->current)]->ShowToolTips(1, 0);
			}
			pages[0]->ShowToolTips(0, 1);
			(void)tabControl->SetCurSel(0);
		}
		RefreshPages();
		NewDesign();
	}
}

// ---- Notifications ----

void CConstructorDialog::UpdatePausedText()
{
	SetControlText(eIdConstructorPaused, IsGamePaused() ? Translate("translateFullDialogInfoGamePaused") : "");
}

void CConstructorDialog::UpdateMoney()
{
	CLevelPlayer* local = GameController ? GameController->localPlayer : nullptr;
	// Mode 0 has no money text, and an unchanged amount needs no new one. This runs on every tick,
	// so the early return is the usual way out.
	if (mode != 1 || !local || local->money == lastMoney)
	{
		return;
	}
	lastMoney = local->money;
	char text[32];
	std::snprintf(text, sizeof(text), "%d", lastMoney);
	if (moneyText)
	{
		moneyText->SetText(text);
	}
}

void CConstructorDialog::Tick()
{
	UpdateMoney();
	// The paused text follows the pause state, also when a network pause ends.
	const i32 paused = IsGamePaused() ? 1 : 0;
	if (paused != shownPaused)
	{
		shownPaused = paused;
		UpdatePausedText();
	}
}

// ---- Messages ----

i32 CConstructorDialog::OnMouseMove(i32 x, i32 y, u32 keys)
{
	// The choice and building grids handle dragging here. Elsewhere the move goes to the current
	// design page when the mouse is over it, and otherwise to the base dialog.
	const bool inChoices = choiceArea.Contains(x, y);
	const bool inBuildings = mode == 1 && buildingArea.Contains(x, y);
	if (!inChoices && !inBuildings)
	{
		const i32 current = mode == 0 ? CurrentPageIndex() : -1;
		if (current >= 0 && pages[static_cast<size_t>(current)]->rect.Contains(x, y))
		{
			return pages[static_cast<size_t>(current)]->OnMouseMove(x, y, keys);
		}
		return CDialog::OnMouseMove(x, y, keys);
	}
	// The drag distance of 5 is scaled with the screen and cut to whole pixels: a scale of 1.5
	// gives 7. Any result but eDrag is passed on as the answer to this move.
	const i32 step = drag.Move(x, y, keys, static_cast<i32>(5 * GuiScaleX));
	if (step != CDragScroll::eDrag)
	{
		return step;
	}
	// One scroll step needs half an item height of sideways movement: 40 pixels for a height of
	// 80. Until then lastX is left as it is here, so small moves add up.
	if (std::abs(x - drag.lastX) < itemHeight / 2)
	{
		return 1;
	}
	// Dragging to the left scrolls forward, as if the grid were pulled along with the mouse. Each
	// call scrolls by one step at most, however far the mouse jumped, since lastX is then set to
	// x.
	if (x < drag.lastX)
	{
		inChoices ? ScrollChoicesForward(0) : ScrollBuildingsForward(0);
	}
	else
	{
		inChoices ? ScrollChoicesBack(0) : ScrollBuildingsBack(0);
	}
	drag.lastX = x;
	drag.lastY = y;
	return 1;
}

i32 CConstructorDialog::OnMessage(u32 type, i32 id, u32 parameter)
{
	const bool networkPause = IsNetworkGamePaused() != 0;
	switch (type)
	{
	case MessageCommand:
		// While a network pause lasts, the close button is the only command that works.
		if (networkPause && id != eIdConstructorClose)
		{
			return 1;
		}
		// The ids of the tab control's scroll buttons and its 0x80 item buttons belong to the
		// current page. They end here even without a current page and never reach OnCommand.
		if (tabControl && (id == eIdTabScrollUp || id == eIdTabScrollDown ||
						   (id >= eIdTabItemButton && id < eIdTabItemButton + 0x80)))
		{
			if (const i32 current = CurrentPageIndex(); current >= 0)
			{
				(void)pages[static_cast<size_t>(current)]->OnMessage(type, id, parameter);
			}
			return 1;
		}
		OnCommand(id);
		return 1;
	case TabSwitchQuery:
		// The parameter is the index of the page about to be shown. Going from page 0 to page 2
		// gives page 0 the pair (1, 0), page 1 (0, 0) and page 2 (0, 1).
		for (size_t i = 0; i < pages.size(); ++i)
		{
			const bool current = static_cast<i32>(i) == CurrentPageIndex();
			const bool next = static_cast<i32>(i) == static_cast<i32>(parameter);
			pages[i]->ShowToolTips(current ? 1 : 0, next ? 1 : 0);
		}
		return 1;
	// Takes back what Open set up: the counted objects, the pause, the full-screen flag and the
	// tool tip switch. Clearing pausedByDialog keeps a repeated message from resuming the game
	// again.
	case MessageClosed:
		for (CConstructorTab* page : pages)
		{
			(void)page->OnMessage(type, id, parameter);
		}
		ReleaseBuildings();
		ReleaseSelected();
		if (pausedByDialog)
		{
			(void)PauseGame(0);
			pausedByDialog = 0;
		}
		FullScreenDialogOpen = 0;
		SetGameScreenToolTips(1);
		return 1;
	case MessageComboChanged:
	case MessageEditChanged:
		if (!networkPause)
		{
			CheckEditedTexts();
		}
		return 1;
	case MessageKeyUp:
	{
		const i32 key = static_cast<i32>(parameter & 0xFF);
		// Escape is tested before the network pause, so the dialog can still be closed during one.
		if (key == KeyEscape)
		{
			(void)Close(-1);
			return 1;
		}
		if (networkPause)
		{
			return 1;
		}
		i32 pauseActed = 0;
		// The controller's own shortcuts come before the scroll shortcuts, so a key bound to both
		// does not scroll.
		if (GameController && GameController->HandleDialogShortcut(key, pauseActed))
		{
			if (pauseActed)
			{
				// Shows the new state at once. shownPaused is left alone, so the next Tick may set
				// the same text once more.
				UpdatePausedText();
			}
			return 1;
		}
		if (IsShortcutKey(FindShortcutRecord(ShortcutScrollBack), key))
		{
			mode == 1 ? ScrollBuildingsBack(0) : ScrollPage(-1);
		}
		else if (IsShortcutKey(FindShortcutRecord(ShortcutScrollForward), key))
		{
			mode == 1 ? ScrollBuildingsForward(0) : ScrollPage(1);
		}
		else
		{
			(void)DefaultDialogProc(this, type, id, parameter);
		}
		return 1;
	}
	case MessageDoubleClick:
	{
		if (networkPause)
		{
			return 1;
		}
		// The position arrives as two signed 16-bit halves, x in the low one. The cast to i16
		// keeps the sign: 0x0032FFF6 gives x = -10 and y = 50.
		const i32 x = static_cast<i16>(parameter & 0xFFFF);
		const i32 y = static_cast<i16>(parameter >> 16);
		for (size_t i = 0; i < choiceButtons.size(); ++i)
		{
			if (choiceButtons[i]->rect.Contains(x, y))
			{
				// The 1 asks for an advance, which a single click from OnCommand does not. The
				// loop stops at the first hit, so it no longer touches choiceButtons after the
				// click has been handled.
				OnChoiceClick(static_cast<i32>(i), 1);
				break;
			}
		}
		return 1;
	}
	case MessageRightUp:
	{
		if (networkPause)
		{
			return 1;
		}
		// A release that ends a drag is used up here; otherwise every drag over the choices would
		// also clear the current choice.
		if (drag.EndDrag())
		{
			return 1;
		}
		drag.armed = 0;
		const i32 x = static_cast<i16>(parameter & 0xFFFF);
		const i32 y = static_cast<i16>(parameter >> 16);
		if (!choiceArea.Contains(x, y))
		{
			const i32 current = CurrentPageIndex();
			if (current >= 0 && pages[static_cast<size_t>(current)]->rect.Contains(x, y))
			{
				(void)pages[static_cast<size_t>(current)]->OnMessage(type, id, parameter);
			}
		}
		else if (phase != 0)
		{
			// A right click on the choices undoes one step: it clears the current choice and goes
			// back to the slot before it. From radio 3 it selects radio 2; radio 0 stays where it
			// is.
			ClearChoice();
			if (currentRadio > 0)
			{
				SelectRadio(currentRadio - 1);
			}
		}
		return 1;
	}
	default:
		return 1;
	}
}

void CConstructorDialog::OnCommand(i32 id)
{
	const bool shift = IsShiftHeld();
	switch (id)
	{
	case eIdConstructorChoicesBack:
		ScrollChoicesBack(shift ? 1 : 0);
		return;
	case eIdConstructorChoicesForward:
		ScrollChoicesForward(shift ? 1 : 0);
		return;
	case eIdConstructorSecondAction:
		// The second button acts only when both actions are possible. The primary button then
		// updates the design and this one adds it as a new one.
		if (canAdd && canUpdate)
		{
			AddDesignToList();
		}
		return;
	case eIdConstructorPrimaryAction:
		// With canAdd alone the button adds the design. With canUpdate alone it orders the upgrade
		// in mode 1 and updates the design in mode 0.
		if (canAdd)
		{
			canUpdate ? UpdateDesign() : AddDesignToList();
		}
		else if (canUpdate)
		{
			mode == 1 ? OrderUpgrade() : UpdateDesign();
		}
		return;
	case eIdConstructorClose:
		(void)Close(-1);
		return;
	case eIdConstructorPreview:
		OnPreviewClick();
		return;
	case eIdConstructorNew:
		NewDesign();
		return;
	case eIdConstructorMoveRight:
		MoveSelectedDesign(1);
		return;
	case eIdConstructorMoveLeft:
		MoveSelectedDesign(0);
		return;
	case eIdConstructorDelete:
		DeleteSelectedDesign();
		return;
	case eIdConstructorSave:
		TogglePredefinedDesign();
		return;
	case eIdConstructorBuildingsBack:
		ScrollBuildingsBack(shift ? 1 : 0);
		return;
	case eIdConstructorBuildingsForward:
		ScrollBuildingsForward(shift ? 1 : 0);
		return;
	default:
		break;
	}
	// Numbered controls use a base id plus their index, so 0x6802 is radio 2. The upper bound is
	// the number of existing controls, so an id beyond it is ignored. The bases lie 0x80 apart,
	// which limits each group to 128 controls.
	if (id >= eIdConstructorFirstRadio && id < eIdConstructorFirstRadio + static_cast<i32>(slotRadios.size()))
	{
		currentRadio = id - eIdConstructorFirstRadio;
		ShowChoicesForSlot();
	}
	else if (id >= eIdConstructorFirstChoice && id < eIdConstructorFirstChoice + static_cast<i32>(choiceButtons.size()))
	{
		OnChoiceClick(id - eIdConstructorFirstChoice, 0);
	}
	else if (id >= eIdConstructorFirstBuilding &&
			 id < eIdConstructorFirstBuilding + static_cast<i32>(buildingButtons.size()))
	{
		OnBuildingClick(id - eIdConstructorFirstBuilding);
	}
}

i32 ConstructorDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// The cast yields null for a null pointer or another kind of dialog, and the message then
	// counts as handled without any work.
	if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
	{
		return designer->OnMessage(type, id, parameter);
	}
	return 1;
}

// ---- The controller's hook ----

namespace
{
void OpenFromController(CGameController& controller, i32 mode, CWorldObject* building)
{
	(void)OpenConstructorDialogFor(controller, mode, building);
}

void TickFromController(CDialog* dialog)
{
	if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
	{
		designer->Tick();
	}
}

// Each notice checks the dialog's type itself, so the controller may pass whatever dialog is open;
// one that is not a designer ignores the notice.
CDesignerNotices MakeDesignerNotices()
{
	CDesignerNotices notices;
	notices.designAdded = [](CDialog* dialog, i32 number)
	{
		if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
		{
			designer->OnDesignAdded(number);
		}
	};
	notices.designsChanged = [](CDialog* dialog, i32 number, i32 other, i32 change)
	{
		if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
		{
			designer->OnDesignsChanged(number, other, change);
		}
	};
	notices.researchCompleted = [](CDialog* dialog, i32 research)
	{
		if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
		{
			designer->OnResearchCompleted(research);
		}
	};
	notices.buildingListChanged = [](CDialog* dialog, CWorldObject* building, i32 added)
	{
		if (CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog))
		{
			if (added)
			{
				designer->OnBuildingAdded(building);
			}
			else
			{
				designer->RefreshBuildingList(building);
			}
		}
	};
	notices.objectChanged = [](CDialog* dialog, CWorldObject* object, i32 kind)
	{
		// Only an open building designer follows its objects.
		CConstructorDialog* designer = dynamic_cast<CConstructorDialog*>(dialog);
		if (designer && designer->IsBuildingConstructor())
		{
			designer->OnObjectChanged(object, kind);
		}
	};
	return notices;
}
} // namespace

void InstallConstructorDialog()
{
	// The hooks are static members, so one call serves every controller, and a second call just
	// stores the same values again.
	CGameController::OpenDesignerHook = &OpenFromController;
	CGameController::DesignerTickHook = &TickFromController;
	CGameController::DesignerNotices = MakeDesignerNotices();
}

void RemoveConstructorDialog()
{
	CGameController::OpenDesignerHook = nullptr;
	CGameController::DesignerTickHook = nullptr;
	CGameController::DesignerNotices = CDesignerNotices();
}

CConstructorDialog* OpenConstructorDialog(i32 mode, CWorldObject* building)
{
	return GameController ? OpenConstructorDialogFor(*GameController, mode, building) : nullptr;
}

CConstructorDialog* OpenConstructorDialogFor(CGameController& owner, i32 mode, CWorldObject* building)
{
	CGameController* controller = &owner;
	// Kind 10 marks the designer, which is what the static_cast below relies on. A designer
	// already open in the same mode is returned unchanged, and the building passed in is then not
	// used.
	if (CDialog* open = controller->openDialog; open && open->IsOpen() && open->GetDialogKind() == 10)
	{
		CConstructorDialog* designer = static_cast<CConstructorDialog*>(open);
		if (designer->mode == mode)
		{
			return designer;
		}
		// The designer of the other mode closes before this one opens.
		(void)designer->Close(-1);
	}
	// The controller's pointer is cleared before the close, so code that runs while the dialog
	// closes no longer finds it there. A designer closed just above is only released here.
	if (CDialog* old = controller->openDialog)
	{
		controller->openDialog = nullptr;
		if (old->IsOpen())
		{
			(void)old->Close(-1); // one dialog at a time
		}
		old->Release();
	}
	CConstructorDialog* designer = new CConstructorDialog;
	// openDialog is still null while Open runs and is set only after success. On failure the
	// release gives up the reference from `new`, and the controller is left without an open
	// dialog.
	if (!designer->Open(mode, building))
	{
		designer->Release();
		return nullptr;
	}
	controller->openDialog = designer; // the constructor's reference is the controller's
	return designer;
}
