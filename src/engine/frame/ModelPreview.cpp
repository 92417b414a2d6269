#include "engine/frame/ModelPreview.h"

#include "base/StoredValues.h"
#include "engine/light/DayLight.h"
#include "engine/model/Model.h"
#include "engine/model/ModelDraw.h"
#include "engine/settings/GraphicsSettings.h"
#include "engine/view/View.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "render/SceneLight.h"

#include <cmath>

u32 PreviewFrameWord = 0;

namespace
{
/** What a preview pass found at its start and gives back at its end. */
i32 SavedSelectedView = -1;
i32 SavedCameraCoupling = 0;
CModelCamera SavedModelCamera;

/** The mounting point at the top of a chassis, over which the preview centres it. */
constexpr i32 TopMountingSlot = 45;
/** The cell the preview camera looks at. */
constexpr float PreviewCentre = 16.0f;

/**
 * The rotation of the object placement matrix for continuous angles (radians): heading @p yaw, @p pitch and
 * @p roll, translation 0.
 */
CMatrix PlacementRotation(float yaw, float pitch, float roll)
{
	const float sh = std::sin(yaw);
	const float ch = std::cos(yaw);
	// The placement matrix takes the pitch backwards.
	const float sq = -std::sin(pitch);
	const float cq = std::cos(pitch);
	const float sr = std::sin(roll);
	const float cr = std::cos(roll);
	CMatrix m;
	m.SetIdentity();
	m.m[0][0] = cq * sh;
	m.m[0][1] = -cq * ch;
	m.m[0][2] = -sq;
	m.m[1][0] = cr * ch - sq * sh * sr;
	m.m[1][1] = cr * sh + sq * ch * sr;
	m.m[1][2] = -sr * cq;
	m.m[2][0] = sr * ch + sq * sh * cr;
	m.m[2][1] = sr * sh - sq * ch * cr;
	m.m[2][2] = cr * cq;
	return m;
}

/** 256-step heading of an angle in radians. */
u8 DirectionOf(float angle)
{
	return static_cast<u8>(static_cast<i32>(angle * 40.7437f) & 255);
}

i32 RenderPart(CModel* model)
{
	model->Frames = PreviewFrameWord;
	return model->Render(nullptr);
}

/** Moves `ObjectMatrix` to gun point @p point of the part it places, keeping its rotation. */
void MoveToGunPoint(const CModelVector& point)
{
	CMatrix local;
	local.SetIdentity();
	local.m[3][0] = point.x;
	local.m[3][1] = point.y;
	local.m[3][2] = point.z;
	ObjectMatrix.MultiplyLeft(local);
}
} // namespace

void ZeroRect(i32* rect)
{
	rect[0] = rect[1] = rect[2] = rect[3] = 0;
}

void SetPreviewLight(u32 ambient, u32 diffuse, float x, float y, float z)
{
	for (i32 c = 0; c < 3; ++c)
	{
		const float a = static_cast<float>((ambient >> (8 * c)) & 0xFF) / 256.0f;
		SceneLight.Ambient[c] = a;
		DayAmbient[c] = a;
		SceneLight.Diffuse[c] = static_cast<float>((diffuse >> (8 * c)) & 0xFF) / 256.0f;
	}
	SceneLight.LightDirection[0] = x;
	SceneLight.LightDirection[1] = y;
	SceneLight.LightDirection[2] = z;
}

