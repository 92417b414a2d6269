/** @file
 * The level views' camera operations on the engine's view cameras: a view's camera placed, flown, stored and restored
 * as the level camera operations ask (scriptapi/LevelCameras.h). The interface's views build on it.
 *
 * Threading: as the level camera operations (under the world semaphore).
 */
#pragma once

#include "scriptapi/LevelCameras.h"

/** Level views whose cameras are the engine's view cameras; which views exist and what they show is left to the
 * subclass. */
class CViewLevelCameras : public CLevelViews
{
public:
	void PlaceCamera(const SLevelCameraPlace& place, i32 view) override;
	void StoreCamera(i32 view) override;
	void RestoreCamera(i32 view) override;
};
