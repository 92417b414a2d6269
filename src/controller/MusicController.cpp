#include "controller/MusicController.h"

#include "base/CountedString.h"
#include "base/GameMode.h"
#include "base/GameTick.h"
#include "base/Stream.h"
#include "controller/GameController.h"
#include "sound/SoundOutput.h"
#include "sound/SoundUpdate.h"
#include "world/ParameterDatabase.h"
#include "world/RecordIo.h"

i32 MusicEnabled = 1;
i32 FrontEndMusicList = -1;

namespace
{
/** The special update that names the music packs. */
constexpr i32 eMusicPackUpdate = 15;
/** Names of a pack record. */
constexpr i32 eTrackDefault = 0;
constexpr i32 eTrackFrontEnd = 1;
constexpr i32 eTrackEndFlagged = 2;
constexpr i32 eTrackEnd = 3;
/** The first name of list 1, 2 and 3. */
constexpr i32 eFirstListTrack = 4;
/** Day phases (tick counter >> 6, low byte) that count as day. */
constexpr u32 eDayFirst = 64;
constexpr u32 eDayLast = 202;
/** Seconds after a battle notice during which battle tracks follow one another. */
constexpr u32 eBattleSeconds = 20;

void MusicFields(CRecordIo& io, CMusicController& music)
{
	io.Value(music.pack);
	io.Value(music.currentIndex);
	io.Value(music.currentList);
	for (i32& index : music.lastIndex)
	{
		io.Value(index);
	}
	io.Value(music.repeatCount);
	io.Value(music.battleFlag);
	io.Value(music.lastBattleTick);
	io.Value(music.checkCountdown);
}

/** The name of track @p index of @p record, or null. */
const char* TrackName(const CParameterRecord* record, i32 index)
{
	return record ? record->GetText(index) : nullptr;
}

/** Whether the sound system still has a start or stop request to carry out. */
bool MusicRequestPending()
{
	return MusicStartRequest != 0 || MusicStopRequest != 0;
}
} // namespace

const CParameterRecord* FindMusicPackRecord(i32 race)
{
	const i32 id = ParameterDatabase.GetSpecialUpdateId(eMusicPackUpdate);
	if (id < 0)
	{
		return nullptr;
	}
	if (race < 1 || race > 3)
	{
		return ParameterDatabase.GetRecord(id);
	}
	return ParameterDatabase.GetRecord((id & ~0xFFFF) | (race - 1));
}

i32 PlayMusicTrack(const CParameterRecord* record, i32 index)
{
	const char* name = TrackName(record, index);
	if (!name)
	{
		return 0;
	}
	// A track name is a bare name: one that would reach outside the music folder plays nothing.
	for (const char* c = name; *c; ++c)
	{
		if (*c == '\\' || *c == '/' || *c == ':' || (c[0] == '.' && c[1] == '.'))
		{
			return 0;
		}
	}
	CCountedString path("Music\\");
	path += name;
	path += ".mp2";
	return PlayMusicFile(path.Text());
}

CMusicController::~CMusicController()
{
	(void)StopMusic();
}

int CMusicController::Load(CStream& stream)
{
	if (!CFlaggedSerializable::Load(stream))
	{
		return 0;
	}
	CRecordIo io(stream, true);
	MusicFields(io, *this);
	ResolvePack();
	playing = 0;
	MusicRepeat = 0;
	return stream.status == 0 ? 1 : 0;
}

int CMusicController::Save(CStream& stream)
{
	if (!CFlaggedSerializable::Save(stream))
	{
		return 0;
	}
	CRecordIo io(stream, false);
	MusicFields(io, *this);
	return stream.status == 0 ? 1 : 0;
}

void CMusicController::ResolvePack()
{
	packRecord = pack >= 1 && pack <= 3 ? FindMusicPackRecord(pack) : nullptr;
	for (i32 list = 0; list < 3; ++list)
	{
		i32 n = 0;
		while (n < eListLength && TrackName(packRecord, eFirstListTrack + list * eListLength + n))
		{
			++n;
		}
		listLengths[list] = n;
	}
}

