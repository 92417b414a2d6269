// The README read against the program: its key table against the keyboard-shortcut table and the key names, the
// names it sets in bold (buttons, menu items, tabs) against the texts the program shows, and the files and commands it
// names against the source tree. Guards keys the README gives to a shortcut that the table binds otherwise, names of
// buttons and menu items that the program shows nowhere, and paths that left the tree.

#include "databuilder/LanguageTexts.h"
#include "world/KeyNames.h"
#include "world/ShortcutTable.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::string ReadReadme()
{
	std::ifstream file(std::string(ORVALE_SOURCE_DIR) + "/README.md");
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

/** The README's section under "## title", up to the next "## ". */
std::string Section(const std::string& readme, const std::string& title)
{
	const std::string head = "\n## " + title + "\n";
	const size_t start = readme.find(head);
	if (start == std::string::npos)
	{
		return {};
	}
	const size_t end = readme.find("\n## ", start + head.size());
	return readme.substr(start + head.size(), end == std::string::npos ? std::string::npos : end - start - head.size());
}

/** Every text the program's language file holds, by key; the standard buttons' captions one by one too. */
std::map<std::string, std::string> EnglishByKey()
{
	std::map<std::string, std::string> texts;
	for (int i = 0; i < EnglishTextCount; ++i)
	{
		texts[EnglishTexts[i].key] = EnglishTexts[i].text;
	}
	for (const auto& [key, text] : DefinitionTexts())
	{
		texts[key] = text;
	}
	return texts;
}

std::string Trim(const std::string& text)
{
	const size_t first = text.find_first_not_of(' ');
	const size_t last = text.find_last_not_of(' ');
	return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TEST(ReadmeTest, TheKeyTableIsTheShortcutTablesDefaults)
{
	const std::map<std::string, std::string> english = EnglishByKey();
	std::map<std::string, int> keyCodes;
	for (const CKeyName& name : KeyNames)
	{
		const auto text = english.find(name.name);
		ASSERT_NE(text, english.end()) << name.name;
		keyCodes[text->second] = name.code;
	}
	std::map<std::string, const CShortcutRecord*> shortcuts;
	for (const CShortcutRecord& record : ShortcutTable)
	{
		const auto text = english.find(record.name);
		ASSERT_NE(text, english.end()) << record.name;
		shortcuts[text->second] = &record;
	}

	std::istringstream lines(Section(ReadReadme(), "How to play"));
	int rows = 0;
	for (std::string line; std::getline(lines, line);)
	{
		// "| keys | name |" rows, the head and the rule left out.
		if (line.size() < 2 || line[0] != '|' || line.find("---") != std::string::npos || line.find("| keys") == 0)
		{
			continue;
		}
		const size_t middle = line.find('|', 1);
		ASSERT_NE(middle, std::string::npos) << line;
		const std::string keys = Trim(line.substr(1, middle - 1));
		const std::string name = Trim(line.substr(middle + 1, line.rfind('|') - middle - 1));
		const size_t plus = keys.find(" + ");
		const std::string key = plus == std::string::npos ? keys : keys.substr(plus + 3);
		const std::string modifier = plus == std::string::npos ? std::string() : keys.substr(0, plus);
		const auto shortcut = shortcuts.find(name);
		ASSERT_NE(shortcut, shortcuts.end()) << "no shortcut is named \"" << name << "\"";
		ASSERT_EQ(keyCodes.count(key), 1u) << "no key is named \"" << key << "\"";
		EXPECT_EQ(shortcut->second->defaultKey, keyCodes[key]) << line;
		if (modifier.empty())
		{
			EXPECT_EQ(shortcut->second->defaultModifier, 0) << line;
		}
		else
		{
			ASSERT_EQ(keyCodes.count(modifier), 1u) << "no key is named \"" << modifier << "\"";
			EXPECT_EQ(shortcut->second->defaultModifier, keyCodes[modifier]) << line;
		}
		++rows;
	}
	EXPECT_GE(rows, 4) << "the How to play section lists the keys in a table";
}

TEST(ReadmeTest, TheNamesInBoldAreThoseTheProgramShows)
{
	std::set<std::string> shown;
	for (const auto& [key, text] : EnglishByKey())
	{
		shown.insert(text);
		// Lists of captions in one text ("OK;Cancel;Yes;No;...").
		std::istringstream pieces(text);
		for (std::string piece; std::getline(pieces, piece, ';');)
		{
			shown.insert(piece);
		}
	}
	// The connection kinds are named by the network layer, not the language file.
	shown.insert("TCP/IP");
	const std::string readme = ReadReadme();
	for (const std::string title : {"How to play", "Playing"})
	{
		const std::string section = Section(readme, title);
		ASSERT_FALSE(section.empty()) << title;
		for (size_t at = section.find("**"); at != std::string::npos; at = section.find("**", at))
		{
			const size_t end = section.find("**", at + 2);
			ASSERT_NE(end, std::string::npos);
			std::string name = section.substr(at + 2, end - at - 2);
			// A name broken over two lines of the README.
			for (char& c : name)
			{
				c = c == '\n' ? ' ' : c;
			}
			EXPECT_EQ(shown.count(name), 1u) << "\"" << name << "\" (" << title << ") is no text of the program";
			at = end + 2;
		}
	}
}

TEST(ReadmeTest, TheFilesAndCommandsItNamesExist)
{
	// Every `path` under the source tree's folders, and the commands run from the clone's root.
	const std::string readme = ReadReadme();
	const std::vector<std::string> roots = {"scripts/", "tests/", "src/",   "tools/", "resources/",
											"fuzz/",    "bench/", "cmake/", "./"};
	int checked = 0;
	for (size_t at = readme.find('`'); at != std::string::npos; at = readme.find('`', at))
	{
		const size_t end = readme.find('`', at + 1);
		if (end == std::string::npos)
		{
			break;
		}
		std::string word = readme.substr(at + 1, end - at - 1);
		at = end + 1;
		word = word.substr(0, word.find_first_of(" \n"));
		bool underRoot = false;
		for (const std::string& root : roots)
		{
			underRoot = underRoot || word.rfind(root, 0) == 0;
		}
		// Patterns and placeholders name no one file.
		if (!underRoot || word.find_first_of("*<>{}…") != std::string::npos || word.find("...") != std::string::npos)
		{
			continue;
		}
		const std::string path = std::string(ORVALE_SOURCE_DIR) + "/" + word;
		EXPECT_TRUE(std::filesystem::exists(path)) << "the README names " << word << ", which the clone lacks";
		++checked;
	}
	EXPECT_GT(checked, 10);
}
} // namespace
