/*
 * Runs a top-level window from creation to closing: it turns template coordinates into a screen
 * rectangle, fills the window with controls, passes input to them and animates sliding. Creation
 * must succeed before Run, which installs the callback and lists the window. Input goes to a
 * control where one takes it and otherwise to the callback, whose answer can decide whether focus
 * is dropped. The open, modal, capture and slide flags share dialogState with the slide step in
 * its top byte. The timer message drives StepSlide, which also completes a Close that had to wait
 * for the slide-out.
 */
#include "gui/Dialog.h"

#include "base/TranslationTable.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"
#include "platform/Ascii.h"
#include "platform/DialogTemplate.h"
#include "world/TakeOutAt.h"

#include <cstring>

i32 SlideForbiddenEdge = -1;
void (*DialogSuspendViews)(i32 on) = nullptr;
i32 (*DialogGameViewsRun)() = nullptr;
void (*DialogCloseTextLine)() = nullptr;

namespace
{
// y goes to the upper 16 bits and x to the lower 16; the mask keeps a negative x from overwriting
// y, so (-1, 2) gives 0x0002FFFF.
u32 PackPoint(i32 x, i32 y)
{
	return (static_cast<u32>(y) << 16) | (static_cast<u32>(x) & 0xFFFF);
}

i32 SlideStep(u32 state)
{
	return static_cast<i32>(state >> DialogStepShift);
}

/** Template units of look table 4 (its fixed size in eighths of a pixel); 8 (one pixel) without it. */
void DialogUnits(i32& unitX, i32& unitY)
{
	const CLookTable* units = GetLookTable(4);
	unitX = units && units->width > 0 ? units->width : 8;
	unitY = units && units->height > 0 ? units->height : 8;
}
} // namespace

CDialog::~CDialog()
{
	if (focusControl)
	{
		focusControl->Release();
	}
}

// Clears only the open flag: unlike Close(i32) it sends no message, starts no slide and leaves the
// window listed.
i32 CDialog::Close()
{
	dialogState &= ~DialogOpen;
	return 1;
}

CWindow* CDialog::GetChild(i32 index)
{
	return index >= 0 && index < controls.Count() ? controls[index] : nullptr;
}

i32 CDialog::GetLookId()
{
	return (dialogState & DialogHidden) ? -1 : static_cast<i32>(dialogState & DialogLookMask);
}

CWindow* CDialog::WindowFromPoint(i32 x, i32 y)
{
	for (i32 i = controls.Count() - 1; i >= 0; --i)
	{
		CWindow* hit = controls[i]->WindowFromPoint(x, y);
		if (hit)
		{
			return hit;
		}
	}
	return nullptr;
}

// The control gets no SetFocus(0) and the window manager is not told. The pointer is cleared
// before Release, which may destroy the control.
void CDialog::DropFocusQuietly()
{
	if (focusControl)
	{
		CControl* old = focusControl;
		focusControl = nullptr;
		old->Release();
	}
	dialogState &= ~DialogCapture;
}

void CDialog::SuspendViewsWhileShown()
{
	if ((dialogState & DialogFullScreen) && DialogSuspendViews)
	{
		DialogSuspendViews((style & DialogVisible) && SlideStep(dialogState) == 0 ? 1 : 0);
	}
}

i32 CDialog::RouteMouse(i32 (CWindow::*handler)(i32, i32, u32), u32 message, i32 x, i32 y, u32 keys)
{
	// A running slide keeps input from the controls, so the message goes to the callback.
	// Otherwise a captured control gets it wherever the pointer is, else the control under the
	// point.
	if (SlideStep(dialogState) == 0)
	{
		CWindow* target = (dialogState & DialogCapture) ? focusControl : WindowFromPoint(x, y);
		if (target)
		{
			// The handler may take the control off the dialog, so a reference keeps it alive until
			// the call returns.
			target->AddRef();
			i32 result = (target->*handler)(x, y, keys);
			target->Release();
			return result;
		}
	}
	// The callback may close the dialog and drop its last reference while dialogState is still
	// needed.
	AddRef();
	const i32 answer = SendMessage(message, 0, PackPoint(x, y));
	i32 result = 1;
	switch (message)
	{
	case DialogLButtonDown:
	case DialogRButtonDown:
		// A press that the callback answers with 0 sets DialogOutside, drops the focus without
		// telling the control and returns 0.
		if (answer == 0)
		{
			dialogState |= DialogOutside;
			DropFocusQuietly();
			result = 0;
		}
		break;
	case DialogLButtonUp:
	case DialogRButtonUp:
		// An unanswered release ends the focus only when keys is 0; otherwise the focus stays and
		// the result is 1.
		if (answer == 0 && keys == 0)
		{
			SetFocusChild(nullptr, 0);
			result = 0;
		}
		break;
	case DialogMouseMove:
		result = 1;
		break;
	default:
		result = answer != 0;
		break;
	}
	Release();
	return result;
}

