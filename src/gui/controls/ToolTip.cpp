/*
 * Creates a hidden tip window, lists it with the window manager and leaves its showing and hiding
 * to the frame timer. OnTimer arms restFrame when the pointer is over the target and shows the tip
 * once a later frame number arrives; leaving the target disarms and hides it. The state bits carry
 * this between calls: hidden, open, suppressed and alignment. Suppress blocks the timer's test
 * until it is lifted.
 */
#include "gui/controls/ToolTip.h"

#include "gui/Font.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/WindowManager.h"
#include "gui/controls/Control.h"

u32 CToolTip::GetTextFlags()
{
	// Centred is tested first, so it wins should both alignment bits be set; with neither bit the
	// left flag 4 is used.
	return (state & ToolTipCentred) ? 0u : (state & ToolTipRight) ? 8u : 4u;
}

i32 CToolTip::Create(const char* newText, const CRect& hover, i32 alignment, CLookTable* table, const CRect* place,
					 CWindow* target)
{
	CLookTable* look = table ? table : GetLookTable(19);
	const CFont* font = LookTableFont(look);
	if (!look || !font)
	{
		return 0;
	}
	hoverRect = hover;
	text = newText ? newText : "";
	window = target;
	restFrame = -1;
	const CTextSize size = MeasureText(text.Text(), 0, *font, 0, nullptr);
	const CRect& from = place ? *place : hover;
	// Only the size lasts: OnTimer moves the window to the pointer before it is first seen.
	const CRect tipRect = {from.left, from.top, from.left + size.width - look->width,
						   from.top + size.height - look->height};
	// Replaces the whole word, which also drops an earlier suppression.
	state = ToolTipHidden | ToolTipOpen | (alignment == 1 ? ToolTipCentred : alignment == 2 ? ToolTipRight : 0);
	if (!CWindow::Create(tipRect, look))
	{
		return 0;
	}
	AddTopLevelWindow(this);
	Update();
	return 1;
}

i32 CToolTip::CreateFor(const char* newText, CControl* control, i32 alignment, CLookTable* table, const CRect* place)
{
	const i32 made = Create(newText, control->rect, alignment, table, place, control);
	if (made)
	{
		control->SetToolTip(this);
	}
	return made;
}

void CToolTip::Remove()
{
	state &= ~ToolTipOpen;
	RemoveTopLevelWindow(this);
}

void CToolTip::Hide()
{
	if (!(state & ToolTipHidden))
	{
		state |= ToolTipHidden;
		Update();
	}
}

i32 CToolTip::Suppress(i32 lift)
{
	if (lift)
	{
		state &= ~ToolTipSuppressed;
		return 1;
	}
	Hide();
	state |= ToolTipSuppressed;
	// Disarmed, so that after the lift the tip has to be armed again instead of showing at once.
	restFrame = -1;
	return 1;
}

i32 CToolTip::OnTimer(u32 frame)
{
	// The pointer is kept in eighths of the units that rectangles use: 804 becomes 100.
	const i32 x = PointerX / 8;
	const i32 y = PointerY / 8;
	// With a target the rectangle is not enough: a window covering the control makes
	// ControlFromPoint answer something else, and no tip shows.
	const bool onTarget =
		!(state & ToolTipSuppressed) && hoverRect.Contains(x, y) && (!window || ControlFromPoint(x, y) == window);
	if (!onTarget)
	{
		if (restFrame != -1)
		{
			restFrame = -1;
			Hide();
		}
		return 1;
	}
	const i32 now = static_cast<i32>(frame);
	if (restFrame != -1 && restFrame < now)
	{
		if (state & ToolTipHidden)
		{
			state &= ~ToolTipHidden;
			i32 left = x;
			// Below the pointer by 24 scaled units, or wholly above it when that would cross the
			// bottom edge. On a screen 600 high at scale 1, a tip 20 high with the pointer at 580
			// would end at 624, so it goes to 560. At the right edge it is shifted left instead.
			i32 top = y + static_cast<i32>(24.0f * GuiScaleY);
			if (top + rect.Height() > GuiScreenHeight)
			{
				top = y - rect.Height();
			}
			if (left + rect.Width() > GuiScreenWidth)
			{
				left = GuiScreenWidth - rect.Width();
			}
			(void)MoveBy(left - rect.left, top - rect.top);
			Update();
		}
		return 1;
	}
	// Still the arming frame and the same spot; movement within that frame arms again.
	if (restFrame != -1 && x == lastX && y == lastY)
	{
		return 1;
	}
	lastX = x;
	lastY = y;
	restFrame = now;
	return 1;
}
