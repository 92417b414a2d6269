// Video controls built from a dialog template, playing a clip made with FFmpeg's encoders on a test clock, drawn
// headless through the OpenGL driver and read back: the pictures at their times, the black rest of the texture, the
// end reported to the dialog (again at every draw) or, for a looping control, the clip starting over.

#include "GuiPictures.h"
#include "base/FileSystemFixture.h"
#include "databuilder/DataSet.h"
#include "databuilder/GuiData.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/Dialog.h"
#include "gui/VideoPlayer.h"
#include "gui/WindowManager.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/VideoControl.h"
#include "platform/DialogTemplate.h"
#include "platform/Media.h"
#include "platform/VideoClip.h"
#include "platform/Window.h"
#include "render/RenderDriver.h"
#include "render/opengl/OpenGLDevice.h"
#include "render/opengl/OpenGLDriver.h"
#include "sound/Subtitles.h"
#include "sound/VideoPlayerState.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Red steps between the clip's pictures, wide enough for the coder's error. */
constexpr i32 VideoDrawColourStep = 7;
constexpr i32 VideoDrawControlId = 1160;

class CVideoDrawClock : public CMediaClock
{
public:
	i64 NowMicroseconds() override { return now; }
	void WaitUntil(i64 microseconds) override { now = std::max(now, microseconds); }
	i64 now = 1000000;
};

/** Messages the dialog's callback was sent by its video control. */
struct CVideoEndReports
{
	i32 count = 0;
	i32 id = 0;
	u32 parameter = 1;
};
CVideoEndReports VideoEndReports;

i32 RecordVideoEnd(CDialog*, u32 type, i32 id, u32 parameter)
{
	if (type == VideoEndedMessage)
	{
		++VideoEndReports.count;
		VideoEndReports.id = id;
		VideoEndReports.parameter = parameter;
	}
	return 1;
}

/** The clip's picture that @p colour (0xRRGGBB) shows, or -1 for none: the readback adds the blending's error. */
i32 DrawnPictureOf(u32 colour)
{
	return ClipPictureOf(colour, VideoDrawColourStep, 8);
}

class VideoDrawing : public CGuiDrawFixture
{
protected:
	void SetUp() override
	{
		VideoEndReports = {};
		RegisterVideoControl();
		VideoPlayerState.Reset();
		CGuiDrawFixture::SetUp();
	}
	void AddSamples(CDataSet&) override
	{
		CClipSpec clip;
		clip.frames = 25;
		clip.sound = false;
		clip.colourStep = VideoDrawColourStep;
		std::filesystem::create_directories(DataRoot() + "/Video");
		ASSERT_TRUE(WriteMpegClip(DataFile("Video\\Clip.wd1"), clip));
		ASSERT_TRUE(WriteMpegClip(DataFile("Video\\Other.wd1"), clip));
		ASSERT_TRUE(WriteMpegClip(DataFile("Video\\VideoED.wd1"), clip));
	}
	void TearDown() override
	{
		VideoPlayerHooks = {};
		CGuiDrawFixture::TearDown();
	}

	/**
	 * A dialog holding one video control of @p style over (8, 8) to (72, 56) in screen pixels, stopped at first so
	 * that the test clock takes over before it runs; the control, or null.
	 */
	CVideoControl* OpenVideoDialog(u32 style, const char* name)
	{
		CDialogTemplate dialogTemplate;
		dialogTemplate.style = 0x10000001; // visible, pixel units
		dialogTemplate.cx = 120;
		dialogTemplate.cy = 90;
		CDialogItemTemplate item;
		item.className = "Video";
		item.style = StylePopup | StyleVisible | StyleDisabled | style;
		item.x = 8;
		item.y = 8;
		item.cx = 64;
		item.cy = 48;
		item.id = VideoDrawControlId;
		item.text.text = name;
		dialogTemplate.items = {item};
		dialog = new CDialog;
		EXPECT_EQ(dialog->CreateFromTemplate(dialogTemplate, nullptr), 1);
		EXPECT_EQ(dialog->Run(RecordVideoEnd, 0, 0, 0), 1);
		dialog->Release();
		auto* video = dynamic_cast<CVideoControl*>(dialog->GetControl(VideoDrawControlId));
		if (video != nullptr && video->stream.media != nullptr)
		{
			EXPECT_EQ(video->stream.running, 0);
			video->stream.clock = &clock;
			started = clock.now;
			EXPECT_EQ(video->stream.SetRunning(1), 1);
		}
		return video;
	}

