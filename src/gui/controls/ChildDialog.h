/** @file
 * `CChildDialog`: a dialog that lives inside another window (a tab control's page) instead of in the window
 * manager's list. It asks its parent for the focus and passes its messages to the root dialog above it.
 *
 * Main thread only.
 */
#pragma once

#include "gui/Dialog.h"

class CChildDialog : public CDialog
{
public:
	CWindow* GetParent() override { return parent; }
	void SetFocusChild(CWindow* child, i32 capture) override;
	/** Shows or hides at once; nonzero when it was visible, 0 when hidden or never created. */
	i32 Show(i32 show) override;
	/** To the root dialog above the parent; 0 without one. */
	i32 SendMessage(u32 type, i32 id, u32 parameter) override;

	/** Builds the dialog from template resource @p id with look table 21 unless @p table; 0 when refused. */
	i32 CreateFromResourceId(u16 id, CLookTable* table);
	/** An empty child dialog with look table 21 unless @p table. */
	i32 CreateChild(u32 newStyle, const CRect& rect, CLookTable* table);

	/** The window that holds the dialog; not counted. */
	CWindow* parent = nullptr;
};
