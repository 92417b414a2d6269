/*
 * Tests unit designs against a small hand-made parameter database. The fixture fills the tables,
 * the translations and one technology state for race 1, and the tests build designs by record
 * name. They follow a design from totals, flags and comparison through the state's lists, its
 * upgrades and the designer's view to the stored bytes. The database, the translation table and
 * PredefinedDesigns are shared globals, so SetUp must fill them before the state is rebuilt, and
 * TearDown must empty them again.
 */
#include "world/UnitDesign.h"

#include "ParameterFixture.h"
#include "base/ObjectArchive.h"
#include "base/TranslationTable.h"
#include "game/TechnologyState.h"
#include "game/UnitDesignList.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Definitions of a small database, by table: values the design code reads are set, the rest are 0. */
struct SDesignDefinition
{
	// Upper 16 bits of the ids made from this row; the lower 16 bits are the record's place in
	// that table.
	u16 table;
	// Kind given to the whole table: 1 for chassis, 2 for weapons and their shells, 6 for the
	// other part.
	i32 kind;
	const char* name;
	// Word 0 of the record. Sapper0 differs from the other chassis here, and that alone makes its
	// bare design military.
	u32 classId;
	i32 cost;
	i32 time;
	i32 movementKind; ///< chassis: value 38
	i32 mountMask;    ///< parts: value 15; chassis: the mask of slot 0 (slot 1 gets 0x5, slots 2 and 3 none)
	i32 subPartMask;  ///< parts: value 16
	i32 research;     ///< required research number, or -1
};

// Rows with the same table number are successive versions, so their order matters: Walker1 is the
// newer Walker0. The research column counts the entries added in SetUp, 0 being "Armour" and 1
// "Guns". Table 7 is left out because the shields go there.
const SDesignDefinition DesignDefinitions[] = {
	{1, 1, "Walker0", 0xc00101, 1000, 40, 0x01, 0x3, 0, -1}, {1, 1, "Walker1", 0xc00101, 1100, 44, 0x01, 0x3, 0, 0},
	{2, 1, "Boat0", 0xc00101, 700, 30, 2 << 3, 0x3, 0, -1},  {3, 1, "Copter0", 0xc00101, 900, 35, 3 << 3, 0x3, 0, -1},
	{4, 2, "Gun0", 0x102, 300, 10, 0, 0x3, 0x8, -1},         {4, 2, "Gun1", 0x102, 350, 12, 0, 0x3, 0x8, 1},
	{5, 6, "Radar0", 0x402, 120, 6, 0, 0x5, 0, -1},          {6, 2, "Shell0", 0x102, 20, 1, 0, 0x8, 0, -1},
	{8, 1, "Sapper0", 0x8c00101, 500, 20, 0x01, 0x3, 0, -1},
};

