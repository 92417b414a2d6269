/** @file
 * The controls with a draggable thumb, `CSlider` and its scroll bar and track bar, and `CProgressBar`. Positions
 * are integers in a range; the thumb's place is a fraction of the track, snapped to the nearest position.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/Control.h"

constexpr u32 SliderVertical = 0x10000;
constexpr u32 SliderFreeTracking = 0x20000;

/** Messages of scroll and track bars: position while dragging, final position. */
constexpr u32 SliderTracking = 276;
constexpr u32 SliderFinal = 277;

class CSlider : public CControl
{
public:
	~CSlider() override;

	CWindow* GetChild(i32 index) override { return index == 0 ? thumb : nullptr; }
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnMove(i32 dx, i32 dy) override;
	/** The fraction of the allowed position nearest @p value; @p direction 1 one back, -1 one on. */
	virtual float SnapFraction(float value, i32 direction)
	{
		(void)direction;
		return value;
	}
	/** The thumb now stands at @p value; @p final on release. */
	virtual void OnThumbMoved(float value, i32 final)
	{
		(void)value;
		(void) final;
	}

	/** Creates the control, then its thumb (of @p thumbLook, or the slider look's part table 0) and track. */
	i32 CreateParts(u32 newState, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* sliderLook,
					CLookTable* thumbLook, u32 layout);
	/** 1 step back, 2 page back, 0 thumb, -2 page forward, -1 step forward (page zones step with free tracking). */
	i32 HitPart(i32 x, i32 y);
	/** Puts the thumb's leading edge at trackStart + @p value x trackLength. */
	void MoveThumb(float value);
	/** The thumb's place as a fraction of the track. */
	float ThumbFraction();

	COwnedWindow* thumb = nullptr;
	float fraction = 0.0f;
	i32 trackLength = 0;
	i32 trackStart = 0;
	i32 dragMode = 0;

private:
	i32 Axis(i32 x, i32 y) const { return (state & SliderVertical) ? y : x; }
	i32 ThumbLength() const;
	i32 Thickness() const { return (state & SliderVertical) ? rect.Width() : rect.Height(); }
	bool HoldsCapture();
	bool InsideWidened(i32 x, i32 y);
};

class CScrollBar : public CSlider
{
public:
	float SnapFraction(float value, i32 direction) override;
	void OnThumbMoved(float value, i32 final) override;
	/** Reports @p newPosition to the root dialog (276 while dragging, 277 final); nothing for id -1. */
	virtual void NotifyPosition(i32 newPosition, i32 final);

	/** SBS_VERT makes it vertical; look table 10 (vertical) or 13 (horizontal) unless @p table. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** 0 outside the range; 1 when set (or unchanged). */
	i32 SetPos(i32 newPosition, i32 redraw);
	/** An empty range hides a bar that is neither disabled nor hidden; else clamps the position into it. */
	void SetRange(i32 newMinimum, i32 newMaximum, i32 redraw);

	i32 position = 0;
	i32 minimum = 0;
	i32 maximum = 100;
};

class CTrackBar : public CScrollBar
{
public:
	CTrackBar() { maximum = 100; }
	void OnThumbMoved(float value, i32 final) override;
	/** Always horizontal; look table 15 unless @p table. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Clamps the position into the new range; moves the thumb when @p redraw. */
	void SetRange(i32 newMinimum, i32 newMaximum, i32 redraw);
	/** Stores the position as given and moves the thumb. */
	void SetPos(i32 newPosition);
};

class CProgressBar : public CControl
{
public:
	~CProgressBar() override;
	CWindow* GetChild(i32 index) override { return index == 0 ? fill : nullptr; }

	/** Look table 17 unless @p table; the fill's look is its part table 0. 0 when either cannot be made. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	void SetRange(i32 newMinimum, i32 newMaximum);
	void SetPos(i32 newPosition);

	COwnedWindow* fill = nullptr;
	i32 minimum = 0;
	i32 maximum = 100;
	i32 position = 0;
	i32 step = 1;
	i32 fullWidth = 0;

private:
	void RebuildFill();
	CLookTable* fillLook = nullptr;
	i32 fillLeft = 0;
};
