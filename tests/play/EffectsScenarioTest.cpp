// What a player sees of the fighting and of the land: a unit destroyed in view bursts into an explosion and leaves
// smoke, and the start view of the sample level shows no large flat patch of one colour. Played on the real program
// on each driver, the frames read back from the display.
#include "PlayHarness.h"
#include "app/GameThread.h"
#include "app/SessionCommands.h"
#include "base/GameClock.h"
#include "base/GameTick.h"
#include "objects/Weapon.h"
#include "world/Active.h"
#include "world/CellQueries.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The game mode that "Query.Screen" prints for a custom game. */
constexpr i32 EffectsGameMode = 1;

/** Fire: bright, red well above blue (the fire ball and its flash; the land is green, the units olive and grey). */
bool FirePixel(u32 p)
{
	return PixelRed(p) > 170 && PixelGreen(p) > 90 && PixelRed(p) > PixelBlue(p) + 90 && PixelRed(p) >= PixelGreen(p);
}

/** Smoke: grey, darker than the fog (the land is green, the units olive). */
bool SmokePixel(u32 p)
{
	const i32 high = std::max({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	const i32 low = std::min({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	return high - low < 16 && high < 130 && high > 8;
}

/** Ticks after the kill when the smoke is looked at: the fire ball (24 ticks) is over, the smoke column stands. */
constexpr u32 SmokeTicks = 50;

class EffectsScenarioTest : public testing::TestWithParam<EPlayDriver>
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

// A tank of the local player, selected and destroyed by the cheat that destroys the selection, bursts into fire where
// it stood (the frame drawn at once, with the game stopped) and leaves smoke over the place once the game runs on;
// the tank is gone. Before, the unit vanished and nothing was drawn in its place.
TEST_P(EffectsScenarioTest, AUnitDestroyedInViewLeavesAnExplosionAndSmoke)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == EffectsGameMode && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			player.PinViewDistance();
			// The start view's flight runs by frames: the tank's place is read once it is over, or the box looked at
			// later lies where the tank no longer shows (on a slow machine the flight outlasts the first frames).
			if (!player.WaitForTheViewToStand())
			{
				return;
			}
			SShownObject tank;
			for (const SShownObject& o : player.Objects())
			{
				if (o.player == player.LocalPlayer() && o.definition == "RIR_Tank0" && o.screenX > 150 &&
					o.screenX < 870 && o.screenY > 200 && o.screenY < 600 && tank.player < 0)
				{
					tank = o;
				}
			}
			if (tank.player < 0)
			{
				player.Fail("no tank of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			(void)player.MoveTo(tank.screenX, tank.screenY);
			player.Click(1);
			if (!player.WaitFor([&] { return player.Object(tank.handle).selected; }, 5))
			{
				player.Fail("a click on the tank did not select it");
				return;
			}
			(void)player.MoveTo(380, 750);
			PauseTheGame(1);
			(void)player.WaitFrames(3);
			const SBox around{tank.screenX - 90, tank.screenY - 140, tank.screenX + 90, tank.screenY + 60};
			SScreen before;
			if (!ReadVirtualScreen(before))
			{
				player.Fail("no picture of the screen");
				return;
			}
			SetCheatKeysHeld([]() -> i32 { return 1; });
			(void)player.Query("Q_plead_bonus");
			(void)player.Query("meet_me_other_day");
			SetCheatKeysHeld(nullptr);
			(void)player.WaitFrames(3);
			SScreen burst;
			(void)ReadVirtualScreen(burst);
			const i32 fireBefore = CountPixels(before, around, FirePixel);
			const i32 fire = CountPixels(burst, around, FirePixel);
			if (fire < 300 || fire < 4 * fireBefore)
			{
				player.Fail("the destroyed tank shows " + std::to_string(fire) + " pixels of fire (" +
							std::to_string(fireBefore) + " before)");
			}
			if (player.Object(tank.handle).player >= 0)
			{
				player.Fail("the tank is still there");
			}
			// The game runs on until the fire ball is over and the smoke has risen, and stops again for the frame.
			const i32 smokeBefore = CountPixels(before, around, SmokePixel);
			if (!player.RunTicks(SmokeTicks))
			{
				return;
			}
			(void)player.WaitFrames(3);
			SScreen smoking;
			(void)ReadVirtualScreen(smoking);
			KeepPlayPicture(before, "TankBeforeItsEnd");
			KeepPlayPicture(burst, "TankBursting");
			KeepPlayPicture(smoking, "TankSmoking");
			const i32 smoke = CountPixels(smoking, around, SmokePixel);
			// Grey land (scree, rock) counts as smoke too: the smoke is what it adds to the frame before.
			if (smoke < 800 + smokeBefore)
			{
				player.Fail("no smoke over the destroyed tank " + std::to_string(SmokeTicks) + " ticks later: " +
							std::to_string(smoke) + " pixels (" + std::to_string(smokeBefore) + " before)");
			}
			const i32 fireLater = CountPixels(smoking, around, FirePixel);
			if (fireLater * 4 > fire)
			{
				player.Fail("the fire still burns " + std::to_string(SmokeTicks) +
							" ticks later: " + std::to_string(fireLater) + " pixels");
			}
			PauseTheGame(0);
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

/** A tank of the local player whose middle lies well inside the view, or one with player -1. */
SShownObject TankInView(CTestPlayer& player)
{
	for (const SShownObject& o : player.Objects())
	{
		if (o.player == player.LocalPlayer() && o.definition == "RIR_Tank0" && o.screenX > 150 && o.screenX < 870 &&
			o.screenY > 200 && o.screenY < 600)
		{
			return o;
		}
	}
	return SShownObject{};
}

/** The live object @p handle names (the game stopped, the world semaphore held). */
CMapObject* LiveObject(const std::string& handle)
{
	return reinterpret_cast<CMapObject*>(static_cast<uintptr_t>(std::stoull(handle, nullptr, 16)));
}

/** Hits the live object @p handle names (the game stopped) with @p amount points that no armour lessens. */
void HitObject(const std::string& handle, i32 amount)
{
	WorldSemaphore.acquire();
	CMapObject* object = LiveObject(handle);
	(void)object->HitBySplash(object->position, -1, amount, 1);
	WorldSemaphore.release();
}

/** Whether an object of definition @p name stands on cell (@p x, @p y). */
bool StandsOnCell(const char* name, i32 x, i32 y)
{
	WorldSemaphore.acquire();
	CMapObject* found = ScanBlock(x, y,
								  [&](CMapObject& o)
								  {
									  const char* definition = GetDefinitionName(o.definitionId);
									  return definition && std::strcmp(definition, name) == 0 &&
											 o.position.x / 256 == x && o.position.y / 256 == y;
								  });
	if (found)
	{
		found->Release();
	}
	WorldSemaphore.release();
	return found != nullptr;
}

/** Wreck: dark grey metal, darker than the smoke's grey and than the soil. */
bool WreckPixel(u32 p)
{
	const i32 high = std::max({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	const i32 low = std::min({PixelRed(p), PixelGreen(p), PixelBlue(p)});
	return high - low < 14 && high < 90 && high > 10;
}

// A tank of the local player that has lost more than half its hit points burns and smokes while it lives on; once
// destroyed, and its explosion and smoke over, a wreck stays on its cell where the tank stood. Before, a damaged unit
// showed nothing and a destroyed one left nothing.
TEST_P(EffectsScenarioTest, ADamagedUnitBurnsAndADestroyedOneLeavesAWreck)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == EffectsGameMode && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			player.PinViewDistance();
			(void)player.WaitFrames(5);
			const SShownObject tank = TankInView(player);
			if (tank.player < 0)
			{
				player.Fail("no tank of the local player in view:\n" + player.Query("Query.Objects"));
				return;
			}
			// The pointer rests over the land, away from the tank and from the edges, which scroll the view.
			(void)player.MoveTo(300, 120);
			PauseTheGame(1);
			(void)player.WaitFrames(3);
			SScreen before;
			if (!ReadVirtualScreen(before))
			{
				player.Fail("no picture of the screen");
				return;
			}
			const SBox above{tank.screenX - 90, tank.screenY - 160, tank.screenX + 90, tank.screenY + 30};
			// Another tank marks where the view shows the tank's place later: the view moves on while the game runs.
			SShownObject other;
			for (const SShownObject& o : player.Objects())
			{
				if (o.player == tank.player && o.handle != tank.handle && o.kind == "unit" && other.player < 0)
				{
					other = o;
				}
			}

			HitObject(tank.handle, tank.hitPoints * 2 / 3);
			(void)player.RunTicks(12);
			(void)player.WaitFrames(3);
			SScreen burning;
			(void)ReadVirtualScreen(burning);
			const SShownObject damaged = player.Object(tank.handle);
			const i32 fireBefore = CountPixels(before, above, FirePixel);
			const i32 fire = CountPixels(burning, above, FirePixel);
			if (damaged.player < 0 || damaged.hitPoints * 2 >= tank.hitPoints)
			{
				player.Fail("the tank is not left damaged: " + std::to_string(damaged.hitPoints) + " hit points");
			}
			if (fire < 200 || fire < 4 * fireBefore)
			{
				player.Fail("the damaged tank shows " + std::to_string(fire) + " pixels of fire (" +
							std::to_string(fireBefore) + " before)");
			}

			HitObject(tank.handle, damaged.hitPoints);
			// The fire ball, the smoke it leaves and the damage fire are over long before.
			(void)player.RunTicks(300);
			(void)player.WaitFrames(3);
			SScreen later;
			(void)ReadVirtualScreen(later);
			if (player.Object(tank.handle).player >= 0)
			{
				player.Fail("the tank is still there");
			}
			if (!StandsOnCell("VehicleWreck", tank.cellX, tank.cellY))
			{
				player.Fail("no wreck on the tank's cell");
			}
			const SShownObject marker = player.Object(other.handle);
			const i32 x = tank.screenX + marker.screenX - other.screenX,
					  y = tank.screenY + marker.screenY - other.screenY;
			const SBox hull{x - 16, y - 10, x + 16, y + 10};
			const SBox hullBefore{tank.screenX - 16, tank.screenY - 10, tank.screenX + 16, tank.screenY + 10};
			const i32 wreckBefore = CountPixels(before, hullBefore, WreckPixel);
			const i32 wreck = CountPixels(later, hull, WreckPixel);
			if (wreck < 200 || wreck < 3 * wreckBefore)
			{
				player.Fail("the wreck shows " + std::to_string(wreck) + " pixels where the tank stood (" +
							std::to_string(wreckBefore) + " before)");
			}
			PauseTheGame(0);
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

// A tank with a rocket launcher, put down by the console, fires one rocket at a tank of its side: the frame shows the
// flash at its muzzle at once, and while the rocket flies, before it lands, its trail of smoke lies between the two.
TEST_P(EffectsScenarioTest, AShotFlashesAtTheMuzzleAndARocketDrawsATrail)
{
	const std::string findings = PlayProgram(
		GetParam(), {"--level", "Sample"},
		[&](CTestPlayer& player)
		{
			if (!player.WaitFor([&] { return player.GameMode() == EffectsGameMode && player.LocalPlayer() >= 0; }, 60))
			{
				player.Fail("no game: " + player.Query("Query.Screen"));
				return;
			}
			player.PinViewDistance();
			// The view settles after the start: the pictures compared below are taken from one place.
			if (!player.WaitForTheViewToStand())
			{
				return;
			}
			SetCheatKeysHeld([]() -> i32 { return 1; });
			(void)player.Query("Q_plead_bonus");
			(void)player.Query("Two_less_thanks 18, 80, 0 RIR_Tank0 # RocketLauncher");
			SetCheatKeysHeld(nullptr);
			(void)player.MoveTo(300, 120);
			// The places on the screen are read with the game stopped, as the frames compared below are drawn.
			PauseTheGame(1);
			(void)player.WaitFrames(3);
			const SShownObject target = TankInView(player);
			SShownObject launcher;
			for (const SShownObject& o : player.Objects())
			{
				launcher = o.cellX == 18 && o.cellY == 80 && o.kind == "unit" ? o : launcher;
			}
			if (target.player < 0 || launcher.player < 0)
			{
				player.Fail("no tank in view or no rocket tank put down:\n" + player.Query("Query.Objects"));
				return;
			}
			SScreen before;
			if (!ReadVirtualScreen(before))
			{
				player.Fail("no picture of the screen");
				return;
			}
			WorldSemaphore.acquire();
			CWeapon* weapon = dynamic_cast<CWeapon*>(static_cast<CActive*>(LiveObject(launcher.handle))->GetPart(0));
			CWorldObject* shot =
				weapon ? weapon->LaunchShot(nullptr, LiveObject(target.handle)->position, 0xFFFF, -200) : nullptr;
			if (shot)
			{
				shot->Release();
			}
			WorldSemaphore.release();
			if (!shot)
			{
				player.Fail("the rocket tank fired nothing");
				return;
			}
			(void)player.WaitFrames(3);
			SScreen fired;
			(void)ReadVirtualScreen(fired);
			// The launcher's pods reach past its hull: the flash may lie a barrel's length beside it.
			const SBox muzzle{launcher.screenX - 110, launcher.screenY - 110, launcher.screenX + 110,
							  launcher.screenY + 110};
			const i32 flashBefore = CountPixels(before, muzzle, FirePixel);
			const i32 flash = CountPixels(fired, muzzle, FirePixel);
			if (flash < 100 || flash < 4 * flashBefore)
			{
				player.Fail("the shot shows " + std::to_string(flash) + " pixels of flash at the muzzle (" +
							std::to_string(flashBefore) + " before)");
			}
			// The way between the two tanks, widened by the puffs' size and raised by the rocket's climb.
			const SBox way{
				std::min(launcher.screenX, target.screenX) - 60, std::min(launcher.screenY, target.screenY) - 200,
				std::max(launcher.screenX, target.screenX) + 60, std::max(launcher.screenY, target.screenY) + 30};
			const i32 smokeBefore = CountPixels(before, way, SmokePixel);
			// The most smoke of a few frames in flight: under load a frame may come late, when the puffs have thinned.
			i32 trail = 0;
			for (int step = 0; step < 5; ++step)
			{
				(void)player.RunTicks(4);
				(void)player.WaitFrames(2);
				SScreen flying;
				(void)ReadVirtualScreen(flying);
				trail = std::max(trail, CountPixels(flying, way, SmokePixel));
			}
			if (trail < 300 + smokeBefore)
			{
				player.Fail("the rocket's way shows " + std::to_string(trail) + " pixels of smoke (" +
							std::to_string(smokeBefore) + " before)");
			}
			PauseTheGame(0);
		});
	EXPECT_EQ(findings, "") << PlayDriverName(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drivers, EffectsScenarioTest,
						 testing::Values(EPlayDriver::eOpenGL, EPlayDriver::eDirect3D, EPlayDriver::eGlide),
						 [](const testing::TestParamInfo<EPlayDriver>& info)
						 { return std::string(PlayDriverName(info.param)); });

} // namespace