/** Saves @p design to bytes through a plain memory stream. */
std::vector<u8> DesignBytes(CUnitDesign& design)
{
	// The stream works on the buffer's data and size through their addresses. The inner scope ends
	// the stream before the bytes are read.
	CBuffer buffer;
	{
		CMemoryStream stream(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(design.Save(stream), 1);
	}
	return buffer.Bytes();
}

/** The database above, a translation table with the names of the walker and the gun, and a side-1 state. */
class UnitDesignTest : public CParameterFixture
{
protected:
	void SetUp() override
	{
		CParameterFixture::SetUp();
		// The order fixes the research numbers used in DesignDefinitions: "Armour" becomes 0 and
		// "Guns" 1.
		for (const char* name : {"Armour", "Guns"})
		{
			ParameterDatabase.research.SetSize(ParameterDatabase.research.count + 1, -1, 1);
			ParameterDatabase.research[ParameterDatabase.research.count - 1].name = name;
		}
		for (i32 version = 0; version < 3; ++version)
		{
			// Shield levels 0, 1 and 2 cost 200, 300 and 400.
			const i32 price = 200 + 100 * version;
			shields[version] =
				ParameterDatabase.AddRecord(7, ("DtShield" + std::to_string(version)).c_str(), &price, 1, "");
		}
		for (const SDesignDefinition& d : DesignDefinitions)
		{
			// Words not set below stay 0, among them 29 and 30, the masks of slots 2 and 3, so no
			// chassis here has those slots.
			std::vector<i32> words(49, 0);
			words[0] = static_cast<i32>(d.classId);
			words[4] = d.cost;
			words[5] = d.time;
			words[15] = d.mountMask;
			words[16] = d.subPartMask;
			if (d.kind == 1)
			{
				// For a chassis the part masks written above are cleared; its mask belongs in word
				// 27, for slot 0.
				words[15] = words[16] = 0;
				// The chassis names its shield by the first level's id, and word 26 holds the
				// highest level it may carry, here 1.
				words[25] = shields[0];
				words[26] = 1;
				words[27] = d.mountMask;
				words[28] = 0x5;
				words[38] = d.movementKind;
			}
			const i32 id = ParameterDatabase.AddRecord(d.table, d.name, words.data(), 49, "");
			CParameterTable& table = ParameterDatabase.tables[d.table];
			table.kind = d.kind;
			// Must match the race given to Rebuild below, since the state is built for race 1.
			table.race = 1;
			if (d.research != -1)
			{
				// The lower half of the id picks the record just added. Rows with -1 get no number
				// and so need no research.
				table.GetRecord(id & 0xFFFF)->numbers.Add(d.research);
			}
		}
		ParameterDatabase.tables[7].kind = 7;
		CreateTranslationTable();
		// The chassis has a text for both versions, the gun a short one for version 0 alone,
		// because default names take the part's first version.
		for (const auto& [key, text] :
			 {std::pair{"translateWalker0", "Walker Mk I"}, std::pair{"translateWalker1", "Walker Mk II"},
			  std::pair{"translateShortGun0", "Gun"}})
		{
			(void)GetTranslationTable()->Insert(key, text);
		}
		// Comes last, so that the state is built from complete records, races and research
		// numbers.
		state.Rebuild(nullptr, 1);
	}
	void TearDown() override
	{
		DestroyTranslationTable();
		// Templates live in a global store; any left behind by a test would turn up in the next
		// one.
		for (CUnitDesignArray& store : PredefinedDesigns)
		{
			store.SetSize(0, -1, 1);
		}
		CParameterFixture::TearDown();
	}

	static i32 Id(const char* name) { return ParameterDatabase.FindRecordIdByName(name); }

	/** A design of @p chassis with the given slots' parts and sub-parts (names, or null for none). */
	static CUnitDesign Design(const char* chassis, std::vector<std::pair<const char*, const char*>> slots = {},
							  i32 shield = -1)
	{
		CUnitDesign design;
		design.chassis = chassis ? Id(chassis) : -1;
		// Expects no more pairs than a design has slots, which is four. Slots past the end of the
		// list keep their initial values.
		for (size_t i = 0; i < slots.size(); ++i)
		{
			design.slots[i].part = slots[i].first ? Id(slots[i].first) : -1;
			design.slots[i].subPart = slots[i].second ? Id(slots[i].second) : -1;
		}
		// A level counted from 0, not a record id; -1 means no shield.
		design.shieldGenerator = shield;
		return design;
	}

	/** The design numbers of @p list, in order. */
	static std::vector<i32> Numbers(const CUnitDesignArray& list)
	{
		std::vector<i32> numbers;
		for (const CUnitDesign& design : list)
		{
			// Comparing numbers checks both membership and order of a list in one step.
			numbers.push_back(design.number);
		}
		return numbers;
	}

	i32 shields[3] = {};
	CTechnologyState state;
};
} // namespace

