/*
 * Checks how key and text pairs get from a `.lan` stream into the translation table and come out
 * again as finished texts. The first tests build language bodies in memory and read them straight
 * into a table; later ones go through the file system, and the last looks up the keys quoted in
 * the program's own sources. Table and callback are global, so both fixtures create the table
 * before a test, then destroy it and reset the callback. A look-up that misses enters the key as
 * its own text, so the order of look-ups and count checks matters.
 */
#include "base/TranslationTable.h"

#include "FileSystemFixture.h"
#include "base/MemoryStream.h"
#include "databuilder/SampleData.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// A list and not a map, so that order and repeated keys reach the body as written; the test of
// keys differing in case needs both.
typedef std::vector<std::pair<std::string, std::string>> CPairs;

void AppendText(std::vector<u8>& out, const std::string& text)
{
	// The length goes in front and no terminator follows, so an empty text is just a length of 0.
	AppendU32(out, static_cast<u32>(text.size()));
	out.insert(out.end(), text.begin(), text.end());
}

/** A `.lan` body with the given header words and pairs. */
std::vector<u8> LanguageBody(const CPairs& pairs, u32 count, u32 version = LanguageFileVersion,
							 u32 magic = LanguageFileMagic)
{
	// The count is written as given and never compared with the pairs, which lets a test claim
	// more pairs than the body holds.
	std::vector<u8> body;
	AppendU32(body, magic);
	AppendU32(body, version);
	AppendU32(body, count);
	for (const auto& [key, text] : pairs)
	{
		AppendText(body, key);
		AppendText(body, text);
	}
	return body;
}

std::vector<u8> LanguageBody(const CPairs& pairs)
{
	return LanguageBody(pairs, static_cast<u32>(pairs.size()));
}

/** Reads @p body into @p table through a memory stream; answers ReadLanguageFile's result. */
int ReadBody(CTranslationTable& table, std::vector<u8> body)
{
	// The stream is given the addresses of these two locals, so they are declared before it and
	// outlive it.
	u8* buffer = body.data();
	u32 size = static_cast<u32>(body.size());
	CMemoryStream stream(&buffer, &size, CStream::eModeRead);
	return table.ReadLanguageFile(stream);
}

// Gives each test an empty global table. The callback is global too, so it is reset for tests that
// install TranslateToString.
class TranslationTableTest : public ::testing::Test
{
protected:
	void SetUp() override { CreateTranslationTable(); }
	void TearDown() override
	{
		DestroyTranslationTable();
		SetTranslationCallback(nullptr);
	}
	CTranslationTable& Table() { return *GetTranslationTable(); }
};

TEST_F(TranslationTableTest, KeysDifferingOnlyInCaseShareOneEntrySpelledAsFirstRead)
{
	// Three pairs make two entries: the last one finds the first despite its case, replaces the
	// text and leaves the spelling alone. An empty text counts as a translation, so looking it up
	// gives "" and not the key.
	ASSERT_EQ(ReadBody(Table(), LanguageBody({{"translateMenuGameMain", "Main menu"},
											  {"translateEmpty", ""},
											  {"TRANSLATEMENUGAMEMAIN", "Game menu"}})),
			  1);
	ASSERT_EQ(Table().Count(), 2);
	CTranslationTable::CNode* node = Table().Find("translatemenugamemain");
	ASSERT_NE(node, nullptr);
	EXPECT_STREQ(node->key.Text(), "translateMenuGameMain");
	EXPECT_STREQ(node->value.Text(), "Game menu");
	EXPECT_STREQ(Table().Translate("TRANSLATEmenuGAMEmain"), "Game menu");
	EXPECT_STREQ(Table().Translate("translateEmpty"), "");
	EXPECT_EQ(Table().Count(), 2);
}

