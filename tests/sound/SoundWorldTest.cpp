// The world pass of the sound update: which map objects around the camera are heard, at which volumes by their
// distance to the two ears, and the rain and wind of the level in view.
#include "sound/SoundWorld.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "engine/view/EarGains.h"
#include "level/LevelMap.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"
#include "sound/WavePack.h"
#include "sound/WaveSound.h"
#include "world/CellGrid.h"
#include "world/Footprint.h"
#include "world/LocalView.h"
#include "world/MapObject.h"
#include "world/SoundPack.h"

#include <cstring>

#include <gtest/gtest.h>

namespace
{
/** A map object the local player always sees. */
class CHeardObject : public CMapObject
{
public:
	i32 IsSeenBy(u16) override { return 1; }
};

/** A sample of silence that loads from memory. */
class CSilentSample : public CWaveSound
{
public:
	int Load() override
	{
		FreeMemory(data);
		data = static_cast<u8*>(AllocZeroed(64));
		frameCount = 32;
		byteCount = 64;
		loaded = 1;
		return 1;
	}
};

/** A sound set whose element 0 is a one-shot at entry volume 100 and element 4 a loop at 50. */
CSoundPack* MakeSoundSet(CWaveSound* shot, CWaveSound* loop)
{
	CSoundPack* set = new CSoundPack;
	set->packs.assign(5, nullptr);
	const std::pair<CWaveSound*, u32> entries[] = {{shot, 100}, {loop, 50}};
	for (i32 k = 0; k < 2; ++k)
	{
		CWavePack* pack = new CWavePack;
		pack->groupSizes[0] = 1;
		entries[k].first->AddRef();
		pack->entries = {{entries[k].first, entries[k].second}};
		set->packs[k == 0 ? 0 : 4] = pack;
	}
	return set;
}

class SoundWorldTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SoundRunning = 1;
		SoundOutputRate = 22050;
		SoundChannelLimit = 32;
		GameMode = eModeCustom;
		savedTick = GameTickCounter;
		GameTickCounter = 7000;
		level.weatherKind = 0;
		CurrentLevel = &level;
		CurrentLevelRect = CCellRect{0, 0, 256, 256};
		EarListener = CEarListener{};
		EarListener.valid = 1;
		EarListener.x = 40.0f;
		EarListener.y = 40.0f;
		EarListener.z = 8.0f;
		shot = new CSilentSample;
		loop = new CSilentSample;
		// The set's last release lets its wave packs go.
		savedSource = WavePackSource;
		InstallWavePackSource();
		set = MakeSoundSet(shot, loop);
	}
	void TearDown() override
	{
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
		ClearCellGrid();
		std::memset(PrecipitationMarks, 0, sizeof(PrecipitationMarks));
		set->Release();
		WavePackSource = savedSource;
		shot->Release();
		loop->Release();
		CurrentLevel = nullptr;
		GameMode = eModeStartUp;
		GameTickCounter = savedTick;
		EarListener = CEarListener{};
		SoundRunning = 0;
		SoundOutputRate = 0;
	}
	/** An object at cell (@p x, @p y, height 8) of @p level asking for @p request, listed in its block. */
	CHeardObject* Place(i32 x, i32 y, u8 request, i32 levelBits = 0)
	{
		CHeardObject* object = new CHeardObject;
		object->flags |= CWorldObject::eFlagAttached;
		object->position.x = x * 256;
		object->position.y = y * 256;
		object->position.z = 8 * 256 + levelBits;
		// The request as the game makes it: event bits stamped with the tick that just ran, activity bits kept.
		object->SetChangeFlagsNow(static_cast<u8>(request & 0x0F));
		object->SetChangeFlags(static_cast<u8>(request & 0xF0));
		set->AddRef();
		object->soundPack = set;
		EXPECT_EQ(AddToBlockObjectList(object, x >> 2, y >> 2), 1);
		object->Release();
		return object;
	}
	const SoundChannel* ChannelOf(const CWaveSound* source, std::uintptr_t owner) const
	{
		for (i32 i = 0; i < SoundChannelCount; ++i)
			if (SoundChannels[i].source == source && SoundChannels[i].owner == owner)
				return &SoundChannels[i];
		return nullptr;
	}

	CLevelMap level;
	CSilentSample* shot = nullptr;
	CSilentSample* loop = nullptr;
	CSoundPack* set = nullptr;
	SWavePackSource savedSource;
	u32 savedTick = 0;
};
} // namespace

TEST(EarGainsTest, GainFallsWithTheSquaredDistanceToEachEar)
{
	EarListener = CEarListener{};
	EarListener.valid = 1;
	struct Row
	{
		float x, y;
		i32 swap;
		float left, right;
	};
	const Row rows[] = {
		{-3, 0, 0, 1.0f, 30.0f / 36},         // at the left ear
		{3, 0, 0, 30.0f / 36, 1.0f},          // at the right ear
		{3, 0, 1, 1.0f, 30.0f / 36},          // the sides swapped by the options
		{0, 10, 0, 30.0f / 109, 30.0f / 109}, // ahead: both alike
		{0, 0, 0, 1.0f, 1.0f},                // 9 squared units: within full gain
	};
	for (const Row& row : rows)
	{
		SwapSoundChannels = row.swap;
		float left = -1;
		float right = -1;
		GetEarGains(row.x, row.y, 0, &left, &right);
		EXPECT_FLOAT_EQ(left, row.left) << row.x << "," << row.y;
		EXPECT_FLOAT_EQ(right, row.right) << row.x << "," << row.y;
	}
	SwapSoundChannels = 0;
	EarListener = CEarListener{};
}

