// The research dialog in the running game: F2 opens it on the sample level, its money text shows the money that
// research can draw on, a click on an entry's picture starts that research and the entry shows its status and
// progress, and the turning preview models stay inside their pictures.
#include "PlayHarness.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
/** The research dialog's money text, the first entry's frame and picture, and its status text. */
constexpr i32 ResearchMoneyText = 24600;
constexpr i32 EntryFrame = 25600;
constexpr i32 EntryPicture = 25728;
constexpr i32 EntryStatus = 26240;
constexpr i32 EntrySlots = 16;
/** The band along a picture's edge that its turning model leaves alone. */
constexpr i32 EdgeBand = 3;

bool ResearchControlShown(CTestPlayer& player, i32 id)
{
	return player.Control(id).window >= 0;
}

TEST(ResearchScenario, F2ShowsTheResearchMoneyAClickStartsAResearchAndModelsStayInTheirPictures)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.WaitFrames(5);
			player.PressKey(SDL_SCANCODE_F2);
			if (!player.WaitFor(
					[&] {
						return ResearchControlShown(player, ResearchMoneyText) &&
							   ResearchControlShown(player, EntryPicture);
					},
					10))
			{
				player.Fail("F2 did not open the research dialog with an entry:\n" + player.Query("Query.Windows"));
				return;
			}
			const std::string money = player.Control(ResearchMoneyText).text;
			// The money that research draws on is that of the levels where the player has a research centre: none
			// at the sample level's start, whatever its money in the bar.
			const i32 local = player.LocalPlayer();
			std::string centres;
			for (const SShownObject& object : player.Objects())
			{
				if (object.player == local && object.definition.find("ResearchCentre") != std::string::npos)
				{
					centres += " " + object.handle;
				}
			}
			if (!centres.empty() || money != "0")
			{
				player.Fail("money for research \"" + money + "\" with research centres:" + centres);
			}

			// The models turn: pixels that change between two frames are the models'; none lies outside the
			// pictures. The pointer rests on the dialog's empty lower part, where its turning cursor is left out.
			const SShownControl last = player.Control(EntryFrame + 3);
			const i32 restX = (last.left + last.right) / 2;
			const i32 restY = last.bottom + 120;
			(void)player.MoveTo(restX, restY);
			(void)player.WaitFrames(3);
			SScreen before;
			SScreen after;
			if (!ReadVirtualScreen(before))
			{
				player.Fail("no picture of the screen");
				return;
			}
			(void)player.WaitFrames(20);
			if (!ReadVirtualScreen(after) || after.width != before.width || after.height != before.height)
			{
				player.Fail("no second picture of the screen");
				return;
			}
			KeepPlayPicture(after, "research-open");
			std::vector<SShownControl> pictures;
			for (i32 slot = 0; slot < EntrySlots; ++slot)
			{
				const SShownControl picture = player.Control(EntryPicture + slot);
				if (picture.window >= 0)
				{
					pictures.push_back(picture);
				}
			}
			i32 inside = 0;
			i32 outside = 0;
			for (i32 y = 0; y < after.height; ++y)
			{
				for (i32 x = 0; x < after.width; ++x)
				{
					const size_t at = static_cast<size_t>(y * after.width + x);
					if (before.pixels[at] == after.pixels[at])
					{
						continue;
					}
					if (std::abs(x - restX) < 80 && std::abs(y - restY) < 80)
					{
						continue;
					}
					// Inside a picture and clear of its edge: a model cut by its picture's edge is too large for it.
					const bool inPicture = std::any_of(pictures.begin(), pictures.end(),
													   [&](const SShownControl& c) {
														   return x >= c.left + EdgeBand && x < c.right - EdgeBand &&
																  y >= c.top + EdgeBand && y < c.bottom - EdgeBand;
													   });
					(inPicture ? inside : outside) += 1;
				}
			}
			if (inside < 50 || outside > 0)
			{
				player.Fail("turning models: " + std::to_string(inside) + " pixels changed inside the pictures, " +
							std::to_string(outside) + " on their edges or outside");
			}

			// A click on the first entry's picture starts its research: the entry shows its status.
			if (!player.ClickControl(EntryPicture))
			{
				player.Fail("the first entry's picture is not shown");
				return;
			}
			if (!player.WaitFor([&] { return ResearchControlShown(player, EntryStatus); }, 10))
			{
				player.Fail("a click on the first entry shows no status:\n" + player.Query("Query.Windows"));
				return;
			}
			const std::string status = player.Control(EntryStatus).text;
			if (status.empty() || status.rfind("translate", 0) == 0)
			{
				player.Fail("the status reads \"" + status + "\"");
			}
			(void)player.WaitFrames(5);
			SScreen clicked;
			if (ReadVirtualScreen(clicked))
			{
				KeepPlayPicture(clicked, "research-clicked");
			}
		});
	EXPECT_EQ(findings, "");
}
} // namespace
namespace
{
/** The unit designer's choice box (a group box) and its first choice button. */
constexpr i32 ChassisChoiceBox = 24603;
constexpr i32 ChassisFirstChoice = 26752;
constexpr i32 ChassisChoiceSlots = 32;

// The designer's chassis choices lie inside the frame of their box: its top line was drawn below the box's top, under
// the first row of turning models.
TEST(DesignerScenario, F1ShowsTheChassisChoicesInsideTheirFrame)
{
	ASSERT_EQ(PlayHarnessProblem(), "") << "the harness cannot run";
	const std::string findings = PlayProgram(
		EPlayDriver::eOpenGL, {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			(void)player.WaitFrames(5);
			player.PressKey(SDL_SCANCODE_F1);
			if (!player.WaitFor([&] { return ResearchControlShown(player, ChassisFirstChoice); }, 10))
			{
				player.Fail("F1 did not open the designer with its chassis choices:\n" + player.Query("Query.Windows"));
				return;
			}
			(void)player.WaitFrames(5);
			SScreen screen;
			if (ReadVirtualScreen(screen))
			{
				KeepPlayPicture(screen, "designer");
			}
			const SShownControl box = player.Control(ChassisChoiceBox);
			for (i32 slot = 0; slot < ChassisChoiceSlots; ++slot)
			{
				const SShownControl choice = player.Control(ChassisFirstChoice + slot);
				if (choice.window >= 0 && (choice.left < box.left || choice.top < box.top || choice.right > box.right ||
										   choice.bottom > box.bottom))
				{
					player.Fail("choice " + std::to_string(slot) + " (" + std::to_string(choice.left) + ", " +
								std::to_string(choice.top) + ", " + std::to_string(choice.right) + ", " +
								std::to_string(choice.bottom) + ") leaves its box (" + std::to_string(box.left) + ", " +
								std::to_string(box.top) + ", " + std::to_string(box.right) + ", " +
								std::to_string(box.bottom) + ")");
				}
			}
		});
	EXPECT_EQ(findings, "");
}
} // namespace