i32 CDialog::OnMouseMove(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnMouseMove, DialogMouseMove, x, y, keys);
}

i32 CDialog::OnLButtonDown(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnLButtonDown, DialogLButtonDown, x, y, keys);
}

i32 CDialog::OnLButtonUp(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnLButtonUp, DialogLButtonUp, x, y, keys);
}

i32 CDialog::OnRButtonDown(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnRButtonDown, DialogRButtonDown, x, y, keys);
}

i32 CDialog::OnRButtonUp(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnRButtonUp, DialogRButtonUp, x, y, keys);
}

i32 CDialog::OnLButtonClick(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnLButtonClick, DialogLButtonClick, x, y, keys);
}

i32 CDialog::OnLButtonDblClk(i32 x, i32 y, u32 keys)
{
	return RouteMouse(&CWindow::OnLButtonDblClk, DialogLButtonDblClk, x, y, keys);
}

i32 CDialog::OnKeyDown(u32 key, u32 data)
{
	const bool sliding = SlideStep(dialogState) != 0;
	if (!sliding && focusControl)
	{
		return focusControl->OnKeyDown(key, data);
	}
	if (!sliding)
	{
		// Bits 8 to 23 of key carry the character. Upper case is folded before the lookup: 0x4141
		// gives 0x41 ('A') and is offered to the controls as 'a'. Character 0 skips the lookup.
		u32 character = (key >> 8) & 0xFFFF;
		if (character >= 'A' && character <= 'Z')
		{
			character += 'a' - 'A';
		}
		if (character && HandleHotKey(character))
		{
			return 1;
		}
	}
	if (SendMessage(DialogKeyDown, 0, key))
	{
		return 1;
	}
	dialogState |= DialogOutside;
	DropFocusQuietly();
	return 0;
}

i32 CDialog::OnKeyUp(u32 key, u32 data)
{
	if (focusControl)
	{
		return focusControl->OnKeyUp(key, data);
	}
	i32 answer = SendMessage(DialogKeyUp, 0, key);
	if (answer == 0 && data == 0)
	{
		SetFocusChild(nullptr, 0);
	}
	return answer != 0;
}

i32 CDialog::SetFocus(i32 on)
{
	if (focusControl)
	{
		(void)focusControl->SetFocus(on);
	}
	return 1;
}

i32 CDialog::OnTimer(u32 time)
{
	return SendMessage(DialogTimer, 0, time);
}

CWindow* CDialog::GetFocusChild(i32* capture)
{
	if (capture)
	{
		*capture = (dialogState & DialogCapture) ? 1 : 0;
	}
	return focusControl;
}

// child must be a CControl or null, since the cast is unchecked. The capture flag is updated even
// when the control has the focus already, while references and SetFocus calls change only with a
// new control.
void CDialog::SetFocusChild(CWindow* child, i32 capture)
{
	CControl* control = static_cast<CControl*>(child);
	if (control)
	{
		dialogState = capture ? (dialogState | DialogCapture) : (dialogState & ~DialogCapture);
		SetFocusWindow(this, (dialogState & DialogModal) ? 1 : capture);
		if (control != focusControl)
		{
			CControl* old = focusControl;
			// The new control is referenced and stored before the old one hears of the loss, so a
			// query from within its SetFocus(0) already finds the new one.
			control->AddRef();
			focusControl = control;
			if (old)
			{
				(void)old->SetFocus(0);
				old->Release();
			}
			(void)control->SetFocus(1);
		}
		return;
	}
	if (!focusControl)
	{
		return;
	}
	CControl* old = focusControl;
	focusControl = nullptr;
	dialogState &= ~DialogCapture;
	(void)old->SetFocus(0);
	old->Release();
	// A modal dialog takes the focus back for itself. Another one gives it up, but only if it is
	// still the focus window, so that a different window's focus is left alone.
	if (dialogState & DialogModal)
	{
		dialogState |= DialogOutside;
		SetFocusWindow(this, 1);
	}
	else
	{
		dialogState &= ~DialogOutside;
		if (FocusWindow == this)
		{
			SetFocusWindow(nullptr, 0);
		}
	}
}

