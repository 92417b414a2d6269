/*
 * Builds a modal box sized from its measured text and button captions, then runs it.
 * ShowMessageBox picks a button set, splits the translated captions, places the label and a
 * centred button row, and may pause the game. MessageBoxProc ends the box on a button press. The
 * two work together through the dialog itself, which carries the paused flag and the caller's
 * answer slot.
 */
#include "gui/MessageBox.h"

#include "base/TranslationTable.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"

#include <string>
#include <vector>

i32 (*MessageBoxPauseGame)(i32 pause) = nullptr;
i32 (*MessageBoxIsGamePaused)() = nullptr;

namespace
{
struct CBoxButton
{
	i32 caption;
	i32 result;
};

/** The buttons of each set: caption number (OK, Cancel, Yes, No, Retry, Abort, Ignore) and result. */
const std::vector<CBoxButton> ButtonSets[] = {
	{{0, 1}}, {{0, 1}, {1, 2}}, {{5, 3}, {4, 4}, {6, 5}}, {{2, 6}, {3, 7}, {1, 2}}, {{2, 6}, {3, 7}}, {{4, 4}, {1, 2}},
};

bool GamePaused()
{
	return MessageBoxIsGamePaused && MessageBoxIsGamePaused();
}

const CFont* FontOf(const CLookTable* table)
{
	const i32 index = table ? GetLookFontIndex(table->Find(0)) : -1;
	return index >= 0 && index < GuiFonts.Count() ? GuiFonts[index] : nullptr;
}
} // namespace

CDialog* ShowMessageBox(const char* text, u32 flags, DialogProc callback, i32* result, CLookTable* dialogTable,
						CLookTable* textTable, i32 raise)
{
	const u32 set = flags & MessageBoxButtonSetMask;
	CLookTable* frameLook = dialogTable ? dialogTable : GetLookTable(0);
	CLookTable* textLook = textTable ? textTable : GetLookTable(2);
	CLookTable* buttonLook = GetLookTable(3);
	const CFont* buttonFont = FontOf(buttonLook);
	const CFont* textFont = FontOf(textLook);
	// Checked before anything is created. There are six sets, so values 6 to 15 of the mask are
	// refused here.
	if (set >= std::size(ButtonSets) || !frameLook || !textLook || !buttonLook || !buttonFont || !textFont)
	{
		return nullptr;
	}
	// Captions 0 to 6 from one key, split at ";"; a missing translation gives the key as the only caption.
	std::vector<std::string> captions;
	const std::string all = Translate("translateInterfaceStandardButtons");
	// Cuts at each semicolon and always adds at least one piece, so captions[0] exists for the
	// fallback below.
	for (size_t start = 0;;)
	{
		const size_t end = all.find(';', start);
		captions.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
		{
			break;
		}
		start = end + 1;
	}
	const std::vector<CBoxButton>& buttons = ButtonSets[set];
	auto captionOf = [&](const CBoxButton& button)
	{
		return static_cast<size_t>(button.caption) < captions.size() ? captions[static_cast<size_t>(button.caption)]
																	 : captions[0];
	};
	i32 widest = 0;
	for (const CBoxButton& button : buttons)
	{
		const i32 width = MeasureText(captionOf(button).c_str(), 0, *buttonFont, 0, nullptr).width;
		widest = width > widest ? width : widest;
	}
	const i32 n = static_cast<i32>(buttons.size());
	const i32 h = buttonLook->height;
	// All buttons share the widest caption's width. The look's width is subtracted, so a negative
	// one adds padding.
	const i32 buttonWidth = widest - buttonLook->width;
	// One gap of h on each side and between buttons: three 60-wide buttons with h 20 need 180 + 80
	// = 260.
	const i32 rowWidth = n * buttonWidth + (n + 1) * h;
	const CTextSize textSize = MeasureText(text ? text : "", 0, *textFont, 0, nullptr);
	const i32 content = rowWidth > textSize.width ? rowWidth : textSize.width;
	const i32 width = 2 * h + (content > 3 * widest ? content : 3 * widest) - frameLook->width;
	// The 5h/2 is the space around the text. With h 20 that is 50: 10 above the text, 10 between
	// text and buttons, 20 for the buttons and 10 below.
	const i32 height = textSize.height + 5 * h / 2 - frameLook->height;

	CDialog* box = new CDialog;
	if (h <= 0 || !box->Create(0x10400801, {0, 0, width, height}, frameLook))
	{
		box->Release();
		return nullptr;
	}
	const CRect client = box->GetClientRect();
	const i32 textLeft = (client.left + client.right - textSize.width) / 2;
	CStatic* label = new CStatic;
	(void)label->Create(box,
						{textLeft, client.top + h / 2, textLeft + textSize.width, client.top + h / 2 + textSize.height},
						0x90000001, -1, text ? text : "", textLook, ControlPixelLayout);
	label->Release();
	const i32 rowTop = client.bottom - 3 * h / 2;
	// Centres the row itself, which has only n - 1 inner gaps.
	i32 left = (client.left + client.right - n * buttonWidth - (n - 1) * h) / 2;
	// A number past the last button leaves every button unmarked.
	const i32 defaultButton = static_cast<i32>((flags >> 8) & 7);
	for (i32 i = 0; i < n; ++i)
	{
		CButton* button = new CButton;
		(void)button->Create(box, {left, rowTop, left + buttonWidth, rowTop + h},
							 0x90000000u | (i == defaultButton ? 1u : 0u), buttons[static_cast<size_t>(i)].result,
							 captionOf(buttons[static_cast<size_t>(i)]).c_str(), buttonLook, ControlPixelLayout);
		button->Release();
		left += buttonWidth + h;
	}
	if (raise)
	{
		(void)box->MoveBy(0, -(rowTop - box->rect.top));
	}
	// The flag is set only when this box does the pausing, so a game that was already paused is
	// not resumed on closing.
	if ((flags & MessageBoxPause) && MessageBoxPauseGame && !GamePaused())
	{
		box->dialogState |= DialogPausedGame;
		(void)MessageBoxPauseGame(1);
	}
	if (result)
	{
		*result = -1;
	}
	// The dialog keeps the pointer, so the caller's variable must stay valid until the box has
	// closed.
	box->answerSlot = result;
	const i32 running = box->Run(callback ? callback : MessageBoxProc, (flags & MessageBoxInitZero) ? 0 : 1, 1, 0);
	box->Release(); // the window manager holds the running box
	return running == 1 ? box : nullptr;
}

i32 MessageBoxProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// The steps below run only if this is the box's procedure or the caller's callback passes the
	// message on to it.
	if (type != DialogButton)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	// Resume only a game that this box paused and that is still paused: a game resumed meanwhile stays running.
	if ((dialog->dialogState & DialogPausedGame) && MessageBoxPauseGame && GamePaused())
	{
		(void)MessageBoxPauseGame(0);
	}
	// Cleared so that a second button message cannot resume the game again.
	dialog->dialogState &= ~DialogPausedGame;
	if (dialog->answerSlot)
	{
		*dialog->answerSlot = id;
	}
	(void)dialog->Close(-1);
	return 1;
}
