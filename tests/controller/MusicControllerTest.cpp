// The music of a game: the lists that the day phase and the battles call for, the round robin within a list, the
// switch, the front-end and mission-end tracks, and a pack whose lists are empty.
#include "controller/MusicController.h"

#include "app/GameThread.h"
#include "app/Session.h"
#include "base/FileSystemFixture.h"
#include "base/MemoryStream.h"
#include "controller/GameController.h"
#include "databuilder/ParameterFile.h"
#include "sound/SoundOutput.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace
{
/** Tracks of the test packs: race 1 has three day, two night and two battle tracks; race 2 only day tracks. */
std::vector<std::string> MusicTestTracks(i32 race)
{
	// The slots are 0 for the default, 1 for the front end, 2 and 3 for won and lost, then five
	// each for day (from 4), night (from 9) and battle (from 14), which makes 4 + 3 * 5 = 19. An
	// empty string is a missing name.
	std::vector<std::string> tracks(19);
	const std::string p = "R" + std::to_string(race);
	tracks[0] = "Default";
	tracks[1] = p + "Front";
	tracks[2] = p + "Won";
	tracks[3] = p + "Lost";
	tracks[4] = p + "Day0";
	tracks[5] = p + "Day1";
	if (race == 1)
	{
		tracks[6] = p + "Day2";
		// Slot 7 stays empty, so the day list counts slots 4 to 6 and has length 3; this name must
		// never be asked for.
		tracks[8] = p + "AfterGap"; // a list ends at its first missing name
		tracks[9] = p + "Night0";
		tracks[10] = p + "Night1";
		tracks[14] = p + "Battle0";
		tracks[15] = p + "Battle1";
	}
	return tracks;
}

/** The game tick at the start of day phase @p phase. */
u32 MusicPhaseTick(u32 phase)
{
	// A phase lasts 64 ticks, so phase 100 starts at tick 6400.
	return phase << 6;
}
} // namespace

// Loads a parameter database whose music packs hold known track names, with a one-byte file on
// disk for each name. No sound system runs here: the tests read the request globals that it would
// serve and set MusicStarted in its place.
class MusicControllerTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		ResetRecordLayouts();
		ParameterDatabase.Clear();
		std::filesystem::create_directories(DataRoot() + "/Music");
		SParFile file = BuildSampleParameters();
		bool replaced = false;
		for (SParTable& table : file.tables)
		{
			// The pack table is recognised by the name of its first record.
			if (!table.records.empty() && table.records[0].name == "MusicPackDefault")
			{
				for (size_t r = 0; r < table.records.size() && r < 3; ++r)
				{
					SParRecord pack;
					pack.name = table.records[r].name;
					// Record 0 becomes the pack of race 1 and so on, up to three packs. The
					// records keep their names, as only the tracks are replaced.
					std::vector<std::string> tracks = MusicTestTracks(static_cast<i32>(r) + 1);
					for (size_t i = 0; i < tracks.size(); ++i)
					{
						pack.Text(i, tracks[i]);
						if (!tracks[i].empty())
							WriteMusicFile(tracks[i]);
					}
					table.records[r] = pack;
				}
				replaced = true;
			}
		}
		// Without the packs in place the tests would run on the sample's own tracks, so the setup
		// stops here.
		ASSERT_TRUE(replaced);
		std::vector<u8> bytes = EncodeParameterFile(file);
		u8* buffer = bytes.data();
		u32 size = static_cast<u32>(bytes.size());
		CMemoryStream stream(&buffer, &size, CStream::eModeRead, static_cast<i32>(size));
		ASSERT_EQ(LoadParameterStream(ParameterDatabase, stream, "test.par"), 1);
		BuildDefault();
		SoundRunning = 1;
		MusicVolume = 100;
		// Saved before a test changes them; TearDown writes both back.
		savedMode = GameMode;
		savedTick = GameTickCounter;
		ClearRequests();
	}

	void TearDown() override
	{
		ClearRequests();
		SoundRunning = 0;
		MusicVolume = 0;
		MusicRepeat = 0;
		MusicEnabled = 1;
		FrontEndMusicList = -1;
		GameMode = savedMode;
		GameTickCounter = savedTick;
		GameController = nullptr;
		ParameterDatabase.Clear();
		ResetRecordLayouts();
		CFileSystemFixture::TearDown();
	}

	void WriteMusicFile(const std::string& track)
	{
		ASSERT_EQ(WriteFileBytes(DataFile("Music\\" + track + ".mp2"), std::vector<u8>{0}), 1);
	}

	/** The sound system carried the last request out: the stream plays (or not). */
	static void ClearRequests(i32 streamPlaying = 0)
	{
		PendingMusicName = "";
		MusicStartRequest = 0;
		MusicStopRequest = 0;
		MusicStopAtOnce = 0;
		MusicStarted = streamPlaying;
	}

	/** The track asked for since the last ClearRequests, without folder and extension; "" for none. */
	static std::string Requested()
	{
		if (!MusicStartRequest)
			return "";
		std::string name = PendingMusicName.Text();
		// Cuts the six characters of the folder and the four of the extension: "Music\R1Day0.mp2"
		// has 16 characters, so 16 - 10 = 6 are taken from position 6, giving "R1Day0".
		return name.substr(6, name.size() - 10);
	}

	/** Runs ticks until the next check has run; answers the track it asked for. The stream of the last track ended
	 * unless @p stillPlaying. */
	std::string NextCheck(CMusicController& music, bool stillPlaying = false)
	{
		ClearRequests(stillPlaying ? 1 : 0);
		for (i32 i = 0; i <= CMusicController::eCheckInterval; ++i)
		{
			// Read before Tick, because a countdown that has run out means that this very tick
			// does the check.
			const bool checks = music.checkCountdown <= 0;
			music.Tick();
			++GameTickCounter;
			if (checks)
				break;
		}
		std::string track = Requested();
		// Plays the part of the sound system: a requested track counts as started, otherwise the
		// stream stays as the caller set it.
		MusicStarted = track.empty() ? MusicStarted : 1;
		MusicStartRequest = 0;
		return track;
	}

	int savedMode = 0;
	u32 savedTick = 0;
};

