// Fuzz target: what the host and the clients act on while a network game is set up. The input is split at its first
// byte: the head is a run of client requests (one byte naming the sender, one of length, then the request), each
// taken by a host with four open slots; the rest is read as a host's start record, from which a client builds its
// game on a level of four start points.

#include "app/GameStart.h"
#include "frontend/SetupTraffic.h"
#include "level/LevelDescription.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
	{
		return 0;
	}
	const size_t split = std::min<size_t>(data[0], size - 1) + 1;
	CSetupHost host;
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		host.slots.values[k] = k < 4 ? eSlotOpen : eSlotNoStartPoint;
	}
	size_t at = 1;
	while (at + 2 <= split)
	{
		const u32 sender = data[at] % 5 + 1;
		const size_t length = std::min<size_t>(data[at + 1], split - at - 2);
		SSetupRequest request;
		if (ReadSetupRequest(data + at + 2, length, request))
		{
			(void)host.Apply(sender, request);
		}
		at += 2 + length;
		// Every player holds one slot at most, and only slots that have a start point.
		for (u32 player = 1; player <= 5; ++player)
		{
			i32 held = 0;
			for (i32 k = 0; k < SetupSlots; ++k)
			{
				held += host.slots.playerIds[k] == player ? 1 : 0;
				if (k >= 4 && host.slots.values[k] != eSlotNoStartPoint)
				{
					std::abort();
				}
			}
			if (held > 1)
			{
				std::abort();
			}
		}
	}
	CLevelDescription level;
	for (i32 j = 0; j < 4; ++j)
	{
		(void)level.SetStartPoint(j, j, j);
	}
	SHostSetupRecord start;
	if (ReadHostSetupRecord(data + split, size - split, start))
	{
		SNetStartChoices choices;
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			choices.slotValues[k] = start.slots[k] % 300;
		}
		choices.playerNames = {"Host", "Ada"};
		choices.computerPlayers = {"Defender"};
		CGameSetup out;
		(void)GameSetupFromStart(choices, start, level, GUID{}, eSlotFirstHuman + 1, out);
	}
	return 0;
}
