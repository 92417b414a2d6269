/** @file
 * `CAnimButton`: a push button whose face is a view of its own, filled with the look's background colour, with an
 * inner dialog (`CModelViewDialog`) whose controls lie over the view and move and draw with the button. The turning
 * models of the view are the 3D engine's preview; the button keeps their turning speeds.
 *
 * Main thread only.
 */
#pragma once

#include "gui/Dialog.h"
#include "gui/controls/Button.h"

/** Animated-button state bits: turning follows the time; models drawn without depth test. */
constexpr u32 AnimButtonTimeDriven = 0x100000;
constexpr u32 AnimButtonNoDepthTest = 0x200000;

/** BS_ style bits of animated buttons: BS_NOTIFY turns by the caller's angles, BS_MULTILINE draws without depth. */
constexpr u32 ButtonStyleNotify = 0x4000;
constexpr u32 ButtonStyleMultiLine = 0x2000;

class CAnimButton;

/** The inner dialog of an animated button: draws only its controls, over the button's view. */
class CModelViewDialog : public CDialog
{
public:
	CWindow* GetParent() override;
	void Draw(u32 flags) override;
	/** Shows or hides like a control: nonzero when it was shown before. */
	i32 Show(i32 show) override;

	/** The button that holds the dialog (not counted: the button holds the dialog). */
	CAnimButton* button = nullptr;
};

class CAnimButton : public CButton
{
public:
	~CAnimButton() override;

	CWindow* GetChild(i32 index) override { return index == 0 ? modelView : nullptr; }
	void Draw(u32 flags) override;

	/**
	 * Creates the button from a BS_ style in look table 20 or @p table; 0 for group boxes and, unless push-like,
	 * for check boxes and radio buttons.
	 */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	/** Turning speeds in radians per tick, as given. */
	void SetSpinRaw(float x, float y, float z);
	/** The background colour of the current look: 0 over a drawn centre, else its colour record or opaque black. */
	u32 BackgroundColour();

	CModelViewDialog* modelView = nullptr;
	float spin[3] = {0.125f, 0.0f, 0.0f};
};
