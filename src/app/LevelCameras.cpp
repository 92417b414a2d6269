// The level camera operations over the interface's views and the engine's cameras.
#include "app/LevelCameras.h"

#include "engine/view/View.h"
#include "level/LevelMap.h"

namespace
{
CLevelViews NoViews;
CLevelViews* InstalledViews = nullptr;

/** A turn of 256 steps in radians; a negative value stays negative, which keeps the camera's own. */
float Radians(i32 steps)
{
	return static_cast<float>(steps) * (3.14159265f / 128.0f);
}

/** The view an operation means: @p view, or the active one for -1; -1 when it does not exist. */
i32 ExistingView(i32 view)
{
	CLevelViews& views = GetLevelViews();
	const i32 index = view == -1 ? views.GetActiveView() : view;
	return index >= 0 && index <= 2 && views.HasView(index) ? index : -1;
}
} // namespace

CLevelViews& GetLevelViews()
{
	return InstalledViews ? *InstalledViews : NoViews;
}

void SetLevelViews(CLevelViews* views)
{
	InstalledViews = views;
}

i32 PlaceCameraOnLevel(const SLevelCameraPlace& place, i32 view)
{
	const i32 shown = ExistingView(view);
	if (shown < 0 || place.slot < 0 || place.slot >= MaxLevelSlots || !LevelTable[place.slot])
	{
		return 0;
	}
	CLevelViews& views = GetLevelViews();
	if (!views.SwitchViewToLevel(place.slot, shown, 0))
	{
		return 0;
	}
	views.ApplyViewLevel(place.tunnels ? 0 : 1, shown);
	SnapViewCameraHeight(shown);
	const float x = static_cast<float>(place.x);
	const float y = static_cast<float>(place.y);
	const float distance = static_cast<float>(place.height);
	if (place.flight)
	{
		MoveViewCamera(place.steps, x, y, distance, Radians(place.angle), Radians(place.tilt), place.increasing, shown);
	}
	else
	{
		PlacePlayerCamera(x, y, distance, Radians(place.angle), Radians(place.tilt), shown);
	}
	return 1;
}

void StoreActiveViewCamera()
{
	const i32 view = ExistingView(-1);
	if (view >= 0)
	{
		SaveViewCamera(view);
	}
}

void RestoreActiveViewCamera()
{
	const i32 view = ExistingView(-1);
	if (view >= 0)
	{
		RestoreViewCamera(view);
	}
}
