// Intro videos: a clip made by FFmpeg's encoder played full screen on a test clock, to its end at its own pace or
// until Escape; names that are not bare names refused before anything is opened.
#include "render/direct3d/Direct3DVideo.h"

#include "Direct3DFixture.h"
#include "base/TempFolder.h"
#include "platform/VideoClip.h"
#include "render/direct3d/Direct3DEnumeration.h"

#include <filesystem>
#include <vector>

namespace
{
// A clock that never sleeps: each wait moves it to the time waited for and is recorded.
class CTestClock : public CMediaClock
{
public:
	i64 NowMicroseconds() override { return now; }
	void WaitUntil(i64 microseconds) override
	{
		waits.push_back(microseconds - start);
		now = microseconds > now ? microseconds : now;
	}
	i64 now = 5000000;
	i64 start = 5000000;
	std::vector<i64> waits;
};

CTestClock* Clock = nullptr;
// Escape goes down once this many pictures have been shown (-1: never).
i32 EscapeAfter = -1;

i32 TestEscape()
{
	return EscapeAfter >= 0 && static_cast<i32>(Clock->waits.size()) >= EscapeAfter ? 1 : 0;
}

class Direct3DVideoTest : public Direct3DFixture
{
protected:
	void SetUp() override
	{
		Direct3DFixture::SetUp();
		CClipSpec spec;
		ASSERT_TRUE(WriteMpegClip(folder.File("intro0.mpg"), spec));
		SetVideoFolder(folder.File("").c_str());
		Clock = &clock;
		EscapeAfter = -1;
		SetVideoPlaybackControl(&clock, TestEscape);
		DirectDrawWindow = window;
	}

	void TearDown() override
	{
		SetVideoPlaybackControl(nullptr, nullptr);
		SetVideoFolder(nullptr);
		Clock = nullptr;
		Direct3DFixture::TearDown();
	}

	CTempFolder folder;
	CTestClock clock;
};
} // namespace

TEST_F(Direct3DVideoTest, IntroPlaysToItsEndAtItsOwnPace)
{
	ASSERT_EQ(BeginVideoPlayback(), 1);
	ASSERT_NE(VideoPrimarySurface, nullptr);
	DDSURFACEDESC2 desc = {};
	ASSERT_EQ(VideoPrimarySurface->GetSurfaceDesc(&desc), DD_OK);
	EXPECT_EQ(desc.dwWidth, 640u);
	EXPECT_EQ(desc.dwHeight, 480u);
	EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);

	EXPECT_EQ(PlayVideoFile("intro0.mpg"), 1);
	// Fifty pictures, each waited for at its own time: 25 a second, the last near 1.96 s.
	ASSERT_EQ(clock.waits.size(), 50u);
	EXPECT_EQ(clock.waits.front(), 0);
	EXPECT_NEAR(static_cast<double>(clock.waits.back()), 1960000.0, 40000.0);
	for (std::size_t i = 1; i < clock.waits.size(); ++i)
	{
		EXPECT_GT(clock.waits[i], clock.waits[i - 1]) << i;
	}
	EXPECT_EQ(EndVideoPlayback(), 1);
	EXPECT_EQ(VideoPrimarySurface, nullptr);
	EXPECT_EQ(DirectDraw, nullptr);
	i32 w = 0;
	i32 h = 0;
	GetWindowClientSize(window, &w, &h);
	EXPECT_EQ(w, 640) << "the window is back in its windowed placement";
}

TEST_F(Direct3DVideoTest, EscapeEndsTheVideo)
{
	ASSERT_EQ(BeginVideoPlayback(), 1);
	EscapeAfter = 5;
	EXPECT_EQ(PlayVideoFile("intro0.mpg"), 1) << "a video ended with Escape counts as played";
	EXPECT_EQ(clock.waits.size(), 5u);

	// Escape held before the video starts: its first picture at most.
	clock.waits.clear();
	EscapeAfter = 0;
	EXPECT_EQ(PlayVideoFile("intro0.mpg"), 1);
	EXPECT_LE(clock.waits.size(), 1u);
	EXPECT_EQ(EndVideoPlayback(), 1);
}

TEST_F(Direct3DVideoTest, OnlyBareNamesInTheVideoFolderAreOpened)
{
	ASSERT_EQ(BeginVideoPlayback(), 1);
	// The clip is reachable under each of these names by a path, but none of them is a bare name.
	std::filesystem::create_directories(folder.File("sub"));
	folder.Write("sub/intro0.mpg", folder.Read("intro0.mpg"));
	const char* refused[] = {"../intro0.mpg", "sub/intro0.mpg", "sub\\intro0.mpg",  "..",          "",
							 "intro0.mpg\n",  "intro\x01.mpg",  "file:intro0.mpg/", "/etc/passwd", "http://x/a.mpg"};
	for (const char* name : refused)
	{
		EXPECT_FALSE(IsBareVideoName(name)) << name;
		EXPECT_EQ(PlayVideoFile(name), 0) << name;
	}
	EXPECT_EQ(PlayVideoFile(nullptr), 0);
	EXPECT_TRUE(clock.waits.empty()) << "nothing was played";
	// A bare name of a file that is missing or no video: 0, and the next video still plays.
	folder.Write("notes.txt", std::vector<u8>{'h', 'e', 'l', 'l', 'o'});
	EXPECT_EQ(PlayVideoFile("missing.mpg"), 0);
	EXPECT_EQ(PlayVideoFile("notes.txt"), 0);
	EXPECT_EQ(PlayVideoFile("intro0.mpg"), 1);
	EXPECT_EQ(EndVideoPlayback(), 1);
}
