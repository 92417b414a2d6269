/** @file
 * The English texts of the sample language file: one for every translation key that the program's code uses. A key
 * added to the code gets its text here (the sample-data test checks that none is missing).
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

/** One key and its English text. */
struct SLanguageText
{
	const char* key;
	const char* text;
};

/** The texts, grouped by the code that uses them. */
extern const SLanguageText* const EnglishTexts;
extern const int EnglishTextCount;

/** The names of the sample definitions and research projects ("translate" and the name) and the videos' titles,
 * each with its English text. */
std::vector<std::pair<std::string, std::string>> DefinitionTexts();
