/** @file
 * The game controller's link to a running network session: its commands go into the session's turns, its pause
 * and turn settings to the session's state, its content-exchange calls to the running game's controller. Install it
 * with SetControllerLink while a network game runs (CNetGameLink does).
 */
#pragma once

#include "net/ControllerLink.h"

class CNetSession;

class CNetSessionLink : public CControllerLink
{
public:
	/** A link to @p session (not owned; it outlives the link). */
	explicit CNetSessionLink(CNetSession& session) : session(session) {}

	/** The session's state word: its client bit 0x1 and session bit 0x4 are the controller's. */
	u32 SessionFlags() override;
	/** The slot of the session's host; -1 while the host is lost or not in the table. */
	i32 HostPlayer() override;
	void QueueNetworkMessage(const u8* message, u32 length) override;
	/** 1 while the session's pause bits are set or the controller knows of a pause that no resume order ended. */
	i32 IsGamePaused() override;
	void SetNetworkPause(i32 pause) override;
	void SetNetTicksPerTurn(u32 ticks) override;
	void SetNetKeepAliveInterval(u32 ticks) override;
	/** The running controller's CheckContentRequest (1 without a controller). */
	i32 IsContentExchangeComplete() override;
	void SendPendingUnitScript(const GUID& guid) override;
	void ApplyContentMessage(const u8* message, u32 length, i32 sender) override;
	/** The player no longer holds up the content exchange. */
	void RemoveLeftPlayer(i32 index) override;
	/** The line goes to the mask's slots through the session; the echo (or the line) into the session's own queue. */
	void SendChat(const char* line, const char* echo, u16 mask) override;
	/** The session's queued lines: the other players' chat and lobby lines and this machine's echoes. */
	void TakeChatLines(std::vector<std::string>& lines) override;

private:
	CNetSession& session;
};
