// The video player's state: videos asked for while it plays are queued by name and play as asked; the subtitle
// index follows the play position through ticks and seeks.
#include "sound/VideoPlayerState.h"

#include "sound/Subtitles.h"

#include <gtest/gtest.h>

namespace
{
class VideoPlayerStateTest : public ::testing::Test
{
protected:
	void SetUp() override { state.Reset(); }
	void TearDown() override { SubtitleTable.clear(); }
	CVideoPlayerState state;
};
} // namespace

TEST_F(VideoPlayerStateTest, QueuedVideosPlayByTheirNames)
{
	const std::vector<std::string> seen = {"Intro", "Mission1", "Mission2"};
	EXPECT_EQ(state.RequestVideo(seen, 3), -1) << "outside the list";
	EXPECT_EQ(state.RequestVideo(seen, -1), -1);
	EXPECT_EQ(state.RequestVideo(seen, 1), 1);
	EXPECT_EQ(state.names, seen);
	state.flags |= VideoPlayerOpen;

	// While it plays, each request comes with the list of seen videos as it is then: a new video at its end, or
	// one seen before. A request by index into that list would play whatever the player's list holds there.
	struct Row
	{
		std::vector<std::string> seenNow;
		i32 index;
	};
	const Row rows[] = {
		{{"Intro", "Mission1", "Mission2", "Mission3"}, 3},
		{{"Intro", "Mission1", "Mission2", "Mission3"}, 0},
		{{"Outro"}, 0},
		{{"Intro", "Mission1", "Mission2", "Mission3", "Finale"}, 4},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(state.RequestVideo(row.seenNow, row.index), -1);
	}
	EXPECT_EQ(state.RequestVideo(seen, 7), -1);
	EXPECT_EQ(state.queue.size(), 4u) << "a request outside its list queues nothing";
	EXPECT_EQ(state.names, seen) << "the open player's list is left as its control shows it";
	for (const Row& row : rows)
	{
		const i32 entry = state.TakeQueuedVideo();
		EXPECT_EQ(entry, static_cast<i32>(state.names.size()) - 1) << "the list control's new entry";
		ASSERT_NE(state.NameAt(entry), nullptr);
		EXPECT_EQ(std::string(state.NameAt(entry)), row.seenNow[static_cast<std::size_t>(row.index)]);
	}
	EXPECT_EQ(state.TakeQueuedVideo(), -1);
	EXPECT_EQ(state.NameAt(-1), nullptr);
	EXPECT_EQ(state.NameAt(static_cast<i32>(state.names.size())), nullptr);
}

TEST_F(VideoPlayerStateTest, SubtitleIndexFollowsTicksAndSeeks)
{
	for (float time : {0.1f, 0.3f, 0.5f})
	{
		SubtitleEntry entry;
		entry.time = time;
		SubtitleTable.push_back(entry);
	}
	struct Row
	{
		const char* what;
		bool seek;
		float position;
		i32 show;
		bool hide;
		i32 index;
	};
	state.subtitleIndex = 0;
	const Row rows[] = {
		{"before the first", false, 0.05f, -1, false, 0},
		{"the first comes", false, 0.1f, 0, false, 1},
		{"between", false, 0.2f, -1, false, 1},
		{"seek forward over two: the last shows", true, 0.6f, 2, false, 2},
		{"its tick shows it once more, then none is left", false, 0.61f, 2, false, 3},
		{"no valid index: nothing", false, 0.9f, -1, false, 3},
		{"seek back into the first's time", true, 0.2f, 0, false, 1},
		{"seek again within the first's time: it shows again", true, 0.25f, 0, false, 1},
		{"seek to where the next is due: nothing moves", true, 0.35f, -1, false, 1},
		{"seek back before the first: the lines hide", true, 0.05f, -1, true, 0},
		{"and the first comes again at its time", false, 0.1f, 0, false, 1},
	};
	for (const Row& row : rows)
	{
		const CSubtitleStep step = row.seek ? state.SeekSubtitles(row.position) : state.TickSubtitles(row.position);
		EXPECT_EQ(step.show, row.show) << row.what;
		EXPECT_EQ(step.hide, row.hide) << row.what;
		EXPECT_EQ(state.subtitleIndex, row.index) << row.what;
	}

	// A video without subtitles: neither ticks nor seeks show anything.
	state.subtitleIndex = -1;
	EXPECT_EQ(state.TickSubtitles(0.9f).show, -1);
	const CSubtitleStep none = state.SeekSubtitles(0.0f);
	EXPECT_EQ(none.show, -1);
	EXPECT_FALSE(none.hide);
	EXPECT_EQ(state.subtitleIndex, -1);
}