i32 CDialog::HandleHotKey(u32 character)
{
	for (i32 i = controls.Count() - 1; i >= 0; --i)
	{
		if (controls[i]->HandleHotKey(character))
		{
			return 1;
		}
	}
	return 0;
}

CControl* CDialog::GetControl(i32 wanted)
{
	for (CControl* control : controls)
	{
		CControl* found = control->FindControl(wanted);
		if (found)
		{
			return found;
		}
	}
	return nullptr;
}

i32 CDialog::SendMessage(u32 type, i32 messageId, u32 parameter)
{
	return callback ? callback(this, type, messageId, parameter) : 0;
}

// The order counts: the frame comes off before scaling, the look's border is added in pixels after
// it, and centring comes last because it needs the final size. With a thick frame and units of 16,
// a left of 10 becomes 14 and then 28. DialogMaximize skips all of it.
void CDialog::ComputeRect(CRect& out, const CRect& templateRect, CLookTable* table, u32 newStyle)
{
	if (newStyle & DialogMaximize)
	{
		out = {0, 0, GuiScreenWidth, GuiScreenHeight};
		return;
	}
	CRect rect = templateRect;
	if (newStyle & DialogThickFrame)
	{
		rect = {rect.left + SystemFrameSize, rect.top + SystemFrameSize, rect.right - SystemFrameSize,
				rect.bottom - SystemFrameSize};
	}
	else if (!(newStyle & DialogDlgFrame) && (newStyle & DialogBorder))
	{
		rect = {rect.left + SystemBorderSize, rect.top + SystemBorderSize, rect.right - SystemBorderSize,
				rect.bottom - SystemBorderSize};
	}
	if (!(newStyle & DialogAbsAlign))
	{
		i32 unitX = 8;
		i32 unitY = 8;
		DialogUnits(unitX, unitY);
		rect = {rect.left * unitX / 8, rect.top * unitY / 8, rect.right * unitX / 8, rect.bottom * unitY / 8};
	}
	const CLookEntry* entry = table ? table->Find(0) : nullptr;
	if (entry && !(newStyle & (DialogThickFrame | DialogDlgFrame)))
	{
		// The template rectangle is the client area: the frame goes around it.
		rect = {rect.left - entry->BorderLeft(), rect.top - entry->BorderTop(), rect.right + entry->BorderRight(),
				rect.bottom + entry->BorderBottom()};
	}
	if (newStyle & (DialogCentre | DialogControlCentre))
	{
		const i32 width = rect.Width();
		const i32 height = rect.Height();
		rect.left = (GuiScreenWidth - width) / 2;
		rect.top = (GuiScreenHeight - height) / 2;
		rect.right = rect.left + width;
		rect.bottom = rect.top + height;
	}
	out = rect;
}

const u32* CDialog::SlideTable() const
{
	return lookTable ? lookTable->GetProperty(0, LookSlideSteps) : nullptr;
}

// Visible is taken out of the style first, because Show returns early when the flag already
// matches. MoveTo runs while the dialog counts as hidden, so it also places it at the hidden end
// before the slide starts. A sliding dialog created without DialogVisible has no slide coordinates
// yet and needs MoveTo or SetSlideRange before it is shown.
i32 CDialog::FinishCreate(i32 edge)
{
	if ((style & DialogSlides) && SlideTable())
	{
		dialogState |= DialogSliding;
	}
	dialogState |= DialogOpen | DialogHidden;
	if (style & DialogVisible)
	{
		style &= ~DialogVisible;
		if (dialogState & DialogSliding)
		{
			MoveTo(rect.left, rect.top, edge);
		}
		(void)Show(1);
	}
	return 1;
}

i32 CDialog::Create(u32 newStyle, const CRect& templateRect, CLookTable* table)
{
	if (style != 0 || controls.Count() != 0)
	{
		return 0;
	}
	CLookTable* look = table ? table : GetLookTable(0);
	CRect screenRect;
	ComputeRect(screenRect, templateRect, look, newStyle);
	if (!CWindow::Create(screenRect, look))
	{
		return 0;
	}
	style = newStyle & ~DialogRunning;
	return FinishCreate(-1);
}

