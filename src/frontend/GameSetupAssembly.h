/** @file
 * From the choices of a set-up screen to the record a game starts from (`CGameSetup`): each slot's occupant placed
 * on a start position, optionally shuffled, the random race choices drawn, and the computer players given their
 * scripts. The draws come from the game's one random generator, so that a start record sent to the clients is the
 * only thing that must travel.
 *
 * Threading: main thread, under the world semaphore.
 */
#pragma once

#include "frontend/SetupRecords.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CDialog;
class CLevelDescription;
struct CGameSetup;
struct GUID;

/** Races: 1 `RIR`, 2 `ED`, 3 `LC`. */
enum ESetupRace : i32
{
	eRaceRIR = 1,
	eRaceED = 2,
	eRaceLC = 3,
};

/** The race of race-combo row @p row (0 random, 1-3 a race, 4-6 one of two), drawing from the game generator. */
i32 DrawSetupRace(i32 row);

/** The order of the start points in use: entry m is the slot whose occupant starts at the m-th of the @p startPoints
 * points; identity, or shuffled by ten swaps from the game generator when @p shuffle is set. */
void OrderSetupStartPoints(i32 (&order)[SetupSlots], i32 startPoints, bool shuffle);

/** What a screen hands to the assembly. */
struct SSetupChoices
{
	/** Slot values (network: ESetupSlotValue; skirmish: the slot combo's row, 0 open). */
	i32 slotValues[SetupSlots] = {};
	/** The race combos' rows (-1 none). */
	i32 raceRows[SetupSlots] = {};
	/** The text of each slot combo (the human's name). */
	std::string slotNames[SetupSlots];
	/** Computer-player scripts by base name, in list order. */
	std::vector<std::string> computerPlayers;
	/** The slot value of this machine's human in a network game (256 + table index); 0 in a skirmish. */
	i32 localSlotValue = 0;
	i32 network = 0;
	/** Shuffle the occupants over the start positions. */
	i32 randomPositions = 0;
	/** The game type's answers to its events 9 (races free) and 8 (mode bits 0 instead of 15). */
	i32 racesFree = 0;
	i32 modeEvent = 0;
};

/**
 * Fills @p out for the level @p levelId described by @p level, and @p races with the race of each slot (0 where
 * no start point is used). Position j of the record is start point j; the 16th start point never gets an occupant.
 */
void AssembleGameSetup(const SSetupChoices& choices, const CLevelDescription& level, const GUID& levelId,
					   CGameSetup& out, i32 races[SetupSlots]);

/**
 * `BuildGameSetup`: the choices of @p dialog (with @p levelFromList the level selected in its list, else
 * @p levelId) into @p out; the race combos then show the drawn races. With @p levelFromList the game generator is
 * seeded from the clock first. 1, or 0 when the level cannot be determined (nothing is written).
 */
[[nodiscard]] i32 BuildGameSetup(CDialog* dialog, i32 localSlotValue, i32 network, i32 levelFromList, CGameSetup& out,
								 const GUID& levelId);
