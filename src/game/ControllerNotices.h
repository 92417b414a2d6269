/** @file
 * What a level player that holds a game controller (the local view's) tells it beyond the notices of the level
 * player listener: a battle of its objects, for the music; a film to play, for the deliveries; a unit that joined
 * or left a selected platoon, for the panels. Every level player that goes tells the current controller, which may
 * hold it as its local player. The program installs ControllerNotices at start-up; until then nobody hears them.
 *
 * Game thread, under the world semaphore.
 */
#pragma once

class CLevelPlayer;
class CWorldObject;

/** Null members: not installed. Each but levelPlayerGone is called only for a level player that holds a game
 * controller. */
struct SControllerNotices
{
	/** A battle of @p levelPlayer's objects. */
	void (*battle)(CLevelPlayer* levelPlayer);
	/** Plays the film @p name in @p levelPlayer's view. */
	void (*video)(CLevelPlayer* levelPlayer, const char* name);
	/** @p unit joined or left a selected platoon of @p levelPlayer. */
	void (*platoonMemberChanged)(CLevelPlayer* levelPlayer, CWorldObject* unit);
	/** @p levelPlayer is being deleted: the current game controller forgets it. */
	void (*levelPlayerGone)(CLevelPlayer* levelPlayer);
};

extern SControllerNotices ControllerNotices;
