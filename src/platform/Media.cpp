#include "platform/Media.h"

#include "platform/Files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include <SDL.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{
// The formats and codecs a video may use: MPEG system and elementary streams with MPEG video and audio.
constexpr const char* FormatWhitelist = "mpeg,mpegvideo";
constexpr const char* CodecWhitelist = "mpeg1video,mpeg2video,mp1,mp2,mp3";
// Music: MPEG audio, elementary (read by the MPEG audio demuxer) or in a system stream.
constexpr const char* AudioFormatWhitelist = "mpeg,mp3";
constexpr i32 IoBufferSize = 32768;
// Sound decoded ahead of its playing is kept up to this many frames; more is dropped.
constexpr std::size_t MaxQueuedAudioFrames = static_cast<std::size_t>(MediaAudioRate) * 10;
// How far before its target a seek lands, in microseconds: more than the key picture interval of usual videos.
constexpr i64 SeekPreroll = 1000000;

class CSteadyClock : public CMediaClock
{
public:
	i64 NowMicroseconds() override
	{
		return std::chrono::duration_cast<std::chrono::microseconds>(
				   std::chrono::steady_clock::now().time_since_epoch())
			.count();
	}
	void WaitUntil(i64 microseconds) override
	{
		const i64 now = NowMicroseconds();
		if (microseconds > now)
		{
			std::this_thread::sleep_for(std::chrono::microseconds(microseconds - now));
		}
	}
};

bool IsVideoCodec(AVCodecID id)
{
	return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}

bool IsAudioCodec(AVCodecID id)
{
	return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3;
}

// Nested opens (a playlist naming other files or addresses) are refused: a video reads its own bytes only.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
	return AVERROR(EPERM);
}
} // namespace

/** An open stream: its reader, the demuxer, the decoders and the converters. */
class CMediaStream
{
public:
	~CMediaStream();
	bool Open();
	bool OpenAudio();
	bool OpenDecoder(AVMediaType type, AVCodecContext*& context, i32& index);
	void DecodeAudio(AVPacket* audioPacket);
	bool SoundEndsBefore(const AVFrame* decoded, i64 microseconds) const;
	i64 Read(u8* buffer, i32 size);
	i64 Seek(i64 offset, int whence);

	std::FILE* file = nullptr;
	std::vector<u8> memory;
	u64 position = 0;
	AVIOContext* io = nullptr;
	AVFormatContext* format = nullptr;
	AVCodecContext* video = nullptr;
	AVCodecContext* audio = nullptr;
	i32 videoIndex = -1;
	i32 audioIndex = -1;
	SwsContext* scale = nullptr;
	SwrContext* resample = nullptr;
	AVPacket* packet = nullptr;
	AVFrame* frame = nullptr;
	AVFrame* soundFrame = nullptr;
	bool inputDone = false;
	i32 width = 0;
	i32 height = 0;
	i64 lastPresentation = -1;
	i64 frameInterval = 40000;
	// Pictures are delivered in this size (the video's own unless the caller asks for another).
	i32 outWidth = 0;
	i32 outHeight = 0;
	// Length in microseconds, 0 when unknown; the video stream's first time stamp in microseconds.
	i64 duration = 0;
	i64 origin = 0;
	// After a seek: the time of a first picture that has no stamp, pictures skipped until a key picture, and sound
	// before this time dropped.
	i64 restartAt = 0;
	bool waitForKey = false;
	i64 soundFrom = 0;
	i32 videoSoundRate = MediaAudioRate;
	std::deque<i16> sound;
	// An audio-only stream keeps its decoded sound in its own rate and channel count (1 or 2).
	bool audioOnly = false;
	i32 soundRate = MediaAudioRate;
	i32 soundChannels = 2;
	/** The decoded samples the resampler was set up for: format, rate and channel count of the stream at its open. */
	i32 sourceFormat = -1;
	i32 sourceRate = 0;
	i32 sourceChannels = 0;

	/** Remembers the decoder's sample format, rate and channel count as the resampler was set up for them. */
	void KeepSource()
	{
		sourceFormat = audio->sample_fmt;
		sourceRate = audio->sample_rate;
		sourceChannels = audio->ch_layout.nb_channels;
	}
};

namespace
{
int ReadPacket(void* opaque, u8* buffer, int size)
{
	const i64 n = static_cast<CMediaStream*>(opaque)->Read(buffer, size);
	return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
}

i64 SeekStream(void* opaque, i64 offset, int whence)
{
	return static_cast<CMediaStream*>(opaque)->Seek(offset, whence);
}
} // namespace

