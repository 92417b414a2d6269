/** @file
 * `CGameController` (class id 0x104): the object that runs a game in progress.
 */
#pragma once

#include "base/ObjectArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/WorldObject.h"

class CLevelPlayer;

/**
 * The object that runs a game in progress. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CGameController : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x104). */
	static CClassRegistration classRegistration;

	CGameController() = default;

	/** 0x104. */
	u32 GetTypeId() const override { return 0x104; }

	/** Removes @p object from the current selection of its level and refreshes the selection panel; nothing when no
	 * game controller exists (controller/ControllerSelection.cpp). */
	static void DropFromSelection(CWorldObject* object);

	/** The local player on the level in view, or null when there is none (the terrain then draws nothing). */
	CLevelPlayer* GetLocalPlayer() const { return localPlayer; }

	CObjectArray<CWorldObject> selection; ///< the selected objects (counted)
	CLevelPlayer* localPlayer = nullptr;  ///< see GetLocalPlayer; not owned
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;
