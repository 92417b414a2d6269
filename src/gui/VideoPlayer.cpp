/*
 * Runs the video dialog in two forms: a single film, or an archive with list, slider and buttons.
 * ShowMoviesScreen and PlayVideoList create the dialog and run it with VideoPlayerProc; its init
 * message builds the controls through PlayCutscene, and StartSelectedVideo plays whatever the list
 * has selected. Timer, slider and end messages then drive the subtitles and the queue. Everything
 * shares VideoPlayerState, whose currentIndex is -1 while no video is current but carries the
 * wanted index into PlayCutscene. Closing undoes only the music and pause changes made on opening.
 */
#include "gui/VideoPlayer.h"

#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/VideoControl.h"
#include "sound/Subtitles.h"
#include "sound/VideoPlayerState.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

SVideoPlayerHooks VideoPlayerHooks;

namespace
{
/** The dialog style of the single-video form: visible, pixel units, without frame decorations of its own. */
constexpr u32 SingleVideoDialogStyle = 0x10400001;
/** The film archive's dialog style. */
constexpr u32 FilmArchiveDialogStyle = 0x400101;
/** Static text styles: centred (subtitles) and right-aligned (the position display). */
constexpr u32 StaticCentred = 1;
constexpr u32 StaticRight = 2;

/** The side's films, by the front end's side 1..3. */
const char* const SideFilms[3] = {"VideoRIR", "VideoED", "VideoLC"};

/** The dialog the film archive was opened over, held until the player closes. */
CDialog* PlayerBackground = nullptr;

i32 Ask(i32 (*hook)())
{
	// A hook that is not set counts as the answer 0.
	return hook ? hook() : 0;
}

void SetBackground(CDialog* background)
{
	// The new dialog is referenced before the old one is released, so passing the same dialog
	// again is harmless.
	if (background)
	{
		background->AddRef();
	}
	if (PlayerBackground)
	{
		PlayerBackground->Release();
	}
	PlayerBackground = background;
}

/** The dialog's result when the player closes: in the front end the side's film goes back to the side's screen. */
i32 CloseResult()
{
	return (VideoPlayerState.flags & VideoPlayerSideFilm) ? 0 : -1;
}

/** The default look's frame pieces: left, top, right, bottom widths (0 without a default look). */
struct SFramePieces
{
	i32 left = 0, top = 0, right = 0, bottom = 0;
};

SFramePieces DefaultFramePieces()
{
	const CLookTable* look = GetLookTable(0);
	const CLookEntry* entry = look ? look->Find(0) : nullptr;
	if (!entry)
	{
		return {};
	}
	return {entry->BorderLeft(), entry->BorderTop(), entry->BorderRight(), entry->BorderBottom()};
}

/** The size of the translated close caption in the default look's font. */
CTextSize CloseCaptionSize()
{
	const CFont* font = LookTableFont(GetLookTable(0));
	return font ? MeasureText(Translate("translateCloseVideo"), 0, *font, 0, nullptr) : CTextSize{0, 0};
}

/** The picture's size: 256 x 192, half as large again for large videos and the side's film, scaled to the screen. */
void PictureSize(i32& width, i32& height)
{
	// Each size is cut to a whole number twice, before and after scaling. A large picture at scale
	// 1.25 is 384 x 288, then 480 x 360.
	const bool large = (VideoPlayerState.flags & (VideoPlayerLarge | VideoPlayerSideFilm)) != 0;
	width =
		static_cast<i32>(static_cast<float>(static_cast<i32>(VideoPictureWidth * (large ? 1.5f : 1.0f))) * GuiScaleX);
	height =
		static_cast<i32>(static_cast<float>(static_cast<i32>(VideoPictureHeight * (large ? 1.5f : 1.0f))) * GuiScaleY);
}

CButton* MakeButton(CDialog* dialog, const CRect& rect, i32 id, const char* caption, i32 look)
{
	auto* button = new CButton;
	const i32 made = button->Create(dialog, rect, StylePopup | StyleVisible, id, caption, GetLookTable(look), 0);
	// The creator's reference is dropped, so the pointer returned is borrowed from the dialog; the
	// callers only test it for null.
	button->Release();
	return made ? button : nullptr;
}

CVideoControl* PictureOf(CDialog* dialog)
{
	// Gives null both for a missing control and for one of another class, which callers must
	// expect. ListOf and SliderOf work the same way.
	return dynamic_cast<CVideoControl*>(dialog->GetControl(VideoPlayerPicture));
}

CComboBox* ListOf(CDialog* dialog)
{
	return dynamic_cast<CComboBox*>(dialog->GetControl(VideoPlayerList));
}

CScrollBar* SliderOf(CDialog* dialog)
{
	return dynamic_cast<CScrollBar*>(dialog->GetControl(VideoPlayerSlider));
}

/** The font the subtitles are measured and drawn with: the static texts' look. */
const CFont* SubtitleFont()
{
	CLookTable* look = GetLookTable(2);
	const i32 index = look ? GetLookFontIndex(look->Find(0)) : -1;
	return index >= 0 && index < GuiFonts.Count() ? GuiFonts[index] : nullptr;
}

/** Adds the list-control entry of video @p name: its translated title. */
void AddListEntry(CComboBox* list, const std::string& name)
{
	if (list && list->list)
	{
		// The name VideoED asks for the key translateVideoED. Entries go to the end, so a list row
		// has the same index as its name in the player's names.
		const std::string key = "translate" + name;
		(void)list->list->InsertItem(list->list->Count(), Translate(key.c_str()), 0);
	}
}

void CloseCurrentStream(CDialog* dialog)
{
	// Leaves currentIndex alone: StartSelectedVideo still needs it to notice a restart, and other
	// callers reset it themselves.
	if (VideoPlayerState.currentIndex != -1)
	{
		if (CVideoControl* picture = PictureOf(dialog))
		{
			picture->stream.Close();
		}
	}
}

/** Escape, the close button: the dialog closes unless it is still sliding in or out. */
void ClosePlayer(CDialog* dialog)
{
	// A sliding dialog keeps its sliding bit; it is moving while it has steps left or waits to close.
	if ((dialog->dialogState >> DialogStepShift) != 0 || (dialog->dialogState & DialogCloseAfterSlide))
	{
		return;
	}
	// Must come before currentIndex is reset, because with -1 the stream would not be closed.
	CloseCurrentStream(dialog);
	VideoPlayerState.currentIndex = -1;
	VideoPlayerState.flags &= ~VideoPlayerPlaying;
	(void)dialog->Close(CloseResult());
}

void ApplySubtitleStep(CDialog* dialog, const CSubtitleStep& step)
{
	// Hiding comes first, since it hides every line and would wipe out a subtitle shown in the
	// same step. Switching subtitles off stops only the showing, so a line already visible still
	// goes away.
	if (step.hide)
	{
		ShowSubtitle(dialog, -1);
	}
	if (step.show >= 0 && (VideoPlayerState.flags & VideoPlayerSubtitles))
	{
		ShowSubtitle(dialog, step.show);
	}
}

/** The end of a video: the next queued one plays, or the single-video form closes. */
void OnVideoEnded(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	if (CVideoControl* picture = PictureOf(dialog))
	{
		picture->stream.Close();
	}
	// The slider returns to 0 before the next video, because StartSelectedVideo seeks to the
	// slider's position and would otherwise begin near the end.
	if (CScrollBar* slider = SliderOf(dialog))
	{
		(void)slider->SetPos(0, 1);
	}
	// After a stop there is no current video, and an end message then leaves the queue alone.
	const bool wasCurrent = player.currentIndex != -1;
	if (wasCurrent)
	{
		player.flags &= ~VideoPlayerPlaying;
	}
	player.subtitleIndex = -1;
	ShowSubtitle(dialog, -1);
	if (wasCurrent && !player.queue.empty())
	{
		// The queued name is added as a new row and selected, because StartSelectedVideo takes its
		// video from the list's selection. If it cannot start, control falls through to the
		// closing of the single form.
		const i32 next = player.TakeQueuedVideo();
		CComboBox* list = ListOf(dialog);
		AddListEntry(list, player.names[static_cast<size_t>(next)]);
		if (list)
		{
			(void)list->SetCurSel(next);
		}
		if (StartSelectedVideo(dialog))
		{
			return;
		}
	}
	if (player.flags & VideoPlayerSingle)
	{
		player.flags &= ~VideoPlayerSingle;
		player.currentIndex = -1;
		(void)dialog->Close(CloseResult());
	}
}

void OnTick(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	CVideoControl* picture = PictureOf(dialog);
	// The timer may tick before a video starts or after one ends; there is no position to show
	// then.
	if (player.currentIndex == -1 || !(player.flags & VideoPlayerPlaying) || !picture)
	{
		return;
	}
	const float position = picture->stream.GetPosition();
	ApplySubtitleStep(dialog, player.TickSubtitles(position));
	// The position is a fraction of the video and the slider runs from 0 to 100, so 0.375 puts it
	// at 37.
	if (CScrollBar* slider = SliderOf(dialog))
	{
		(void)slider->SetPos(static_cast<i32>(position * 100.0f), 1);
	}
	if (player.flags & VideoPlayerShowPosition)
	{
		ShowVideoTime(dialog, position);
	}
}

void OnSliderMoved(CDialog* dialog, u32 position)
{
	CVideoPlayerState& player = VideoPlayerState;
	CVideoControl* picture = PictureOf(dialog);
	if (player.currentIndex == -1 || !(player.flags & VideoPlayerPlaying) || !picture)
	{
		return;
	}
	// The reverse of the step in OnTick: slider position 37 seeks to 0.37.
	const float fraction = static_cast<float>(position) / 100.0f;
	(void)picture->stream.Seek(fraction);
	ApplySubtitleStep(dialog, player.SeekSubtitles(fraction));
}
} // namespace

