/** @file
 * Subtitles of the videos: one text file for all videos, "Language\subtitles.txt" (read through the data files, so
 * it may lie in an archive), in which each video has a block of timed lines:
 *
 *     cutscene Intro
 *     {
 *     PosY 0.1
 *     text 0.5 "shown at half of the video, near the top"
 *     }
 *
 * Keywords are compared without regard to case, the video's name exactly. Leading blanks and tabs and trailing
 * control characters of a line are dropped; empty lines and lines that begin with "//" are skipped. The block of the
 * video that starts is read into `SubtitleTable`; a missing file or block, or any malformed line of the block,
 * leaves the table empty and the video plays without subtitles.
 *
 * Main thread only (the video player).
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>

class CStream;

/** The subtitles file. */
constexpr const char* SubtitlesFileName = "Language\\subtitles.txt";
/** Bytes of a line before it is cut (the rest is read as the next line). */
constexpr u32 SubtitleLineBytes = 511;
/** PosY at the start of every block. */
constexpr float SubtitleDefaultPosY = 0.95f;
/** The player dialog's subtitle lines: static controls with consecutive ids from the first, at most this many. */
constexpr i32 SubtitleFirstControl = 9257;
constexpr i32 SubtitleLineLimit = 10;
/**
 * The play position's display in the player dialog: an id of its own, past the subtitle lines (the ninth line's id
 * would otherwise serve both).
 */
constexpr i32 VideoPositionControl = SubtitleFirstControl + SubtitleLineLimit;

/** One timed subtitle. */
struct SubtitleEntry
{
	CCountedString text; ///< as written between the quotes
	float time = 0;      ///< when it is shown, as a fraction of the video's length
	float PosY = 0;      ///< where its first line begins, as a fraction of the picture's height from the top
};

/** The subtitles of the current video. */
extern std::vector<SubtitleEntry> SubtitleTable;
/** Lines read by ReadSubtitleLine since the program started. */
extern i32 SubtitleLinesRead;

/**
 * Reads the next line that counts from @p stream into @p line (at most SubtitleLineBytes bytes up to a line feed,
 * blanks and tabs in front and control characters at the end removed). 0 at the end of the stream.
 */
[[nodiscard]] i32 ReadSubtitleLine(CStream& stream, std::string& line);

/** Fills SubtitleTable with the block of @p name from @p stream; 1 when the block was read up to its "}", else 0 with
 * the table empty. */
i32 ReadSubtitles(CStream& stream, const char* name);

/** Fills SubtitleTable with the block of @p name from the subtitles file; 1 or 0 as ReadSubtitles. */
i32 LoadSubtitles(const char* name);

/** Where the lines of one subtitle go: their texts, the first line's top and the line height (screen pixels). */
struct CSubtitleLayout
{
	std::vector<std::string> lines;
	i32 top = 0;
	i32 lineHeight = 0;
};

/** The width of a piece of text in the font the subtitles are drawn with. */
using SubtitleMeasure = std::function<i32(const std::string& text)>;

/**
 * Lays @p entry out over the picture area (@p left, @p top, @p width, @p height): the text is measured whole, planned
 * in as many lines as its width needs, each cut at the blank after its planned length (or at the blank before when
 * that piece is too wide); one more line takes what the planned ones left, and no more than SubtitleLineLimit lines
 * are made. The first line begins PosY (held to 0 to 1) of the height down, moved up so that the last line ends at
 * the area's bottom at the latest.
 */
[[nodiscard]] CSubtitleLayout LayoutSubtitle(const SubtitleEntry& entry, i32 top, i32 width, i32 height, i32 lineHeight,
											 const SubtitleMeasure& measure);