TEST_F(MusicControllerTest, DayAndNightListsPlayRoundRobinByTheDayPhase)
{
	CMusicController music;
	music.SetMusicPack(1);
	EXPECT_EQ(music.listLengths[0], 3) << "the day list ends at its first missing name";
	EXPECT_EQ(music.listLengths[1], 2);
	EXPECT_EQ(music.listLengths[2], 2);

	GameTickCounter = MusicPhaseTick(100);
	EXPECT_EQ(NextCheck(music), "R1Day0");
	EXPECT_EQ(music.playing, 1);
	EXPECT_EQ(NextCheck(music, true), "") << "a track plays to its end";
	EXPECT_EQ(NextCheck(music), "R1Day1");
	EXPECT_EQ(NextCheck(music), "R1Day2");
	// Three tracks, so the fourth choice wraps around to the first.
	EXPECT_EQ(NextCheck(music), "R1Day0");

	// The edges of the day.
	const struct
	{
		u32 phase;
		// Day runs from phase 64 to 202, both included. Each list keeps its own place: day goes on
		// with Day1 and Day2 after the Day0 above, while night plays Night0, Night1 and, having
		// two tracks, Night0 again.
		const char* track;
	} phases[] = {{63, "R1Night0"}, {64, "R1Day1"}, {202, "R1Day2"}, {203, "R1Night1"}, {255, "R1Night0"}};
	for (const auto& row : phases)
	{
		GameTickCounter = MusicPhaseTick(row.phase);
		EXPECT_EQ(NextCheck(music), row.track) << "phase " << row.phase;
	}
}

TEST_F(MusicControllerTest, BattleNoticeSwitchesToBattleTracksForTwentySeconds)
{
	CMusicController music;
	music.SetMusicPack(1);
	GameTickCounter = MusicPhaseTick(100);
	EXPECT_EQ(NextCheck(music), "R1Day0");
	music.NoteBattle();
	EXPECT_EQ(NextCheck(music, true), "R1Battle0") << "a battle interrupts a day track at the next check";
	EXPECT_EQ(music.playing, 3);
	music.NoteBattle();
	EXPECT_EQ(NextCheck(music, true), "") << "a battle during a battle track does not restart it";
	// The check uses up the notice even though it starts no track.
	EXPECT_EQ(music.battleFlag, 0u);
	// The battle track ended within 20 s of the last notice: the next battle track.
	EXPECT_EQ(NextCheck(music), "R1Battle1");
	// Exactly 20 seconds after the last notice already counts as over. The day list resumes at
	// Day1, since the battle did not move its place.
	GameTickCounter = static_cast<u32>(music.lastBattleTick) + 20 * GetTickRate();
	EXPECT_EQ(NextCheck(music), "R1Day1") << "20 s after the last battle the day returns";
}

TEST_F(MusicControllerTest, EmptyListsPlayNothingInsteadOfDividingByZero)
{
	CMusicController music;
	music.SetMusicPack(2);
	EXPECT_EQ(music.listLengths[1], 0);
	// Phase 10 lies before 64 and is therefore night, a list that pack 2 leaves empty.
	GameTickCounter = MusicPhaseTick(10);
	EXPECT_EQ(NextCheck(music), "") << "night without night tracks";
	EXPECT_EQ(music.playing, 0);
	music.NoteBattle();
	EXPECT_EQ(NextCheck(music), "") << "a battle without battle tracks";
	GameTickCounter = MusicPhaseTick(100);
	EXPECT_EQ(NextCheck(music), "R2Day0");

	CMusicController none;
	none.SetMusicPack(0);
	EXPECT_EQ(NextCheck(none), "") << "no pack";
}