i32 PlayCutscene(CDialog* dialog, i32 withList)
{
	CVideoPlayerState& player = VideoPlayerState;
	// The single form is used for the side's film and also when PlayVideoList has stored a wanted
	// index before running the dialog.
	const bool single = !withList || player.currentIndex != -1;
	// Set before PictureSize is called, which enlarges the picture for the side's film.
	player.flags = withList ? (player.flags & ~VideoPlayerSideFilm) : (player.flags | VideoPlayerSideFilm);
	player.flags = single ? (player.flags | VideoPlayerSingle) : (player.flags & ~VideoPlayerSingle);
	if (!withList)
	{
		// The side's own film, which must be on disc.
		const i32 side = Ask(VideoPlayerHooks.frontEndSide);
		// A side outside 1 to 3, including the 0 of a missing hook, falls back to the first film.
		const char* film = SideFilms[side >= 1 && side <= 3 ? side - 1 : 0];
		CCountedString path;
		if (GetVideoDiskPath(path, film).IsEmpty())
		{
			return 0;
		}
		// The names are replaced by this one film, and index 0 becomes the selection further down.
		player.names.assign(1, film);
		player.currentIndex = 0;
	}
	// Controls are placed where the dialog stands once it has slid in.
	CRect shown;
	dialog->GetSlideRect(shown);
	const SFramePieces frame = DefaultFramePieces();
	const CRect area{shown.left + frame.left / 2, shown.top + frame.top, shown.right - frame.right / 2, shown.bottom};
	i32 width = 0, height = 0;
	PictureSize(width, height);
	const CRect picture{area.left + (area.Width() - width) / 2, area.top,
						area.left + (area.Width() - width) / 2 + width, area.top + height};
	const i32 madePicture = MakeVideoControl(dialog, picture, StylePopup | StyleVisible, 0, VideoPlayerPicture, "");

	// First row: Play and Stop, b x b, then the slider to the picture's right edge.
	const CLookTable* buttonLook = GetLookTable(41);
	// A negative look height counts by its size, so -20 gives buttons of 20.
	const i32 b =
		buttonLook && buttonLook->height != 0 ? std::abs(buttonLook->height) : static_cast<i32>(16 * GuiScaleY);
	const i32 rowTop = picture.bottom + 5;
	// Second row: the list control, then the close button 2 tw wide and th high.
	const CTextSize caption = CloseCaptionSize();
	// The second row leaves 5 pixels below the buttons, as the first does below the picture.
	const i32 secondTop = rowTop + b + 5;
	// The list keeps at least a button's width when the close caption is wider than the picture allows.
	const i32 listRight = std::max(picture.left + b, picture.right - (2 * caption.width + 10));
	const CRect listRect{picture.left, secondTop, listRight, shown.bottom + 2 * caption.width};
	// This holds the visible bit, not a hiding one. The single form still needs the list and
	// slider, unseen, because StartSelectedVideo reads the selection and the start position from
	// them.
	const u32 hidden = single ? 0 : StyleVisible;
	auto* list = new CComboBox;
	const i32 madeList = list->Create(StylePopup | hidden | 3, listRect, dialog, VideoPlayerList, nullptr);
	list->Release();
	auto* slider = new CScrollBar;
	const i32 madeSlider =
		slider->Create(StylePopup | hidden, {picture.left + 3 * b, rowTop, picture.right, rowTop + b}, dialog,
					   VideoPlayerSlider, nullptr);
	slider->SetRange(0, 100, 0);
	slider->Release();
	// The order matters: a list whose creation failed may be gone after its Release, so madeList
	// is tested before list->list is read.
	if (!madePicture || !madeList || !madeSlider || !list->list)
	{
		return 0;
	}
	if (!single)
	{
		// Play, Stop and slider are half a button apart: with b 20 they start at 0, 30 and 60 from
		// the picture's left edge.
		const i32 stopLeft = picture.left + b + b / 2;
		const i32 closeLeft = listRect.right + 5;
		if (!MakeButton(dialog, {picture.left, rowTop, picture.left + b, rowTop + b}, VideoPlayerPlay, "", 53) ||
			!MakeButton(dialog, {stopLeft, rowTop, stopLeft + b, rowTop + b}, VideoPlayerStop, "", 38) ||
			!MakeButton(dialog, {closeLeft, secondTop, closeLeft + 2 * caption.width, secondTop + caption.height},
						VideoPlayerClose, Translate("translateCloseVideo"), 3))
		{
			return 0;
		}
	}
	for (const std::string& name : player.names)
	{
		AddListEntry(list, name);
	}
	(void)list->SetCurSel(player.currentIndex != -1 ? player.currentIndex : 0);
	// The list selection now carries the choice. With -1 here, no stream counts as open and the
	// first start loads its subtitles.
	player.currentIndex = -1;
	return 1;
}