i64 CMediaStream::Read(u8* buffer, i32 size)
{
	if (size <= 0)
	{
		return 0;
	}
	if (file != nullptr)
	{
		return static_cast<i64>(std::fread(buffer, 1, static_cast<std::size_t>(size), file));
	}
	if (position >= memory.size())
	{
		return 0;
	}
	const u64 n = std::min<u64>(static_cast<u64>(size), memory.size() - position);
	std::memcpy(buffer, memory.data() + position, n);
	position += n;
	return static_cast<i64>(n);
}

i64 CMediaStream::Seek(i64 offset, int whence)
{
	i64 size = 0;
	if (file != nullptr)
	{
		const long here = std::ftell(file);
		if (std::fseek(file, 0, SEEK_END) != 0)
		{
			return -1;
		}
		size = std::ftell(file);
		(void)std::fseek(file, here, SEEK_SET);
	}
	else
	{
		size = static_cast<i64>(memory.size());
	}
	whence &= ~AVSEEK_FORCE;
	if (whence == AVSEEK_SIZE)
	{
		return size;
	}
	i64 target = offset;
	if (whence == SEEK_CUR)
	{
		target += file != nullptr ? std::ftell(file) : static_cast<i64>(position);
	}
	else if (whence == SEEK_END)
	{
		target += size;
	}
	else if (whence != SEEK_SET)
	{
		return -1;
	}
	if (target < 0 || target > size)
	{
		return -1;
	}
	if (file != nullptr)
	{
		return std::fseek(file, static_cast<long>(target), SEEK_SET) == 0 ? target : -1;
	}
	position = static_cast<u64>(target);
	return target;
}

CMediaStream::~CMediaStream()
{
	av_frame_free(&frame);
	av_frame_free(&soundFrame);
	av_packet_free(&packet);
	sws_freeContext(scale);
	swr_free(&resample);
	avcodec_free_context(&video);
	avcodec_free_context(&audio);
	avformat_close_input(&format);
	if (io != nullptr)
	{
		av_freep(&io->buffer);
		avio_context_free(&io);
	}
	if (file != nullptr)
	{
		std::fclose(file);
	}
}

bool CMediaStream::OpenDecoder(AVMediaType type, AVCodecContext*& context, i32& index)
{
	const AVCodec* decoder = nullptr;
	const int found = av_find_best_stream(format, type, -1, -1, &decoder, 0);
	if (found < 0 || decoder == nullptr)
	{
		return false;
	}
	const AVCodecID id = format->streams[found]->codecpar->codec_id;
	if (type == AVMEDIA_TYPE_VIDEO ? !IsVideoCodec(id) : !IsAudioCodec(id))
	{
		return false;
	}
	context = avcodec_alloc_context3(decoder);
	if (context == nullptr || avcodec_parameters_to_context(context, format->streams[found]->codecpar) < 0 ||
		avcodec_open2(context, decoder, nullptr) < 0)
	{
		avcodec_free_context(&context);
		return false;
	}
	index = found;
	return true;
}

