/*
 * Implements a thumb that slides along a track, the scroll bar and track bar built on it, and a
 * progress bar whose fill is a window of computed width. In a slider, a mouse press sets
 * `dragMode`, moves act on it while the control holds the capture, and the release reports a final
 * value. Each change goes through `SnapFraction`, `MoveThumb` and `OnThumbMoved`, which the scroll
 * and track bars use to turn the fraction into an integer position and send it on. `trackStart`
 * and `trackLength`, set by `CreateParts`, are in pixels and must exist before the thumb can be
 * placed.
 */
#include "gui/controls/Slider.h"

#include "gui/Dialog.h"
#include "gui/LookTable.h"

namespace
{
// Gives 0 for a zero or negative denominator, so an empty range or a track without travel yields
// fraction 0 instead of a division by zero.
float Divide(i32 numerator, i32 denominator)
{
	return denominator > 0 ? static_cast<float>(numerator) / static_cast<float>(denominator) : 0.0f;
}

// Clears the caller's pointer as well, so a second call does nothing and later null tests see that
// the window is gone.
void ReleaseWindow(COwnedWindow*& window)
{
	if (window)
	{
		window->Release();
		window = nullptr;
	}
}

/** Snaps @p value to the nearest position of minimum..maximum; 0 for an empty range. */
float SnapToRange(float value, i32 direction, i32 minimum, i32 maximum)
{
	const i32 range = maximum - minimum;
	if (range <= 0)
	{
		return 0.0f;
	}
	// Adding 0.5 before the cast rounds to the nearest position: with 0..10 and value 0.34, 3.9 is
	// cut to 3 and the result is 0.3.
	i32 p = static_cast<i32>(static_cast<float>(range) * value + static_cast<float>(minimum) + 0.5f);
	// Direction 1 goes to the next lower position and -1 to the next higher; at either end the
	// position stays where it is.
	if (direction == 1 && p > minimum)
	{
		--p;
	}
	else if (direction == -1 && p < maximum)
	{
		++p;
	}
	return Divide(p - minimum, range);
}

// Uses the same rounding as `SnapToRange`, so a snapped fraction turns back into the position it
// was snapped to.
i32 PositionOf(float value, i32 minimum, i32 maximum)
{
	return static_cast<i32>(static_cast<float>(maximum - minimum) * value + static_cast<float>(minimum) + 0.5f);
}
} // namespace

CSlider::~CSlider()
{
	ReleaseWindow(thumb);
}

i32 CSlider::ThumbLength() const
{
	if (!thumb)
	{
		return 0;
	}
	return (state & SliderVertical) ? thumb->rect.Height() : thumb->rect.Width();
}

// Returns 0 only when the control itself cannot be created. A thumb that fails is dropped and the
// result is still 1, which is why the other methods test `thumb` first.
i32 CSlider::CreateParts(u32 newState, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* sliderLook,
						 CLookTable* thumbLook, u32 layout)
{
	if (!CControl::Create(newState, area, sliderLook, newOwner, newId, layout))
	{
		return 0;
	}
	CLookTable* look = thumbLook ? thumbLook : GetPartLookTable(sliderLook, 0);
	const CLookEntry* frame = sliderLook ? sliderLook->Find(0) : nullptr;
	const CLookEntry* thumbEntry = look ? look->Find(0) : nullptr;
	const bool vertical = (state & SliderVertical) != 0;
	const i32 startInset = frame ? (vertical ? frame->BorderTop() : frame->BorderLeft()) : 0;
	const i32 endInset = frame ? (vertical ? frame->BorderBottom() : frame->BorderRight()) : 0;
	trackStart = (vertical ? rect.top : rect.left) + startInset;
	const i32 trackEnd = (vertical ? rect.bottom : rect.right) - endInset;
	// The thumb's length comes from its look table when that gives a size, else from the first
	// part of entry 0, else it is 0.
	i32 length = 0;
	if (look && (vertical ? look->height : look->width) > 0)
	{
		length = vertical ? look->height : look->width;
	}
	else if (thumbEntry)
	{
		length = vertical ? thumbEntry->parts[0].Height() : thumbEntry->parts[0].Width();
	}
	// This is the travel of the thumb's leading edge, not the whole track: a track from 100 to 200
	// with a thumb of 20 leaves 80. It is held at 0 when the thumb is longer than the track.
	trackLength = trackEnd - trackStart - length;
	if (trackLength < 0)
	{
		trackLength = 0;
	}
	CRect place = vertical ? CRect{rect.left, trackStart, rect.right, trackStart + length}
						   : CRect{trackStart, rect.top, trackStart + length, rect.bottom};
	(void)AlignRect(place, look, vertical ? LayoutKeepTop : LayoutKeepLeft);
	thumb = new COwnedWindow(this, true);
	if (!thumb->Create(place, look))
	{
		ReleaseWindow(thumb);
		return 1;
	}
	thumb->Update();
	return 1;
}

