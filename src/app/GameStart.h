/** @file
 * Starting games: a custom single-player or network game from a set-up record, the map editor on an empty level,
 * and a campaign. Each start first tears a running game down to the front end, builds players, levels and the
 * controller in a fixed order (network play depends on it), then switches the game mode, which starts the game
 * thread.
 *
 * Main thread inside a frame (holding the world semaphore).
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "platform/Types.h"

class CScriptInstance;

/** Slot kinds of a set-up record: 0..15 a human player (in a network game the network player's index). */
enum ESetupSlotKind : u32
{
	eSlotComputer = 16,
	eSlotEmpty = 17,
};

/** The record from which custom and network games start; the set-up screens fill it. */
struct CGameSetup
{
	static constexpr i32 eSlots = 16;
	/** Bit of a slot word: the slot is the local player of this machine. */
	static constexpr u32 eLocalBit = 0x20;
	/** Bits of the flags word. */
	static constexpr u32 eNetworkGame = 0x80000000u;
	static constexpr u32 eLeaveOutActives = 0x40000000u;
	static constexpr u32 eResourceScaleMask = 15;

	/** Slot word i: race << 8 | local bit | kind (low 5 bits). New records have every slot empty. */
	u32 slots[eSlots];
	/** Slot data i: handed to the player's computer player; 0 for human slots. */
	i32 slotData[eSlots] = {};
	/** Slot name i (empty when none is given). */
	CCountedString names[eSlots];
	/** The game-type script instance (null: none): it becomes the level's mission script when the game starts. */
	CScriptInstance* script = nullptr;
	/** Bit 31 network game, bit 30 leave out the level's units, buildings and mines, bits 0-3 resource scale. */
	u32 flags = 15;
	/** The GUID of the level to play. */
	GUID level{};

	CGameSetup();
	/** Writes slot @p slot (0..15; others are ignored): the word, the data and a copy of @p name (null: empty). */
	void SetPlayerSlot(i32 slot, u32 kind, u32 race, i32 local, const char* name, i32 data);
	/** Writes the level, the script instance and the flags word from the resource scale and the two flags. */
	void SetLevel(const GUID& guid, CScriptInstance* scriptInstance, u32 resourceScale, i32 leaveOut, i32 network);

	[[nodiscard]] static u32 SlotKind(u32 word) { return word & 31; }
	[[nodiscard]] static u32 SlotRace(u32 word) { return (word >> 8) & 3; }
	[[nodiscard]] static bool IsLocalSlot(u32 word) { return (word & eLocalBit) != 0; }

	// Computer players' scripts.
	/** Slot AI script i: the file name (without folder and extension) of the computer player's script in
	 * Scripts\AIPlayers; empty for none. A name that cannot be loaded leaves the computer player without a script. */
	CCountedString aiScripts[eSlots];
};

/**
 * Starts the game of @p setup: to the front end and the game torn down; a player for every slot that is not empty
 * (a player whose set-up fails is left out); the level in slot 0 (units, buildings and mines left out and resources
 * scaled as the flags say) with the record's game-type script as its mission script; each player's computer player
 * gets its slot data; a game controller for the local slot's player on that level; tick rate 20 for a network game;
 * then mode 2 (network) or 1 with the game thread running, from the start tick of a game, and outside network games
 * the mission-start save. Answers 1, or 0 when the level does not start (the session stays in the front end; the
 * players stay until the next teardown). The record's game-type instance belongs to the game from the call on: the
 * level's mission object runs it, or it is destroyed when the level does not start.
 */
i32 StartGameFromSetup(const CGameSetup& setup);

/**
 * Starts a custom game on the level called @p name (its mission file "Levels\\<name>.mis"), the way the skirmish
 * screen starts it with its defaults: the first game type of the data set with its default options, and a player at
 * each of the level's start points in order, of the side that the start point fixes (RIR where it fixes none): the
 * first the local human, the others computer players running the first computer-player script; on a level without
 * start points the human as player 0 (RIR) and a computer player as player 1 (LC). Answers 1, or 0 when the name is
 * not safe, no such level exists or it does not start.
 */
i32 StartLevelGame(const char* name);
/**
 * The same game with @p computers (1..15) computer players at the first start points and no human: the game plays by
 * itself. Answers 0 also when the level has fewer start points.
 */
i32 StartComputerGame(const char* name, i32 computers);

/** The size of the editor's first level, in cells. */
constexpr i32 EditorLevelSize = 96;

/**
 * Starts the map editor on an empty level of 96 x 96 cells in slot 0 (any level loaded before is removed), in mode 3
 * from the editor's start tick with the game thread running. Answers 1, or 0 when the empty level cannot be made
 * (the session is then in the front end).
 */
i32 StartEditor();

/**
 * Loads the script of the campaign @p name ("Scripts\Campaigns\<name>.eco") through the campaign controller's
 * loader (SetCampaignHooks, app/Session.h) and plays it. A campaign whose script does not load (or when no loader is
 * installed) does not start: the session goes back to the front end and 0 is answered, so that no game ticks without a
 * script. Answers 1 when the campaign runs in mode 0.
 */
i32 StartCampaign(const char* name);

/**
 * Connects the front end to what its buttons start: campaign i (0..5) by piece i of the program's campaign-name
 * string, the map editor, the music of a side's screens and the film archive's count; a start that succeeds opens its
 * game screen. Called once at start-up.
 */
void InstallFrontEndStarts();
