/*
 * Frames a message as a single line in a local copy, then writes it out.
 */
#include "platform/Terminal.h"

#include <cstdio>
#include <string>

void PrintTerminalLine(const char* text)
{
	if (!text)
	{
		return;
	}
	std::string line(text[0] == '\n' ? text + 1 : text);
	// Both "" and "\n" arrive here empty and print a blank line.
	if (line.empty() || line.back() != '\n')
	{
		line += '\n';
	}
	std::fwrite(line.data(), 1, line.size(), stderr);
	std::fflush(stderr);
}