// Moves the thumb by the difference from its present place and leaves `fraction` alone, so a drag
// can show a value that is not yet committed. With `trackStart` 10 and `trackLength` 80, value
// 0.25 puts the leading edge at 30.
void CSlider::MoveThumb(float value)
{
	if (!thumb)
	{
		return;
	}
	const i32 lead = trackStart + static_cast<i32>(value * static_cast<float>(trackLength));
	const bool vertical = (state & SliderVertical) != 0;
	const i32 now = vertical ? thumb->rect.top : thumb->rect.left;
	(void)thumb->MoveBy(vertical ? 0 : lead - now, vertical ? lead - now : 0);
}

float CSlider::ThumbFraction()
{
	if (!thumb)
	{
		return fraction;
	}
	return Divide(((state & SliderVertical) ? thumb->rect.top : thumb->rect.left) - trackStart, trackLength);
}

// Looks only at the coordinate along the track. With `trackStart` 10, `trackLength` 80 and a thumb
// of 20 standing at 30, the zones are: below 10 gives 1, 10-29 gives 2, 30-49 gives 0, 50-109
// gives -2, and 110 on gives -1.
i32 CSlider::HitPart(i32 x, i32 y)
{
	const i32 p = Axis(x, y);
	const i32 thumbLead = thumb ? ((state & SliderVertical) ? thumb->rect.top : thumb->rect.left) : trackStart;
	const bool free = (state & SliderFreeTracking) != 0;
	if (p < trackStart)
	{
		return 1;
	}
	if (p < thumbLead)
	{
		return free ? 1 : 2;
	}
	if (p < thumbLead + ThumbLength())
	{
		return 0;
	}
	if (p < trackStart + trackLength + ThumbLength())
	{
		return free ? -1 : -2;
	}
	return -1;
}

// The parent keeps the capture, so it is asked whether its focus child is this slider and was set
// with capture.
bool CSlider::HoldsCapture()
{
	i32 capture = 0;
	CWindow* parent = GetParent();
	return parent && parent->GetFocusChild(&capture) == this && capture;
}

// Grows the rectangle by the slider's thickness on each side, so a vertical bar 16 pixels wide
// tolerates the pointer 16 pixels away. Free tracking has no limit.
bool CSlider::InsideWidened(i32 x, i32 y)
{
	if (state & SliderFreeTracking)
	{
		return true;
	}
	const i32 t = Thickness();
	return x >= rect.left - t && x < rect.right + t && y >= rect.top - t && y < rect.bottom + t;
}

i32 CSlider::OnLButtonDown(i32 x, i32 y, u32)
{
	if (state & ControlDisabled)
	{
		return 0;
	}
	dragMode = HitPart(x, y);
	// The thumb and the step zones only take the capture here; their movement happens in
	// `OnMouseMove`.
	if (dragMode == 0 || dragMode == 1 || dragMode == -1)
	{
		RequestFocus(1);
		return 1;
	}
	// A press in a page zone centres the thumb on the pointer, within the track. With `trackStart`
	// 10, `trackLength` 80 and a thumb of 20, a press at 70 gives offset 50 and fraction 0.625
	// before snapping.
	i32 offset = Axis(x, y) - ThumbLength() / 2 - trackStart;
	offset = offset < 0 ? 0 : offset > trackLength ? trackLength : offset;
	fraction = SnapFraction(Divide(offset, trackLength), 0);
	MoveThumb(fraction);
	OnThumbMoved(fraction, 0);
	return 1;
}

