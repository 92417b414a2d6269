/*
 * Runs explosions, targeted explosions, beams and the effects they start in a live test world and
 * checks their timing, cell marks, movement and saved form. Definitions are added to the parameter
 * database, objects created from them go on the map, and the helpers find them again by scanning
 * the global block lists. Tick advances the explosions found there, so followers and marks arise
 * as a result of updates. Lifetime is by reference count: the map and the test each hold their own
 * reference, and a test must give up its own before TearDown counts the pools.
 */
#include "../world/ActiveFixture.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "objects/Beam.h"
#include "objects/FollowingEffect.h"
#include "objects/TargetedExplosion.h"
#include "world/CellGrid.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
class CExplosionWorldTest : public CActiveWorldTest
{
protected:
	static constexpr u16 ExplosionTable = 0x58;
	// Numbers the definitions so that each gets its own name, including two versions added to the
	// same table.
	i32 defined = 0;

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
		// DefineExplosion names this model by default, so it has to be in the cache before a test
		// creates its explosions.
		CModel* flames = new CModel;
		flames->Name = "Flames";
		flames->FrameCounts = 3u << 24;
		AddModelToCache(flames);
	}
	void TearDown() override
	{
		for (CExplosion* explosion : Explosions())
		{
			// Two references go here: leaving the map ends the map's hold, and Release returns the
			// one Explosions added. An explosion still live after this loop is one whose reference
			// a test failed to give back, which the pool counts then show.
			explosion->RemoveFromMap(0);
			explosion->Release();
		}
		EXPECT_EQ(ExplosionPool.GetLiveCount(), 0u) << "every explosion went back to its pool";
		EXPECT_EQ(TargetedExplosionPool.GetLiveCount(), 0u);
		RemoveAllObjects();
		std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));
		CActiveWorldTest::TearDown();
	}

	/** An explosion definition in table @p table (one version each call) lasting @p duration. */
	i32 DefineExplosion(u16 table, i32 duration, i32 flags, i32 next = -1, const char* model = "Flames",
						i32 effect = -1)
	{
		i32 words[23] = {};
		words[0] = 0x20401;
		words[7] = -1;
		words[eExplosionWordEffect] = effect;
		// A value of -1 in a link word means none, so by default an explosion has no follower, no
		// spawned object and no effect.
		words[eExplosionWordNext] = next;
		words[eExplosionWordSpawned] = -1;
		words[eExplosionWordDuration] = duration;
		words[eExplosionWordFlags] = flags;
		const std::string name = "Explosion" + std::to_string(++defined);
		return ParameterDatabase.AddRecord(table, name.c_str(), words, 23, model);
	}

	/** The explosions on the map, each with a reference for the caller, in block-list order. */
	static std::vector<CExplosion*> Explosions()
	{
		std::vector<CExplosion*> found;
		for (CBlockObjectList* list : BlockObjectLists)
		{
			for (i32 i = 0; list && i < list->count; ++i)
			{
				if (CExplosion* explosion = dynamic_cast<CExplosion*>(list->items[i]))
				{
					// The reference keeps the pointer valid while the caller's updates take
					// explosions off the lists. Every caller must therefore release each entry it
					// receives.
					explosion->AddRef();
					found.push_back(explosion);
				}
			}
		}
		return found;
	}
	/** One game tick of every explosion on the map. */
	static void Tick()
	{
		// Works on a snapshot, so a follower created during this tick gets its first update in the
		// next one. That one-tick shift is part of the tick counts the tests expect.
		for (CExplosion* explosion : Explosions())
		{
			// Bit 2 of the flags is set while the object is on the map. An entry that an earlier
			// update in this tick has removed is skipped but still released.
			if (explosion->flags & 2)
			{
				explosion->Update(0);
			}
			explosion->Release();
		}
	}
	static i32 CountOf(i32 id)
	{
		i32 count = 0;
		for (CExplosion* explosion : Explosions())
		{
			// Compares the table half of the ids and ignores the version, because a chained fire
			// may come in either of its two versions.
			count += (explosion->definitionId >> 16) == (id >> 16) ? 1 : 0;
			explosion->Release();
		}
		return count;
	}
	static CPosition Cell(i32 x, i32 y, i32 level = 0)
	{
		return CPosition{static_cast<u16>(x * 256 + 128), static_cast<u16>(y * 256 + 128),
						 static_cast<u16>((level << 13) | 40)};
	}
	static void Start(i32 id, const CPosition& at, i32 delay = 0)
	{
		// The arguments after the id are the visibility mask, the position, the direction, a
		// further value left at 0 here, and the delay in ticks.
		CExplosion* explosion = CExplosion::Create(id, 0xffff, at, 0, 0, delay);
		// A fatal assertion leaves just this helper; the calling test carries on and sees the
		// missing explosion in its counts.
		ASSERT_NE(explosion, nullptr);
		explosion->Release();
	}
};

