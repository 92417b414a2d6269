// Camera placement, the per-frame step, the interface's and scripts' moves, and saving the cameras.
#include "base/CpuInfo.h"
#include "base/ObjectArchive.h"
#include "base/SharedObject.h"
#include "engine/view/View.h"
#include "level/LevelMap.h"
#include "world/CellGrid.h"

#include <cmath>

CCameraLimits CameraLimits;
i32 CamerasActive = 0;
i32 CameraCoupling = 0;
CDynArray<CCamera> Cameras;
CDynArray<CCamera> SavedCameras;

namespace
{
CameraFollowResolver FollowResolver = nullptr;
u64 LastAnimationStamp = 0;
bool AnimatedBefore = false;

/** The steepest tilt without the tilt limits (89 degrees). */
constexpr float SteepestTilt = 1.5533417f;
constexpr float OneDegree = 0.01745328f;

float WrapAngle(float angle)
{
	// A saved or scripted angle may be anything: not a number is no turn, and a remainder rather than steps of a
	// turn keeps 1e30 or infinity from taking for ever.
	if (!std::isfinite(angle))
	{
		return 0.0f;
	}
	if (angle > CameraFullTurn || angle < 0.0f)
	{
		angle = std::fmod(angle, CameraFullTurn);
		angle = angle < 0.0f ? angle + CameraFullTurn : angle;
	}
	return angle;
}

i32 DirectionOf(float angle)
{
	// Only a value the conversion to an integer could not hold is wrapped first.
	angle = std::isfinite(angle) && std::fabs(angle) < 1e6f ? angle : WrapAngle(angle);
	// 256 steps to a turn: a quarter turn, 1.5708, gives 64. The mask wraps negative values, so
	// -0.1 gives -4 and then 252.
	return static_cast<i32>(angle * 40.7437f) & 255;
}

/** Ground of grid vertex (x, y) in 1/256 cell: 2048 on the tunnel level, else the terrain or the water above it. */
float GroundValue(const CCamera& camera, i32 x, i32 y)
{
	if (camera.Layer != 0)
	{
		return static_cast<float>(DefaultTerrainHeight);
	}
	x = x < 0 ? 0 : (x > GridSize - 1 ? GridSize - 1 : x);
	y = y < 0 ? 0 : (y > GridSize - 1 ? GridSize - 1 : y);
	const i32 cell = y * GridSize + x;
	const u16 water = WaterLayer[cell] & WaterLevelMask;
	return static_cast<float>(TerrainHeights[cell] > water ? TerrainHeights[cell] : water);
}

/** The ground under (x, y) in cells, interpolated between the four vertices around it. */
float GroundAt(const CCamera& camera, float x, float y)
{
	const i32 ix = static_cast<i32>(x);
	const i32 iy = static_cast<i32>(y);
	const float fx = x - static_cast<float>(ix);
	const float fy = y - static_cast<float>(iy);
	// At x = 2.25 vertex 2 weighs 0.75 and vertex 3 weighs 0.25; the closing division turns a raw
	// 2048 into 8 cells.
	const float top = GroundValue(camera, ix, iy) * (1.0f - fx) + GroundValue(camera, ix + 1, iy) * fx;
	const float bottom = GroundValue(camera, ix, iy + 1) * (1.0f - fx) + GroundValue(camera, ix + 1, iy + 1) * fx;
	return (top * (1.0f - fy) + bottom * fy) / 256.0f;
}

/** The highest ground value around the eye's cell (ex, ey) of a level (x0, y0)-(x1, y1). */
float PeakAround(const CCamera& camera, i32 ex, i32 ey, const CLevelMap& level)
{
	float peak = 0.0f;
	// Takes the eye cell's four corners and the two far vertices of each neighbouring cell, twelve
	// at most; sides that would leave the level are left out.
	auto take = [&](i32 x, i32 y) { peak = std::fmax(peak, GroundValue(camera, x, y)); };
	take(ex, ey);
	take(ex + 1, ey);
	take(ex, ey + 1);
	take(ex + 1, ey + 1);
	if (ex > level.x0)
	{
		take(ex - 1, ey);
		take(ex - 1, ey + 1);
	}
	if (ex < level.x1 - 2)
	{
		take(ex + 2, ey);
		take(ex + 2, ey + 1);
	}
	if (ey > level.y0)
	{
		take(ex, ey - 1);
		take(ex + 1, ey - 1);
	}
	if (ey < level.y1 - 2)
	{
		take(ex, ey + 2);
		take(ex + 1, ey + 2);
	}
	return peak;
}

bool EyeCellInside(float ex, float ey, const CLevelMap& level)
{
	const i32 cx = static_cast<i32>(ex);
	const i32 cy = static_cast<i32>(ey);
	return cx >= level.x0 + 1 && cx <= level.x1 - 2 && cy >= level.y0 + 1 && cy <= level.y1 - 2;
}

void SetTiltMatrix(CCamera& camera, float tilt)
{
	camera.TiltMatrix[0] = std::cos(tilt);
	camera.TiltMatrix[1] = std::sin(tilt);
	camera.TiltMatrix[2] = -std::sin(tilt);
	camera.TiltMatrix[3] = std::cos(tilt);
}

/** Keeps the follow only while the game says the object may still be followed; moves (x, y) onto it. */
void ApplyFollow(CCamera& camera, float& x, float& y)
{
	if (camera.Follow == nullptr)
	{
		return;
	}
	float fx = 0.0f;
	float fy = 0.0f;
	// With no resolver installed the object counts as gone too, and the follow ends.
	if (FollowResolver != nullptr && FollowResolver(camera.Follow, fx, fy))
	{
		x = fx;
		y = fy;
		return;
	}
	camera.SetFollow(nullptr);
}

/** Steps one component of a scripted move; answers 1 when it has arrived. */
int StepToward(float& value, float speed, float target, float dt)
{
	const float next = value + speed * dt;
	// A step that gets no nearer ends on the target: from 9 at speed 2 towards 10 with dt 1, next
	// is 11, just as far away, so the value becomes 10.
	value = std::fabs(next - target) >= std::fabs(value - target) ? target : next;
	return std::fabs(value - target) <= 0.0001f;
}

CCamera* CameraOfView(i32 view)
{
	return GetViewCamera(view);
}
} // namespace

