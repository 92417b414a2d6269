/** @file
 * `CLevelSpawner`: what the level map keeps in its spawner list and ticks once per game tick.
 */
#pragma once

#include "base/SharedObject.h"
#include "platform/Types.h"

class CLevelMap;

/**
 * A timed sequence that plays on one level (the object spawner). The level map's list holds a reference to each and
 * saves them by reference with the level. Game thread only.
 */
class CLevelSpawner : public CSharedObject
{
public:
	/** One game tick on @p map. 1 keeps the spawner in the map's list, 0 drops it. */
	virtual i32 Tick(CLevelMap* map) = 0;
};