bool CMediaStream::Open()
{
	// Bad input is ordinary here: refused or ended, not reported on the console.
	av_log_set_level(AV_LOG_QUIET);
	u8* buffer = static_cast<u8*>(av_malloc(IoBufferSize));
	if (buffer == nullptr)
	{
		return false;
	}
	io = avio_alloc_context(buffer, IoBufferSize, 0, this, ReadPacket, nullptr, SeekStream);
	if (io == nullptr)
	{
		av_free(buffer);
		return false;
	}
	format = avformat_alloc_context();
	if (format == nullptr)
	{
		return false;
	}
	format->pb = io;
	format->flags |= AVFMT_FLAG_CUSTOM_IO;
	format->io_open = RefuseNestedOpen;
	format->format_whitelist = av_strdup(audioOnly ? AudioFormatWhitelist : FormatWhitelist);
	format->codec_whitelist = av_strdup(CodecWhitelist);
	// No protocol is ever opened (the bytes come from the reader above); "file" is the only one named anyway.
	format->protocol_whitelist = av_strdup("file");
	if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0)
	{
		// The failed open freed the format context but not the reader.
		format = nullptr;
		return false;
	}
	if (audioOnly)
	{
		return avformat_find_stream_info(format, nullptr) >= 0 && OpenAudio();
	}
	if (avformat_find_stream_info(format, nullptr) < 0 || !OpenDecoder(AVMEDIA_TYPE_VIDEO, video, videoIndex))
	{
		return false;
	}
	width = video->width;
	height = video->height;
	if (width < 1 || height < 1 || width > MaxMediaVideoSide || height > MaxMediaVideoSide)
	{
		return false;
	}
	outWidth = width;
	outHeight = height;
	const AVStream* pictures = format->streams[videoIndex];
	origin = pictures->start_time != AV_NOPTS_VALUE
				 ? av_rescale_q(pictures->start_time, pictures->time_base, AVRational{1, 1000000})
				 : 0;
	duration = format->duration != AV_NOPTS_VALUE && format->duration > 0 ? format->duration : 0;
	const AVRational rate = format->streams[videoIndex]->avg_frame_rate;
	if (rate.num > 0 && rate.den > 0)
	{
		const i64 interval = av_rescale(1000000, rate.den, rate.num);
		frameInterval = interval > 0 && interval < 10000000 ? interval : frameInterval;
	}
	// Sound is optional: a video without it, or with sound the layer cannot decode, plays silent.
	if (OpenDecoder(AVMEDIA_TYPE_AUDIO, audio, audioIndex))
	{
		AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
		if (swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_S16, videoSoundRate, &audio->ch_layout,
								audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
			swr_init(resample) < 0)
		{
			swr_free(&resample);
			avcodec_free_context(&audio);
			audioIndex = -1;
		}
		else
		{
			KeepSource();
		}
	}
	packet = av_packet_alloc();
	frame = av_frame_alloc();
	soundFrame = av_frame_alloc();
	return packet != nullptr && frame != nullptr && soundFrame != nullptr;
}

bool CMediaStream::OpenAudio()
{
	if (!OpenDecoder(AVMEDIA_TYPE_AUDIO, audio, audioIndex) || audio->sample_rate < 1 || audio->sample_rate > 192000)
	{
		return false;
	}
	// The stream's own rate; mono stays mono, anything wider becomes stereo.
	soundRate = audio->sample_rate;
	soundChannels = audio->ch_layout.nb_channels == 1 ? 1 : 2;
	AVChannelLayout layout;
	av_channel_layout_default(&layout, soundChannels);
	if (swr_alloc_set_opts2(&resample, &layout, AV_SAMPLE_FMT_S16, soundRate, &audio->ch_layout, audio->sample_fmt,
							audio->sample_rate, 0, nullptr) < 0 ||
		swr_init(resample) < 0)
	{
		return false;
	}
	KeepSource();
	packet = av_packet_alloc();
	soundFrame = av_frame_alloc();
	return packet != nullptr && soundFrame != nullptr;
}

bool CMediaStream::SoundEndsBefore(const AVFrame* decoded, i64 microseconds) const
{
	if (decoded->pts == AV_NOPTS_VALUE || audio->sample_rate < 1)
	{
		return false;
	}
	const AVStream* s = format->streams[audioIndex];
	const i64 start = av_rescale_q(decoded->pts, s->time_base, AVRational{1, 1000000}) - origin;
	return start + av_rescale(decoded->nb_samples, 1000000, audio->sample_rate) <= microseconds;
}

void CMediaStream::DecodeAudio(AVPacket* audioPacket)
{
	if (audio == nullptr || avcodec_send_packet(audio, audioPacket) < 0)
	{
		return;
	}
	std::vector<i16> converted;
	while (avcodec_receive_frame(audio, soundFrame) == 0)
	{
		// A frame whose samples differ from what the resampler was set up for (a damaged or changing stream) would be
		// read past its planes: it is left out.
		const bool fits = soundFrame->format == sourceFormat && soundFrame->sample_rate == sourceRate &&
						  soundFrame->ch_layout.nb_channels == sourceChannels && soundFrame->extended_data != nullptr &&
						  soundFrame->nb_samples > 0;
		if (!fits || (soundFrom > 0 && SoundEndsBefore(soundFrame, soundFrom)))
		{
			av_frame_unref(soundFrame);
			continue;
		}
		const int room = swr_get_out_samples(resample, soundFrame->nb_samples);
		if (room > 0)
		{
			converted.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(soundChannels));
			u8* out = reinterpret_cast<u8*>(converted.data());
			const int n = swr_convert(resample, &out, room, const_cast<const u8**>(soundFrame->extended_data),
									  soundFrame->nb_samples);
			if (n > 0 && sound.size() / 2 + static_cast<std::size_t>(n) <= MaxQueuedAudioFrames)
			{
				sound.insert(sound.end(), converted.begin(), converted.begin() + soundChannels * n);
			}
		}
		av_frame_unref(soundFrame);
	}
}

