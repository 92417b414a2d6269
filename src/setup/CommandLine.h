/** @file
 * A program's command line as one text, the form in which the setup program receives and starts it.
 *
 * Arguments are separated by spaces or tabs; double quotes group an argument with spaces ("" inside quotes is one
 * quote); a backslash run followed by a quote halves (an odd one also makes the quote a plain character); other
 * backslashes stay as they are. JoinCommandLine writes what SplitCommandLine reads back unchanged.
 */
#pragma once

#include <string>
#include <vector>

/** The arguments of @p commandLine; empty for null, "" or white space only. */
[[nodiscard]] std::vector<std::string> SplitCommandLine(const char* commandLine);

/** One command line of @p arguments, each quoted where it needs to be. */
[[nodiscard]] std::string JoinCommandLine(const std::vector<std::string>& arguments);