i32 DrawModelPreview(const CPreviewModels& models, const i32* rect, float distance, float angle, float tilt, float yaw,
					 float pitch, float roll, float offsetX, float offsetY, u32 colourIndex)
{
	CModel* const chassis = models.Chassis;
	if (chassis == nullptr)
	{
		return 1;
	}
	DeferredTriangleCount = 0;
	AnimationTime = colourIndex << 12;
	SavedSelectedView = CurrentView.SelectedView;
	SavedCameraCoupling = IsCameraCoupled();
	SetCameraCoupled(0);
	SelectTransformVariant(3);

	CCamera camera;
	camera.LevelSlot = -1;
	camera.SnapHeight = 1;
	camera.DepthFactor = 4.0f;
	PlaceCamera(camera, PreviewCentre, PreviewCentre, distance, angle, tilt);
	CView view = {};
	view.SetRect(rect, 0);
	// The assignment counts the follows: the world camera's followed object is released here, not leaked.
	CurrentView.CurrentCamera = camera;
	CurrentView.CurrentViewRecord = view;
	CurrentView.SelectedView = -1;
	CurrentView.CurrentCamera.Scale = 1.0f / (distance * 10.0f);
	BuildViewMatrix();
	// The model renderers read the camera's angles and scale from here.
	SavedModelCamera = ModelCamera;
	SetModelCamera(camera.Direction, camera.TiltStep, CurrentView.CurrentCamera.Scale, 0);

	CShortTriple top = {};
	float px = 0.0f;
	float py = 0.0f;
	// The mounting point at heading 0, (y, -x): turned by the yaw below it lands where the placement rotation, whose
	// heading 0 is a quarter turn from the model's own axes, puts that point of the model.
	if (GetSlotPosition(chassis, TopMountingSlot, 0, top))
	{
		px = static_cast<float>(top.x);
		py = static_cast<float>(top.y);
	}
	const float c = std::cos(yaw);
	const float s = std::sin(yaw);
	ObjectMatrix = PlacementRotation(yaw, pitch, roll);
	ObjectMatrix.m[3][0] = PreviewCentre + offsetX - (c * px - s * py) / 256.0f;
	ObjectMatrix.m[3][1] = PreviewCentre + offsetY - (s * px + c * py) / 256.0f;
	ObjectMatrix.m[3][2] = 0.0f;
	ObjectDirection = DirectionOf(yaw);

	i32 result = RenderPart(chassis);
	for (i32 j = 0; j < 4; ++j)
	{
		CModel* const part = models.Mounted[j];
		if (part == nullptr || !PushObjectMatrix())
		{
			continue;
		}
		// Mounted parts face as their chassis: a heading of a quarter turn leaves the rotation as it is.
		MoveToGunPoint(chassis->GunPoints[j]);
		ObjectDirection = 64;
		ObjectPitch = 0;
		result |= RenderPart(part);
		CModel* const second = models.MountedOnMounted[j];
		if (second != nullptr && PushObjectMatrix())
		{
			MoveToGunPoint(part->GunPoints[0]);
			result |= RenderPart(second);
			PopObjectMatrix(1);
		}
		PopObjectMatrix(1);
	}
	return result;
}

i32 DrawPreviewPart(CModel* model, float yaw, float pitch, float roll, float ox, float oy, float oz)
{
	if (model == nullptr || !PushObjectMatrix())
	{
		return 0;
	}
	for (i32 k = 0; k < 3; ++k)
	{
		ObjectMatrix.m[3][k] += ox * ObjectMatrix.m[0][k] + oy * ObjectMatrix.m[1][k] + oz * ObjectMatrix.m[2][k];
	}
	ObjectMatrix.MultiplyLeft(PlacementRotation(yaw + 1.5707963f, pitch, roll));
	const i32 result = RenderPart(model);
	PopObjectMatrix(1);
	return result;
}

void EndModelPreview()
{
	CRenderDriver::SetDepthWrite(0);
	CRenderDriver::FlushDeferredTriangles(0);
	CRenderDriver::SetDepthWrite(1);
	if (SavedSelectedView >= 0)
	{
		// Selecting the view would make its camera's level current; the caller's level stays.
		CLevelMap* const level = CurrentLevel;
		(void)SelectView(SavedSelectedView);
		CurrentLevel = level;
	}
	ModelCamera = SavedModelCamera;
	SetCameraCoupled(SavedCameraCoupling);
	SelectTransformVariant(0);
}
