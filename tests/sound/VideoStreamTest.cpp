// Videos in a texture: clips made with FFmpeg's encoders (MPEG-1 pictures of one colour each, an MP2 square wave)
// played on a test clock into a recording driver slot, stopped, sought, and their sound mixed by the mixer.
#include "sound/VideoStream.h"

#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "engine/texture/Texture.h"
#include "platform/Media.h"
#include "platform/VideoClip.h"
#include "render/RenderDriver.h"
#include "sound/MixerRoutines.h"
#include "sound/SoundMixer.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

namespace
{
/** The clips' red ramp: 7 apart, so that each of 25 pictures has its own colour (the coder moves each byte by a few).
 */
constexpr i32 VideoColourStep = 7;
constexpr i64 PictureMicroseconds = 40000;

class CVideoTestClock : public CMediaClock
{
public:
	i64 NowMicroseconds() override { return now; }
	void WaitUntil(i64 microseconds) override { now = std::max(now, microseconds); }
	i64 now = 1000000;
};

/** What the driver slot was handed. */
struct CVideoUploads
{
	i32 count = 0;
	u32 width = 0;
	std::vector<u32> last;
};
CVideoUploads VideoUploads;

i32 RecordVideoUpload(CTextureImage* image, const u32* pixels)
{
	++VideoUploads.count;
	VideoUploads.width = image->Width;
	VideoUploads.last.assign(pixels, pixels + static_cast<std::size_t>(image->Width) * image->Height);
	return 1;
}

/** The picture index that a colour shows (by its red), or -1 when it is none of the ramp's. */
i32 PictureOf(u32 colour)
{
	return ClipPictureOf(colour, VideoColourStep, 6);
}

class VideoStreamTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		VideoUploads = {};
		CRenderDriver::UpdateTexturePixels = RecordVideoUpload;
		texture = CreateTexture(VideoTextureSide, VideoTextureSide, 1, 0, nullptr);
		stream.clock = &clock;
	}
	void TearDown() override
	{
		stream.Close();
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
		SoundOutputRate = 0;
		SoundRunning = 0;
		ReleaseTexture(texture);
		CRenderDriver::UpdateTexturePixels = nullptr;
		CFileSystemFixture::TearDown();
	}
	std::string Clip(const std::string& name, bool sound = true)
	{
		CClipSpec spec;
		spec.frames = 25;
		spec.colourStep = VideoColourStep;
		spec.sound = sound;
		const std::string path = folder.File(name);
		EXPECT_TRUE(WriteMpegClip(path, spec));
		return path;
	}
	/** Moves the clock to @p microseconds of stream time after the open, draws, and answers UploadFrame's result. */
	i32 DrawAt(i64 microseconds)
	{
		clock.now = opened + microseconds;
		return stream.UploadFrame(texture);
	}
	/**
	 * The texture shows picture @p picture of the clip in its middle, or the one before: the system stream stamps
	 * only some pictures, and the muxer's stamps may lie a picture late.
	 */
	void ExpectPicture(i32 picture, i64 time) const
	{
		const i32 shown = ShownPicture();
		EXPECT_TRUE(shown >= 0 && (shown == picture || shown == picture - 1))
			<< "at " << time << " shows " << shown << " for " << picture;
	}
	/** The picture the texture shows in its middle, -1 for none of the clip's. */
	i32 ShownPicture() const
	{
		if (VideoUploads.last.empty())
			return -1;
		return PictureOf(VideoUploads.last[60 * VideoUploads.width + 80]);
	}
	void Open(const std::string& path)
	{
		opened = clock.now;
		ASSERT_EQ(OpenVideoStream(&stream, path.c_str()), 1);
	}

	CVideoTestClock clock;
	i64 opened = 0;
	CVideoStream stream;
	CTexture* texture = nullptr;
};
} // namespace