i32 StartSelectedVideo(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	CVideoControl* picture = PictureOf(dialog);
	CComboBox* list = ListOf(dialog);
	// The picture has one stream object, so the old video is closed before the next is opened into
	// it.
	CloseCurrentStream(dialog);
	const i32 index = list && list->list ? list->list->selection : -1;
	const char* name = player.NameAt(index);
	CCountedString path;
	if (!picture || !name || GetVideoDiskPath(path, name).IsEmpty() || !OpenVideoStream(&picture->stream, path.Text()))
	{
		player.currentIndex = -1;
		return 0;
	}
	// Starts from the first subtitle; -1 below stands for a video without a subtitle table.
	player.subtitleIndex = 0;
	// A restart of the same video keeps its table.
	if (index != player.currentIndex && !LoadSubtitles(name))
	{
		player.subtitleIndex = -1;
	}
	// Stored only after the comparison above, which needs the previous index.
	player.currentIndex = index;
	// Playback begins where the slider stands, so position 25 starts a quarter of the way in. The
	// seek comes before the stream is set running.
	const CScrollBar* slider = SliderOf(dialog);
	(void)picture->stream.Seek(slider ? static_cast<float>(slider->position) / 100.0f : 0.0f);
	(void)picture->stream.SetRunning(1);
	player.flags |= VideoPlayerPlaying;
	return 1;
}

