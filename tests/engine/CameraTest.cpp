#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "engine/view/View.h"
#include "level/LevelMap.h"
#include "render/RenderDriver.h"
#include "world/CellGrid.h"

#include <cmath>

#include <gtest/gtest.h>

namespace
{
/** A followed object that counts its references. */
class CFollowedThing : public CSharedObject
{
public:
	u32 GetTypeId() const override { return 0; }
};

float FollowX = 0.0f;
float FollowY = 0.0f;
i32 FollowAllowed = 1;

i32 ResolveFollow(CSharedObject*, float& x, float& y)
{
	x = FollowX;
	y = FollowY;
	return FollowAllowed;
}

/**
 * A level of 64 x 64 cells at (64, 64) in slot 1 with a border of 4 cells, flat at height 2048, two views on two
 * cameras that look at it, cameras active and the start limits.
 */
class CameraTest : public ::testing::Test
{
protected:
	static constexpr float LevelX0 = 64.0f;

	void SetUp() override
	{
		level = new CLevelMap;
		level->x0 = 64;
		level->y0 = 64;
		level->x1 = 128;
		level->y1 = 128;
		level->borderWidth = 4;
		LevelTable[1] = level;
		for (i32 i = 0; i < GridCellCount; ++i)
		{
			TerrainHeights[i] = 2048;
			WaterLayer[i] = 0;
		}
		CameraLimits = CCameraLimits{};
		CameraCoupling = 0;
		ResetCameras();
		CamerasActive = 1;
		SetCameraCount(2);
		Views.SetSize(2, -1, 0);
		const i32 rect[4] = {0, 0, 640, 480};
		for (i32 v = 0; v < 2; ++v)
		{
			Views[v].SetRect(rect, v);
			Views[v].Enabled = 1;
			InitCamera(v, 1, 96, 96, 0, 1);
		}
		SetCameraFollowResolver(nullptr);
		FollowAllowed = 1;
	}

	void TearDown() override
	{
		ResetCameras();
		SavedCameras.SetSize(0, -1, 1);
		CurrentView.CurrentCamera = CCamera();
		CurrentView.SelectedView = -1;
		LevelTable[1] = nullptr;
		CurrentLevel = nullptr;
		delete level;
		for (u16& height : TerrainHeights)
		{
			height = 0;
		}
	}

	static void Raise(i32 x0, i32 y0, i32 x1, i32 y1, u16 height)
	{
		for (i32 y = y0; y <= y1; ++y)
		{
			for (i32 x = x0; x <= x1; ++x)
			{
				TerrainHeights[y * GridSize + x] = height;
			}
		}
	}

	CLevelMap* level = nullptr;
};
} // namespace

TEST_F(CameraTest, PlacementClampsTiltDistanceAndTargetToTheLevel)
{
	struct Case
	{
		float x, y, distance, tilt;
		float maxDistance;
		float wantX, wantY, wantDistance, wantTilt;
	};
	// Border 4: x0 + 4 + 1 = 69 on the low side, x1 - 2 - 4 = 122 on the high side.
	const Case cases[] = {
		{96, 96, 10, 1.2f, 16, 96, 96, 10, 1.0f},     {96, 96, 10, 0.1f, 16, 96, 96, 10, 0.34f},
		{96, 96, 30, 0.5f, 16, 96, 96, 16, 0.5f},     {96, 96, 30, 0.5f, 40, 96, 96, 30, 0.5f},
		{96, 96, 2, 0.5f, 16, 96, 96, 7, 0.5f},       {64, 64, 10, 0.5f, 16, 69, 69, 10, 0.5f},
		{200, 127, 10, 0.5f, 16, 122, 122, 10, 0.5f},
	};
	for (const Case& c : cases)
	{
		CameraLimits.MaxDistance = c.maxDistance;
		CCamera& camera = Cameras[0];
		PlaceCamera(camera, c.x, c.y, c.distance, 0.0f, c.tilt);
		EXPECT_FLOAT_EQ(camera.X, c.wantX) << c.x;
		EXPECT_FLOAT_EQ(camera.Y, c.wantY) << c.y;
		EXPECT_FLOAT_EQ(camera.Distance, c.wantDistance) << c.distance;
		EXPECT_FLOAT_EQ(camera.PlacedTilt, c.wantTilt) << c.tilt;
		EXPECT_EQ(camera.TiltStep, static_cast<i32>(c.wantTilt * 40.7437f) & 255);
	}
}

