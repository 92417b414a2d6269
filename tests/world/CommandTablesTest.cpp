/*
 * Checks the lookup tables behind commands and keyboard shortcuts, and the list that merges
 * command buttons for a selection. These tables are process-wide, so the fixture rebuilds the kind
 * table and zeroes the key bindings before each test. It also points ShortcutKeyState at a local
 * array, which lets a test press a key by writing a byte. Shortcut tests go from an id to a table
 * row with FindShortcutRecord and then to the binding in the same row. The list tests fill a
 * CCommandList first and sort it afterwards with the comparison installed in it.
 */
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/CommandPanelOrder.h"
#include "world/KeyNames.h"
#include "world/ShortcutKeyState.h"
#include "world/ShortcutTable.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** The keyboard state the shortcuts read here, installed as start-up installs the input poll's. */
u8 Keys[256];

class CommandTablesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		InitCommandKindTable();
		std::memset(Keys, 0, sizeof(Keys));
		ShortcutKeyState = Keys;
		// Zero bindings count as unbound, so a test that needs the default keys must call
		// ResetKeyBindings itself.
		std::memset(KeyBindings, 0, sizeof(KeyBindings));
	}
	void TearDown() override
	{
		// The pointer is global and outlives the fixture. Clearing it keeps key bytes left down by
		// one test from being read by tests outside this fixture.
		ShortcutKeyState = nullptr;
		std::memset(KeyBindings, 0, sizeof(KeyBindings));
	}
};

TEST_F(CommandTablesTest, KindTableHoldsTheRecordsInKindOrder)
{
	ASSERT_EQ(CommandKindTable.Count(), CommandKindRecordCount);
	EXPECT_EQ(CommandKindTable.GetAt(0).kind, 5);
	EXPECT_EQ(CommandKindTable.GetAt(CommandKindRecordCount - 1).kind, 294);
	// The strict comparison also rules out duplicates: two records of the same kind would fail
	// here.
	for (i32 i = 1; i < CommandKindTable.Count(); ++i)
	{
		EXPECT_LT(CommandKindTable.GetAt(i - 1).kind, CommandKindTable.GetAt(i).kind);
	}
	// Building it again starts from an empty table.
	InitCommandKindTable();
	EXPECT_EQ(CommandKindTable.Count(), CommandKindRecordCount);
}

TEST_F(CommandTablesTest, KindRecordsAtTheirPositions)
{
	// A row reads kind, panel mode, layer rule, signature, cursor, marker. {251, 3, 3, 4, 28, 15}
	// thus expects panel mode 3, layer rule 3, signature 4, cursor 28 and marker 15, the one
	// non-zero marker in this selection.
	struct
	{
		i32 kind;
		u8 panelMode, layerRule, signature;
		i32 cursor;
		u8 marker;
	} cases[] = {
		{5, 0, 3, 0, 0, 0},    {7, 2, 3, 4, 8, 0},     {8, 2, 3, 3, 15, 0},  {13, 1, 1, 4, 4, 0},
		{21, 0, 3, 2, 0, 0},   {28, 0, 3, 5, 0, 0},    {33, 8, 1, 6, 22, 0}, {35, 10, 2, 6, 23, 0},
		{36, 11, 2, 6, 23, 0}, {39, 7, 3, 6, 24, 0},   {41, 1, 3, 3, 36, 0}, {46, 0, 3, 1, 0, 0},
		{61, 0, 3, 0, 0, 0},   {62, 0, 3, 1, 0, 0},    {81, 1, 3, 3, 37, 0}, {92, 4, 3, 6, 39, 0},
		{111, 5, 3, 6, 40, 0}, {121, 7, 3, 6, 41, 0},  {122, 0, 3, 0, 0, 0}, {241, 0, 3, 0, 0, 0},
		{249, 6, 1, 4, 17, 0}, {251, 3, 3, 4, 28, 15}, {256, 0, 3, 1, 0, 0}, {268, 1, 1, 3, 35, 0},
		{274, 0, 3, 2, 0, 0},  {277, 0, 3, 0, 0, 0},   {292, 0, 1, 5, 0, 0}, {293, 0, 1, 6, 0, 0},
	};
	for (const auto& c : cases)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(c.kind);
		// A kind without a record yields null, so this must stop the test before the fields are
		// read. It leaves the whole test, and the remaining rows go unchecked.
		ASSERT_NE(info, nullptr) << c.kind;
		EXPECT_EQ(info->kind, c.kind);
		EXPECT_EQ(info->panelMode, c.panelMode) << c.kind;
		EXPECT_EQ(info->layerRule, c.layerRule) << c.kind;
		EXPECT_EQ(info->argumentSignature, c.signature) << c.kind;
		EXPECT_EQ(info->cursor, c.cursor) << c.kind;
		EXPECT_EQ(info->markerParameter, c.marker) << c.kind;
	}
}