void ShowSubtitle(CDialog* dialog, i32 index)
{
	if (index < 0)
	{
		// The line controls are hidden rather than destroyed, so the next subtitle can reuse them.
		for (i32 i = 0; i < SubtitleLineLimit; ++i)
		{
			if (CControl* line = dialog->GetControl(SubtitleFirstControl + i))
			{
				(void)line->Show(0);
			}
		}
		return;
	}
	const CVideoControl* picture = PictureOf(dialog);
	const CFont* font = SubtitleFont();
	// An index past the table changes nothing on the screen.
	if (!picture || !font || static_cast<size_t>(index) >= SubtitleTable.size())
	{
		return;
	}
	const CRect area = picture->rect;
	const i32 lineHeight =
		MeasureText(SubtitleTable[static_cast<size_t>(index)].text.Text(), 0, *font, 0, nullptr).height;
	const CSubtitleLayout layout = LayoutSubtitle(
		SubtitleTable[static_cast<size_t>(index)], area.top, area.Width(), area.Height(), lineHeight,
		[font](const std::string& text) { return MeasureText(text.c_str(), 0, *font, 0, nullptr).width; });
	// The loop below runs to the line limit, not to this count, so lines past the limit are not
	// shown.
	const i32 count = static_cast<i32>(layout.lines.size());
	for (i32 i = 0; i < SubtitleLineLimit; ++i)
	{
		const i32 id = SubtitleFirstControl + i;
		CControl* line = dialog->GetControl(id);
		// Hides lines left from a longer subtitle: after three lines, a one-line text hides the
		// second and third.
		if (i >= count)
		{
			if (line)
			{
				(void)line->Show(0);
			}
			continue;
		}
		// Lines are stacked down from the layout's top over the picture's full width; with top 150
		// and height 12 the second covers 162 to 174.
		const CRect at{area.left, layout.top + i * layout.lineHeight, area.right,
					   layout.top + (i + 1) * layout.lineHeight};
		const char* text = layout.lines[static_cast<size_t>(i)].c_str();
		// A line control is made the first time a subtitle needs it; later ones move it and change
		// its text.
		if (!line)
		{
			auto* made = new CStatic;
			(void)made->Create(dialog, at, StylePopup | StyleVisible | StaticCentred, id, text, nullptr, 0);
			made->Release();
			continue;
		}
		(void)line->MoveBy(at.left - line->rect.left, at.top - line->rect.top);
		(void)line->SetWindowText(text);
		(void)line->Show(1);
	}
}

