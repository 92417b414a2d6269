#include "engine/overlay/TextOverlay.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace
{
class TextOverlayTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		DisplayClear();
		OverlayCursor = 0;
	}

	/** The characters of @p row up to its first empty cell. */
	static std::string OverlayRow(i32 row)
	{
		const char* start = reinterpret_cast<const char*>(OverlayText + row * OverlayColumns);
		return std::string(start, strnlen(start, OverlayColumns));
	}
};
} // namespace

TEST_F(TextOverlayTest, PrintfAppendsLinesAndTabs)
{
	DisplayPrintf("ab\ncd%d", 7);
	EXPECT_EQ(OverlayRow(0), "ab");
	EXPECT_EQ(OverlayRow(1), "cd7");
	EXPECT_EQ(OverlayCursor, 83);
	// A tab at column 77 moves to column 80, the start of the next row.
	OverlayCursor = 2 * 80 + 77;
	DisplayPrintf("\tX");
	EXPECT_EQ(OverlayText[3 * 80], 'X');
	EXPECT_EQ(OverlayCursor, 3 * 80 + 1);
}

TEST_F(TextOverlayTest, LineFeedOnTheLastRowScrollsUp)
{
	DisplayPrintAt(0, 1, "second");
	DisplayPrintAt(0, 29, "last");
	OverlayCursor = 29 * 80 + 4;
	DisplayPrintf("\n");
	EXPECT_EQ(OverlayCursor, 29 * 80);
	EXPECT_EQ(OverlayRow(0), "second");
	EXPECT_EQ(OverlayRow(28), "last");
	EXPECT_EQ(OverlayRow(29), "last") << "the last row keeps its characters until overwritten";
}

TEST_F(TextOverlayTest, ClearKeepsTheCursor)
{
	DisplayPrintf("hello");
	EXPECT_EQ(DisplayClear(), 0);
	EXPECT_EQ(OverlayRow(0), "");
	DisplayPrintf("!");
	EXPECT_EQ(OverlayText[5], '!');
}

TEST_F(TextOverlayTest, PrintAtIsBoundedByTheScreenAndTheFormatBuffer)
{
	// Only the characters before the last cell are stored.
	DisplayPrintAt(76, 29, "abcdef");
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(OverlayText + 2396), 3), "abc");
	EXPECT_EQ(OverlayText[2399], 0);
	// Positions off the screen write nothing, wherever the arithmetic would land.
	const struct
	{
		i32 column;
		i32 row;
	} outside[] = {{0, 30}, {2399, 0}, {-1, 0}, {5, -1}, {-100, 2}, {0x7FFFFFFF, 0}, {0, 0x7FFFFFFF}};
	for (const auto& k : outside)
	{
		DisplayPrintAt(k.column, k.row, "zz");
	}
	// A text longer than the 256-character buffer is cut at 256, with no read past it.
	const std::string longText(600, 'q');
	DisplayPrintAt(0, 0, "%s", longText.c_str());
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(OverlayText), 257), std::string(256, 'q') + '\0');
	for (i32 i = 257; i < 2399; ++i)
	{
		ASSERT_TRUE(OverlayText[i] == 0 || (i >= 29 * 80 + 76 && i < 29 * 80 + 79)) << "cell " << i;
	}
}

TEST_F(TextOverlayTest, PrintfWithTheCursorOffTheScreenStaysInside)
{
	OverlayCursor = 5000;
	DisplayPrintf("x");
	EXPECT_EQ(OverlayText[29 * 80], 'x');
	OverlayCursor = -7;
	DisplayPrintf("y");
	EXPECT_EQ(OverlayText[0], 'y');
}
