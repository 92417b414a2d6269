/*
 * Packs each player slot and the game options into single words, which the masks in the header
 * take apart again.
 */
#include "net/GameSetup.h"

CGameSetup::CGameSetup()
{
	for (i32 i = 0; i < eSlots; ++i)
	{
		// Race 1 with kind 17, so the word is 0x111.
		slots[i] = 1u << 8 | eSlotEmpty;
	}
}

void CGameSetup::SetPlayerSlot(i32 slot, u32 kind, u32 race, i32 local, const char* name, i32 data)
{
	if (slot < 0 || slot >= eSlots)
	{
		return;
	}
	// Race 2, local, kind 3 gives 0x223.
	slots[slot] = race << 8 | (local ? eLocalBit : 0) | (kind & 31);
	slotData[slot] = data;
	names[slot] = name ? name : "";
}

void CGameSetup::SetLevel(const GUID& guid, CScriptInstance* scriptInstance, u32 resourceScale, i32 leaveOut,
						  i32 network)
{
	level = guid;
	script = scriptInstance;
	flags = (network ? eNetworkGame : 0) | (leaveOut ? eLeaveOutActives : 0) | resourceScale;
}
