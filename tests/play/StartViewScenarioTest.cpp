// The start view of the sample level on each driver, stopped at a fixed tick: no large flat patch of one colour (the
// resource fields once showed as a flat gold square), and the near part of the view matches the stored picture of
// that driver block by block. ORVALE_UPDATE_IMAGES=1 writes the pictures instead (look at them before committing).
#include "PlayHarness.h"
#include "app/GameThread.h"
#include "base/GameClock.h"
#include "base/GameTick.h"
#include "common/StoredImage.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The tick at which the view is taken (the sample level starts a little before it). */
constexpr u32 SampleViewTick = 6300;
/** The near land and the base: the lower main view above the bar, the whole width. */
constexpr i32 NearTop = 300, NearBottom = 720, NearWidth = 1024;
/** The picture is stored at a quarter of the size; blocks of it (32 screen pixels a side) are compared by their mean
 * colours, each within a tolerance per channel. */
constexpr i32 StoredScale = 4;
constexpr i32 StoredWidth = NearWidth / StoredScale, StoredHeight = (NearBottom - NearTop) / StoredScale;
constexpr i32 BlockSide = 8;
constexpr i32 BlockTolerance = 10;
/** The terrain view distance of the frame that is compared, in cells: beyond the near land, whatever the frame rate
 * (which steers it: a slow driver fogs all but the middle of the view). */
constexpr float ComparedViewDistance = 40.0f;

class StartViewScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem();
		ASSERT_EQ(problem, "") << "the harness cannot run";
	}
};

/** The near part of the view at a quarter of its size (each pixel the mean of 4 x 4), red in the low byte. */
std::vector<u32> NearPart(const SScreen& screen)
{
	std::vector<u32> part;
	for (i32 y = 0; y < StoredHeight; ++y)
	{
		for (i32 x = 0; x < StoredWidth; ++x)
		{
			u32 sum[3] = {};
			for (i32 dy = 0; dy < StoredScale; ++dy)
			{
				for (i32 dx = 0; dx < StoredScale; ++dx)
				{
					const size_t at =
						static_cast<size_t>((NearTop + y * StoredScale + dy) * screen.width + x * StoredScale + dx);
					const u32 p = screen.pixels[at];
					sum[0] += p >> 16 & 0xFF;
					sum[1] += p >> 8 & 0xFF;
					sum[2] += p & 0xFF;
				}
			}
			constexpr u32 n = StoredScale * StoredScale;
			part.push_back(sum[0] / n | (sum[1] / n) << 8 | (sum[2] / n) << 16);
		}
	}
	return part;
}

/** The mean colour of each block of @p image (@p width wide), red in the low byte. */
std::vector<u32> BlockMeans(const std::vector<u32>& image, i32 width)
{
	const i32 height = static_cast<i32>(image.size()) / width;
	std::vector<u32> means;
	for (i32 by = 0; by + BlockSide <= height; by += BlockSide)
	{
		for (i32 bx = 0; bx + BlockSide <= width; bx += BlockSide)
		{
			u32 sum[3] = {};
			for (i32 y = by; y < by + BlockSide; ++y)
			{
				for (i32 x = bx; x < bx + BlockSide; ++x)
				{
					const u32 p = image[static_cast<size_t>(y * width + x)];
					for (int c = 0; c < 3; ++c)
					{
						sum[c] += p >> (8 * c) & 0xFF;
					}
				}
			}
			const u32 n = BlockSide * BlockSide;
			means.push_back(sum[0] / n | (sum[1] / n) << 8 | (sum[2] / n) << 16);
		}
	}
	return means;
}

/** Whether a 24 x 24 square of the main view is all one flat colour (within 6 in each channel) that is not the fog's
 * grey: what a texture without detail or a missing one leaves. */
bool HasFlatColouredSquare(const SScreen& screen, std::string& where)
{
	constexpr i32 Side = 24;
	for (i32 top = 20; top + Side < NearBottom; top += Side / 2)
	{
		for (i32 left = 0; left + Side < screen.width; left += Side / 2)
		{
			const u32 first = screen.pixels[static_cast<size_t>(top * screen.width + left)];
			const i32 r = first >> 16 & 0xFF, g = first >> 8 & 0xFF, b = first & 0xFF;
			if (std::max({r, g, b}) - std::min({r, g, b}) < 40)
			{
				continue; // greys and the fog
			}
			bool flat = true;
			for (i32 y = top; y < top + Side && flat; ++y)
			{
				for (i32 x = left; x < left + Side && flat; ++x)
				{
					const u32 p = screen.pixels[static_cast<size_t>(y * screen.width + x)];
					flat = std::abs(static_cast<i32>(p >> 16 & 0xFF) - r) <= 6 &&
						   std::abs(static_cast<i32>(p >> 8 & 0xFF) - g) <= 6 &&
						   std::abs(static_cast<i32>(p & 0xFF) - b) <= 6;
				}
			}
			if (flat && r > 150 && g > 100 && b < 90)
			{
				where = std::to_string(left) + "," + std::to_string(top) + " (" + std::to_string(r) + "," +
						std::to_string(g) + "," + std::to_string(b) + ")";
				return true;
			}
		}
	}
	return false;
}

// The sample level's start view at a fixed tick: no flat gold patch anywhere in the main view, and the near land with
// the base and the units as the stored picture of the driver shows it, block by block.
TEST_P(StartViewScenarioTest, TheSampleStartViewMatchesItsStoredPictureAndHasNoFlatPatch)
{
	SScreen screen;
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == 1 && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			player.PinViewDistance(ComparedViewDistance);
			(void)player.MoveTo(380, 750);
			if (!player.StopAtTick(SampleViewTick) || !player.WaitForTheViewToStand())
			{
				return;
			}
			(void)player.WaitFrames(3);
		},
		&screen);
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
	ASSERT_EQ(screen.width, 1024);
	ASSERT_EQ(screen.height, 768);
	std::string where;
	EXPECT_FALSE(HasFlatColouredSquare(screen, where)) << "a flat patch of one colour at " << where;
	const std::string name = std::string("SampleStart") + PlayDriverName(GetParam());
	const std::vector<u32> near = NearPart(screen);
	if (std::getenv("ORVALE_UPDATE_IMAGES"))
	{
		ExpectStoredImage(name, StoredWidth, StoredHeight, near);
		return;
	}
	std::vector<u32> stored;
	ASSERT_TRUE(ReadStoredImage(name, StoredWidth, StoredHeight, stored)) << name;
	const std::vector<u32> shown = BlockMeans(near, StoredWidth);
	const std::vector<u32> expected = BlockMeans(stored, StoredWidth);
	EXPECT_EQ(DifferingPixels(shown, expected, BlockTolerance), 0)
		<< name << ": blocks that differ from the stored picture";
}

INSTANTIATE_TEST_SUITE_P(Drivers, StartViewScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });
} // namespace
