#include "sound/VideoStream.h"

#include "base/FileSystem.h"
#include "base/Memory.h"
#include "engine/texture/Texture.h"
#include "platform/Files.h"
#include "platform/Media.h"
#include "render/RenderDriver.h"
#include "render/direct3d/Direct3DVideo.h"
#include "sound/SoundOutput.h"
#include "sound/WaveSound.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
/** Frames of a block the mixer takes at a time, and of the silence it plays while no sound is queued. */
constexpr u32 VideoSoundBlockFrames = 1024;
constexpr u32 VideoSoundSilenceFrames = 256;
/** Sound queued ahead of the mixer is kept up to this many seconds; more is dropped. */
constexpr std::size_t VideoSoundQueueSeconds = 4;
/** The channel volume of a video's sound: full level, as the video's own soundtrack. */
constexpr i32 VideoSoundVolume = 127;
/** Detail of the texture's selection: every level. */
constexpr u32 VideoTextureDetail = 0x1000;
/** Stereo frames taken from the decoder at a time. */
constexpr i32 TakeFrames = 4096;
} // namespace

/**
 * A video's sound as a stereo source of the mixer: the main thread queues decoded frames, the mixer thread takes them
 * a block at a time at each Rewind of its looping channel. Both sides hold the sound semaphore.
 */
class CVideoSound : public CWaveSound
{
public:
	int Load() override
	{
		if (data == nullptr)
		{
			data = static_cast<u8*>(AllocZeroed(VideoSoundBlockFrames * 4));
		}
		frameCount = VideoSoundSilenceFrames;
		byteCount = frameCount * 4;
		loaded = 1;
		return 1;
	}

	int Rewind(u32* position) override
	{
		*position = 0;
		if (finished != 0 || (data == nullptr && Load() == 0))
		{
			frameCount = 0;
			byteCount = 0;
			return 0;
		}
		// While stopped or starved the channel plays a short silence and asks again.
		const u32 queued = static_cast<u32>(queue.size() / 2);
		const u32 frames = paused != 0 ? 0 : std::min(queued, VideoSoundBlockFrames);
		i16* out = reinterpret_cast<i16*>(data);
		std::copy(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(frames * 2), out);
		queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(frames * 2));
		if (frames == 0)
		{
			std::memset(data, 0, VideoSoundSilenceFrames * 4);
		}
		frameCount = frames != 0 ? frames : VideoSoundSilenceFrames;
		byteCount = frameCount * 4;
		return 1;
	}

	const i16* SampleAt(u32 index) const override
	{
		return reinterpret_cast<const i16*>(data) + 2 * static_cast<std::size_t>(index);
	}

	// Under SoundSemaphore.
	std::deque<i16> queue; ///< stereo frames not yet taken by the mixer
	i32 paused = 0;        ///< 1 while the stream is stopped
	i32 finished = 0;      ///< 1 once the stream is closed: the channel ends
};

namespace
{
CMediaClock& ClockOf(const CVideoStream& stream)
{
	return stream.clock != nullptr ? *stream.clock : SystemMediaClock();
}

void StartVideoSound(CVideoStream& stream)
{
	if (SoundRunning == 0)
	{
		return;
	}
	CVideoSound* sound = new CVideoSound;
	sound->streamed = StreamedVideo;
	sound->name = stream.path;
	if (PlaySample(0, sound, VideoSoundVolume, VideoSoundVolume, 1) == 0)
	{
		sound->Release();
		return;
	}
	stream.sound = sound;
}

// Hands the sound decoded so far to the mixer (or drops it when the video plays silent).
void PassSound(CVideoStream& stream)
{
	std::vector<i16> taken(2 * TakeFrames);
	i32 n = 0;
	while ((n = TakeMediaAudio(stream.media, taken.data(), TakeFrames)) > 0)
	{
		if (stream.sound == nullptr)
		{
			continue;
		}
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		const std::size_t limit = VideoSoundQueueSeconds * SoundOutputRate * 2;
		if (stream.sound->queue.size() + static_cast<std::size_t>(2 * n) <= limit)
		{
			stream.sound->queue.insert(stream.sound->queue.end(), taken.begin(), taken.begin() + 2 * n);
		}
	}
}

// Decodes pictures until enough lie ahead or the file has none left.
void DecodeAhead(CVideoStream& stream)
{
	while (stream.inputEnded == 0 && stream.ahead.size() < static_cast<std::size_t>(VideoFramesAhead))
	{
		CVideoPicture picture;
		picture.pixels.resize(static_cast<std::size_t>(stream.pictureWidth) *
							  static_cast<std::size_t>(stream.pictureHeight));
		// A picture that does not decode ends the video, as the end of the file does.
		if (ReadMediaVideoFrame(stream.media, picture.pixels.data(), &picture.microseconds) == 0)
		{
			stream.inputEnded = 1;
		}
		else
		{
			stream.ahead.push_back(std::move(picture));
		}
		PassSound(stream);
	}
}

// The picture into the texture's first image: at the top left, the rest black.
void CopyIntoTexture(CVideoStream& stream, const CVideoPicture& picture, CTexture* texture)
{
	if (texture == nullptr || texture->Images.count == 0 || CRenderDriver::UpdateTexturePixels == nullptr)
	{
		return;
	}
	CTextureImage& image = texture->Images[0];
	const u32 width = image.Width;
	const u32 height = image.Height;
	stream.texturePixels.assign(static_cast<std::size_t>(width) * height, 0);
	const u32 rows = std::min<u32>(height, static_cast<u32>(stream.pictureHeight));
	const u32 columns = std::min<u32>(width, static_cast<u32>(stream.pictureWidth));
	for (u32 y = 0; y < rows; ++y)
	{
		const u32* from = picture.pixels.data() + static_cast<std::size_t>(y) * static_cast<u32>(stream.pictureWidth);
		std::copy(from, from + columns, stream.texturePixels.data() + static_cast<std::size_t>(y) * width);
	}
	(void)CRenderDriver::UpdateTexturePixels(&image, stream.texturePixels.data());
}
} // namespace

