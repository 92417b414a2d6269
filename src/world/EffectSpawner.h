/** @file
 * The effects that world objects start and the objects folder makes: the explosion where an object was destroyed
 * and the damage effect of a hit map object. The program's start-up installs the objects' makers; while an entry is
 * null, nothing is shown and nothing is created.
 */
#pragma once

#include "platform/Types.h"

class CLevelMap;
class CMapObject;
struct CPosition;

/** The makers of the effects. */
struct SEffectSpawner
{
	/**
	 * Shows what definition @p id makes where something blew up: an explosion in version @p version (-1: as @p id
	 * says) seen by @p mask, waiting @p delay ticks, at @p point with @p heading; any other object is created later on
	 * @p map. Nothing for -1.
	 */
	void (*explosion)(i32 id, i32 version, CLevelMap* map, u16 mask, const CPosition& point, u8 heading,
					  i32 delay) = nullptr;
	/**
	 * Starts the following effect @p effectId on @p object at its effect point @p pointIndex (-1: the one nearest to
	 * @p hitPosition); the effect follows a moving or flying object.
	 */
	void (*damageEffect)(CMapObject* object, i32 effectId, const CPosition& hitPosition, i32 pointIndex) = nullptr;
};

/** Set once at start-up, on the main thread. */
extern SEffectSpawner EffectSpawner;
