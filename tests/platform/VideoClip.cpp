/*
 * Synthesizes pictures and sound in memory, encodes and muxes them with FFmpeg, and maps a decoded
 * colour back to the picture that carried it. WriteMpegClip and WriteMusicSamples share one order:
 * allocate the container, open encoders with their streams, open the file, write the header, feed
 * frames through Drain, flush with a null frame, write the trailer. Once the container exists, a
 * running ok flag skips the remaining encoding after a failure yet still reaches the release calls
 * at the end. WriteMusicClip computes a tone and hands it to WriteMusicSamples.
 */
#include "platform/VideoClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace
{
// Owns the codec context only. The stream belongs to the format context, which is freed before
// this destructor runs, so the destructor must not touch it.
struct CEncoder
{
	AVCodecContext* context = nullptr;
	AVStream* stream = nullptr;
	~CEncoder() { avcodec_free_context(&context); }
};

// Hands one frame to the encoder and writes out each packet that is ready, possibly none, since an
// encoder may hold frames back. A null frame starts the flush, after which the encoder takes no
// more input.
bool Drain(AVFormatContext* format, CEncoder& encoder, AVFrame* frame)
{
	if (avcodec_send_frame(encoder.context, frame) < 0)
	{
		return false;
	}
	AVPacket* packet = av_packet_alloc();
	bool ok = true;
	while (avcodec_receive_packet(encoder.context, packet) == 0)
	{
		// The encoder stamps packets in its own time base, while writing the header may have given
		// the stream another. With a 90 kHz stream clock, picture 1 at 25 per second goes from 1
		// to 3600.
		av_packet_rescale_ts(packet, encoder.context->time_base, encoder.stream->time_base);
		packet->stream_index = encoder.stream->index;
		ok = ok && av_interleaved_write_frame(format, packet) == 0;
	}
	av_packet_free(&packet);
	return ok;
}

bool OpenVideo(AVFormatContext* format, CEncoder& encoder, const CClipSpec& spec)
{
	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
	encoder.stream = avformat_new_stream(format, nullptr);
	encoder.context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
	if (encoder.stream == nullptr || encoder.context == nullptr)
	{
		return false;
	}
	AVCodecContext* c = encoder.context;
	c->width = spec.width;
	c->height = spec.height;
	c->time_base = AVRational{1, spec.framesPerSecond};
	c->framerate = AVRational{spec.framesPerSecond, 1};
	c->pix_fmt = AV_PIX_FMT_YUV420P;
	c->gop_size = 12;
	// Without B-frames, packets leave the encoder in display order.
	c->max_b_frames = 0;
	c->bit_rate = 800000;
	if (format->oformat->flags & AVFMT_GLOBALHEADER)
	{
		c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	}
	encoder.stream->time_base = c->time_base;
	// The parameters are copied after opening because opening fills in codec details the muxer
	// needs for its header.
	return avcodec_open2(c, codec, nullptr) == 0 && avcodec_parameters_from_context(encoder.stream->codecpar, c) >= 0;
}

bool OpenAudio(AVFormatContext* format, CEncoder& encoder, i32 rate = 44100, i32 channels = 2)
{
	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
	encoder.stream = avformat_new_stream(format, nullptr);
	encoder.context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
	if (encoder.stream == nullptr || encoder.context == nullptr)
	{
		return false;
	}
	AVCodecContext* c = encoder.context;
	c->sample_fmt = AV_SAMPLE_FMT_S16;
	c->sample_rate = rate;
	c->bit_rate = channels == 1 ? 64000 : 128000;
	av_channel_layout_default(&c->ch_layout, channels);
	// One tick per sample, so the audio timestamps are plain sample positions.
	c->time_base = AVRational{1, c->sample_rate};
	encoder.stream->time_base = c->time_base;
	return avcodec_open2(c, codec, nullptr) == 0 && avcodec_parameters_from_context(encoder.stream->codecpar, c) >= 0;
}
} // namespace

// Red runs from 40 to 219 and green falls as red rises; blue stays at 128. Index 10 with step 4
// gives red 80 and green 140, 0x508C80. With step 4 the colours repeat after 45 pictures.
u32 ClipColour(i32 index, i32 step)
{
	const u32 level = static_cast<u32>(40 + (index * step) % 180);
	return (level << 16) | ((220 - level) << 8) | 128;
}