TEST(EarGainsTest, ListeningAreaIsClippedToTheLevel)
{
	// Camera at x = 10 on a level whose left edge is 0: columns 0 to 34 / 4 = 8.
	const CSoundArea left = GetListeningArea(10, 100, CCellRect{0, 0, 256, 256});
	EXPECT_EQ(left.firstColumn, 0);
	EXPECT_EQ(left.endColumn, 8);
	EXPECT_EQ(left.firstRow, 20);
	EXPECT_EQ(left.endRow, 31);
	const CSoundArea right = GetListeningArea(250, 5, CCellRect{16, 16, 240, 240});
	EXPECT_EQ(right.firstColumn, 57);
	EXPECT_EQ(right.endColumn, 60);
	EXPECT_EQ(right.firstRow, 4);
}

TEST_F(SoundWorldTest, ObjectsAroundTheCameraAreHeardByTheirDistanceToTheEars)
{
	CHeardObject* near = Place(37, 40, 0x01);
	CHeardObject* far = Place(50, 40, 0x11);
	CHeardObject* outside = Place(70, 40, 0x01);
	CHeardObject* tunnel = Place(41, 41, 0x01, 1 << 13);
	// One object listed in a second block is still heard once.
	ASSERT_EQ(AddToBlockObjectList(near, 10, 9), 1);

	UpdateSound();
	// Near: the left ear is at its cell (gain 1, 127), the right one 6 away (30 / 36, 105); SoundFxVolume 204 x
	// entry volume 100 x gain / 51200.
	ASSERT_EQ(SoundChannelCount, 3);
	const SoundChannel& first = SoundChannels[0];
	EXPECT_EQ(first.source, shot);
	EXPECT_EQ(first.leftVolume, 50);
	EXPECT_EQ(first.rightVolume, 41);
	// Far: 13 and 7 cells from the ears: gains 22 and 77.
	EXPECT_EQ(SoundChannels[1].leftVolume, 8);
	EXPECT_EQ(SoundChannels[1].rightVolume, 30);
	const SoundChannel* hum = ChannelOf(loop, reinterpret_cast<std::uintptr_t>(far));
	ASSERT_NE(hum, nullptr);
	EXPECT_EQ(hum->leftVolume, 4) << "the loop's own entry volume";
	EXPECT_EQ(hum->keep, 1);
	// The pass only reads the world: the objects keep their requests, their search stamps and their block lists.
	EXPECT_EQ(near->changeFlags, 0x01);
	EXPECT_EQ(far->changeFlags, 0x11);
	EXPECT_EQ(near->searchStamps[1], 0u);
	EXPECT_EQ(outside->changeFlags, 0x01);
	EXPECT_EQ(tunnel->changeFlags, 0x01);

	// A second update in the same tick (the game stands still) renews the loop and plays no one-shot again.
	UpdateSound();
	EXPECT_EQ(SoundChannelCount, 3) << "only the loop is renewed";
	EXPECT_EQ(hum->keep, 1);

	// The next tick: the near object's event is over; a new event of the far object plays once.
	++GameTickCounter;
	far->SetChangeFlagsNow(0x01);
	EXPECT_EQ(far->changeFlags, 0x11);
	UpdateSound();
	EXPECT_EQ(SoundChannelCount, 4) << "the far object's new shot only";
	++GameTickCounter;
	UpdateSound();
	EXPECT_EQ(SoundChannelCount, 4) << "nothing new happened";

	// Out of the game modes, nothing is heard and loops are no longer renewed.
	GameMode = eModeFrontEnd;
	UpdateSound();
	EXPECT_EQ(hum->keep, 0);
}

TEST_F(SoundWorldTest, RainAndWindOfTheLevelInView)
{
	RainSample = new CSilentSample;
	WindSample = new CSilentSample;
	std::memset(PrecipitationMarks, 255, sizeof(PrecipitationMarks));
	level.weatherKind = 1;
	level.wind[2] = 15;
	UpdateSound();
	const SoundChannel* rain = ChannelOf(RainSample, RainLoopOwner);
	const SoundChannel* wind = ChannelOf(WindSample, WindLoopOwner);
	ASSERT_NE(rain, nullptr);
	ASSERT_NE(wind, nullptr);
	EXPECT_EQ(rain->leftVolume, 63);
	EXPECT_EQ(wind->rightVolume, 63);

	// Every other column dry: 6 of the 11 columns of the area wet, 127 x 6 / 11 / 2 = 34. No wind: the running loop
	// is no longer renewed.
	for (i32 by = 0; by < BlockGridSize; ++by)
		for (i32 bx = 0; bx < BlockGridSize; bx += 2)
			PrecipitationMarks[by * BlockGridSize + bx] = 0;
	level.wind[2] = 0;
	UpdateSound();
	EXPECT_EQ(rain->leftVolume, 34);
	EXPECT_EQ(ChannelOf(WindSample, WindLoopOwner)->keep, 0);
	for (i32 i = SoundChannelCount - 1; i >= 0; --i)
		EndChannel(i);
	RainSample->Release();
	WindSample->Release();
	RainSample = WindSample = nullptr;
}