	/** Moves a running video onto the test clock, at its start. */
	void TakeOverClock(CVideoControl* video)
	{
		ASSERT_NE(video, nullptr);
		ASSERT_EQ(video->stream.SetRunning(0), 1);
		video->stream.clock = &clock;
		ASSERT_EQ(video->stream.Seek(0.0f), 1);
		started = clock.now;
		ASSERT_EQ(video->stream.SetRunning(1), 1);
	}

	/** Draws every window at @p microseconds after the start; the frame as 0xRRGGBB. */
	std::vector<u32> DrawAt(i64 microseconds)
	{
		clock.now = started + microseconds;
		std::vector<u32> pixels = Draw();
		for (u32& pixel : pixels)
		{
			pixel = ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | (pixel >> 16);
		}
		return pixels;
	}

	/** The clip's picture in the middle of the picture part of the control (its top left, 160 x 120 of 256 x 191). */
	static i32 ShownPicture(const std::vector<u32>& pixels)
	{
		return DrawnPictureOf(pixels[static_cast<size_t>(26 * GuiFrameWidth + 28)]);
	}

	CVideoDrawClock clock;
	i64 started = 0;
	CDialog* dialog = nullptr;
};

TEST_F(VideoDrawing, PicturesAreDrawnAtTheirTimesOverABlackTexture)
{
	CVideoControl* video = OpenVideoDialog(0, "Clip");
	ASSERT_NE(video, nullptr);
	ASSERT_NE(video->stream.media, nullptr);
	EXPECT_EQ(video->state & VideoLooping, 0u);
	// The stream stamps only some pictures, and the muxer's stamps may lie a picture late.
	for (const i32 picture : {0, 6, 12, 20})
	{
		const std::vector<u32> pixels = DrawAt(picture * 40000 + 5000);
		const i32 shown = ShownPicture(pixels);
		EXPECT_TRUE(shown == picture || (shown >= 0 && shown == picture - 1)) << picture << " shows " << shown;
		// Below and right of the picture the texture keeps its black.
		EXPECT_EQ(pixels[static_cast<size_t>(52 * GuiFrameWidth + 68)] & 0xF0F0F0, 0u);
	}
	EXPECT_EQ(VideoEndReports.count, 0);
}

TEST_F(VideoDrawing, TheEndIsReportedAtEveryDrawUntilTheStreamCloses)
{
	CVideoControl* video = OpenVideoDialog(0, "Clip");
	ASSERT_NE(video, nullptr);
	(void)DrawAt(500000);
	const i32 last = ShownPicture(DrawAt(990000));
	EXPECT_GE(last, 23);
	(void)DrawAt(1500000);
	EXPECT_EQ(VideoEndReports.count, 1);
	EXPECT_EQ(VideoEndReports.id, VideoDrawControlId);
	EXPECT_EQ(VideoEndReports.parameter, 0u);
	// The last picture stays; the report comes again.
	EXPECT_EQ(ShownPicture(DrawAt(2000000)), last);
	EXPECT_EQ(VideoEndReports.count, 2);
	video->stream.Close();
	(void)DrawAt(2200000);
	EXPECT_EQ(VideoEndReports.count, 2);
}

TEST_F(VideoDrawing, ALoopingVideoStartsOverInsteadOfEnding)
{
	CVideoControl* video = OpenVideoDialog(VideoLoopStyle, "Clip");
	ASSERT_NE(video, nullptr);
	EXPECT_NE(video->state & VideoLooping, 0u);
	EXPECT_GE(ShownPicture(DrawAt(990000)), 23);
	const i32 first = ShownPicture(DrawAt(1500000));
	EXPECT_GE(first, 0);
	EXPECT_LE(first, 1);
	EXPECT_EQ(video->stream.running, 1);
	EXPECT_LT(video->stream.GetPosition(), 0.1f);
	const i32 later = ShownPicture(DrawAt(1500000 + 12 * 40000 + 5000));
	EXPECT_TRUE(later == 12 || later == 11) << later;
	EXPECT_EQ(VideoEndReports.count, 0);
}