TEST_F(UnitDesignTest, TotalsAndFlagsFromTheDefinitions)
{
	struct Case
	{
		const char* what;
		CUnitDesign design;
		i32 flags, cost, time;
	};
	// In the expected flags 0x1, 0x2 and 0x4 stand for land, water and air, 0x10 for military and
	// 0x20 for civil. In the case of the sub-part without its part, Shell0 still adds its 20 and 1
	// to the boat's 700 and 30; what it does not do is make the design military. Without a chassis
	// even the gun's 300 is left out.
	const Case cases[] = {
		{"a bare land chassis is civil", Design("Walker0"), 0x21, 1000, 40},
		{"a weapon makes it military", Design("Walker0", {{"Gun0", nullptr}}), 0x11, 1300, 50},
		// 1000 + 350 + 20 + 120 + shield level 1 (300); 40 + 12 + 1 + 6.
		{"parts, sub-part and shield", Design("Walker0", {{"Gun1", "Shell0"}, {"Radar0", nullptr}}, 1), 0x11, 1790, 59},
		{"water, other part only", Design("Boat0", {{"Radar0", nullptr}}), 0x22, 820, 36},
		{"air, armed", Design("Copter0", {{"Gun0", nullptr}}), 0x14, 1200, 45},
		{"a sapper is military without weapons", Design("Sapper0"), 0x11, 500, 20},
		{"a sub-part without its part counts nothing", Design("Boat0", {{nullptr, "Shell0"}}), 0x22, 720, 31},
		{"no chassis", Design(nullptr, {{"Gun0", nullptr}}), 0, 0, 0},
	};
	for (const Case& c : cases)
	{
		// A copy, because the totals are written into the design and the cases are const.
		CUnitDesign design = c.design;
		ComputeDesignTotals(design);
		EXPECT_EQ(ComputeDesignFlags(design), c.flags) << c.what;
		EXPECT_EQ(design.totalCost, c.cost) << c.what;
		EXPECT_EQ(design.totalTime, c.time) << c.what;
	}
}

TEST_F(UnitDesignTest, EqualityOfDesignsAndOfTemplates)
{
	const CUnitDesign base = Design("Walker0", {{"Gun0", "Shell0"}});
	struct Case
	{
		const char* what;
		CUnitDesign other;
		bool equal, sameTemplate;
	};
	std::vector<Case> cases;
	CUnitDesign renamed = base;
	renamed.name = "Other";
	renamed.number = 9;
	renamed.totalCost = 5;
	// Equals ignores name, number and totals, but templates are told apart by name, hence the two
	// different answers.
	cases.push_back({"another name, number and totals", renamed, true, false});
	// Template comparison looks at the table of a part and not at its version, so Gun0 and Gun1
	// match there while Equals tells them apart.
	cases.push_back({"a newer version of the part", Design("Walker0", {{"Gun1", "Shell0"}}), false, true});
	cases.push_back({"a newer chassis", Design("Walker1", {{"Gun0", "Shell0"}}), false, true});
	cases.push_back({"no sub-part", Design("Walker0", {{"Gun0", nullptr}}), false, false});
	cases.push_back(
		{"the part in another slot", Design("Walker0", {{nullptr, nullptr}, {"Gun0", "Shell0"}}), false, false});
	// Level 0 is a real shield and differs from -1.
	cases.push_back({"a shield", Design("Walker0", {{"Gun0", "Shell0"}}, 0), false, false});
	CUnitDesign scripted = base;
	// The last byte of the GUID is changed, so a comparison that stopped early would miss it.
	scripted.scriptGuid.Data4[7] = 1;
	cases.push_back({"another script", scripted, false, false});
	CUnitDesign upper = base;
	upper.name = "A";
	CUnitDesign lower = base;
	lower.name = "a";
	for (const Case& c : cases)
	{
		EXPECT_EQ(base.Equals(c.other), c.equal) << c.what;
		// Asked in both directions, since equality has to be symmetric.
		EXPECT_EQ(c.other.Equals(base), c.equal) << c.what;
		EXPECT_EQ(PredefinedDesignEquals(base, c.other), c.sameTemplate) << c.what;
		// The designer's edited form compares alike, and a design made from it is the design again.
		CUnitDesignView view;
		view.FromDesign(c.other);
		EXPECT_EQ(base.EqualsView(view), c.equal) << c.what;
		CUnitDesign made;
		// A stale total, so that the 0 expected below shows InitFromView resetting it.
		made.totalCost = 7;
		made.InitFromView(view);
		EXPECT_TRUE(made.Equals(c.other)) << c.what;
		EXPECT_STREQ(made.name.Text(), c.other.name.Text()) << c.what;
		EXPECT_EQ(made.number, -1) << c.what;
		EXPECT_EQ(made.totalCost, 0) << c.what;
	}
	// The technology state finds a stored design equal to an edited one, whatever its name.
	const i32 stored = state.AddDesign(base);
	CUnitDesignView view;
	// The edited design carries number 9 and the name "Other", yet the search returns the stored
	// one, so neither takes part in it.
	view.FromDesign(renamed);
	const CUnitDesign* found = state.FindEqualDesignView(view);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->number, stored);
	view.FromDesign(Design("Walker0", {{"Gun0", nullptr}}));
	EXPECT_EQ(state.FindEqualDesignView(view), nullptr);
	CUnitDesign fromNothing;
	// Set to a value other than the default, so that the reset can be seen.
	fromNothing.chassis = 5;
	fromNothing.InitFromUnit(nullptr);
	EXPECT_EQ(fromNothing.chassis, -1) << "no unit: the default design";
	EXPECT_FALSE(PredefinedDesignEquals(upper, lower)) << "template names compare with case";

	// Toggling: a design of newer versions finds the template made from the older one and removes it.
	TogglePredefinedDesign(1, base);
	// Race 1 uses the store at index 0.
	ASSERT_EQ(PredefinedDesigns[0].count, 1);
	const CUnitDesign& templ = PredefinedDesigns[0][0];
	EXPECT_EQ(templ.number, -1);
	// A template keeps the table in the upper half of the id and clears the version in the lower
	// half, so that later versions still match it.
	EXPECT_EQ(templ.slots[0].part, Id("Gun0") & static_cast<i32>(0xFFFF0000u));
	EXPECT_EQ(IsPredefinedDesign(1, Design("Walker1", {{"Gun1", "Shell0"}})), 1);
	EXPECT_EQ(IsPredefinedDesign(2, base), 0) << "another race's store";
	TogglePredefinedDesign(1, Design("Walker1", {{"Gun1", "Shell0"}}));
	EXPECT_EQ(PredefinedDesigns[0].count, 0);
	// Races without a store: toggling must be ignored instead of indexing outside
	// PredefinedDesigns, as race 0 would with index -1.
	for (i32 race : {0, 4, -1})
	{
		TogglePredefinedDesign(race, base);
		EXPECT_EQ(IsPredefinedDesign(race, base), 0) << race;
	}
}

