/** @file
 * Helpers that the transporter's flights and boarding and its commands and tick share.
 */
#pragma once

#include "buildings/Building.h"
#include "game/LevelPlayer.h"

namespace TransporterInternal
{
/** The turn from the transporter's heading to that of the units on its ramp: the models keep no offset of their own,
 * so the ramp faces the way the transporter does. */
inline constexpr u8 ExitHeadingOffset = 0;

/** The transport centre of @p levelPlayer; null without one. */
inline CBuilding* TransportCentreOf(const CLevelPlayer* levelPlayer)
{
	return levelPlayer ? dynamic_cast<CBuilding*>(levelPlayer->GetTransportCenter()) : nullptr;
}
} // namespace TransporterInternal