TEST_F(CommandTablesTest, KindsWithoutRecords)
{
	// Covers kinds below the first record (5), above the last (294) and in gaps between. A command
	// can carry such a kind, as a default CCommand has kind 2, so callers have to expect null.
	for (i32 kind : {-1, 0, 2, 4, 125, 134, 155, 160, 216, 242, 247, 261, 278, 291, 295, 300})
	{
		EXPECT_EQ(GetCommandKindInfo(kind), nullptr) << kind;
	}
}

TEST_F(CommandTablesTest, LayerRuleDecidesTheLevelOfATarget)
{
	// Kind 13 only on the surface, kind 35 only in the tunnels, kind 7 on both; no third level.
	struct
	{
		i32 kind, level, allowed;
	} cases[] = {{13, 0, 1}, {13, 1, 0}, {35, 0, 0}, {35, 1, 1}, {7, 0, 1}, {7, 1, 1}, {7, 2, 0}, {7, -1, 0}};
	// The rules act like one bit per level: rule 1 (kind 13) admits level 0, rule 2 (kind 35)
	// admits level 1, and rule 3 (kind 7) admits both. Levels 2 and -1 are refused even under rule
	// 3.
	for (const auto& c : cases)
	{
		const CCommandKindInfo* info = GetCommandKindInfo(c.kind);
		ASSERT_NE(info, nullptr);
		EXPECT_EQ(IsLevelAllowedByLayerRule(info->layerRule, c.level), c.allowed) << c.kind << " " << c.level;
	}
}

TEST_F(CommandTablesTest, TableStreamFormRoundTripsAndRefusesDamagedCounts)
{
	// The writing stream stores the address and length of its buffer in these two variables. The
	// test owns that memory afterwards and gives it back with FreeMemory.
	u8* data = nullptr;
	u32 size = 0;
	{
		CMemoryStream out(&data, &size, CStreamBase::eModeWrite);
		ASSERT_EQ(CommandKindTable.Save(out), 1);
		out.Close();
	}
	// Eight bytes precede the records. A record is packed into 12 bytes: four for the kind, three
	// for the modes, four for the cursor and one for the marker.
	ASSERT_EQ(size, 8u + 12u * CommandKindRecordCount);
	// The first record: kind 5 (u32), modes, cursor (u32), marker.
	const u8 first[12] = {5, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0};
	EXPECT_EQ(std::memcmp(data + 8, first, 12), 0);

	CCommandKindTable copy;
	{
		CMemoryStream in(&data, &size, CStreamBase::eModeRead);
		ASSERT_EQ(copy.Load(in), 1);
	}
	ASSERT_EQ(copy.Count(), CommandKindRecordCount);
	EXPECT_EQ(copy.GetAt(150).kind, CommandKindTable.GetAt(150).kind);
	EXPECT_EQ(copy.GetAt(150).cursor, CommandKindTable.GetAt(150).cursor);

	// A count larger than the data is refused before anything is read.
	const u32 huge = 0x10000000;
	// Overwrites the count at the start of the data. 0x10000000 records of 12 bytes would take
	// about 3 GB, far more than the stream holds.
	std::memcpy(data, &huge, 4);
	{
		CMemoryStream in(&data, &size, CStreamBase::eModeRead);
		EXPECT_EQ(copy.Load(in), 0);
		EXPECT_EQ(in.status, CStreamBase::eStatusBadData);
	}
	// The table was full from the earlier successful load, so a refused load must leave it empty
	// rather than keep the old records.
	EXPECT_EQ(copy.Count(), 0);
	FreeMemory(data);
}

