// Fuzz target: packets handed to a running game's session as the network layer hands them, to a client (from the
// host or from another player) and to a host (from a client of its table or a stranger). The first byte picks the
// receiver and the sender; the rest is the packet. Each input starts from a fresh game on a context of its own.

#include "NetSessionAccess.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
class CFuzzGame : public CNetGameSide
{
public:
	CNetSession* session = nullptr;
	void ApplyNetworkMessage(const u8*, u32, i32) override {}
	void IssuePlayerLeft(i32 slot) override
	{
		const u8 message[12] = {9, 0, 0, 0, 12, 0, 0, 0, static_cast<u8>(slot), 0, 0, 0};
		session->QueueNetworkMessage(message, 12);
	}
	void AdjustGameSpeed(i32, i32) override {}
	u32 TickRate() override { return 20; }
	void SetGameRunning(bool run) override { running = run; }
	bool IsGameRunning() override { return running; }
	u64 Now() override { return now += 500000; }
	std::string WaitingForPlayerLine(i32) override { return "waiting"; }
	void TransferEnded(u32, i32) override {}
	bool running = true;
	u64 now = 0;
};

std::unique_ptr<CNetContext> MakeContext()
{
	SNetConfig config;
	config.bindAddress = "127.0.0.1";
	return CNetContext::Create(config);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1 || size > 1 << 16)
	{
		return 0;
	}
	static std::unique_ptr<CNetContext> context = MakeContext();
	if (!context)
	{
		return 0;
	}
	const bool host = (data[0] & 1) != 0;
	const u32 sender = 1 + ((data[0] >> 1) & 7);
	CFuzzGame game;
	CNetSession session(*context, game);
	game.session = &session;
	SNetSessionAccess{session}.BeginOffline(host, host ? 1 : 2, 4);
	session.ReceivePacket(data + 1, static_cast<u32>(size - 1), sender);
	// The turn engine goes on over what it took.
	for (int tick = 0; tick < 6; ++tick)
	{
		session.NetworkTick();
	}
	return 0;
}