TEST_F(UnitDesignTest, DesignListsStoreUpdateDeleteAndMove)
{
	// Numbers are handed out from 0, so these four designs get 0 to 3.
	const i32 gunner = state.AddDesign(Design("Walker0", {{"Gun0", nullptr}}));
	const i32 heavy = state.AddDesign(Design("Walker0", {{"Gun0", "Shell0"}}));
	const i32 flyer = state.AddDesign(Design("Copter0", {{"Gun0", nullptr}}));
	const i32 boat = state.AddDesign(Design("Boat0"));
	EXPECT_EQ(Numbers(state.militaryDesigns), (std::vector<i32>{flyer, heavy, gunner})) << "new designs in front";
	// The boat goes to the water list, not the civil one, although its flags mark it civil.
	EXPECT_EQ(Numbers(state.waterDesigns), (std::vector<i32>{boat}));
	EXPECT_STREQ(state.FindMilitaryDesign(gunner)->name.Text(), "Walker Mk I Gun") << "the default name";
	CUnitDesign sameParts = Design("Walker0", {{"Gun0", nullptr}});
	sameParts.name = "Another name";
	EXPECT_EQ(state.AddDesign(sameParts), gunner) << "an equal design is not stored twice";
	EXPECT_EQ(state.militaryDesigns.count, 3);
	EXPECT_EQ(state.AddDesign(Design(nullptr)), 4) << "a design without chassis takes a number";
	EXPECT_EQ(state.FindDesignAnyList(4), nullptr) << "and is not stored";

	// Moving: after a later and after an earlier design; across lists and onto itself nothing happens.
	state.MoveDesignAfter(flyer, gunner);
	EXPECT_EQ(Numbers(state.militaryDesigns), (std::vector<i32>{heavy, gunner, flyer}));
	state.MoveDesignAfter(flyer, heavy);
	EXPECT_EQ(Numbers(state.militaryDesigns), (std::vector<i32>{heavy, flyer, gunner}));
	// The three pairs are an anchor in another list, a design moved after itself, and an unknown
	// number.
	for (const auto& [number, anchor] : {std::pair{flyer, boat}, std::pair{flyer, flyer}, std::pair{77, heavy}})
	{
		state.MoveDesignAfter(number, anchor);
		EXPECT_EQ(Numbers(state.militaryDesigns), (std::vector<i32>{heavy, flyer, gunner})) << number << anchor;
	}

	// Updating: in place while the list fits, moved to the front of the other list when it does not.
	CUnitDesign update = *state.FindMilitaryDesign(heavy);
	// Changes a copy; the stored design stays as it is until UpdateDesign.
	update.slots[0].subPart = -1;
	update.slots[1].part = Id("Radar0");
	// Gun0 is still mounted, so the design remains military and keeps its place.
	EXPECT_EQ(state.UpdateDesign(update), 1);
	EXPECT_EQ(state.FindMilitaryDesign(heavy)->totalCost, 1000 + 300 + 120);
	// Radar0 alone is no weapon, so the design turns civil and changes lists, which the result 2
	// reports.
	update.slots[0].part = -1;
	EXPECT_EQ(state.UpdateDesign(update), 2);
	EXPECT_EQ(state.FindMilitaryDesign(heavy), nullptr);
	ASSERT_NE(state.FindCivilDesign(heavy), nullptr);
	EXPECT_EQ(state.FindCivilDesign(heavy)->flags, 0x21);
	update.number = 77;
	// The result 1 also covers this case, so by itself it does not prove that something was
	// updated.
	EXPECT_EQ(state.UpdateDesign(update), 1) << "an unknown number";
	EXPECT_EQ(state.FindDesignAnyList(77), nullptr);

	// Deleting keeps the design in the deleted list; its number is never given again.
	state.DeleteDesign(gunner);
	// The second call finds nothing to delete, and the deleted list must not gain a second entry.
	state.DeleteDesign(gunner);
	EXPECT_EQ(state.FindDesignAnyList(gunner), nullptr);
	ASSERT_EQ(state.deletedDesigns.count, 1);
	EXPECT_EQ(state.deletedDesigns[0].number, gunner);
	// The same parts as the deleted design, yet it gets a new number: deleted designs are not
	// searched for equals. 5 follows because the design without chassis used up 4.
	EXPECT_EQ(state.AddDesign(Design("Walker0", {{"Gun0", nullptr}})), 5);

	// Parts offered for a slot: available weapons, then other parts, whose mount mask fits.
	CDynArray<i32> parts;
	// A leftover entry, which shows that ListPartsForSlot replaces the contents instead of
	// appending.
	parts.Add(123);
	state.ListPartsForSlot(0x3, parts);
	// Radar0's mask 0x5 shares bit 0x1 with 0x3 and is still not offered, so one common bit is not
	// enough to fit. Gun1 is missing because "Guns" has not been researched.
	EXPECT_EQ(std::vector<i32>(parts.begin(), parts.end()), (std::vector<i32>{Id("Gun0")}));
	state.ListPartsForSlot(0x5, parts);
	EXPECT_EQ(std::vector<i32>(parts.begin(), parts.end()), (std::vector<i32>{Id("Radar0")}));
}

