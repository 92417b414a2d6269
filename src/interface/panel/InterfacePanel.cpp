/*
 * Builds and refreshes the tab page that shows the current selection. BuildLayout makes the
 * controls of all display modes at once, and later steps mostly show, hide or move them.
 * UpdateSelectionInfo looks at the selection and picks a mode; an Arrange method then shows the
 * controls of that mode and a Show method fills them. OnMessage turns clicks into calls on the
 * controller, while Refresh polls the options and the shown unit's order queue for changes. The
 * shown object is file-wide state behind a counted reference, and the control pointers are valid
 * only while the dialog holds the controls.
 */
#include "interface/panel/InterfacePanel.h"

#include "base/Console.h"
#include "base/ConsoleCommand.h"
#include "base/TranslationTable.h"
#include "controller/ControllerView.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "gui/LookTable.h"
#include "gui/controls/AnimButton.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/TabControl.h"
#include "gui/controls/ToolTip.h"
#include "interface/Interface.h"
#include "interface/LiveOptions.h"
#include "interface/tabs/InterfaceTab.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cstdlib>

// This switch and the three tool tip switches after it are registered as console variables, so
// their values can change between two calls; code that depends on one has to read it again or
// compare it with a copy.
i32 ShowResearchNumbers = 1;
i32 ShowTabToolTips = 1;
i32 ShowShortcutsInToolTips = 1;
i32 ShowOtherToolTips = 1;
// 1 shows the title and base number over the preview, 0 shows the six value lines instead. Being
// global, the choice outlasts a rebuilt layout and a new panel.
i32 PanelNameMode = 1;

namespace
{
// Counted reference, or null. Change it only through SetPanelShownObject, which keeps the count
// balanced.
CWorldObject* ShownObject = nullptr;

/** Look tables of the panel. */
constexpr i32 eLookPushButton = 3;
constexpr i32 eLookGroupBox = 7;
constexpr i32 eLookRecord = 37;
constexpr i32 eLookQuickRecord = 39;
constexpr i32 eLookRepeatRecorded = 40;
constexpr i32 eLookExecuteRecorded = 53;
constexpr i32 eLookItemText = 52;
/** The interface flag of a panel window that leaves room for the map window. */
constexpr u32 eFlagMapRoom = 0x10000;

// Truncates toward zero: at a scale of 1.3, 2.0 gives 2 and 4.0 gives 5. The layout uses the
// results for vertical gaps too, although the factor is the horizontal one.
i32 Scaled(float n)
{
	return static_cast<i32>(GuiScaleX * n);
}

i32 TableWidth(i32 number)
{
	const CLookTable* table = GetLookTable(number);
	return table ? table->width : 0;
}

i32 TableHeight(i32 number)
{
	const CLookTable* table = GetLookTable(number);
	return table ? table->height : 0;
}

// Reads the size of the centre part of look entry 0, the unit by which a scroll button grows. It
// answers 0 without a table or entry, so callers raise it to 1 before dividing by it.
i32 CentreStep(i32 number, bool width)
{
	const CLookTable* table = GetLookTable(number);
	const CLookEntry* entry = table ? table->Find(0) : nullptr;
	if (!entry)
	{
		return 0;
	}
	return width ? entry->parts[eLookCentre].Width() : entry->parts[eLookCentre].Height();
}

i32 LineHeightOf(i32 table)
{
	const CFont* font = LookTableFont(GetLookTable(table));
	return font ? MeasureText(" ", 0, *font, 0, nullptr).height : 0;
}

// Gives up the reference held since `new` and passes the pointer on uncounted, or null when
// creation failed. The result may be used only as long as the dialog keeps the control.
template <class T>
T* Made(T* control, i32 made)
{
	control->Release(); // the dialog's list holds it
	return made ? control : nullptr;
}

CStatic* MakeStatic(CDialog* owner, const CRect& at, u32 style, i32 id, i32 table)
{
	CStatic* text = new CStatic;
	return Made(text, text->Create(owner, at, style, id, "", GetLookTable(table), ControlPixelLayout));
}

CButton* MakeButton(CDialog* owner, const CRect& at, u32 style, i32 id, i32 table)
{
	CButton* button = new CButton;
	return Made(button, button->Create(owner, at, style, id, "", GetLookTable(table), ControlPixelLayout));
}

void ShowControl(CControl* control, i32 on)
{
	if (control)
	{
		(void)control->Show(on);
	}
}

// Takes the tip down before giving up the panel's own reference. The caller's pointer is cleared
// through the reference parameter, so releasing the same slot twice does nothing the second time.
void ReleaseTip(CToolTip*& tip)
{
	if (tip)
	{
		tip->Remove();
		tip->Release();
		tip = nullptr;
	}
}

i32 OptionCommandList()
{
	return (LiveOptions.interfaceFlags & eInterfaceCommandList) ? 1 : 0;
}

/** The command tool tips option: on unless the selection flags switch it off. */
i32 OptionCommandToolTips()
{
	// The start value 0xB565B contains bit 0x200, so the option begins as on.
	return (LiveOptions.selectionFlags & 0x200) ? 1 : 0;
}

// Hands the console the address of the variable, which therefore has to outlive the registration;
// the callers here pass globals. The name goes in as an argument of "%s", so it is not itself read
// as a format.
void SetIntVariable(const char* name, i32* value)
{
	CConsole* console = GetConsole();
	if (!console)
	{
		return;
	}
	CConsoleCommand entry;
	(void)console->RegisterConsoleCommand(entry.InitIntVariable("%s", value, name));
}
} // namespace