TEST_F(CameraTest, InterfaceStepsWrapAndCouple)
{
	CCamera& camera = Cameras[0];
	PlaceCamera(camera, -1, -1, 10.0f, 0.05f, 0.5f);
	RotateView(0, -1.0f);
	EXPECT_NEAR(camera.Angle, 6.25318f, 1e-5f);
	EXPECT_EQ(camera.Direction, static_cast<i32>(6.25318f * 40.7437f) & 255);

	// The coupled option: a distance fixes the tilt at (25 - distance) / 20.
	CameraLimits.DistanceWeight = 1.0f;
	CameraLimits.TiltWeight = 20.0f;
	CameraLimits.CouplingLimit = 25.0f;
	CameraCoupling = 1;
	PlaceCamera(camera, -1, -1, 10.0f, -1, -1);
	ZoomView(0, 1.0f);
	EXPECT_FLOAT_EQ(camera.Distance, 11.0f);
	EXPECT_NEAR(camera.PlacedTilt, 0.7f, 1e-6f);

	// Scrolling keeps its speed between frames and fades: the frame step moves the camera along its heading.
	CameraCoupling = 0;
	CameraLimits = CCameraLimits{};
	PlaceCamera(camera, 90.0f, 90.0f, 10.0f, 0.0f, 0.5f);
	ScrollView(0, 1.0f, 0.0f);
	EXPECT_FLOAT_EQ(camera.ScrollForward, 0.12f);
	AnimateCamerasBy(2.0f);
	EXPECT_FLOAT_EQ(camera.X, 90.0f + 2.0f * 0.12f);
	EXPECT_FLOAT_EQ(camera.Y, 90.0f);
	for (i32 i = 0; i < 20; ++i)
	{
		ScrollView(0, 0.0f, 0.0f);
	}
	EXPECT_EQ(camera.ScrollForward, 0.0f) << "a speed below the damping floor stops";

	// Inactive cameras ignore the interface.
	CamerasActive = 0;
	ZoomView(0, 1.0f);
	MoveViewForward(0, 3.0f);
	EXPECT_FLOAT_EQ(camera.Distance, 10.0f);
	EXPECT_FLOAT_EQ(camera.X, 90.0f + 2.0f * 0.12f);
}

TEST_F(CameraTest, GroundFollowsTerrainWaterAndTunnelLevel)
{
	CCamera& camera = Cameras[0];
	Raise(90, 90, 100, 100, 3 * 256);
	WaterLayer[96 * GridSize + 96] = 0xE000 | (5 * 256); // editor flags in the top bits, water surface at 5 cells
	WaterLayer[96 * GridSize + 97] = 5 * 256;
	WaterLayer[97 * GridSize + 96] = 5 * 256;
	WaterLayer[97 * GridSize + 97] = 5 * 256;
	camera.SnapHeight = 1;
	PlaceCamera(camera, 96.0f, 96.0f, 10.0f, 0.0f, 0.5f);
	EXPECT_FLOAT_EQ(camera.Height, 5.0f) << "water above the ground is the ground";

	camera.Layer = 1;
	camera.SnapHeight = 1;
	PlaceCamera(camera, 96.0f, 96.0f, -1, -1, -1);
	EXPECT_FLOAT_EQ(camera.Height, 8.0f) << "the tunnel level is flat";

	// Without a snap the height moves toward lower ground smoothly, not at once.
	camera.Layer = 0;
	Raise(64, 64, 127, 127, 3 * 256);
	for (u16& water : WaterLayer)
	{
		water = 0;
	}
	PlaceCamera(camera, -1, -1, 10.0f, -1, 0.5f);
	EXPECT_FLOAT_EQ(camera.Height, 8.0f - 0.07f);
	for (i32 i = 0; i < 200; ++i)
	{
		PlaceCamera(camera, -1, -1, -1, -1, -1);
	}
	EXPECT_NEAR(camera.Height, 3.0f, 0.35f);
}