CMediaClock& SystemMediaClock()
{
	static CSteadyClock clock;
	return clock;
}

CMediaStream* OpenMediaFile(const char* path, i32 audioRate)
{
	if (path == nullptr || path[0] == 0 || audioRate < 8000 || audioRate > 192000)
	{
		return nullptr;
	}
	CMediaStream* stream = new CMediaStream();
	stream->videoSoundRate = audioRate;
	stream->file = std::fopen(path, "rb");
	if (stream->file == nullptr || !stream->Open())
	{
		delete stream;
		return nullptr;
	}
	return stream;
}

CMediaStream* OpenMediaMemory(const u8* data, u64 size)
{
	if (data == nullptr && size != 0)
	{
		return nullptr;
	}
	CMediaStream* stream = new CMediaStream();
	stream->memory.assign(data, data + size);
	if (!stream->Open())
	{
		delete stream;
		return nullptr;
	}
	return stream;
}

CMediaStream* OpenMediaAudioFile(const char* path)
{
	if (path == nullptr || path[0] == 0)
	{
		return nullptr;
	}
	CMediaStream* stream = new CMediaStream();
	stream->audioOnly = true;
	stream->file = std::fopen(ToDiskPath(path).c_str(), "rb");
	if (stream->file == nullptr || !stream->Open())
	{
		delete stream;
		return nullptr;
	}
	return stream;
}

void GetMediaAudioFormat(const CMediaStream* stream, u32* rate, u32* bits, u32* channels)
{
	*rate = stream != nullptr ? static_cast<u32>(stream->soundRate) : 0;
	*bits = 16;
	*channels = stream != nullptr ? static_cast<u32>(stream->soundChannels) : 0;
}

i32 ReadMediaAudio(CMediaStream* stream, u8* buffer, i32 bytes)
{
	if (stream == nullptr || buffer == nullptr || bytes <= 0 || stream->audio == nullptr)
	{
		return 0;
	}
	const std::size_t channels = static_cast<std::size_t>(stream->soundChannels);
	const std::size_t wanted = static_cast<std::size_t>(bytes) / (2 * channels) * channels;
	while (stream->sound.size() < wanted && !stream->inputDone)
	{
		if (av_read_frame(stream->format, stream->packet) < 0)
		{
			// The end of the input: drain what the decoder still holds.
			stream->inputDone = true;
			stream->DecodeAudio(nullptr);
			break;
		}
		if (stream->packet->stream_index == stream->audioIndex)
		{
			stream->DecodeAudio(stream->packet);
		}
		av_packet_unref(stream->packet);
	}
	const std::size_t values = std::min(wanted, stream->sound.size());
	i16* out = reinterpret_cast<i16*>(buffer);
	std::copy(stream->sound.begin(), stream->sound.begin() + static_cast<std::ptrdiff_t>(values), out);
	stream->sound.erase(stream->sound.begin(), stream->sound.begin() + static_cast<std::ptrdiff_t>(values));
	return static_cast<i32>(values * 2);
}

/** A PCM converter between two formats. */
class CMediaAudioConverter
{
public:
	~CMediaAudioConverter() { swr_free(&context); }
	SwrContext* context = nullptr;
	u32 sourceBytesPerFrame = 0;
	u32 destinationBytesPerFrame = 0;
	// Mono to stereo: resampled as mono, then copied to both sides at full level (a centre mix would lower it).
	bool copyMono = false;
};

namespace
{
bool PcmLayout(u32 bits, u32 channels, AVSampleFormat* format, AVChannelLayout* layout)
{
	if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2))
	{
		return false;
	}
	*format = bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
	av_channel_layout_default(layout, static_cast<int>(channels));
	return true;
}
} // namespace

