/** @file
 * The camera and view records and `CurrentView`, the state that selecting a view fills and that the transform, the
 * terrain and the drivers read. The cameras' placement and motion, the view slots and their selection belong to the
 * engine's view code (engine/view/View.h); here are the records, their value semantics and the view rectangle.
 *
 * Units: positions in cells (floats), heights in cells, angles in radians.
 *
 * Main thread only, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"
#include "render/Matrix.h"

class CSharedObject;

/** One camera. Built with `Distance` 10, `Height` 8 and everything else 0; `Follow` is a counted reference. */
struct CCamera
{
	CCamera() = default;
	CCamera(const CCamera& other);
	CCamera& operator=(const CCamera& other);
	~CCamera();

	/** Steps a scripted move, or else the inertial scroll, by @p dt twentieths of a second (the engine's camera
	 * motion, engine/view/Camera.cpp, like StartMove). */
	void Animate(float dt);
	/** Starts a scripted move of @p steps frames; negative targets keep the current value. */
	void StartMove(i32 steps, float x, float y, float distance, float angle, float tilt, i32 increasing);
	/** Replaces `Follow` by a counted reference to @p object (null allowed). */
	void SetFollow(CSharedObject* object);

	/** -(X + Height tan(tilt) sin(angle)): x translation of the view matrix. */
	float OriginX = 0.0f;
	/** Height tan(tilt) cos(angle) - Y. */
	float OriginY = 0.0f;
	/** Distance + Height / cos(tilt): eye to the ground point on the view axis. */
	float EyeDepth = 0.0f;
	/** Smoothed ground height under the target, cells. */
	float Height = 8.0f;
	/** Target point, cells. */
	float X = 0.0f;
	float Y = 0.0f;
	/** Eye to target, cells. */
	float Distance = 10.0f;
	/** Inertial scroll speeds along the heading and across it, cells per twentieth of a second. */
	float ScrollForward = 0.0f;
	float ScrollSide = 0.0f;
	/** Last change of `Height` per placement. */
	float HeightSpeed = 0.0f;
	/** Heading, radians, and in 256 steps. */
	float Angle = 0.0f;
	i32 Direction = 0;
	/** `PlacedTilt` in 256 steps. */
	i32 TiltStep = 0;
	/** Tilt of the last placement, radians from the vertical (0 looks straight down). */
	float PlacedTilt = 0.0f;
	/** The kept tilt that a placement without a tilt uses. */
	float Tilt = 0.0f;
	/** 1.7 from InitCamera. */
	float DepthFactor = 0.0f;
	/** cos a, sin a, -sin a, cos a of `Angle`. */
	float HeadingMatrix[4] = {};
	/** cos t, sin t, -sin t, cos t of `PlacedTilt`. */
	float TiltMatrix[4] = {};
	/** World scale; only the copy in `CurrentView` carries one, written by the renderer before BuildViewMatrix. */
	float Scale = 0.0f;
	/** 0 surface, 1 tunnel level. */
	i32 Layer = 0;
	/** Slot 0..3 of `LevelTable` the camera looks at; -1 none. */
	i32 LevelSlot = 0;
	/** Targets and speeds (per twentieth of a second) of a scripted move. */
	float MoveTargetX = 0.0f;
	float MoveTargetY = 0.0f;
	float MoveTargetDistance = 0.0f;
	float MoveTargetAngle = 0.0f;
	float MoveTargetTilt = 0.0f;
	float MoveSpeedX = 0.0f;
	float MoveSpeedY = 0.0f;
	float MoveSpeedDistance = 0.0f;
	float MoveSpeedAngle = 0.0f;
	float MoveSpeedTilt = 0.0f;
	i32 Moving = 0;
	i32 MoveStepsLeft = 0;
	/** Shake strength, written and consumed by the world renderer. */
	float Shake = 0.0f;
	/** Map object or platoon followed (counted), or null. */
	CSharedObject* Follow = nullptr;
	/** The next placement sets `Height` to the ground at once. */
	i32 SnapHeight = 0;
};

/** One view slot: a screen rectangle and the camera it shows. */
struct CView
{
	/** Stores the rectangle (x0, y0, x1, y1), its float copy (flipped for a driver whose y points up), the aspect,
	 * centre and scale; clears `WeatherArea`; sets `CameraIndex` when @p camera >= 0. */
	void SetRect(const i32* rect, i32 camera);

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
	/** Cell area (x first, y first, x last, y last) the weather passes last mapped for this view. */
	i32 WeatherArea[4];
};

/** The selected view: its camera and record copied, its index, the world-to-screen matrix and the depth scale. */
struct CCurrentView
{
	CCamera CurrentCamera;
	CView CurrentViewRecord;
	/** Index of the selected view; -1 when none (or a preview has taken the view state). */
	i32 SelectedView;
	/** World to view, row vectors, translation in row 3; element [2][0] is always 0. */
	CMatrix ViewMatrix;
	/** Screen distance factor: screen offset = `DepthScale` x view coordinate / view depth W. */
	float DepthScale;
};

extern CCurrentView CurrentView;
