// Sessions over a serial cable: two contexts on the two ends of a line that garbles bytes now and then; the session
// is found and joined across it, and guaranteed messages and chat arrive whole and in order.
#include "platform/Net.h"
#include "platform/SerialLink.h"

#include <chrono>
#include <cstring>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
/** A cable between two serial ends that damages one byte in @p every on its way, from a seeded generator. */
class CNoisyCable
{
public:
	// Keeps the two descriptors without owning them, so the links they come from must outlive the
	// cable. The value of every is a divisor and must not be zero.
	CNoisyCable(int a, int b, u32 every) : left(a), right(b), every(every) {}
	/** Moves what each end wrote to the other. */
	void Pump()
	{
		Move(left, right);
		Move(right, left);
	}
	u32 damaged = 0;

private:
	void Move(int from, int to)
	{
		u8 bytes[4096];
		// No bytes, end of file and an error are treated alike: there is nothing to carry in this
		// pass.
		const ssize_t n = read(from, bytes, sizeof bytes);
		if (n <= 0)
		{
			return;
		}
		for (ssize_t i = 0; i < n; ++i)
		{
			// Both directions draw from this one generator, so which bytes are hit depends on the
			// order of the traffic. The shift skips the low bits, which repeat after short periods
			// in such a generator.
			seed = seed * 1103515245u + 12345u;
			if ((seed >> 8) % every == 0)
			{
				// The mask is not zero, so the byte is sure to change: 0x00 becomes 0x5A, for
				// example.
				bytes[i] ^= 0x5A;
				++damaged;
			}
		}
		ssize_t written = 0;
		while (written < n)
		{
			// A write may take just part of the bytes; the loop sends the rest, so the cable flips
			// bytes but does not drop them.
			const ssize_t w = write(to, bytes + written, static_cast<size_t>(n - written));
			if (w > 0)
			{
				written += w;
			}
		}
	}
	int left;
	int right;
	u32 every;
	u32 seed = 7;
};

std::vector<u8> Message(u32 number)
{
	// Sizes run from 1500 to 2399 bytes: message 0 has 1500, message 59 has 1500 + 2183 % 900 =
	// 1883.
	std::vector<u8> bytes(1500 + number * 37 % 900);
	for (size_t i = 0; i < bytes.size(); ++i)
	{
		bytes[i] = static_cast<u8>(number * 31 + i);
	}
	return bytes;
}
} // namespace

TEST(NetSerialLink, ASessionCrossesANoisyCableWhole)
{
	SSerialSettings line;
	line.baudRate = 115200;
	std::unique_ptr<CSerialLink> hostEnd, cableLeft, cableRight, playerEnd;
	// Two linked pairs make the line: the host talks to cableLeft, the player to cableRight, and
	// CNoisyCable carries bytes between the two middle ends.
	ASSERT_TRUE(CSerialLink::OpenPair(line, hostEnd, cableLeft));
	ASSERT_TRUE(CSerialLink::OpenPair(line, cableRight, playerEnd));
	CNoisyCable cable(cableLeft->Descriptor(), cableRight->Descriptor(), 20000);

	SNetConfig config;
	config.timeoutMs = 20000;
	// The literal has exactly 16 letters, so its terminator is left out.
	std::memcpy(config.application, "OrvaleSerialTest", 16);
	std::unique_ptr<CNetContext> host = CNetContext::CreateOnSerialLink(config, std::move(hostEnd));
	std::unique_ptr<CNetContext> player = CNetContext::CreateOnSerialLink(config, std::move(playerEnd));
	ASSERT_TRUE(host && player);
	EXPECT_NE(player->LinkPort(), 0u);
	EXPECT_EQ(CNetContext::CreateOnSerialLink(config, nullptr), nullptr);

	// One thread drives both contexts, pumping the cable before each is served. The condition is
	// evaluated once more for the return value, so it must still hold when asked again.
	const auto pumpUntil = [&](const auto& done)
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (!done() && std::chrono::steady_clock::now() < end)
		{
			cable.Pump();
			host->Service(1);
			cable.Pump();
			player->Service(1);
		}
		return done();
	};

	SNetSessionDesc desc;
	desc.name = "Cable game";
	desc.maxPlayers = 2;
	ASSERT_EQ(host->Host(desc, "wire", "Host"), eNetOk);
	std::vector<SNetSessionDesc> found;
	ASSERT_TRUE(pumpUntil(
		[&]
		{
			found = player->EnumSessions("127.0.0.1", player->LinkPort());
			return !found.empty();
		}));
	EXPECT_EQ(found[0].name, "Cable game");
	ENetResult joined = eNetConnecting;
	ASSERT_TRUE(pumpUntil(
		[&]
		{
			joined = player->Join("127.0.0.1", player->LinkPort(), found[0].instance, "wire", "Player");
			return joined != eNetConnecting;
		}));
	ASSERT_EQ(joined, eNetOk);
	ASSERT_TRUE(pumpUntil([&] { return host->Players().size() == 2 && player->Players().size() == 2; }));

	// Both ways at once, then a chat line behind them.
	constexpr u32 Count = 60;
	const u32 playerId = player->LocalPlayer();
	for (u32 n = 0; n < Count; ++n)
	{
		const std::vector<u8> up = Message(n);
		// The offset of 1000 gives the two directions different contents, so a message that ended
		// up on the wrong side would not match.
		const std::vector<u8> down = Message(n + 1000);
		ASSERT_NE(player->Send(NetServerPlayer, up.data(), static_cast<u32>(up.size()), NetGuaranteed), 0u);
		ASSERT_NE(host->Send(playerId, down.data(), static_cast<u32>(down.size()), NetGuaranteed), 0u);
	}
	ASSERT_EQ(player->SendChat(NetAllPlayers, "over the wire"), eNetOk);
	std::vector<std::vector<u8>> atHost, atPlayer;
	std::string chat;
	ASSERT_TRUE(pumpUntil(
		[&]
		{
			SNetMessage message;
			while (host->Receive(message))
			{
				if (message.system == eNetSysChat)
				{
					chat = message.text;
				}
				else if (message.system == eNetSysNone)
				{
					EXPECT_EQ(message.from, playerId);
					atHost.push_back(message.data);
				}
			}
			while (player->Receive(message))
			{
				if (message.system == eNetSysNone)
				{
					atPlayer.push_back(message.data);
				}
			}
			return atHost.size() == Count && atPlayer.size() == Count && !chat.empty();
		}));
	for (u32 n = 0; n < Count; ++n)
	{
		// The index is the sending order, so a swapped, doubled or lost message fails here.
		EXPECT_EQ(atHost[n], Message(n)) << n;
		EXPECT_EQ(atPlayer[n], Message(n + 1000)) << n;
	}
	EXPECT_EQ(chat, "over the wire");
	// At least 2 * 60 * 1500 = 180,000 bytes cross the cable, so about nine hits or more are
	// expected at one in 20,000.
	EXPECT_GT(cable.damaged, 0u) << "the line did garble bytes";
	EXPECT_TRUE(host->LinkGood() && player->LinkGood());
}