TEST_F(UnitDesignTest, UpgradesRenameOnlyDesignsThatKeptTheDefaultName)
{
	const i32 plain = state.AddDesign(Design("Walker0", {{"Gun0", nullptr}}));
	// The radar is needed here: names do not count in Equals, so without it AddDesign would return
	// the number of the plain design.
	CUnitDesign named = Design("Walker0", {{"Gun0", nullptr}, {"Radar0", nullptr}});
	named.name = "Bruiser";
	const i32 renamed = state.AddDesign(named);
	const i32 boat = state.AddDesign(Design("Boat0", {{"Gun0", nullptr}}));

	// Unlocks Walker1. Stored designs move to the new version under their old numbers, which is
	// why they can be looked up by number afterwards.
	state.AddResearch(FindEntryByName("Armour"));
	const CUnitDesign* upgraded = state.FindDesignAnyList(plain);
	EXPECT_EQ(upgraded->chassis, Id("Walker1"));
	EXPECT_STREQ(upgraded->name.Text(), "Walker Mk II Gun");
	// Totals are worked out again with the upgrade: 1000 + 300 becomes 1400, and 1450 once Gun1
	// replaces Gun0.
	EXPECT_EQ(upgraded->totalCost, 1100 + 300);
	EXPECT_EQ(state.FindDesignAnyList(renamed)->chassis, Id("Walker1"));
	EXPECT_STREQ(state.FindDesignAnyList(renamed)->name.Text(), "Bruiser");

	state.AddResearch(FindEntryByName("Guns"));
	EXPECT_EQ(state.FindDesignAnyList(plain)->slots[0].part, Id("Gun1"));
	EXPECT_EQ(state.FindDesignAnyList(plain)->totalCost, 1100 + 350);
	EXPECT_EQ(state.FindDesignAnyList(boat)->slots[0].part, Id("Gun1")) << "weapons upgrade the water list too";
	// The Boat0 table has a single version, so the hull has nothing to upgrade to.
	EXPECT_EQ(state.FindDesignAnyList(boat)->chassis, Id("Boat0"));
}