i32 CDialog::CreateFromTemplate(const CDialogTemplate& dialogTemplate, CLookTable* table)
{
	if (style != 0 || controls.Count() != 0)
	{
		return 0;
	}
	const bool menuOrClass = dialogTemplate.menu.isId ? dialogTemplate.menu.id != 0 : !dialogTemplate.menu.text.empty();
	const bool customClass =
		dialogTemplate.windowClass.isId ? dialogTemplate.windowClass.id != 0 : !dialogTemplate.windowClass.text.empty();
	if (menuOrClass || customClass)
	{
		return 0;
	}
	CLookTable* look = table ? table : GetLookTable(0);
	const u32 newStyle = dialogTemplate.style & ~DialogRunning;
	const CRect templateRect = {dialogTemplate.x, dialogTemplate.y, dialogTemplate.x + dialogTemplate.cx,
								dialogTemplate.y + dialogTemplate.cy};
	CRect screenRect;
	ComputeRect(screenRect, templateRect, look, newStyle);
	if (!CWindow::Create(screenRect, look))
	{
		return 0;
	}
	style = newStyle;
	title = dialogTemplate.caption.c_str();
	static const char* const ClassNames[] = {
		"msctls_trackbar32", "msctls_progress32", "SysTabControl32", "Tex", "Video", "AnimButton"};
	for (const CDialogItemTemplate& item : dialogTemplate.items)
	{
		u32 factoryIndex = item.classId;
		if (item.classId == eControlClassNone)
		{
			factoryIndex = 0xFFFF;
			// The position in ClassNames is the factory index, so its order must not change: "Tex"
			// gives 3. The case of letters does not matter.
			for (u32 i = 0; i < 6; ++i)
			{
				if (EqualsAsciiNoCase(item.className, ClassNames[i]))
				{
					factoryIndex = i;
				}
			}
			if (factoryIndex == 0xFFFF)
			{
				style = 0;
				return 0;
			}
		}
		const CRect itemRect = {item.x, item.y, item.x + item.cx, item.y + item.cy};
		// Text given as a resource id is not looked up; the control starts with an empty string.
		const char* text = item.text.isId ? "" : item.text.text.c_str();
		// Ids are 16 bits wide and unsigned (the save dialog's button is 40324); all ones is "no id", -1.
		const u16 id = static_cast<u16>(item.id);
		(void)CreateDialogControl(this, factoryIndex, itemRect, item.style, item.exStyle, id == 0xFFFF ? -1 : id, text);
	}
	// The slide edge of an extended template: bit 0x2000 names one, 0x10 adds 1 and 0x10000 adds 2.
	i32 edge = -1;
	if (dialogTemplate.extended && (dialogTemplate.exStyle & 0x2000))
	{
		// 0x12010 gives 1 + 2 = 3, the right edge in MoveTo's numbering, and 0x2000 alone gives 0,
		// the top.
		edge = ((dialogTemplate.exStyle & 0x10) ? 1 : 0) + ((dialogTemplate.exStyle & 0x10000) ? 2 : 0);
	}
	return FinishCreate(edge);
}

i32 CDialog::CreateFromResource(u16 resourceId, CLookTable* table)
{
	CDialogTemplate dialogTemplate;
	if (style != 0 || controls.Count() != 0 || !LoadDialogTemplate(MakeIntResource(resourceId), &dialogTemplate))
	{
		return 0;
	}
	return CreateFromTemplate(dialogTemplate, table);
}

i32 CDialog::Run(DialogProc proc, u32 parameter, i32 modal, i32 fullScreen)
{
	if (style == 0)
	{
		return 2;
	}
	callback = proc ? proc : DefaultDialogProc;
	if (modal && DialogCloseTextLine)
	{
		DialogCloseTextLine();
	}
	// The callback gets DialogInit before the window is listed, so it can add controls first; an
	// answer of 0 stops here and the dialog is not listed.
	if (!SendMessage(DialogInit, 0, parameter))
	{
		return 2;
	}
	if (modal)
	{
		dialogState |= DialogModal | DialogOutside;
		SetFocusWindow(this, 1);
	}
	if (fullScreen)
	{
		dialogState |= DialogFullScreen;
	}
	AddTopLevelWindow(this);
	Update();
	if (DialogGameViewsRun && DialogGameViewsRun())
	{
		SuspendViewsWhileShown();
	}
	style |= DialogRunning;
	return 1;
}

