// What a player sees of his own orders: the bars over a selected unit, the mark of the cell it is sent to, the field
// of a selection being dragged and the cones of its head lights. Played on the real program on each driver, the
// frames read back from the display while the game stands still.
#include "PlayHarness.h"
#include "app/GameThread.h"
#include "base/GameTick.h"
#include "world/Active.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
/** The game mode that "Query.Screen" prints for a custom game. */
constexpr i32 MarksGameMode = 1;
/** A tick a few minutes after the start at 9 am, when the fog of war has lifted from the land around the units. */
constexpr u32 LandShownTick = 6400;

/** Pixels of @p box that differ between @p a and @p b by more than @p least in some channel. */
i32 ChangedPixels(const SScreen& a, const SScreen& b, const SBox& box, i32 least)
{
	i32 count = 0;
	for (i32 y = std::max(box.top, 0); y < std::min(box.bottom, a.height); ++y)
	{
		for (i32 x = std::max(box.left, 0); x < std::min(box.right, a.width); ++x)
		{
			const u32 p = a.pixels[static_cast<size_t>(y * a.width + x)];
			const u32 q = b.pixels[static_cast<size_t>(y * b.width + x)];
			if (std::abs(PixelRed(p) - PixelRed(q)) > least || std::abs(PixelGreen(p) - PixelGreen(q)) > least ||
				std::abs(PixelBlue(p) - PixelBlue(q)) > least)
			{
				++count;
			}
		}
	}
	return count;
}

/** Pixels of @p box whose channels are all higher by @p least or more in @p after than in @p before. */
i32 BrighterPixels(const SScreen& before, const SScreen& after, const SBox& box, i32 least)
{
	i32 count = 0;
	for (i32 y = std::max(box.top, 0); y < std::min(box.bottom, before.height); ++y)
	{
		for (i32 x = std::max(box.left, 0); x < std::min(box.right, before.width); ++x)
		{
			const u32 p = before.pixels[static_cast<size_t>(y * before.width + x)];
			const u32 q = after.pixels[static_cast<size_t>(y * after.width + x)];
			count += PixelRed(q) - PixelRed(p) >= least && PixelGreen(q) - PixelGreen(p) >= least &&
							 PixelBlue(q) - PixelBlue(p) >= least
						 ? 1
						 : 0;
		}
	}
	return count;
}

/** How closely the brightness of @p after follows that of @p before over @p box: their correlation, -1 to 1. */
double Correlation(const SScreen& before, const SScreen& after, const SBox& box)
{
	double n = 0, sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
	for (i32 y = std::max(box.top, 0); y < std::min(box.bottom, before.height); ++y)
	{
		for (i32 x = std::max(box.left, 0); x < std::min(box.right, before.width); ++x)
		{
			const u32 p = before.pixels[static_cast<size_t>(y * before.width + x)];
			const u32 q = after.pixels[static_cast<size_t>(y * after.width + x)];
			const double a = PixelRed(p) + PixelGreen(p) + PixelBlue(p), b = PixelRed(q) + PixelGreen(q) + PixelBlue(q);
			n += 1;
			sumA += a;
			sumB += b;
			sumAA += a * a;
			sumBB += b * b;
			sumAB += a * b;
		}
	}
	const double spread = (n * sumAA - sumA * sumA) * (n * sumBB - sumB * sumB);
	return spread > 0 ? (n * sumAB - sumA * sumB) / std::sqrt(spread) : 0.0;
}

