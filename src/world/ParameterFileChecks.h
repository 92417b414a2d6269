/** @file
 * The count check shared by the readers of the parameter file, and its console report.
 */
#pragma once

#include "platform/Types.h"

class CStream;

/**
 * Reads a u32 count into @p count and checks it: above @p limit, or (when the stream knows how much remains) more
 * elements of at least @p minBytes each than the remaining data can hold, is damage: status 2 and false, before
 * anything is allocated. False also when the stream ends or has failed.
 */
[[nodiscard]] bool ReadParameterCount(CStream& stream, u32& count, u32 limit, u32 minBytes);

/** Prints one line about the parameter file on the console (when there is one); the format is printf's, the line
 * ends with a line feed of its own. */
[[gnu::format(printf, 1, 2)]] void ReportParameterProblem(const char* format, ...);