CMediaAudioConverter* OpenMediaAudioConverter(u32 sourceRate, u32 sourceBits, u32 sourceChannels, u32 destinationRate,
											  u32 destinationBits, u32 destinationChannels)
{
	AVSampleFormat sourceFormat;
	AVSampleFormat destinationFormat;
	AVChannelLayout sourceLayout;
	AVChannelLayout destinationLayout;
	if (!PcmLayout(sourceBits, sourceChannels, &sourceFormat, &sourceLayout) ||
		!PcmLayout(destinationBits, destinationChannels, &destinationFormat, &destinationLayout) || sourceRate < 1 ||
		destinationRate < 1 || sourceRate > 192000 || destinationRate > 192000)
	{
		return nullptr;
	}
	CMediaAudioConverter* converter = new CMediaAudioConverter();
	converter->sourceBytesPerFrame = sourceBits / 8 * sourceChannels;
	converter->destinationBytesPerFrame = destinationBits / 8 * destinationChannels;
	converter->copyMono = sourceChannels == 1 && destinationChannels == 2;
	if (converter->copyMono)
	{
		av_channel_layout_default(&destinationLayout, 1);
	}
	if (swr_alloc_set_opts2(&converter->context, &destinationLayout, destinationFormat,
							static_cast<int>(destinationRate), &sourceLayout, sourceFormat,
							static_cast<int>(sourceRate), 0, nullptr) < 0 ||
		swr_init(converter->context) < 0)
	{
		delete converter;
		return nullptr;
	}
	return converter;
}

i32 ConvertMediaAudio(CMediaAudioConverter* converter, const u8* source, i32 sourceBytes, u8* destination,
					  i32 destinationBytes)
{
	if (converter == nullptr || source == nullptr || destination == nullptr || sourceBytes < 0 || destinationBytes <= 0)
	{
		return 0;
	}
	const int inFrames = sourceBytes / static_cast<i32>(converter->sourceBytesPerFrame);
	const int outFrames = destinationBytes / static_cast<i32>(converter->destinationBytesPerFrame);
	const u8* in[1] = {source};
	u8* out[1] = {destination};
	const int n = swr_convert(converter->context, out, outFrames, in, inFrames);
	if (n <= 0)
	{
		return 0;
	}
	if (converter->copyMono)
	{
		const u32 sampleBytes = converter->destinationBytesPerFrame / 2;
		for (int i = n - 1; i >= 0; --i)
		{
			u8* frame = destination + static_cast<std::size_t>(i) * converter->destinationBytesPerFrame;
			std::memmove(frame + sampleBytes, destination + static_cast<std::size_t>(i) * sampleBytes, sampleBytes);
			std::memmove(frame, frame + sampleBytes, sampleBytes);
		}
	}
	return n * static_cast<i32>(converter->destinationBytesPerFrame);
}

void CloseMediaAudioConverter(CMediaAudioConverter* converter)
{
	delete converter;
}

void CloseMediaStream(CMediaStream* stream)
{
	delete stream;
}

void GetMediaVideoSize(const CMediaStream* stream, i32* width, i32* height)
{
	if (width != nullptr)
	{
		*width = stream != nullptr ? stream->outWidth : 0;
	}
	if (height != nullptr)
	{
		*height = stream != nullptr ? stream->outHeight : 0;
	}
}

i32 SetMediaVideoOutputSize(CMediaStream* stream, i32 width, i32 height)
{
	if (stream == nullptr || stream->video == nullptr || width < 1 || height < 1 || width > MaxMediaVideoSide ||
		height > MaxMediaVideoSide)
	{
		return 0;
	}
	stream->outWidth = width;
	stream->outHeight = height;
	return 1;
}

i64 GetMediaDuration(const CMediaStream* stream)
{
	return stream != nullptr ? stream->duration : 0;
}

i32 SeekMediaStream(CMediaStream* stream, i64 microseconds)
{
	if (stream == nullptr || stream->video == nullptr)
	{
		return 0;
	}
	const i64 target = std::clamp<i64>(microseconds, 0, stream->duration);
	// A system stream has no index of key pictures: land a second early so that the key picture before the target
	// is read; the caller passes over the pictures before the target by their times.
	const i64 landing = std::max<i64>(0, target - SeekPreroll);
	const AVStream* s = stream->format->streams[stream->videoIndex];
	const i64 stamp = av_rescale_q(stream->origin + landing, AVRational{1, 1000000}, s->time_base);
	avcodec_flush_buffers(stream->video);
	if (stream->audio != nullptr)
	{
		avcodec_flush_buffers(stream->audio);
	}
	stream->sound.clear();
	stream->lastPresentation = -1;
	stream->restartAt = landing;
	stream->soundFrom = target;
	stream->waitForKey = true;
	if (av_seek_frame(stream->format, stream->videoIndex, stamp, AVSEEK_FLAG_BACKWARD) < 0 &&
		av_seek_frame(stream->format, -1, 0, AVSEEK_FLAG_BYTE) < 0)
	{
		stream->inputDone = true;
		return 0;
	}
	stream->inputDone = false;
	return 1;
}

