#include "ActiveFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "world/Command.h"

#include <cstring>

namespace
{
/** A small world of a few hundred active objects run for 1,000 ticks; the saved records are hashed. */
class CActiveWorldRunTest : public CActiveWorldTest
{
protected:
	static constexpr i32 ObjectCount = 300;
	static constexpr i32 Ticks = 1000;

	/** Removes every object and resets the grid and the clocks, as a new game does. */
	void ClearWorld()
	{
		RemoveAllObjects();
		GameTickCounter = 0;
		SetGameRandomSeed(1);
		// The level-players' saves are part of each object's: what the first run left in them goes as well.
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->statistics = CPlayerStatistics();
			levelPlayer->talkLimiter = CTalkLimiter();
			levelPlayer->lastPlayerTalkTick = 0;
			levelPlayer->delayedTalk.SetSize(0, -1, 1);
			for (i32 i = 0; i < 3; ++i)
			{
				levelPlayer->player->eventPositions[i] = CPosition{0, 0, 0xFFFF};
				levelPlayer->player->eventCountdowns[i] = 0;
			}
			levelPlayer->player->eventRingIndex = 0;
		}
	}

	/** FNV-1a over @p bytes. */
	static u64 Hash(u64 hash, const u8* bytes, u32 size)
	{
		for (u32 i = 0; i < size; ++i)
		{
			hash = (hash ^ bytes[i]) * 0x100000001B3ull;
		}
		return hash;
	}

	u64 RunWorld()
	{
		CActiveDefinition shielded;
		shielded.regeneration = 2;
		shielded.sight = 4;
		shielded.voice = VoicePackId;
		const i32 shieldRows[3] = {100, 40, 6};
		const i32 shieldId = ParameterDatabase.AddRecord(0x30, "RunShield", shieldRows, 3, "");
		shielded.shieldTable = shieldId;
		const i32 definitions[2] = {unitDefinition, Define("RunUnit", shielded)};

		// Placement comes from a generator of its own, so that the game's draws are all the world's.
		u32 placement = 12345;
		auto next = [&placement](u32 range)
		{
			placement = placement * 1103515245u + 12345u;
			return static_cast<i32>((placement >> 16) % range);
		};
		for (i32 i = 0; i < ObjectCount; ++i)
		{
			CActive* object = MakeActive(definitions[i & 1], next(3), 4 + next(120), 4 + next(120));
			object->lightMode = static_cast<u8>(next(3) == 0 ? 2 : 0);
			if (i & 1)
			{
				object->SetShieldGenerator(0);
			}
		}
		std::memset(FogPlane, 0xFF, sizeof(FogPlane));

		for (i32 tick = 1; tick <= Ticks; ++tick)
		{
			GameTickCounter = static_cast<u32>(tick) * 20; // the run passes through day, dusk, night and dawn
			i32 flags = 0;
			if (tick % 19 == 0)
			{
				flags |= 1;
			}
			if (tick % 21 == 0)
			{
				flags |= 2;
			}
			for (CActive* object : objects)
			{
				if ((flags & 2) && (object->flags & CWorldObject::eFlagOnGrid))
				{
					object->StepVisibility(0);
				}
			}
			for (i32 i = 0; i < ObjectCount; ++i)
			{
				CActive* object = objects[static_cast<std::size_t>(i)];
				if (!(object->flags & CWorldObject::eFlagOnGrid))
				{
					continue;
				}
				object->Update(flags);
				if ((i + tick) % 10 != 0)
				{
					continue;
				}
				// Every tenth object of a tick fires at the nearest enemy it sees.
				CWorldObject* enemy = object->FindNearestEnemy(4);
				if (!enemy)
				{
					continue;
				}
				CActive* target = static_cast<CActive*>(enemy);
				if (target->HitBySplash(target->position, 0, 15, 4))
				{
					object->AddKill(target);
				}
				if ((tick & 63) == 0)
				{
					CCommand* order = new CCommand(static_cast<u16>(7 + (tick & 3)));
					order->SetTarget(target);
					object->GiveCommand(order);
					order->Release();
				}
				enemy->Release();
			}
		}

		u64 hash = 0xCBF29CE484222325ull;
		i32 alive = 0;
		// An object's save reaches its level-player and through it the level, which a save game writes first; this
		// world's level has no land to write, so the level-players leave it out while the objects are hashed.
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->levelMap = nullptr;
		}
		for (CActive* object : objects)
		{
			alive += (object->flags & CWorldObject::eFlagOnGrid) ? 1 : 0;
			u8* data = nullptr;
			u32 size = 0;
			{
				CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
				archive.WriteObjectRef(object);
				EXPECT_EQ(archive.Close(), 1);
			}
			hash = Hash(hash, data, size);
			FreeMemory(data);
		}
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->levelMap = map;
		}
		hash = Hash(hash, reinterpret_cast<const u8*>(FogPlane), sizeof(FogPlane));
		const u32 seed = static_cast<u32>(GameRandomSeed);
		hash = Hash(hash, reinterpret_cast<const u8*>(&seed), sizeof(seed));
		// The run must have done something: some objects died, the rest are still there.
		EXPECT_GT(alive, ObjectCount / 4);
		EXPECT_LT(alive, ObjectCount);
		EXPECT_NE(GameRandomSeed, 1) << "twilight lights drew from the generator";
		return hash;
	}
};

TEST_F(CActiveWorldRunTest, TwoRunsGiveTheSameState)
{
	const u64 first = RunWorld();
	ClearWorld();
	const u64 second = RunWorld();
	EXPECT_EQ(first, second);
}
} // namespace