TEST_F(VideoStreamTest, PicturesReachTheTextureAtTheirTimes)
{
	Open(Clip("clip.mpg"));
	EXPECT_EQ(stream.running, 1);
	EXPECT_EQ(stream.pictureWidth, 160);
	EXPECT_NEAR(static_cast<double>(stream.duration), 1000000.0, 60000.0);
	struct Row
	{
		i64 time;
		i32 picture;
		i32 uploads;
	};
	// Draws at irregular moments: each shows the picture due then; pictures in between are passed over, and a draw
	// before the next picture's time hands nothing to the driver.
	const Row rows[] = {
		{0, 0, 1}, {10000, 0, 1}, {50000, 1, 2}, {130000, 3, 3}, {139000, 3, 3}, {500000, 12, 4}, {980000, 24, 5},
	};
	for (const Row& row : rows)
	{
		EXPECT_EQ(DrawAt(row.time), 1) << row.time;
		EXPECT_EQ(VideoUploads.count, row.uploads) << row.time;
		ExpectPicture(row.picture, row.time);
		EXPECT_NEAR(stream.GetPosition(), std::min(1.0, static_cast<double>(row.time) / stream.duration), 1e-4)
			<< row.time;
	}
	ASSERT_EQ(VideoUploads.width, static_cast<u32>(VideoTextureSide));
	EXPECT_EQ(VideoUploads.last[200 * VideoTextureSide + 200], 0u) << "outside the 160 x 120 picture: black";
	EXPECT_NE(VideoUploads.last[119 * VideoTextureSide + 159], 0u) << "the picture's last pixel";

	// Past the length and the last picture: the end stops the stream; a stopped stream goes on answering 1 and
	// keeps the picture.
	const i64 late = std::max<i64>(stream.duration, 25 * PictureMicroseconds) + 100000;
	i32 result = DrawAt(late);
	if (result != 0)
	{
		ExpectPicture(24, late);
		result = DrawAt(late);
	}
	EXPECT_EQ(result, 0);
	EXPECT_EQ(stream.running, 0);
	const i32 uploads = VideoUploads.count;
	EXPECT_EQ(DrawAt(late + 90000), 1);
	EXPECT_EQ(VideoUploads.count, uploads);
	EXPECT_FLOAT_EQ(stream.GetPosition(), 1.0f);

	// Restarted as a looping control does: running, back to the start.
	EXPECT_EQ(stream.SetRunning(1), 1);
	EXPECT_EQ(stream.Seek(0.0f), 1);
	EXPECT_EQ(stream.UploadFrame(texture), 1);
	ExpectPicture(0, 0);
}

TEST_F(VideoStreamTest, StopHoldsThePictureAndSeekMovesToAFraction)
{
	Open(Clip("clip.mpg"));
	ASSERT_EQ(DrawAt(100000), 1);
	ExpectPicture(2, 100000);

	// Stopped: the stream time stands still while the clock runs, and nothing is uploaded.
	EXPECT_EQ(stream.SetRunning(0), 1);
	const float held = stream.GetPosition();
	const i32 uploads = VideoUploads.count;
	EXPECT_EQ(DrawAt(700000), 1);
	EXPECT_EQ(VideoUploads.count, uploads);
	EXPECT_FLOAT_EQ(stream.GetPosition(), held);
	EXPECT_EQ(stream.SetRunning(1), 1);
	EXPECT_EQ(DrawAt(740000), 1);
	ExpectPicture(3, 140000);
	EXPECT_NEAR(stream.GetPosition(), 140000.0 / stream.duration, 1e-4) << "the time goes on from where it stood";

	struct Row
	{
		const char* what;
		float fraction;
		float position;
	};
	// Forward and back (over more than one key picture interval), and beyond the ends.
	const Row rows[] = {
		{"forward past key pictures", 0.8f, 0.8f},     {"back", 0.3f, 0.3f},   {"before the start", -0.5f, 0.0f},
		{"no number: the start", std::nanf(""), 0.0f}, {"middle", 0.5f, 0.5f},
	};
	for (const Row& row : rows)
	{
		ASSERT_EQ(stream.Seek(row.fraction), 1) << row.what;
		EXPECT_NEAR(stream.GetPosition(), row.position, 1e-4) << row.what;
		const i64 target = static_cast<i64>(static_cast<double>(stream.duration) * row.position);
		EXPECT_EQ(stream.UploadFrame(texture), 1) << row.what;
		ExpectPicture(static_cast<i32>(target / PictureMicroseconds), target);
	}
	// A fraction above 1 seeks to the end: the last pictures, then the end within a picture or two of time.
	ASSERT_EQ(stream.Seek(1.5f), 1);
	EXPECT_FLOAT_EQ(stream.GetPosition(), 1.0f);
	i32 draws = 0;
	while (draws < 4 && stream.UploadFrame(texture) != 0)
	{
		clock.now += PictureMicroseconds;
		++draws;
	}
	EXPECT_LT(draws, 4);
	EXPECT_EQ(stream.running, 0);
	ExpectPicture(24, stream.duration);
}

