// The alliance dialog in the running game: F5 opens it on the sample level's two-player game, and its three lists
// show the other player, its side and its status, drawn in the player's colour. The rows were once there but drawn
// with no look (the interface had looks for two row styles only), so the lists looked empty.
#include "PlayHarness.h"

#include <algorithm>
#include <sstream>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
/** The alliance dialog's lists: players, sides, statuses. */
constexpr i32 AlliancePlayersList = 1302;
constexpr i32 AllianceSidesList = 1307;
constexpr i32 AllianceStatusList = 1129;

/** The rows that "Query.Windows" prints for list @p id, in order. */
std::vector<std::string> ListRows(const std::string& windows, i32 id)
{
	std::vector<std::string> rows;
	std::istringstream lines(windows);
	const std::string head = "item " + std::to_string(id) + " ";
	for (std::string line; std::getline(lines, line);)
	{
		if (line.rfind(head, 0) == 0)
		{
			const size_t text = line.find(' ', head.size());
			rows.push_back(text == std::string::npos ? "" : line.substr(text + 1));
		}
	}
	return rows;
}

TEST(AllianceScenario, F5ListsTheOtherPlayerWithItsSideAndStatus)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings =
		PlayProgram(EPlayDriver::eOpenGL, {"--level", "Sample"},
					[&](CTestPlayer& player)
					{
						if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
						{
							player.Fail("no game: " + player.Query("Query.Screen"));
							return;
						}
						(void)player.WaitFrames(5);
						player.PressKey(SDL_SCANCODE_F5);
						if (!player.WaitFor([&] { return player.Control(AlliancePlayersList).window >= 0; }, 10))
						{
							player.Fail("F5 did not open the alliance dialog:\n" + player.Query("Query.Windows"));
							return;
						}
						const std::string windows = player.Query("Query.Windows");
						const std::vector<std::string> players = ListRows(windows, AlliancePlayersList);
						const std::vector<std::string> sides = ListRows(windows, AllianceSidesList);
						const std::vector<std::string> statuses = ListRows(windows, AllianceStatusList);
						if (players.size() != 1 || sides.size() != 1 || statuses.size() != 1)
						{
							player.Fail("the lists do not show the one other player:\n" + windows);
							return;
						}
						for (const std::string& text : {players[0], sides[0], statuses[0]})
						{
							if (text.empty() || text.rfind("translate", 0) == 0)
							{
								player.Fail("a row shows \"" + text + "\":\n" + windows);
							}
						}
						// The rows are drawn: the text of each list's first row stands out of the list's dark ground.
						(void)player.WaitFrames(3);
						SScreen screen;
						if (!ReadVirtualScreen(screen))
						{
							player.Fail("no picture of the screen");
							return;
						}
						for (const i32 id : {AlliancePlayersList, AllianceSidesList, AllianceStatusList})
						{
							const SShownControl list = player.Control(id);
							i32 ink = 0;
							for (i32 y = list.top + 4; y < std::min(list.top + 24, list.bottom - 4); ++y)
							{
								for (i32 x = list.left + 4; x < list.right - 24; ++x)
								{
									const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
									ink += std::max({p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF}) > 140 ? 1 : 0;
								}
							}
							if (ink < 20)
							{
								player.Fail("list " + std::to_string(id) + " draws no text in its first row");
							}
						}
					});
	EXPECT_EQ(findings, "");
}
} // namespace