i32 CSlider::OnMouseMove(i32 x, i32 y, u32)
{
	if (!HoldsCapture())
	{
		return 0;
	}
	if (dragMode == 0)
	{
		// `fraction` still holds the value from before the drag, so leaving the widened area puts
		// the thumb back there and reports that value again.
		if (!InsideWidened(x, y))
		{
			MoveThumb(fraction);
			OnThumbMoved(fraction, 0);
			return 1;
		}
		const i32 q = Axis(x, y) - Thickness() / 2;
		float value = 0.0f;
		if (q > trackStart + trackLength)
		{
			value = 1.0f;
		}
		else if (q >= trackStart)
		{
			value = SnapFraction(Divide(q - trackStart, trackLength), 0);
		}
		MoveThumb(value);
		OnThumbMoved(value, 0);
		return 1;
	}
	// Goes one position per mouse move, as long as the pointer stays in the zone that was pressed
	// and inside the control.
	if ((dragMode == 1 || dragMode == -1) && HitPart(x, y) == dragMode && rect.Contains(x, y))
	{
		fraction = SnapFraction(fraction, dragMode);
		MoveThumb(fraction);
		OnThumbMoved(fraction, 0);
	}
	return 1;
}

i32 CSlider::OnLButtonUp(i32 x, i32 y, u32)
{
	if (!HoldsCapture())
	{
		return 0;
	}
	// The notification below can run code that drops the last other reference, so this one keeps
	// the object alive until the capture has been given up.
	AddRef();
	// Only here does a thumb drag become the new `fraction`. The pixel place is snapped again and
	// the thumb moved to the exact spot for that position.
	if (dragMode == 0 && InsideWidened(x, y))
	{
		fraction = SnapFraction(ThumbFraction(), 0);
		MoveThumb(fraction);
	}
	OnThumbMoved(fraction, 1);
	if (CWindow* parent = GetParent())
	{
		parent->SetFocusChild(nullptr, 0);
	}
	Release();
	return 1;
}

// `trackStart` is a window coordinate, not an offset within the control, so it has to follow each
// move.
i32 CSlider::OnMove(i32 dx, i32 dy)
{
	trackStart += (state & SliderVertical) ? dy : dx;
	return 0;
}

float CScrollBar::SnapFraction(float value, i32 direction)
{
	return SnapToRange(value, direction, minimum, maximum);
}

// Runs during a drag too, so `position` follows the thumb while `fraction` waits for the release.
void CScrollBar::OnThumbMoved(float value, i32 final)
{
	position = PositionOf(value, minimum, maximum);
	NotifyPosition(position, final);
}

void CScrollBar::NotifyPosition(i32 newPosition, i32 final)
{
	if (id != -1)
	{
		(void)SendToRoot(final ? SliderFinal : SliderTracking, static_cast<u32>(newPosition));
	}
}

i32 CScrollBar::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	const bool vertical = (style & 1) != 0;
	u32 layout = (style & StylePopup) ? ControlPixelLayout : 0;
	// Bit 2 keeps the bar at the top or left edge and bit 4 at the bottom or right; bit 2 wins
	// when both are set.
	if (style & 2)
	{
		layout |= vertical ? LayoutKeepTop : LayoutKeepLeft;
	}
	else if (style & 4)
	{
		layout |= vertical ? LayoutKeepBottom : LayoutKeepRight;
	}
	CLookTable* look = table ? table : GetLookTable(vertical ? 10 : 13);
	return CreateParts(StyleToControlState(style) | (vertical ? SliderVertical : 0), area, newOwner, newId, look,
					   nullptr, layout);
}

// Refuses a position outside the range instead of clamping it, and sends no notification.
i32 CScrollBar::SetPos(i32 newPosition, i32 redraw)
{
	if (newPosition < minimum || newPosition > maximum)
	{
		return 0;
	}
	if (newPosition == position)
	{
		return 1;
	}
	position = newPosition;
	const float value = Divide(position - minimum, maximum - minimum);
	if (value != fraction)
	{
		fraction = value;
		MoveThumb(fraction);
	}
	if (redraw)
	{
		Update();
	}
	return 1;
}

