/** @file
 * The computer player of a level player and the production planner of a player, as the players see them: what the
 * players tell them, and the makers that the program installs at start-up.
 */
#pragma once

#include "base/RefSerializable.h"
#include "base/SharedObject.h"
#include "platform/Types.h"

class CLevelPlayer;
class CPlayer;
class CWorldObject;

/**
 * A level player's computer player: the level player ticks it and tells it of its units, buildings and build jobs.
 * Held counted by its level player (the level player is not counted back) and saved with it. Game thread only.
 */
class CComputerPlayer : public CRefSerializable
{
public:
	/** The per-tick step; 1. */
	virtual i32 Update(i32 tickFlags) = 0;
	/** Drops every listed object of a player on the level in slot @p slot (the level is going). */
	virtual void RemoveFromAILists(i32 slot) = 0;
	/** A unit joined the owner (@p factory: the factory that made it, or null). */
	virtual void OnUnitAdded(CWorldObject* unit, CWorldObject* factory) = 0;
	/** A unit left the owner. */
	virtual void OnUnitRemoved(CWorldObject* unit) = 0;
	/** A building joined the owner. */
	virtual void OnBuildingAdded(CWorldObject* building) = 0;
	/** A building left the owner. */
	virtual void OnBuildingRemoved(CWorldObject* building) = 0;
	/** @p module was added to the owner's building @p parent. */
	virtual void OnModuleAdded(CWorldObject* parent, CWorldObject* module) = 0;
	/** On sets, off clears @p bits of the features. */
	virtual void SetFeatures(u32 bits, i32 on) = 0;
	/** A builder gave back the build job at (@p x, @p y, @p level) facing @p direction; @p unit keeps it, or null. */
	virtual void RequeueBuildJob(i32 x, i32 y, i32 level, i32 direction, i32 definitionId, CWorldObject* unit) = 0;
	/** A construction order of the owner at cell (@p x, @p y) was refused at its delivery. */
	virtual void DropPendingBuild(i32 x, i32 y) = 0;
	/** The player is out of the game. */
	virtual void Eliminate() = 0;
	/** The set-up's slot data for this player. */
	virtual void SetSetupData(i32 data) = 0;
};

/**
 * A player's production planner: the player ticks it, tells it of completed research and asks it about alliance
 * offers. Held counted by its player (the player is not counted back) and saved with it. Game thread only.
 */
class CPlayerPlanner : public CSharedObject
{
public:
	/** The end of the owner's tick; 1. */
	virtual i32 Update(u32 tickFlags) = 0;
	/** Research opened new parts: the planner takes them into its designs (and a computer player chooses research). */
	virtual void RefreshBestDesigns() = 0;
	/** 1 when player @p player's alliance offer is accepted. */
	virtual i32 AcceptsAllianceFrom(i32 player) const = 0;
};

/**
 * What makes the computer player of each new level player and the production planner of each new player: installed
 * by the program at start-up (null: level players have no computer player, players no planner). A loaded game
 * replaces both by the saved ones.
 */
struct SComputerPlayerMakers
{
	/** A new computer player bound to @p owner; the caller holds its reference. */
	CComputerPlayer* (*newComputerPlayer)(CLevelPlayer* owner) = nullptr;
	/** A new planner of @p owner; the caller holds its reference. */
	CPlayerPlanner* (*newPlanner)(CPlayer* owner) = nullptr;
};

/** The installed makers. */
extern SComputerPlayerMakers ComputerPlayerMakers;