void SetCameraFollowResolver(CameraFollowResolver resolver)
{
	FollowResolver = resolver;
}

// Works out the whole placement from up to five new values; a negative one keeps what the camera
// has. Coupling, follow, limits, matrices, base height and eye clearance come in that order, since
// each works on the results before it. CurrentLevel is switched for the duration and restored on
// the last line, so an early return would leave the wrong level current.
void PlaceCamera(CCamera& camera, float x, float y, float distance, float angle, float tilt)
{
	CLevelMap* const previousLevel = CurrentLevel;
	CLevelMap* const level = camera.LevelSlot >= 0 ? GetLevelMapInSlot(camera.LevelSlot) : nullptr;
	if (level != nullptr)
	{
		CurrentLevel = level;
	}
	const CCameraLimits& limits = CameraLimits;
	// A negative value keeps the camera's own; so does a value that is not a number (a damaged save).
	x = !(x >= 0.0f) ? camera.X : x;
	y = !(y >= 0.0f) ? camera.Y : y;
	angle = !(angle >= 0.0f) ? camera.Angle : angle;
	// Distance and tilt stay negative here instead of being filled in, because the coupling below
	// has to know which of them the caller gave.
	distance = std::isnan(distance) ? -1.0f : distance;
	tilt = std::isnan(tilt) ? -1.0f : tilt;
	if (tilt >= 0.0f)
	{
		// When coupled or over the limit, the distance is solved from TiltWeight * tilt +
		// DistanceWeight * distance = CouplingLimit: weights 1 and 2, limit 10 and tilt 1 give
		// 4.5. It goes into camera.Distance, which is picked up below if no distance was given.
		if (limits.TiltWeight * tilt + limits.DistanceWeight * camera.Distance > limits.CouplingLimit || CameraCoupling)
		{
			camera.Distance = (limits.CouplingLimit - limits.TiltWeight * tilt) / limits.DistanceWeight;
		}
	}
	else
	{
		tilt = camera.Tilt;
	}
	if (distance >= 0.0f)
	{
		if (limits.TiltWeight * tilt + limits.DistanceWeight * camera.Distance > limits.CouplingLimit || CameraCoupling)
		{
			tilt = (limits.CouplingLimit - limits.DistanceWeight * distance) / limits.TiltWeight;
		}
	}
	else
	{
		distance = camera.Distance;
	}
	// Tilt 0 looks straight down: the eye then stands directly above the point (x, y).
	const float lowestTilt = limits.TiltLimitMode ? limits.MinTilt : 0.0f;
	if (camera.LevelSlot >= 0)
	{
		ApplyFollow(camera, x, y);
		if (level != nullptr)
		{
			const float m = limits.BorderMargin ? static_cast<float>(level->borderWidth) : 0.0f;
			x = std::fmin(std::fmax(x, static_cast<float>(level->x0) + m + 1.0f),
						  static_cast<float>(level->x1) - 2 - m);
			y = std::fmin(std::fmax(y, static_cast<float>(level->y0) + m + 1.0f),
						  static_cast<float>(level->y1) - 2 - m);
		}
		const float highestTilt = limits.TiltLimitMode ? limits.MaxTilt : SteepestTilt;
		tilt = tilt > highestTilt ? highestTilt : (tilt < lowestTilt ? lowestTilt : tilt);
		distance = distance > limits.MaxDistance ? limits.MaxDistance
												 : (distance < limits.MinDistance ? limits.MinDistance : distance);
	}
	angle = WrapAngle(angle);
	camera.Angle = angle;
	camera.Direction = DirectionOf(angle);
	camera.HeadingMatrix[0] = std::cos(angle);
	camera.HeadingMatrix[1] = std::sin(angle);
	camera.HeadingMatrix[2] = -std::sin(angle);
	camera.HeadingMatrix[3] = std::cos(angle);
	camera.PlacedTilt = tilt;
	camera.TiltStep = DirectionOf(tilt);
	SetTiltMatrix(camera, tilt);

	const float ground = level != nullptr ? GroundAt(camera, x, y) : 0.0f;
	camera.Distance = distance;
	if (camera.SnapHeight)
	{
		camera.Height = ground;
		camera.SnapHeight = 0;
	}
	// The eye stands distance * cos(tilt) above the base height; if that is less than MinDistance
	// above the ground, the base jumps to the ground instead of easing there.
	if (ground + limits.MinDistance > distance * std::cos(tilt) + camera.Height)
	{
		camera.Height = ground;
	}
	const float d = ground - camera.Height;
	// The base height eases towards the ground, with a dead band of 0.3 cells. With HeightAccel
	// 0.1 and HeightDamping 0.5 the speeds run 0.1, 0.05, 0.075 and settle near 0.067. The step is
	// per call, not scaled by time.
	const float s = d > 0.3f ? 1.0f : (d < -0.3f ? -1.0f : 0.0f);
	camera.HeightSpeed = limits.HeightAccel * s - limits.HeightDamping * camera.HeightSpeed;
	if (std::fabs(camera.HeightSpeed) < limits.HeightDamping * 0.01f)
	{
		camera.HeightSpeed = 0.0f;
	}
	camera.Height += camera.HeightSpeed;
	camera.X = x;
	camera.Y = y;
	// Length of the sight line from the eye down to height 0: distance 10, height 2 and tilt 0
	// give 12, and a tilt of 60 degrees gives 14.
	camera.EyeDepth = distance + camera.Height / std::cos(tilt);

	if (camera.LevelSlot >= 0 && level != nullptr)
	{
		// Eye clearance: steepen the view one degree at a time until the eye is a cell above the nearby ground.
		camera.Tilt = tilt;
		// The eye lies distance * sin(tilt) sideways from the focus: at angle 0, distance 10 and
		// tilt 0.5 it is 4.79 cells further along y.
		float ex = x - distance * std::sin(tilt) * std::sin(angle);
		float ey = y + distance * std::sin(tilt) * std::cos(angle);
		float eyeHeight = distance * std::cos(tilt) + camera.Height;
		// Each pass lowers tilt, which lifts the eye and brings it over the focus. The loop ends
		// when the eye is clear, its cell is too near the border, or lowestTilt is reached.
		while (EyeCellInside(ex, ey, *level))
		{
			const float peak = PeakAround(camera, static_cast<i32>(ex), static_cast<i32>(ey), *level);
			if (eyeHeight >= peak / 256.0f + 1.0f)
			{
				break;
			}
			tilt -= OneDegree;
			const bool last = tilt < lowestTilt;
			if (last)
			{
				tilt = lowestTilt;
			}
			camera.TiltStep = DirectionOf(tilt);
			camera.PlacedTilt = tilt;
			camera.Tilt = tilt;
			if (CameraCoupling)
			{
				camera.Distance = (limits.CouplingLimit - limits.TiltWeight * tilt) / limits.DistanceWeight;
			}
			SetTiltMatrix(camera, tilt);
			if (last)
			{
				break;
			}
			ex = x - distance * std::sin(tilt) * std::sin(angle);
			ey = y + distance * std::sin(tilt) * std::cos(angle);
			eyeHeight = distance * std::cos(tilt) + camera.Height;
		}
		// The loop can stop right after changing tilt, so the eye is worked out again from the
		// final one.
		ex = x - distance * std::sin(tilt) * std::sin(angle);
		ey = y + distance * std::sin(tilt) * std::cos(angle);
		eyeHeight = distance * std::cos(tilt) + camera.Height;
		if (EyeCellInside(ex, ey, *level))
		{
			const float clearance =
				PeakAround(camera, static_cast<i32>(ex), static_cast<i32>(ey), *level) / 256.0f + 1.0f;
			if (eyeHeight < clearance)
			{
				camera.EyeDepth += clearance - eyeHeight;
				// What tilting could not clear is added to the base height: an eye at 9.5 with
				// clearance 10 rises by 0.5.
				camera.Height += clearance - eyeHeight;
			}
		}
	}
	// The negated point where the sight line meets height 0; at base height 0 that is (-x, -y). It
	// needs the final tilt and height, so it comes after the eye clearance.
	camera.OriginX = -camera.Height * std::tan(tilt) * std::sin(angle) - x;
	camera.OriginY = camera.Height * std::tan(tilt) * std::cos(angle) - y;
	CurrentLevel = previousLevel;
}

