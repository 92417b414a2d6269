#include "gui/VideoPlayer.h"

#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "gui/controls/VideoControl.h"
#include "sound/Subtitles.h"
#include "sound/VideoPlayerState.h"

#include <cstdio>

namespace
{
/** The dialog style of the single-video form: visible, pixel units, without frame decorations of its own. */
constexpr u32 SingleVideoDialogStyle = 0x10400001;

CVideoControl* PictureOf(CDialog* dialog)
{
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
		const std::string key = "translate" + name;
		(void)list->list->InsertItem(list->list->Count(), Translate(key.c_str()), 0);
	}
}

void CloseCurrentStream(CDialog* dialog)
{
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
	if (dialog->dialogState & DialogSliding)
	{
		return;
	}
	CloseCurrentStream(dialog);
	VideoPlayerState.currentIndex = -1;
	VideoPlayerState.flags &= ~VideoPlayerPlaying;
	(void)dialog->Close(-1);
}

void ApplySubtitleStep(CDialog* dialog, const CSubtitleStep& step)
{
	if (step.hide)
	{
		ShowSubtitle(dialog, -1);
	}
	if (step.show >= 0 && (VideoPlayerState.flags & VideoPlayerSubtitles))
	{
		ShowSubtitle(dialog, step.show);
	}
}

void ShowVideoTime(CDialog* dialog, float position)
{
	char text[64];
	(void)std::snprintf(text, sizeof(text), "%f", static_cast<double>(position));
	dialog->SetControlText(VideoPositionControl, text);
}

/** The end of a video: the next queued one plays, or the single-video form closes. */
void OnVideoEnded(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	if (CVideoControl* picture = PictureOf(dialog))
	{
		picture->stream.Close();
	}
	if (CScrollBar* slider = SliderOf(dialog))
	{
		(void)slider->SetPos(0, 1);
	}
	const bool wasCurrent = player.currentIndex != -1;
	if (wasCurrent)
	{
		player.flags &= ~VideoPlayerPlaying;
	}
	player.subtitleIndex = -1;
	ShowSubtitle(dialog, -1);
	if (wasCurrent && !player.queue.empty())
	{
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
		(void)dialog->Close(-1);
	}
}

void OnTick(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	CVideoControl* picture = PictureOf(dialog);
	if (player.currentIndex == -1 || !(player.flags & VideoPlayerPlaying) || !picture)
	{
		return;
	}
	const float position = picture->stream.GetPosition();
	ApplySubtitleStep(dialog, player.TickSubtitles(position));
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
	const float fraction = static_cast<float>(position) / 100.0f;
	(void)picture->stream.Seek(fraction);
	ApplySubtitleStep(dialog, player.SeekSubtitles(fraction));
}
} // namespace

i32 PlayCutscene(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	const bool single = player.currentIndex != -1;
	player.flags = single ? (player.flags | VideoPlayerSingle) : (player.flags & ~VideoPlayerSingle);
	const CRect client = dialog->GetClientRect();
	// The picture fills the client area; the list control and the slider wait hidden below it in this form.
	const u32 hidden = single ? 0 : StyleVisible;
	const i32 madePicture = MakeVideoControl(dialog, client, StylePopup | StyleVisible, 0, VideoPlayerPicture, "");
	// The list control's rectangle includes its drop-down list.
	auto* list = new CComboBox;
	const CRect below{client.left, client.bottom, client.right, client.bottom + 20};
	const CRect dropDown{client.left, client.bottom, client.right, client.bottom + 120};
	const i32 madeList = list->Create(StylePopup | hidden | 3, dropDown, dialog, VideoPlayerList, nullptr);
	list->Release();
	auto* slider = new CScrollBar;
	const i32 madeSlider = slider->Create(StylePopup | hidden, below, dialog, VideoPlayerSlider, nullptr);
	slider->SetRange(0, 100, 0);
	slider->Release();
	if (!madePicture || !madeList || !madeSlider || !list->list)
	{
		return 0;
	}
	for (const std::string& name : player.names)
	{
		AddListEntry(list, name);
	}
	(void)list->SetCurSel(player.currentIndex != -1 ? player.currentIndex : 0);
	player.currentIndex = -1;
	return 1;
}