TEST_F(VideoDrawing, AVideoThatCannotOpenFailsAndTheControlStaysWithoutStream)
{
	// Without a name the control is made with its black texture and reports nothing when drawn.
	CVideoControl* video = OpenVideoDialog(0, "");
	ASSERT_NE(video, nullptr);
	ASSERT_NE(video->texture, nullptr);
	EXPECT_EQ(video->stream.media, nullptr);
	const std::vector<u32> pixels = DrawAt(0);
	EXPECT_EQ(pixels[static_cast<size_t>(26 * GuiFrameWidth + 28)] & 0xF0F0F0, 0u);
	EXPECT_EQ(VideoEndReports.count, 0);
	// Missing, a path instead of a bare name, and a name leaving the folder: refused, the control left in the dialog.
	i32 id = 1;
	for (const char* name : {"Nowhere", "Video\\Clip", "..\\Video\\Clip", "Clip.wd1"})
	{
		EXPECT_EQ(CreateDialogControl(dialog, 4, CRect{8, 8, 72, 56}, StylePopup | StyleVisible, 0, id, name), 0)
			<< name;
		const auto* refused = dynamic_cast<CVideoControl*>(dialog->GetControl(id));
		ASSERT_NE(refused, nullptr) << name;
		EXPECT_EQ(refused->stream.media, nullptr) << name;
		++id;
	}
	(void)DrawAt(100000);
	EXPECT_EQ(VideoEndReports.count, 0);
}

CVideoControl* PlayerPicture(CDialog* player)
{
	return dynamic_cast<CVideoControl*>(player->GetControl(VideoPlayerPicture));
}

TEST_F(VideoDrawing, PlayerPlaysQueuedVideosByNameAndClosesAfterTheLast)
{
	CDialog* player = PlayVideoList({"Other", "Clip"}, 1);
	ASSERT_NE(player, nullptr);
	EXPECT_EQ(VideoPlayerState.flags & (VideoPlayerOpen | VideoPlayerSingle | VideoPlayerPlaying),
			  VideoPlayerOpen | VideoPlayerSingle | VideoPlayerPlaying);
	EXPECT_EQ(VideoPlayerState.currentIndex, 1);
	TakeOverClock(PlayerPicture(player));
	EXPECT_GE(ShownPicture(DrawAt(500000)), 11);
	// A request while it plays only queues, by name: its list has another order than the player's.
	EXPECT_EQ(PlayVideoList({"Other", "Clip"}, 0), nullptr);
	ASSERT_EQ(VideoPlayerState.queue.size(), 1u);
	EXPECT_EQ(VideoPlayerState.names, (std::vector<std::string>{"Other", "Clip"}));
	(void)DrawAt(1500000);
	// The queued video is the list control's new entry and plays as that entry.
	ASSERT_TRUE(player->IsOpen());
	EXPECT_TRUE(VideoPlayerState.queue.empty());
	EXPECT_EQ(VideoPlayerState.currentIndex, 2);
	ASSERT_NE(VideoPlayerState.NameAt(2), nullptr);
	EXPECT_STREQ(VideoPlayerState.NameAt(2), "Other");
	CVideoControl* picture = PlayerPicture(player);
	ASSERT_NE(picture, nullptr);
	EXPECT_NE(picture->stream.path.Text(), std::string());
	EXPECT_NE(std::string(picture->stream.path.Text()).find("Other.wd1"), std::string::npos);
	TakeOverClock(picture);
	(void)DrawAt(1500000);
	EXPECT_EQ(VideoPlayerState.flags & (VideoPlayerOpen | VideoPlayerSingle | VideoPlayerPlaying), 0u);
	EXPECT_EQ(VideoPlayerState.currentIndex, -1);
}

