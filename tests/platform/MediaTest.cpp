// The media layer: clips made by FFmpeg's encoders decoded picture by picture with their times and sound, and
// files that are no video refused.
#include "platform/Media.h"

#include "base/TempFolder.h"
#include "platform/VideoClip.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace
{
i32 Channel(u32 word, i32 shift)
{
	return static_cast<i32>((word >> shift) & 0xFF);
}

class MediaTest : public ::testing::Test
{
protected:
	CTempFolder folder;
};
} // namespace

TEST_F(MediaTest, ClipDecodesEveryPictureWithItsTimeColourAndSound)
{
	const std::string path = folder.File("clip.mpg");
	const CClipSpec spec;
	ASSERT_TRUE(WriteMpegClip(path, spec));
	CMediaStream* stream = OpenMediaFile(path.c_str());
	ASSERT_NE(stream, nullptr);
	i32 width = 0;
	i32 height = 0;
	GetMediaVideoSize(stream, &width, &height);
	EXPECT_EQ(width, spec.width);
	EXPECT_EQ(height, spec.height);
	std::vector<u32> pixels(static_cast<std::size_t>(width * height));
	std::vector<i16> sound(2 * 8192);
	i64 at = -1;
	i64 last = -1;
	i32 pictures = 0;
	i64 soundFrames = 0;
	while (ReadMediaVideoFrame(stream, pixels.data(), &at) != 0)
	{
		// A system stream stamps only some pictures: the others are timed from their neighbours, within a picture.
		EXPECT_NEAR(static_cast<double>(at), pictures * 40000.0, 40000.0) << pictures;
		EXPECT_GT(at, last) << pictures;
		last = at;
		const u32 expected = ClipColour(pictures);
		const u32 middle = pixels[static_cast<std::size_t>(height / 2 * width + width / 2)];
		for (i32 shift : {0, 8, 16})
		{
			EXPECT_NEAR(Channel(middle, shift), Channel(expected, shift), 8) << pictures << " " << shift;
		}
		++pictures;
		i32 n = 0;
		while ((n = TakeMediaAudio(stream, sound.data(), 8192)) > 0)
		{
			soundFrames += n;
		}
	}
	EXPECT_EQ(pictures, spec.frames);
	// Two seconds of sound at the layer's rate, give or take the encoder's last block.
	EXPECT_NEAR(static_cast<double>(soundFrames), 2.0 * MediaAudioRate, 0.1 * MediaAudioRate);
	EXPECT_EQ(ReadMediaVideoFrame(stream, pixels.data(), &at), 0) << "the end stays the end";
	CloseMediaStream(stream);
}

TEST_F(MediaTest, DataThatIsNoVideoIsRefused)
{
	const std::string path = folder.File("clip.mpg");
	CClipSpec spec;
	spec.frames = 10;
	spec.sound = false;
	ASSERT_TRUE(WriteMpegClip(path, spec));
	const std::vector<u8> clip = folder.Read("clip.mpg");
	ASSERT_GT(clip.size(), 1000u);

	EXPECT_EQ(OpenMediaFile(folder.File("missing.mpg").c_str()), nullptr);
	EXPECT_EQ(OpenMediaFile(""), nullptr);
	EXPECT_EQ(OpenMediaFile(folder.File("").c_str()), nullptr) << "a folder";
	EXPECT_EQ(OpenMediaMemory(nullptr, 0), nullptr);
	std::vector<u8> noise(4096);
	u32 seed = 12345;
	for (u8& b : noise)
	{
		seed = seed * 214013u + 2531011u;
		b = static_cast<u8>(seed >> 16);
	}
	EXPECT_EQ(OpenMediaMemory(noise.data(), noise.size()), nullptr);
	const std::string text = "#EXTM3U\n#EXT-X-TARGETDURATION:1\nhttp://127.0.0.1/x.ts\nfile:///etc/passwd\n";
	EXPECT_EQ(OpenMediaMemory(reinterpret_cast<const u8*>(text.data()), text.size()), nullptr) << "a playlist";

	// A clip cut short plays what it holds and ends.
	CMediaStream* stream = OpenMediaMemory(clip.data(), clip.size() / 2);
	ASSERT_NE(stream, nullptr);
	std::vector<u32> pixels(static_cast<std::size_t>(spec.width * spec.height));
	i64 at = 0;
	i32 pictures = 0;
	while (ReadMediaVideoFrame(stream, pixels.data(), &at) != 0)
	{
		++pictures;
	}
	EXPECT_LT(pictures, spec.frames);
	CloseMediaStream(stream);

	// Damaged bytes in the middle of a clip: decoding goes on or ends, never past the picture buffer.
	std::vector<u8> damaged = clip;
	for (std::size_t i = damaged.size() / 3; i < damaged.size() / 3 + 200; ++i)
	{
		damaged[i] ^= 0x5A;
	}
	stream = OpenMediaMemory(damaged.data(), damaged.size());
	if (stream != nullptr)
	{
		while (ReadMediaVideoFrame(stream, pixels.data(), &at) != 0)
		{
		}
		CloseMediaStream(stream);
	}
}