TEST_F(TranslationTableTest, WrongHeadersLoadNothing)
{
	const CPairs pairs = {{"translateA", "A"}};
	struct SCase
	{
		const char* what;
		std::vector<u8> body;
		int result;
	} cases[] = {
		{"version 2", LanguageBody(pairs, 1, 2), 0},
		{"version 0", LanguageBody(pairs, 1, 0), 0},
		{"wrong magic", LanguageBody(pairs, 1, LanguageFileVersion, 0x004E414D), 0},
		{"empty stream", {}, 0},
		{"magic only", {0x4C, 0x41, 0x4E, 0x00}, 0},
		{"count 0", LanguageBody({}, 0), 1},
	};
	for (SCase& c : cases)
	{
		SCOPED_TRACE(c.what);
		// A new table for each case, so that a count of 0 speaks for this body alone. A count of 0
		// in the header is valid and answers 1; the faulty headers answer 0.
		CTranslationTable table;
		EXPECT_EQ(ReadBody(table, c.body), c.result);
		EXPECT_EQ(table.Count(), 0);
	}
}

// Guards the endless loop: a damaged count made the loader read empty pairs until the count was used up.
TEST_F(TranslationTableTest, CountLargerThanThePairsKeepsThePairsRead)
{
	// The end of the stream has to stop the loop here, and running out of pairs still counts as
	// success.
	const CPairs pairs = {{"translateA", "A"}, {"translateB", "B"}};
	EXPECT_EQ(ReadBody(Table(), LanguageBody(pairs, 0xFFFFFFFFu)), 1);
	EXPECT_EQ(Table().Count(), 2);
	EXPECT_STREQ(Table().Translate("translateB"), "B");

	// A last pair cut inside its text is not entered; the ones before it stay.
	CTranslationTable cut;
	// The text "Cut text" keeps its stored length of 8 but loses three bytes, so the read runs out
	// after five.
	std::vector<u8> body = LanguageBody({{"translateA", "A"}, {"translateC", "Cut text"}}, 5);
	for (int i = 0; i < 3; i++)
		body.pop_back();
	EXPECT_EQ(ReadBody(cut, body), 1);
	EXPECT_EQ(cut.Count(), 1);
	EXPECT_EQ(cut.Find("translateC"), nullptr);
	EXPECT_NE(cut.Find("translateA"), nullptr);
}

TEST_F(TranslationTableTest, MissingKeysBecomeTheirOwnTextOnce)
{
	ASSERT_EQ(ReadBody(Table(), LanguageBody({{"translateYes", "Yes"}})), 1);

	// The miss enters the key with itself as text, taking the count from 1 to 2. The next look-up,
	// in capitals, finds that entry and gives back the first spelling.
	EXPECT_STREQ(Table().Translate("translateNo"), "translateNo");
	EXPECT_EQ(Table().Count(), 2);
	EXPECT_STREQ(Table().Translate("TRANSLATENO"), "translateNo");
	EXPECT_EQ(Table().Count(), 2);

	CCountedString out;
	EXPECT_EQ(TranslateToString(out, "translateYes"), 1);
	EXPECT_STREQ(out.Text(), "Yes");
	// A hit shares the table's string instead of copying it.
	EXPECT_EQ(out.Block(), Table().Find("translateYes")->value.Block());

	// A miss answers 0 and hands out a string with a block of its own, although the key is entered
	// as well. That entry turns the same call into a hit the second time.
	EXPECT_EQ(TranslateToString(out, "translateMaybe"), 0);
	EXPECT_STREQ(out.Text(), "translateMaybe");
	EXPECT_NE(out.Block(), Table().Find("translateMaybe")->value.Block());
	EXPECT_EQ(TranslateToString(out, "translateMaybe"), 1);
	EXPECT_EQ(Table().Count(), 3);
}

TEST_F(TranslationTableTest, PlaceholdersAreFilledInAnyOrder)
{
	ASSERT_EQ(ReadBody(Table(), LanguageBody({{"translateBeat", "<%1> beat <%0> by <%2> points, <%01>!"},
											  {"translateThird", "third: <%2>; <5 and <%x stay"}})),
			  1);
	// Makes the formatter look its keys up in the table filled above.
	SetTranslationCallback(&TranslateToString);

	struct SCase
	{
		const char* key;
		const char* first;
		const char* second;
		const char* expected;
	} cases[] = {
		{"translateBeat", "Ann", "Bob", "Bob beat Ann by <null> points, Bob!"},
		{"translateThird", "a", "b", "third: <null>; <5 and <%x stay"},
		{"translateMissing<%0>", "15", nullptr, "translateMissing15"},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.key);
		CCountedString text;
		// Arguments are numbered from 0 and end at the first null. With two of them <%2> has no
		// argument and becomes "<null>", while <%01> reads as 1. The missing key serves as its own
		// text, and its placeholder is filled too.
		FormatTranslatedText(text, c.key, c.first, c.second, nullptr);
		EXPECT_STREQ(text.Text(), c.expected);
	}
	CCountedString full;
	FormatTranslatedText(full, "translateBeat", "Ann", "Bob", "15", nullptr);
	EXPECT_STREQ(full.Text(), "Bob beat Ann by 15 points, Bob!");
}

