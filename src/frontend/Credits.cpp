#include "frontend/Credits.h"

#include "base/DataFile.h"
#include "controller/MusicController.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Control.h"
#include "gui/controls/VideoControl.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"

#include <cstring>
#include <string>

SCreditsScreen CreditsScreen;

namespace
{
/** The front end's screen code of the credits, and its handler slot (the low five bits). */
constexpr i32 CreditsScreenCode = 0x99;
/** Gap of the text area above and below, in pixels: the client area is 12 pixels taller than its lines. */
constexpr i32 CreditsMargin = 12;
constexpr i32 CreditsTextDrop = 6;
constexpr i32 CreditsScrollStep = 2;
constexpr u32 CreditsEditStyle = 0x90800805;
constexpr u32 EscapeKey = 1;
constexpr const char* CreditsFile = "Language\\credits.txt";

/** The index just after the next line feed at or after @p from; the text's length when there is none. */
i32 AfterNextNewline(const CCountedString& text, i32 from)
{
	const char* base = text.Text();
	const i32 length = text.Length();
	for (i32 i = from; i < length; ++i)
	{
		if (base[i] == '\n')
		{
			return i + 1;
		}
	}
	return length;
}

/** The index just after the @p count-th line feed of the text. */
i32 AfterNewlines(const CCountedString& text, i32 count)
{
	i32 at = 0;
	for (i32 i = 0; i < count; ++i)
	{
		at = AfterNextNewline(text, at);
	}
	return at;
}

void AppendNewlines(CCountedString& text, i32 count)
{
	text += std::string(static_cast<size_t>(count > 0 ? count : 0), '\n').c_str();
}

/** The dialog font's line height of @p look; 1 without a font. */
i32 LineHeightOf(const CLookTable* look)
{
	const CFont* font = LookTableFont(look);
	return font && font->lineHeight > 0 ? font->lineHeight : 1;
}

CControl* TextControl()
{
	return CreditsScreen.dialog ? CreditsScreen.dialog->GetControl(CreditsTextId) : nullptr;
}

void ShowSlice()
{
	if (CControl* control = TextControl())
	{
		const std::string slice(CreditsScreen.text.Text() + CreditsScreen.start,
								static_cast<size_t>(CreditsScreen.end - CreditsScreen.start));
		(void)control->SetWindowText(slice.c_str());
	}
}

/** The per-frame scroll: 2 pixels up; after a line height the slice moves a line on and the control jumps back. */
void ScrollCredits()
{
	CControl* control = TextControl();
	if (!control)
	{
		return;
	}
	CreditsScreen.offset += CreditsScrollStep;
	(void)control->MoveBy(0, -CreditsScrollStep);
	if (CreditsScreen.offset <= CreditsScreen.lineHeight)
	{
		return;
	}
	CreditsScreen.offset = 0;
	(void)control->MoveBy(0, CreditsScreen.homeTop - control->rect.top);
	const CCountedString& text = CreditsScreen.text;
	if (CreditsScreen.end < text.Length())
	{
		CreditsScreen.start = AfterNextNewline(text, CreditsScreen.start);
		CreditsScreen.end = AfterNextNewline(text, CreditsScreen.end);
	}
	else
	{
		CreditsScreen.start = 0;
		CreditsScreen.end = AfterNewlines(text, CreditsScreen.clientHeight / CreditsScreen.lineHeight + 1);
	}
	ShowSlice();
}

/** Ends the credits from either dialog: both close (the credits dialog's close brings the main menu back). */
void EndCredits()
{
	CreditsScreen.running = 0;
	if (CDialog* click = CreditsScreen.clickDialog)
	{
		CreditsScreen.clickDialog = nullptr;
		(void)click->Close(0);
	}
	if (CDialog* dialog = CreditsScreen.dialog)
	{
		(void)dialog->Close(0);
		CreditsScreen.dialog = nullptr;
		dialog->Release();
	}
	CreditsScreen.text = CCountedString();
}

bool EndsCredits(u32 type, u32 parameter)
{
	return (type == DialogKeyDown && (parameter & 0xFF) == EscapeKey) || type == DialogLButtonUp;
}

/** Screen 0x99's handler: its own dialog is never shown; the credits open over the front end's background. */
i32 CreditsScreenHandler(CDialog*, u32 type, i32, u32)
{
	if (type != DialogInit || ((InterfaceFlags >> eFlagScreenCodeShift) & 0xFF) != CreditsScreenCode)
	{
		return 1;
	}
	if (!OpenCreditsScreen(Interface.frontEndScreen))
	{
		ShowFrontEndScreenLater(0);
	}
	return 0;
}
} // namespace

CCredits::~CCredits() = default;

void ReleaseRemovedCredits()
{
	CDialog* dialog = CreditsScreen.dialog;
	if (!dialog || dialog->IsOpen())
	{
		return;
	}
	CreditsScreen.dialog = nullptr;
	// Not counted here: the window manager held it and has let go of it.
	CreditsScreen.clickDialog = nullptr;
	CreditsScreen.running = 0;
	if (CDialog* background = CreditsScreen.background)
	{
		CreditsScreen.background = nullptr;
		background->Release();
	}
	if (CreditsScreen.musicWasOn)
	{
		CreditsScreen.musicWasOn = 0;
		SetMusicEnabled(1);
	}
	dialog->Release();
}

i32 LoadCredits(CCountedString& text)
{
	CDataFile file;
	if (!file.Open(CreditsFile, CStream::eModeRead | CStream::eModeText))
	{
		return 0;
	}
	return ParseCredits(file, text);
}