TEST_F(VideoStreamTest, OpenRefusesWhatIsNoVideoAndKeepsARunningOne)
{
	EXPECT_FLOAT_EQ(stream.GetPosition(), 1.0f) << "no stream: at the end";
	EXPECT_EQ(stream.SetRunning(1), 0);
	EXPECT_EQ(stream.Seek(0.5f), 0);
	EXPECT_EQ(stream.UploadFrame(texture), 0);

	folder.Write("noise.mpg", std::vector<u8>(20000, 0x47));
	for (const std::string& path : {folder.File("noise.mpg"), folder.File("absent.mpg"), folder.File(""),
									std::string("http://127.0.0.1/clip.mpg")})
	{
		EXPECT_EQ(OpenVideoStream(&stream, path.c_str()), 0) << path;
		EXPECT_EQ(stream.media, nullptr) << path;
	}

	const std::string first = Clip("first.mpg", false);
	Open(first);
	ASSERT_EQ(DrawAt(200000), 1);
	EXPECT_EQ(OpenVideoStream(&stream, Clip("second.mpg").c_str()), 0) << "already open";
	EXPECT_EQ(std::string(stream.path.Text()), first);
	EXPECT_EQ(stream.sound, nullptr) << "no sound output: the video plays silent";
	EXPECT_EQ(DrawAt(240000), 1);
	ExpectPicture(6, 240000);

	// Closed, the stream opens the other file.
	stream.Close();
	EXPECT_FLOAT_EQ(stream.GetPosition(), 1.0f);
	Open(Clip("second.mpg"));
	EXPECT_EQ(DrawAt(0), 1);
	ExpectPicture(0, 0);
}

