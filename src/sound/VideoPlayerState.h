/** @file
 * The video player's own state, apart from its dialog: the names its list shows, the videos asked for while it
 * plays, the current video and the subtitle that comes next.
 *
 * The list's entries and the name list stay in step: entry i of the list control plays name i. A video asked for
 * while the player is open is queued by its name and, when its turn comes, appended to the name list as the list
 * control gets its new entry, so the entry that is selected plays that very video, whatever list of seen videos the
 * request came with.
 *
 * Main thread only (the player's dialog callback).
 */
#pragma once

#include "platform/Types.h"

#include <deque>
#include <string>
#include <vector>

/** Flag bits of the player. */
constexpr u32 VideoPlayerLarge = 0x01;
constexpr u32 VideoPlayerSubtitles = 0x02;
constexpr u32 VideoPlayerShowPosition = 0x04;
constexpr u32 VideoPlayerPlaying = 0x08;
constexpr u32 VideoPlayerSingle = 0x10;
constexpr u32 VideoPlayerOpen = 0x20;
constexpr u32 VideoPlayerSideFilm = 0x40;
constexpr u32 VideoPlayerMusicWasOn = 0x100;
constexpr u32 VideoPlayerPausedGame = 0x200;
/** The bits that belong to the options: large videos and subtitles. */
constexpr u32 VideoSettingsFlags = VideoPlayerLarge | VideoPlayerSubtitles;

/** What the dialog does with the subtitle lines after a step of the subtitle index. */
struct CSubtitleStep
{
	i32 show = -1;     ///< the entry to lay out and show, -1 for none
	bool hide = false; ///< hide every subtitle line first
};

class CVideoPlayerState
{
public:
	/** Back to the state before the first player: lists empty, no video, no subtitles, flags 0. */
	void Reset();

	/**
	 * A request to play entry @p index of @p seenVideos. Closed player: the name list becomes @p seenVideos and the
	 * answer is @p index (the video to open with). Open player: the name is queued and the name list is left as
	 * the list control shows it; the answer is -1. An index outside the list asks for nothing (-1).
	 */
	i32 RequestVideo(const std::vector<std::string>& seenVideos, i32 index);

	/**
	 * At the end of a video: the first queued name, appended to the name list; answers its index there (the list
	 * control's new entry), or -1 when nothing is queued.
	 */
	i32 TakeQueuedVideo();

	/** The name at @p index of the name list, or null outside it. */
	[[nodiscard]] const char* NameAt(i32 index) const;

	/**
	 * The periodic tick at play position @p position (0 to 1): the entry whose time has come, when the subtitle
	 * index is valid; the index then moves on by one.
	 */
	CSubtitleStep TickSubtitles(float position);

	/**
	 * After a seek to @p position: the subtitle index moves forward over the entries whose time lies before the
	 * position, or back over those after it (before the first: index 0 and the lines hidden). When it moved, the
	 * entry it stands on is shown and the next one is due next.
	 */
	CSubtitleStep SeekSubtitles(float position);

	std::vector<std::string> names; ///< the list control's entries, by index
	std::deque<std::string> queue;  ///< names asked for while the player is open, in order
	i32 currentIndex = -1;          ///< index in names of the video that plays, -1 when none
	i32 subtitleIndex = -1;         ///< next entry of SubtitleTable to show, -1 when the video has none
	i32 returnScreen = -1;          ///< front-end screen to show when the player closes, -1 for none
	u32 flags = 0;
};

/** The one player's state. */
extern CVideoPlayerState VideoPlayerState;
