/** @file
 * The briefing dialog: the mission's briefing texts, one page at a time, and its goals. Each briefing a mission
 * script adds opens the dialog on the newest page; the game menu's goals command opens it on the Goals tab. While it
 * is open, further briefings only mark it for a refresh. It pauses a single-player game while it is open and resumes
 * it when it closes, if it paused the game and the game is still paused.
 *
 * The texts are those of the mission script of the current level. Main thread, and the script host during a game
 * tick; both inside the hold of the world semaphore.
 */
#pragma once

#include "platform/Types.h"

#include <functional>
#include <vector>

class CDialog;
class CMissionScript;

/** The dialog resource and its controls. */
enum : i32
{
	eBriefingResource = 136,
	eBriefingTabsId = 1367,
	eBriefingNextId = 1368,
	eBriefingPreviousId = 1369,
	eBriefingListId = 1370,
	eBriefingCounterId = 1371,
};

/** Bits of BriefingDialogFlags. */
enum : u32
{
	eBriefingOpen = 0x1,
	eBriefingRefresh = 0x2,
	eBriefingPaused = 0x4,
	/** A briefing came while a full-screen dialog (the mission's statistics) covered the game: it opens once that
	 * dialog has closed. */
	eBriefingWaiting = 0x8,
};

extern u32 BriefingDialogFlags;

/** Opens the briefing that waited for a full-screen dialog to close (eBriefingWaiting); nothing when none waits. */
void ShowWaitingBriefing();
/** Closes an open briefing to wait (eBriefingWaiting) while a full-screen dialog covers the game. */
void PutBriefingAside();
/** The briefing page shown, -1 for the newest. */
extern i32 BriefingCurrentPage;
/** The goal entries laid out on the Goals page. */
extern i32 BriefingGoalsShown;

/** The pixel width of @p length characters from @p text. */
using TextWidthFn = std::function<i32(const char* text, i32 length)>;

/** One line cut from a text: its start and its length. */
struct CTextPiece
{
	i32 start;
	i32 length;
};

/**
 * The list lines of a briefing text for a list @p width pixels wide: a line break starts a new paragraph (two in a row
 * give an empty line, a break at the end adds none); each paragraph is broken at blanks into lines narrower than the
 * list, and a word that is wider than the list alone is cut wherever it must be.
 */
std::vector<CTextPiece> WrapBriefingText(const char* text, i32 width, const TextWidthFn& measure);
/**
 * The lines of a goal's text in a column @p width pixels wide: about equal lines, each ended at a blank; a
 * continuation line begins with its blank. An empty text has no lines; a word wider than the column is cut.
 */
std::vector<CTextPiece> SplitGoalText(const char* text, i32 width, const TextWidthFn& measure);

/** Opens the dialog on tab @p tab (0 briefings, 1 goals), or marks the open dialog for a refresh; 1. */
i32 ShowBriefingDialog(i32 tab);
i32 BriefingDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The mission script whose texts the dialog shows: the current level's, or null. */
CMissionScript* BriefingMission();