void CMusicController::SetMusicPack(i32 n)
{
	MusicRepeat = 0;
	if (n == pack)
	{
		return;
	}
	pack = n;
	ResolvePack();
	playing = 0;
	battleFlag = 0;
	lastBattleTick = -1;
	currentList = 0;
	currentIndex = -1;
	checkCountdown = -1;
	lastIndex[0] = lastIndex[1] = lastIndex[2] = -1;
	repeatCount = 0;
}

void CMusicController::Tick()
{
	if (!MusicEnabled)
	{
		return;
	}
	if (checkCountdown > 0)
	{
		--checkCountdown;
		return;
	}
	checkCountdown = eCheckInterval;
	if (!MusicStarted)
	{
		playing = 0;
	}
	if (battleFlag && playing != 3)
	{
		PlayNextTrack(3);
	}
	battleFlag = 0;
	if (playing != 0)
	{
		return;
	}
	// The tick rate is never 0 (the game clock takes 0 as 1); the test keeps a damaged value from dividing by it.
	const u32 rate = GetTickRate();
	const u32 seconds = rate ? (GameTickCounter - static_cast<u32>(lastBattleTick)) / rate : 0;
	if (lastBattleTick != -1 && seconds >= 1 && seconds < eBattleSeconds)
	{
		PlayNextTrack(3);
		return;
	}
	const u32 phase = (GameTickCounter >> 6) & 255;
	PlayNextTrack(phase >= eDayFirst && phase <= eDayLast ? 1 : 2);
}

void CMusicController::NoteBattle()
{
	battleFlag = 1;
	lastBattleTick = static_cast<i32>(GameTickCounter);
}

void CMusicController::PlayNextTrack(i32 list)
{
	if (list < 1 || list > 3)
	{
		return;
	}
	const i32 length = listLengths[list - 1];
	i32& last = lastIndex[list - 1];
	i32 index = 0;
	if (list == 3 && currentList == 3 && repeatCount <= 0 && currentIndex >= 0 && currentIndex < length)
	{
		// The battle track that just ended is played once more before the next one.
		index = currentIndex;
		++repeatCount;
	}
	else
	{
		// An empty list has no next track: nothing plays (and nothing divides by its length).
		if (length <= 0)
		{
			return;
		}
		repeatCount = list == 3 ? 1 : 0;
		index = (last + 1) % length;
		if (index < 0)
		{
			index += length;
		}
	}
	currentList = list;
	currentIndex = index;
	last = index;
	if (PlayMusicTrack(packRecord, eFirstListTrack + (list - 1) * eListLength + index))
	{
		playing = list;
	}
}

void SetMusicEnabled(i32 on)
{
	MusicEnabled = on ? 1 : 0;
	if ((GameMode == eModeCampaign || GameMode == eModeCustom || GameMode == eModeNetwork) && GameController)
	{
		if (on)
		{
			GameController->music.checkCountdown = 0;
		}
		else
		{
			(void)StopMusic();
		}
		GameController->music.playing = 0;
		return;
	}
	if (GameMode == eModeEditor)
	{
		return;
	}
	if (on)
	{
		PlayMusicList(FrontEndMusicList);
	}
	else
	{
		MusicRepeat = 0;
		(void)StopMusic();
	}
}

void PlayMusicList(i32 race)
{
	if (!MusicEnabled)
	{
		return;
	}
	if (MusicStarted && !MusicRequestPending() && MusicRepeat && race == FrontEndMusicList)
	{
		return;
	}
	const bool isRace = race >= 1 && race <= 3;
	FrontEndMusicList = isRace ? race : 0;
	MusicRepeat = 1;
	(void)PlayMusicTrack(FindMusicPackRecord(FrontEndMusicList), isRace ? eTrackFrontEnd : eTrackDefault);
}

void PlayEndMusic(i32 race, i32 flag)
{
	if (!MusicEnabled)
	{
		return;
	}
	MusicRepeat = 1;
	if (race >= 1 && race <= 3)
	{
		FrontEndMusicList = -1;
		(void)PlayMusicTrack(FindMusicPackRecord(race), flag ? eTrackEndFlagged : eTrackEnd);
		return;
	}
	(void)PlayMusicTrack(FindMusicPackRecord(0), eTrackDefault);
}