TEST_F(TranslationTableTest, SessionBucketsKeepTheEntries)
{
	EXPECT_EQ(Table().BucketCount(), CTranslationTable::eInitialBuckets);
	ASSERT_EQ(ReadBody(Table(), LanguageBody({{"translateA", "A"}, {"translateB", "B"}})), 1);
	// The table is already filled when the bucket count changes. An entry lost on the way would
	// make Translate answer the key and enter it again, which the text and the count would both
	// show.
	Table().SetBucketCount(CTranslationTable::eSessionBuckets);
	EXPECT_EQ(Table().BucketCount(), CTranslationTable::eSessionBuckets);
	EXPECT_STREQ(Table().Translate("translateA"), "A");
	EXPECT_EQ(Table().Count(), 2);
}

TEST_F(TranslationTableTest, DestroyingTheTableRestoresTheInitialCallback)
{
	SetTranslationCallback(&TranslateToString);
	// TearDown destroys the table once more, so destroying has to work with no table there.
	DestroyTranslationTable();
	EXPECT_NE(GetTranslationCallback(), &TranslateToString);
	CCountedString text;
	FormatTranslatedText(text, "translateAnything", nullptr);
	EXPECT_STREQ(text.Text(), "translateAnything");
	EXPECT_STREQ(Translate("translateAnything"), "translateAnything");
}

// Adds the global table to the file system fixture. Each test builds the file system itself, after
// writing the files it wants found.
class LanguageFileTest : public CFileSystemFixture
{
protected:
	void SetUp() override { CreateTranslationTable(); }
	void TearDown() override
	{
		DestroyTranslationTable();
		SetTranslationCallback(nullptr);
		CFileSystemFixture::TearDown();
	}
};

TEST_F(LanguageFileTest, LoadsThroughTheFileSystemAndInstallsTheCallback)
{
	CArchiveWriter archive;
	SMemberOptions options;
	options.compressed = true;
	const std::vector<u8> body = LanguageBody({{"translateHello", "Hello, <%0>!"}});
	archive.AddMember(LanguageFileName, body, options);
	WriteArchive("WDFiles\\Language.wd", archive);
	BuildDefault();

	EXPECT_EQ(LoadLanguageFile(), 1);
	EXPECT_EQ(GetTranslationCallback(), &TranslateToString);
	CCountedString text;
	FormatTranslatedText(text, "TRANSLATEHELLO", "world", nullptr);
	EXPECT_STREQ(text.Text(), "Hello, world!");
}

TEST_F(LanguageFileTest, MissingOrWrongFilesLeaveKeysShowingAsThemselves)
{
	BuildDefault();
	EXPECT_EQ(LoadLanguageFile(), 0);
	EXPECT_EQ(GetTranslationCallback(), &TranslateToString);
	EXPECT_STREQ(Translate("translateHello"), "translateHello");

	const std::vector<u8> version2 = LanguageBody({{"translateHello", "Hi"}}, 1, 2);
	WriteLoose(LanguageFileName, {}, std::string(version2.begin(), version2.end()));
	Build(DefaultDataPath(), DataRoot() + "/");
	// The Translate call above entered its key in the old table. Starting from an empty one lets
	// the count of 0 show that the version 2 file added nothing.
	CreateTranslationTable();
	EXPECT_EQ(LoadLanguageFile(), 0);
	EXPECT_EQ(GetTranslationTable()->Count(), 0);
}

