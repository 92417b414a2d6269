/** @file
 * Breaking a text into lines that fit a pixel width in the font of a look table: names on the panel's pages,
 * tool-tip texts and the texts of several dialogs.
 *
 * Main thread.
 */
#pragma once

#include "base/CountedString.h"
#include "platform/Types.h"

class CLookTable;

/**
 * Wraps @p text in place to @p width pixels in the font of @p lookTable's default entry, at most @p maximumLines lines
 * (-1 no limit; further words then go onto the last line). A text that fits is left as it is; otherwise it is
 * trimmed, split at blanks (runs of blanks count as one) and joined again with single blanks and line feeds. A word
 * wider than the width stays whole on its own line. Without a font nothing is measured and the text fits. Returns the
 * number of lines (1 for an empty text).
 */
i32 WrapTextToWidth(CCountedString& text, i32 width, const CLookTable* lookTable, i32 maximumLines);