/** A vivid pixel: one channel well above another (the bars' reds, yellows and greens; the land is dull). */
bool VividPixel(u32 p)
{
	const i32 high = std::max({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	const i32 low = std::min({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	return high > 150 && high - low > 110;
}

class MarksScenarioTest : public testing::TestWithParam<EPlayDriver>
{
protected:
	void SetUp() override
	{
		const std::string problem = PlayHarnessProblem();
		ASSERT_EQ(problem, "") << "the harness cannot run";
	}
};

/** Stops (@p pause 1) or resumes the game thread between two of its ticks. */
void PauseTheGame(int pause)
{
	WorldSemaphore.acquire();
	(void)PauseGameThread(pause);
	WorldSemaphore.release();
}

/** The live object @p handle names (the world semaphore held). */
CActive* LiveActive(const std::string& handle)
{
	return reinterpret_cast<CActive*>(static_cast<uintptr_t>(std::stoull(handle, nullptr, 16)));
}

/** Presses (@p down) or releases the left button where the pointer is. */
void LeftButton(bool down)
{
	SDL_Event event = {};
	event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
	event.button.button = SDL_BUTTON_LEFT;
	event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
	(void)SDL_PushEvent(&event);
}

/** A frame of the screen drawn after the last change (the game may stand still). */
SScreen Frame(CTestPlayer& player)
{
	(void)player.WaitFrames(3);
	SScreen screen;
	if (!ReadVirtualScreen(screen))
	{
		player.Fail("no picture of the screen");
	}
	return screen;
}

// A tank of the local player: clicked, it shows its bars above it in clear colours; sent off by a click on the
// ground, the cell it goes to shows a mark; a rectangle dragged over the land tints it and lets it show through; its
// head lights, switched on, light the ground before it in a cone that fades out. Before, the bars were faint ticks,
// the target a white square, the dragged field opaque red blocks and the cones opaque white.
TEST_P(MarksScenarioTest, TheMarksOfASelectedUnitAndItsOrders)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == MarksGameMode && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			player.PinViewDistance();
			// The land shows once the first minutes have looked around the units (before, the view is all fog): the
			// game is stopped there, between two of the game thread's turns.
			if (!player.StopAtTick(LandShownTick) || !player.WaitForTheViewToStand())
			{
				return;
			}
			SShownObject tank;
			for (const SShownObject& o : player.Objects())
			{
				if (o.player == player.LocalPlayer() && o.definition == "RIR_Tank0" && o.screenX > 250 &&
					o.screenX < 770 && o.screenY > 200 && o.screenY < 560 && tank.player < 0)
				{
					tank = o;
				}
			}
			if (tank.player < 0)
			{
				player.Fail("no tank of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			(void)player.MoveTo(380, 750);
			const SScreen plain = Frame(player);

			(void)player.MoveTo(tank.screenX, tank.screenY);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(tank.handle).selected; }, 5))
			{
				player.Fail("a click on the tank did not select it");
				return;
			}
			(void)player.MoveTo(380, 750);
			const SScreen selected = Frame(player);
			const SBox above{tank.screenX - 60, tank.screenY - 90, tank.screenX + 60, tank.screenY};
			const i32 barsBefore = CountPixels(plain, above, VividPixel);
			const i32 bars = CountPixels(selected, above, VividPixel);
			if (bars < 120 + barsBefore)
			{
				player.Fail("the selected tank's bars show " + std::to_string(bars) + " vivid pixels (" +
							std::to_string(barsBefore) + " before)");
			}

			// The order: a click on the ground beside the tank; the game stands still, so the tank stays.
			const i32 tx = tank.screenX + (tank.screenX < 512 ? 140 : -140);
			const i32 ty = tank.screenY + 40;
			// An order given in a stopped game runs one tick, at whose end the game stops again: the mark shows once
			// that tick has run.
			const u32 orderedAt = player.Tick();
			(void)player.MoveTo(tx, ty);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Tick() > orderedAt && player.Stopped(); }, 60))
			{
				player.Fail("the order did not run its tick: " + player.Query("Query.State"));
			}
			// The order display follows the orders every 10 to 15 ticks: the game runs on until it has once.
			(void)player.RunTicks(16);
			(void)player.MoveTo(380, 750);
			const SScreen ordered = Frame(player);
			const SBox target{tx - 40, ty - 30, tx + 40, ty + 30};
			const i32 markBefore = CountPixels(selected, target, VividPixel);
			const i32 mark = CountPixels(ordered, target, VividPixel);
			if (mark < 40 + markBefore)
			{
				player.Fail("the target of the move shows " + std::to_string(mark) + " vivid pixels (" +
							std::to_string(markBefore) + " before)");
			}

			// A rectangle held over the land, away from the units: the field it covers is tinted, and the land's
			// grain shows through the tint.
			const SBox field{420, 480, 700, 700};
			const SBox inside{field.left + 40, field.top + 40, field.right - 40, field.bottom - 40};
			(void)player.MoveTo(field.left, field.top);
			LeftButton(true);
			(void)player.WaitFrames(2);
			(void)player.MoveTo(field.right, field.bottom);
			const SScreen dragging = Frame(player);
			LeftButton(false);
			const i32 area = (inside.right - inside.left) * (inside.bottom - inside.top);
			const i32 tinted = ChangedPixels(ordered, dragging, inside, 12);
			const double through = Correlation(ordered, dragging, inside);
			if (tinted < area * 3 / 4 || through < 0.6)
			{
				player.Fail("the dragged field changes " + std::to_string(tinted) + " of " + std::to_string(area) +
							" pixels, and the land shows through it with a correlation of " + std::to_string(through));
			}

			// The head lights switched on: the ground before the tank brightens, fading out rather than white.
			(void)player.MoveTo(380, 750);
			const SScreen unlit = Frame(player);
			WorldSemaphore.acquire();
			LiveActive(tank.handle)->SetLightMode(1);
			WorldSemaphore.release();
			const SScreen lit = Frame(player);
			// The tank has set off towards the target meanwhile: the cone lies before it where it stands now.
			const SShownObject moved = player.Object(tank.handle);
			const SBox around{moved.screenX - 110, moved.screenY - 130, moved.screenX + 110, moved.screenY + 90};
			const i32 brighter = BrighterPixels(unlit, lit, around, 30);
			const i32 glaring = BrighterPixels(unlit, lit, around, 90);
			if (brighter < 300 || glaring * 10 > brighter)
			{
				player.Fail("the head lights brighten " + std::to_string(brighter) + " pixels, " +
							std::to_string(glaring) + " of them by more than 90");
			}
			PauseTheGame(0);
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, MarksScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

} // namespace