i32 CDialog::Close(i32 result)
{
	if (!(dialogState & DialogOpen))
	{
		return 0;
	}
	// A sliding dialog on screen is not closed yet: the result is kept and StepSlide calls Close
	// again at the end of the slide-out. If it is already sliding out, Show changes nothing and
	// the flag alone makes it close at the end. A second Close while the flag is set goes past
	// this and closes at once.
	if ((dialogState & DialogSliding) && !(dialogState & DialogHidden) && !(dialogState & DialogCloseAfterSlide))
	{
		pendingResult = result;
		dialogState |= DialogCloseAfterSlide;
		(void)Show(0);
		return 0;
	}
	// Cleared first, so a Close made from a callback further down returns 0 instead of running
	// twice.
	dialogState &= ~DialogOpen;
	SetFocusChild(nullptr, 0);
	// SetFocusChild leaves a modal dialog as the focus window, and does nothing without a focus
	// control, so the window focus has to be given up here.
	if (FocusWindow == this)
	{
		(void)ClearFocusWindow();
	}
	// Removal from the window manager may drop the last reference, but the callback and the state
	// flags are still needed.
	AddRef();
	RemoveTopLevelWindow(this);
	if (callback)
	{
		(void)SendMessage(DialogClosed, 0, static_cast<u32>(result));
	}
	if ((dialogState & DialogFullScreen) && DialogSuspendViews)
	{
		DialogSuspendViews(0);
	}
	Release();
	return 1;
}

i32 CDialog::AddControl(CControl* control)
{
	for (CControl* listed : controls)
	{
		if (listed == control)
		{
			return 0;
		}
	}
	control->AddRef();
	controls.Add(control);
	// Controls are placed against the shown position: one added while the dialog lies elsewhere on its slide
	// goes along with it.
	const i32 offset = SlideOffset();
	// With slideShown at 100 and the dialog at -200 the offset is -300, so the control moves by
	// -300 along the axis.
	if (offset != 0)
	{
		MoveAlongSlide(control, offset);
	}
	return 1;
}

i32 CDialog::RemoveControl(CControl* control)
{
	return TakeOut(control, true);
}

void CDialog::DetachControl(CControl* control, bool keepPlace)
{
	// TakeOut releases the list's reference and clears the owner, so the control is held across
	// the call and the owner is set again after it.
	control->AddRef();
	(void)TakeOut(control, !keepPlace);
	control->owner = this;
	control->Release();
}

i32 CDialog::SlideOffset() const
{
	if (!(dialogState & DialogSliding))
	{
		return 0;
	}
	return ((dialogState & DialogSlideVertical) ? rect.top : rect.left) - slideShown;
}

void CDialog::MoveAlongSlide(CWindow* window, i32 offset) const
{
	if (dialogState & DialogSlideVertical)
	{
		(void)window->MoveBy(0, offset);
	}
	else
	{
		(void)window->MoveBy(offset, 0);
	}
}

void CDialog::GetSlideRect(CRect& out) const
{
	out = ToShown(rect);
}

CRect CDialog::ToShown(const CRect& at) const
{
	// With an offset of -300, an edge at -180 maps to 120; the other axis is left as it is.
	const i32 offset = SlideOffset();
	CRect out = at;
	if (dialogState & DialogSlideVertical)
	{
		out.top -= offset;
		out.bottom -= offset;
	}
	else
	{
		out.left -= offset;
		out.right -= offset;
	}
	return out;
}

i32 CDialog::TakeOut(CControl* control, bool moveBack)
{
	// The focus goes first, as it holds a second reference that would otherwise keep a removed
	// control as input target.
	if (control == focusControl)
	{
		DropFocusQuietly();
	}
	for (i32 i = 0; i < controls.Count(); ++i)
	{
		if (controls[i] == control)
		{
			CControl* removed = controls.items[i];
			const i32 offset = moveBack ? SlideOffset() : 0;
			if (offset != 0)
			{
				MoveAlongSlide(removed, -offset);
			}
			(void)TakeOutAt(controls, i);
			removed->owner = nullptr;
			removed->Release();
			break;
		}
	}
	return 1;
}

i32 CDialog::RemoveAllControls()
{
	while (controls.Count() > 0)
	{
		(void)RemoveControl(controls[controls.Count() - 1]);
	}
	return 1;
}