void CScrollBar::SetRange(i32 newMinimum, i32 newMaximum, i32 redraw)
{
	minimum = newMinimum;
	maximum = newMaximum;
	// For an empty range, position, fraction and thumb stay as they were.
	if (minimum >= maximum)
	{
		if (!(state & (ControlDisabled | ControlHidden)))
		{
			SetStateBits(ControlHidden, 1);
		}
		return;
	}
	// The position is clamped before the fraction is taken from it: position 80 in a new range
	// 0..40 becomes 40, fraction 1.
	position = position < minimum ? minimum : position > maximum ? maximum : position;
	fraction = Divide(position - minimum, maximum - minimum);
	MoveThumb(fraction);
	if (redraw)
	{
		Update();
	}
}

void CTrackBar::OnThumbMoved(float value, i32 final)
{
	position = PositionOf(value, minimum, maximum);
	if (id != -1)
	{
		(void)SendToRoot(final ? SliderFinal : SliderTracking, static_cast<u32>(position));
	}
}

i32 CTrackBar::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	return CreateParts(StyleToControlState(style), area, newOwner, newId, table ? table : GetLookTable(15), nullptr,
					   (style & StylePopup) ? ControlPixelLayout : 0);
}

// Without @p redraw the thumb and `fraction` keep their old values until the next call that sets
// them.
void CTrackBar::SetRange(i32 newMinimum, i32 newMaximum, i32 redraw)
{
	if (position < newMinimum)
	{
		position = newMinimum;
	}
	if (position > newMaximum)
	{
		position = newMaximum;
	}
	minimum = newMinimum;
	maximum = newMaximum;
	if (redraw)
	{
		fraction = Divide(position - minimum, maximum - minimum);
		MoveThumb(fraction);
	}
}

// Expects a position within the range, since a fraction outside 0..1 would put the thumb off its
// track.
void CTrackBar::SetPos(i32 newPosition)
{
	position = newPosition;
	fraction = Divide(position - minimum, maximum - minimum);
	MoveThumb(fraction);
}

CProgressBar::~CProgressBar()
{
	ReleaseWindow(fill);
}

i32 CProgressBar::Create(u32 style, const CRect& area, CDialog* newOwner, i32 newId, CLookTable* table)
{
	CLookTable* look = table ? table : GetLookTable(17);
	if (!CControl::Create(StyleToControlState(style), area, look, newOwner, newId,
						  (style & StylePopup) ? ControlPixelLayout : 0))
	{
		return 0;
	}
	fillLook = GetPartLookTable(look, 0);
	if (!fillLook)
	{
		return 0;
	}
	const CLookEntry* frame = look ? look->Find(0) : nullptr;
	// The fill lies between the side borders: a control from 0 to 104 with borders of 2 gives
	// `fillLeft` 2 and `fullWidth` 100.
	fillLeft = rect.left + (frame ? frame->BorderLeft() : 0);
	fullWidth = rect.right - (frame ? frame->BorderRight() : 0) - fillLeft;
	RebuildFill();
	return 1;
}

void CProgressBar::SetRange(i32 newMinimum, i32 newMaximum)
{
	minimum = newMinimum;
	maximum = newMaximum;
	RebuildFill();
}

void CProgressBar::SetPos(i32 newPosition)
{
	if (newPosition == position)
	{
		return;
	}
	position = newPosition;
	RebuildFill();
}

// The fill's size shows the progress, so each change discards the old window and makes a new one.
// Before `Create` has succeeded, the range and position are merely stored.
void CProgressBar::RebuildFill()
{
	ReleaseWindow(fill);
	// An empty or reversed range (nothing to produce, a total time of 0) shows no fill rather than dividing by it;
	// a position outside the range is held to the bar.
	const i64 range = static_cast<i64>(maximum) - minimum;
	if (range <= 0 || !fillLook || !(stateFlags & WindowCreated))
	{
		return;
	}
	// The product is formed in 64 bits because a pixel width times a large position can exceed 32.
	// Width 200 at position 25 of 0..100 gives 50.
	i64 width = static_cast<i64>(fullWidth) * (static_cast<i64>(position) - minimum) / range;
	width = width < 0 ? 0 : width > fullWidth ? fullWidth : width;
	if (width == 0)
	{
		return;
	}
	CRect place = {fillLeft, rect.top, fillLeft + static_cast<i32>(width), rect.bottom};
	(void)AlignRect(place, fillLook, LayoutKeepLeft | LayoutKeepTop);
	fill = new COwnedWindow(this, true);
	if (!fill->Create(place, fillLook))
	{
		ReleaseWindow(fill);
		return;
	}
	fill->Update();
}