void RegisterInterfaceConsoleVariables()
{
	// Set only once a console exists. A call made too early registers nothing and leaves the work
	// to the next panel that is constructed.
	static bool done = false;
	if (done || !GetConsole())
	{
		return;
	}
	done = true;
	SetIntVariable("interface.ShowResearchNumbers", &ShowResearchNumbers);
	SetIntVariable("interface.UseRightListClickToSwitchNextTab", &UseRightListClickToSwitchNextTab);
	SetIntVariable("interface.ShowTabToolTips", &ShowTabToolTips);
	SetIntVariable("interface.ShowShortcutsInToolTips", &ShowShortcutsInToolTips);
	SetIntVariable("interface.ShowOtherToolTips", &ShowOtherToolTips);
}

CWorldObject* GetPanelShownObject()
{
	return ShownObject;
}

// The new object is counted before the old one is let go, and passing the object already shown
// changes nothing. Null just drops the reference.
void SetPanelShownObject(CWorldObject* object)
{
	if (object == ShownObject)
	{
		return;
	}
	if (object)
	{
		object->AddRef();
	}
	if (ShownObject)
	{
		ShownObject->Release();
	}
	ShownObject = object;
}

// ---- Creation and layout ----

CInterfacePanel::CInterfacePanel()
{
	SetPanelShownObject(nullptr);
	// The hook captures no panel and works on the page it is given. The cast is unchecked, so the
	// page has to be a CInterfacePanel. Switching tips on passes 0 and 1 to SetInfoTextsVisible,
	// switching them off passes 1 and 0.
	PanelPageToolTips = [](CDialog* page, i32 on)
	{ static_cast<CInterfacePanel*>(page)->SetInfoTextsVisible(on ? 0 : 1, on ? 1 : 0); };
	RegisterInterfaceConsoleVariables();
}

CInterfacePanel::~CInterfacePanel()
{
	// A new panel starts without a shown object anyway: letting go here keeps no object alive past the game screen.
	SetPanelShownObject(nullptr);
	RemoveCommandButtons();
	// The tab tips are not part of DropToolTips, because BuildLayout calls that on every rebuild
	// while the tab tips have their own update. The destructor therefore has to release them
	// separately.
	DropToolTips();
	for (CToolTip*& tip : tabToolTips)
	{
		ReleaseTip(tip);
	}
}

// Null when the page has no parent or its parent is not a tab control; callers must check.
CTabControl* CInterfacePanel::Tabs() const
{
	return dynamic_cast<CTabControl*>(parent);
}

// True only while this page is the current one of its tab control and no full-screen dialog is
// open. The index is checked against the page count first, since `current` can lie outside the
// list.
i32 CInterfacePanel::ShowsToolTipsNow() const
{
	const CTabControl* tabs = Tabs();
	const bool current = tabs && tabs->current >= 0 && tabs->current < tabs->Count() &&
						 tabs->pages[static_cast<size_t>(tabs->current)] == this;
	return current && !FullScreenDialogOpen ? 1 : 0;
}

