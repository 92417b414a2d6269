// Following effects: emitting through the phases, dying out, following a target that goes away, and the trail's moves.
#include "objects/FollowingEffect.h"

#include "PassiveFixture.h"
#include "objects/TrailRecord.h"

// The tests build a definition with DefineEffect, place the effect with Start and call Update
// themselves. One call is one tick, so the expected tick numbers can be worked out by hand.
class FollowingEffectTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 EffectTable = 0x35;
	static constexpr u16 BlastTable = 0x3B;

	/** An effect of phases 4, 4, 4 ticks, a particle every 2 ticks living 5, rising 3 a tick, spacing 64. */
	i32 DefineEffect(const char* name, CWords words = {})
	{
		std::vector<std::pair<i32, i32>> all = {{CFollowingEffect::eWordPhaseDurations, 4},
												{CFollowingEffect::eWordPhaseDurations + 1, 4},
												{CFollowingEffect::eWordPhaseDurations + 2, 4},
												{CFollowingEffect::eWordEmissionInterval, 2},
												{CFollowingEffect::eWordParticleLifetimes, 5},
												{CFollowingEffect::eWordParticleLifetimes + 1, 5},
												{CFollowingEffect::eWordParticleLifetimes + 2, 5},
												{CFollowingEffect::eWordRise, 3},
												{CFollowingEffect::eWordSpacing, 64}};
		// The caller's words go after the defaults and the loop below writes in list order, so an
		// index given twice ends with the caller's value. The loop also runs after the -1 entries,
		// which a caller can replace in the same way.
		all.insert(all.end(), words.begin(), words.end());
		std::vector<i32> values(33, 0);
		values[0] = 0x80401;
		values[7] = values[9] = values[11] = values[13] = -1;
		for (const auto& [index, value] : all)
		{
			values[static_cast<size_t>(index)] = value;
		}
		return ParameterDatabase.AddRecord(EffectTable, name, values.data(), 33, "PieceModel");
	}

	CFollowingEffect* Start(i32 definition, i32 x, i32 y)
	{
		CFollowingEffect* effect = Make<CFollowingEffect>(definition);
		effect->SetVisibilityMask(0xFFFF);
		// A cell is 256 units wide and 128 is its middle: cell 10 gives 10 * 256 + 128 = 2688.
		effect->SetPosition(CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128), GroundLevel}, 0,
							0, 0, 1);
		return effect;
	}

	/** Updates @p effect until it leaves; the tick it left on (at most @p limit), or 0. */
	static i32 Run(CFollowingEffect* effect, i32 limit)
	{
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			// Update answers 0 on the tick the effect leaves, so a result of 0 from Run means it
			// was still there after the last tick.
			if (!effect->Update(0))
			{
				return tick;
			}
		}
		return 0;
	}
};

TEST_F(FollowingEffectTest, AnEffectEmitsThroughItsPhasesThenDiesOut)
{
	CFollowingEffect* effect = Start(DefineEffect("Puff"), 10, 10);
	i32 most = 0;
	i32 phase3At = 0;
	i32 left = 0;
	// Forty ticks reach well past the latest expected end, 12 + 5 = 17. An effect that stayed
	// would keep left at 0 and fail the comparison with phase3At.
	for (i32 tick = 1; tick <= 40 && !left; ++tick)
	{
		if (!effect->Update(0))
		{
			left = tick;
			break;
		}
		most = effect->CountParticles() > most ? effect->CountParticles() : most;
		if (effect->phase == CFollowingEffect::ePhaseDyingOut && !phase3At)
		{
			phase3At = tick;
		}
	}
	EXPECT_GT(most, 1);
	EXPECT_EQ(phase3At, 12) << "three phases of four ticks";
	EXPECT_GT(left, phase3At);
	EXPECT_LE(left, phase3At + 5) << "the last particle ages out within its lifetime";
	EXPECT_FALSE(effect->flags & CWorldObject::eFlagOnGrid);
}

TEST_F(FollowingEffectTest, AnEffectWhoseTargetGoesAwayKeepsItsParticlesUntilTheyAgeOut)
{
	CActive* unit = MakeActive(unitDefinition, 0, 20, 20);
	CFollowingEffect* effect = Start(DefineEffect("Exhaust"), 20, 20);
	effect->SetFlags0x28();
	effect->SetTarget(unit);
	effect->SetFlag1();
	// These six ticks and the two single updates below make 8, short of the 12 that the phases
	// last. The dying out seen later therefore comes from the lost target, not from the phases
	// running out.
	EXPECT_EQ(Run(effect, 6), 0);
	unit->SetPosition(CPosition{21 * 256 + 128, 20 * 256 + 128, GroundLevel}, 0, 0, 0, 3);
	EXPECT_EQ(effect->Update(0), 1);
	EXPECT_EQ(effect->position.x, 21 * 256 + 128) << "it follows the target's move";
	const i32 particles = effect->CountParticles();
	// With no particles here, the check after the target's removal would prove nothing.
	ASSERT_GT(particles, 0);
	unit->RemoveFromMap(0);
	EXPECT_EQ(effect->Update(0), 1);
	EXPECT_EQ(effect->target, nullptr);
	EXPECT_EQ(effect->phase, CFollowingEffect::ePhaseDyingOut);
	EXPECT_GT(effect->CountParticles(), 0) << "the particles are still drawn";
	EXPECT_GT(Run(effect, 10), 0);
}

