/** @file
 * The interface's message list: the short scrolling log of message lines (console answers, save and network notices,
 * chat) that the game screen shows beside its message window. A new line goes to the far slot; each drop (every
 * removal period, and each new line once the list is full) discards the oldest entry and moves the others up by one
 * line, so that older lines rise and vanish.
 *
 * The list may begin with empty entries (a list shorter than its maximum grows to it with empty entries in front of a
 * new line); they are counted in `padding`, the texts are in `lines`.
 */
#pragma once

#include "base/StringArray.h"
#include "platform/Types.h"

#include <vector>

class CDialog;
class CStatic;

/**
 * The message lines, oldest first, their line windows in the message window (null while there is none), and the
 * empty entries in front of them. Threading: main thread, or any thread holding the world semaphore.
 */
class CMessageList
{
public:
	CMessageList() = default;
	CMessageList(const CMessageList&) = delete;
	CMessageList& operator=(const CMessageList&) = delete;
	/** Releases the line windows. */
	~CMessageList();

	CStringArray lines;
	/** One counted line window per line (null where none was made). */
	std::vector<CStatic*> windows;
	i32 padding = 0;
	i32 maximumLines = 1;
	/** The window the lines belong to (not counted), or null. */
	CDialog* window = nullptr;

	/** Entries, empty ones included. */
	i32 Count() const { return padding + lines.Count(); }
};

/** Builds the global message list, empty (with the interface's message window); a list built before goes first. */
void CreateMessageList();
/** Destroys the global message list; messages then go to standard output. */
void DestroyMessageList();
/** The global message list, or null while the interface has no message window. */
CMessageList* GetMessageList();
/** Empties the list (its line windows closed); nothing without one. */
void EmptyMessageList();

/**
 * The profile's settings of the list: the most lines it holds and the frames between drops, kept in the live options
 * (LiveOptions.messageLines, messagePeriod), where a profile's creation and the settings record put them too. Values
 * below 1 become 1 (a list of no lines and a period of no frames have no meaning). The list's maximum follows at once.
 */
void SetMessageListSettings(i32 maximumLines, i32 removalPeriod);
/** The start values: 1 line, 8 frames. */
void ResetMessageListSettings();
i32 GetMessageRemovalPeriod();

/**
 * Adds @p text, as it stands, as the newest line, dropping the oldest entries while the list is full; the console's
 * output callback. Answers 1; without a message list the text goes to standard output instead and the answer is 0.
 */
int AddInterfaceMessage(const char* text);
/** Removes the oldest entry of the list and moves the other lines up by one line; nothing when empty or missing. */
void DropOldestMessage();
/** The line height of the message lines: the font of look table 50 with its vertical shadow (12 without it). */
i32 MessageLineHeight();
