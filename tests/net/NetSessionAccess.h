/** @file
 * Reaches into a session for the tests and the fuzz target that set up or read its turn engine directly.
 */
#pragma once

#include "net/NetSession.h"

#include <memory>
#include <vector>

/** Reaches into a session for the tests that set up or read its turn engine directly. */
struct SNetSessionAccess
{
	CNetSession& s;
	u32& flags() { return s.flags; }
	std::vector<SNetworkPlayerEntry>& table() { return s.table; }
	std::vector<SCommandEntry>& queue() { return s.commandQueue; }
	std::vector<STurnRecord>& turns() { return s.turnList; }
	i32& currentTurn() { return s.currentTurn; }
	i32& nextDelivery() { return s.nextDelivery; }
	i32& nextSequence() { return s.nextSequence; }
	i32& turnTicksLeft() { return s.turnTicksLeft; }
	i32& sendCountdown() { return s.sendCountdown; }
	i32* slotSequence() { return s.slotSequence; }
	u16& absentMask() { return s.absentMask; }
	u32& hostPlayer() { return s.hostPlayer; }
	u32& localPlayer() { return s.localPlayer; }
	void Install(bool host) { s.InstallHandlers(host); }
	bool BuildPacket(std::vector<u8>& buffer)
	{
		return s.LocalIsClient() ? s.BuildClientPacket(buffer) : s.BuildHostPacket(buffer);
	}
	i32 LookAheadEnd(bool capped) { return s.LookAheadEnd(capped); }
	void CollectTurn() { s.CollectTurn(); }
	i32 DropLaggingPlayer(u8 slot) { return s.DropLaggingPlayer(slot); }
	void HostTickCheck() { s.HostTickCheck(); }
	u64& waitStartTime() { return s.waitStartTime; }
	i32& migrationTurn() { return s.migrationTurn; }
	i32& pauserSlot() { return s.pauserSlot; }
	bool& wakeSet() { return s.wakeSet; }
	std::vector<std::unique_ptr<STransferRecord>>& transfers() { return s.transfers; }

	/**
	 * Puts the session into a running game without peers: the local player @p local among the players 1..@p count
	 * in slots 0.., the host player 1; messages are then handed in with ReceivePacket as the layer would.
	 */
	void BeginOffline(bool host, u32 local, u32 count)
	{
		Install(host);
		localPlayer() = local;
		hostPlayer() = NetServerPlayer;
		const char* names[] = {"Host", "Ada", "Brin", "Cass"};
		for (u32 id = 1; id <= count; ++id)
		{
			table().push_back({id, id <= 4 ? names[id - 1] : "Other", 0, 0, 0});
		}
		flags() = host ? eStateHostSetup : eStateClientSetup;
		s.BeginNetworkGame();
	}
};