void CInterfacePanel::DropToolTips()
{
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

i32 CInterfacePanel::Create(CTabControl* tabs, i32 index)
{
	if (!tabs)
	{
		return 0;
	}
	CRect page;
	tabs->FillClientRect(page);
	if (!CreateChild(0x10000001, page, nullptr))
	{
		return 0;
	}
	// Decides between the two layouts: wide runs from left to right, narrow from top to bottom. A
	// square page counts as narrow, because the comparison is strict.
	wide = page.Height() < page.Width() ? 1 : 0;
	CDialog::title = Translate(wide ? "translateTabUnitsLong" : "translateTabUnitsShort");
	// The page that is current until now has its tips switched off before the new page goes in.
	if (tabs->current >= 0 && tabs->current < tabs->Count())
	{
		SetPageToolTipsActive(tabs->pages[static_cast<size_t>(tabs->current)], 0);
	}
	if (!tabs->InsertPage(index, this, nullptr))
	{
		return 0;
	}
	(void)BuildLayout();
	return 1;
}

i32 CInterfacePanel::BuildLayout()
{
	// These pointers are uncounted. Refresh removes the old controls just before calling this, so
	// each pointer is cleared first; a control that cannot be made then stays null instead of
	// pointing at a removed one.
	preview = nullptr;
	titleText = nullptr;
	baseNumber = nullptr;
	std::fill(std::begin(valueLines), std::end(valueLines), nullptr);
	selectionList = nullptr;
	orderList = nullptr;
	std::fill(std::begin(recordButtons), std::end(recordButtons), nullptr);
	unitFrame = buildingFrame = scrollBack = scrollForward = nullptr;
	RemoveCommandButtons();
	DropToolTips();
	nameText = "";
	SetPanelShownObject(nullptr);
	// Copies of the options this layout is built with. Refresh compares them with the live values,
	// so an option that affects the layout needs both a copy here and a comparison there.
	commandListOption = OptionCommandList();
	commandToolTipsOption = OptionCommandToolTips();
	descriptionToolTipOption = DescriptionsAsToolTips();
	scrollersOption = ScrollersOnlyIfNeeded();
	tabToolTipsOption = ShowTabToolTips;

	CRect p;
	if (parent)
	{
		parent->FillClientRect(p);
	}
	else
	{
		p = rect;
	}
	const i32 L = p.left, T = p.top, R = p.right, B = p.bottom;
	const i32 s2 = Scaled(2.0f);
	const i32 s4 = Scaled(4.0f);
	const bool mapRoom = (InterfaceFlags & eFlagMapRoom) != 0;

	// Button size: the sample caption of the language file whole inside the button's borders.
	CLookTable* buttonLook = GetLookTable(eLookPushButton);
	const CFont* buttonFont = LookTableFont(buttonLook);
	const CLookEntry* buttonEntry = buttonLook ? buttonLook->Find(0) : nullptr;
	buttonWidth =
		(buttonFont ? MeasureText(Translate("translateInterfaceButtonWidth"), 0, *buttonFont, 0, nullptr).width : 0) +
		(buttonEntry ? buttonEntry->BorderLeft() + buttonEntry->BorderRight() : 0);
	buttonHeight = std::max(TableHeight(eLookPushButton), 1);
	const i32 bx = std::abs(TableWidth(eLookGroupBox)) / 2;
	const i32 by = std::abs(TableHeight(eLookGroupBox)) / 2;
	if (!wide)
	{
		// A narrow page holds a single column, so the button may not be wider than the frame's
		// inside.
		buttonWidth = std::min(buttonWidth, R - L - 2 * bx - s4);
	}
	// The width becomes part of a divisor in `snap`, so it must not drop to zero or below when the
	// font is missing or the page is tiny.
	buttonWidth = std::max(buttonWidth, 1);

	// Scroll buttons: a fixed side and a length of whole centre steps up to half the frame.
	i32 scrollW = 0;
	i32 scrollH = 0;
	if (wide)
	{
		const i32 step = std::max(CentreStep(42, false), 1);
		const i32 h0 = std::abs(TableHeight(42));
		scrollW = TableWidth(42);
		// Grows the button in whole centre steps. With a page 150 high, `by` 5, `h0` 20 and a step
		// of 8, half the frame is 70, the spare 50 gives 6 steps, and the button becomes 68 high.
		// If half the frame is smaller than `h0`, the button keeps `h0`.
		scrollH = h0 + step * std::max(((B - T - 2 * by) / 2 - h0) / step, 0);
	}
	else
	{
		const i32 step = std::max(CentreStep(44, true), 1);
		const i32 w0 = std::abs(TableWidth(44));
		scrollH = TableHeight(44);
		scrollW = w0 + step * std::max(((R - L - 2 * bx) / 2 - w0) / step, 0);
	}

	// Preview square and record area.
	const CRect q = wide ? CRect{L, T, L + (B - T), B} : CRect{L, T, R, T + (R - L)};
	const i32 rw = std::max(TableWidth(eLookRecord), 0);
	const i32 rh = std::max(TableHeight(eLookRecord), 0);
	i32 area = 0;
	i32 minimumArea = 0;
	// `area` is the room wanted beyond the unit frame for the record buttons and order list,
	// `minimumArea` the least that snapping may leave. For a wide page 150 high with `rw` 20 and
	// `s2` 2 these are 222 and, with map room, 209. Without map room the two are equal there, so
	// the frame cannot grow. Without the command list both stay 0 and the frame reaches the page's
	// edge.
	if (commandListOption)
	{
		if (wide)
		{
			const i32 h = B - T;
			area = 4 * h / 3 + rw + s2;
			minimumArea = (mapRoom ? 5 * h / 4 : 4 * h / 3) + rw + s2;
		}
		else
		{
			const i32 w = R - L;
			area = (mapRoom ? 2 * w / 3 : 4 * w / 5) + rh + s2;
			minimumArea = (mapRoom ? w / 2 : 3 * w / 4) + rh + s2;
		}
	}

	// Frames, snapped to whole button columns (wide) or rows (narrow).
	auto snap = [&](i32 start, i32 end, bool mayGrow, i32 limit)
	{
		// Rounds the frame's end so that whole buttons fit. From 156 to 556 with `fixed` 32 and
		// `cell` 62, 368 pixels hold 5 cells and leave 58. That is more than half of a 60 pixel
		// button, so a sixth cell is added and the end moves to 560, provided the limit allows it;
		// otherwise the end is 498.
		const i32 cell = (wide ? buttonWidth : buttonHeight) + s2;
		const i32 fixed = 2 * (wide ? bx : by) + (wide ? scrollW : scrollH) + s2;
		i32 count = (end - start - fixed) / cell;
		const i32 rest = end - start - fixed - count * cell;
		// The limit is tested only when `mayGrow` is set. The building frame passes false and 0,
		// so it rounds up without a limit.
		if (rest > (wide ? buttonWidth : buttonHeight) / 2 && (!mayGrow || start + fixed + (count + 1) * cell <= limit))
		{
			++count;
		}
		// At least one cell is kept, even when the space is too small and the count comes out as
		// zero or negative.
		return start + fixed + std::max(count, 1) * cell;
	};
	CRect unit;
	CRect building;
	if (wide)
	{
		unit = {q.right + s4, T, R - area, B};
		if (commandListOption)
		{
			unit.right = snap(unit.left, unit.right, true, R - minimumArea);
		}
		// The building frame starts at the same place as the unit frame and overlaps it, which
		// works because ShowFramesFor shows at most one of them. Its size is a share of the room
		// beside the preview: three fifths with map room, otherwise half.
		const i32 space = (R - L - (B - T)) * (mapRoom ? 3 : 1) / (mapRoom ? 5 : 2);
		building = {q.right + s4, T, snap(q.right + s4, q.right + s4 + space, false, 0), B};
	}
	else
	{
		unit = {L, q.bottom + s4, R, B - area};
		if (commandListOption)
		{
			unit.bottom = snap(unit.top, unit.bottom, true, B - minimumArea);
		}
		const i32 space = mapRoom ? (B - T - (R - L)) / 2 : (B - T - (R - L)) * 3 / 5;
		building = {L, q.bottom + s4, R, snap(q.bottom + s4, q.bottom + s4 + space, false, 0)};
	}

	// Preview, title, base number and the value lines.
	preview = new CAnimButton;
	preview = Made(preview, preview->Create(0x80000000, q, this, eIdPanelPreview, nullptr));
	// The texts belong to the preview's model view when there is one, otherwise to the page
	// itself.
	CDialog* textOwner = preview && preview->modelView ? static_cast<CDialog*>(preview->modelView) : this;
	const i32 line = LineHeightOf(eLookItemText);
	const CRect inner = {q.left + s2, q.top + s2, q.right - s2, q.bottom - s2};
	titleText = MakeStatic(textOwner, {inner.left, inner.top, inner.right, inner.top + 3 * line}, 0x8000000C,
						   eIdPanelTitle, eLookItemText);
	baseNumber = MakeStatic(textOwner, {inner.left + inner.Width() / 2, inner.bottom - line, inner.right, inner.bottom},
							0x80000002, eIdPanelBaseNumber, eLookItemText);
	// Spreads six lines over the preview with five gaps. An inside height of 110 and lines of 15
	// leave 20, so the gap is 4 and the last line ends exactly at 110.
	const i32 excess = inner.Height() - 6 * line;
	i32 gap = excess / 5;
	// Integer division turns a small shortage into 0: an excess of -3 gives no gap at all. A gap
	// of -1 overlaps the lines by one pixel each, so 90 pixels of text take 85 and fit into 87.
	if (gap == 0 && excess < 0)
	{
		gap = -1;
	}
	for (i32 i = 0; i < 6; ++i)
	{
		const i32 top = inner.top + i * (line + gap);
		valueLines[i] = MakeStatic(textOwner, {inner.left, top, inner.right, top + line}, 0x8000000C,
								   eIdPanelValueLine + i, eLookItemText);
	}
	// Takes the same square as the preview; the Arrange methods show one or the other.
	selectionList = new CListBox;
	selectionList = Made(selectionList, selectionList->Create(0x80000400, q, this, eIdPanelSelectionList, nullptr));

	// Order list and record buttons.
	if (commandListOption)
	{
		CRect orders;
		if (wide)
		{
			orders = {unit.right + s4 + rw + s2, T, R, B};
		}
		else
		{
			orders = {L, unit.bottom + s4 + rh + s2, R, B};
		}
		orderList = new CListBox;
		orderList = Made(orderList, orderList->Create(0x80000400, orders, this, eIdPanelOrderList, nullptr));
		const i32 looks[4] = {eLookRecord, eLookQuickRecord, eLookRepeatRecorded, eLookExecuteRecorded};
		const u32 styles[4] = {0x80001003, 0x80001003, 0x80000000, 0x80000000};
		const i32 size = wide ? rw : rh;
		const i32 extent = wide ? orders.Height() : orders.Width();
		// A rebuild can happen while orders are being recorded, so the pressed state of the new
		// buttons is taken from the controller.
		const i32 toggle = GameController ? GameController->panelToggleMode : 0;
		for (i32 i = 0; i < 4; ++i)
		{
			// Spaces the four buttons evenly along the order list. An extent of 150 and a size of
			// 20 leave 70, a third of which is 23, so they start at 0, 43, 86 and 129.
			const i32 at = i * (size + (extent - 4 * size) / 3);
			const CRect place =
				wide ? CRect{orders.left - s2 - rw, orders.top + at, orders.left - s2, orders.top + at + rh}
					 : CRect{orders.left + at, orders.top - s2 - rh, orders.left + at + rw, orders.top - s2};
			// The ids follow the array order. OnMessage relies on this when it turns an id back
			// into an index by subtracting eIdPanelRecord.
			recordButtons[i] = MakeButton(this, place, styles[i], eIdPanelRecord + i, looks[i]);
		}
		if (recordButtons[0] && toggle == 1)
		{
			recordButtons[0]->SetCheck(1);
		}
		if (recordButtons[1] && toggle == 2)
		{
			recordButtons[1]->SetCheck(1);
		}
	}

	// Status area, frames and scroll buttons.
	statusArea = wide ? CRect{building.right + s4, T, R, B} : CRect{L, building.bottom + s4, R, B};
	unitFrame = MakeButton(this, unit, 0x80000007, eIdPanelFrame, eLookGroupBox);
	buildingFrame = MakeButton(this, building, 0x80000007, eIdPanelFrame, eLookGroupBox);
	statusAnchor = buildingFrame ? buildingFrame->rect : building;
	unitFrameRect = unitFrame ? unitFrame->GetClientRect() : unit;
	buildingFrameRect = buildingFrame ? buildingFrame->GetClientRect() : building;
	CRect forward;
	CRect back;
	if (wide)
	{
		// The two scroll buttons meet at the frame's middle, forward above back. Their strip is
		// then cut from both frame rectangles, so command buttons laid out in these do not run
		// under them.
		const i32 middle = unitFrameRect.top + unitFrameRect.Height() / 2;
		forward = {unitFrameRect.right - scrollW, middle - scrollH, unitFrameRect.right, middle};
		back = {unitFrameRect.right - scrollW, middle, unitFrameRect.right, middle + scrollH};
		unitFrameRect.right -= scrollW;
		buildingFrameRect.right -= scrollW;
		// Offset from the unit frame to the building frame. With right edges at 530 and 430 it is
		// -100, the distance ShowFramesFor moves the scroll buttons.
		framesDx = buildingFrameRect.right - unitFrameRect.right;
		framesDy = buildingFrameRect.top - unitFrameRect.top;
	}
	else
	{
		const i32 middle = unitFrameRect.left + unitFrameRect.Width() / 2;
		forward = {middle - scrollW, unitFrameRect.bottom - scrollH, middle, unitFrameRect.bottom};
		back = {middle, unitFrameRect.bottom - scrollH, middle + scrollW, unitFrameRect.bottom};
		unitFrameRect.bottom -= scrollH;
		buildingFrameRect.bottom -= scrollH;
		framesDx = buildingFrameRect.left - unitFrameRect.left;
		framesDy = buildingFrameRect.bottom - unitFrameRect.bottom;
	}
	// Has to match where the buttons are made, which is at the unit frame; otherwise the next move
	// would go the wrong way.
	scrollAtBuilding = 0;
	scrollBack = MakeButton(this, back, 0x80000000, eIdPanelScrollBack, wide ? 42 : 44);
	scrollForward = MakeButton(this, forward, 0x80000000, eIdPanelScrollForward, wide ? 41 : 43);

	// With no mode and no shown object, the update below cannot take its shortcut for an unchanged
	// object, so the new controls are filled without forcing it.
	mode = ePanelNothing;
	UpdateTabToolTips();
	return UpdateSelectionInfo(0);
}

// ---- Display modes ----

i32 CInterfacePanel::UpdateSelectionInfo(i32 force)
{
	if (!GameController)
	{
		ClearInfo();
		return 1;
	}
	CLazyList** holder = GameController->GetSelection();
	CLazyList* list = holder ? *holder : nullptr;
	i32 index = 0;
	CWorldObject* first = list ? NextLiveObject(list, index) : nullptr;
	if (!first)
	{
		// The list exists but holds no live object, so the selection itself is cleared too.
		if (list && holder)
		{
			(void)GameController->ClearSelection(nullptr);
		}
		SetPanelShownObject(nullptr);
		ClearInfo();
		return 1;
	}
	++index;
	CWorldObject* second = NextLiveObject(list, index);
	const CLevelPlayer* local = GameController->GetLocalPlayer();
	const CLevelPlayer* owner = first->GetLevelPlayer();
	// Compares player numbers. An object without an owner, or a missing local player, counts as
	// foreign; the frames, orders and commands then stay hidden. For a multiple selection the
	// first live object decides.
	own = owner && local && owner->player == local->player ? 1 : 0;
	if (second)
	{
		ArrangeForSelection();
		ShowSelectionInfo();
		return 1;
	}
	// The same single object is already displayed, so nothing is filled again unless forced.
	// Coming back from a multiple selection does not qualify, since other controls are visible
	// then.
	if (first == ShownObject && mode != ePanelSelection && !force)
	{
		return 1;
	}
	if (IsOfClass(first, eClassBuilding))
	{
		ArrangeForBuilding();
		ShowBuildingInfo(first);
	}
	else if (IsOfClass(first, eClassTransporter))
	{
		ArrangeForTransporter();
		ShowTransporterInfo(first);
	}
	else
	{
		ArrangeForUnit();
		ShowUnitInfo(first);
	}
	return 1;
}

void CInterfacePanel::ShowFramesFor(bool building)
{
	const bool shown = own != 0;
	ShowControl(unitFrame, shown && !building);
	ShowControl(buildingFrame, shown && building);
	ShowControl(scrollBack, shown);
	ShowControl(scrollForward, shown);
	// Returning before the move leaves `scrollAtBuilding` untouched, so it still tells where the
	// hidden scroll buttons really stand.
	if (!shown)
	{
		RemoveCommandButtons();
		return;
	}
	// The scroll buttons stand at the frame in use: they move by the offset between the two frames.
	if (building != (scrollAtBuilding != 0))
	{
		const i32 sign = building ? 1 : -1;
		for (CButton* button : {scrollBack, scrollForward})
		{
			if (button)
			{
				(void)button->MoveBy(sign * framesDx, sign * framesDy);
			}
		}
		scrollAtBuilding = building ? 1 : 0;
	}
}

// A multiple selection uses the unit frame, as single units do.
CRect CInterfacePanel::CurrentFrame() const
{
	return mode == ePanelBuilding || mode == ePanelTransporter ? buildingFrameRect : unitFrameRect;
}

// The title pair and the value lines share the preview square, so PanelNameMode shows one group
// and hides the other. The order list and record buttons appear only for the player's own units;
// they are null without the command list option, which ShowControl accepts.
void CInterfacePanel::ArrangeForUnit()
{
	mode = ePanelUnit;
	if (CControl* status = GetControl(eIdPanelStatus))
	{
		status->RemoveFromDialog();
	}
	statusText = "";
	ShowControl(preview, 1);
	ShowControl(titleText, PanelNameMode);
	ShowControl(baseNumber, PanelNameMode);
	for (CStatic* line : valueLines)
	{
		ShowControl(line, PanelNameMode ? 0 : 1);
	}
	ShowControl(selectionList, 0);
	ShowControl(orderList, own);
	for (CButton* button : recordButtons)
	{
		ShowControl(button, own);
	}
	if (own)
	{
		UpdateRecordToolTips();
	}
	else
	{
		for (CToolTip*& tip : recordToolTips)
		{
			ReleaseTip(tip);
		}
	}
	ShowFramesFor(false);
}

// Starts from the unit arrangement and then replaces the preview with the selection list. The mode
// has to be set after ArrangeForUnit, which sets its own.
void CInterfacePanel::ArrangeForSelection()
{
	ArrangeForUnit();
	mode = ePanelSelection;
	ShowControl(preview, 0);
	ShowControl(titleText, 0);
	ShowControl(baseNumber, 0);
	for (CStatic* line : valueLines)
	{
		ShowControl(line, 0);
	}
	nameText = "";
	ReleaseTip(nameToolTip);
	ShowControl(selectionList, 1);
}

// Buildings have no order list here, so the record buttons are hidden and their tips released with
// them. The status text is not made here but by ShowStatusObject.
void CInterfacePanel::ArrangeForBuilding()
{
	mode = ePanelBuilding;
	if (CControl* status = GetControl(eIdPanelStatus))
	{
		status->RemoveFromDialog();
	}
	statusText = "";
	ShowControl(preview, 1);
	ShowControl(titleText, PanelNameMode);
	ShowControl(baseNumber, PanelNameMode);
	for (CStatic* line : valueLines)
	{
		ShowControl(line, PanelNameMode ? 0 : 1);
	}
	ShowControl(selectionList, 0);
	ShowControl(orderList, 0);
	for (CButton* button : recordButtons)
	{
		ShowControl(button, 0);
	}
	for (CToolTip*& tip : recordToolTips)
	{
		ReleaseTip(tip);
	}
	ShowFramesFor(true);
}

void CInterfacePanel::ArrangeForTransporter()
{
	ArrangeForBuilding();
	mode = ePanelTransporter;
}

// Hides the controls without destroying them, so the next Arrange call can show them again. The
// empty mode also makes Refresh stop before it touches any object, which matters because the
// reference is dropped here.
void CInterfacePanel::ClearInfo()
{
	mode = ePanelNothing;
	if (CControl* status = GetControl(eIdPanelStatus))
	{
		status->RemoveFromDialog();
	}
	statusText = "";
	for (CControl* control :
		 {static_cast<CControl*>(preview), static_cast<CControl*>(titleText), static_cast<CControl*>(baseNumber),
		  static_cast<CControl*>(selectionList), static_cast<CControl*>(orderList), static_cast<CControl*>(unitFrame),
		  static_cast<CControl*>(buildingFrame), static_cast<CControl*>(scrollBack),
		  static_cast<CControl*>(scrollForward)})
	{
		ShowControl(control, 0);
	}
	for (CStatic* line : valueLines)
	{
		ShowControl(line, 0);
	}
	for (CButton* button : recordButtons)
	{
		ShowControl(button, 0);
	}
	SetPanelShownObject(nullptr);
	RemoveCommandButtons();
}

void CInterfacePanel::ResetInfo()
{
	ClearInfo();
}

void CInterfacePanel::ShowUnitInfo(CWorldObject* object)
{
	SetPanelShownObject(object);
	platoon = IsOfClass(object, eClassPlatoon) ? 1 : 0;
	// Fills every slot with the smallest i32, so no value of the previously shown object stays in
	// the cache.
	std::fill(std::begin(valueCache), std::end(valueCache), static_cast<i32>(0x80000000));
	UpdatePreview(object);
	UpdateTitle(object);
	if (own)
	{
		if (commandListOption)
		{
			UpdateOrderList();
		}
		UpdateCommandArea();
	}
}

// Shared path for buildings and transporters, which differ only in the member function that writes
// the status text. Foreign objects get the preview and title but no commands or status.
void CInterfacePanel::ShowStatusObject(CWorldObject* object, void (CInterfacePanel::*buildStatusText)())
{
	SetPanelShownObject(object);
	platoon = 0;
	std::fill(std::begin(valueCache), std::end(valueCache), static_cast<i32>(0x80000000));
	UpdatePreview(object);
	UpdateTitle(object);
	if (own)
	{
		UpdateCommandArea();
		// The cache and the old status control both go before the text is built for a new object.
		// Refresh calls the same builders again and again without this reset.
		InvalidateStatusCache();
		if (CControl* status = GetControl(eIdPanelStatus))
		{
			status->RemoveFromDialog();
		}
		(this->*buildStatusText)();
	}
}

void CInterfacePanel::ShowBuildingInfo(CWorldObject* object)
{
	ShowStatusObject(object, &CInterfacePanel::BuildBuildingStatusText);
}

void CInterfacePanel::ShowTransporterInfo(CWorldObject* object)
{
	ShowStatusObject(object, &CInterfacePanel::BuildTransporterStatusText);
}

void CInterfacePanel::ToggleNameMode()
{
	// The setting flips in every mode. With nothing or several objects shown, the method stops
	// after this and the next Arrange call applies the choice.
	PanelNameMode = PanelNameMode ? 0 : 1;
	if (mode != ePanelUnit && mode != ePanelBuilding && mode != ePanelTransporter)
	{
		return;
	}
	ShowControl(titleText, PanelNameMode);
	ShowControl(baseNumber, PanelNameMode);
	for (CStatic* line : valueLines)
	{
		ShowControl(line, PanelNameMode ? 0 : 1);
	}
	ReleaseTip(nameToolTip);
	nameText = "";
	std::fill(std::begin(valueCache), std::end(valueCache), static_cast<i32>(0x80000000));
	UpdatePreview(ShownObject);
	UpdateTitle(ShownObject);
}

// Keeps the two recording buttons exclusive: pressing this one releases the other, while releasing
// it leaves the other as it is. It changes only the display and does not call the controller.
void CInterfacePanel::SetModeButton1(i32 pressed)
{
	if (!commandListOption || !recordButtons[0])
	{
		return;
	}
	recordButtons[0]->SetCheck(pressed ? 1 : 0);
	if (pressed && recordButtons[1])
	{
		recordButtons[1]->SetCheck(0);
	}
}

void CInterfacePanel::SetModeButton2(i32 pressed)
{
	if (!commandListOption || !recordButtons[1])
	{
		return;
	}
	recordButtons[1]->SetCheck(pressed ? 1 : 0);
	if (pressed && recordButtons[0])
	{
		recordButtons[0]->SetCheck(0);
	}
}

// Reacts only to the shown object and to kinds 1 and 2. A multiple selection is left out, because
// its preview and title are hidden.
void CInterfacePanel::OnObjectChanged(CWorldObject* object, i32 kind)
{
	if (object != ShownObject || (kind != 1 && kind != 2))
	{
		return;
	}
	if (mode == ePanelUnit || mode == ePanelBuilding || mode == ePanelTransporter)
	{
		UpdatePreview(object);
		UpdateTitle(object);
	}
}

// ---- Messages and refresh ----

i32 CInterfacePanel::OnMessage(u32 type, i32 id, u32 parameter)
{
	// The position is packed as two signed 16-bit halves, x in the low one. 0x0010FFFB gives x =
	// -5 and y = 16; without the narrowing cast x would be 65531.
	const i32 x = static_cast<i16>(parameter & 0xFFFF);
	const i32 y = static_cast<i16>(parameter >> 16);
	switch (type)
	{
	case DialogButton:
		switch (id)
		{
		case eIdPanelPreview:
			ToggleNameMode();
			return 1;
		case eIdPanelRecord:
		case eIdPanelQuickRecord:
		{
			if (!commandListOption)
			{
				return 0;
			}
			CButton* button = recordButtons[id - eIdPanelRecord];
			CButton* other = recordButtons[id == eIdPanelRecord ? 1 : 0];
			const i32 checked = button && button->GetCheck() ? 1 : 0;
			if (GameController)
			{
				if (id == eIdPanelRecord)
				{
					GameController->SetToggleMode1(checked);
				}
				else
				{
					GameController->SetToggleMode2(checked);
				}
				// The controller refuses a mode the selection cannot take: the button springs back.
				if (checked && GameController->panelToggleMode != (id == eIdPanelRecord ? 1 : 2) && button)
				{
					button->SetCheck(0);
				}
			}
			if (checked && other)
			{
				other->SetCheck(0);
			}
			return 1;
		}
		case eIdPanelRepeatRecorded:
		case eIdPanelExecuteRecorded:
			if (!commandListOption)
			{
				return 0;
			}
			if (GameController)
			{
				// Repeat: the recorded orders run round in a cycle (247, only while recording). Execute: they run
				// once (244).
				if (id == eIdPanelRepeatRecorded)
				{
					GameController->EndToggleMode();
				}
				else
				{
					GameController->CancelToggleMode();
				}
			}
			// Both ways of ending a recording leave neither button pressed.
			SetModeButton1(0);
			SetModeButton2(0);
			return 1;
		case eIdPanelScrollBack:
			ScrollCommandsBack();
			return 1;
		case eIdPanelScrollForward:
			ScrollCommandsForward();
			return 1;
		default:
			break;
		}
		// Button ids count from the first visible command, not from zero. With `firstCommand` 3
		// and four buttons, the offsets 3 to 6 are accepted, and offset 5 selects entry 2 of
		// `commandIndices`.
		if (id >= eIdPanelCommand + firstCommand &&
			id < eIdPanelCommand + firstCommand + static_cast<i32>(commandButtons.size()))
		{
			ExecuteCommandButton(commandIndices[static_cast<size_t>(id - eIdPanelCommand - firstCommand)]);
			return 1;
		}
		return 0;
	case DialogClosed:
		SetPanelShownObject(nullptr);
		return 1;
	case 17:
		if (id == eIdPanelSelectionList && selectionList && !(selectionList->state & 0x300000))
		{
			if (GameController)
			{
				GameController->SelectSelectedAlone(selectionList->selection);
			}
			return 1;
		}
		if (id == eIdPanelOrderList && commandListOption && orderList)
		{
			// A chosen order shows its target; the list follows the unit's queue, not the user.
			if (GameController && orderList->selection >= 0)
			{
				GameController->CenterViewOnOrderTarget(orderList->selection);
			}
			(void)orderList->SetCurSel(orderCurrent);
			return 1;
		}
		return 0;
	case DialogRButtonUp:
	{
		if ((mode == ePanelUnit || mode == ePanelBuilding || mode == ePanelTransporter) && preview &&
			preview->rect.Contains(x, y))
		{
			if (ShownObject)
			{
				// The shift drops the low 8 bits of the position, so 4736 becomes 18.
				GetControllerView().CenterViewAt(ShownObject->position.x >> 8, ShownObject->position.y >> 8);
			}
			return 1;
		}
		// Climbs to the outermost window, so a right click anywhere inside it can switch the tab,
		// not just one on this page.
		CWindow* root = this;
		while (root->GetParent())
		{
			root = root->GetParent();
		}
		if (UseRightListClickToSwitchNextTab && root->GetClientRect().Contains(x, y))
		{
			SelectNextTab();
			return 1;
		}
		return 0;
	}
	default:
		return 0;
	}
}

void CInterfacePanel::Refresh()
{
	// These options change which controls exist or how they are laid out, so everything is
	// rebuilt. BuildLayout also copies the options and updates the display, so nothing is left to
	// do afterwards.
	if (OptionCommandList() != commandListOption || OptionCommandToolTips() != commandToolTipsOption ||
		DescriptionsAsToolTips() != descriptionToolTipOption)
	{
		(void)RemoveAllControls();
		(void)BuildLayout();
		return;
	}
	if (ScrollersOnlyIfNeeded() != scrollersOption)
	{
		scrollersOption = ScrollersOnlyIfNeeded();
		if (mode != ePanelNothing && own)
		{
			// Both buttons are first enabled, and shown if the scrollers are permanent, to undo
			// what the old option left behind. UpdateScrollButtons then sets their state under the
			// new one.
			for (CButton* button : {scrollBack, scrollForward})
			{
				if (button)
				{
					(void)button->Enable(1);
					if (!scrollersOption)
					{
						(void)button->Show(1);
					}
				}
			}
			UpdateScrollButtons();
		}
	}
	if (ShowTabToolTips != tabToolTipsOption)
	{
		tabToolTipsOption = ShowTabToolTips;
		UpdateTabToolTips();
	}
	if (mode == ePanelNothing)
	{
		return;
	}
	// The value lines are visible only with the name mode off, so they are left alone otherwise.
	if (mode != ePanelSelection && !PanelNameMode)
	{
		UpdateUnitValues(ShownObject);
	}
	if (((mode == ePanelUnit && own) || mode == ePanelSelection) && commandListOption && ShownObject &&
		IsOfClass(ShownObject, eClassActive))
	{
		const CActive* unit = static_cast<const CActive*>(ShownObject);
		const i32 count = unit->commandQueue.count;
		const i32 repeat = (unit->queueFlags & 8) ? 1 : 0;
		// With the same number of orders and the same repeat flag, only the marked entry is moved.
		// A difference in either one refreshes the whole order list. A negative queue position
		// marks no entry.
		if (count == orderCount && repeat == orderRepeat)
		{
			if (unit->queuePosition != orderCurrent && orderList)
			{
				orderCurrent = unit->queuePosition;
				(void)orderList->SetCurSel(orderCurrent >= 0 ? orderCurrent : -1);
			}
		}
		else
		{
			UpdateOrderList();
		}
	}
	// Status texts are brought up to date on each refresh, but only for the player's own objects,
	// as foreign ones were never given one.
	if (mode == ePanelBuilding && own)
	{
		BuildBuildingStatusText();
	}
	else if (mode == ePanelTransporter && own)
	{
		BuildTransporterStatusText();
	}
}