void ShowVideoTime(CDialog* dialog, float position)
{
	char text[64];
	(void)std::snprintf(text, sizeof(text), "%f", static_cast<double>(position));
	// Shows the position fraction itself, not seconds: a quarter of the video reads 0.250000.
	if (dialog->GetControl(VideoPositionControl))
	{
		dialog->SetControlText(VideoPositionControl, text);
		return;
	}
	// Made on its first use, right-aligned over the picture's top.
	const CVideoControl* picture = PictureOf(dialog);
	const CFont* font = SubtitleFont();
	if (!picture || !font)
	{
		return;
	}
	const i32 lineHeight = MeasureText(text, 0, *font, 0, nullptr).height;
	const CRect at{picture->rect.left, picture->rect.top, picture->rect.right, picture->rect.top + lineHeight};
	auto* display = new CStatic;
	(void)display->Create(dialog, at, StylePopup | StyleVisible | StaticRight, VideoPositionControl, text, nullptr, 0);
	display->Release();
}

i32 VideoPlayerStep(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CVideoPlayerState& player = VideoPlayerState;
	switch (type)
	{
	case DialogInit:
		// Any parameter other than VideoPlayerWithList asks for the side's own film. This failure
		// is the only case in which the function returns 0.
		if (!PlayCutscene(dialog, parameter == VideoPlayerWithList))
		{
			player.currentIndex = -1;
			if (Ask(VideoPlayerHooks.inFrontEnd) && VideoPlayerHooks.showFrontEndScreen)
			{
				VideoPlayerHooks.showFrontEndScreen(0);
			}
			return 0;
		}
		player.flags |= VideoPlayerOpen;
		// Each flag records a change made here, so DialogClosed turns the music back on or resumes
		// the game only if the player had stopped it.
		if (Ask(VideoPlayerHooks.musicEnabled))
		{
			player.flags |= VideoPlayerMusicWasOn;
			if (VideoPlayerHooks.setMusicEnabled)
			{
				VideoPlayerHooks.setMusicEnabled(0);
			}
		}
		if (!Ask(VideoPlayerHooks.gamePaused) && VideoPlayerHooks.pauseGame)
		{
			player.flags |= VideoPlayerPausedGame;
			VideoPlayerHooks.pauseGame(1);
		}
		break;
	case DialogSlideEnded:
		// The single form starts its video only now, when the dialog has reached the place its
		// controls were laid out for. The archive waits for the play button.
		if ((player.flags & VideoPlayerSingle) && !StartSelectedVideo(dialog))
		{
			player.currentIndex = -1;
			(void)dialog->Close(Ask(VideoPlayerHooks.inFrontEnd) ? 0 : -1);
		}
		break;
	// Button and key messages share this branch; Escape is told apart by id 0 with the key in the
	// parameter.
	case DialogButton:
	case DialogKeyDown:
		if (id == VideoPlayerPlay)
		{
			(void)StartSelectedVideo(dialog);
		}
		else if (id == VideoPlayerStop)
		{
			// The stream is closed while currentIndex still names the video, then the index is
			// reset.
			CloseCurrentStream(dialog);
			player.currentIndex = -1;
			player.subtitleIndex = -1;
		}
		else if (id == VideoPlayerClose || (id == 0 && parameter == VideoPlayerEscapeKey))
		{
			ClosePlayer(dialog);
		}
		break;
	case VideoEndedMessage:
		OnVideoEnded(dialog);
		break;
	case DialogTimer:
		OnTick(dialog);
		break;
	case SliderTracking:
		if (id == VideoPlayerSlider)
		{
			OnSliderMoved(dialog, parameter);
		}
		break;
	case DialogClosed:
		player.flags &= ~VideoPlayerOpen;
		if (player.flags & VideoPlayerMusicWasOn)
		{
			player.flags &= ~VideoPlayerMusicWasOn;
			if (VideoPlayerHooks.setMusicEnabled)
			{
				VideoPlayerHooks.setMusicEnabled(1);
			}
		}
		if (player.flags & VideoPlayerPausedGame)
		{
			player.flags &= ~VideoPlayerPausedGame;
			if (VideoPlayerHooks.pauseGame)
			{
				VideoPlayerHooks.pauseGame(0);
			}
		}
		// The shared pointer is cleared before Close, so code run by the closing finds no
		// background set. The reference moves to the local variable and keeps the dialog alive
		// until Release.
		if (CDialog* background = PlayerBackground)
		{
			PlayerBackground = nullptr;
			if (background->IsOpen())
			{
				(void)background->Close(-1);
			}
			background->Release();
		}
		if (player.returnScreen != -1 && Ask(VideoPlayerHooks.inFrontEnd) && VideoPlayerHooks.showFrontEndScreen)
		{
			VideoPlayerHooks.showFrontEndScreen(player.returnScreen);
		}
		// Reset so that a later closing does not bring up the same screen again.
		player.returnScreen = -1;
		break;
	default:
		break;
	}
	return 1;
}

