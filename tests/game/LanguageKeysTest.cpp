// Every text the program and the sample data set show comes from the language file: a translation key that the code
// names, or that the program makes from a name of the data set, has its text there. A key without one reaches the
// screen as it stands ("translateRIR_Tank0" on a tool tip), so this test lists every such key.
#include "base/FileSystemFixture.h"
#include "base/TranslationTable.h"
#include "world/ParameterDatabase.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The whole keys in quotes on @p line: "translate" and at least one letter, digit or underscore. */
std::vector<std::string> KeysOfLine(const std::string& line)
{
	static const std::string Quoted = "\"translate";
	std::vector<std::string> keys;
	for (size_t at = line.find(Quoted); at != std::string::npos; at = line.find(Quoted, at + 1))
	{
		size_t end = at + Quoted.size();
		while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
		{
			++end;
		}
		if (end > at + Quoted.size() && end < line.size() && line[end] == '"')
		{
			keys.push_back(line.substr(at + 1, end - at - 1));
		}
	}
	return keys;
}

/** The keys quoted in the source files below @p folder with one of @p extensions, comments left out. Those of the
 * files that put command buttons on the panel also go into @p buttonLabels when given: a button shows its label's
 * key with "Description" added as its tool tip. */
std::set<std::string> QuotedKeys(const std::filesystem::path& folder, const std::set<std::string>& extensions,
								 std::set<std::string>* buttonLabels = nullptr)
{
	std::set<std::string> keys;
	for (const auto& item : std::filesystem::recursive_directory_iterator(folder))
	{
		if (!item.is_regular_file() || !extensions.count(item.path().extension().string()))
		{
			continue;
		}
		std::ifstream file(item.path());
		std::ostringstream whole;
		whole << file.rdbuf();
		const bool addsButtons = whole.str().find("AddPanelButton(") != std::string::npos;
		std::istringstream lines(whole.str());
		std::string line;
		while (std::getline(lines, line))
		{
			const size_t start = line.find_first_not_of(" \t");
			if (start != std::string::npos && (line.compare(start, 1, "*") == 0 || line.compare(start, 2, "/*") == 0))
			{
				continue;
			}
			const size_t comment = line.find("//");
			if (comment != std::string::npos)
			{
				line.resize(comment);
			}
			for (const std::string& found : KeysOfLine(line))
			{
				keys.insert(found);
				if (buttonLabels && addsButtons && found.rfind("translateCommand", 0) == 0 &&
					!found.ends_with("Description"))
				{
					buttonLabels->insert(found);
				}
			}
		}
	}
	return keys;
}

class LanguageKeysTest : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CFileSystemFixture::SetUp();
		ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
		StartFileSystem();
		ASSERT_EQ(LoadParameterFile(), 1);
		CreateTranslationTable();
		ASSERT_EQ(LoadLanguageFile(), 1);
	}

	void TearDown() override
	{
		DestroyTranslationTable();
		ParameterDatabase.Clear();
		CFileSystemFixture::TearDown();
	}

	static bool HasText(const std::string& key)
	{
		const char* text = Translate(key.c_str());
		return text != nullptr && key != text;
	}

	/** Fails the test with every key of @p keys that has no text, under @p what. A key that the panel's status lines
	 * take as a stem has its texts under the stem with "Long" and "Short" added. */
	static void ExpectTexts(const std::set<std::string>& keys, const char* what)
	{
		std::ostringstream missing;
		int count = 0;
		for (const std::string& key : keys)
		{
			if (!HasText(key) && !(HasText(key + "Long") && HasText(key + "Short")))
			{
				missing << "\n  " << key;
				++count;
			}
		}
		EXPECT_EQ(count, 0) << what << " without a text in the language file:" << missing.str();
	}
};

TEST_F(LanguageKeysTest, EveryKeyThatTheProgramNamesHasItsText)
{
	const std::filesystem::path root(ORVALE_SOURCE_DIR);
	std::set<std::string> labels;
	std::set<std::string> keys = QuotedKeys(root / "src", {".cpp", ".h"}, &labels);
	const std::set<std::string> menus = QuotedKeys(root / "resources", {".rc"});
	keys.insert(menus.begin(), menus.end());
	// The sample data's own keys: window layouts, campaigns and missions name theirs in the builder.
	const std::set<std::string> data = QuotedKeys(root / "tools" / "databuilder", {".cpp"});
	keys.insert(data.begin(), data.end());
	ASSERT_GT(keys.size(), 500u); // the folders were found
	ExpectTexts(keys, "Keys in the code");
	ASSERT_GT(labels.size(), 20u);
	std::set<std::string> descriptions;
	for (const std::string& label : labels)
	{
		descriptions.insert(label + "Description");
	}
	ExpectTexts(descriptions, "Tool tips of the panel's command buttons");
}

// The panel, the tool tips, the build tab, the designer and the research dialog show "translate" and a definition's or
// research project's name; the video player lists "translate" and each video's name.
TEST_F(LanguageKeysTest, EveryNameOfTheDataSetThatTheProgramShowsHasItsText)
{
	std::set<std::string> keys;
	for (i32 table = 0; table < ParameterDatabase.GetTableCount(); ++table)
	{
		const CParameterTable* definition = ParameterDatabase.GetTable(table);
		if (!definition->HoldsObjectDefinitions())
		{
			continue;
		}
		for (i32 version = 0; version < definition->GetRecordCount(); ++version)
		{
			const char* name = GetDefinitionName((table << 16) | version);
			if (name != nullptr && *name != 0 && name[0] != '_')
			{
				keys.insert(std::string("translate") + name);
			}
		}
	}
	for (i32 number = 0; number < ParameterDatabase.GetResearchCount(); ++number)
	{
		const char* name = ParameterDatabase.GetResearchEntry(number)->GetName();
		if (name != nullptr && *name != 0)
		{
			keys.insert(std::string("translate") + name);
		}
	}
	ASSERT_GT(keys.size(), 50u);
	for (const auto& item : std::filesystem::directory_iterator(DataRoot() + "/Video"))
	{
		keys.insert("translate" + item.path().stem().string());
	}
	ExpectTexts(keys, "Names of the data set");
}
} // namespace
