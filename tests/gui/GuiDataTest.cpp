// The GUI data file: the builder's writer against the reader, damaged files refused, and a load that fails keeping
// the GUI that was there.

#include "databuilder/GuiData.h"

#include "GuiTestWindows.h"
#include "base/FileSystemFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "databuilder/DataSet.h"
#include "databuilder/TextureSamples.h"
#include "engine/texture/Texture.h"
#include "gui/WindowManager.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace
{
/** Reads @p bytes as a GUI data body; the answer of ReadGuiData. A guard byte after the body must stay unread. */
i32 ReadGuiBytes(const std::vector<u8>& bytes, CGuiData& data, bool* guardRead = nullptr)
{
	// One byte more than the body makes room for the guard, and it keeps the allocation from being
	// zero-sized for an empty body.
	u32 length = static_cast<u32>(bytes.size()) + 1;
	u8* buffer = static_cast<u8*>(AllocZeroed(length));
	// An empty vector may hand out a null data pointer, which memcpy must not be given even for
	// zero bytes.
	if (!bytes.empty())
	{
		std::memcpy(buffer, bytes.data(), bytes.size());
	}
	buffer[bytes.size()] = 0xA5;
	i32 result = 0;
	{
		// The stream lives in a scope of its own, so it is destroyed before the buffer it reads
		// from is freed.
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		result = ReadGuiData(stream, data);
		if (guardRead)
		{
			// A reader that stopped exactly at the end of the body leaves 0xA5 as the next byte.
			// Anything else, including the initial 0 left by a read that got nothing, counts as
			// the guard having been consumed.
			u8 guard = 0;
			stream.ReadByte(guard);
			*guardRead = guard != 0xA5;
		}
	}
	FreeMemory(buffer);
	return result;
}

TEST(GuiDataReader, SampleRoundTripsThroughTheBuildersWriter)
{
	const SGuiDataFile sample = SampleGuiData();
	CGuiData data;
	// Starts as true so that the check below can pass only if the helper has set it.
	bool guardRead = true;
	ASSERT_EQ(ReadGuiBytes(EncodeGuiDataFile(sample), data, &guardRead), 1);
	EXPECT_FALSE(guardRead) << "the reader stops at the end marker";
	EXPECT_EQ(data.designWidth, 640);
	EXPECT_EQ(data.textures.Count(), 1);
	ASSERT_EQ(data.fonts.Count(), 3);
	EXPECT_STREQ(data.fonts[1].face.Text(), "DejaVu Sans");
	EXPECT_EQ(data.fonts[1].weight, 700);
	EXPECT_EQ(data.fonts[0].shadowX, 1);
	for (const SGuiTable& table : sample.tables)
	{
		ASSERT_LT(table.number, data.tables.Count());
		const CLookTable* read = data.tables[table.number];
		ASSERT_NE(read, nullptr) << int(table.number);
		EXPECT_EQ(read->EntryCount(), static_cast<i32>(table.entries.size()));
		for (const SGuiEntry& entry : table.entries)
		{
			const CLookEntry* readEntry = read->Find(entry.id);
			ASSERT_NE(readEntry, nullptr);
			EXPECT_EQ(readEntry->parts[eLookRightEdge].right, entry.parts[eLookRightEdge].right);
			// A property block that is not empty is one word longer in memory than in the file
			// description, so 3 words come back as 4; an empty block stays at 0.
			EXPECT_EQ(readEntry->properties.Count(),
					  entry.properties.empty() ? 0 : static_cast<i32>(entry.properties.size()) + 1);
		}
	}
	// Table numbers the toolkit names by default, and a gap left null.
	for (i32 number : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 15, 17, 19, 20, 21, 47, 54})
	{
		EXPECT_NE(data.tables[number], nullptr) << number;
	}
	EXPECT_EQ(data.tables[9], nullptr);
	// The dialog look's slide table and text colour.
	const u32* slide = data.tables[0]->GetProperty(0, LookSlideSteps);
	ASSERT_NE(slide, nullptr);
	EXPECT_EQ(slide[0], 4u);
	EXPECT_EQ(slide[5], 100u);
	EXPECT_EQ(data.tables[0]->GetProperty(0, LookSelection), nullptr) << "tag 1 between records 0 and 3";
	EXPECT_EQ(data.tables[2]->GetProperty(5, LookTextColour), nullptr) << "no entry of that id";
}

