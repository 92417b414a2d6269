/** @file
 * The record from which custom and network games start: per slot its occupant (a human, a computer player or none),
 * race, local mark, name, data and computer-player script, the level, the game-type script and the flags. The set-up
 * screens fill it, a network game hands the host's record to every machine, and the program starts the game from it
 * (net/GameSetupStarter.h).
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