TEST_F(FollowingEffectTest, ARepeatingEffectCyclesAndMakesItsExplosionEachTime)
{
	const i32 blast = DefineObject(BlastTable, "Flare", 0x20401, 23, {{21, 200}});
	CFollowingEffect* effect = Start(DefineEffect("Torch", {{CFollowingEffect::eWordPhase0Explosion, blast}}), 30, 30);
	effect->SetFlag1();
	i32 phase0Starts = 0;
	i32 previous = 0;
	for (i32 tick = 1; tick <= 36; ++tick)
	{
		ASSERT_EQ(effect->Update(0), 1) << tick;
		// Counts steps from phase 2 back to phase 0. Because previous starts at 0, the phase 0 the
		// effect begins in is not counted.
		phase0Starts += effect->phase == 0 && previous == 2 ? 1 : 0;
		previous = effect->phase;
	}
	EXPECT_EQ(phase0Starts, 3) << "a cycle of twelve ticks starts over at ticks 12, 24 and 36";
	// Phase 0 ends at ticks 4, 16 and 28. All three explosions must still be live here; the loop
	// calls Update on the effect alone.
	EXPECT_EQ(CountLive(0x20401), 3) << "one explosion at the end of each phase 0";
}

TEST_F(FollowingEffectTest, MovingTheEffectEmitsByDistance)
{
	CFollowingEffect* effect = Start(DefineEffect("Trail"), 40, 40);
	effect->DieOut();
	const CPosition far{43 * 256 + 128, 40 * 256 + 128, GroundLevel};
	// The move covers 3 * 256 = 768 units, far more than the spacing of 64, so it is the second
	// argument that holds the emission back.
	EXPECT_EQ(effect->MoveTo(far, 1), 0);
	EXPECT_EQ(effect->position.x, far.x);
	EXPECT_EQ(effect->CountParticles(), 0) << "no emission asked";
	const CPosition further{46 * 256 + 128, 40 * 256 + 128, GroundLevel};
	effect->MoveTo(further, 0);
	EXPECT_EQ(effect->CountParticles(), 1) << "three cells in one move emit one particle";
	// This point is 32 units on, half the spacing of 64: no second particle appears and MoveTo
	// answers the 32.
	const CPosition near{46 * 256 + 160, 40 * 256 + 128, GroundLevel};
	EXPECT_EQ(effect->MoveTo(near, 0), 32);
	EXPECT_EQ(effect->CountParticles(), 1);
}

TEST_F(FollowingEffectTest, StillParticlesNeitherDriftNorRise)
{
	struct SCase
	{
		bool still;
		bool moves;
	};
	const SCase cases[] = {{true, false}, {false, true}};
	i32 n = 0;
	for (const SCase& c : cases)
	{
		CFollowingEffect* effect = Start(DefineEffect(c.still ? "Still" : "Drifting"), 50 + 4 * n, 50);
		if (c.still)
		{
			effect->SetFlag4();
		}
		effect->DieOut();
		// The particle under test comes from this move, which still emits after DieOut: 384 units
		// in x is well past the spacing of 64.
		effect->MoveTo(CPosition{static_cast<u16>((52 + 4 * n) * 256), 50 * 256, GroundLevel}, 0);
		ASSERT_NE(effect->particles, nullptr);
		// The values are copied before the updates so that they can be compared afterwards. Two
		// updates stay below the lifetime of 5, so the particle is still there.
		const u16 x = effect->particles->x;
		const u16 y = effect->particles->y;
		const u16 z = effect->particles->z;
		effect->Update(0);
		effect->Update(0);
		ASSERT_NE(effect->particles, nullptr);
		const bool moved = effect->particles->x != x || effect->particles->y != y || effect->particles->z != z;
		EXPECT_EQ(moved, c.moves) << (c.still ? "still" : "drifting");
		if (c.moves)
		{
			EXPECT_EQ(effect->particles->z, z + 6) << "rises by the definition's rise each tick";
		}
		++n;
	}
}

TEST_F(FollowingEffectTest, ParticlesSurviveASaveRecord)
{
	CFollowingEffect* effect = Start(DefineEffect("Kept"), 60, 60);
	// Four ticks at one particle every 2 ticks leave more than one alive, so the record has to
	// carry a list and not just a single particle.
	for (i32 tick = 0; tick < 4; ++tick)
	{
		effect->Update(0);
	}
	const i32 particles = effect->CountParticles();
	ASSERT_GT(particles, 1);
	i32 closed = 0;
	CFollowingEffect* copy = RoundTrip<CFollowingEffect>(effect, closed);
	EXPECT_EQ(closed, 1);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->CountParticles(), particles);
	EXPECT_EQ(copy->phase, effect->phase);
	EXPECT_EQ(copy->emissionTimer, effect->emissionTimer);
	EXPECT_EQ(copy->particles->ticksLeft, effect->particles->ticksLeft);
	EXPECT_EQ(copy->particles->z, effect->particles->z);
}