TEST_F(CameraTest, EyeBehindAHillSteepensThenRises)
{
	CCamera& camera = Cameras[0];
	// The eye at tilt 1.0, distance 10, angle 0 lies 8.4 cells behind the target in y: a wall there.
	Raise(70, 100, 120, 110, 40 * 256);
	camera.SnapHeight = 1;
	PlaceCamera(camera, 96.0f, 96.0f, 10.0f, 0.0f, 1.0f);
	EXPECT_FLOAT_EQ(camera.PlacedTilt, 0.34f) << "the tilt falls one degree at a time to its floor";
	EXPECT_FLOAT_EQ(camera.Tilt, 0.34f);
	const float eyeY = 96.0f + 10.0f * std::sin(0.34f);
	ASSERT_LT(eyeY, 100.0f) << "at the floor the eye stands before the wall";
	// Still below the wall's edge vertex (row 100 is among the eye's neighbours): height rises by the shortfall.
	const float eyeHeight = 10.0f * std::cos(0.34f) + camera.Height;
	EXPECT_NEAR(eyeHeight, 41.0f, 1e-3f);
	// The eye depth was taken with the asked tilt, before the clearance, and then rose by the same shortfall.
	EXPECT_NEAR(camera.EyeDepth, 10.0f + 8.0f / std::cos(1.0f) + (camera.Height - 8.0f), 1e-3f);
}

TEST_F(CameraTest, ScriptedMoveEndsOnTargetsAndTurnsTheAskedWay)
{
	CCamera& camera = Cameras[0];
	PlaceCamera(camera, 80.0f, 80.0f, 10.0f, 6.0f, 0.5f);
	camera.StartMove(20, 90.0f, 100.0f, 14.0f, 0.2f, 0.8f, 1);
	EXPECT_NEAR(camera.MoveSpeedAngle * 20.0f, 0.48318f, 1e-4f) << "increasing: through 0";
	for (i32 frame = 0; frame < 20; ++frame)
	{
		camera.Animate(1.0f);
	}
	EXPECT_EQ(camera.Moving, 0);
	EXPECT_FLOAT_EQ(camera.X, 90.0f);
	EXPECT_FLOAT_EQ(camera.Y, 100.0f);
	EXPECT_NEAR(camera.Distance, 14.0f, 1e-4f);
	EXPECT_NEAR(camera.Angle, 0.2f, 1e-4f);
	EXPECT_NEAR(camera.PlacedTilt, 0.8f, 1e-4f);

	PlaceCamera(camera, -1, -1, -1, 6.0f, -1);
	camera.StartMove(20, -1, -1, -1, 0.2f, -1, 0);
	EXPECT_NEAR(camera.MoveSpeedAngle * 20.0f, -5.8f, 1e-4f) << "decreasing: back the long way";

	// A move of no steps moves nothing.
	camera.Moving = 0;
	camera.StartMove(0, 70.0f, 70.0f, -1, -1, -1, 1);
	EXPECT_EQ(camera.Moving, 0);
}

TEST_F(CameraTest, ViewNumbersFromScriptsAreChecked)
{
	// Fault guarded: a view number indexed the camera arrays unchecked.
	Views[1].CameraIndex = 7; // a camera that does not exist
	const CCamera before = Cameras[0];
	for (const i32 view : {-5, 1, 2, 100, 0x7FFFFFFF})
	{
		PlacePlayerCamera(70.0f, 70.0f, 8.0f, 1.0f, 0.5f, view);
		MoveViewCamera(10, 70.0f, 70.0f, 8.0f, 1.0f, 0.5f, 1, view);
		SnapViewCameraHeight(view);
		SaveViewCamera(view);
		RestoreViewCamera(view);
		ZoomView(view, 1.0f);
		ScrollView(view, 1.0f, 1.0f);
		EnableView(view, 0);
		const i32 rect[4] = {0, 0, 10, 10};
		SetViewRect(view, rect, 0);
		EXPECT_EQ(GetViewDirection(view), view == -1 ? CurrentView.CurrentCamera.Direction : 0);
		EXPECT_EQ(SelectView(view), 0) << view;
	}
	EXPECT_FLOAT_EQ(Cameras[0].X, before.X);
	EXPECT_EQ(Cameras[0].Moving, 0);
	// -1 with no view selected is no view either.
	CurrentView.SelectedView = -1;
	PlacePlayerCamera(70.0f, 70.0f, 8.0f, 1.0f, 0.5f, -1);
	EXPECT_FLOAT_EQ(Cameras[0].X, before.X);
}

