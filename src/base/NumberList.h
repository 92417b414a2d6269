/** @file
 * The parser of comma-separated number lists (the tick, period and count prefix of a scheduled console line).
 */
#pragma once

#include "platform/Types.h"

/**
 * Parses up to @p n comma-separated non-negative integers of @p text into values[0 .. n-1] and answers the position
 * where parsing stopped. Numbers are read as the runtime's strtol in base 0 reads them ("0x1F" hexadecimal, "017"
 * octal); blanks and tabs may stand around the commas. An empty field leaves its value unchanged. Parsing stops:
 * - at a zero byte or a character that is neither a digit nor a comma (answer: that position);
 * - after a number followed directly by a letter or digit (answer: where the number began; nothing stored for
 *   it); any other character after a number ends the field, so "3:" stores 3 and stops at the colon;
 * - when the character after a field is not a comma (answer: its position);
 * - after the n-th field's comma (answer: the position after the comma and the blanks that follow).
 * With n 0 the text comes back unchanged.
 */
const char* ParseNumberList(const char* text, i32 n, i32* values);