void SetCameraCount(i32 count)
{
	Cameras.SetSize(count < 0 ? 0 : count, -1, count <= 0);
	SavedCameras.SetSize(Cameras.Count(), -1, count <= 0);
}

void InitCamera(i32 index, i32 levelSlot, i32 x, i32 y, i32 layer, i32 snap)
{
	if (index < 0 || index >= Cameras.Count())
	{
		return;
	}
	CCamera& camera = Cameras[index];
	// A new place ends the follow, or PlaceCamera would put the camera straight back on the
	// object.
	if (levelSlot >= 0 || x >= 0 || y >= 0 || layer >= 0)
	{
		camera.SetFollow(nullptr);
	}
	if (levelSlot >= 0)
	{
		camera.LevelSlot = levelSlot;
	}
	if (layer >= 0)
	{
		camera.Layer = layer;
	}
	camera.SnapHeight = snap;
	camera.DepthFactor = 1.7f;
	PlaceCamera(camera, static_cast<float>(x), static_cast<float>(y), -1.0f, -1.0f, -1.0f);
}

void PlacePlayerCamera(float x, float y, float distance, float angle, float tilt, i32 view)
{
	if (CCamera* camera = CameraOfView(view))
	{
		// A scripted move still running would carry the camera on from the new place.
		camera->Moving = 0;
		PlaceCamera(*camera, x, y, distance, angle, tilt);
	}
}