bool SameAt(const CPosition& a, const CPosition& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(CExplosionWorldTest, ChainsMarksAndHandOver)
{
	// Smoke follows fire; fire marks its own level and is chained in a random version; a blast starts fire at once.
	const i32 smoke = DefineExplosion(0x5a, 2, 0);
	const i32 fire = DefineExplosion(0x59, 4, eExplosionMarksOwnLevel, smoke);
	DefineExplosion(0x59, 4, eExplosionMarksOwnLevel, smoke);
	const i32 blast = DefineExplosion(ExplosionTable, 3, 0, fire);
	const CPosition here = Cell(20, 20);

	Start(blast, here);
	EXPECT_EQ(CountOf(fire), 0);
	Tick();
	EXPECT_EQ(CountOf(fire), 1) << "a non-marking explosion starts its follower with its first tick";
	EXPECT_TRUE(IsExplosionMarked(here));

	// A second blast in the burning cell: its fire is not created; on another level of the cell it is.
	Start(blast, here);
	// This blast has the same x and y but level 1, where no mark is set yet. In the next tick it
	// adds the second fire, while the blast on level 0 adds none.
	Start(blast, Cell(20, 20, 1));
	Tick();
	EXPECT_EQ(CountOf(fire), 2);
	EXPECT_TRUE(IsExplosionMarked(Cell(20, 20, 1)));

	// The fire hands over to smoke when it ends (4 ticks), clearing its mark first; smoke marks nothing. The fire of
	// level 1 started a tick later and ends a tick later.
	for (i32 t = 0; t < 3; ++t)
	{
		EXPECT_EQ(CountOf(smoke), 0) << "tick " << t;
		Tick();
	}
	EXPECT_EQ(CountOf(fire), 1);
	EXPECT_EQ(CountOf(smoke), 1);
	EXPECT_FALSE(IsExplosionMarked(here));
	EXPECT_TRUE(IsExplosionMarked(Cell(20, 20, 1)));
	Tick();
	EXPECT_EQ(CountOf(fire), 0);
	EXPECT_EQ(CountOf(smoke), 2);
	EXPECT_FALSE(IsExplosionMarked(Cell(20, 20, 1)));
	// The smokes last 2 ticks and were created in ticks 5 and 6, so they end in ticks 7 and 8; the
	// third tick here finds nothing left.
	for (i32 t = 0; t < 3; ++t)
	{
		Tick();
	}
	EXPECT_EQ(CountOf(smoke), 0) << "all ended";
	EXPECT_EQ(ExplosionPool.GetLiveCount(), 0u);
}

TEST_F(CExplosionWorldTest, DelayedStartAndVersionFallback)
{
	const i32 fire = DefineExplosion(0x59, 5, eExplosionMarksOwnLevel);
	const i32 blast = DefineExplosion(ExplosionTable, 5, eExplosionMarksBit2 | 7, fire);
	CExplosion* early = CExplosion::Create(blast + 9, 0x3, Cell(5, 5), 64, 0, 6);
	ASSERT_NE(early, nullptr);
	EXPECT_EQ(early->definitionId, blast) << "a version beyond the table falls back to version 0";
	EXPECT_EQ(early->GetFlashLevel(), 7);
	EXPECT_TRUE(IsExplosionMarked(Cell(5, 5, 2))) << "flag 0x20 marks bit 2 as soon as it is placed";
	EXPECT_EQ(early->GetVisibilityMask(), 0x3);
	EXPECT_EQ(early->PlaceAtCell(5, 5, 0, 0, 1), 0);
	EXPECT_EQ(early->IsHittable(), 0);

	i32 ticks = 0;
	i32 followerAt = 0;
	// The reference from Create keeps the object readable after it leaves the map, which lets the
	// loop poll its flags. With delay 6 and duration 5 it runs 11 times.
	while (early->flags & 2)
	{
		Tick();
		++ticks;
		if (followerAt == 0 && CountOf(fire) == 1)
		{
			followerAt = ticks;
			EXPECT_EQ(early->animation[0], 1) << "frame 0 came with the last tick of the delay";
		}
		ASSERT_LE(ticks, 20);
	}
	EXPECT_EQ(followerAt, 7) << "the follow-ups wait for the delay";
	EXPECT_EQ(ticks, 11) << "the full duration after the delay";
	EXPECT_FALSE(IsExplosionMarked(Cell(5, 5, 2)));
	early->Release();
	EXPECT_EQ(CExplosion::Create(-1, 0xffff, Cell(5, 5), 0, 0, 0), nullptr);
}

TEST_F(CExplosionWorldTest, FollowsItsObjectWithAndWithoutRotate)
{
	// A duration of 50 far exceeds the updates made here, so an explosion that ends does so
	// because of its object and not its age.
	const i32 hit = DefineExplosion(ExplosionTable, 50, 0);
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10);
	const CPosition base = unit->position;
	struct SCase
	{
		i32 rotate;
		i32 dx, dy;
	} cases[] = {{0, 40, 0}, {1, 40, 0}, {1, 0, -100}};
	for (const SCase& c : cases)
	{
		unit->SetPosition(base, 0, 0, 0, 3);
		CTargetedExplosion* flash = new CTargetedExplosion;
		ASSERT_TRUE(flash->InitFromDefinition(hit));
		CPosition at = base;
		at.x = static_cast<u16>(at.x + c.dx);
		at.y = static_cast<u16>(at.y + c.dy);
		at.z = static_cast<u16>(at.z + 30);
		flash->SetPosition(at, 0, 0, 0, 1);
		// Attach must follow SetPosition and precede the unit's move, as the offset to keep is the
		// one between the two at this moment.
		flash->Attach(unit, c.rotate);

		// Move by (100, 50) and turn a quarter clockwise.
		CPosition moved = base;
		moved.x = static_cast<u16>(moved.x + 100);
		moved.y = static_cast<u16>(moved.y + 50);
		unit->SetPosition(moved, 64, 0, 0, 3);
		EXPECT_EQ(flash->Update(0), 1);
		CPosition expected = at;
		if (c.rotate)
		{
			// (dx, dy) turned a quarter clockwise is (-dy, dx).
			expected = moved;
			// A full circle is 256 steps, so direction 64 is a quarter. The offset (40, 0) becomes
			// (0, 40), and (0, -100) becomes (100, 0).
			expected.x = static_cast<u16>(expected.x - c.dy);
			expected.y = static_cast<u16>(expected.y + c.dx);
			expected.z = static_cast<u16>(expected.z + 30);
			EXPECT_EQ(flash->direction, 64);
		}
		else
		{
			expected.x = static_cast<u16>(expected.x + 100);
			expected.y = static_cast<u16>(expected.y + 50);
		}
		EXPECT_TRUE(SameAt(flash->position, expected)) << "rotate " << c.rotate << ": " << flash->position.x << ","
													   << flash->position.y << "," << flash->position.z;
		// A second update without movement must leave the position alone; applying the last move
		// again would shift it by another (100, 50).
		EXPECT_EQ(flash->Update(0), 1) << "standing still";
		EXPECT_TRUE(SameAt(flash->position, expected));
		flash->RemoveFromMap(0);
		flash->Release();
	}

	// An explosion whose object leaves the world ends with it.
	CTargetedExplosion* flash = new CTargetedExplosion;
	ASSERT_TRUE(flash->InitFromDefinition(hit));
	flash->SetPosition(base, 0, 0, 0, 1);
	flash->Attach(unit, 0);
	unit->RemoveFromMap(0);
	EXPECT_EQ(flash->Update(0), 0);
	EXPECT_EQ(flash->flags & 2, 0u);
	flash->Release();
}