TEST_F(CommandTablesTest, PanelOrderIndex)
{
	struct
	{
		i32 kind, position;
	} cases[] = {{258, 0}, {259, 1}, {44, 2}, {8, 3}, {251, 30}, {276, 35}, {7, 255}, {0, 255}, {294, 255}};
	// 255 means the kind has no place in the panel. The kinds outside the table, -1 and 295, are
	// asked through GetCommandPanelPosition below and not by index.
	for (const auto& c : cases)
	{
		EXPECT_EQ(CommandPanelIndex[c.kind], c.position) << c.kind;
	}
	EXPECT_EQ(GetCommandPanelPosition(-1), 255);
	EXPECT_EQ(GetCommandPanelPosition(295), 255);
	EXPECT_EQ(GetCommandPanelPosition(145), 29);
}

TEST_F(CommandTablesTest, ShortcutRows)
{
	// The index is the row in ShortcutTable and does not follow the ids: id 197 stands in row 65,
	// before id 196 in row 66. Bindings are stored by row, so moving a row also moves its binding.
	struct
	{
		i32 id, index, flags;
		const char* name;
		i32 key, modifier;
	} cases[] = {
		{125, 0, 0x3d, "translateShortcutCameraLeft", 0xCB, 0},
		{134, 9, 0x3d, "translateShortcutCameraRotateRight", 0xD2, 0},
		{137, 12, 0x15, "translateShortcutQuickSave", 0x3B, 0x38},
		{153, 25, 0x35, "translateShortcutShowNorth", 0x53, 0},
		{154, 26, 0x15, "translateShortcutPause", 0x45, 0},
		{162, 31, 0x17, "translateShortcutQuickRecord", 0x3A, 0},
		{165, 34, 0x15, "translateShortcutCreateGroup1", 0x02, 0x1D},
		{174, 43, 0x15, "translateShortcutCreateGroup10", 0x0B, 0x1D},
		{197, 65, 0x1d, "translateShortcutSelectGroundVisible", 0x35, 0},
		{196, 66, 0x1d, "translateShortcutSelectAirVisible", 0x34, 0},
		{209, 78, 0x15, "translateShortcutSelectUnitsTab", 0x2F, 0x38},
		{122, 79, 0x35, "translateShortcutRotateBuilding", 0x9C, 0},
		{216, 86, 0x35, "translateShortcutShowEdgeGrid", 0x22, 0x38},
		{8, 87, 0x11, "translateShortcutAttack", 0x1E, 0},
		{33, 100, 0x11, "translateShortcutWideBridge", 0x30, 0x2A},
		{47, 115, 0x11, "translateShortcutPlatoonDispose", 0x2B, 0x2A},
		{217, 118, 0x15, "translateShortcutBuildPowerPlant", 0, 0},
		{241, 142, 0x15, "translateShortcutBuildLaserWall", 0, 0},
		{340, 147, 0x25, "translateShortcutEditorProperties", 0x19, 0x1D},
		{316, 169, 0x25, "translateShortcutEditorRangeDown", 0x4A, 0},
	};
	for (const auto& c : cases)
	{
		const i32 index = FindShortcutRecord(c.id);
		// Also guards the next line, since a missing id gives -1, which must not index the table.
		ASSERT_EQ(index, c.index) << c.id;
		const CShortcutRecord& record = ShortcutTable[index];
		EXPECT_EQ(record.id, c.id);
		EXPECT_EQ(record.flags, c.flags) << c.id;
		EXPECT_STREQ(record.name, c.name);
		EXPECT_EQ(record.defaultKey, c.key) << c.id;
		EXPECT_EQ(record.defaultModifier, c.modifier) << c.id;
	}
	for (i32 id : {-1, 0, 100, 123, 142, 158, 300, 317, 341})
	{
		EXPECT_EQ(FindShortcutRecord(id), -1) << id;
	}
	// Only QuickRecord acts when its key goes up.
	for (const CShortcutRecord& record : ShortcutTable)
	{
		// In the rows above, QuickRecord's flags 0x17 differ from the usual 0x15 in bit 0x02, the
		// release bit.
		EXPECT_EQ((record.flags & eShortcutOnRelease) != 0, record.id == 162) << record.id;
		EXPECT_NE(record.flags & eShortcutOnPress, 0) << record.id;
		// Searching backwards from position 0 can match only at the start, so this is a prefix
		// test; any other name gives npos.
		EXPECT_EQ(std::string(record.name).rfind("translateShortcut", 0), 0u);
	}
}

