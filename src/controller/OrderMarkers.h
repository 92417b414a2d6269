/** @file
 * `COrderMarkers`: the order markers of the local player and their marker modes. So far the operations that the
 * mouse input calls, with a one-point marker mode; the line, area, bridge, tunnel and placement modes follow with the
 * class's own code.
 */
#pragma once

#include "platform/Types.h"

/**
 * The markers that show commands on the map and the marker modes in which the player picks their cells. Interface
 * and game thread, under the world semaphore.
 */
class COrderMarkers
{
public:
	/** Starts a marker mode (a mode number above 0). */
	void BeginMode(i32 newMode) { mode = newMode; }
	/** Leaves the current mode; nothing when none is on. */
	void EndMode() { mode = 0; }
	/** 1 while a marker mode is on. */
	i32 IsModeOn() const { return mode != 0 ? 1 : 0; }

	/** Follows the cursor over cell (@p x, @p y) of @p level; 1 when the mode can use the cell, else 0. */
	i32 TrackCursor(i32 x, i32 y, i32 level, i32 flags, i32 force, i32 player);
	/** A click on cell (@p x, @p y) of @p level: 1 when it finished the mode (the caller issues the command), 0 when
	 * the mode goes on or none is on. */
	i32 ClickCell(i32 x, i32 y, i32 level);
	/** The first point of the last mode: cell x, cell y and level. */
	void GetFirstPoint(i32& x, i32& y, i32& level) const
	{
		x = firstPoint[0];
		y = firstPoint[1];
		level = firstPoint[2];
	}
	/** The next tick repaints the markers. */
	void RequestRefresh() { refreshCountdown = 0; }

	/**
	 * Draws (@p draw 1) or erases (0) the rubber band of a selection rectangle between two corners (cell x, cell y,
	 * height word) turned to @p angle; @p modifier 0 replace, 1 add, 2 remove.
	 */
	void PaintDragRect(i32 draw, const u16* cornerA, const u16* cornerB, u32 angle, u8 modifier);

	i32 mode = 0;             ///< 0 none, else the marker mode in progress
	i32 refreshCountdown = 0; ///< ticks to the next repaint
	i32 dragRectShown = 0;    ///< 1 while a rubber band is drawn
	u16 dragRect[6] = {};     ///< the corners of the rubber band drawn last
	i32 firstPoint[3] = {};   ///< cell x, cell y and level of the first point taken
};
