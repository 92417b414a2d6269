// Fuzz target: the lobby hand-shake frames a server or a client sends. The input is cut into frames as a connection
// receives it; each frame is read as every kind of hand-shake message, and a message that reads is written again,
// which must read back to the same fields.

#include "net/LobbyFrame.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void CheckFrame(const std::vector<u8>& frame)
{
	const u8* bytes = frame.data();
	const u32 size = static_cast<u32>(frame.size());
	SLobbyHelloReply hello;
	if (ParseLobbyHelloReply(bytes, size, hello))
	{
		const std::vector<u8> again = BuildLobbyHelloReply(hello);
		SLobbyHelloReply back;
		if (!again.empty() && (!ParseLobbyHelloReply(again.data(), static_cast<u32>(again.size()), back) ||
							   back.status != hello.status || back.address != hello.address || back.text != hello.text))
		{
			std::abort();
		}
	}
	SLobbyLoginReply login;
	if (ParseLobbyLoginReply(bytes, size, login))
	{
		const std::vector<u8> again = BuildLobbyLoginReply(login);
		SLobbyLoginReply back;
		if (!again.empty() && (!ParseLobbyLoginReply(again.data(), static_cast<u32>(again.size()), back) ||
							   back.status != login.status || back.similar != login.similar))
		{
			std::abort();
		}
	}
	SLobbyLogin request;
	(void)ParseLobbyLogin(bytes, size, request);
	u8 guid[16];
	(void)ParseLobbyHello(bytes, size, guid);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	CLobbyFrameReader reader;
	size_t at = 0;
	while (at < size)
	{
		u32 used = 0;
		const CLobbyFrameReader::EResult result = reader.Add(data + at, static_cast<u32>(size - at), used);
		at += used;
		if (result == CLobbyFrameReader::eBadLength)
		{
			break;
		}
		if (result == CLobbyFrameReader::eFrame)
		{
			CheckFrame(reader.Frame());
			reader.Reset();
		}
		if (used == 0)
		{
			break;
		}
	}
	return 0;
}
