// The credits: the grammar of credits.txt, read from memory; and the screen over the whole sample data set with the
// data set's own clip as its video, opened through the front end's screen 0x99: the visible slice of the text
// scrolling two pixels a frame and a line at a time, starting over at its end, and the music left as the player had
// it. The sides' films of the data set open as the film screens open them.

#include "frontend/Credits.h"

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "controller/MusicController.h"
#include "dialogs/SampleDialogsFixture.h"
#include "frontend/MissionChoice.h"
#include "gui/WindowManager.h"
#include "gui/controls/VideoControl.h"
#include "sound/VideoStream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace
{
/** ParseCredits over @p file in memory: the text it added, or "FAIL" when it answered 0. */
std::string ParseText(const std::string& file)
{
	u32 length = static_cast<u32>(file.size());
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	std::memcpy(buffer, file.data(), file.size());
	std::string result;
	{
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		CCountedString text("before:");
		result = ParseCredits(stream, text) ? std::string(text.Text()) : std::string("FAIL");
		if (result != "FAIL")
		{
			EXPECT_EQ(result.rfind("before:", 0), 0u) << "the credits are appended";
			result.erase(0, 7);
		}
	}
	FreeMemory(buffer);
	return result;
}

TEST(CreditsFile, GroupsBecomeTitleAndEntryLinesInTheirColours)
{
	struct Case
	{
		const char* what;
		const char* file;
		const char* text;
	};
	const Case cases[] = {
		{"four lines", "group A\n{\nx\n}\n", "<*>A\n<d0d0d0d0>x\n\n"},
		{"capitals", "GROUP A\n{\nx\n}\nGroup B\n{\ny\n}\n", "<*>A\n<d0d0d0d0>x\n\n<*>B\n<d0d0d0d0>y\n\n"},
		{"carriage returns", "group A\r\n{\r\nx\r\n}\r\n", "<*>A\n<d0d0d0d0>x\n\n"},
		{"comments, blank lines, indents", "group A\n{\n// a comment\n\n   \t x y\n}\n", "<*>A\n<d0d0d0d0>x y\n\n"},
		{"no closing brace at the end", "group A\n{\nx\n", "<*>A\n<d0d0d0d0>x\n\n"},
		{"a group without entries", "group A\ngroup B\n{\ny\n}\n", "<*>A\n\n<*>B\n<d0d0d0d0>y\n\n"},
		{"lines outside groups", "intro\ngroup A\n{\nx\n}\nstray\n{\nz\n}\ngroup B\n{\ny\n}\n",
		 "<*>A\n<d0d0d0d0>x\n\n<*>B\n<d0d0d0d0>y\n\n"},
		{"a brace line ending in a blank", "group A\n{ \nx\n}\n", "FAIL"},
		{"a group line at the end", "group A\n{\nx\n}\ngroup B\n", "FAIL"},
		{"a group followed by another line", "group A\nx\n{\ny\n}\n", "FAIL"},
		{"a brace at the end", "group A\n{\n", "FAIL"},
		{"no group", "just text\n", "FAIL"},
		{"empty", "", "FAIL"},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(ParseText(c.file), c.text) << c.what;
	}
}

TEST(CreditsFile, LinesLongerThanTheBufferAreReadInPieces)
{
	const std::string longEntry(CreditsLineMax + 40, 'n');
	const std::string text = ParseText("group A\n{\n" + longEntry + "\n}\n");
	EXPECT_EQ(text,
			  "<*>A\n<d0d0d0d0>" + std::string(CreditsLineMax, 'n') + "\n<d0d0d0d0>" + std::string(40, 'n') + "\n\n");
}

class CreditsScreenTest : public CSampleDialogsFixture
{
protected:
	void SetUp() override
	{
		RegisterVideoControl();
		CSampleDialogsFixture::SetUp();
		InstallMissionChoiceScreens();
		savedMusic = MusicEnabled;
	}
	void TearDown() override
	{
		MusicEnabled = savedMusic;
		if (CreditsScreen.dialog)
		{
			CreditsScreen.dialog->Release();
		}
		if (CreditsScreen.background)
		{
			CreditsScreen.background->Release();
		}
		CreditsScreen = SCreditsScreen{};
		CSampleDialogsFixture::TearDown();
	}
	void AddData(CDataSet&) override
	{
		// The sample data set has the credits' video; without it the credits end at once.
		if (!withVideo)
		{
			ASSERT_TRUE(std::filesystem::remove(DataFile("Video\\credits.wd1")));
		}
	}

	/** Shows screen 0x99 as the main menu's credits button does. */
	static void OpenCredits()
	{
		ShowFrontEndScreenLater(0x99);
		HandlePendingFrontEndClose();
	}

	static std::string Shown()
	{
		CControl* control = CreditsScreen.dialog ? CreditsScreen.dialog->GetControl(CreditsTextId) : nullptr;
		return control ? control->GetWindowText() : "";
	}

	static i32 TextTop()
	{
		CControl* control = CreditsScreen.dialog ? CreditsScreen.dialog->GetControl(CreditsTextId) : nullptr;
		return control ? control->rect.top : -1;
	}

	bool withVideo = true;
	i32 savedMusic = 0;
};

TEST_F(CreditsScreenTest, TheTextScrollsUpALineAtATimeAndStartsOverAfterItsEnd)
{
	OpenCredits();
	ASSERT_NE(CreditsScreen.dialog, nullptr);
	ASSERT_NE(CreditsScreen.clickDialog, nullptr);
	EXPECT_EQ(CreditsScreen.running, 1) << "a dialog that does not slide has opened at once";
	EXPECT_EQ(CreditsScreen.background, Interface.frontEndScreen) << "the credits lie over the front end's picture";
	const std::string shown = Shown();
	const i32 lines = static_cast<i32>(std::count(shown.begin(), shown.end(), '\n'));
	// The slice: N empty lead-in lines and the first title.
	EXPECT_EQ(shown, std::string(static_cast<size_t>(lines - 1), '\n') + "<*>Programming\n");
	const i32 n = lines - 1;
	EXPECT_EQ(n, (CreditsScreen.clientHeight - 12) / CreditsScreen.lineHeight + 1);
	const i32 home = TextTop();
	RunFrames(1);
	EXPECT_EQ(TextTop(), home - 2);
	// After a line height the slice moves one line on and the control is back at home.
	const i32 framesPerLine = CreditsScreen.lineHeight / 2 + 1;
	RunFrames(framesPerLine - 1);
	EXPECT_EQ(TextTop(), home);
	EXPECT_EQ(Shown(), std::string(static_cast<size_t>(n - 1), '\n') + "<*>Programming\n<d0d0d0d0>The engine team\n");
	// The whole text passes (lead-in, nine credit lines, lead-out) and the first slice comes again.
	bool startedOver = false;
	for (i32 line = 0; line < 2 * n + 20 && !startedOver; ++line)
	{
		RunFrames(framesPerLine);
		startedOver = CreditsScreen.start == 0;
	}
	ASSERT_TRUE(startedOver);
	// From the start again: the lead-in lines, then the first title comes in from below.
	EXPECT_EQ(Shown().find("<d0d0d0d0>"), std::string::npos);
	bool titleBack = false;
	for (i32 line = 0; line < 3 && !titleBack; ++line)
	{
		RunFrames(framesPerLine);
		titleBack = Shown().find("<*>Programming") != std::string::npos;
	}
	EXPECT_TRUE(titleBack);
}

TEST_F(CreditsScreenTest, EscapeOrAClickBringsTheMenuBackWithTheMusicAsItWas)
{
	struct Case
	{
		bool click;
		i32 musicBefore;
	};
	for (const Case c : {Case{false, 1}, Case{true, 1}, Case{false, 0}, Case{true, 0}})
	{
		MusicEnabled = c.musicBefore;
		OpenCredits();
		ASSERT_NE(CreditsScreen.clickDialog, nullptr);
		EXPECT_EQ(MusicEnabled, 0) << "the credits play without music";
		auto* video = dynamic_cast<CVideoControl*>(CreditsScreen.dialog->GetControl(CreditsVideoId));
		ASSERT_NE(video, nullptr);
		EXPECT_NE(video->stream.media, nullptr) << "the sample data set's video plays";
		EXPECT_EQ(video->stream.pictureWidth, 96);
		EXPECT_NE(video->state & VideoLooping, 0u);
		CDialog* click = CreditsScreen.clickDialog;
		if (c.click)
		{
			const CRect r = click->rect;
			(void)click->OnLButtonUp((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0);
		}
		else
		{
			(void)click->OnKeyDown(1, 0);
		}
		EXPECT_EQ(CreditsScreen.dialog, nullptr);
		EXPECT_EQ(CreditsScreen.clickDialog, nullptr);
		EXPECT_EQ(CreditsScreen.background, nullptr);
		EXPECT_EQ(CreditsScreen.running, 0);
		EXPECT_EQ(CreditsScreen.text.Length(), 0);
		EXPECT_EQ(MusicEnabled, c.musicBefore) << "closing the credits leaves the music as the player had it";
		EXPECT_EQ(Interface.pendingCloseResult, 0) << "the main menu comes back";
		HandlePendingFrontEndClose();
	}
}

// A change of screen size builds the front end anew: the window manager lets go of every window without a close
// message, and the credits open again. The first credits' dialog, counted by the credits, was kept with its video and
// the fonts its text was drawn with, and the music stayed off.
TEST_F(CreditsScreenTest, CreditsOpenedAgainAfterTheWindowsWereTakenAwayFreeTheFirst)
{
	MusicEnabled = 1;
	OpenCredits();
	CDialog* first = CreditsScreen.dialog;
	ASSERT_NE(first, nullptr);
	first->AddRef();
	RemoveAllTopLevelWindows();
	OpenCredits();
	ASSERT_NE(CreditsScreen.dialog, nullptr);
	EXPECT_NE(CreditsScreen.dialog, first);
	EXPECT_EQ(first->Release(), 0) << "the credits still count the dialog the window manager took away";
	CDialog* click = CreditsScreen.clickDialog;
	ASSERT_NE(click, nullptr);
	(void)click->OnKeyDown(1, 0);
	EXPECT_EQ(MusicEnabled, 1) << "the music comes back as the player had it";
	HandlePendingFrontEndClose();
}

class CreditsWithoutVideoTest : public CreditsScreenTest
{
protected:
	void SetUp() override
	{
		withVideo = false;
		CreditsScreenTest::SetUp();
	}
};

TEST_F(CreditsWithoutVideoTest, TheMainMenuComesBackAtOnce)
{
	MusicEnabled = 1;
	OpenCredits();
	EXPECT_EQ(CreditsScreen.dialog, nullptr);
	EXPECT_EQ(CreditsScreen.clickDialog, nullptr);
	EXPECT_EQ(MusicEnabled, 1);
	EXPECT_EQ(Interface.pendingCloseResult, 0);
}
TEST_F(CreditsScreenTest, TheSidesFilmsOfTheSampleDataOpen)
{
	for (const char* name : {"VideoRIR", "VideoED", "VideoLC", "credits"})
	{
		SCOPED_TRACE(name);
		CCountedString path;
		ASSERT_FALSE(GetVideoDiskPath(path, name).IsEmpty());
		CVideoStream stream;
		ASSERT_EQ(OpenVideoStream(&stream, path.Text()), 1);
		EXPECT_EQ(stream.pictureWidth, 96);
		EXPECT_EQ(stream.pictureHeight, 64);
		EXPECT_GT(stream.duration, 0);
		EXPECT_EQ(stream.sound, nullptr) << "the sample films have no sound";
	}
}
} // namespace