void MoveViewCamera(i32 steps, float x, float y, float distance, float angle, float tilt, i32 increasing, i32 view)
{
	if (CCamera* camera = CameraOfView(view))
	{
		camera->StartMove(steps, x, y, distance, angle, tilt, increasing);
	}
}

void CCamera::StartMove(i32 steps, float x, float y, float distance, float angle, float tilt, i32 increasing)
{
	if (steps <= 0)
	{
		// A move of no steps moves nothing (and divides by nothing).
		return;
	}
	x = x < 0.0f ? X : x;
	y = y < 0.0f ? Y : y;
	distance = distance < 0.0f ? Distance : distance;
	angle = angle < 0.0f ? Angle : angle;
	tilt = tilt < 0.0f ? PlacedTilt : tilt;
	while (angle >= CameraFullTurn)
	{
		angle -= CameraFullTurn;
	}
	MoveTargetX = x;
	MoveTargetY = y;
	MoveTargetDistance = distance;
	MoveTargetAngle = angle;
	MoveTargetTilt = tilt;
	const float n = static_cast<float>(steps);
	// Speeds are per step, and a dt of 1 is one step: from X 10 to 30 in 40 steps is 0.5.
	MoveSpeedX = (x - X) / n;
	MoveSpeedY = (y - Y) / n;
	MoveSpeedDistance = (distance - Distance) / n;
	MoveSpeedTilt = (tilt - PlacedTilt) / n;
	float turn = angle - Angle;
	// Makes the turn go the requested way: from 350 to 10 degrees the difference is -340, which
	// increasing turns into +20 and decreasing leaves alone.
	if (turn < 0.0f && increasing)
	{
		turn += CameraFullTurn;
	}
	else if (turn > 0.0f && !increasing)
	{
		turn -= CameraFullTurn;
	}
	MoveSpeedAngle = turn / n;
	Moving = 1;
	MoveStepsLeft = steps;
}