TEST_F(CameraTest, FollowKeepsItsCountAndIsDroppedWhenNotFollowable)
{
	CFollowedThing* thing = new CFollowedThing;
	SetCameraFollow(0, thing);
	EXPECT_EQ(thing->refCount, 2);
	SetCameraFollowResolver(ResolveFollow);
	FollowX = 100.5f;
	FollowY = 80.25f;
	PlaceCamera(Cameras[0], -1, -1, -1, -1, -1);
	EXPECT_FLOAT_EQ(Cameras[0].X, 100.5f);
	EXPECT_FLOAT_EQ(Cameras[0].Y, 80.25f);

	// Saved and restored copies hold references of their own.
	SaveViewCamera(0);
	EXPECT_EQ(thing->refCount, 3);
	ASSERT_EQ(SelectView(0), 1);
	EXPECT_EQ(thing->refCount, 4);
	SetCameraFollow(0, nullptr);
	RestoreViewCamera(0);
	EXPECT_EQ(Cameras[0].Follow, thing);
	EXPECT_EQ(thing->refCount, 4);

	FollowAllowed = 0;
	PlaceCamera(Cameras[0], -1, -1, -1, -1, -1);
	EXPECT_EQ(Cameras[0].Follow, nullptr) << "an object the local player cannot see is dropped";
	EXPECT_FLOAT_EQ(Cameras[0].X, 100.5f);
	SavedCameras.SetSize(0, -1, 1);
	CurrentView.CurrentCamera = CCamera();
	EXPECT_EQ(thing->refCount, 1);
	thing->Release();
}

TEST_F(CameraTest, SavedCamerasLandOnTheCameraWithTheSameOrdinal)
{
	SetCameraCount(4);
	InitCamera(2, 1, 90, 90, 0, 1); // the second camera on slot 1 is index 1, the third index 2
	InitCamera(3, 2, 0, 0, 0, 1);   // slot 2: no level there
	PlaceCamera(Cameras[0], 70.0f, 71.0f, 9.0f, 1.0f, 0.5f);
	PlaceCamera(Cameras[1], 110.0f, 111.0f, 12.0f, 2.0f, 0.75f);
	Cameras[1].Layer = 1;
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		EXPECT_EQ(SaveCameras(archive), 1);
		EXPECT_EQ(archive.Close(), 1);
	}
	// Load into cameras in another order: three cameras on slot 1, none on slot 2.
	SetCameraCount(0);
	SetCameraCount(3);
	InitCamera(0, 1, 96, 96, 0, 0);
	InitCamera(1, 1, 96, 96, 0, 0);
	InitCamera(2, 1, 96, 96, 0, 0);
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		EXPECT_EQ(LoadCameras(archive), 1);
		EXPECT_EQ(archive.Close(), 1);
	}
	EXPECT_FLOAT_EQ(Cameras[0].X, 70.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Y, 71.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Distance, 9.0f);
	EXPECT_FLOAT_EQ(Cameras[0].Angle, 1.0f);
	EXPECT_FLOAT_EQ(Cameras[1].X, 110.0f);
	EXPECT_FLOAT_EQ(Cameras[1].PlacedTilt, 0.75f);
	EXPECT_EQ(Cameras[1].Layer, 1);
	EXPECT_FLOAT_EQ(Cameras[2].X, 90.0f) << "the third camera's record came from the third slot-1 camera";
	EXPECT_EQ(Cameras[0].SnapHeight, 0) << "the placement after loading consumed the snap";
}

// Fault: a saved angle of infinity or 1e30 hung the load in the wrapping loop, and a NaN gave NaN matrices and a
// conversion of NaN to an integer.
TEST_F(CameraTest, DamagedAnglesWrapOrKeepTheCameraAndNeverHang)
{
	struct SCase
	{
		const char* name;
		float angle, distance, tilt;
	};
	const SCase cases[] = {
		{"+inf", INFINITY, 10.0f, 0.5f},      {"-inf", -INFINITY, 10.0f, 0.5f}, {"1e30", 1e30f, 10.0f, 0.5f},
		{"-1e30 keeps", -1e30f, 10.0f, 0.5f}, {"NaN", NAN, NAN, NAN},           {"many turns", 100.0f, 10.0f, 0.5f},
	};
	for (i32 slot : {1, -1})
	{
		for (const SCase& c : cases)
		{
			SCOPED_TRACE(::testing::Message() << c.name << " on slot " << slot);
			CCamera& camera = Cameras[0];
			camera.LevelSlot = slot;
			PlaceCamera(camera, 90.0f, 90.0f, 10.0f, 1.0f, 0.5f);
			PlaceCamera(camera, NAN, 90.0f, c.distance, c.angle, c.tilt);
			EXPECT_TRUE(std::isfinite(camera.Angle));
			EXPECT_GE(camera.Angle, 0.0f);
			EXPECT_LE(camera.Angle, CameraFullTurn);
			EXPECT_FLOAT_EQ(camera.X, 90.0f) << "a NaN target keeps the camera's own";
			for (float value :
				 {camera.HeadingMatrix[0], camera.HeadingMatrix[1], camera.TiltMatrix[0], camera.Distance, camera.Tilt})
			{
				EXPECT_TRUE(std::isfinite(value));
			}
		}
	}
	PlaceCamera(Cameras[0], -1, -1, -1, 100.0f, -1);
	EXPECT_NEAR(Cameras[0].Angle, 100.0f - 15 * CameraFullTurn, 1e-4f) << "a large angle keeps its remainder";
}