// Rounds red to the nearest step, then checks blue, green and red against that picture's exact
// colour. Red 81 with step 4 gives 41 / 4 = 10.25, so index 10. Colours repeat once the ramp
// wraps, so picture 45 at step 4 reads as 0.
i32 ClipPictureOf(u32 colour, i32 step, i32 tolerance)
{
	const i32 red = static_cast<i32>((colour >> 16) & 0xFF);
	const i32 index = static_cast<i32>(std::lround((red - 40) / static_cast<double>(step)));
	const u32 expected = ClipColour(index, step);
	for (i32 shift : {0, 8, 16})
	{
		if (std::abs(static_cast<i32>((colour >> shift) & 0xFF) - static_cast<i32>((expected >> shift) & 0xFF)) >
			tolerance)
		{
			return -1;
		}
	}
	return index;
}

bool WriteMpegClip(const std::string& path, const CClipSpec& spec)
{
	AVFormatContext* format = nullptr;
	if (avformat_alloc_output_context2(&format, nullptr, "mpeg", path.c_str()) < 0 || format == nullptr)
	{
		return false;
	}
	CEncoder video;
	CEncoder audio;
	bool ok = OpenVideo(format, video, spec) && (!spec.sound || OpenAudio(format, audio)) &&
			  avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
	AVFrame* picture = av_frame_alloc();
	AVFrame* samples = av_frame_alloc();
	if (ok)
	{
		picture->format = AV_PIX_FMT_YUV420P;
		picture->width = spec.width;
		picture->height = spec.height;
		ok = av_frame_get_buffer(picture, 0) >= 0;
	}
	// Position of the next audio frame in samples per channel. At 25 pictures per second and 44100
	// Hz a picture lasts 1764 samples, so with frames of 1152 the first picture is followed by two
	// audio frames, reaching 2304.
	i64 sampleCount = 0;
	const i32 samplesPerFrame = audio.context != nullptr ? audio.context->frame_size : 0;
	for (i32 i = 0; ok && i < spec.frames; ++i)
	{
		// The encoder may still hold a reference to the previous picture's buffer; this gives the
		// frame its own before it is overwritten.
		ok = av_frame_make_writable(picture) >= 0;
		// One colour per picture, in the encoder's YUV.
		const u32 rgb = ClipColour(i, spec.colourStep);
		const double r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
		// Picture 0, with red 40, green 180 and blue 128, becomes Y 129, U 125, V 70 after
		// truncation.
		const u8 y = static_cast<u8>(16 + 0.257 * r + 0.504 * g + 0.098 * b);
		const u8 u = static_cast<u8>(128 - 0.148 * r - 0.291 * g + 0.439 * b);
		const u8 v = static_cast<u8>(128 + 0.439 * r - 0.368 * g - 0.071 * b);
		for (i32 row = 0; row < spec.height; ++row)
		{
			// Rows are addressed by linesize, which may exceed the width because of padding.
			std::fill_n(picture->data[0] + row * picture->linesize[0], spec.width, y);
		}
		for (i32 row = 0; row < spec.height / 2; ++row)
		{
			std::fill_n(picture->data[1] + row * picture->linesize[1], spec.width / 2, u);
			std::fill_n(picture->data[2] + row * picture->linesize[2], spec.width / 2, v);
		}
		picture->pts = i;
		ok = ok && Drain(format, video, picture);
		// Sound up to the end of this picture: a quiet tone.
		while (ok && audio.context != nullptr &&
			   sampleCount * spec.framesPerSecond < static_cast<i64>(i + 1) * audio.context->sample_rate)
		{
			samples->format = AV_SAMPLE_FMT_S16;
			samples->nb_samples = samplesPerFrame;
			samples->sample_rate = audio.context->sample_rate;
			(void)av_channel_layout_copy(&samples->ch_layout, &audio.context->ch_layout);
			ok = av_frame_get_buffer(samples, 0) >= 0;
			i16* data = reinterpret_cast<i16*>(samples->data[0]);
			for (i32 k = 0; ok && k < samplesPerFrame; ++k)
			{
				// Index of the left sample in the interleaved track; past the track's end, silence
				// is written.
				const size_t at = 2 * static_cast<size_t>(sampleCount + k);
				if (!spec.soundTrack.empty())
				{
					data[2 * k] = at < spec.soundTrack.size() ? spec.soundTrack[at] : 0;
					data[2 * k + 1] = at + 1 < spec.soundTrack.size() ? spec.soundTrack[at + 1] : 0;
					continue;
				}
				// The sign flips every 50 samples, a 441 Hz square wave at 44100 Hz.
				data[2 * k] = data[2 * k + 1] = static_cast<i16>(((sampleCount + k) / 50 % 2) != 0 ? 3000 : -3000);
			}
			samples->pts = sampleCount;
			sampleCount += samplesPerFrame;
			ok = ok && Drain(format, audio, samples);
			// Releases the buffer so that the next round can allocate a new one on the same frame.
			av_frame_unref(samples);
		}
	}
	// Both encoders must be flushed before the trailer, or the packets they still hold would be
	// lost.
	ok = ok && Drain(format, video, nullptr) && (audio.context == nullptr || Drain(format, audio, nullptr));
	ok = ok && av_write_trailer(format) == 0;
	av_frame_free(&picture);
	av_frame_free(&samples);
	// Null when a step before avio_open failed. Freeing the format context does not close the
	// file.
	if (format->pb != nullptr)
	{
		avio_closep(&format->pb);
	}
	avformat_free_context(format);
	return ok;
}