void CDialog::CopyControlsFrom(CDialog* other)
{
	if (!other || other == this)
	{
		return;
	}
	other->DropFocusQuietly();
	for (i32 i = 0; i < other->controls.Count(); ++i)
	{
		// The list's reference moves with the control.
		CControl* control = other->controls.items[i];
		// Clearing the slot leaves one holder of the reference, so emptying the other list below
		// cannot give it up a second time.
		other->controls.items[i] = nullptr;
		control->owner = this;
		controls.Add(control);
	}
	other->controls.SetSize(0, -1, 1);
}

CControl* CDialog::GetGroupStart(CControl* control, i32* index)
{
	if (index)
	{
		*index = 0;
	}
	i32 at = controls.Count() - 1;
	while (at >= 0 && controls[at] != control)
	{
		--at;
	}
	if (at < 0)
	{
		return nullptr;
	}
	// The walk stops at index 0 even if that control has no group bit, so controls before the
	// first marked one form a group of their own.
	while (at > 0 && !(controls[at]->state & ControlGroupStart))
	{
		--at;
	}
	if (index)
	{
		*index = at;
	}
	return controls[at];
}

i32 CDialog::Show(i32 show)
{
	const bool wasVisible = (style & DialogVisible) != 0;
	if ((show != 0) == wasVisible)
	{
		return (dialogState & DialogHidden) ? 1 : 0;
	}
	style = show ? (style | DialogVisible) : (style & ~DialogVisible);
	const i32 step = SlideStep(dialogState);
	if (!(dialogState & DialogSliding))
	{
		if (show)
		{
			dialogState &= ~DialogHidden;
		}
		else if (step == 0)
		{
			dialogState |= DialogHidden;
		}
	}
	else
	{
		const u32* table = SlideTable();
		const i32 count = table ? static_cast<i32>(table[0]) : 0;
		// With a count of 5, showing runs steps 3 to 7 and reads words 2 to 6, while hiding runs 6
		// down to 2 and reads words 5 to 1. Without a table the step stays at 1 and only marks the
		// slide as running.
		const i32 start = table ? (show ? 3 : count + 1) : 1;
		// Hidden is cleared for a slide-out too, since the dialog must stay on screen until
		// StepSlide ends it.
		dialogState = (dialogState & ~(0xFFu << DialogStepShift) & ~DialogHidden) |
					  (static_cast<u32>(start & 0xFF) << DialogStepShift);
		PlayLookSound(show ? 0 : 1);
	}
	SuspendViewsWhileShown();
	Update();
	return (dialogState & DialogHidden) ? 1 : 0;
}

void CDialog::SlideTo(i32 coordinate)
{
	if (dialogState & DialogSlideVertical)
	{
		(void)MoveBy(0, coordinate - rect.top);
	}
	else
	{
		(void)MoveBy(coordinate - rect.left, 0);
	}
}

void CDialog::StepSlide()
{
	i32 step = SlideStep(dialogState);
	if (step == 0)
	{
		return;
	}
	const bool showing = (style & DialogVisible) != 0;
	const u32* table = SlideTable();
	bool ended = false;
	if (table)
	{
		const i32 count = static_cast<i32>(table[0]);
		const i32 end = showing ? count + 3 : 1;
		if (step != end)
		{
			const i32 percent = static_cast<i32>(table[step - 1]);
			// From hidden -200 to shown 100, 50 percent gives -200 + 300 * 50 / 100 = -50.
			SlideTo(slideHidden + (slideShown - slideHidden) * percent / 100);
			step += showing ? 1 : -1;
		}
		ended = step == end;
	}
	else
	{
		const i32 target = showing ? slideShown : slideHidden;
		const i32 current = (dialogState & DialogSlideVertical) ? rect.top : rect.left;
		const i32 remaining = target - current;
		if (remaining != 0)
		{
			// Each frame covers a tenth of the rest plus one pixel: 300 left moves 31, and 1 left
			// moves 1. Without the extra pixel the integer division would give 0 below 10 and the
			// slide would never arrive.
			SlideTo(current + remaining / 10 + (remaining > 0 ? 1 : -1));
		}
		ended = ((dialogState & DialogSlideVertical) ? rect.top : rect.left) == target;
	}
	dialogState = (dialogState & ~(0xFFu << DialogStepShift)) | (static_cast<u32>(step & 0xFF) << DialogStepShift);
	if (!ended)
	{
		return;
	}
	dialogState &= ~(0xFFu << DialogStepShift);
	if (!showing)
	{
		dialogState |= DialogHidden;
	}
	// Close may drop the last reference, yet dialogState is read again below.
	AddRef();
	if (dialogState & DialogCloseAfterSlide)
	{
		// Without DialogSliding the call to Close skips its wait for a slide and finishes
		// directly.
		dialogState &= ~(DialogCloseAfterSlide | DialogSliding);
		(void)Close(pendingResult);
	}
	else
	{
		// A full-screen dialog that has slid in covers the views from now on.
		SuspendViewsWhileShown();
		Update();
	}
	if (dialogState & DialogOpen)
	{
		(void)SendMessage(DialogSlideEnded, pendingResult, 0);
	}
	Release();
}

