/*
 * Checks the arithmetic of impacts: how a beam spreads its damage over its lifetime, how a shock
 * wave weakens with distance and whom it spares, and where and when an explosion appears. The beam
 * and shock wave tests pass plain values and compare the answers, with RunBeam playing the caller
 * that feeds each step's result into the next. The placement test also depends on shared state,
 * the ground layers of one cell and the game's random seed, so it sets both before the calls that
 * read them and clears the cell at the end.
 */
#include "objects/ImpactRules.h"

#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
CPosition ImpactAt(i32 x, i32 y, i32 z)
{
	CPosition point;
	point.x = static_cast<u16>(x);
	point.y = static_cast<u16>(y);
	point.z = static_cast<u16>(z);
	return point;
}

/** Runs a beam to its end: the amount dealt at each update that dealt something. */
std::vector<std::pair<i32, i32>> RunBeam(i32 ticks, i32 damage, i32 targetLostAt = 0)
{
	SBeamSteps beam;
	beam.Start(ticks, damage);
	std::vector<std::pair<i32, i32>> dealt;
	bool hasTarget = true;
	for (i32 update = 1; update <= ticks + 5; ++update)
	{
		// A targetLostAt of 0 means the target is never lost; 8 makes it valid for updates 1 to 7.
		// Once a step asks to drop the target, hasTarget stays false for the rest of the run.
		const SBeamSteps::SResult result = beam.Step(hasTarget, targetLostAt == 0 || update < targetLostAt);
		if (result.amount > 0)
		{
			dealt.emplace_back(update, result.amount);
		}
		hasTarget = hasTarget && !result.dropTarget;
		if (result.ended)
		{
			EXPECT_EQ(update, ticks < 1 ? 1 : ticks) << "a beam ends when its lifetime runs out";
			break;
		}
	}
	return dealt;
}
} // namespace

TEST(BeamStepsTest, StepsEveryFifthTickAndTheRestAtTheEnd)
{
	using Dealt = std::vector<std::pair<i32, i32>>;
	// The number of steps is ticks / 4 rounded down: 20 / 4 = 5 steps of 100 / 5 = 20 each.
	EXPECT_EQ(BeamDamagePerStep(100, 20), 20);
	EXPECT_EQ(BeamDamagePerStep(100, 4), 100);
	EXPECT_EQ(BeamDamagePerStep(100, 7), 100) << "7 / 4 = 1 step";

	// Steps fall on updates 1, 6, 11 and 16, so only four of the five fit. The remaining 20 is
	// dealt as the beam ends at 20.
	EXPECT_EQ(RunBeam(20, 100), (Dealt{{1, 20}, {6, 20}, {11, 20}, {16, 20}, {20, 20}}));
	EXPECT_EQ(RunBeam(4, 100), (Dealt{{1, 100}})) << "4 ticks or less: all at the first step";
	EXPECT_EQ(RunBeam(9, 10), (Dealt{{1, 5}, {6, 5}})) << "steps used it up: nothing left at the end";
	// 13 / 4 = 3 steps of 10 / 3 = 3 deal 9, which leaves 1 for the last update.
	EXPECT_EQ(RunBeam(13, 10), (Dealt{{1, 3}, {6, 3}, {11, 3}, {13, 1}})) << "the rounding rest comes last";
	EXPECT_EQ(RunBeam(20, 100, 8), (Dealt{{1, 20}, {6, 20}})) << "a lost target is dropped and no rest follows";
}

TEST(ShockWaveTest, EmptyAndLargeWaves)
{
	// A radius of 0 collects nothing, divides by nothing and ends at its first step.
	CShockWave none;
	none.Start(0, 1000);
	EXPECT_EQ(none.lifetime, 0);
	EXPECT_EQ(none.Collect(nullptr, 0), 0);
	EXPECT_EQ(none.Step([](CWorldObject*, i32) { ADD_FAILURE() << "nothing to hit"; }), 0);
	EXPECT_EQ(ShockWaveDamage(0, 0, 1000), 0);
	EXPECT_EQ(ShockWaveDamage(768, 768, 1000), 0);
	// 60000 * 100000 is 6,000,000,000, too large for 32 bits. At distance 0 the full damage must
	// come back.
	EXPECT_EQ(ShockWaveDamage(60000, 0, 100000), 100000) << "no overflow in (R - d) x damage";
}

TEST(ShockWaveTest, DistanceCountsHeightTwice)
{
	EXPECT_EQ(ShockWaveDistance(ImpactAt(1000, 1000, 100), ImpactAt(1300, 1000, 100)), 300);
	EXPECT_EQ(ShockWaveDistance(ImpactAt(1000, 1000, 100), ImpactAt(1000, 1000, 400)), 600);
	EXPECT_EQ(ShockWaveDistance(ImpactAt(1300, 1000, 100), ImpactAt(1000, 1000, 100)), 300) << "either order";
}

