/** @file
 * The controller link's base operations (the program's own, outside a network session) and the installed link.
 */
#include "net/ControllerLink.h"

#include "base/GameClock.h"
#include "base/GameTick.h"
#include "net/GameSpeed.h"
#include "net/NetworkFlags.h"

namespace
{
/** The speed keys of StepGameSpeed (the speed orders' kinds). */
enum : i32
{
	eSpeedKeyUp = 155,
	eSpeedKeyDown = 156,
};

NetworkMessageSender MessageSender = nullptr;
CControllerLink BaseLink;
// The link is borrowed: its owner must install null or another link before destroying it, or
// GetControllerLink would hand out a dangling reference.
CControllerLink* InstalledLink = nullptr;
} // namespace

u32 CControllerLink::SessionFlags()
{
	u32 flags = NetworkFlags & eNetworkGameRunning ? eSessionRunning : 0u;
	// The state is compared whole under its mask, so another state that merely shares bits with
	// eSessionClientGame does not count as a client.
	if ((NetworkFlags & eSessionStateMask) == eSessionClientGame)
	{
		flags |= eSessionClient;
	}
	return flags;
}

i32 CControllerLink::HostPlayer()
{
	return -1;
}

void CControllerLink::QueueNetworkMessage(const u8* message, u32 length)
{
	if (MessageSender)
	{
		MessageSender(message, length);
	}
}

i32 CControllerLink::IsGamePaused()
{
	// The :: is needed: without it the call would find this member and recurse without end.
	return ::IsGamePaused();
}

void CControllerLink::PauseGame(i32 pause)
{
	(void)PauseGameThread(pause);
}

void CControllerLink::SetNetworkPause(i32 pause)
{
	(void)PauseGameThread(pause);
}

u32 CControllerLink::GetTickRate()
{
	return ::GetTickRate();
}

u32 CControllerLink::StepGameSpeed(i32 key, i32 everyMachine)
{
	// Any key other than 155 and 156 resets the speed, so 157 needs no test. everyMachine selects
	// the variants ending in Now.
	const i32 rate = key == eSpeedKeyUp     ? (everyMachine ? SpeedUpGameNow() : SpeedUpGame())
					 : key == eSpeedKeyDown ? (everyMachine ? SlowDownGameNow() : SlowDownGame())
											: (everyMachine ? ResetGameSpeedNow() : ResetGameSpeed());
	return static_cast<u32>(rate);
}

void CControllerLink::SetNetTicksPerTurn(u32) {}

void CControllerLink::SetNetKeepAliveInterval(u32) {}

void CControllerLink::RemoveLeftPlayer(i32) {}

i32 CControllerLink::IsContentExchangeComplete()
{
	// Nothing is exchanged without a session, so callers that wait for completion go ahead at
	// once.
	return 1;
}

void CControllerLink::SendPendingUnitScript(const GUID&) {}

void CControllerLink::ApplyContentMessage(const u8*, u32, i32) {}

void CControllerLink::SendChat(const char*, const char*, u16) {}

void CControllerLink::TakeChatLines(std::vector<std::string>& lines)
{
	// A reused vector would otherwise show its old lines again.
	lines.clear();
}

CControllerLink& GetControllerLink()
{
	return InstalledLink ? *InstalledLink : BaseLink;
}

void SetControllerLink(CControllerLink* link)
{
	InstalledLink = link;
}

void SetNetworkMessageSender(NetworkMessageSender sender)
{
	MessageSender = sender;
}
