// Debris: the spread of one throw, the flight, landing with impact and fragments, and leaving the level.
#include "objects/Debris.h"

#include "PassiveFixture.h"
#include "world/GameRandom.h"

// Throws single pieces and counts what they leave behind. The live objects are counted by class
// id: 0x20401 for the blast and 0x40401 for debris.
class DebrisTest : public CPassiveWorldTest
{
protected:
	static constexpr u16 DebrisTable = 0x37;
	static constexpr u16 BlastTable = 0x3B;

	i32 blast = -1;

	void SetUp() override
	{
		CPassiveWorldTest::SetUp();
		blast = DefineObject(BlastTable, "Blast", 0x20401, 23, {{21, 50}});
	}

	/** A debris definition: lifetime 100, @p words on top, no trail, impact or fragments unless named. */
	static i32 DefineDebris(const char* name, CWords words)
	{
		// Defaults come first and the caller's words are appended, so when the list is written out
		// in order a word named by the caller wins. A lifetime of 2, for example, replaces the
		// 100.
		std::vector<std::pair<i32, i32>> all = {{CDebris::eWordLifetime, 100}};
		for (i32 slot = 0; slot < 4; ++slot)
		{
			// Each of the four fragment slots takes three words, and the second names the
			// fragment's definition. It needs -1 for "none", since 0 could be read as a record.
			all.emplace_back(CDebris::eWordFragments + slot * 3 + 1, -1);
		}
		all.insert(all.end(), words.begin(), words.end());
		std::vector<i32> values(38, 0);
		values[0] = 0x40401;
		values[7] = values[9] = values[11] = values[13] = -1;
		for (const auto& [index, value] : all)
		{
			// The index is not checked, so a word must lie below 38, the size of the record.
			values[static_cast<size_t>(index)] = value;
		}
		return ParameterDatabase.AddRecord(DebrisTable, name, values.data(), 38, "PieceModel");
	}

	CDebris* Throw(i32 definition, const CPosition& from, u8 heading)
	{
		CDebris* piece = Make<CDebris>(definition);
		piece->SetVisibilityMask(0xFFFF);
		// The visibility is set beforehand, and the throw itself puts the piece on the map.
		piece->Throw(from, heading, 0, 0);
		return piece;
	}

	/** Updates @p piece until it leaves; the ticks it flew (at most @p limit). */
	static i32 Fly(CDebris* piece, i32 limit = 400)
	{
		// Counts from 1, so 0 is free to mean that the piece was still flying at the limit. A
		// result of 1 means it left on its very first update.
		for (i32 tick = 1; tick <= limit; ++tick)
		{
			if (!piece->Update(0))
			{
				return tick;
			}
		}
		return 0;
	}

	static CPosition Cell(i32 x, i32 y, i32 height = 0)
	{
		// A cell is 256 units wide and the position is its centre: column 20 gives 20 * 256 + 128
		// = 5248, and shifting right by 8 gives 20 again.
		return CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
						 static_cast<u16>(GroundLevel + height)};
	}
};

