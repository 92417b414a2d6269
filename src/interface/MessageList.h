/** @file
 * The interface's message list: the short list of message lines (console answers, save and network notices) that
 * the game screen shows under its message window.
 */
#pragma once

#include "base/StringArray.h"
#include "platform/Types.h"

/**
 * The message lines, oldest first, and the most lines the list holds (a setting of the player profile; 1 at start).
 * Threading: main thread, or any thread holding the world semaphore.
 */
class CMessageList
{
public:
	CStringArray lines;
	i32 maximumLines = 1;
};

/** Builds the global message list, empty (with the interface's message window); a list built before goes first. */
void CreateMessageList();

/** Destroys the global message list; messages then go to standard output. */
void DestroyMessageList();

/** The global message list, or null while the interface has no message window. */
CMessageList* GetMessageList();

/**
 * Adds @p text, as it stands, as the newest line, dropping the oldest lines while the list is full; the console's
 * output callback. Answers 1; without a message list the text goes to standard output instead and the answer is 0.
 */
int AddInterfaceMessage(const char* text);

/** Removes the oldest line of the list; nothing when the list is empty or missing. */
void DropOldestMessage();
