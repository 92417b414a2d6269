/** @file
 * What the game controller asks of the session and of the network layer when it issues and applies orders: whether
 * a network session runs and who hosts it, sending a game message, the pause and the game speed, the network's turn
 * settings and a player who left.
 *
 * The base class's operations go to the game thread's pause, the tick rate and the network flags word, and send
 * through the message sender that the network layer installs (SetNetworkMessageSender). The network layer may
 * install a link of its own (SetControllerLink) for its turn settings; a controller may be given one of its own
 * (several machines of one session in one process). Called under the world semaphore.
 */
#pragma once

#include "base/Guid.h"
#include "platform/Types.h"

#include <string>
#include <vector>

/** Bits of the session flags word. */
enum : u32
{
	eSessionClient = 0x01,  ///< this machine is a client of the session
	eSessionRunning = 0x04, ///< a network session runs
};

/** The link's operations; the defaults serve the program. */
class CControllerLink
{
public:
	virtual ~CControllerLink() = default;

	/** The session flags word (eSession...): the network flags word. */
	virtual u32 SessionFlags();
	/** The player index of the session's host; -1 when none is known (then no host command is obeyed). */
	virtual i32 HostPlayer();
	/** Hands a game message to the network, which copies it; it comes back to every machine with its turn. */
	virtual void QueueNetworkMessage(const u8* message, u32 length);

	/** 1 while the game stands still. */
	virtual i32 IsGamePaused();
	/** Pauses (1) or resumes (0) a game outside a network session. */
	virtual void PauseGame(i32 pause);
	/** Pauses (1) or resumes (0) the network session. */
	virtual void SetNetworkPause(i32 pause);
	/** The game's tick rate (ticks a second). */
	virtual u32 GetTickRate();
	/** Steps the game speed by speed key @p key (155 faster, 156 slower, 157 the default rate): with @p everyMachine
	 * 0 as the local player's own change, which a network game ignores; with 1 as a speed order that every machine
	 * of a session runs. Returns the rate after the step. The base class goes to the interface's game speed. */
	virtual u32 StepGameSpeed(i32 key, i32 everyMachine);
	/** The network's ticks per turn and keep-alive interval. */
	virtual void SetNetTicksPerTurn(u32 ticks);
	virtual void SetNetKeepAliveInterval(u32 ticks);
	/** Removes player @p index, who left the session, and all that is his. */
	virtual void RemoveLeftPlayer(i32 index);

	/** 1 once the content exchange of a network game is complete: unit scripts and designs may be sent. */
	virtual i32 IsContentExchangeComplete();
	/** Sends the unit-script file @p guid first when the peers still lack it (the content exchange's list). */
	virtual void SendPendingUnitScript(const GUID& guid);
	/** A content-exchange message (types 3..6) of @p sender. */
	virtual void ApplyContentMessage(const u8* message, u32 length, i32 sender);
	/** Sends the chat text @p line to the player slots of @p mask (0xFFFF: everybody); @p echo (or the line when
	 * null) is what this machine's own list shows of it, through TakeChatLines. The base has no session and drops
	 * both. */
	virtual void SendChat(const char* line, const char* echo, u16 mask);
	/** Moves the chat and lobby lines queued since the last call into @p lines (emptied first); the base has none. */
	virtual void TakeChatLines(std::vector<std::string>& lines);
};

/** The installed link, or the base class's when none is installed. */
CControllerLink& GetControllerLink();
/** Installs @p link (not owned; null: the base class's). */
void SetControllerLink(CControllerLink* link);

/** The network layer's sender of game messages; null drops them. */
typedef void (*NetworkMessageSender)(const u8* message, u32 length);
void SetNetworkMessageSender(NetworkMessageSender sender);