TEST_F(UnitDesignTest, TheDesignersViewShowsSlotsSocketsAndTheDefaultName)
{
	using Slot = CUnitDesignView::SSlot;
	CUnitDesign design = Design("Walker1", {{"Gun1", "Shell0"}, {"Radar0", nullptr}}, 1);
	design.scriptGuid.Data1 = 9;
	design.name = "Bruiser";
	CUnitDesignView view;
	// Preset so that the 0 expected below shows FromDesign clearing it.
	view.designerFlags = 5;
	view.FromDesign(design);
	EXPECT_EQ(view.chassis, Id("Walker1"));
	EXPECT_EQ(view.shieldGenerator, 1);
	EXPECT_EQ(view.scriptGuid.Data1, 9u);
	EXPECT_STREQ(view.name.Text(), "Bruiser");
	EXPECT_EQ(view.designerFlags, 0);
	// Fields are flags, slot mask, part, sub-part mask and sub-part. Bit 0x2 marks a part that
	// takes a sub-part and 0x8 a mounted one; 0x1 and 0x4 are both set in the filled slots.
	const Slot expected[] = {
		{0x1 | 0x2 | 0x4 | 0x8, 0x3, Id("Gun1"), 0x8, Id("Shell0")}, // a gun with its shell
		{0x1 | 0x4, 0x5, Id("Radar0"), 0, -1},                       // a part that takes no sub-part
		{0, 0, -1, 0, -1},                                           // no such slot
		{0, 0, -1, 0, -1},
	};
	for (i32 i = 0; i < CUnitDesign::eSlotCount; ++i)
	{
		EXPECT_EQ(view.slots[i], expected[i]) << "slot " << i;
	}
	// Taking the shell out clears 0x8 and leaves 0x2, since the gun can still take one.
	design.slots[0].subPart = -1;
	view.FromDesign(design);
	EXPECT_EQ(view.slots[0].flags, 0x1 | 0x2 | 0x4) << "a socket without a sub-part";

	view.SetDefaultName();
	EXPECT_STREQ(view.name.Text(), "Walker Mk II Gun") << "the part's name is that of its first version";

	view.FromDesign(Design(nullptr, {{"Gun0", nullptr}}));
	EXPECT_EQ(view.slots[0], Slot{}) << "without chassis every slot is empty";
}

