/** @file
 * What the program's side of a network game asks of the game controller that runs the game: whether one runs, the
 * network pause it holds, the game messages of a turn and the content exchange (unit scripts and designs the peers
 * lack). The program installs the controller's calls at start-up (SetNetControllerCalls); until then the defaults
 * answer as with no game running and drop what they are given.
 *
 * Game thread and main thread, under the world semaphore.
 */
#pragma once

#include "platform/Types.h"

struct GUID;

class CNetControllerCalls
{
public:
	virtual ~CNetControllerCalls() = default;

	/** 1 while a game controller runs the game. */
	virtual i32 IsRunning() { return 0; }
	/** The player slot whose network pause holds the session; -1: none. */
	virtual i32 NetworkPauser() { return -1; }
	/** A network game begins: the controller starts the content exchange. */
	virtual void StartContentExchange() {}
	/** The first turn: the controller announces the content of this machine. */
	virtual void AnnounceContent() {}
	/** Game message @p data of @p length bytes from player slot @p slot, as its turn runs. */
	virtual void ApplyNetworkMessage(const u8* /*data*/, u32 /*length*/, i32 /*slot*/) {}
	/** 1 once the content exchange is complete (or no game runs). */
	virtual i32 CheckContentRequest() { return 1; }
	/** Sends the unit-script file @p guid first when the peers still lack it. */
	virtual void SendPendingUnitScript(const GUID&) {}
	/** A content-exchange message of @p sender. */
	virtual void ApplyContentMessage(const u8* /*message*/, u32 /*length*/, i32 /*sender*/) {}
	/** Player @p index left: the content exchange stops waiting for him. */
	virtual void OnContentPlayerLeft(i32 /*index*/) {}
};

/** The installed calls: the defaults while none are installed. */
[[nodiscard]] CNetControllerCalls& GetNetControllerCalls();
/** Installs @p calls (not owned; null: the defaults). */
void SetNetControllerCalls(CNetControllerCalls* calls);
