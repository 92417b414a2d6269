/** @file
 * `CMusicController`: the music of a game in progress, embedded in the game controller, and the free functions that
 * play music outside a game (the front end and the mission-end screen) and switch all music on or off.
 *
 * The tracks come from the parameter database's music packs: special update 15 names the default pack, whose table
 * holds one record per race (version n - 1 for race n). Each pack record has 19 optional track names: 0 the default
 * track, 1 the race's front-end track, 2 and 3 its mission-end tracks, 4..8 day tracks (list 1), 9..13 night tracks
 * (list 2), 14..18 battle tracks (list 3); a list ends at its first missing name. A track name is played as the data
 * file "Music\<name>.mp2" through the sound system (PlayMusicFile, StopMusic), which streams it.
 *
 * Threading: the game thread (the controller's tick and the battle notice) and the interface thread (the switch and
 * the front end), both under the world semaphore; nothing here locks.
 */
#pragma once

#include "base/Serializable.h"
#include "platform/Types.h"

class CParameterRecord;

/** The controller's music state. */
class CMusicController : public CFlaggedSerializable
{
public:
	/** Number of tracks in a list at most. */
	static constexpr i32 eListLength = 5;
	/** Ticks between two checks, less one. */
	static constexpr i32 eCheckInterval = 60;

	CMusicController() = default;
	CMusicController(const CMusicController&) = delete;
	CMusicController& operator=(const CMusicController&) = delete;
	/** Stops the music. */
	~CMusicController() override;

	/** The flags word, then the ten saved words in declaration order; 1 while the stream is good. Load looks the
	 * pack up again, clears the music-requested flag and forgets what played, so the next check starts a track. */
	[[nodiscard]] int Load(CStream& stream) override;
	[[nodiscard]] int Save(CStream& stream) override;

	/** Switches to the pack of race @p n (1..3; 0 none): a new pack starts from nothing played. Always clears the
	 * music-requested flag, so a front-end track does not loop into the game. */
	void SetMusicPack(i32 n);
	/** Once per game tick: every 61st tick chooses the list the situation calls for and starts its next track when
	 * nothing plays. Nothing while the music is off. */
	void Tick();
	/** An object of the local player was hit: battle tracks at the next check and for 20 seconds after. */
	void NoteBattle();
	/** Starts the next track of list @p list (1 day, 2 night, 3 battle); an empty list or a missing name plays
	 * nothing. Any other list does nothing. */
	void PlayNextTrack(i32 list);
	/** Looks the pack's record up and counts its three lists. */
	void ResolvePack();

	i32 pack = 0;
	i32 currentIndex = 0;
	i32 currentList = 0;
	i32 lastIndex[3] = {};
	i32 repeatCount = 0;
	u32 battleFlag = 0;
	i32 lastBattleTick = 0;
	i32 checkCountdown = 0;
	// Not saved.
	const CParameterRecord* packRecord = nullptr; ///< the database's; null without a pack
	i32 listLengths[3] = {};
	i32 playing = 0; ///< the list whose track was started last; 0 when the stream ended or was stopped
};

/** The music switch (1 on, the initial value). */
extern i32 MusicEnabled;
/** The front-end list playing: 0 default, 1..3 a race, -1 after a mission-end track (the initial value). */
extern i32 FrontEndMusicList;

/** The music record of race @p race (1..3), or with 0 the default record; null when the database has none. */
const CParameterRecord* FindMusicPackRecord(i32 race);
/** Plays track @p index of @p record ("Music\<name>.mp2"); 0 when the record has no such name or the sound system
 * refused it. */
i32 PlayMusicTrack(const CParameterRecord* record, i32 index);
/** Switches all music on (1) or off (0): in a game the controller's music follows at its next tick; elsewhere the
 * front-end list starts again or the music stops. */
void SetMusicEnabled(i32 on);
/** The front-end track of race @p race (1..3), or the default track; the same music keeps playing when it is already
 * the one requested. */
void PlayMusicList(i32 race);
/** The mission-end track of race @p race (name 2 when @p flag is set, else 3), or the default track. */
void PlayEndMusic(i32 race, i32 flag);