i32 ReadMediaVideoFrame(CMediaStream* stream, u32* pixels, i64* presentationMicroseconds)
{
	if (stream == nullptr || pixels == nullptr)
	{
		return 0;
	}
	for (;;)
	{
		const int received = avcodec_receive_frame(stream->video, stream->frame);
		if (received == 0)
		{
			AVFrame* f = stream->frame;
			// A picture of another size than the stream announced would not fit the caller's buffer.
			if (f->width != stream->width || f->height != stream->height)
			{
				av_frame_unref(f);
				return 0;
			}
			// After a seek the pictures before the first key picture lack their reference: they are not shown.
			if (stream->waitForKey && f->key_frame == 0)
			{
				av_frame_unref(f);
				continue;
			}
			stream->waitForKey = false;
			const bool ownSize = stream->outWidth == stream->width && stream->outHeight == stream->height;
			stream->scale = sws_getCachedContext(
				stream->scale, f->width, f->height, static_cast<AVPixelFormat>(f->format), stream->outWidth,
				stream->outHeight, AV_PIX_FMT_BGRA, ownSize ? SWS_POINT : SWS_BILINEAR, nullptr, nullptr, nullptr);
			if (stream->scale == nullptr)
			{
				av_frame_unref(f);
				return 0;
			}
			u8* planes[1] = {reinterpret_cast<u8*>(pixels)};
			const int pitches[1] = {stream->outWidth * 4};
			sws_scale(stream->scale, f->data, f->linesize, 0, f->height, planes, pitches);
			const AVStream* s = stream->format->streams[stream->videoIndex];
			// A picture without a time of its own (system streams stamp only some) follows the one before by one
			// picture's interval; times never run backwards.
			const i64 stamp = f->best_effort_timestamp;
			i64 at =
				stream->lastPresentation < 0 ? stream->restartAt : stream->lastPresentation + stream->frameInterval;
			if (stamp != AV_NOPTS_VALUE)
			{
				const i64 start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
				const i64 stamped = av_rescale_q(stamp - start, s->time_base, AVRational{1, 1000000});
				at = stamped > stream->lastPresentation ? stamped : at;
			}
			stream->lastPresentation = at;
			if (presentationMicroseconds != nullptr)
			{
				*presentationMicroseconds = at;
			}
			av_frame_unref(f);
			return 1;
		}
		if (received != AVERROR(EAGAIN) || stream->inputDone)
		{
			return 0;
		}
		if (av_read_frame(stream->format, stream->packet) < 0)
		{
			// The end of the input: drain what the decoder still holds.
			stream->inputDone = true;
			(void)avcodec_send_packet(stream->video, nullptr);
			continue;
		}
		if (stream->packet->stream_index == stream->videoIndex)
		{
			// A damaged packet is skipped; the decoder goes on with the next one.
			(void)avcodec_send_packet(stream->video, stream->packet);
		}
		else if (stream->packet->stream_index == stream->audioIndex)
		{
			stream->DecodeAudio(stream->packet);
		}
		av_packet_unref(stream->packet);
	}
}

i32 TakeMediaAudio(CMediaStream* stream, i16* samples, i32 maxFrames)
{
	if (stream == nullptr || samples == nullptr || maxFrames <= 0)
	{
		return 0;
	}
	const std::size_t frames = std::min<std::size_t>(static_cast<std::size_t>(maxFrames), stream->sound.size() / 2);
	std::copy(stream->sound.begin(), stream->sound.begin() + static_cast<std::ptrdiff_t>(frames * 2), samples);
	stream->sound.erase(stream->sound.begin(), stream->sound.begin() + static_cast<std::ptrdiff_t>(frames * 2));
	return static_cast<i32>(frames);
}

i32 IsEscapeKeyHeld()
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
	{
		return 0;
	}
	SDL_PumpEvents();
	const Uint8* keys = SDL_GetKeyboardState(nullptr);
	return keys != nullptr && keys[SDL_SCANCODE_ESCAPE] != 0 ? 1 : 0;
}