TEST_F(VideoStreamTest, SoundPlaysOnTheMixerAndStopsWithTheStream)
{
	SoundOutputRate = 22050;
	SoundChannelLimit = 8;
	SoundRunning = 1;
	SetMixerRoutines(1);
	Open(Clip("clip.mpg"));
	ASSERT_NE(stream.sound, nullptr);
	ASSERT_EQ(SoundChannelCount, 1);
	EXPECT_EQ(SoundChannels[0].source->streamed, StreamedVideo);
	EXPECT_EQ(SoundChannels[0].mode, 1) << "a looping channel, fed block by block";
	BalanceChannelVolumes();
	EXPECT_EQ(SoundChannels[0].effectiveLeft, 127 * 255) << "the video's own level, not the music's";

	std::vector<i16> region(2 * 2048);
	auto loudest = [&region](std::size_t from)
	{
		i32 peak = 0;
		for (std::size_t i = from; i < region.size(); ++i)
			peak = std::max<i32>(peak, std::abs(static_cast<i32>(region[i])));
		return peak;
	};
	// The first block is silence until the decoded sound arrives; then the +-3000 wave at full level.
	MixRegion(region.data(), 256);
	ASSERT_EQ(DrawAt(300000), 1);
	MixRegion(region.data(), 2048);
	// 3000 x 32385 / 32768, with the coder's ringing at the edges of the square wave.
	EXPECT_GT(loudest(0), 2500);
	EXPECT_LT(loudest(0), 4500);

	// Stopped: the channel stays but plays silence once the block it holds is through.
	EXPECT_EQ(stream.SetRunning(0), 1);
	MixRegion(region.data(), 2048);
	MixRegion(region.data(), 2048);
	EXPECT_EQ(loudest(0), 0);
	EXPECT_EQ(SoundChannelCount, 1);

	// Closed: the channel runs out and ends, dropping the last reference to the source.
	EXPECT_EQ(stream.SetRunning(1), 1);
	stream.Close();
	EXPECT_EQ(stream.sound, nullptr);
	for (i32 i = 0; i < 4 && SoundChannelCount > 0; ++i)
	{
		MixRegion(region.data(), 2048);
		RetireEndedChannels(2048);
	}
	EXPECT_EQ(SoundChannelCount, 0);
}

TEST_F(VideoStreamTest, VideoNamesBecomeLooseFilesOfTheVideoFolderOnly)
{
	std::filesystem::create_directories(DataRoot() + "/Video");
	ASSERT_TRUE(WriteMpegClip(DataFile("Video\\Intro.wd1"), CClipSpec{}));
	CArchiveWriter archive;
	archive.AddMember("Video\\Packed.wd1", std::string(4000, 'v'));
	WriteArchive("WDFiles\\Videos.wd", archive);
	BuildDefault();
	struct Row
	{
		const char* name;
		bool found;
	};
	const Row rows[] = {
		{"Intro", true},
		{"intro", true},
		{"Packed", false},
		{"Absent", false},
		{"..\\Video\\Intro", false},
		{"Video\\Intro", false},
		{"/etc/passwd", false},
		{"", false},
		{"c:Intro", false},
	};
	for (const Row& row : rows)
	{
		CCountedString path;
		GetVideoDiskPath(path, row.name);
		EXPECT_EQ(!path.IsEmpty(), row.found) << row.name;
		if (row.found)
		{
			EXPECT_EQ(OpenVideoStream(&stream, path.Text()), 1) << row.name;
		}
		stream.Close();
	}
	CCountedString none;
	EXPECT_TRUE(GetVideoDiskPath(none, nullptr).IsEmpty());
}

// The films of the sample data set have sound: each one that the data builder writes opens with a sound track that
// the mixer plays as more than silence.
TEST_F(VideoStreamTest, SampleFilmsPlayTheirSoundOnTheMixer)
{
	{
		CDataSet data(DataRoot());
		AddVideoSamples(data);
		ASSERT_EQ(data.GetFailures(), 0);
	}
	SoundOutputRate = 22050;
	SoundChannelLimit = 8;
	SoundRunning = 1;
	SetMixerRoutines(1);
	for (const char* name : {"credits", "VideoRIR", "VideoED", "VideoLC"})
	{
		Open(DataRoot() + "/Video/" + name + ".wd1");
		ASSERT_NE(stream.sound, nullptr) << name;
		ASSERT_EQ(SoundChannelCount, 1) << name;
		BalanceChannelVolumes();
		std::vector<i16> region(2 * 4096);
		MixRegion(region.data(), 256);
		ASSERT_EQ(DrawAt(800000), 1) << name;
		MixRegion(region.data(), 4096);
		i32 peak = 0;
		for (i16 value : region)
			peak = std::max<i32>(peak, std::abs(static_cast<i32>(value)));
		EXPECT_GT(peak, 2000) << name;
		stream.Close();
		for (i32 i = SoundChannelCount - 1; i >= 0; --i)
			EndChannel(i);
	}
}
