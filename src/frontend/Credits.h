/** @file
 * The credits screen (front-end screen 0x99): a looping background video with the lines of "Language\credits.txt"
 * scrolling upwards over it, endlessly, until Escape or a click brings the main menu back. Two dialogs of one
 * rectangle: the credits dialog with the video and the text, and a click-catching dialog laid over it, which the
 * front end keeps as its current screen.
 *
 * The text control never holds the whole text: only the visible slice of N + 1 lines, moved up 2 pixels a frame;
 * once a line height has passed the slice advances a line and the control jumps back.
 *
 * The music is switched off while the credits run and left as the player had it when they close.
 *
 * Main thread only.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/controls/Edit.h"
#include "platform/Types.h"

class CDialog;
class CStream;

/** The credits' text control. */
class CCredits : public CEdit
{
public:
	~CCredits() override;
};

/** Control ids of the credits dialog. */
constexpr i32 CreditsVideoId = 1160;
constexpr i32 CreditsTextId = 130;
/** The longest line of the credits file that is read whole. */
constexpr i32 CreditsLineMax = 260;

/** The one credits screen. */
struct SCreditsScreen
{
	CDialog* dialog = nullptr;      ///< the credits dialog (counted)
	CDialog* clickDialog = nullptr; ///< the dialog laid over it (not counted: the front end holds it)
	CDialog* background = nullptr;  ///< the front end's background window (counted)
	i32 running = 0;                ///< set once the credits dialog has slid in
	i32 offset = 0;                 ///< pixels the text control has moved up since its home position
	CCountedString text;            ///< lead-in lines, the credits, lead-out lines
	i32 start = 0;                  ///< the visible slice of the text: [start, end)
	i32 end = 0;
	i32 lineHeight = 1; ///< of the dialog font
	i32 homeTop = 0;    ///< the text control's top at offset 0 (screen pixels)
	i32 clientHeight = 0;
	i32 musicWasOn = 0; ///< the music switch when the credits opened
};
extern SCreditsScreen CreditsScreen;

/** Opens the credits over @p background: the click-catching dialog, or null when the screen cannot be made. Credits
 * whose dialogs the window manager took away are let go of first. */
CDialog* OpenCreditsScreen(CDialog* background);
/** Callback of the credits dialog. */
i32 CreditsProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Callback of the dialog laid over it. */
i32 CreditsClickProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Builds the video, the text and the text control into @p dialog; 1, or 0 on failure. */
i32 InitCreditsScreen(CDialog* dialog);
/** Appends the credits of "Language\credits.txt" to @p text; 1 when text was added, else 0. */
i32 LoadCredits(CCountedString& text);
/**
 * The credits text of @p file (the grammar of credits.txt) appended to @p text: 1 when text was added, 0 (nothing
 * added) when the file is malformed or yields nothing.
 */
i32 ParseCredits(CStream& file, CCountedString& text);
/**
 * The next significant line of @p file into @p buffer (CreditsLineMax + 1 bytes): leading blanks and tabs and trailing
 * control characters cut; empty lines and "//" comments skipped. A pointer into @p buffer, or null at the end.
 */
const char* ReadCreditsLine(CStream& file, char* buffer);
/**
 * Lets go of credits whose dialogs the window manager took away without a close message (a change of screen size
 * builds the front end anew, the interface's end takes every window down): the credits dialog counted here, with its
 * video and the fonts its text was drawn with, would otherwise never be freed, and the music would stay off.
 */
void ReleaseRemovedCredits();
/** Makes the front end open the credits for screen 0x99, and let go of them at the interface's end. */
void InstallCreditsScreen();
