/** @file
 * The message lines the controller writes (console answers, the quicksave's and the network's notices): the
 * interface's message list shows them. The program installs InterfaceMessageWriter (AddInterfaceMessage) at
 * start-up; until then the lines go to standard error, as they do while the interface has no message list.
 *
 * Main thread, or any thread holding the world semaphore.
 */
#pragma once

/** Adds @p text as the newest line of the message list; null: not installed. */
extern int (*InterfaceMessageWriter)(const char* text);

/** Writes @p text through InterfaceMessageWriter, to standard error without one. */
void WriteInterfaceMessage(const char* text);
