/** @file
 * The current view state that selecting a view fills and that the transform, the terrain and the drivers' terrain
 * slots read: the view rectangle with its centre, the view matrix and the depth scale. Main thread only.
 */
#pragma once

#include "engine/math/Matrix.h"
#include "platform/Types.h"

/** One view slot: a screen rectangle. */
struct CView
{
	/** Height / width of the rectangle. */
	float Aspect;
	/** Centre of the float rectangle, screen pixels. */
	float CenterX, CenterY;
	/** x0, y0, x1, y1 in screen pixels as given. */
	i32 Rect[4];
	/** The rectangle as floats (for a driver whose y points up, Top = screen height - y0). */
	float Left, Top, Right, Bottom;
	/** Rectangle width / screen width. */
	float ViewScale;
	i32 CameraIndex;
	i32 Enabled;
};

/** The selected view: a copy of its record, its index, the world-to-screen matrix and the depth scale. */
struct CCurrentView
{
	CView CurrentViewRecord;
	i32 SelectedView;
	/** World to view, row vectors, translation in row 3; element [2][0] is always 0. */
	CMatrix ViewMatrix;
	/** Screen distance factor: screen offset = `DepthScale` x view coordinate / view depth W. */
	float DepthScale;
};

extern CCurrentView CurrentView;