TEST_F(CommandTablesTest, ShortcutKeysFollowTheBindings)
{
	EXPECT_EQ(GetShortcutKey(125), -1); // not bound yet
	ResetKeyBindings();
	EXPECT_EQ(GetShortcutKey(125), 0xCB);
	EXPECT_EQ(GetShortcutKey(100), -1);
	// Their rows carry default key 0, so they stay at -1 even after the reset.
	for (i32 id = 217; id <= 241; ++id)
	{
		EXPECT_EQ(GetShortcutKey(id), -1) << id; // the build shortcuts have no default key
	}
	// KeyBindings is indexed by table row, not by id: id 217 is row 118.
	KeyBindings[FindShortcutRecord(217)].key = 0x10;
	EXPECT_EQ(GetShortcutKey(217), 0x10);
}

TEST_F(CommandTablesTest, ShortcutMatching)
{
	// The last argument of ShortcutMatchesKey below is 0 for a key going down and 1 for a key
	// going up.
	ResetKeyBindings();
	const i32 attack = FindShortcutRecord(8);      // A, game, press
	const i32 quickSave = FindShortcutRecord(137); // LMENU + F1, game
	const i32 record = FindShortcutRecord(162);    // CAPITAL, press and release
	const i32 camera = FindShortcutRecord(125);    // LEFT, any modifier
	const i32 editorNew = FindShortcutRecord(336); // LMENU + N, editor
	EXPECT_EQ(ShortcutMatchesKey(attack, 0x1E, eShortcutInGame, 0), 1);
	EXPECT_EQ(ShortcutMatchesKey(attack, 0x1E, eShortcutInGame, 1), 0);
	EXPECT_EQ(ShortcutMatchesKey(attack, 0x1F, eShortcutInGame, 0), 0);
	EXPECT_EQ(ShortcutMatchesKey(attack, 0x1E, eShortcutInEditor, 0), 0);
	EXPECT_EQ(ShortcutMatchesKey(record, 0x3A, eShortcutInGame, 1), 1);
	EXPECT_EQ(ShortcutMatchesKey(quickSave, 0x3B, eShortcutInGame, 0), 0); // Alt is not down
	// Bit 7 marks a key as down. Alt stays down for the checks that follow: attack then fails
	// because its binding has no modifier, while editorNew needs it.
	Keys[0x38] = 0x80;
	EXPECT_EQ(ShortcutMatchesKey(quickSave, 0x3B, eShortcutInGame, 0), 1);
	EXPECT_EQ(ShortcutMatchesKey(attack, 0x1E, eShortcutInGame, 0), 0); // a modifier is down
	EXPECT_EQ(ShortcutMatchesKey(camera, 0xCB, eShortcutInGame, 0), 1); // the modifier is not checked
	EXPECT_EQ(ShortcutMatchesKey(editorNew, 0x31, eShortcutInEditor, 0), 1);
	// -1 is what FindShortcutRecord returns for an unknown id, so its result may be passed on
	// unchecked; ShortcutCount is the first row past the end.
	EXPECT_EQ(ShortcutMatchesKey(-1, 0x1E, eShortcutInGame, 0), 0);
	EXPECT_EQ(ShortcutMatchesKey(ShortcutCount, 0x1E, eShortcutInGame, 0), 0);
}

