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
#include "platform/Types.h"
#include "render/CurrentView.h"

#include <vector>

class CObjectArchive;
class CSharedObject;

/** The turn that every angle wraps with. */
constexpr float CameraFullTurn = 6.28318f;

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