TEST(ShockWaveTest, WhoIsSpared)
{
	// As a mask, -1 has every bit set and would match any owner, so a plain ally test would spare
	// everybody. The weather strike rows check that it does not.
	constexpr i32 noShooter = -1;
	struct SCase
	{
		const char* name;
		i32 flightType, allies, ownerBit;
		bool airborne, definitionSpared, hittable, spared;
	} cases[] = {
		{"type 8 ally", 8, 0x6, 0x2, false, false, true, true},
		{"type 8 enemy", 8, 0x6, 0x8, false, false, true, false},
		{"type 8 airborne enemy", 8, 0x6, 0x8, true, false, true, true},
		{"type 8 definition bit", 8, 0x6, 0x8, false, true, true, true},
		{"weather strike spares no ally", 8, noShooter, 0x2, false, false, true, false},
		{"weather strike spares the airborne", 8, noShooter, 0x2, true, false, true, true},
		{"type 11 airborne", 11, 0x6, 0x2, true, false, true, true},
		{"type 11 ally on the ground", 11, 0x6, 0x2, false, false, true, false},
		{"type 6 ally in the air", 6, 0x6, 0x2, true, true, true, false},
		{"not hittable", 6, 0, 0, false, false, false, true},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(ShockWaveSpares(c.flightType, c.allies, c.ownerBit, c.airborne, c.definitionSpared, c.hittable),
				  c.spared)
			<< c.name;
	}
}

TEST(ImpactPlacementTest, DelayOffsetVariantAndLift)
{
	// Cell (8, 3) of the ground: terrain 200, or water at 210 over terrain 150; the cells around are flat at 0.
	const i32 cell = 3 * GridSize + 8;
	auto groundCell = [cell](i32 terrain, i32 waterLevel, u32 kind)
	{
		TerrainHeights[cell] = static_cast<u16>(terrain);
		WaterLayer[cell] = static_cast<u16>(0xe000 | waterLevel); // flag bits that are no height
		CellWords[cell] = (CellWords[cell] & ~0xfu) | kind;
	};
	groundCell(200, 0, 0);
	const CPosition target = ImpactAt(8 * 256 + 128, 3 * 256 + 128, 200);
	const CPosition from = ImpactAt(target.x - 5 * 256, target.y, 200);

	// A salvo of three instant shots: the first at the point after 2 ticks per cell, the others moved and later.
	SetGameRandomSeed(1);
	const SImpactPlacement first = PlaceImpactExplosion(4, from, target, false, false);
	EXPECT_EQ(first.delay, 10);
	EXPECT_EQ(first.point.x, target.x);
	EXPECT_EQ(first.point.y, target.y);
	for (i32 shot = 0; shot < 2; ++shot)
	{
		// The seed is kept so that the same random number can be drawn again after the call. One
		// draw decides both results: with r = 40 the offset is 40 - 31 = 9 on both axes and the
		// delay is 10 + 0 + 2 = 12.
		const i32 seed = GameRandomSeed;
		const SImpactPlacement next = PlaceImpactExplosion(4, from, target, true, false);
		SetGameRandomSeed(seed);
		const i32 r = NextGameRandom();
		const i32 offset = (r & 63) - 31;
		EXPECT_EQ(next.point.x, target.x + offset);
		EXPECT_EQ(next.point.y, target.y + offset);
		EXPECT_EQ(next.delay, 10 + (r & 7) + 2);
		EXPECT_GE(offset, -31);
		EXPECT_LE(offset, 32);
	}
	EXPECT_EQ(PlaceImpactExplosion(6, from, target, false, false).delay, 0) << "guided shots do not wait";

	// A point counts as air from 33 above the surface: 233 over 200, but not 232. A point below
	// the surface by up to 380 is lifted to 12 above it, as 620 under 1000 becomes 1012. In the
	// tunnel rows bit 13 of z is set and the surface is 2048, whatever the cell's terrain and
	// water.
	struct SCase
	{
		const char* name;
		i32 z, terrain, waterLevel;
		u32 kind;
		bool objectHit;
		i32 variant, z2;
	} cases[] = {
		{"ground", 200, 200, 0, 0, false, 0, 200},
		{"water", 210, 150, 210, 9, false, 1, 210},
		{"lifted onto the water surface", 150, 150, 210, 8, false, 1, 222},
		{"air burst", 233, 200, 0, 0, false, 2, 233},
		{"just not air", 232, 200, 0, 0, false, 0, 232},
		{"air over water", 243, 150, 210, 10, false, 2, 243},
		{"object hit in the air", 900, 200, 0, 0, true, 3, 900},
		{"380 below: lifted", 1000 - 380, 1000, 0, 0, false, 0, 1012},
		{"381 below: left", 1000 - 381, 1000, 0, 0, false, 0, 1000 - 381},
		{"tunnels stand on 2048", (1 << 13) | 1900, 200, 0, 9, false, 0, (1 << 13) | 2060},
		{"above the tunnel floor", (1 << 13) | 2081, 200, 0, 9, false, 2, (1 << 13) | 2081},
	};
	for (const SCase& c : cases)
	{
		groundCell(c.terrain, c.waterLevel, c.kind);
		const SImpactPlacement placed =
			PlaceImpactExplosion(1, from, ImpactAt(target.x, target.y, c.z), false, c.objectHit);
		EXPECT_EQ(placed.variant, c.variant) << c.name;
		EXPECT_EQ(placed.point.z, c.z2) << c.name;
	}
	groundCell(0, 0, 0);
	// groundCell sets the flag bits 0xe000 even for water level 0, so the layer needs clearing
	// separately.
	WaterLayer[cell] = 0;
}
