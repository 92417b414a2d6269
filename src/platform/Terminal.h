/** @file
 * Message lines for whoever started the program from a terminal.
 *
 * Any thread; each line is written with one call, so lines of two threads do not mix.
 */
#pragma once

/**
 * Writes @p text to standard error as one line: a line break in front of it (the text overlay starts its lines with
 * one) is dropped, and a line break is added at its end when it has none. Standard output stays for what a program
 * reports as its result. A null @p text writes nothing.
 */
void PrintTerminalLine(const char* text);
