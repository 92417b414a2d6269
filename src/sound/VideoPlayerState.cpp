/*
 * Holds the player's list of names, its waiting requests and its place in the global
 * SubtitleTable. RequestVideo tests the VideoPlayerOpen flag, which code here only clears, to
 * choose between replacing the names and queueing one; TakeQueuedVideo later appends that name, so
 * indexes already given out keep their meaning. TickSubtitles and SeekSubtitles share
 * subtitleIndex and do nothing while it is negative.
 */
#include "sound/VideoPlayerState.h"

#include "sound/Subtitles.h"

#include <algorithm>

CVideoPlayerState VideoPlayerState;

void CVideoPlayerState::Reset()
{
	names.clear();
	queue.clear();
	currentIndex = -1;
	subtitleIndex = -1;
	returnScreen = -1;
	flags = 0;
}

i32 CVideoPlayerState::RequestVideo(const std::vector<std::string>& seenVideos, i32 index)
{
	if (index < 0 || static_cast<std::size_t>(index) >= seenVideos.size())
	{
		return -1;
	}
	if ((flags & VideoPlayerOpen) != 0)
	{
		// The list control shows the names it was opened with: replacing them now would make its entries play
		// other videos. The request is kept by name.
		queue.push_back(seenVideos[static_cast<std::size_t>(index)]);
		return -1;
	}
	names = seenVideos;
	return index;
}

i32 CVideoPlayerState::TakeQueuedVideo()
{
	if (queue.empty())
	{
		return -1;
	}
	names.push_back(queue.front());
	queue.pop_front();
	return static_cast<i32>(names.size()) - 1;
}

// The pointer belongs to the string in names, so it must not be kept across a call that changes
// the list.
const char* CVideoPlayerState::NameAt(i32 index) const
{
	return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)].c_str()
																		: nullptr;
}

CSubtitleStep CVideoPlayerState::TickSubtitles(float position)
{
	CSubtitleStep step;
	// Once the last entry was shown the index equals the table's size, which ends the ticking
	// here.
	if (subtitleIndex < 0 || static_cast<std::size_t>(subtitleIndex) >= SubtitleTable.size())
	{
		return step;
	}
	if (position >= SubtitleTable[static_cast<std::size_t>(subtitleIndex)].time)
	{
		step.show = subtitleIndex;
		++subtitleIndex;
	}
	return step;
}

CSubtitleStep CVideoPlayerState::SeekSubtitles(float position)
{
	CSubtitleStep step;
	const i32 last = static_cast<i32>(SubtitleTable.size()) - 1;
	if (subtitleIndex < 0 || last < 0)
	{
		return step;
	}
	auto timeOf = [](i32 i) { return SubtitleTable[static_cast<std::size_t>(i)].time; };
	// Ticking may have left the index one past the end, so it is brought back to a real entry.
	const i32 from = std::min(subtitleIndex, last);
	i32 index = from;
	if (index < last && timeOf(index + 1) < position)
	{
		while (index < last && timeOf(index + 1) < position)
		{
			++index;
		}
	}
	else
	{
		while (index > 0 && timeOf(index) > position)
		{
			--index;
		}
		if (index == 0 && timeOf(0) > position)
		{
			// Before the first subtitle: nothing shows, and the first is due next.
			subtitleIndex = 0;
			step.hide = true;
			return step;
		}
	}
	// With times 0.1, 0.4 and 0.7 and index 0, a seek to 0.5 shows entry 1 and leaves 2 due.
	if (index != from)
	{
		step.show = index;
		subtitleIndex = std::min(index + 1, last);
	}
	return step;
}