TEST_F(CExplosionWorldTest, RecordsRoundTripAndMarkAgain)
{
	const i32 fire = DefineExplosion(0x59, 9, eExplosionMarksOwnLevel);
	CActive* unit = MakeActive(unitDefinition, -1, 12, 12);
	CTargetedExplosion* flash = new CTargetedExplosion;
	ASSERT_TRUE(flash->InitFromDefinition(fire));
	CPosition at = unit->position;
	at.x = static_cast<u16>(at.x + 60);
	flash->SetPosition(at, 0, 0, 0, 1);
	flash->Attach(unit, 1);
	// These values differ from what the definition and Attach give, so they can come back only
	// from the record. A remaining time of 12 against a total of 9 stands for an explosion with 3
	// ticks of delay left.
	flash->lifetimeRemaining = 12;
	flash->frameIndex = 2;
	flash->heightOffset = -7;

	CBuffer bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(flash);
		ASSERT_EQ(archive.Close(), 1);
	}
	flash->RemoveFromMap(0);
	// The map is wiped so that a mark found after loading must come from the loaded object.
	// Reading alone sets none; RegisterId does.
	std::memset(ExplosionMarkMap, 0, sizeof(ExplosionMarkMap));

	CTargetedExplosion* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->lifetimeRemaining, 12);
	EXPECT_EQ(loaded->lifetimeTotal, 9);
	EXPECT_EQ(loaded->frameIndex, 2);
	ASSERT_NE(loaded->followed, nullptr) << "the followed object is written with the explosion";
	EXPECT_TRUE(SameAt(loaded->followed->position, unit->position));
	EXPECT_TRUE(SameAt(loaded->lastPosition, unit->position));
	EXPECT_EQ(loaded->rotate, 1);
	EXPECT_EQ(loaded->angleOffset, flash->angleOffset);
	EXPECT_EQ(loaded->distance, 60);
	EXPECT_EQ(loaded->heightOffset, -7);
	EXPECT_FALSE(IsExplosionMarked(at));
	loaded->RegisterId();
	EXPECT_TRUE(IsExplosionMarked(at)) << "a loaded explosion marks its cell again";
	ClearExplosionCell(eExplosionMarksOwnLevel, at);
	loaded->Release();
	flash->Release();

	// A record cut short is refused without a crash.
	bytes.size -= 3;
	CTargetedExplosion* cut = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(cut);
		// Close reports the failed read with 0. The object may or may not have been created by
		// then, so the pointer is tested before its release.
		EXPECT_EQ(archive.Close(), 0);
	}
	if (cut)
	{
		cut->Release();
	}
}

