// The intro videos of the program's start and the pending video of its end: the loose files of the data folder played
// full screen on a test clock; an absent video is skipped and a played pending video is forgotten.
#include "app/StartUp.h"
#include "base/FileSystemFixture.h"
#include "engine/frame/WorldRenderer.h"
#include "platform/VideoClip.h"
#include "platform/Window.h"
#include "render/direct3d/Direct3DEnumeration.h"
#include "render/direct3d/Direct3DVideo.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{
/** A clock that never sleeps and counts the pictures waited for. */
class CCountingClock : public CMediaClock
{
public:
	i64 NowMicroseconds() override { return now; }
	void WaitUntil(i64 microseconds) override
	{
		++pictures;
		now = microseconds > now ? microseconds : now;
	}
	i64 now = 1000000;
	i32 pictures = 0;
};

i32 NoEscape()
{
	return 0;
}

class VideoStartTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		window = CreateMainWindow("Video test", 640, 480);
		ASSERT_NE(window, nullptr);
		DirectDrawWindow = window;
		SetVideoPlaybackControl(&clock, &NoEscape);
		std::filesystem::create_directories(DataFile("video"));
	}
	void TearDown() override
	{
		SetPendingVideo("");
		SetVideoPlaybackControl(nullptr, nullptr);
		DirectDrawWindow = nullptr;
		DestroyMainWindow(window);
		CFileSystemFixture::TearDown();
	}

	/** Writes a clip of @p pictures pictures as the loose data file @p name. */
	void WriteClip(const std::string& name, i32 pictures)
	{
		CClipSpec spec;
		spec.frames = pictures;
		ASSERT_TRUE(WriteMpegClip(DataFile(name), spec));
	}

	WindowHandle window = nullptr;
	CCountingClock clock;
};
} // namespace

TEST_F(VideoStartTest, TheIntrosOnDiscPlayInTheirOrderAndAMissingOneIsSkipped)
{
	WriteClip("video\\intro0.wd1", 10);
	WriteClip("video\\intro2.wd1", 5);
	ASSERT_NO_FATAL_FAILURE(BuildDefault());
	EXPECT_EQ(PlayIntroVideos(), 2);
	EXPECT_EQ(clock.pictures, 15);
	EXPECT_EQ(VideoPrimarySurface, nullptr) << "the display is given back";
}

TEST_F(VideoStartTest, APendingVideoPlaysOnceAndIsForgotten)
{
	WriteClip("video\\finale.wd1", 8);
	ASSERT_NO_FATAL_FAILURE(BuildDefault());
	EXPECT_EQ(PlayPendingVideo(), 0) << "none is pending";
	SetPendingVideo("video\\finale.wd1");
	EXPECT_EQ(PlayPendingVideo(), 1);
	EXPECT_EQ(clock.pictures, 8);
	EXPECT_STREQ(GetPendingVideo(), "");
	EXPECT_EQ(PlayPendingVideo(), 0);

	SetPendingVideo("video\\absent.wd1");
	EXPECT_EQ(PlayPendingVideo(), 0) << "a video that is not on disc is skipped";
	EXPECT_STREQ(GetPendingVideo(), "");
}