i32 StartSelectedVideo(CDialog* dialog)
{
	CVideoPlayerState& player = VideoPlayerState;
	CVideoControl* picture = PictureOf(dialog);
	CComboBox* list = ListOf(dialog);
	CloseCurrentStream(dialog);
	const i32 index = list && list->list ? list->list->selection : -1;
	const char* name = player.NameAt(index);
	CCountedString path;
	if (!picture || !name || GetVideoDiskPath(path, name).IsEmpty() || !OpenVideoStream(&picture->stream, path.Text()))
	{
		player.currentIndex = -1;
		return 0;
	}
	player.subtitleIndex = 0;
	// A restart of the same video keeps its table.
	if (index != player.currentIndex && !LoadSubtitles(name))
	{
		player.subtitleIndex = -1;
	}
	player.currentIndex = index;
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
	const i32 count = static_cast<i32>(layout.lines.size());
	for (i32 i = 0; i < SubtitleLineLimit; ++i)
	{
		const i32 id = SubtitleFirstControl + i;
		CControl* line = dialog->GetControl(id);
		if (i >= count)
		{
			if (line)
			{
				(void)line->Show(0);
			}
			continue;
		}
		const CRect at{area.left, layout.top + i * layout.lineHeight, area.right,
					   layout.top + (i + 1) * layout.lineHeight};
		const char* text = layout.lines[static_cast<size_t>(i)].c_str();
		if (!line)
		{
			auto* made = new CStatic;
			(void)made->Create(dialog, at, StylePopup | StyleVisible | 1, id, text, nullptr, 0);
			made->Release();
			continue;
		}
		(void)line->MoveBy(at.left - line->rect.left, at.top - line->rect.top);
		(void)line->SetWindowText(text);
		(void)line->Show(1);
	}
}

i32 VideoPlayerProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CVideoPlayerState& player = VideoPlayerState;
	switch (type)
	{
	case DialogInit:
		if (!PlayCutscene(dialog))
		{
			return 0;
		}
		player.flags |= VideoPlayerOpen;
		break;
	case DialogSlideEnded:
		if ((player.flags & VideoPlayerSingle) && !StartSelectedVideo(dialog))
		{
			player.currentIndex = -1;
			(void)dialog->Close(-1);
		}
		break;
	case DialogButton:
	case DialogKeyDown:
		if (id == VideoPlayerPlay)
		{
			(void)StartSelectedVideo(dialog);
		}
		else if (id == VideoPlayerStop)
		{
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
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

CDialog* PlayVideoList(const std::vector<std::string>& names, i32 index)
{
	CVideoPlayerState& player = VideoPlayerState;
	player.returnScreen = -1;
	const i32 wanted = player.RequestVideo(names, index);
	if (wanted == -1)
	{
		return nullptr;
	}
	player.flags |= VideoPlayerSingle;
	const bool large = (player.flags & VideoPlayerLarge) != 0;
	const CRect picture{0, 0, static_cast<i32>((large ? VideoLargePictureWidth : VideoPictureWidth) * GuiScaleX),
						static_cast<i32>((large ? VideoLargePictureHeight : VideoPictureHeight) * GuiScaleY)};
	player.currentIndex = wanted;
	auto* dialog = new CDialog;
	if (!dialog->Create(SingleVideoDialogStyle, picture, nullptr) || dialog->Run(VideoPlayerProc, 0, 0, 0) != 1)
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
	const bool stillOpen = (dialog->dialogState & DialogOpen) != 0;
	dialog->Release();
	return stillOpen ? dialog : nullptr;
}