void CCamera::Animate(float dt)
{
	if (Moving && MoveStepsLeft > 0)
	{
		--MoveStepsLeft;
		// Every component is stepped each time; joining the calls with && would skip the rest
		// after the first that has not arrived.
		int done = StepToward(X, MoveSpeedX, MoveTargetX, dt);
		done &= StepToward(Y, MoveSpeedY, MoveTargetY, dt);
		done &= StepToward(Distance, MoveSpeedDistance, MoveTargetDistance, dt);
		done &= StepToward(Tilt, MoveSpeedTilt, MoveTargetTilt, dt);
		const float next = Angle + MoveSpeedAngle * dt;
		const float target = MoveTargetAngle;
		// Snaps only when this step crosses the target. Turning from 350 to 10 degrees at +2, 352
		// >= 10 holds but 350 <= 10 does not, so the turn goes on; PlaceCamera wraps it past 360,
		// and a later step from 8 to 10 lands on the target.
		if ((next >= target && Angle <= target && MoveSpeedAngle >= 0.0f) ||
			(next <= target && Angle >= target && MoveSpeedAngle <= 0.0f))
		{
			Angle = target;
		}
		else
		{
			Angle = next;
		}
		done &= std::fabs(Angle - target) <= 0.0001f;
		Moving = done ? 0 : 1;
		// The members were changed directly; placing with every value kept applies limits, follow
		// and matrices to them.
		PlaceCamera(*this, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
		return;
	}
	if (ScrollForward != 0.0f || ScrollSide != 0.0f)
	{
		float s = dt * ScrollForward;
		PlaceCamera(*this, X + s * std::cos(Angle), Y + s * std::sin(Angle), -1.0f, -1.0f, -1.0f);
		s = dt * ScrollSide;
		PlaceCamera(*this, X - s * std::sin(Angle), Y + s * std::cos(Angle), -1.0f, -1.0f, -1.0f);
	}
}

void AnimateCamerasBy(float dt)
{
	if (!CamerasActive)
	{
		return;
	}
	CLevelMap* const previousLevel = CurrentLevel;
	for (i32 i = 0; i < Cameras.Count(); ++i)
	{
		Cameras[i].Animate(dt);
		// Cameras that stand still are placed too, so that follows and the easing of the height go
		// on.
		PlaceCamera(Cameras[i], -1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
	}
	CurrentLevel = previousLevel;
}

void AnimateCameras()
{
	if (!CamerasActive)
	{
		return;
	}
	if (TicksPerMillisecond == 0)
	{
		CalibrateTimer();
	}
	const u64 now = ReadTimeStamp();
	float dt = 0.0f;
	if (AnimatedBefore && TicksPerMillisecond != 0)
	{
		// Time is counted in steps of 1/20 second: 50 ms gives 1. The cap below limits a long
		// pause to one second's worth, 20 steps.
		dt = static_cast<float>(now - LastAnimationStamp) / (static_cast<float>(TicksPerMillisecond) * 1000.0f) * 20.0f;
		dt = dt > 20.0f ? 20.0f : dt;
	}
	AnimatedBefore = true;
	LastAnimationStamp = now;
	AnimateCamerasBy(dt);
}

void ZoomView(i32 view, float delta)
{
	CCamera* camera = CameraOfView(view);
	if (CamerasActive && camera != nullptr)
	{
		PlaceCamera(*camera, -1.0f, -1.0f, camera->Distance + delta, -1.0f, -1.0f);
	}
}

void RotateView(i32 view, float delta)
{
	CCamera* camera = CameraOfView(view);
	if (CamerasActive && camera != nullptr)
	{
		float angle = camera->Angle + delta * 0.08f;
		// Without wrapping, a turn below 0 would mean keeping the old angle: 0.05 with delta -1
		// gives -0.03.
		angle = WrapAngle(angle);
		PlaceCamera(*camera, -1.0f, -1.0f, -1.0f, angle, -1.0f);
	}
}

void TiltView(i32 view, float delta)
{
	CCamera* camera = CameraOfView(view);
	// A tilt of no change is not passed on, because any tilt given makes PlaceCamera apply the
	// coupling and may change the distance.
	if (CamerasActive && camera != nullptr && delta * 0.02f != 0.0f)
	{
		PlaceCamera(*camera, -1.0f, -1.0f, -1.0f, -1.0f, camera->Tilt + delta * 0.02f);
	}
}

void MoveViewForward(i32 view, float cells)
{
	CCamera* camera = CameraOfView(view);
	if (CamerasActive && camera != nullptr)
	{
		PlaceCamera(*camera, camera->X + cells * std::cos(camera->Angle), camera->Y + cells * std::sin(camera->Angle),
					-1.0f, -1.0f, -1.0f);
	}
}

void MoveViewSideways(i32 view, float cells)
{
	CCamera* camera = CameraOfView(view);
	if (CamerasActive && camera != nullptr)
	{
		PlaceCamera(*camera, camera->X - cells * std::sin(camera->Angle), camera->Y + cells * std::cos(camera->Angle),
					-1.0f, -1.0f, -1.0f);
	}
}

void ScrollView(i32 view, float forward, float side)
{
	CCamera* camera = CameraOfView(view);
	if (camera == nullptr)
	{
		return;
	}
	const float floor = CameraLimits.ScrollDamping * 0.01f;
	// The speed settles where gain equals damping: ScrollAccel 0.2 and ScrollDamping 0.1 with
	// input 1 give 0.2, 0.38 and on towards 2. Animate turns it into movement.
	camera->ScrollForward += CameraLimits.ScrollAccel * forward - CameraLimits.ScrollDamping * camera->ScrollForward;
	if (std::fabs(camera->ScrollForward) < floor)
	{
		camera->ScrollForward = 0.0f;
	}
	camera->ScrollSide += CameraLimits.ScrollAccel * side - CameraLimits.ScrollDamping * camera->ScrollSide;
	if (std::fabs(camera->ScrollSide) < floor)
	{
		camera->ScrollSide = 0.0f;
	}
}

void SetCameraFollow(i32 index, CSharedObject* object)
{
	if (index >= 0 && index < Cameras.Count())
	{
		Cameras[index].SetFollow(object);
	}
}

void SnapViewCameraHeight(i32 view)
{
	if (CCamera* camera = CameraOfView(view))
	{
		camera->SnapHeight = 1;
	}
}

void SaveViewCamera(i32 view)
{
	CCamera* camera = CameraOfView(view);
	if (camera != nullptr)
	{
		const i32 index = static_cast<i32>(camera - Cameras.begin());
		SavedCameras.SetSize(Cameras.Count(), -1, 0);
		SavedCameras[index] = *camera;
	}
}

void RestoreViewCamera(i32 view)
{
	CCamera* camera = CameraOfView(view);
	if (camera != nullptr)
	{
		const i32 index = static_cast<i32>(camera - Cameras.begin());
		SavedCameras.SetSize(Cameras.Count(), -1, 0);
		*camera = SavedCameras[index];
	}
}

void SetCameraCoupled(i32 flag)
{
	CameraCoupling = flag;
}

i32 IsCameraCoupled()
{
	return CameraCoupling;
}

i32 SaveCameras(CObjectArchive& archive)
{
	const i32 count = Cameras.Count();
	archive.Write(&count, 4);
	i32 seen[MaxLevelSlots] = {};
	for (i32 i = 0; i < count; ++i)
	{
		const CCamera& camera = Cameras[i];
		const i32 slot = camera.LevelSlot;
		i32 ordinal = -1;
		if (slot >= 0 && slot < MaxLevelSlots)
		{
			// Numbers the cameras within each level slot, so slots 0, 1, 0 get 0, 0, 1. Cameras
			// without a valid slot keep -1, and loading skips them.
			ordinal = seen[slot]++;
		}
		archive.Write(&slot, 4).Write(&ordinal, 4).Write(&camera.Layer, 4);
		archive.Write(&camera.X, 4).Write(&camera.Y, 4).Write(&camera.Angle, 4);
		archive.Write(&camera.Distance, 4).Write(&camera.Tilt, 4);
		archive.WriteObjectRef(camera.Follow);
	}
	return 1;
}

// The count is not used to reserve anything; a read error ends the loop, and the records read so
// far stay with the caller, who has to release them.
i32 ReadCameraRecords(CObjectArchive& archive, std::vector<SSavedCamera>& records)
{
	i32 count = 0;
	archive.Read(&count, 4);
	for (i32 i = 0; i < count && archive.status == 0; ++i)
	{
		SSavedCamera record;
		archive.Read(&record.slot, 4).Read(&record.ordinal, 4).Read(&record.layer, 4);
		archive.Read(&record.x, 4).Read(&record.y, 4).Read(&record.angle, 4);
		archive.Read(&record.distance, 4).Read(&record.tilt, 4);
		archive.ReadObjectRef(record.follow);
		if (archive.status != 0)
		{
			// This record does not reach the list, so its reference must be dropped here.
			if (record.follow != nullptr)
			{
				record.follow->Release();
			}
			break;
		}
		records.push_back(record);
	}
	return archive.status == 0 ? 1 : 0;
}

void ApplyCameraRecords(std::vector<SSavedCamera>& records)
{
	for (SSavedCamera& record : records)
	{
		CCamera* target = nullptr;
		if (record.ordinal >= 0)
		{
			i32 matched = 0;
			for (i32 k = 0; k < Cameras.Count() && target == nullptr; ++k)
			{
				// The && advances matched only for cameras of the right slot: among slots 0, 1, 0,
				// a record with slot 0 and ordinal 1 picks the third camera.
				if (Cameras[k].LevelSlot == record.slot && matched++ == record.ordinal)
				{
					target = &Cameras[k];
				}
			}
		}
		if (target != nullptr)
		{
			target->Layer = record.layer;
			// The base height is not saved, so it starts at the ground. Layer and follow must also
			// be set before PlaceCamera reads them.
			target->SnapHeight = 1;
			target->SetFollow(record.follow);
			PlaceCamera(*target, record.x, record.y, record.distance, record.angle, record.tilt);
		}
	}
	ReleaseCameraRecords(records);
}

void ReleaseCameraRecords(std::vector<SSavedCamera>& records)
{
	for (SSavedCamera& record : records)
	{
		if (record.follow != nullptr)
		{
			record.follow->Release();
		}
	}
	// Once emptied, the list can be released again without dropping a reference twice.
	records.clear();
}

i32 LoadCameras(CObjectArchive& archive)
{
	std::vector<SSavedCamera> records;
	(void)ReadCameraRecords(archive, records);
	// Records read before an error are applied all the same.
	ApplyCameraRecords(records);
	return 1;
}