i32 VideoPlayerProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// A failed init ends here, and the default procedure does not see the message.
	if (!VideoPlayerStep(dialog, type, id, parameter))
	{
		return 0;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

CDialog* ShowMoviesScreen(i32 returnScreen, CDialog* background)
{
	CVideoPlayerState& player = VideoPlayerState;
	// Takes a reference that each failing path below gives back with SetBackground(nullptr); after
	// a successful start DialogClosed releases it.
	SetBackground(background);
	player.returnScreen = returnScreen;
	player.names.clear();
	if (Ask(VideoPlayerHooks.networkGame))
	{
		SetBackground(nullptr);
		return nullptr;
	}
	// At the 640 x 480 reference: the picture, a row of buttons, the list's row and room for the close caption.
	const SFramePieces frame = DefaultFramePieces();
	const bool frontEnd = Ask(VideoPlayerHooks.inFrontEnd) != 0;
	const i32 originX = frontEnd ? 90 : frame.left;
	const i32 originY = frontEnd ? 40 : frame.top;
	const bool large = (player.flags & VideoPlayerLarge) != 0;
	const CFont* font = LookTableFont(GetLookTable(0));
	const i32 lineHeight = font ? font->lineHeight : 0;
	const i32 width = large ? VideoLargePictureWidth : VideoPictureWidth;
	// With picture height 192, line height 14 and caption height 12 this is 192 + 20 + 14 + 24 =
	// 250 before scaling.
	const i32 height =
		(large ? VideoLargePictureHeight : VideoPictureHeight) + 20 + lineHeight + 2 * CloseCaptionSize().height;
	const i32 left = static_cast<i32>(static_cast<float>(originX) * GuiScaleX);
	const i32 top = static_cast<i32>(static_cast<float>(originY) * GuiScaleY);
	// The frame is added outside the scaled area. An origin of 90 at scale 1.25 gives 112, and an
	// 8-wide left piece puts the dialog's edge at 104.
	const CRect rect{left - frame.left, top - frame.top,
					 left + static_cast<i32>(static_cast<float>(width) * GuiScaleX) + frame.right,
					 top + static_cast<i32>(static_cast<float>(height) * GuiScaleY) + frame.bottom};
	// Without the hook, or with a null answer, the list stays empty. The names are copied, so the
	// player can add to its own list.
	if (const std::vector<std::string>* seen = VideoPlayerHooks.seenVideos ? VideoPlayerHooks.seenVideos() : nullptr)
	{
		player.names = *seen;
	}
	// With no wanted index PlayCutscene chooses the archive form.
	player.currentIndex = -1;
	auto* dialog = new CDialog;
	if (!dialog->Create(FilmArchiveDialogStyle, rect, nullptr))
	{
		dialog->Release();
		SetBackground(nullptr);
		return nullptr;
	}
	dialog->MoveTo(rect.left, rect.top, -1);
	(void)dialog->Show(1);
	if (dialog->Run(VideoPlayerProc, VideoPlayerWithList, 0, 0) != 1)
	{
		dialog->Release();
		SetBackground(nullptr);
		return nullptr;
	}
	// The dialog may already have closed during Run; the reference still held here makes the
	// question possible. The pointer returned is borrowed, as that reference is dropped next.
	const bool stillOpen = dialog->IsOpen() != 0;
	dialog->Release();
	return stillOpen ? dialog : nullptr;
}

CDialog* PlayVideoList(const std::vector<std::string>& names, i32 index)
{
	CVideoPlayerState& player = VideoPlayerState;
	if (Ask(VideoPlayerHooks.networkGame))
	{
		return nullptr;
	}
	// Closing a video played this way leads to no front-end screen.
	player.returnScreen = -1;
	const i32 wanted = player.RequestVideo(names, index);
	if (wanted == -1)
	{
		return nullptr;
	}
	player.flags |= VideoPlayerSingle;
	const bool large = (player.flags & VideoPlayerLarge) != 0;
	const SFramePieces frame = DefaultFramePieces();
	// The rectangle starts at 0, 0 and holds just the picture and frame: 256 wide at scale 1.25
	// with 8-wide side pieces gives 336.
	const CRect picture{0, 0,
						static_cast<i32>((large ? VideoLargePictureWidth : VideoPictureWidth) * GuiScaleX) +
							frame.left + frame.right,
						static_cast<i32>((large ? VideoLargePictureHeight : VideoPictureHeight) * GuiScaleY) +
							frame.top + frame.bottom};
	// Must be set before Run, because PlayCutscene reads it during init to choose the single form
	// and the selected row.
	player.currentIndex = wanted;
	auto* dialog = new CDialog;
	// The list parameter is passed for a single video too, since without it PlayCutscene would
	// play the side's film instead.
	if (!dialog->Create(SingleVideoDialogStyle, picture, nullptr) ||
		dialog->Run(VideoPlayerProc, VideoPlayerWithList, 0, 0) != 1)
	{
		player.currentIndex = -1;
		dialog->Release();
		return nullptr;
	}
	// A dialog that does not slide in has finished opening now. Held here: it may close and go at once.
	if ((dialog->dialogState & (DialogOpen | DialogSliding)) == DialogOpen)
	{
		(void)dialog->SendMessage(DialogSlideEnded, 0, 0);
	}
	// The message just sent may have closed the dialog when its video could not start; the caller
	// then gets null.
	const bool stillOpen = (dialog->dialogState & DialogOpen) != 0;
	dialog->Release();
	return stillOpen ? dialog : nullptr;
}