CVideoStream::~CVideoStream()
{
	Close();
}

i64 CVideoStream::StreamTime() const
{
	return running != 0 ? ClockOf(*this).NowMicroseconds() - clockStart : stoppedAt;
}

i32 CVideoStream::SetRunning(i32 on)
{
	if (media == nullptr)
	{
		return 0;
	}
	const i32 run = on != 0 ? 1 : 0;
	if (run != running)
	{
		if (run != 0)
		{
			clockStart = ClockOf(*this).NowMicroseconds() - stoppedAt;
		}
		else
		{
			stoppedAt = StreamTime();
		}
		running = run;
	}
	if (sound != nullptr)
	{
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		sound->paused = run != 0 ? 0 : 1;
	}
	return 1;
}

float CVideoStream::GetPosition() const
{
	if (media == nullptr)
	{
		return 1.0f;
	}
	if (duration <= 0)
	{
		return 0.0f;
	}
	const i64 time = std::clamp<i64>(StreamTime(), 0, duration);
	return static_cast<float>(static_cast<double>(time) / static_cast<double>(duration));
}

i32 CVideoStream::Seek(float fraction)
{
	if (media == nullptr)
	{
		return 0;
	}
	const double wanted = static_cast<double>(duration) * static_cast<double>(fraction);
	// A fraction that is no number seeks to the start.
	const i64 time =
		!(wanted > 0.0) ? 0 : (wanted >= static_cast<double>(duration) ? duration : static_cast<i64>(wanted));
	ahead.clear();
	if (sound != nullptr)
	{
		const std::lock_guard<std::mutex> hold(SoundSemaphore);
		sound->queue.clear();
	}
	if (SeekMediaStream(media, time) == 0)
	{
		inputEnded = 1;
		return 0;
	}
	inputEnded = 0;
	if (running != 0)
	{
		clockStart = ClockOf(*this).NowMicroseconds() - time;
	}
	else
	{
		stoppedAt = time;
	}
	return 1;
}

i32 CVideoStream::UploadFrame(CTexture* texture)
{
	SelectTexture(texture, 0, VideoTextureDetail);
	if (media == nullptr)
	{
		return 0;
	}
	if (running == 0)
	{
		return 1;
	}
	const i64 now = StreamTime();
	CVideoPicture shown;
	bool got = false;
	for (;;)
	{
		DecodeAhead(*this);
		if (ahead.empty() || ahead.front().microseconds > now)
		{
			break;
		}
		shown = std::move(ahead.front());
		ahead.pop_front();
		got = true;
	}
	if (!got)
	{
		if (HasEnded())
		{
			(void)SetRunning(0);
			return 0;
		}
		return 1;
	}
	SelectTexture(texture, 0, VideoTextureDetail);
	CopyIntoTexture(*this, shown, texture);
	return 1;
}

i32 CVideoStream::HasEnded() const
{
	// The video has ended once its last picture was shown and its length has passed.
	return media != nullptr && ahead.empty() && inputEnded != 0 && StreamTime() >= duration ? 1 : 0;
}

void CVideoStream::Close()
{
	if (sound != nullptr)
	{
		{
			const std::lock_guard<std::mutex> hold(SoundSemaphore);
			sound->finished = 1;
			sound->queue.clear();
		}
		sound->Release();
		sound = nullptr;
	}
	CloseMediaStream(media);
	media = nullptr;
	path = "";
	duration = 0;
	running = 0;
	stoppedAt = 0;
	clockStart = 0;
	inputEnded = 0;
	ahead.clear();
}

i32 OpenVideoStream(CVideoStream* stream, const char* path)
{
	if (stream == nullptr || stream->media != nullptr || path == nullptr || path[0] == 0)
	{
		return 0;
	}
	const i32 rate = SoundRunning != 0 && SoundOutputRate != 0 ? static_cast<i32>(SoundOutputRate) : MediaAudioRate;
	CMediaStream* media = OpenMediaFile(path, rate);
	if (media == nullptr)
	{
		return 0;
	}
	i32 width = 0;
	i32 height = 0;
	GetMediaVideoSize(media, &width, &height);
	// A video larger than the texture is scaled down to fit it, keeping its shape.
	if (width > VideoTextureSide || height > VideoTextureSide)
	{
		const i32 longer = std::max(width, height);
		width = std::max(1, width * VideoTextureSide / longer);
		height = std::max(1, height * VideoTextureSide / longer);
		(void)SetMediaVideoOutputSize(media, width, height);
	}
	stream->media = media;
	stream->path = path;
	stream->pictureWidth = width;
	stream->pictureHeight = height;
	stream->duration = GetMediaDuration(media);
	stream->inputEnded = 0;
	stream->stoppedAt = 0;
	stream->running = 0;
	stream->ahead.clear();
	StartVideoSound(*stream);
	return stream->SetRunning(1);
}

CCountedString& GetVideoDiskPath(CCountedString& out, const char* name)
{
	out = "";
	if (!IsBareVideoName(name))
	{
		return out;
	}
	const std::string dataName = std::string("Video\\") + name + ".wd1";
	CCountedString programPath;
	GetDiskFilePath(programPath, dataName.c_str());
	if (!programPath.IsEmpty())
	{
		out = ToDiskPath(programPath.Text()).c_str();
	}
	return out;
}
