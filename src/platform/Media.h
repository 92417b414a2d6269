/** @file
 * Video files: open a stream, decode its pictures into 32-bit pixels of the video's size and its sound into 16-bit
 * stereo samples at a given rate, with each picture's presentation time; and the clock that paces playback.
 *
 * A video is outside data: the layer reads it from a plain file through its own reader (no protocol, no URL, no
 * other file named by the stream), admits only the MPEG system and elementary stream formats with MPEG audio and
 * video codecs, and refuses pictures larger than `MaxMediaVideoSide` on a side. Anything it cannot read ends the
 * stream; nothing is reported but the refusal or the end.
 *
 * Main thread only; one stream is not shared between threads.
 */
#pragma once

#include "platform/Types.h"

/** Largest width or height of a video the layer decodes. */
constexpr i32 MaxMediaVideoSide = 4096;
/** Sample rate and layout of decoded sound: 16-bit signed stereo, interleaved. */
constexpr i32 MediaAudioRate = 22050;

/** The time base that playback waits on; the system one, or a test's. */
class CMediaClock
{
public:
	virtual ~CMediaClock() = default;
	/** Microseconds since some fixed moment. */
	[[nodiscard]] virtual i64 NowMicroseconds() = 0;
	/** Returns when `NowMicroseconds` has reached @p microseconds (at once when it already has). */
	virtual void WaitUntil(i64 microseconds) = 0;
};

/** The steady system clock. */
[[nodiscard]] CMediaClock& SystemMediaClock();

class CMediaStream;

/**
 * Opens the video file at @p path (a disk path) as a plain file, its sound decoded at @p audioRate (8000 to 192000);
 * null when it cannot be opened or is no video the layer reads.
 */
[[nodiscard]] CMediaStream* OpenMediaFile(const char* path, i32 audioRate = MediaAudioRate);
/** Opens a video held in memory (the bytes are copied); null as for a file. */
[[nodiscard]] CMediaStream* OpenMediaMemory(const u8* data, u64 size);
/** Closes a stream; null is allowed. */
void CloseMediaStream(CMediaStream* stream);

/** Size of the stream's pictures as ReadMediaVideoFrame delivers them (the video's own size unless changed). */
void GetMediaVideoSize(const CMediaStream* stream, i32* width, i32* height);

/**
 * Makes ReadMediaVideoFrame deliver pictures of @p width x @p height (1 to MaxMediaVideoSide each), scaled from the
 * video's own size; 0 for sizes out of range.
 */
i32 SetMediaVideoOutputSize(CMediaStream* stream, i32 width, i32 height);

/** Length of the video in microseconds, as the stream's time stamps give it; 0 when unknown. */
[[nodiscard]] i64 GetMediaDuration(const CMediaStream* stream);

/**
 * Moves the stream so that decoding goes on at or before @p microseconds (limited to 0 and the length): pictures
 * then start at a key picture up to a second or so earlier, with their own times, and sound before the target is
 * dropped. Decoded sound not yet taken is discarded. 1 on success; 0 when the stream cannot seek (it is then at its
 * end).
 */
[[nodiscard]] i32 SeekMediaStream(CMediaStream* stream, i64 microseconds);

/**
 * Decodes the next picture into @p pixels (width x height words of the stream's size, row by row from the top, red
 * in bits 16-23, green 8-15, blue 0-7) and its presentation time in microseconds from the stream's start. Sound met
 * on the way is decoded into the stream's sound queue. 1 with a picture, 0 at the end of the stream or on bad data.
 */
[[nodiscard]] i32 ReadMediaVideoFrame(CMediaStream* stream, u32* pixels, i64* presentationMicroseconds);

/**
 * Takes up to @p maxFrames decoded stereo frames (2 samples each) from the sound queue into @p samples; answers the
 * number of frames taken.
 */
i32 TakeMediaAudio(CMediaStream* stream, i16* samples, i32 maxFrames);

/**
 * Opens the music file at @p path (a program path: backslashes and any letter case, as ToDiskPath resolves it) as
 * a plain file: MPEG audio (layers I to III), elementary or in an
 * MPEG system stream. Its sound is decoded to 16-bit PCM in the file's own rate, mono or stereo (wider sound becomes
 * stereo). Null when it cannot be opened or holds no such sound.
 */
[[nodiscard]] CMediaStream* OpenMediaAudioFile(const char* path);

/** The decoded format of an audio stream: rate, bits per sample (16) and channels (1 or 2). */
void GetMediaAudioFormat(const CMediaStream* stream, u32* rate, u32* bits, u32* channels);

/**
 * Decodes into @p buffer up to @p bytes of PCM in the stream's decoded format, whole frames only. Answers the bytes
 * delivered: fewer than asked only at the end of the stream, 0 once it has ended (or on data it cannot read).
 */
[[nodiscard]] i32 ReadMediaAudio(CMediaStream* stream, u8* buffer, i32 bytes);

/** A converter of PCM blocks between two formats. */
class CMediaAudioConverter;

/** A converter from one PCM format to another (8 or 16 bits, 1 or 2 channels, any rate); null when not possible. */
[[nodiscard]] CMediaAudioConverter* OpenMediaAudioConverter(u32 sourceRate, u32 sourceBits, u32 sourceChannels,
															u32 destinationRate, u32 destinationBits,
															u32 destinationChannels);

/**
 * Converts @p sourceBytes of PCM into at most @p destinationBytes; answers the bytes written. The converter keeps
 * the filter state between blocks, so consecutive blocks convert as one signal (the last few frames of a block come
 * out with the next).
 */
i32 ConvertMediaAudio(CMediaAudioConverter* converter, const u8* source, i32 sourceBytes, u8* destination,
					  i32 destinationBytes);

/** Closes a converter; null is allowed. */
void CloseMediaAudioConverter(CMediaAudioConverter* converter);

/** 1 while the Escape key is held down (the video's way out). */
[[nodiscard]] i32 IsEscapeKeyHeld();
