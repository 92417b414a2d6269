/** @file
 * The level camera operations: what scripts ask of the game views (show a loaded level in a view and place or fly its
 * camera there, keep and restore the active view's camera). The script side owns the operations; the interface, which
 * owns the views and their cameras, installs its side (SetLevelViews; the engine's cameras move through
 * engine/view/ViewLevelCameras.h). Without one (a headless game, a server, a test) there is no view and every
 * operation does nothing.
 *
 * Positions are in cells of the shared cell grid, the height is the camera's distance, angle and tilt are in 1/256
 * of a full turn; a negative value keeps the camera's current one.
 *
 * Threading: the game thread inside a tick (script host functions) or the main thread inside a frame; both hold the
 * world semaphore.
 */
#pragma once

#include "platform/Types.h"

class CLevelMap;

/** Where a camera placement goes, and whether it jumps or flies. */
struct SLevelCameraPlace
{
	i32 x = -1;
	i32 y = -1;
	i32 height = -1;
	i32 angle = -1;
	i32 tilt = -1;
	/** Non-zero: the tunnel level, else the surface. */
	i32 tunnels = 0;
	/** Level slot 0..3. */
	i32 slot = -1;
	/** Non-zero: the camera flies there over @p steps frames (no steps: it stays); 0: it jumps there. */
	i32 flight = 0;
	i32 steps = 0;
	/** A flight turns towards increasing angles when non-zero. */
	i32 increasing = 0;
};

/** The interface's side of the level cameras: its three views (0 main, 1 and 2 extra). */
class CLevelViews
{
public:
	virtual ~CLevelViews() = default;

	/** The index 0..2 of the active view when that view exists, else -1. */
	virtual i32 GetActiveView() { return -1; }
	/** 1 when view @p view (0..2) exists. */
	virtual i32 HasView(i32 view)
	{
		(void)view;
		return 0;
	}
	/**
	 * Shows the level of level slot @p slot in view @p view (force 0: a view that shows it already is left alone).
	 * 0 when the local player may not see that level or the slot holds none, else 1.
	 */
	virtual i32 SwitchViewToLevel(i32 slot, i32 view, i32 force)
	{
		(void)slot;
		(void)view;
		(void)force;
		return 0;
	}
	/** Puts view @p view's camera on the surface (1) or into the tunnels (0). */
	virtual void ApplyViewLevel(i32 surface, i32 view)
	{
		(void)surface;
		(void)view;
	}
	/** @p level entered the level table: the views get a camera on it. */
	virtual void AddLevel(CLevelMap* level) { (void)level; }
	/** @p level is leaving the level table (still listed): the views drop their cameras on it, and a view that shows
	 * it moves to another level the local player may see, or goes. */
	virtual void RemoveLevel(CLevelMap* level) { (void)level; }
	/** Places view @p view's camera as @p place says (its height snapped to the ground): it jumps there, or flies
	 * there over place.steps frames. */
	virtual void PlaceCamera(const SLevelCameraPlace& place, i32 view)
	{
		(void)place;
		(void)view;
	}
	/** Copies view @p view's camera to its stored copy. */
	virtual void StoreCamera(i32 view) { (void)view; }
	/** Copies view @p view's stored camera back. */
	virtual void RestoreCamera(i32 view) { (void)view; }
};

/** The installed views, or the base class's when none is installed. */
CLevelViews& GetLevelViews();
/** Installs @p views (not owned; null: none). */
void SetLevelViews(CLevelViews* views);

/**
 * Shows the level of @p place's slot in view @p view (-1: the active view) and places its camera there, or starts
 * its flight there; the camera counts as placed by script (its height snaps to the ground). Nothing unless the slot
 * holds a level the local player may see and the view exists (views other than -1..2 never do). 1 when the view
 * shows the level and its camera was placed or set moving, else 0.
 */
i32 PlaceCameraOnLevel(const SLevelCameraPlace& place, i32 view = -1);
/** Copies the active view's camera to its stored copy; nothing without an active view. */
void StoreActiveViewCamera();
/** Copies the active view's stored camera back; nothing without an active view. */
void RestoreActiveViewCamera();