TEST_F(DebrisTest, ADefinitionOfZerosStillFlies)
{
	// Speed, pitch and throw distance all stay 0; only the lifetime is set. The piece must still
	// get through its first update on the grid, and the expected ticks work out to 384.
	CDebris* piece = Throw(DefineDebris("Dust", {}), Cell(20, 20), 0);
	EXPECT_GE(piece->speed, 0);
	EXPECT_EQ(piece->Update(0), 1);
	EXPECT_TRUE(piece->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(piece->groundOnlyTicks, 384 / 1 + 1 - 1);
}

TEST_F(DebrisTest, ASteepLaunchPitchIsCappedAfterItsSpread)
{
	const i32 definition = DefineDebris(
		"Steep", {{CDebris::eWordLaunchPitch, 100}, {CDebris::eWordSpeed, 32}, {CDebris::eWordThrowDistance, 8}});
	// The spread is random, so one throw proves little; 24 seeds sample it. The defined pitch of
	// 100 lies far above the cap, and no seed may bring the result over 63.
	for (i32 seed = 1; seed <= 24; ++seed)
	{
		SetGameRandomSeed(seed * 7919);
		CDebris* piece = Throw(definition, Cell(30, 30, 200), 0);
		const i32 pitch = static_cast<i8>(piece->pitch);
		EXPECT_GE(pitch, 46) << seed;
		EXPECT_LE(pitch, 63) << seed;
		const i32 heading = static_cast<i32>(piece->direction);
		// Thrown along 0, the piece leaves at 16 or at -16, which reads as 240 in a byte.
		EXPECT_TRUE(heading == 240 || heading == 16) << "it leaves 16 to one side: " << heading;
	}
}

TEST_F(DebrisTest, APieceThatLandsMakesItsImpactAndThrowsItsFragments)
{
	const i32 fragment = DefineDebris("Chip", {{CDebris::eWordSpeed, 8}, {CDebris::eWordThrowDistance, 2}});
	// The words at +1 and +7 are the definitions of slots 0 and 2, and +8 is the last word of slot
	// 2. Slots 1 and 3 keep -1, so a gap between filled slots is covered as well.
	const i32 definition = DefineDebris("Chunk", {{CDebris::eWordSpeed, 16},
												  {CDebris::eWordThrowDistance, 8},
												  {CDebris::eWordLaunchPitch, 20},
												  {CDebris::eWordImpactExplosion, blast},
												  {CDebris::eWordFragments + 1, fragment},
												  {CDebris::eWordFragments + 7, fragment},
												  {CDebris::eWordFragments + 8, 64}});
	CDebris* piece = Throw(definition, Cell(40, 40), 64);
	// The piece has to fly for at least one full update before it lands. Once it has left it is
	// not counted any more, so the two debris objects found are the fragments.
	EXPECT_GT(Fly(piece), 1);
	EXPECT_EQ(CountLive(0x20401), 1) << "the impact explosion";
	EXPECT_EQ(CountLive(0x40401), 2) << "two fragment slots of four are filled";
}

TEST_F(DebrisTest, APieceThatLeavesTheLevelMakesNoImpact)
{
	const i32 definition = DefineDebris("Far", {{CDebris::eWordSpeed, 128},
												{CDebris::eWordThrowDistance, 200},
												{CDebris::eWordLaunchPitch, 40},
												{CDebris::eWordImpactExplosion, blast}});
	// It starts high up and close to the edge of the level, fast enough to be outside before it
	// can come down.
	CDebris* piece = Throw(definition, Cell(126, 60, 100), 64);
	EXPECT_GT(Fly(piece), 0);
	// Being off the grid without a blast tells this ending apart from a landing, where Fly would
	// answer a tick number just the same.
	EXPECT_FALSE(piece->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(CountLive(0x20401), 0);
}

TEST_F(DebrisTest, APieceWhoseLifetimeRunsOutLandsWhereItIs)
{
	const i32 definition = DefineDebris("Short", {{CDebris::eWordLifetime, 2},
												  {CDebris::eWordSpeed, 4},
												  {CDebris::eWordThrowDistance, 100},
												  {CDebris::eWordLaunchPitch, 30},
												  {CDebris::eWordImpactExplosion, blast}});
	// From 400 above the ground at speed 4 the piece cannot reach the ground in two ticks, so the
	// blast must come from the lifetime running out.
	CDebris* piece = Throw(definition, Cell(50, 50, 400), 0);
	EXPECT_EQ(Fly(piece), 2);
	EXPECT_EQ(CountLive(0x20401), 1);
}

// A destroyed object whose remains are debris throws them from where it stood; a piece that is only put down would
// not be on the map, and the object would answer no remains.
TEST_F(DebrisTest, DebrisRemainsAreThrownFromTheDestroyedObject)
{
	const i32 piece = DefineDebris("Shard", {{CDebris::eWordSpeed, 16}, {CDebris::eWordThrowDistance, 8}});
	const i32 crate = DefinePassive(0x3C, "Crate", 0, {{CParameterRecord::eWordRemains, piece}});
	CMapObject* object = Make<CMapObject>(crate);
	ASSERT_NE(object, nullptr);
	(void)object->SetPosition(Cell(20, 20), 0, 0, 0, 1);
	// The cast also fails if the remains are of some other class, so the null check covers both no
	// remains and wrong remains.
	CDebris* remains = dynamic_cast<CDebris*>(object->SpawnRemains(0, 0));
	ASSERT_NE(remains, nullptr);
	EXPECT_TRUE(remains->flags & CWorldObject::eFlagOnGrid);
	EXPECT_EQ(remains->position.x >> 8, 20);
	EXPECT_EQ(remains->position.y >> 8, 20);
	EXPECT_EQ(remains->Update(0), 1) << "it flies";
}
