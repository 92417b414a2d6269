/** @file
 * The game views: `CInterfaceView` (main view 0, extra views 1 and 2) with one `CViewCamera` per loaded level, so that
 * a view switched to another level and back looks where it looked before. A `CViewCamera` owns one record of the
 * engine's camera array; records stay dense, so deleting one renumbers the others in every view.
 *
 * Main thread, or the game thread inside the tick's hold of the world semaphore.
 */
#pragma once

#include "base/RefCounted.h"
#include "gui/Window.h"
#include "platform/Types.h"

class CLevelMap;

/** One record of the engine's camera array, counted. */
class CViewCamera : public CRefCounted
{
public:
	CViewCamera() = default;
	/** Renumbers the other cameras of every view, drops the record (the ones behind move down). */
	~CViewCamera() override;
	/** Takes the next free record and places it at the centre of @p level, on the surface. */
	void Init(CLevelMap* level, i32 slot);

	i32 cameraIndex = -1;
};

/** One game view. */
class CInterfaceView
{
public:
	static constexpr i32 eSlots = 4;

	/** Stores the entries (a reference to each), binds the renderer's view @p index and switches it on or off. */
	CInterfaceView(i32 index, CViewCamera* const entries[eSlots], i32 slot, i32 enabled, i32 select);
	/** Releases the four entries, the last first. */
	virtual ~CInterfaceView();
	CInterfaceView(const CInterfaceView&) = delete;
	CInterfaceView& operator=(const CInterfaceView&) = delete;

	/**
	 * Stores @p entry in @p slot (-1: the slot of the level its camera looks at; without an entry nothing happens
	 * then), re-initialised in place; @p select makes the slot current. A null entry clears the slot. 1, or 0 when
	 * nothing was done.
	 */
	i32 SetLevelEntry(CViewCamera* entry, i32 select, i32 slot);
	/** A camera record was removed: entries behind @p removed move down by one. */
	void RenumberCameras(i32 removed);
	/** Binds the renderer's view to the rectangle and the current camera. */
	void Bind();
	void SetEnabled(i32 on);
	/** The current entry's camera index, or -1. */
	i32 CurrentCamera() const;

	i32 index = 0;
	CRect rect;
	i32 enabled = 0;
	i32 currentSlot = 0;
	CViewCamera* entries[eSlots] = {};
};