TEST_F(UnitDesignTest, DesignsFromPeersNeedAvailableFittingParts)
{
	struct Case
	{
		const char* what;
		CUnitDesign design;
		i32 available;
	};
	CUnitDesign outside = Design("Walker0");
	// The upper half, 0x7FFF, is a table number far beyond the eight used here.
	outside.slots[0].part = 0x7FFF0000;
	CUnitDesign unknownVersion = Design("Walker0");
	// The walker table holds versions 0 and 1, so version 5 must be refused before any record is
	// read.
	unknownVersion.chassis = Id("Walker0") + 5;
	CUnitDesign orphan = Design("Walker0");
	// Slot 2 has neither a part nor a mask on this chassis.
	orphan.slots[2].subPart = Id("Shell0");
	// Level 1 is within the chassis limit and fails for want of research, while level 2 is over
	// the limit as well. Of the negative levels, -1 is accepted as no shield and -7 is refused.
	// Gun0 as a sub-part fails because its mask 0x3 does not fit the gun's sub-part mask 0x8.
	const Case cases[] = {
		{"parts and sub-part available and fitting", Design("Walker0", {{"Gun0", "Shell0"}, {"Radar0", nullptr}}), 1},
		{"shield level 0", Design("Walker0", {}, 0), 1},
		{"a chassis version not researched", Design("Walker1"), 0},
		{"a part version not researched", Design("Walker0", {{"Gun1", nullptr}}), 0},
		{"a part that does not fit its slot", Design("Walker0", {{"Radar0", nullptr}}), 0},
		{"a part in a slot the chassis lacks",
		 Design("Walker0", {{nullptr, nullptr}, {nullptr, nullptr}, {"Gun0", nullptr}}), 0},
		{"a sub-part that does not fit its part", Design("Walker0", {{"Gun0", "Gun0"}}), 0},
		{"a sub-part without part", orphan, 0},
		{"a shield level not researched", Design("Walker0", {}, 1), 0},
		{"a shield level above the chassis' limit", Design("Walker0", {}, 2), 0},
		{"a negative shield level", Design("Walker0", {}, -7), 0},
		{"no chassis", Design(nullptr), 0},
		{"a table outside the database", outside, 0},
		{"a version outside its table", unknownVersion, 0},
		{"a part as chassis", Design("Gun0"), 0},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(state.IsDesignAvailable(c.design), c.available) << c.what;
	}
	state.AddResearch(FindEntryByName("Armour"));
	EXPECT_EQ(state.IsDesignAvailable(Design("Walker0")), 1) << "an older version stays buildable";
	EXPECT_EQ(state.IsDesignAvailable(Design("Walker1")), 1);
}