bool WriteMusicClip(const std::string& path, const CMusicSpec& spec)
{
	std::vector<i16> samples(static_cast<size_t>(spec.frames * spec.channels));
	for (i64 k = 0; k < spec.frames; ++k)
	{
		const double phase = 2.0 * M_PI * spec.hertz * static_cast<double>(k) / spec.rate;
		// The amplitude must fit in 16 bits, at most 32767.
		const i16 value = static_cast<i16>(spec.amplitude * std::sin(phase));
		for (i32 c = 0; c < spec.channels; ++c)
		{
			// The right side is the left one inverted, so a swap of the sides shows.
			samples[static_cast<size_t>(spec.channels * k + c)] = c == 0 ? value : static_cast<i16>(-value);
		}
	}
	return WriteMusicSamples(path, spec.rate, spec.channels, samples, spec.systemStream);
}

bool WriteMusicSamples(const std::string& path, i32 rate, i32 channels, const std::vector<i16>& samples,
					   bool systemStream)
{
	AVFormatContext* format = nullptr;
	if (avformat_alloc_output_context2(&format, nullptr, systemStream ? "mpeg" : "mp2", path.c_str()) < 0 ||
		format == nullptr)
	{
		return false;
	}
	CEncoder audio;
	bool ok = OpenAudio(format, audio, rate, channels) && avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 &&
			  avformat_write_header(format, nullptr) >= 0;
	AVFrame* frame = av_frame_alloc();
	// The encoder sets its frame size on opening, so it is read only after success.
	const i32 perFrame = ok ? audio.context->frame_size : 0;
	const i64 frames = static_cast<i64>(samples.size()) / channels;
	// The last block is filled up with silence: 44100 samples per channel in blocks of 1152 take
	// 39 blocks, 828 samples more than given.
	for (i64 at = 0; ok && at < frames; at += perFrame)
	{
		frame->format = AV_SAMPLE_FMT_S16;
		frame->nb_samples = perFrame;
		frame->sample_rate = rate;
		(void)av_channel_layout_copy(&frame->ch_layout, &audio.context->ch_layout);
		ok = av_frame_get_buffer(frame, 0) >= 0;
		i16* data = reinterpret_cast<i16*>(frame->data[0]);
		for (i32 k = 0; ok && k < perFrame * channels; ++k)
		{
			const size_t index = static_cast<size_t>(at * channels + k);
			data[k] = index < samples.size() ? samples[index] : 0;
		}
		frame->pts = at;
		ok = ok && Drain(format, audio, frame);
		av_frame_unref(frame);
	}
	ok = ok && Drain(format, audio, nullptr) && av_write_trailer(format) == 0;
	av_frame_free(&frame);
	if (format->pb != nullptr)
	{
		avio_closep(&format->pb);
	}
	avformat_free_context(format);
	return ok;
}