TEST_F(CommandTablesTest, KeyNamesModifiersAndReservedKeys)
{
	EXPECT_STREQ(GetKeyNameText(0x01), "translateKeyESCAPE");
	EXPECT_STREQ(GetKeyNameText(0x1D), "translateKeyLCONTROL");
	EXPECT_STREQ(GetKeyNameText(0x38), "translateKeyLMENU");
	EXPECT_STREQ(GetKeyNameText(0x53), "translateKeyDECIMAL");
	EXPECT_STREQ(GetKeyNameText(0x9C), "translateKeyNUMPADENTER");
	EXPECT_STREQ(GetKeyNameText(0xC8), "translateKeyUP");
	EXPECT_STREQ(GetKeyNameText(0xC9), "translateKeyPRIOR");
	EXPECT_STREQ(GetKeyNameText(0xDD), "translateKeyAPPS");
	for (i32 code : {0x00, 0x54, 0x56, 0x59, 0x9E, 0xCA, 0xDE, 0xFF, -1, 300})
	{
		EXPECT_EQ(GetKeyNameText(code), nullptr) << code;
	}
	for (i32 i = 1; i < KeyNameCount; ++i)
	{
		EXPECT_LT(KeyNames[i - 1].code, KeyNames[i].code);
	}

	EXPECT_EQ(GetPressedModifierKey(), 0);
	Keys[0x1D] = 0x80; // left Ctrl
	Keys[0xB8] = 0x80; // right Alt
	// With two modifiers down one is reported, by a fixed precedence in which right Alt comes
	// before left Ctrl.
	EXPECT_EQ(GetPressedModifierKey(), 0xB8);
	// All other bits are set to show that only bit 7 is looked at, so left Ctrl is reported next.
	Keys[0xB8] = 0x7F; // bit 7 clear: up
	EXPECT_EQ(GetPressedModifierKey(), 0x1D);
	ShortcutKeyState = nullptr;
	EXPECT_EQ(GetPressedModifierKey(), 0) << "without a keyboard state installed no key reads as down";

	for (i32 code : {0x0E, 0x01, 0xB7, 0x1C, 0x38, 0xB8, 0x1D, 0x9D, 0x2A, 0x36, 0xDB, 0xDC})
	{
		EXPECT_EQ(IsReservedKey(code), 1) << code;
	}
	// Near neighbours of reserved keys are still free for binding: 0x9C, the keypad Enter, is
	// allowed although 0x1C is not.
	for (i32 code : {0x1E, 0x0F, 0xDD, 0x9C})
	{
		EXPECT_EQ(IsReservedKey(code), 0) << code;
	}
}

// Sets only the fields the tests vary; the second value, the parameters and the text keep the
// defaults of CCommandButton.
CCommandButton Button(i32 kind, i32 enabled, i32 active, i32 value = 0)
{
	CCommandButton button;
	button.kind = kind;
	button.enabled = enabled;
	button.active = active;
	button.value = value;
	return button;
}