TEST_F(CExplosionWorldTest, BeamKeepsItsEndPointAndIsNeverHit)
{
	const i32 beamId = DefineExplosion(0x5b, 0, 0, -1, "TestModel");
	CBeam* beam = new CBeam;
	ASSERT_TRUE(beam->InitFromDefinition(beamId));
	beam->SetPosition(Cell(8, 8), 0, 0, 0, 1);
	// Three different values make a swapped or dropped coordinate show up after the round trip.
	beam->endPoint = CPosition{0x1234, 0x2345, 0x0456};
	// The definition has a duration of 0, which would end an ordinary explosion clock on its first
	// tick, yet the beam has to stay on the map.
	EXPECT_EQ(beam->Update(0), 1);
	EXPECT_EQ(beam->flags & 2, 2u) << "a beam does not expire by itself";
	EXPECT_EQ(beam->IsHittable(), 0);
	EXPECT_EQ(beam->HasObjectId(), 0);

	CBuffer bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(beam);
		ASSERT_EQ(archive.Close(), 1);
	}
	CBeam* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	CPosition end;
	loaded->GetEndPosition(end);
	EXPECT_TRUE(SameAt(end, beam->endPoint));
	loaded->Release();
	beam->RemoveFromMap(0);
	beam->Release();
}

TEST_F(CExplosionWorldTest, FirstTickStartsItsEffect)
{
	i32 words[23] = {};
	words[0] = 0x80401;
	words[7] = words[9] = words[11] = words[13] = -1;
	const i32 smokeTrail = ParameterDatabase.AddRecord(0x5c, "SmokeTrail", words, 23, "TestModel");
	const i32 blast = DefineExplosion(ExplosionTable, 3, 0, -1, "Flames", smokeTrail);

	// The pool count is taken beforehand and compared as a difference, so effects that already
	// exist do not matter.
	const u32 before = FollowingEffectPool.GetLiveCount();
	CExplosion* explosion = CExplosion::Create(blast, 0x5, Cell(9, 9), 32, 0, 2);
	ASSERT_NE(explosion, nullptr);
	explosion->Update(0);
	explosion->Update(0);
	EXPECT_EQ(FollowingEffectPool.GetLiveCount(), before) << "still waiting";
	// With delay 2 the first two updates only wait, and this third one is the first tick.
	explosion->Update(0);
	ASSERT_EQ(FollowingEffectPool.GetLiveCount(), before + 1) << "the effect starts with the first tick";
	CFollowingEffect* effect = nullptr;
	for (CBlockObjectList* list : BlockObjectLists)
	{
		for (i32 i = 0; list && i < list->count; ++i)
		{
			// Keeps the first match and adds no reference, so the pointer must not be used once
			// the effect has left the map.
			effect = effect ? effect : dynamic_cast<CFollowingEffect*>(list->items[i]);
		}
	}
	ASSERT_NE(effect, nullptr);
	EXPECT_TRUE(SameAt(effect->position, explosion->position));
	EXPECT_EQ(effect->direction, 32);
	EXPECT_EQ(effect->GetVisibilityMask(), 0x5);
	effect->RemoveFromMap(0);
	explosion->Release();
}
