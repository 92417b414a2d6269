// The level camera operations over the installed views.
#include "scriptapi/LevelCameras.h"

#include "level/LevelMap.h"

namespace
{
CLevelViews NoViews;
CLevelViews* InstalledViews = nullptr;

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
	views.PlaceCamera(place, shown);
	return 1;
}

void StoreActiveViewCamera()
{
	const i32 view = ExistingView(-1);
	if (view >= 0)
	{
		GetLevelViews().StoreCamera(view);
	}
}

void RestoreActiveViewCamera()
{
	const i32 view = ExistingView(-1);
	if (view >= 0)
	{
		GetLevelViews().RestoreCamera(view);
	}
}
