/** @file
 * Threads of the `sys` layer: start one with a routine and an argument, then wait for its end or let it go.
 *
 * A start that the system refuses (no memory, no more threads) is answered as a failure, never as an abort, so that
 * the caller can leave its own state as it was.
 */
#pragma once

#include "platform/Types.h"

/** A started thread: joined or detached exactly once. */
struct CThread;
typedef CThread* ThreadHandle;

/** The routine of a thread: runs with the argument given to StartThread. */
typedef void (*ThreadRoutine)(void* argument);

/** Starts a thread running @p routine (@p argument). Answers its handle, or null when no thread could be started. */
[[nodiscard]] ThreadHandle StartThread(ThreadRoutine routine, void* argument);

/** Waits without limit for the thread to end and frees the handle; null is ignored. Not from the thread itself. */
void JoinThread(ThreadHandle thread);

/** Lets the thread end on its own (its resources go when it ends) and frees the handle; null is ignored. */
void DetachThread(ThreadHandle thread);