// Every animated button of the sample GUI files (look table 20) lights its models with a light of its own, read back
// as the button reads it (tagged record 4: ambient, light colour, direction): without one a preview took the world's
// light of the hour and was nearly black at night.
TEST(GuiDataReader, SampleAnimatedButtonsCarryTheirOwnLight)
{
	constexpr i32 AnimatedButtons = 20;
	constexpr i32 LightRecord = 4;
	for (const SGuiDataFile& sample : {SampleGuiData(), SampleInterfaceGuiData(), SampleFrontEndGuiData()})
	{
		CGuiData data;
		bool guardRead = true;
		ASSERT_EQ(ReadGuiBytes(EncodeGuiDataFile(sample), data, &guardRead), 1);
		const CLookTable* buttons = data.tables[AnimatedButtons];
		ASSERT_NE(buttons, nullptr);
		ASSERT_GT(buttons->EntryCount(), 0);
		for (const SGuiTable& table : sample.tables)
		{
			// Tables other than the animated buttons yield an empty list and are skipped. The
			// conditional makes a temporary vector, which the range-for keeps alive for the whole
			// loop.
			for (const SGuiEntry& entry : table.number == AnimatedButtons ? table.entries : std::vector<SGuiEntry>{})
			{
				const u32* light = buttons->GetProperty(entry.id, LightRecord);
				ASSERT_NE(light, nullptr) << "look " << entry.id;
				// GetProperty points at the first word after the record's header, so index -1 is
				// the header itself. Its low 16 bits are the word count: two colours and at least
				// three more words.
				EXPECT_GE(light[-1] & 0xFFFF, 5u);
				// The ambient and the light colour together light a face that faces the light well above black.
				for (i32 channel = 0; channel < 3; ++channel)
				{
					// The shift picks the 8 bits of one channel. With 0x60 of ambient, a light of
					// 0xA0 reaches 0x100 and passes, while 0x9F gives 0xFF and fails.
					EXPECT_GE((light[0] >> (8 * channel) & 0xFF) + (light[1] >> (8 * channel) & 0xFF), 0x100u)
						<< "look " << entry.id << " channel " << channel;
				}
			}
		}
	}
}

// Writes two entries under the same id into one table numbered 30. The second must replace the
// first rather than add to it, and the table list must grow to 31, the highest number plus one.
TEST(GuiDataReader, LaterEntryOfAnIdWinsAndTableNumbersLeaveGaps)
{
	SGuiDataFile file;
	file.textures = {"Looks"};
	SGuiEntry first;
	NineParts(first.parts, 0, 0, 0, 2, 8);
	SGuiEntry second = first;
	// Only this edge tells the two entries apart, so the value read back shows which of them was
	// kept.
	second.parts[eLookCentre].right = 9;
	file.tables.push_back({30, 0x1, {first, second}});
	CGuiData data;
	ASSERT_EQ(ReadGuiBytes(EncodeGuiDataFile(file), data), 1);
	ASSERT_EQ(data.tables.Count(), 31);
	EXPECT_EQ(data.tables[29], nullptr);
	ASSERT_NE(data.tables[30], nullptr);
	EXPECT_EQ(data.tables[30]->EntryCount(), 1);
	EXPECT_EQ(data.tables[30]->Find(0)->parts[eLookCentre].right, 9);
	EXPECT_EQ(data.tables[30]->width, 11) << "fixed width from the later entry: centre 7 and borders 2 + 2";
}

TEST(GuiDataReader, DamagedFilesAreRefused)
{
	struct SCase
	{
		const char* what;
		std::function<void(SGuiDataFile&)> damage;
	};
	// A property block starts with the font index and the sound word; records follow from word 2,
	// each headed by its tag in the high 16 bits and its word count in the low 16. The sample has
	// one texture and three fonts, so texture 1 and font 3 are the first indices out of range.
	const SCase cases[] = {
		{"design width 0", [](SGuiDataFile& f) { f.designWidth = 0; }},
		{"scale not a number", [](SGuiDataFile& f) { f.scaleX = std::numeric_limits<float>::quiet_NaN(); }},
		{"negative scale", [](SGuiDataFile& f) { f.scaleY = -1.0f; }},
		{"part names a texture past the list", [](SGuiDataFile& f) { f.tables[0].entries[0].parts[3].texture = 1; }},
		{"part rectangle inside out", [](SGuiDataFile& f) { f.tables[0].entries[0].parts[0].right = 0; }},
		{"record runs past its block", [](SGuiDataFile& f) { f.tables[2].entries[0].properties[2] = (0u << 16) | 9u; }},
		{"records out of tag order",
		 [](SGuiDataFile& f) {
			 // Appends a record of tag 0 with one word behind the existing ones, so the tags no
			 // longer rise.
			 f.tables[2].entries[0].properties.insert(f.tables[2].entries[0].properties.end(), {(0u << 16) | 1u, 1u});
		 }},
		{"font index past the fonts", [](SGuiDataFile& f) { f.tables[2].entries[0].properties[0] = 3; }},
		{"block without its sound word", [](SGuiDataFile& f) { f.tables[2].entries[0].properties = {0}; }},
		{"table without default entry", [](SGuiDataFile& f) { f.tables[3].entries[0].id = 9; }},
		{"font height 0", [](SGuiDataFile& f) { f.fonts[0].height = 0; }},
		{"texture name climbing out", [](SGuiDataFile& f) { f.textures[0] = "..\\x"; }},
	};
	for (const SCase& c : cases)
	{
		// Each case damages a fresh sample, so a refusal can come only from that one change.
		SGuiDataFile file = SampleGuiData();
		c.damage(file);
		CGuiData data;
		EXPECT_EQ(ReadGuiBytes(EncodeGuiDataFile(file), data), 0) << c.what;
	}
	// Every cut of the sample body is refused.
	const std::vector<u8> whole = EncodeGuiDataFile(SampleGuiData());
	// Stops one short of the full size, since the whole body is valid. The helper puts its guard
	// byte behind each cut, so for the longest cut the reader finds 0xA5 in place of the last byte
	// and must refuse that too.
	for (size_t length = 0; length < whole.size(); ++length)
	{
		CGuiData data;
		ASSERT_EQ(ReadGuiBytes(std::vector<u8>(whole.begin(), whole.begin() + static_cast<long>(length)), data), 0)
			<< length;
	}
}

