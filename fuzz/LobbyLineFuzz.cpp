// Fuzz target: the lines a lobby server sends. The input is cut at zero bytes, as line mode receives it, and each
// line is handled by a lobby client whose lobby screen is shown (no connection: what it would send is dropped).
// Every argument of every line is also encoded as the client encodes names, which must decode back whole.

#include "net/LobbyClient.h"
#include "net/LobbyText.h"

#include <cstdint>
#include <cstdlib>

namespace
{
class CFuzzLobbyScreens : public CLobbyFrontEnd
{
public:
	i32 CurrentScreen() override { return eScreenLobby; }
	void CloseScreen(i32) override {}
	bool NetworkGameRunning() override { return false; }
	void AddLobbyTextLine(const std::string&) override {}
	void ShowLobbyText(const char*, const std::vector<std::string>&) override {}
	void SetLobbyTitle(const std::string&) override {}
	int UpdateLobbyRow(ELobbyListKind, const std::string&, bool, bool) override { return 1; }
	void ShowLobbyMessageBox(const std::string&) override {}
	void ShowSimilarNames(bool, const std::vector<std::string>&) override {}
	void EnableLoginControls() override {}
	std::string AccountName() override { return "Fuzzer"; }
	void StoreAccountName(const std::string&) override {}
	void OpenProfile(const SLobbyProfile&) override {}
	int OpenLobbyGameSession(const std::string&, const std::string&, u32, const std::string&) override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static CSockets sockets;
	CFuzzLobbyScreens screens;
	CLobbyClient client(sockets, screens, 1);
	client.OnLobbyScreenOpened();
	const std::string input(reinterpret_cast<const char*>(data), size);
	size_t start = 0;
	while (start <= input.size())
	{
		size_t end = input.find('\0', start);
		if (end == std::string::npos)
		{
			end = input.size();
		}
		std::string line = input.substr(start, end - start);
		client.LobbyServerLine(line);
		while (!line.empty())
		{
			const std::string token = NextLobbyToken(line, false);
			if (TransformLobbyText(EncodeLobbyText(token), LobbyDecode) != token)
			{
				std::abort();
			}
		}
		start = end + 1;
	}
	return 0;
}