TEST_F(VideoDrawing, PlayerClosesOnEscapeAndWhenItsVideoCannotOpen)
{
	CDialog* player = PlayVideoList({"Clip"}, 0);
	ASSERT_NE(player, nullptr);
	player->AddRef();
	// Other keys and controls leave it playing.
	(void)player->SendMessage(DialogKeyDown, 0, 2);
	EXPECT_TRUE(player->IsOpen());
	(void)player->SendMessage(DialogKeyDown, 0, VideoPlayerEscapeKey);
	EXPECT_FALSE(player->IsOpen());
	EXPECT_EQ(VideoPlayerState.currentIndex, -1);
	EXPECT_EQ(VideoPlayerState.flags & (VideoPlayerOpen | VideoPlayerPlaying), 0u);
	CVideoControl* picture = PlayerPicture(player);
	EXPECT_TRUE(picture == nullptr || picture->stream.media == nullptr);
	player->Release();

	// Missing, and not a bare name: nothing plays and the player does not stay open.
	for (const char* name : {"Nowhere", "..\\Video\\Clip"})
	{
		EXPECT_EQ(PlayVideoList({name}, 0), nullptr) << name;
		EXPECT_EQ(VideoPlayerState.flags & VideoPlayerOpen, 0u) << name;
		EXPECT_EQ(VideoPlayerState.currentIndex, -1) << name;
	}
	// A new request plays again after all that.
	EXPECT_NE(PlayVideoList({"Clip"}, 0), nullptr);
}

TEST_F(VideoDrawing, PlayerShowsSubtitlesAtTheirTimesAndHidesThemOnASeekBack)
{
	CDialog* player = PlayVideoList({"Clip"}, 0);
	ASSERT_NE(player, nullptr);
	SubtitleTable.clear();
	SubtitleTable.resize(2);
	SubtitleTable[0].text = "first line";
	SubtitleTable[0].time = 0.3f;
	SubtitleTable[0].PosY = SubtitleDefaultPosY;
	SubtitleTable[1].text = "second line";
	SubtitleTable[1].time = 0.6f;
	SubtitleTable[1].PosY = SubtitleDefaultPosY;
	VideoPlayerState.subtitleIndex = 0;
	VideoPlayerState.flags |= VideoPlayerSubtitles;
	CVideoControl* picture = PlayerPicture(player);
	TakeOverClock(picture);
	auto lineShown = [&](i32 line) -> std::string
	{
		const CControl* control = player->GetControl(SubtitleFirstControl + line);
		if (control == nullptr || (control->state & ControlHidden))
		{
			return "";
		}
		char text[64] = {};
		(void)player->GetControlText(SubtitleFirstControl + line, text, sizeof(text));
		return text;
	};
	(void)DrawAt(200000);
	(void)player->SendMessage(DialogTimer, 0, 0);
	EXPECT_EQ(lineShown(0), "");
	(void)DrawAt(400000);
	(void)player->SendMessage(DialogTimer, 0, 0);
	EXPECT_EQ(lineShown(0), "first line");
	EXPECT_EQ(VideoPlayerState.subtitleIndex, 1);
	const auto* slider = dynamic_cast<const CScrollBar*>(player->GetControl(VideoPlayerSlider));
	ASSERT_NE(slider, nullptr);
	// The slider follows the play position (the length is what the stream's stamps say).
	EXPECT_GE(slider->position, 40);
	EXPECT_EQ(slider->position, static_cast<i32>(picture->stream.GetPosition() * 100.0f));
	// The line fits the picture's bottom, over the picture.
	const CControl* line = player->GetControl(SubtitleFirstControl);
	ASSERT_NE(line, nullptr);
	EXPECT_LE(line->rect.bottom, picture->rect.bottom);
	EXPECT_GE(line->rect.top, picture->rect.top);
	// No position display without its flag, and no second line.
	EXPECT_EQ(player->GetControl(VideoPositionControl), nullptr);
	EXPECT_EQ(lineShown(1), "");

	// Back before the first subtitle: the line goes and the first is due again.
	(void)player->SendMessage(SliderTracking, VideoPlayerSlider, 10);
	EXPECT_EQ(lineShown(0), "");
	EXPECT_EQ(VideoPlayerState.subtitleIndex, 0);
	EXPECT_LT(picture->stream.GetPosition(), 0.15f);
	// Forward past both: the second shows, the first is skipped.
	(void)player->SendMessage(SliderTracking, VideoPlayerSlider, 70);
	EXPECT_EQ(lineShown(0), "second line");
	SubtitleTable.clear();
}
/** What the player asked of the program around it. */
struct CPlayerSurroundings
{
	i32 frontEnd = 1;
	i32 network = 0;
	i32 music = 1;
	i32 paused = 0;
	i32 side = 2;
	std::vector<i32> screensShown;
	std::vector<std::string> seen{"Clip", "Other"};
};
CPlayerSurroundings Surroundings;

