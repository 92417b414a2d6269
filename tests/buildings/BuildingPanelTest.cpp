/*
 * Checks which command buttons a building offers and how their texts are formatted. Most panel
 * tests create a building of one kind, adjust its state, let FillCommandPanel append to a
 * CCommandList and look at the entries; the formatter tests need no building. The fixture fills
 * the command kind table before the first list and fixes the tick rate, on which countdown texts
 * depend. Tick rate, terrain kind and translation table are global, so whoever changes them puts
 * them back.
 */
#include "BuildingFixture.h"
#include "app/GameThread.h"
#include "base/TranslationTable.h"
#include "level/LevelMap.h"
#include "level/TerrainSet.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/CommandPanelOrder.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
class CBuildingPanelTest : public CBuildingWorldTest
{
protected:
	void SetUp() override
	{
		CBuildingWorldTest::SetUp();
		InitCommandKindTable();
		// Saved so that TearDown can restore it. The rate of 20 is what turns 900 ticks into 45
		// seconds in the label test.
		savedTickRate = GetTickRate();
		SetTickRate(20);
	}
	void TearDown() override
	{
		SetTickRate(savedTickRate);
		TerrainKind = 0;
		CBuildingWorldTest::TearDown();
	}

	// Creates and places a building of the given kind under a fresh table number, name and
	// position. Positions are two cells apart, 20 to a row: number 0 stands at (4, 10), number 19
	// at (42, 10) and number 20 at (4, 12). The counter moves on last, because id, name and
	// position all use its current value.
	CBuilding* Building(i32 kind)
	{
		const i32 id =
			Define(static_cast<u16>(2 + nextTable), ("Panel" + std::to_string(nextTable)).c_str(), kind, "One");
		CBuilding* building = Place(id, 4 + 2 * (nextTable % 20), 10 + 2 * (nextTable / 20));
		++nextTable;
		return building;
	}

	/** The kinds of the buttons @p building offers, in list order. */
	static std::vector<i32> Kinds(CBuilding* building)
	{
		CCommandList list;
		building->FillCommandPanel(list);
		std::vector<i32> kinds;
		for (i32 i = 0; i < list.Count(); ++i)
		{
			kinds.push_back(list[i].kind);
		}
		list.RemoveAll();
		return kinds;
	}

	u32 savedTickRate = 20;
	i32 nextTable = 0;
};
} // namespace

TEST_F(CBuildingPanelTest, EachKindOffersItsButtons)
{
	// Each row gives a kind, an optional change of state and the exact buttons in order. The
	// weather rows stand on both sides of the charge limit: 8999 work ticks offer no weather
	// button, 9000 do.
	const struct
	{
		i32 kind;
		std::function<void(CBuilding*)> set;
		std::vector<i32> kinds;
		const char* name;
	} cases[] = {
		{34, nullptr, {}, "raised by a dome: nothing"},
		{35, nullptr, {}, "carried by air: nothing, not even autodestruction"},
		{26, nullptr, {259, 258}, "a dome: autodestruction and power only"},
		{29, nullptr, {259, 44, 251, 144}, "a lone transport centre: no power"},
		{3, nullptr, {259, 258, 44}, "a plain building"},
		{12, nullptr, {259, 258, 44, 138, 139}, "research centre"},
		{5, nullptr, {259, 258, 44, 260, 251, 144}, "factory"},
		{16, nullptr, {259, 258, 44, 250, 251, 144}, "teleport without a link"},
		{25, nullptr, {259, 258, 44, 251, 144}, "tunnel entrance"},
		{8, nullptr, {259, 258, 44, 251, 144, 252}, "supply centre"},
		{11, nullptr, {259, 258, 44, 254}, "transport base with an empty store"},
		{11, [](CBuilding* b) { b->stock = 5; }, {259, 258, 44, 270, 254}, "transport base with a load"},
		{28, nullptr, {259, 258, 44, 255, 256}, "launch base"},
		{13, [](CBuilding* b) { b->headquartersMode = 2; }, {259, 258, 44, 272}, "headquarters with an order"},
		{24, [](CBuilding* b) { b->workState = 36, b->workTicks = 8999; }, {259, 258, 44}, "weather, not charged"},
		{24,
		 [](CBuilding* b) { b->workState = 36, b->workTicks = 9000; },
		 {259, 258, 44, 262, 266},
		 "weather charged on rain terrain"},
		{24,
		 [](CBuilding* b) { b->workState = 37, b->workTicks = 9000; },
		 {259, 258, 44, 264, 262, 266},
		 "weather ready for a storm"},
	};
	TerrainKind = 1; // rain, no snow, no meteor rain
	for (const auto& c : cases)
	{
		CBuilding* building = Building(c.kind);
		ASSERT_NE(building, nullptr) << c.name;
		// Rows that test the untouched building pass nullptr, and calling an empty std::function
		// would throw.
		if (c.set)
		{
			c.set(building);
		}
		EXPECT_EQ(Kinds(building), c.kinds) << c.name;
	}
}

