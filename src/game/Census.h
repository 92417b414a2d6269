/** @file
 * The census of a game: how often each mechanic of the war happened since the game started (or was loaded). Each
 * mechanic's own code counts its event with one call of `Census`; the long-game check (`orvale --headless ...
 * --check`) prints the counts at the end. The counts follow the game state (counted at events of the game tick, in
 * its order) and are alike in two runs of one game; they are not saved: a loaded game counts from its load.
 */
#pragma once

#include "platform/Types.h"

#include <cstdio>

/** The events the census counts. The index that `Census` takes says of which kind or whose each one was. */
enum class ECensus : u8
{
	/// a projectile launched (counted when it is aimed, by the flight it takes), or one turned to a free fall or a
	/// shock wave (flights that no weapon launches); index: its flight step (CMissile::EFlightStep, CensusFlightNames)
	eProjectile,
	eAntiAirHit,     ///< a projectile that hit a flying object
	eBeamShot,       ///< a beam shot (a laser, electric or delayed-hit flight) launched
	eAmmoRefill,     ///< ammunition or mines given to a unit or a silo by a supply centre or a supply transporter
	eTowerShot,      ///< a shot of a weapon that stands on a building
	eSiloLaunch,     ///< a silo that launched its rocket
	eLaserWallLink,  ///< two laser-wall towers linked
	eAircraftDocked, ///< an aircraft that docked at its building to load or unload
	eJammerUse,      ///< a jammer's turn that jammed an enemy object around it
	eRadarUse,       ///< a radar's turn that showed its friends an object around it
	ePartExchange,   ///< a part, sub-part or shield generator bought for a unit or building (counted when paid)
	eResearch,       ///< a research project finished; index: the player number
	eBuilderWork,    ///< a builder's piece of work finished; index: the builder's job kind
	eMineLaid,       ///< a mine laid by a sapper
	eMineGoneOff,    ///< a mine that went off under a unit
	eUnitCarried,    ///< a unit set down by a transporter
	eRepair,         ///< a unit or building repaired to its full strength (or re-enabled) by a repairer
	eCapture,        ///< a unit or building converted to its captor's side
	eArtefactTaken,  ///< an artefact taken
	eTunnelMove,     ///< a unit's step into a cell of the tunnels
	eWaterMove,      ///< a unit's step into a water cell
	eWeatherEvent,   ///< a scripted weather event; index: 0 meteor rain, 1 wind, 2 calm
	eCount
};

/** The names of the projectiles' flight steps in the census report, in the order of CMissile::EFlightStep. */
inline constexpr const char* CensusFlightNames[] = {
	"falling",    "beam", "delayed-hit", "guided-to-point", "guided",    "ballistic", "immediate",
	"guided-air", "arc",  "straight",    "direct",          "free-fall", "shock-wave"};

/** Counts one event of @p what of kind @p index (0 to 31) when @p happened. */
void Census(ECensus what, i32 index = 0, bool happened = true);
/** Notes that player @p player (0 to 15) has @p units units now: the census keeps each player's largest count. */
void CensusPeakUnits(i32 player, i32 units);
/** Forgets every count: a new game starts. */
void ResetCensus();
/**
 * Writes the census, one line a count: `census NAME TOTAL`, with the count per kind after it where the census keeps
 * one (`census research-finished 5 player-0=2 player-1=3`). Projectiles have a line per flight step
 * (`census projectiles-guided 3`), the builders' works one per kind of work, the peak units the largest of the
 * players as their total.
 */
void WriteCensus(std::FILE* out);
