/** @file
 * `CDragScroll`: the right-button drag that scrolls a row of item buttons (the interface tabs, the research list, the
 * unit designer's choices): armed by the first move with the button held, a drag once the pointer has gone far
 * enough, ended when the button is let go.
 */
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <cstdlib>

/** The state of one list's drag gesture. Main thread (window messages). */
struct CDragScroll
{
	/** Answers of Move. */
	enum : i32
	{
		eButtonUp = 0, ///< the right button is up: the gesture ended; the move is not used
		eHeld = 1,     ///< the move armed the gesture or stayed inside the start distance; it is used up
		eDrag = 2,     ///< the drag runs: the caller scrolls by the move from (lastX, lastY)
	};

	i32 armed = 0;    ///< a move with the right button held has been seen
	i32 dragging = 0; ///< the pointer went far enough from where the gesture was armed
	i32 lastX = 0;    ///< where the gesture was armed, then where the caller last scrolled
	i32 lastY = 0;

	/** A mouse move to (@p x, @p y) with buttons @p keys (right: 2); the drag starts once the octagonal distance from
	 * the armed point reaches @p threshold. */
	i32 Move(i32 x, i32 y, u32 keys, i32 threshold)
	{
		if (!(keys & 2))
		{
			armed = 0;
			dragging = 0;
			return eButtonUp;
		}
		if (!armed)
		{
			armed = 1;
			lastX = x;
			lastY = y;
			return eHeld;
		}
		if (!dragging)
		{
			const i32 dx = std::abs(x - lastX);
			const i32 dy = std::abs(y - lastY);
			if (std::max(dx, dy) + std::min(dx, dy) / 2 < threshold)
			{
				return eHeld;
			}
			dragging = 1;
		}
		return eDrag;
	}

	/** The right button went up: a running drag ends (true; the release is no click); without one, nothing changes. */
	bool EndDrag()
	{
		if (!dragging)
		{
			return false;
		}
		armed = 0;
		dragging = 0;
		return true;
	}
};