TEST_F(MusicControllerTest, LoadRestartsAtTheNextCheckFromTheSavedPlace)
{
	CMusicController music;
	music.SetMusicPack(1);
	GameTickCounter = MusicPhaseTick(100);
	EXPECT_EQ(NextCheck(music), "R1Day0");
	// These ticks run down part of the interval, so that the saved countdown differs from a fresh
	// one.
	for (i32 i = 0; i < 20; ++i)
		music.Tick();
	std::vector<u8> bytes(256);
	u8* buffer = bytes.data();
	u32 size = 0;
	{
		// The inner scope ends the writing stream before its size is read.
		CMemoryStream out(&buffer, &size, CStream::eModeWrite, static_cast<i32>(bytes.size()));
		ASSERT_EQ(music.Save(out), 1);
	}
	// Eleven words of four bytes.
	EXPECT_EQ(size, 44u) << "the flags word and ten words";

	CMusicController loaded;
	// Set to 1 beforehand, or the 0 expected after Load would prove nothing.
	MusicRepeat = 1;
	CMemoryStream in(&buffer, &size, CStream::eModeRead, static_cast<i32>(size));
	ASSERT_EQ(loaded.Load(in), 1);
	EXPECT_EQ(MusicRepeat, 0) << "the music-requested flag is cleared";
	EXPECT_EQ(loaded.playing, 0);
	EXPECT_EQ(loaded.checkCountdown, CMusicController::eCheckInterval - 20);
	EXPECT_EQ(loaded.listLengths[0], 3) << "the pack is looked up again";
	ClearRequests(1);
	loaded.Tick();
	EXPECT_EQ(Requested(), "") << "nothing plays before the check";
	// The stream is reported as still playing, yet a track starts, because Load leaves playing at
	// 0. Day0 was played before saving, so the saved place gives Day1.
	EXPECT_EQ(NextCheck(loaded, true), "R1Day1") << "the check starts the next track of the saved place";
}

TEST_F(MusicControllerTest, SwitchStopsAtOnceInAGameAndResumesAtTheNextTick)
{
	CGameController controller;
	// SetMusicEnabled takes no controller and reaches the music of the game through this global.
	GameController = &controller;
	GameMode = eModeCustom;
	controller.music.SetMusicPack(1);
	GameTickCounter = MusicPhaseTick(100);
	EXPECT_EQ(NextCheck(controller.music), "R1Day0");
	ClearRequests(1);
	SetMusicEnabled(0);
	EXPECT_EQ(MusicStopRequest, 1);
	EXPECT_EQ(MusicStopAtOnce, 1);
	EXPECT_EQ(controller.music.playing, 0);
	ClearRequests();
	EXPECT_EQ(NextCheck(controller.music), "") << "nothing while the music is off";
	SetMusicEnabled(1);
	// A single Tick and not NextCheck: switching on must not wait for the rest of the interval.
	controller.music.Tick();
	EXPECT_EQ(Requested(), "R1Day1") << "the next tick chooses a track";
	controller.music.checkCountdown = 0;
	ClearRequests(1);
	// Cleared while the local controller still exists, so the global never points at a destroyed
	// object.
	GameController = nullptr;
}

TEST_F(MusicControllerTest, FrontEndAndMissionEndTracks)
{
	GameMode = eModeFrontEnd;
	PlayMusicList(2);
	EXPECT_EQ(Requested(), "R2Front");
	EXPECT_EQ(MusicRepeat, 1);
	ClearRequests(1);
	PlayMusicList(2);
	EXPECT_EQ(Requested(), "") << "the same music goes on";
	// There is no pack 7, so the default track is asked for and the list is noted as 0.
	PlayMusicList(7);
	EXPECT_EQ(Requested(), "Default");
	EXPECT_EQ(FrontEndMusicList, 0);

	PlayEndMusic(3, 1);
	EXPECT_EQ(Requested(), "R3Won");
	// The front-end list is forgotten here. That is why PlayMusicList(3) below starts its track
	// instead of taking it as already playing.
	EXPECT_EQ(FrontEndMusicList, -1);
	ClearRequests(1);
	PlayEndMusic(1, 0);
	EXPECT_EQ(Requested(), "R1Lost");
	ClearRequests(1);
	PlayMusicList(3);
	EXPECT_EQ(Requested(), "R3Front") << "after a mission-end track the front end restarts";

	ClearRequests(1);
	SetMusicEnabled(0);
	EXPECT_EQ(MusicStopRequest, 1);
	EXPECT_EQ(MusicRepeat, 0);
	ClearRequests();
	PlayMusicList(1);
	EXPECT_EQ(Requested(), "") << "nothing while the music is off";
	SetMusicEnabled(1);
	// List 3 and not list 1: the call made while the music was off did not change the current
	// list.
	EXPECT_EQ(Requested(), "R3Front") << "switching on plays the current front-end list";
}
