/** @file
 * The game controller's link to a running network session: its commands go into the session's turns, its pause
 * and turn settings to the session's state. Install it with SetControllerLink while a network game runs.
 */
#pragma once

#include "controller/ControllerLink.h"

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
	void SetNetworkPause(i32 pause) override;
	void SetNetTicksPerTurn(u32 ticks) override;
	void SetNetKeepAliveInterval(u32 ticks) override;

private:
	CNetSession& session;
};