TEST_F(CommandTablesTest, CommandListMergesTheOffersOfASelection)
{
	CCommandList list;
	list.AddOrUpdate(Button(7, 1, 0));
	list.AddOrUpdate(Button(7, 0, 1));
	// Both offers share one entry: enabled goes from 1 to 0 and active from 0 to 1, so one
	// disabled offer disables the button.
	ASSERT_EQ(list.count, 1);
	EXPECT_EQ(list[0].enabled, 0);
	EXPECT_EQ(list[0].active, 1);
	EXPECT_EQ(list[0].value2, -1);
	EXPECT_TRUE(list[0].text.IsEmpty());

	// A signature-2 kind offered with another value becomes a further button; other kinds do not. The same value
	// offered again by a second object adds no second button (it was appended once per object before).
	list.AddOrUpdate(Button(274, 1, 0, 1));
	list.AddOrUpdate(Button(274, 1, 0, 2));
	list.AddOrUpdate(Button(274, 1, 0, 1));
	list.AddOrUpdate(Button(274, 1, 0, 2));
	list.AddOrUpdate(Button(8, 1, 0, 1));
	list.AddOrUpdate(Button(8, 1, 0, 2));
	// The entries are kind 7, kind 274 with value 1, kind 274 with value 2, and kind 8. Kind 8 has
	// signature 3, so its second value adds nothing. FindKind gives the first match, position 1.
	EXPECT_EQ(list.count, 4);
	EXPECT_EQ(list.FindKind(274), 1);
	EXPECT_EQ(list[2].kind, 274);
	EXPECT_EQ(list[2].value, 2);

	// A stored button with a parameter compares texts: a different text marks it.
	CCommandButton light = Button(44, 1, 0);
	light.parameter1 = 1;
	light.text = "translateCommandLightOn";
	list.AddOrUpdate(light);
	light.text = "translateCommandLightOn";
	list.AddOrUpdate(light);
	EXPECT_EQ(list[list.FindKind(44)].parameter2, 0);
	light.text = "translateCommandLightOff";
	list.AddOrUpdate(light);
	EXPECT_EQ(list[list.FindKind(44)].parameter2, 1);

	list.RemoveAll();
	EXPECT_EQ(list.count, 0);
	// The storage is kept for reuse, so searches have to stop at count and not at capacity.
	EXPECT_GT(list.capacity, 0);
	EXPECT_EQ(list.FindKind(7), -1);
}

// A selection of a power plant, a factory and a transporter offers its commands in the order of the panel.
TEST_F(CommandTablesTest, MixedSelectionIsShownInPanelOrder)
{
	CCommandList list;
	list.compare = IsBeforeInPanelOrder;
	const std::vector<i32> offers[] = {
		{257, 258, 259},      // power plant
		{260, 258, 259, 249}, // factory
		{273, 274, 275, 276}, // transporter
	};
	for (const std::vector<i32>& object : offers)
	{
		for (i32 kind : object)
		{
			// The eleven offers give nine buttons, because 258 and 259 come from both the power
			// plant and the factory and are merged.
			list.AddOrUpdate(Button(kind, 1, 0));
		}
	}
	list.Sort();
	std::vector<i32> kinds;
	for (const CCommandButton& button : list)
	{
		kinds.push_back(button.kind);
	}
	EXPECT_EQ(kinds, (std::vector<i32>{258, 259, 257, 260, 249, 274, 273, 275, 276}));

	CCommandList single;
	single.compare = IsBeforeInPanelOrder;
	single.AddOrUpdate(Button(276, 1, 0));
	single.Sort();
	EXPECT_EQ(single[0].kind, 276);
}

TEST_F(CommandTablesTest, SortKeepsEveryEntryOnLargeLists)
{
	CCommandList list;
	list.compare = [](const CCommandButton& a, const CCommandButton& b) { return a.value < b.value ? 1 : 0; };
	for (i32 i = 0; i < 200; ++i)
	{
		// 37 and 50 share no factor, so the values 0 to 49 each occur four times in 200 entries.
		// The sort has to cope with ties, whose order among themselves is not checked.
		CCommandButton button = Button(100 + i, 1, 0, (i * 37) % 50);
		button.text = "t";
		list.Add(button);
	}
	list.Sort();
	ASSERT_EQ(list.count, 200);
	for (i32 i = 1; i < list.count; ++i)
	{
		EXPECT_LE(list[i - 1].value, list[i].value);
		// Each entry carries its own text, which must survive being moved about by the sort.
		EXPECT_STREQ(list[i].text.Text(), "t");
	}
}
} // namespace