i32 InitCreditsScreen(CDialog* dialog)
{
	const CRect client = dialog->GetClientRect();
	CVideoControl* video = new CVideoControl;
	const i32 played =
		video->Create("credits", StylePopup | StyleVisible | VideoLoopStyle, 0, client, dialog, CreditsVideoId);
	video->Release();
	if (!played)
	{
		return 0;
	}
	const i32 lineHeight = LineHeightOf(dialog->lookTable);
	const i32 lines = (client.Height() - CreditsMargin) / lineHeight + 1;
	CreditsScreen.lineHeight = lineHeight;
	CreditsScreen.clientHeight = client.Height();
	CreditsScreen.text = CCountedString();
	AppendNewlines(CreditsScreen.text, lines);
	if (!LoadCredits(CreditsScreen.text))
	{
		CreditsScreen.text = CCountedString();
		return 0;
	}
	const CRect area{client.left, client.top + CreditsTextDrop, client.right,
					 client.top + CreditsTextDrop + lines * lineHeight};
	CCredits* control = new CCredits;
	const i32 made = control->Create(CreditsEditStyle, area, dialog, CreditsTextId, dialog->lookTable);
	control->Release();
	if (!made)
	{
		CreditsScreen.text = CCountedString();
		return 0;
	}
	CreditsScreen.homeTop = area.top;
	AppendNewlines(CreditsScreen.text, lines);
	CreditsScreen.start = 0;
	CreditsScreen.end = AfterNewlines(CreditsScreen.text, lines + 1);
	CreditsScreen.offset = 0;
	ShowSlice();
	return 1;
}

CDialog* OpenCreditsScreen(CDialog* background)
{
	ReleaseRemovedCredits();
	const i32 w = Interface.screenWidth;
	const i32 h = Interface.screenHeight;
	CLookTable* look = GetLookTable(0);
	const i32 lineHeight = LineHeightOf(look);
	CRect rect;
	rect.left = w * 90 / 640;
	rect.top = h * 40 / 480;
	rect.right = rect.left + static_cast<i32>(0.6 * w);
	rect.bottom = rect.top + lineHeight * (static_cast<i32>(0.6 * h) / lineHeight) + CreditsMargin;
	// Pixel units, no frame style: the look's frame goes around the rectangle, which stays the client area.
	constexpr u32 CreditsDialogStyle = DialogVisible | DialogAbsAlign;
	CDialog* dialog = new CDialog;
	if (!dialog->Create(CreditsDialogStyle, rect, look) || dialog->Run(&CreditsProc, 0, 1, 0) != 1)
	{
		dialog->Release();
		return nullptr;
	}
	CreditsScreen.dialog = dialog;
	if (CreditsScreen.background != background)
	{
		if (background)
		{
			background->AddRef();
		}
		if (CreditsScreen.background)
		{
			CreditsScreen.background->Release();
		}
		CreditsScreen.background = background;
	}
	// The click catcher: a second dialog style over the same rectangle, on top, taking the keys and clicks.
	CLookTable* clickLook = GetLookTable(1) ? GetLookTable(1) : look;
	CDialog* click = new CDialog;
	if (!click->Create(CreditsDialogStyle, rect, clickLook) || click->Run(&CreditsClickProc, 0, 1, 0) != 1)
	{
		click->Release();
		EndCredits();
		return nullptr;
	}
	CreditsScreen.clickDialog = click;
	// The window manager holds it now.
	click->Release();
	// A dialog that does not slide in has finished opening now.
	if ((dialog->dialogState & (DialogOpen | DialogSliding)) == DialogOpen)
	{
		(void)dialog->SendMessage(DialogSlideEnded, 0, 0);
	}
	return CreditsScreen.clickDialog;
}

i32 CreditsProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		CreditsScreen.dialog = dialog;
		if (!InitCreditsScreen(dialog))
		{
			CreditsScreen.dialog = nullptr;
			return 0;
		}
		CreditsScreen.offset = 0;
		CreditsScreen.musicWasOn = MusicEnabled;
		if (MusicEnabled)
		{
			SetMusicEnabled(0);
		}
		break;
	case DialogSlideEnded:
		CreditsScreen.running = 1;
		break;
	case DialogTimer:
		if (CreditsScreen.running)
		{
			ScrollCredits();
		}
		break;
	case DialogClosed:
	{
		// The music comes back only when it played before the credits.
		if (CreditsScreen.musicWasOn)
		{
			SetMusicEnabled(1);
		}
		CreditsScreen.musicWasOn = 0;
		if (auto* video = dynamic_cast<CVideoControl*>(dialog->GetControl(CreditsVideoId)))
		{
			video->stream.Close();
		}
		if (CDialog* background = CreditsScreen.background)
		{
			CreditsScreen.background = nullptr;
			(void)background->Close(0);
			background->Release();
		}
		ShowFrontEndScreenLater(0);
		break;
	}
	default:
		if (CreditsScreen.running && EndsCredits(type, parameter))
		{
			EndCredits();
			return 1;
		}
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 CreditsClickProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (CreditsScreen.running && EndsCredits(type, parameter))
	{
		EndCredits();
		return 1;
	}
	if (type == DialogClosed && CreditsScreen.clickDialog == dialog)
	{
		CreditsScreen.clickDialog = nullptr;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

void InstallCreditsScreen()
{
	FrontEndHooks.screenHandlers[CreditsScreenCode & 0x1F] = &CreditsScreenHandler;
	FrontEndHooks.endScreens = &ReleaseRemovedCredits;
}
