/** @file
 * Cameras and views. A camera looks at a target point on one loaded level from a distance, a heading and a tilt,
 * follows the ground under the target and keeps its eye above the ground. `Cameras` holds one camera for each level
 * entry of each interface view, `Views` the screen rectangles with the camera each shows, and `CurrentView` the state
 * that selecting a view fills and that the transform, the terrain and the drivers read.
 *
 * Units: positions in cells (floats), heights in cells, angles in radians; a full turn is 6.28318 for every wrap, and
 * the 256-step direction of an angle is trunc(angle x 40.7437) & 255.
 *
 * Main thread only, inside the frame's hold of the world semaphore (saving and loading under the same lock).
 */
#pragma once

#include "base/DynArray.h"
#include "engine/math/Matrix.h"
#include "platform/Types.h"

#include <vector>

class CObjectArchive;
class CSharedObject;

/** The turn that every angle wraps with. */
constexpr float CameraFullTurn = 6.28318f;

/** One camera. Built with `Distance` 10, `Height` 8 and everything else 0; `Follow` is a counted reference. */
struct CCamera
{
	CCamera() = default;
	CCamera(const CCamera& other);
	CCamera& operator=(const CCamera& other);
	~CCamera();

	/** Steps a scripted move, or else the inertial scroll, by @p dt twentieths of a second. */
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

/** The limits and weights of camera placement; the editor and the settings' camera option change some. */
struct CCameraLimits
{
	float ScrollAccel = 0.12f;
	float ScrollDamping = 0.4f;
	float HeightAccel = 0.07f;
	float HeightDamping = 0.2f;
	/** 1: tilt kept in MinTilt..MaxTilt; 0: in 0..1.5533417. */
	i32 TiltLimitMode = 1;
	/** 1: the target keeps the level's border width away from its edge. */
	i32 BorderMargin = 1;
	float MaxTilt = 1.0f;
	float MinTilt = 0.34f;
	float MaxDistance = 16.0f;
	float MinDistance = 7.0f;
	float DistanceWeight = 0.0001f;
	float TiltWeight = 0.0001f;
	float CouplingLimit = 10.0f;
};

extern CCameraLimits CameraLimits;
/** Set and cleared by the session: gates the per-frame step, view selection and the interface's camera moves. */
extern i32 CamerasActive;
/** Couples tilt and distance (the settings' camera option). */
extern i32 CameraCoupling;
/** Offset of the ears from the eye and the fall-off of sound volumes. */
extern float EarOffset;
extern float SoundFalloff;

/** Cameras by index, and one saved copy per index. */
extern CDynArray<CCamera> Cameras;
extern CDynArray<CCamera> SavedCameras;
/** The view slots (three, sized by the interface). */
extern CDynArray<CView> Views;

/**
 * Where the camera finds a followed object: answers 1 with its position in cells when the object is on the map (or
 * is a platoon), still in the game and visible to the local player, else 0 (the camera then drops it). The game
 * installs it; without one every follow is dropped.
 */
typedef i32 (*CameraFollowResolver)(CSharedObject* object, float& x, float& y);
void SetCameraFollowResolver(CameraFollowResolver resolver);

/** Sizes `Cameras` (new cameras built, dropped ones release `Follow`); `SavedCameras` keeps the same count. */
void SetCameraCount(i32 count);
/** The camera of @p view (-1: `SelectedView`), or null for a view or camera index outside the arrays. */
[[nodiscard]] CCamera* GetViewCamera(i32 view);

/** Places @p camera; each negative argument keeps the current value. */
void PlaceCamera(CCamera& camera, float x, float y, float distance, float angle, float tilt);
/** Sets level slot, layer (each when >= 0), snap and depth factor of camera @p index and centres it on (x, y). */
void InitCamera(i32 index, i32 levelSlot, i32 x, i32 y, i32 layer, i32 snap);
/** Ends a scripted move and places the camera of @p view. */
void PlacePlayerCamera(float x, float y, float distance, float angle, float tilt, i32 view);
/** Starts a scripted move of the camera of @p view. */
void MoveViewCamera(i32 steps, float x, float y, float distance, float angle, float tilt, i32 increasing, i32 view);
void ZoomView(i32 view, float delta);
void RotateView(i32 view, float delta);
void TiltView(i32 view, float delta);
void MoveViewForward(i32 view, float cells);
void MoveViewSideways(i32 view, float cells);
void ScrollView(i32 view, float forward, float side);
/** Stores a counted reference to @p object as the follow of camera @p index. */
void SetCameraFollow(i32 index, CSharedObject* object);
void SnapViewCameraHeight(i32 view);
/** Copy the view's camera to the same index of `SavedCameras` / back. */
void SaveViewCamera(i32 view);
void RestoreViewCamera(i32 view);
/** `Direction` of the view's camera (from `CurrentCamera` for the selected view); 0 for an unknown view. */
[[nodiscard]] i32 GetViewDirection(i32 view);
void SetViewRect(i32 view, const i32* rect, i32 camera);
void EnableView(i32 view, i32 flag);
/** 1 when selected; 0 while cameras are inactive, or for a view that is disabled or does not exist. */
i32 SelectView(i32 view);
/** Builds `ViewMatrix` and `DepthScale` from `CurrentView`. */
void BuildViewMatrix();
void GetEyePosition(float& x, float& y, float& z);
void GetSoundVolumes(float x, float y, float z, float& left, float& right);
i32 IsStereoReversed(i32 channel);
void SetStereoReversed(i32 channel);
void ClearStereoReversed(i32 channel);
i32 IsCameraCoupled();
void SetCameraCoupled(i32 flag);
/** Per-frame step: every camera animated by the time since the last call, then placed. */
void AnimateCameras();
/** Steps every camera by @p dt twentieths of a second (AnimateCameras with a measured time). */
void AnimateCamerasBy(float dt);
/** The cameras through the object archive; both answer 1 (records without a matching camera are skipped). */
i32 SaveCameras(CObjectArchive& archive);
i32 LoadCameras(CObjectArchive& archive);
/** One camera record of a saved game, kept while the cameras it belongs to do not exist yet; `follow` is counted. */
struct SSavedCamera
{
	i32 slot = 0;
	i32 ordinal = 0;
	i32 layer = 0;
	float x = 0.0f;
	float y = 0.0f;
	float angle = 0.0f;
	float distance = 0.0f;
	float tilt = 0.0f;
	CSharedObject* follow = nullptr;
};
/** LoadCameras in two steps: the records read (1, or 0 when the stream failed; the records read so far are kept),
 * then placed on the cameras of the same level slot and order. Applying and releasing empty @p records and drop
 * their follow references. */
i32 ReadCameraRecords(CObjectArchive& archive, std::vector<SSavedCamera>& records);
void ApplyCameraRecords(std::vector<SSavedCamera>& records);
void ReleaseCameraRecords(std::vector<SSavedCamera>& records);
/** Start-up: cameras inactive, no pick point, no cameras, no views. */
void ResetCameras();
