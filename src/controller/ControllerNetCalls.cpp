/*
 * Forwards the network side's calls to the current game controller. The one adapter object keeps
 * no state and looks at GameController anew in each call, so it can be handed out before a game
 * starts and stays usable after it ends. Without a controller, notifications do nothing and
 * queries return fixed answers.
 */
#include "controller/ControllerNetCalls.h"

#include "controller/GameController.h"
#include "net/NetControllerCalls.h"

namespace
{
/** The calls go to the current game controller; without one they answer as the defaults. */
class CGameControllerNetCalls final : public CNetControllerCalls
{
public:
	i32 IsRunning() override { return GameController ? 1 : 0; }
	// -1 is also the controller's own value for no network pause, so callers need no separate
	// case.
	i32 NetworkPauser() override { return GameController ? GameController->networkPauser : -1; }
	void StartContentExchange() override
	{
		if (GameController)
		{
			GameController->StartContentExchange();
		}
	}
	void AnnounceContent() override
	{
		if (GameController)
		{
			GameController->AnnounceContent();
		}
	}
	// Passed on as received: the controller itself drops a null or empty message and a slot
	// outside the player table.
	void ApplyNetworkMessage(const u8* data, u32 length, i32 slot) override
	{
		if (GameController)
		{
			GameController->ApplyNetworkMessage(data, length, slot);
		}
	}
	i32 CheckContentRequest() override { return GameController ? GameController->CheckContentRequest() : 1; }
	void SendPendingUnitScript(const GUID& guid) override
	{
		if (GameController)
		{
			GameController->SendPendingUnitScript(guid);
		}
	}
	void ApplyContentMessage(const u8* message, u32 length, i32 sender) override
	{
		if (GameController)
		{
			GameController->ApplyContentMessage(message, length, sender);
		}
	}
	void OnContentPlayerLeft(i32 index) override
	{
		if (GameController)
		{
			GameController->OnContentPlayerLeft(index);
		}
	}
};

CGameControllerNetCalls GameControllerNetCalls;
} // namespace

CNetControllerCalls& GetControllerNetCalls()
{
	return GameControllerNetCalls;
}
