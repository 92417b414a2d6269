// The view slots, the selected view's state, the view matrix, the eye and the sound volumes.
#include "engine/view/View.h"

#include "base/SharedObject.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"

#include <cmath>

// Holds the view slots and derives from the selected view what drawing and sound need. SelectView
// copies a view record and its camera into CurrentView; BuildViewMatrix, GetEyePosition and
// GetSoundVolumes work from those copies, so a later change to Views or Cameras reaches them only
// once the copies are refreshed. The sign of EarOffset doubles as the stereo swap state.
CDynArray<CView> Views;
float EarOffset = -3.0f;
float SoundFalloff = 30.0f;

CCamera* GetViewCamera(i32 view)
{
	// View numbers come from scripts: an index outside the views, or a view whose camera index lies outside the
	// cameras, has no camera.
	if (view == -1)
	{
		view = CurrentView.SelectedView;
	}
	if (view < 0 || view >= Views.Count())
	{
		return nullptr;
	}
	const i32 index = Views[view].CameraIndex;
	return index >= 0 && index < Cameras.Count() ? &Cameras[index] : nullptr;
}

i32 GetViewDirection(i32 view)
{
	// The selected view answers from its copy, which can differ from the entry in Cameras.
	if (view == -1 || view == CurrentView.SelectedView)
	{
		return CurrentView.CurrentCamera.Direction;
	}
	const CCamera* camera = GetViewCamera(view);
	return camera != nullptr ? camera->Direction : 0;
}

void SetViewRect(i32 view, const i32* rect, i32 camera)
{
	if (view >= 0 && view < Views.Count() && rect != nullptr)
	{
		Views[view].SetRect(rect, camera);
	}
}

// Disabling the selected view does not deselect it; the flag is tested at the next SelectView.
void EnableView(i32 view, i32 flag)
{
	if (view >= 0 && view < Views.Count())
	{
		Views[view].Enabled = flag;
	}
}

i32 SelectView(i32 view)
{
	if (!CamerasActive || view < 0 || view >= Views.Count() || !Views[view].Enabled)
	{
		return 0;
	}
	const CCamera* camera = GetViewCamera(view);
	if (camera == nullptr)
	{
		return 0;
	}
	// All checks come before this point, so a refused selection leaves the previous view intact.
	CurrentView.CurrentViewRecord = Views[view];
	CurrentView.CurrentCamera = *camera;
	CurrentView.SelectedView = view;
	// A slot without a map leaves CurrentLevel as it was.
	if (CLevelMap* level = GetLevelMapInSlot(camera->LevelSlot))
	{
		CurrentLevel = level;
	}
	return 1;
}

void BuildViewMatrix()
{
	const CCamera& c = CurrentView.CurrentCamera;
	const float s = ScreenScaleX;
	const float r = ScreenScaleY;
	const float k = c.Scale;
	const float ca = std::cos(c.Angle);
	const float sa = std::sin(c.Angle);
	const float ct = std::cos(c.PlacedTilt);
	const float st = std::sin(c.PlacedTilt);
	// The origin's component along the heading, shared by the vertical and depth translations in
	// the last row.
	const float v = ca * c.OriginY - sa * c.OriginX;
	float(&m)[4][4] = CurrentView.ViewMatrix.m;
	m[0][0] = s * ca;
	m[0][1] = r * ct * sa;
	m[0][2] = k * st * sa;
	m[0][3] = 0.0f;
	m[1][0] = s * sa;
	m[1][1] = -r * ct * ca;
	m[1][2] = -k * st * ca;
	m[1][3] = 0.0f;
	m[2][0] = 0.0f;
	m[2][1] = r * st;
	m[2][2] = -k * ct;
	m[2][3] = 0.0f;
	m[3][0] = s * (sa * c.OriginY + ca * c.OriginX);
	m[3][1] = -r * ct * v;
	m[3][2] = k * (c.EyeDepth - v * st);
	// The fourth column is zero above this, so w is k for every point; dividing by w cancels the k
	// in the depth column.
	m[3][3] = k;
	CurrentView.DepthScale = c.Scale * CurrentView.CurrentViewRecord.ViewScale * c.DepthFactor;
}

// Tilt is measured from the vertical: at 0 the eye is Distance straight above the target, and at
// angle 0, distance 10, tilt 0.5 it is about 4.8 cells towards +y and 8.8 up.
void GetEyePosition(float& x, float& y, float& z)
{
	const CCamera& c = CurrentView.CurrentCamera;
	const float st = std::sin(c.PlacedTilt);
	x = c.X - c.Distance * std::sin(c.Angle) * st;
	y = c.Y + c.Distance * std::cos(c.Angle) * st;
	z = c.Distance * std::cos(c.PlacedTilt) + c.Height;
}

void GetSoundVolumes(float x, float y, float z, float& left, float& right)
{
	float ex = 0.0f;
	float ey = 0.0f;
	float ez = 0.0f;
	GetEyePosition(ex, ey, ez);
	const float dz = ez - z;
	const float ox = EarOffset * std::cos(CurrentView.CurrentCamera.Angle);
	const float oy = EarOffset * std::sin(CurrentView.CurrentCamera.Angle);
	auto volume = [&](float earX, float earY)
	{
		const float dx = x - earX;
		const float dy = y - earY;
		const float d2 = dz * dz + dx * dx + dy * dy;
		// Ten cells straight below the eye, d2 is 100 + 9 = 109 and the volume about 0.28; the
		// test avoids dividing by zero at the ear itself.
		const float v = d2 > 0.0f ? SoundFalloff / d2 : 1.0f;
		return v > 1.0f ? 1.0f : (v < 0.0f ? 0.0f : v);
	};
	// With a positive offset (the stereo swap) the first ear lies on the other side, which exchanges the two.
	left = volume(ex + ox, ey + oy);
	right = volume(ex - ox, ey - oy);
}

i32 IsStereoReversed(i32 channel)
{
	return channel == 0 && EarOffset > 0.0f ? 1 : 0;
}

void SetStereoReversed(i32 channel)
{
	if (channel == 0)
	{
		// Setting only the sign keeps the ear distance and makes repeated calls harmless.
		EarOffset = std::fabs(EarOffset);
	}
}

void ClearStereoReversed(i32 channel)
{
	if (channel == 0)
	{
		EarOffset = -std::fabs(EarOffset);
	}
}

void ResetCameras()
{
	CamerasActive = 0;
	PickPoint[0] = -10000.0f;
	PickPoint[1] = -10000.0f;
	SetCameraCount(0);
	Views.SetSize(0, -1, 1);
}
