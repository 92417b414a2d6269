#include "engine/view/ViewLevelCameras.h"

#include "engine/view/View.h"

namespace
{
/** A turn of 256 steps in radians; a negative value stays negative, which keeps the camera's own. */
float Radians(i32 steps)
{
	return static_cast<float>(steps) * (3.14159265f / 128.0f);
}
} // namespace

void CViewLevelCameras::PlaceCamera(const SLevelCameraPlace& place, i32 view)
{
	// A camera placed by script has its height snapped to the ground.
	SnapViewCameraHeight(view);
	const float x = static_cast<float>(place.x);
	const float y = static_cast<float>(place.y);
	const float distance = static_cast<float>(place.height);
	if (place.flight)
	{
		MoveViewCamera(place.steps, x, y, distance, Radians(place.angle), Radians(place.tilt), place.increasing, view);
	}
	else
	{
		PlacePlayerCamera(x, y, distance, Radians(place.angle), Radians(place.tilt), view);
	}
}

void CViewLevelCameras::StoreCamera(i32 view)
{
	SaveViewCamera(view);
}

void CViewLevelCameras::RestoreCamera(i32 view)
{
	RestoreViewCamera(view);
}