void InstallSurroundings()
{
	Surroundings = {};
	SVideoPlayerHooks hooks;
	hooks.inFrontEnd = [] { return Surroundings.frontEnd; };
	hooks.networkGame = [] { return Surroundings.network; };
	hooks.musicEnabled = [] { return Surroundings.music; };
	hooks.setMusicEnabled = [](i32 on) { Surroundings.music = on; };
	hooks.gamePaused = [] { return Surroundings.paused; };
	hooks.pauseGame = [](i32 pause) { Surroundings.paused = pause; };
	hooks.showFrontEndScreen = [](i32 code) { Surroundings.screensShown.push_back(code); };
	hooks.frontEndSide = [] { return Surroundings.side; };
	hooks.seenVideos = []() -> const std::vector<std::string>* { return &Surroundings.seen; };
	VideoPlayerHooks = hooks;
}

TEST_F(VideoDrawing, FilmArchiveShowsTheFullFormAndPutsEverythingBackWhenItCloses)
{
	InstallSurroundings();
	auto* background = new CDialog;
	ASSERT_EQ(background->Create(0x10400001, {0, 0, GuiFrameWidth, GuiFrameHeight}, nullptr), 1);
	ASSERT_EQ(background->Run(RecordVideoEnd, 0, 0, 0), 1);
	CDialog* player = ShowMoviesScreen(0x22, background);
	ASSERT_NE(player, nullptr);
	player->AddRef();
	// It slides in (and out) on the toolkit's timer.
	auto slide = []
	{
		for (i32 frame = 0; frame < 6; ++frame)
		{
			(void)BroadcastTimer(0);
		}
	};
	slide();
	EXPECT_EQ(VideoPlayerState.flags & (VideoPlayerOpen | VideoPlayerSingle | VideoPlayerSideFilm), VideoPlayerOpen);
	EXPECT_EQ(Surroundings.music, 0);
	EXPECT_EQ(Surroundings.paused, 1);
	// Play and Stop, then the slider, on the row under the picture; the list and the close button below them.
	const CControl* picture = player->GetControl(VideoPlayerPicture);
	const CControl* play = player->GetControl(VideoPlayerPlay);
	const CControl* stop = player->GetControl(VideoPlayerStop);
	const CControl* slider = player->GetControl(VideoPlayerSlider);
	const CControl* close = player->GetControl(VideoPlayerClose);
	const auto* list = dynamic_cast<CComboBox*>(player->GetControl(VideoPlayerList));
	ASSERT_TRUE(picture && play && stop && slider && close && list && list->list);
	EXPECT_EQ(picture->rect.Width(), static_cast<i32>(VideoPictureWidth * GuiScaleX));
	EXPECT_EQ(picture->rect.Height(), static_cast<i32>(VideoPictureHeight * GuiScaleY));
	EXPECT_EQ(play->rect.left, picture->rect.left);
	EXPECT_GT(play->rect.top, picture->rect.bottom);
	EXPECT_GT(stop->rect.left, play->rect.right);
	EXPECT_EQ(slider->rect.right, picture->rect.right);
	EXPECT_GT(slider->rect.left, stop->rect.right);
	EXPECT_GT(list->rect.top, play->rect.bottom);
	EXPECT_EQ(close->rect.left, list->rect.right + 5);
	EXPECT_FALSE(slider->state & ControlHidden);
	EXPECT_FALSE(list->state & ControlHidden);
	EXPECT_EQ(list->list->Count(), 2);

	// Nothing plays until Play; then the selected entry does.
	EXPECT_EQ(VideoPlayerState.currentIndex, -1);
	(void)player->SendMessage(DialogButton, VideoPlayerPlay, 0);
	EXPECT_EQ(VideoPlayerState.currentIndex, 0);
	EXPECT_TRUE(VideoPlayerState.flags & VideoPlayerPlaying);
	// The position display is made on its first use.
	EXPECT_EQ(player->GetControl(VideoPositionControl), nullptr);
	VideoPlayerState.flags |= VideoPlayerShowPosition;
	(void)player->SendMessage(DialogTimer, 0, 0);
	EXPECT_NE(player->GetControl(VideoPositionControl), nullptr);
	VideoPlayerState.flags &= ~VideoPlayerShowPosition;
	(void)player->SendMessage(DialogButton, VideoPlayerClose, 0);
	slide();
	EXPECT_FALSE(player->IsOpen());
	player->Release();
	EXPECT_EQ(Surroundings.music, 1);
	EXPECT_EQ(Surroundings.paused, 0);
	// The player closed the background and dropped its reference: the test's is the last.
	EXPECT_FALSE(background->IsOpen());
	EXPECT_EQ(background->refCount, 1);
	background->Release();
	EXPECT_EQ(Surroundings.screensShown, std::vector<i32>{0x22});

	// A paused game and music that was off stay as they were.
	Surroundings.music = 0;
	Surroundings.paused = 1;
	player = ShowMoviesScreen(-1, nullptr);
	ASSERT_NE(player, nullptr);
	slide();
	(void)player->SendMessage(DialogKeyDown, 0, VideoPlayerEscapeKey);
	slide();
	EXPECT_EQ(VideoPlayerState.flags & VideoPlayerOpen, 0u);
	EXPECT_EQ(Surroundings.music, 0);
	EXPECT_EQ(Surroundings.paused, 1);
	EXPECT_EQ(Surroundings.screensShown.size(), 1u);

	// No player opens in a network game.
	Surroundings.network = 1;
	EXPECT_EQ(ShowMoviesScreen(0x22, nullptr), nullptr);
	EXPECT_EQ(PlayVideoList({"Clip"}, 0), nullptr);
	EXPECT_EQ(VideoPlayerState.flags & VideoPlayerOpen, 0u);
}

