#include "../world/ActiveFixture.h"
#include "objects/ImpactRules.h"

#include <utility>
#include <vector>

namespace
{
class CShockWaveWorldTest : public CActiveWorldTest
{
protected:
	/** The unit of @p player standing in cell (@p x, @p y). */
	CActive* UnitAt(i32 player, i32 x, i32 y) { return MakeActive(unitDefinition, player, x, y); }

	/** Runs @p wave to its end: (tick, object, damage) of every object reached that is still active. */
	static std::vector<std::pair<i32, std::pair<CWorldObject*, i32>>> Run(CShockWave& wave)
	{
		std::vector<std::pair<i32, std::pair<CWorldObject*, i32>>> hits;
		i32 tick = 0;
		while (wave.Step(
			[&](CWorldObject* object, i32 damage)
			{
				if (object->flags & CWorldObject::eFlagInitialised)
				{
					hits.push_back({tick, {object, damage}});
				}
			}))
		{
			++tick;
			EXPECT_LE(tick, 64);
		}
		EXPECT_EQ(tick, wave.radius / 64) << "the wave lives 4 ticks per cell of radius";
		return hits;
	}
};
} // namespace

TEST_F(CShockWaveWorldTest, ReachesObjectsByDistanceNearestFirst)
{
	// Radius 3 cells, 12 ticks, growing 64 a tick; damage (768 - d) x 1000 / 768.
	CActive* centre = UnitAt(2, 20, 20);
	CActive* two = UnitAt(2, 22, 20);
	CActive* one = UnitAt(2, 20, 21);
	CActive* diagonal = UnitAt(2, 22, 21); // octagonal 512 + 128
	UnitAt(2, 23, 20);                     // 768: on the edge, outside
	UnitAt(2, 17, 23);                     // far corner, outside
	CActive* gone = UnitAt(2, 19, 20);

	CShockWave wave;
	wave.Start(768, 1000);
	CollectShockWave(wave, centre->position, centre->position, 6, nullptr, map);
	ASSERT_EQ(wave.entries.size(), 5u);
	gone->RemoveFromMap(0); // leaves the world before the wave reaches it

	using Hit = std::pair<i32, std::pair<CWorldObject*, i32>>;
	const std::vector<Hit> hits = Run(wave);
	EXPECT_EQ(hits, (std::vector<Hit>{{0, {centre, 1000}}, {4, {one, 666}}, {8, {two, 333}}, {10, {diagonal, 166}}}));
	EXPECT_TRUE(wave.entries.empty());
}

TEST_F(CShockWaveWorldTest, LastTickHitsEveryoneStillOutside)
{
	// Radius 400: 6 ticks, the wave grows to 384 only; the diagonal neighbour at 384 is hit by the last tick.
	CActive* centre = UnitAt(2, 30, 30);
	CActive* diagonal = UnitAt(2, 31, 31);
	CShockWave wave;
	wave.Start(400, 90);
	CollectShockWave(wave, centre->position, centre->position, 6, nullptr, map);
	using Hit = std::pair<i32, std::pair<CWorldObject*, i32>>;
	EXPECT_EQ(Run(wave), (std::vector<Hit>{{0, {centre, 90}}, {5, {diagonal, 3}}}));
}

TEST_F(CShockWaveWorldTest, WhomEachFlightTypeSpares)
{
	// Player 0's level player sees players 0 and 1: its ally; player 2 is an enemy.
	CActive* shooter = UnitAt(0, 40, 40);
	CActive* ally = UnitAt(1, 41, 40);
	CActive* enemy = UnitAt(2, 40, 42);
	struct SCase
	{
		const char* name;
		i32 flightType;
		CLevelPlayer* shooterPlayer;
		std::vector<CActive*> hit;
	} cases[] = {
		{"type 8 spares the shooter's side", 8, levelPlayers[0], {enemy}},
		{"weather strike spares no one", 8, nullptr, {shooter, ally, enemy}},
		{"type 11 hits allies", 11, levelPlayers[0], {shooter, ally, enemy}},
		{"type 6 hits allies", 6, levelPlayers[0], {shooter, ally, enemy}},
	};
	for (const SCase& c : cases)
	{
		CShockWave wave;
		wave.Start(768, 100);
		CollectShockWave(wave, shooter->position, shooter->position, c.flightType, c.shooterPlayer, map);
		std::vector<CActive*> hit;
		for (auto it = wave.entries.rbegin(); it != wave.entries.rend(); ++it)
		{
			hit.push_back(static_cast<CActive*>(it->object.Get()));
		}
		EXPECT_EQ(hit, c.hit) << c.name;
	}
}