// Puts refused variants of the sample beside the good file in a built data set, and checks after
// each test that loading, failed or not, has left no texture behind.
class GuiDataFile : public CFileSystemFixture
{
protected:
	void SetUp() override
	{
		CDataSet data(DataRoot());
		AddTextureSamples(data);
		AddGuiSamples(data);
		SHeaderFields header;
		header.value = GuiDataFileValue;
		std::vector<u8> cut = EncodeGuiDataFile(SampleGuiData());
		// Half a body under a correct header, so the refusal has to come from reading the body.
		cut.resize(cut.size() / 2);
		data.WriteLoose("Interface\\Cut.gui", header, cut, false);
		SGuiDataFile missing = SampleGuiData();
		missing.textures = {"NoSuchTexture"};
		data.WriteLoose("Interface\\Missing.gui", header, EncodeGuiDataFile(missing), false);
		SGuiDataFile hugeFont = SampleGuiData();
		hugeFont.fonts[2].height = 250;
		data.WriteLoose("Interface\\HugeFont.gui", header, EncodeGuiDataFile(hugeFont), false);
		// The body is good here; only the header keeps its default value instead of
		// GuiDataFileValue.
		data.WriteLoose("Interface\\WrongValue.gui", SHeaderFields{}, EncodeGuiDataFile(SampleGuiData()), false);
		// Comes last, after every loose file has been written.
		BuildDefault();
	}
	void TearDown() override
	{
		(void)ShutdownWindowManager();
		// Windows and held textures have to go before the count is checked, or textures still in
		// use would look like leaks.
		ReleaseTextureHoldList();
		EXPECT_EQ(TextureTable.count, 0) << "every GUI texture and font page was released";
		CFileSystemFixture::TearDown();
	}
};

TEST_F(GuiDataFile, SampleLoadsAndScalesToTheScreen)
{
	// Twice the design width of 640, so the horizontal scale is 1280 / 640 = 2.
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 1280, 960), 1);
	EXPECT_FLOAT_EQ(GuiScaleX, 2.0f);
	EXPECT_EQ(GuiTextures.Count(), 1);
	EXPECT_EQ(GuiFonts.Count(), 3);
	EXPECT_GT(FontPages.Count(), 0);
	ASSERT_NE(GetLookTable(4), nullptr);
	EXPECT_EQ(GetLookTable(4)->width, 24) << "the check box's 12 pixels at twice the design size";
	EXPECT_EQ(GetLookTable(3)->height, 40);
	EXPECT_EQ(GetLookTable(3)->width, -6);
	EXPECT_EQ(GetLookTable(9), nullptr);
	// Numbers below zero or past the last table answer null, just like a gap in the numbering.
	EXPECT_EQ(GetLookTable(-1), nullptr);
	EXPECT_EQ(GetLookTable(500), nullptr);
	EXPECT_EQ(GetLookTable(0)->GetPartTexture(0, eLookCentre), GuiTextures[0]);
	EXPECT_EQ(GetLookTable(0)->GetPartFrame(0, eLookCentre), 0);
	EXPECT_EQ(GetLookTable(2)->GetPartFrame(7, eLookCentre), -1);
}

TEST_F(GuiDataFile, FailedLoadKeepsTheGuiThatWasThere)
{
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	// Kept to compare by address: an equal pointer after a failed load shows that the table was
	// not replaced by an identical one.
	CLookTable* dialogs = GetLookTable(0);
	TestWindow* window = new TestWindow("listed");
	ASSERT_EQ(window->Create({0, 0, 100, 100}, dialogs), 1);
	AddTopLevelWindow(window);
	// Gives up the test's own reference; the window stays in the top-level list, where the counts
	// below look for it.
	window->Release();
	// Absent.gui is never written by SetUp and stands for a file that does not exist.
	for (const char* name : {"Interface\\Cut.gui", "Interface\\Missing.gui", "Interface\\HugeFont.gui",
							 "Interface\\WrongValue.gui", "Interface\\Absent.gui"})
	{
		EXPECT_EQ(LoadGuiDataFile(name, 640, 480), 0) << name;
		EXPECT_EQ(GetLookTable(0), dialogs) << name;
		EXPECT_EQ(GuiFonts.Count(), 3) << name;
		EXPECT_EQ(TopLevelWindows.Count(), 1) << name;
	}
	// A load that succeeds removes every window first: none may outlive the tables it points into.
	ASSERT_EQ(LoadGuiDataFile(SampleGuiDataName, 640, 480), 1);
	EXPECT_EQ(TopLevelWindows.Count(), 0);
}
} // namespace