TEST_F(CameraTest, ViewMatrixPutsTheTargetAtTheCentreAtItsDistance)
{
	ScreenScaleX = 320.0f;
	ScreenScaleY = -320.0f;
	ScreenWidthF = 640.0f;
	const i32 half[4] = {0, 0, 320, 480};
	SetViewRect(0, half, -1);
	CCamera& camera = Cameras[0];
	Raise(64, 64, 127, 127, 3 * 256);
	camera.SnapHeight = 1;
	PlaceCamera(camera, 90.0f, 100.0f, 12.0f, 0.7f, 0.6f);
	ASSERT_EQ(SelectView(0), 1);
	CurrentView.CurrentCamera.Scale = 0.5f;
	BuildViewMatrix();
	const CCamera& c = CurrentView.CurrentCamera;
	const float p[3] = {c.X, c.Y, c.Height};
	float out[4];
	for (i32 k = 0; k < 4; ++k)
	{
		out[k] = p[0] * CurrentView.ViewMatrix.m[0][k] + p[1] * CurrentView.ViewMatrix.m[1][k] +
				 p[2] * CurrentView.ViewMatrix.m[2][k] + CurrentView.ViewMatrix.m[3][k];
	}
	EXPECT_NEAR(out[0], 0.0f, 1e-3f);
	EXPECT_NEAR(out[1], 0.0f, 1e-3f);
	EXPECT_NEAR(out[2] / out[3], 12.0f, 1e-3f);
	EXPECT_FLOAT_EQ(CurrentView.DepthScale, 0.5f * 0.5f * 1.7f);
	float ex = 0.0f;
	float ey = 0.0f;
	float ez = 0.0f;
	GetEyePosition(ex, ey, ez);
	EXPECT_NEAR(std::hypot(std::hypot(ex - c.X, ey - c.Y), ez - c.Height), 12.0f, 1e-3f);
	ScreenScaleX = 0.0f;
	ScreenScaleY = 0.0f;
	ScreenWidthF = 0.0f;
}

TEST_F(CameraTest, SoundVolumesAndTheStereoSwap)
{
	ASSERT_EQ(SelectView(0), 1);
	float ex = 0.0f;
	float ey = 0.0f;
	float ez = 0.0f;
	GetEyePosition(ex, ey, ez);
	float left = 0.0f;
	float right = 0.0f;
	// A sound at the eye's right (angle 0: +x is the screen's right) is louder in the second ear.
	GetSoundVolumes(ex + 5.0f, ey, ez, left, right);
	EXPECT_LT(left, right);
	EXPECT_FLOAT_EQ(right, 1.0f) << "30 / 2^2, clamped";
	EXPECT_FLOAT_EQ(left, 30.0f / 64.0f);
	EXPECT_EQ(IsStereoReversed(0), 0);
	SetStereoReversed(0);
	EXPECT_EQ(IsStereoReversed(0), 1);
	float swappedLeft = 0.0f;
	float swappedRight = 0.0f;
	GetSoundVolumes(ex + 5.0f, ey, ez, swappedLeft, swappedRight);
	EXPECT_FLOAT_EQ(swappedLeft, right);
	EXPECT_FLOAT_EQ(swappedRight, left);
	SetStereoReversed(1);
	ClearStereoReversed(1);
	EXPECT_EQ(IsStereoReversed(0), 1) << "only channel 0 does anything";
	ClearStereoReversed(0);
	EXPECT_EQ(IsStereoReversed(0), 0);
}
