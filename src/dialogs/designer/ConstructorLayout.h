/** @file
 * Where the designer's parts go: the header, the slot and choice boxes, the middle band with the preview and the value
 * panel, and the lower band (the design pages or the building grid); plus the look measurements it is built from.
 * Sizes scale with the GUI scale factor; a look that the GUI data lacks measures 0.
 */
#pragma once

#include "dialogs/DialogMetrics.h"
#include "gui/Window.h"
#include "platform/Types.h"

/** |fixed width| and |fixed height| of look table @p look; 0 without it. */
i32 LookAbsWidth(i32 look);
i32 LookAbsHeight(i32 look);
/** Wraps @p text to @p width pixels in look @p look's font by inserting line feeds at spaces; the number of lines. */
i32 WrapToWidth(i32 look, const char* text, i32 width, char* out, i32 outSize);

class CControl;

/** Gives @p control a tool tip with @p text (the control holds it). */
void AttachToolTip(CControl* control, const char* text);
/** Takes @p control's tool tip off the screen and lets it go. */
void DropToolTip(CControl* control);

/** The computed layout of one designer. */
struct CConstructorLayout
{
	/** (int)(n x the GUI scale), truncated. */
	i32 m(i32 n) const { return static_cast<i32>(static_cast<float>(n) * scale); }
	/** Lays the designer out in @p client for @p mode (0 unit designer, 1 building upgrade designer). */
	void Compute(const CRect& client, i32 mode);

	float scale = 1.0f;
	i32 itemHeight = 0;
	CRect work, slotBox, choiceBox, middleBand, lowerBand, preview, leftPanel, valuePanel;
	CRect bodyValues, weaponValues, costText, timeText;
	CRect radioArea;
	i32 radioRowHeight = 0;
	CRect choiceArea, choiceForward, choiceBack;
	i32 choiceColumns = 1, choiceItemWidth = 0;
	CRect buildingArea, buildingForward, buildingBack;
	i32 buildingColumns = 1, buildingItemWidth = 0;
	CRect newButton, tabRect;
	i32 listButtonsRight = 0, listButtonsBottom = 0;
	i32 pageSlots = 1; ///< design items one page shows
};
