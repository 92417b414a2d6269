// Subtitles: blocks of the subtitles file read for one video (a table of files, good and damaged), the file found
// through the data files, and the lines of a subtitle laid out over the picture.
#include "sound/Subtitles.h"

#include "base/FileSystemFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

namespace
{
/** Reads @p text as the subtitles file for @p name; answers ReadSubtitles' result. */
i32 ReadSubtitleText(const std::string& text, const char* name)
{
	u32 length = static_cast<u32>(text.size());
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	std::memcpy(buffer, text.data(), text.size());
	i32 result = 0;
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		result = ReadSubtitles(stream, name);
	}
	FreeMemory(buffer);
	return result;
}

/** "text@time@PosY" for each entry of the table, joined with "|". */
std::string TableText()
{
	std::string out;
	char number[64];
	for (const SubtitleEntry& entry : SubtitleTable)
	{
		std::snprintf(number, sizeof(number), "@%g@%g", static_cast<double>(entry.time),
					  static_cast<double>(entry.PosY));
		out += (out.empty() ? "" : "|") + std::string(entry.text.Text()) + number;
	}
	return out;
}

/** Eight pixels a character. */
i32 MeasureEight(const std::string& text)
{
	return static_cast<i32>(text.size()) * 8;
}
} // namespace

TEST(SubtitlesTest, BlocksAreReadForTheirVideoOnly)
{
	const std::string other = "cutscene Other\n{\ntext 0.2 \"not ours\"\n}\n";
	struct Row
	{
		const char* what;
		std::string file;
		i32 result;
		const char* table;
	};
	const Row rows[] = {
		{"one line at half", "cutscene Intro\n{\ntext 0.5 \"Hello\"\n}\n", 1, "Hello@0.5@0.95"},
		{"PosY moves the lines after it; the next block starts again at 0.95",
		 "cutscene Intro\n{\ntext 0.1 \"low\"\nPosY 0.1\ntext 0.2 \"high\"\ntext 0.3 \"still high\"\n}\n"
		 "cutscene Intro2\n{\ntext 0.1 \"x\"\n}\n",
		 1, "low@0.1@0.95|high@0.2@0.1|still high@0.3@0.1"},
		{"other blocks skipped, keywords in any case, CR LF, blanks, tabs and comments",
		 other + "\t CUTSCENE Intro\r\n  {\r\n// a remark\r\n\r\n\tTEXT 0.25 \"a \"quoted\" word\"\r\nposy 0.5\r\n"
				 "Text 0.75 \"late\"\r\n}\r\n",
		 1, "a \"quoted\" word@0.25@0.95|late@0.75@0.5"},
		{"a line with fewer than two quotes gives an empty subtitle", "cutscene Intro\n{\ntext 0.4 \"open\n}\n", 1,
		 "@0.4@0.95"},
		{"an empty block", "cutscene Intro\n{\n}\n", 1, ""},
		{"a name in another letter case is another video", "cutscene intro\n{\ntext 0.5 \"x\"\n}\n", 0, ""},
		{"a longer name is another video", "cutscene Intro2\n{\ntext 0.5 \"x\"\n}\n", 0, ""},
		{"no block", other, 0, ""},
		{"a time that does not scan ends the block", "cutscene Intro\n{\ntext 0.1 \"a\"\ntext soon \"b\"\n}\n", 0, ""},
		{"a time that is no number", "cutscene Intro\n{\ntext nan \"a\"\n}\n", 0, ""},
		{"a PosY that does not scan", "cutscene Intro\n{\nPosY top\ntext 0.1 \"a\"\n}\n", 0, ""},
		{"an unknown line", "cutscene Intro\n{\ntext 0.1 \"a\"\nshow 0.2 \"b\"\n}\n", 0, ""},
		{"no opening brace", "cutscene Intro\ntext 0.1 \"a\"\n}\n", 0, ""},
		{"the file ends after the brace", "cutscene Intro\n{\n", 0, ""},
		{"the file ends inside the block", "cutscene Intro\n{\ntext 0.1 \"a\"\n", 0, ""},
		{"a keyword without its separator", "cutscene Intro\n{\ntext\n}\n", 0, ""},
		{"binary noise", std::string("\x00\xff\x01cutscene\x7f{\n\x1b}", 15), 0, ""},
		{"an empty file", "", 0, ""},
	};
	for (const Row& row : rows)
	{
		SubtitleTable.push_back(SubtitleEntry{});
		EXPECT_EQ(ReadSubtitleText(row.file, "Intro"), row.result) << row.what;
		EXPECT_EQ(TableText(), row.table) << row.what;
	}
}