TEST_F(UnitDesignTest, TemplatesWaitForTheTechnologyTheyNeed)
{
	// Templates of race 1: the gun on a slot the walker lacks, a shield of level 1, and one the state can build.
	CUnitDesign noSlot = Design("Walker0", {{nullptr, nullptr}, {nullptr, nullptr}, {"Gun0", nullptr}});
	CUnitDesign shielded = Design("Walker0", {}, 1);
	CUnitDesign buildable = Design("Walker0", {{"Gun0", "Shell0"}});
	buildable.name = "Kept";
	// The three differ as templates, so each call adds one and none removes another.
	for (const CUnitDesign* templ : {&noSlot, &shielded, &buildable})
	{
		TogglePredefinedDesign(1, *templ);
	}
	CUnitDesignList list;
	// The second argument switches handing over on or off; with 0 the callback must not run, even
	// for the template that can be built.
	list.FillFromProfile(1, 0);
	list.HandOverAvailable(
		state, [](void*, const CUnitDesign&) { ADD_FAILURE() << "handed over while disabled"; }, nullptr);
	list.FillFromProfile(1, 1);
	struct SAdded
	{
		std::vector<std::string> names;
	} added;
	// The lambda captures nothing and gets its target through the context pointer.
	auto collect = [](void* context, const CUnitDesign& design)
	{ static_cast<SAdded*>(context)->names.push_back(design.name.Text()); };
	list.HandOverAvailable(state, collect, &added);
	EXPECT_EQ(added.names, (std::vector<std::string>{"Kept"}));
	// A template handed over leaves the list, so of three the two blocked ones remain.
	ASSERT_EQ(list.designs.count, 2);

	// Research that unlocks a newer walker hands over nothing: version 0 of the table needed no research.
	state.AddResearch(FindEntryByName("Armour"));
	// Called after AddResearch, so the list checks against a state that already has the research.
	list.OnResearchCompleted(FindEntryByName("Armour"), state, collect, &added);
	EXPECT_EQ(list.designs.count, 2);

	// The list saves its four words; reading them takes the templates from the store again.
	CBuffer buffer;
	{
		CMemoryStream stream(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(list.Save(stream), 1);
	}
	// Four little-endian words. The last one, from byte 12, is the race, which the loop below
	// overwrites.
	EXPECT_EQ(buffer.Bytes(), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
	// Removes noSlot, leaving shielded and buildable. The loaded count of 2 therefore comes from
	// the store, where "Kept" still is, and not from the two templates the saved list held.
	TogglePredefinedDesign(1, noSlot); // the store changed since the save
	std::vector<u8> saved = buffer.Bytes();
	// Races 0 and 9 have no store: loading still succeeds and keeps the race, but the list stays
	// empty.
	for (const auto& [race, templates] : {std::pair{1, 2}, std::pair{0, 0}, std::pair{9, 0}})
	{
		saved[12] = static_cast<u8>(race);
		CBuffer in;
		in.Set(saved);
		CMemoryStream stream(&in.data, &in.size, CStreamBase::eModeRead);
		CUnitDesignList loaded;
		EXPECT_EQ(loaded.Load(stream), 1);
		EXPECT_EQ(loaded.race, race);
		EXPECT_EQ(loaded.designs.count, templates) << race;
	}
	CBuffer cut;
	// Ten bytes end in the middle of the third word, so Load must report failure.
	cut.Set(std::vector<u8>(saved.begin(), saved.begin() + 10));
	CMemoryStream shortStream(&cut.data, &cut.size, CStreamBase::eModeRead);
	CUnitDesignList refused;
	EXPECT_EQ(refused.Load(shortStream), 0);
}

TEST_F(UnitDesignTest, StoredFormOfADesign)
{
	CUnitDesign design = Design("Boat0", {{nullptr, nullptr}, {"Radar0", nullptr}});
	design.number = 3;
	// Flags and totals are filled in by hand with what the definitions give: 30 + 6 and 700 + 120.
	design.flags = 0x22;
	design.totalTime = 36;
	design.totalCost = 820;
	// Chosen so that the little-endian bytes read 1, 2, 3, 4 and the start of the GUID is easy to
	// spot.
	design.scriptGuid.Data1 = 0x04030201;
	const std::vector<u8> bytes = DesignBytes(design);
	// Number, chassis, flags and time. Records are stored by name with a 32-bit length in front,
	// not by id, and a missing one is an empty name of length 0.
	std::vector<u8> expected = {3, 0, 0, 0, 5, 0, 0, 0, 'B', 'o', 'a', 't', '0', 0x22, 0, 0, 0, 36, 0, 0, 0};
	for (u8 b : std::vector<u8>{0x34, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})
	{
		expected.push_back(b); // cost 820, no shield, GUID begins
	}
	expected.insert(expected.end(), 12, 0);
	// Two zero lengths of four bytes, one for the part and one for the sub-part.
	expected.insert(expected.end(), 8, 0); // slot 0: no part, no sub-part
	for (u8 b : std::vector<u8>{6, 0, 0, 0, 'R', 'a', 'd', 'a', 'r', '0', 0, 0, 0, 0})
	{
		expected.push_back(b); // slot 1
	}
	expected.insert(expected.end(), 16 + 4, 0); // slots 2 and 3, then the empty name
	EXPECT_EQ(bytes, expected);

	CBuffer in;
	in.Set(bytes);
	CMemoryStream stream(&in.data, &in.size, CStreamBase::eModeRead);
	CUnitDesign loaded;
	EXPECT_EQ(loaded.Load(stream), 1);
	EXPECT_TRUE(loaded.Equals(design));
	// Saving again also covers number, totals and flags, which Equals does not compare in full.
	EXPECT_EQ(DesignBytes(loaded), bytes);
}