TEST_F(VideoDrawing, SideFilmPlaysTheSideOwnFilmLargeAndFailsWithoutIt)
{
	InstallSurroundings();
	auto* screen = new CDialog;
	ASSERT_EQ(screen->Create(0x10000001, {90, 40, 90 + 420, 40 + 340}, nullptr), 1);
	ASSERT_EQ(screen->Run(VideoPlayerProc, 0, 0, 0), 1);
	screen->AddRef();
	screen->Release();
	EXPECT_EQ(VideoPlayerState.names, std::vector<std::string>{"VideoED"});
	EXPECT_EQ(VideoPlayerState.flags & (VideoPlayerSideFilm | VideoPlayerSingle),
			  VideoPlayerSideFilm | VideoPlayerSingle);
	const CControl* picture = screen->GetControl(VideoPlayerPicture);
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(picture->rect.Width(), static_cast<i32>(384 * GuiScaleX));
	EXPECT_EQ(picture->rect.Height(), static_cast<i32>(288 * GuiScaleY));
	EXPECT_EQ(screen->GetControl(VideoPlayerPlay), nullptr);
	(void)screen->SendMessage(DialogSlideEnded, 0, 0);
	EXPECT_EQ(VideoPlayerState.currentIndex, 0);
	// Escape goes back to the side's screen: the front end acts on the result 0.
	(void)screen->SendMessage(DialogKeyDown, 0, VideoPlayerEscapeKey);
	EXPECT_FALSE(screen->IsOpen());
	EXPECT_EQ(screen->pendingResult, 0);
	screen->Release();

	// The third side has no film on disc: no player, and the front end goes to its main screen.
	Surroundings.side = 3;
	auto* missing = new CDialog;
	ASSERT_EQ(missing->Create(0x10000001, {90, 40, 90 + 420, 40 + 340}, nullptr), 1);
	EXPECT_NE(missing->Run(VideoPlayerProc, 0, 0, 0), 1);
	missing->Release();
	EXPECT_EQ(Surroundings.screensShown, std::vector<i32>{0});
	EXPECT_EQ(VideoPlayerState.flags & VideoPlayerOpen, 0u);
	EXPECT_EQ(Surroundings.music, 1);
}
} // namespace
