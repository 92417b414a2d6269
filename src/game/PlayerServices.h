/** @file
 * What the players ask of the campaign: which level slots the campaign lets the player see, and the flight times
 * between its levels from the mission table. The campaign controller (src/app) installs them at start-up; without
 * it every level is active and a flight between levels takes no time.
 *
 * Called on the game thread under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

/** The campaign's side of the players. */
struct SPlayerCampaignLink
{
	/** 1 when level slot @p slot may be shown to the player (the campaign's active-levels mask). */
	i32 (*isLevelActive)(i32 slot) = nullptr;
	/** The mission-table index of the mission on level slot @p slot, or -1. */
	i32 (*levelMission)(i32 slot) = nullptr;
	/** The travel time between mission @p mission's level and level slot @p slot (word 8 + slot of its entry); -1
	 * for a mission or slot outside the table. */
	i32 (*travelTime)(i32 mission, i32 slot) = nullptr;
};

/** The installed link; its members are null until start-up installs it. */
extern SPlayerCampaignLink PlayerCampaignLink;

/** 1 when level slot @p slot is active for the players: the campaign's answer, or 1 without a campaign link (only
 * slots 0..3 exist). */
i32 IsPlayerLevelActive(i32 slot);
