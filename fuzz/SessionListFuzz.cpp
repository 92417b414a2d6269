// Fuzz target: the session descriptions that hosts answer to the session list. The input is a run of records (one byte
// naming the session, one byte of length, then the name as it travels); each is reported to a session list with no
// screen, whose listed names must stay one per open session, free of control characters.

#include "frontend/SessionList.h"
#include "net/NetGameStart.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::unique_ptr<CNetworkGame> game;
	SConnectionSettings connection;
	CSessionList list(game, connection);
	size_t at = 0;
	size_t reported = 0;
	while (at + 2 <= size)
	{
		SNetSessionDesc desc;
		desc.instance[0] = data[at];
		const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
		desc.name.assign(reinterpret_cast<const char*>(data + at + 2), length);
		at += 2 + length;
		list.SessionFound(nullptr, desc);
		++reported;
	}
	const std::vector<std::string> names = list.ListedNames();
	if (names.size() > reported || names.size() > 256)
	{
		std::abort();
	}
	for (const std::string& name : names)
	{
		for (char c : name)
		{
			if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
			{
				std::abort();
			}
		}
	}
	return 0;
}