void CDialog::MoveTo(i32 x, i32 y, i32 edge)
{
	(void)MoveBy(x - rect.left, y - rect.top);
	if (!(dialogState & DialogSliding))
	{
		return;
	}
	struct CCandidate
	{
		i32 distance;
		i32 hidden;
		bool vertical;
	};
	// Each entry pairs the travel needed to leave over top, bottom, left or right with the
	// coordinate reached. On an 800 by 600 screen a rectangle from (300, 10) to (500, 110) has
	// distances 110, 590, 500 and 500, so with a free choice it takes the top and hides at 10 -
	// 110 = -100. On equal distances the lower index wins.
	const CCandidate candidates[4] = {
		{rect.bottom, rect.top - rect.bottom, true},
		{GuiScreenHeight - rect.top, GuiScreenHeight, true},
		{rect.right, rect.left - rect.right, false},
		{GuiScreenWidth - rect.left, GuiScreenWidth, false},
	};
	i32 best = -1;
	for (i32 i = 0; i < 4; ++i)
	{
		if ((edge != -1 && edge != i) || i == SlideForbiddenEdge)
		{
			continue;
		}
		if (best < 0 || candidates[i].distance < candidates[best].distance)
		{
			best = i;
		}
	}
	if (best < 0)
	{
		// No edge is allowed: there is no hidden position, so the dialog does not slide.
		dialogState &= ~DialogSliding;
		return;
	}
	const bool vertical = candidates[best].vertical;
	dialogState = vertical ? (dialogState | DialogSlideVertical) : (dialogState & ~DialogSlideVertical);
	slideShown = vertical ? y : x;
	slideHidden = candidates[best].hidden;
	// A hidden dialog waits at its hidden end; slideShown still holds the requested position, from
	// which SlideOffset is measured.
	if (dialogState & DialogHidden)
	{
		SlideTo(slideHidden);
	}
}

void CDialog::SetSlideRange(i32 vertical, i32 shown, i32 hidden)
{
	// Only the range is set; the dialog stays where it is, so SlideOffset changes with shown.
	dialogState = vertical ? (dialogState | DialogSlideVertical) : (dialogState & ~DialogSlideVertical);
	slideShown = shown;
	slideHidden = hidden;
	dialogState = shown != hidden ? (dialogState | DialogSliding) : (dialogState & ~DialogSliding);
}

i32 CDialog::GetControlText(i32 wanted, char* buffer, i32 size)
{
	if (size <= 0)
	{
		return 0;
	}
	buffer[0] = 0;
	CControl* control = GetControl(wanted);
	const CCountedString* text = control ? control->GetText() : nullptr;
	if (!text)
	{
		return 0;
	}
	// One byte is kept for the terminator: 10 characters into a size of 8 copy 7, and the length
	// returned is the shortened 7.
	i32 length = text->Length() < size - 1 ? text->Length() : size - 1;
	std::memcpy(buffer, text->Text(), static_cast<size_t>(length));
	buffer[length] = 0;
	return length;
}

void CDialog::SetControlText(i32 wanted, const char* text)
{
	CControl* control = GetControl(wanted);
	if (control)
	{
		control->SetText(text);
	}
}

// Answering 1 to DialogInit lets Run go on, and to mouse presses keeps the focus from being
// dropped. A callback used instead must call StepSlide on DialogTimer, or slides stand still and a
// Close waiting for one does not finish.
i32 DefaultDialogProc(CDialog* dialog, u32 type, i32, u32)
{
	if (type == DialogTimer)
	{
		dialog->StepSlide();
	}
	return 1;
}
