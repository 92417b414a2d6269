// The sample videos: short MPEG-1 clips written with the FFmpeg clip writer, one colour ramp each with a few bars of
// the sample music as their sound, under the names the credits screen and the sides' film screens look for.
#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "databuilder/SoundSamples.h"
#include "platform/VideoClip.h"

extern "C"
{
#include <libavutil/log.h>
}

#include <filesystem>
#include <system_error>

void AddVideoSamples(CDataSet& data)
{
	// Small pictures and a dozen of them: enough for the players to open, play and end each one.
	struct SVideo
	{
		const char* name;
		i32 colourStep;
		const char* music; ///< the track whose opening bars the film plays
	};
	static const SVideo videos[] = {{"credits", 4, "Theme"},
									{"VideoRIR", 6, "RIR_Victory"},
									{"VideoED", 9, "ED_Victory"},
									{"VideoLC", 12, "LC_Victory"}};
	// The muxer's notes on buffer sizes are of no use here: only errors are told.
	const int logLevel = av_log_get_level();
	av_log_set_level(AV_LOG_ERROR);
	const std::filesystem::path folder = std::filesystem::path(data.GetRoot()) / "Video";
	std::error_code error;
	std::filesystem::create_directories(folder, error);
	for (const SVideo& video : videos)
	{
		CClipSpec clip;
		clip.width = 96;
		clip.height = 64;
		clip.frames = 50; // two seconds
		clip.sound = true;
		clip.soundTrack = SampleMusic(44100, video.music, 2);
		clip.colourStep = video.colourStep;
		const std::string path = (folder / (std::string(video.name) + ".wd1")).string();
		if (!WriteMpegClip(FileBeside(path), clip) || !ReplaceFile(FileBeside(path), path))
		{
			data.CountFailure();
		}
	}
	av_log_set_level(logLevel);
}
