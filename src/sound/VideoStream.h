/** @file
 * Videos inside the game's screens: `CVideoStream` reads an MPEG-1 system stream from a file of its own on disc,
 * copies its pictures at their times into a 256 x 256 texture through the render driver, plays its sound on a
 * channel of the mixer, and gives and sets the play position as a fraction of the video's length.
 *
 * Timing: the stream time runs on a clock (the system's, or one a test injects) while the stream runs and stands
 * still while it is stopped. Each UploadFrame shows the last picture whose time has come; pictures whose time has
 * passed since the draw before are decoded and passed over, so the picture keeps pace with the sound however often
 * the screen is drawn. A few pictures are decoded ahead so that the sound reaches the mixer before it is due.
 *
 * Threading: every call on the main thread. The sound's channel is pulled by the mixer thread; what the two share is
 * handed over under the sound semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

#include <deque>
#include <vector>

class CMediaClock;
class CMediaStream;
class CTexture;
class CVideoSound;

/** Side of the texture a video is drawn into. */
constexpr i32 VideoTextureSide = 256;
/** Pictures decoded ahead of their time. */
constexpr i32 VideoFramesAhead = 8;

/** One decoded picture and its time from the video's start. */
struct CVideoPicture
{
	std::vector<u32> pixels;
	i64 microseconds = 0;
};

class CVideoStream
{
public:
	CVideoStream() = default;
	CVideoStream(const CVideoStream&) = delete;
	CVideoStream& operator=(const CVideoStream&) = delete;
	/** Closes the stream. */
	~CVideoStream();

	/** Sets the stream running or stopped (the sound pauses with it); 1, or 0 without an open stream. */
	i32 SetRunning(i32 on);
	/** The stream time as a fraction of the length, 0 to 1; 1.0 when no stream is open. */
	[[nodiscard]] float GetPosition() const;
	/**
	 * Moves to @p fraction of the length (limited to 0 and the length, truncated to a microsecond); the next
	 * UploadFrame shows the picture of that time. 1 on success.
	 */
	i32 Seek(float fraction);
	/**
	 * Makes @p texture current and, while the stream runs, copies the picture due now into its first image (the
	 * picture at the top left, scaled down when larger than the image). 1 while the video goes on (also while it is
	 * stopped, the texture keeping its last picture); 0 when it has ended (the stream then stops) or none is open.
	 */
	i32 UploadFrame(CTexture* texture);
	/** 1 when an open stream has shown its last picture and its length has passed (it then stands stopped). */
	[[nodiscard]] i32 HasEnded() const;
	/** Ends the sound's channel and closes the file; the stream can be opened again. */
	void Close();

	/** The stream time in microseconds. */
	[[nodiscard]] i64 StreamTime() const;

	/** The clock of the stream time; null means the system clock. A test sets its own before opening. */
	CMediaClock* clock = nullptr;
	CMediaStream* media = nullptr; ///< the open file, null while closed
	CVideoSound* sound = nullptr;  ///< the sound's source on the mixer (one reference), null without sound
	CCountedString path;           ///< the disc path of the open file
	i64 duration = 0;              ///< length in microseconds
	i32 running = 0;               ///< 1 while the stream time runs
	i32 pictureWidth = 0;          ///< size of the decoded pictures
	i32 pictureHeight = 0;
	i64 clockStart = 0;              ///< while running: the clock time at stream time 0
	i64 stoppedAt = 0;               ///< while stopped: the stream time
	i32 inputEnded = 0;              ///< the file has given its last picture
	std::deque<CVideoPicture> ahead; ///< decoded pictures not yet shown, in time order
	std::vector<u32> texturePixels;  ///< the texture-sized frame handed to the driver
};

/**
 * Opens the video at @p path (a disc path, read as a plain file) into @p stream and sets it running from time 0;
 * its sound starts on a mixer channel when the sound output runs. 1 when the video runs; 0 when the stream is
 * already open (it is left as it was) or the file is no video.
 */
[[nodiscard]] i32 OpenVideoStream(CVideoStream* stream, const char* path);

/**
 * The disc path of the video @p name: "Video\<name>.wd1" of the data folders, which must be a file of its own on
 * disc, not an archive member. @p name comes from missions and profiles: it must be a bare file name (no folder,
 * no "..", no drive). The empty string when the name is refused or no such file is on disc. Answers @p out.
 */
CCountedString& GetVideoDiskPath(CCountedString& out, const char* name);
