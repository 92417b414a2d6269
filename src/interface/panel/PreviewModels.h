/** @file
 * The preview models of the panel and its pages: nine model slots per shown object (slot 0 the body, slots 1 to 4 the
 * parts of its four part slots, slots 5 to 8 the parts mounted on those) and the view record that says how they are
 * looked at.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "gui/controls/AnimButton.h"
#include "platform/Types.h"

/**
 * How a preview is viewed: five values of an interface-model record of the parameter database. They go to the
 * animated button as distance (w2), offset x (w0), offset y (w1), heading (w3) and tilt (w4).
 */
struct CMeshButtonData
{
	i32 w0 = 0;
	i32 w1 = 0;
	float w2 = 2.0f;
	i32 w3 = 0;
	float w4 = 1.0f;
};

/** The view of an animated button for colour @p colourIndex and @p record; the default view without a record. */
CAnimButtonView MakePreviewView(i32 colourIndex, const CMeshButtonData* record);