/** @p text without its comments (string and character literals are kept whole). */
std::string StripComments(const std::string& text)
{
	std::string out;
	for (size_t i = 0; i < text.size();)
	{
		if (text.compare(i, 2, "//") == 0)
		{
			// Stops on the line break and not behind it, so the break is copied and the lines stay
			// apart.
			i = text.find('\n', i);
			i = i == std::string::npos ? text.size() : i;
		}
		else if (text.compare(i, 2, "/*") == 0)
		{
			i = text.find("*/", i + 2);
			i = i == std::string::npos ? text.size() : i + 2;
		}
		else if (text[i] == '"' || text[i] == '\'')
		{
			// Literals are copied whole, so that a "//" inside a string does not start a comment.
			// A backslash skips the character after it, so an escaped quote does not end the
			// literal.
			size_t j = i + 1;
			while (j < text.size() && text[j] != text[i])
				j += text[j] == '\\' ? 2 : 1;
			out.append(text, i, j + 1 - i);
			i = j + 1;
		}
		else
			out += text[i++];
	}
	return out;
}

/** Adds every quoted text of @p content that is a translation key: "translate", a capital, then letters and digits. */
void AddQuotedKeys(const std::string& content, std::set<std::string>& keys)
{
	// The opening quote is part of the prefix, so `at` stands on the quote and the key starts at
	// at + 1.
	const std::string prefix = "\"translate";
	for (size_t at = content.find(prefix); at != std::string::npos; at = content.find(prefix, at + 1))
	{
		size_t end = at + prefix.size();
		if (end >= content.size() || content[end] < 'A' || content[end] > 'Z')
			continue;
		// isalnum is undefined for negative values, which a plain char can hold; hence the cast.
		while (end < content.size() && (std::isalnum(static_cast<unsigned char>(content[end])) || content[end] == '_'))
			end++;
		// The run must end at the closing quote: "translateMissing<%0>" stops at "<" and is not
		// taken.
		if (end < content.size() && content[end] == '"')
			keys.insert(content.substr(at + 1, end - at - 1));
	}
}

/** Every quoted translation key in the program's sources and resources, comments left out. */
std::set<std::string> KeysUsedByTheCode()
{
	std::set<std::string> keys;
	const std::filesystem::path root(ORVALE_SOURCE_DIR);
	for (const char* folder : {"src", "resources"})
	{
		// The directory iterator throws on a folder that does not exist.
		if (!std::filesystem::exists(root / folder))
			continue;
		for (const auto& item : std::filesystem::recursive_directory_iterator(root / folder))
		{
			const std::string extension = item.path().extension().string();
			if (!item.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".rc"))
				continue;
			std::ifstream in(item.path());
			std::stringstream text;
			text << in.rdbuf();
			const std::string content = StripComments(text.str());
			AddQuotedKeys(content, keys);
		}
	}
	return keys;
}

// Fails when the code looks up a key that the sample language file has no text for.
TEST_F(LanguageFileTest, SampleLanguageFileHoldsEveryKeyTheCodeUses)
{
	// A fatal failure inside a helper returns from the helper only; this macro ends the test as
	// well.
	ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
	StartFileSystem();
	ASSERT_EQ(LoadLanguageFile(), 1);
	// Taken before any look-up, since each miss below adds an entry.
	const i32 loaded = GetTranslationTable()->Count();

	const std::set<std::string> keys = KeysUsedByTheCode();
	// A scan that found nothing would let the loop below pass without checking a key.
	ASSERT_FALSE(keys.empty());
	EXPECT_TRUE(keys.count("translateUnknownCommand"));
	i32 stems = 0;
	for (const std::string& key : keys)
	{
		CCountedString text;
		if (TranslateToString(text, key.c_str()) == 1)
		{
			continue;
		}
		// A stem that the code completes with "Long" or "Short" by the page's shape needs both forms (the failed
		// look-up of the stem itself leaves an entry behind).
		++stems;
		EXPECT_TRUE(TranslateToString(text, (key + "Long").c_str()) == 1 &&
					TranslateToString(text, (key + "Short").c_str()) == 1)
			<< key << " has no text in " << LanguageFileName;
	}
	// Each stem added one entry by its own miss, and its two completed forms were hits that add
	// none. With 3 stems the table has grown by exactly 3.
	EXPECT_EQ(GetTranslationTable()->Count(), loaded + stems);
}
} // namespace