TEST(SubtitlesTest, LongLinesAreCutAndCountedAsTheyAreRead)
{
	// A line of 600 characters is read as 511 and then the rest: the rest is no line of the grammar.
	const std::string longText = "cutscene Intro\n{\ntext 0.5 \"" + std::string(600, 'w') + "\"\n}\n";
	const i32 before = SubtitleLinesRead;
	EXPECT_EQ(ReadSubtitleText(longText, "Intro"), 0);
	EXPECT_EQ(SubtitleLinesRead - before, 4) << "cutscene, brace, the cut line and its rest";
	// Just within the limit it reads whole.
	const std::string fitting = "cutscene Intro\n{\ntext 0.5 \"" + std::string(500, 'w') + "\"\n}\n";
	EXPECT_EQ(ReadSubtitleText(fitting, "Intro"), 1);
	ASSERT_EQ(SubtitleTable.size(), 1u);
	EXPECT_EQ(std::strlen(SubtitleTable[0].text.Text()), 500u);
}

class SubtitlesFileTest : public CFileSystemFixture
{
};

TEST_F(SubtitlesFileTest, TheFileIsFoundThroughTheDataFiles)
{
	std::filesystem::create_directories(DataRoot() + "/Language");
	const std::string text = "cutscene Intro\n{\ntext 0.5 \"Hello\"\n}\n";
	folder.Write("data/Language/subtitles.txt", std::vector<u8>(text.begin(), text.end()));
	BuildDefault();
	EXPECT_EQ(LoadSubtitles("Intro"), 1);
	EXPECT_EQ(TableText(), "Hello@0.5@0.95");
	EXPECT_EQ(LoadSubtitles("Outro"), 0);
	EXPECT_TRUE(SubtitleTable.empty());
	EXPECT_EQ(LoadSubtitles(nullptr), 0);
	ASSERT_EQ(DeleteDataFile(SubtitlesFileName), 1);
	EXPECT_EQ(LoadSubtitles("Intro"), 0) << "no file: no subtitles";
}

// Every video of the sample data set has its block in the data set's subtitles file (before, the file was missing
// and no video showed a subtitle).
TEST_F(SubtitlesFileTest, EveryVideoOfTheSampleDataHasItsSubtitles)
{
	ASSERT_NO_FATAL_FAILURE(WriteSampleDataSet());
	StartFileSystem();
	i32 videos = 0;
	for (const auto& item : std::filesystem::directory_iterator(DataRoot() + "/Video"))
	{
		const std::string name = item.path().stem().string();
		EXPECT_EQ(LoadSubtitles(name.c_str()), 1) << name;
		EXPECT_FALSE(SubtitleTable.empty()) << name;
		++videos;
	}
	EXPECT_EQ(videos, 4);
}

TEST(SubtitlesTest, LinesAreCutAtBlanksAndKeptInsideThePicture)
{
	struct Row
	{
		const char* what;
		const char* text;
		float posY;
		i32 width;
		std::vector<std::string> lines;
		i32 top;
	};
	// The area is at y 100, 192 high; lines are 12 high; a character is 8 wide.
	const Row rows[] = {
		{"one short line at 95 %, moved up to end at the bottom", "Hello there", 0.95f, 256, {"Hello there"}, 280},
		{"near the top", "Hello", 0.1f, 256, {"Hello"}, 119},
		{"a PosY past the picture ends at its bottom", "Hello", 17066.7f, 256, {"Hello"}, 280},
		{"a PosY above it begins at its top", "Hello", -3.0f, 256, {"Hello"}, 100},
		// 44 characters, 352 wide in 256: two lines planned of 22 characters, each cut at the next blank.
		{"twice as wide: two lines at blanks",
		 "the quick brown fox jumps over the lazy dogs",
		 0.5f,
		 256,
		 {"the quick brown fox jumps", "over the lazy dogs"},
		 196},
		// The piece up to the next blank is too wide: cut at the blank before instead; the rest takes one more line.
		{"too wide: back to the blank before",
		 "aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbb cc",
		 0.0f,
		 256,
		 {"aaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cc"},
		 100},
		{"one word wider than the picture stays whole",
		 "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww",
		 0.0f,
		 256,
		 {"wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
		 100},
		{"empty", "", 0.5f, 256, {}, 196},
		{"no area width: one line", "a b c", 0.5f, 0, {"a b c"}, 196},
	};
	for (const Row& row : rows)
	{
		SubtitleEntry entry;
		entry.text = row.text;
		entry.PosY = row.posY;
		const CSubtitleLayout layout = LayoutSubtitle(entry, 100, row.width, 192, 12, MeasureEight);
		EXPECT_EQ(layout.lines, row.lines) << row.what;
		EXPECT_EQ(layout.top, row.top) << row.what;
		EXPECT_EQ(layout.lineHeight, 12);
	}
	// A text of 200 blanks-separated words in a narrow area gets at most the ten lines the dialog has.
	std::string many;
	for (i32 i = 0; i < 200; ++i)
		many += "ab ";
	SubtitleEntry entry;
	entry.text = many.c_str();
	entry.PosY = 0.0f;
	const CSubtitleLayout layout = LayoutSubtitle(entry, 0, 40, 192, 12, MeasureEight);
	EXPECT_EQ(static_cast<i32>(layout.lines.size()), SubtitleLineLimit);
	EXPECT_NE(VideoPositionControl, SubtitleFirstControl + 8) << "the position display has an id of its own";
	EXPECT_GE(VideoPositionControl, SubtitleFirstControl + SubtitleLineLimit);
}