TEST_F(CBuildingPanelTest, LabelsDescriptionsAndPictures)
{
	CreateTranslationTable();
	// Both the callback and the table are needed: the texts are looked up by key, and a key with
	// no entry comes back as itself.
	SetTranslationCallback(TranslateToString);
	GetTranslationTable()->Insert("translateCommandAutodestruction", CCountedString("Blow up"));
	GetTranslationTable()->Insert("translateBuildingAutodestructionProgress", CCountedString("Blowing up in %d s"));
	CBuilding* post = Building(3);
	CCommandList list;
	post->FillCommandPanel(list);
	ASSERT_GE(list.Count(), 1);
	EXPECT_STREQ(list[0].text.Text(), "Blow up");
	EXPECT_STREQ(list[0].text3.Text(), "translateCommandAutodestructionDescription") << "untranslated: the key";
	EXPECT_EQ(list[0].value2, GetCommandPanelPosition(259));
	EXPECT_EQ(list[0].active, 1);
	// The list is filled again below. Since filling appends, list[0] would otherwise still be the
	// old button.
	list.RemoveAll();

	// 900 ticks at 20 a second show 45 seconds, and so do 919.
	post->destructionFlags |= CBuilding::eAutodestruction;
	for (u16 ticks : {u16{900}, u16{919}})
	{
		post->destructionTicks = ticks;
		post->FillCommandPanel(list);
		EXPECT_STREQ(list[0].text.Text(), "Blowing up in 45 s") << ticks;
		EXPECT_STREQ(list[0].text3.Text(), "translateCommandAutodestructionCancelDescription");
		list.RemoveAll();
	}
	DestroyTranslationTable();
	SetTranslationCallback(nullptr);
}

TEST_F(CBuildingPanelTest, HeadquartersOffersEachModeNotYetOnAsItsOwnButton)
{
	CBuilding* headquarters = Building(13);
	// Modes are single bits. With 1 and 4 on, the buttons left over are 2 and 8.
	levelPlayer->headquartersModes = 1 | 4;
	CCommandList list;
	headquarters->FillCommandPanel(list);
	std::vector<i32> modes;
	for (i32 i = 0; i < list.Count(); ++i)
	{
		if (list[i].kind == 271)
		{
			modes.push_back(list[i].value);
		}
	}
	EXPECT_EQ(modes, (std::vector<i32>{2, 8}));
	list.RemoveAll();
}

TEST_F(CBuildingPanelTest, FactoriesInDifferentModesShareOneButton)
{
	CBuilding* first = Building(5);
	CBuilding* second = Building(5);
	second->productionMode = 1;
	CCommandList list;
	// Both factories fill the same list, as for a joint selection. The mode button must be merged
	// although the second factory is in another mode.
	first->FillCommandPanel(list);
	second->FillCommandPanel(list);
	i32 modeButtons = 0;
	for (i32 i = 0; i < list.Count(); ++i)
	{
		modeButtons += list[i].kind == 260 ? 1 : 0;
	}
	EXPECT_EQ(modeButtons, 1);
	list.RemoveAll();
}

// The format is data, so just a plain number conversion may take the integer. The first one is
// replaced, with a width such as 5 honoured; a second %d, other conversions and an overlong width
// such as 123 stay as text, and %% becomes a single percent sign.
TEST(FormatOneIntegerTest, DataNeverReachesPrintf)
{
	const struct
	{
		const char* format;
		const char* expected;
	} cases[] = {
		{"%d s", "45 s"},           {"%5d|", "   45|"}, {"100%% in %d", "100% in 45"},
		{"%s %d", "%s 45"},         {"%d %d", "45 %d"}, {"%n%d", "%n45"},
		{"no number", "no number"}, {"%", "%"},         {"%123d", "%123d"},
	};
	for (const auto& c : cases)
	{
		CCountedString out;
		FormatOneInteger(out, c.format, 45);
		EXPECT_STREQ(out.Text(), c.expected) << c.format;
	}
}

// Arguments are used in order and matched by kind. A conversion that does not fit the next
// argument is copied as text and uses nothing up, so in the third case 12 skips %s and goes to %d.
TEST(FormatOneIntegerTest, ArgumentsTakeOnlyConversionsOfTheirKind)
{
	CCountedString out;
	FormatDataText(out, "%d:%02d am", {7, 5});
	EXPECT_STREQ(out.Text(), "7:05 am");
	FormatDataText(out, "%s allied with you", {"Ann"});
	EXPECT_STREQ(out.Text(), "Ann allied with you");
	FormatDataText(out, "%s has %d", {12, "x"});
	EXPECT_STREQ(out.Text(), "%s has 12") << "a number never reaches %s; it waits for the next number conversion";
	FormatDataText(out, "%d of %d", {"x"});
	EXPECT_STREQ(out.Text(), "%d of %d") << "a text never reaches %d";
	FormatDataText(out, "%x-%X", {255, 255});
	EXPECT_STREQ(out.Text(), "ff-FF");
}
