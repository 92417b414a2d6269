/** @file
 * Starting another program, and the single-instance lock of a program.
 *
 * Main thread only.
 */
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

/**
 * Starts the program @p arguments[0] with the argument list @p arguments, without a shell, with the caller's
 * environment and working folder; a program name without "/" is looked up in PATH. The new process inherits no open
 * file of the caller other than standard input, output and error, and it is not waited for.
 * @return 1 when the process was started, 0 when the list is empty or the program cannot be started.
 */
[[nodiscard]] i32 StartProcess(const std::vector<std::string>& arguments);

/**
 * Starts the program as StartProcess does and waits until it has ended.
 * @param exitStatus when not null, receives the program's exit code, or 128 plus the signal's number when a signal
 *        ended it.
 * @return 1 when the process was started (however it ended), 0 when it could not be started.
 */
[[nodiscard]] i32 RunProcessToEnd(const std::vector<std::string>& arguments, i32* exitStatus = nullptr);

/**
 * Takes the single-instance lock named @p name for the rest of the process's life: an exclusive lock on a file named
 * after @p name in $XDG_RUNTIME_DIR (else the system's temporary folder), kept open until exit. The lock is released
 * by the system when the process ends, however it ends. Programs started by this one do not inherit it.
 * @return 1 when this process holds the lock now (or held it already); 0 when another process holds it or the lock
 *         file cannot be made.
 */
[[nodiscard]] i32 AcquireInstanceLock(const char* name);
