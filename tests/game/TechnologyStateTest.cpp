#include "game/TechnologyState.h"

#include "ParameterFixture.h"
#include "base/ObjectArchive.h"
#include "databuilder/SampleData.h"
#include "game/SupplyCenters.h"
#include "game/UnitDesignList.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
/** Saves @p state through an object archive, followed by a guard byte. */
std::vector<u8> SaveTechnologyBytes(CTechnologyState& state)
{
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		EXPECT_EQ(state.Save(archive), 1);
		archive.WriteByte(0xA5);
		EXPECT_EQ(archive.Close(), 1);
	}
	return buffer.Bytes();
}

/** Loads @p bytes into @p state; answers 1 when the state and the guard byte after it read cleanly. */
int LoadTechnologyBytes(const std::vector<u8>& bytes, CTechnologyState& state)
{
	CBuffer buffer;
	buffer.Set(bytes);
	CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
	const int loaded = state.Load(archive);
	u8 guard = 0;
	archive.ReadByte(guard);
	return archive.Close() == 1 && loaded && guard == 0xA5;
}

i32 Id(const char* name)
{
	const i32 id = ParameterDatabase.FindRecordIdByName(name);
	EXPECT_NE(id, -1) << name;
	return id;
}

i32 Research(const char* name)
{
	const i32 number = FindEntryByName(name);
	EXPECT_NE(number, -1) << name;
	return number;
}

/** Hands a design to the technology state as the controller's order would at the next tick. */
void AddToState(void* context, const CUnitDesign& design)
{
	(void)static_cast<CTechnologyState*>(context)->AddDesign(design);
}

/** The sample database loaded into the global one, and a side-1 technology state on levels 0 and 1. */
class TechnologyStateTest : public CParameterFixture
{
protected:
	void SetUp() override
	{
		CParameterFixture::SetUp();
		ASSERT_EQ(LoadFile(BuildSampleParameters()), 1);
		state.Rebuild(nullptr, 1);
		state.OnLevelAdded(0);
		state.OnLevelAdded(1);
	}
	void TearDown() override
	{
		for (CUnitDesignArray& store : PredefinedDesigns)
		{
			store.SetSize(0, -1, 1);
		}
		CParameterFixture::TearDown();
	}

	CTechnologyState state;
};
} // namespace

TEST_F(TechnologyStateTest, ResearchUnlocksPartsBuildingsAndDesignsWithTheLevelSwitches)
{
	const i32 tank0 = Id("RIR_Tank0"), tank1 = Id("RIR_Tank1");
	const i32 cannon0 = Id("RIR_Cannon0"), cannon1 = Id("RIR_Cannon1");
	const i32 supply = Id("RIRBAB"), shield0 = Id("RIR_ShieldGenerator0");

	// Nothing researched: version 0 of every table that needs no research, of side 1 (and shields of side 0).
	EXPECT_EQ(state.FindAvailableChassis(tank1), tank0);
	EXPECT_EQ(state.FindAvailablePart(cannon1), cannon0);
	EXPECT_EQ(state.FindAvailableShieldGenerator(shield0), shield0);
	EXPECT_EQ(state.FindAvailableChassis(Id("ED_Tank0")), -1) << "another side's chassis";
	EXPECT_EQ(FindSameTable(state.availableBuildings, supply), -1) << "the supply centre needs research";
	EXPECT_NE(FindSameTable(state.levelAvailableBuildings[1], Id("RIR_TransportCentre")), -1);

	// The level's switches: the supply centre is off on level 1, the shield research is off for the player.
	state.SetBuildingEnabled(1, "RIRBAB", 0);
	state.SetResearchEnabled("RIR_Shield1", 0);

	// A design template of each kind: a tank with a cannon, and a tank with shield level 1.
	CUnitDesign armed;
	armed.chassis = tank1;
	armed.slots[0].part = cannon1;
	armed.name = "Hunter";
	TogglePredefinedDesign(1, armed);
	CUnitDesign shielded;
	shielded.chassis = tank0;
	shielded.shieldGenerator = 1;
	TogglePredefinedDesign(1, shielded);
	ASSERT_EQ(PredefinedDesigns[0].count, 2);
	EXPECT_EQ(PredefinedDesigns[0][0].chassis, tank0) << "templates name tables, not versions";

	state.AddStartingResearch(0);
	EXPECT_EQ(state.IsResearchCompleted(Research("BasicConstruction")), 1);
	EXPECT_EQ(state.IsResearchCompleted(Research("SkirmishStart")), 1);
	EXPECT_NE(state.availableResearch.Find(Research("RIR_Cannon2")), -1) << "its requirement is complete";

	CUnitDesignList list;
	list.FillFromProfile(1, 1);
	list.HandOverAvailable(state, AddToState, &state);
	ASSERT_EQ(list.designs.count, 1) << "the shielded template waits for the shield research";
	ASSERT_EQ(state.militaryDesigns.count, 1);
	const CUnitDesign& stored = state.militaryDesigns[0];
	EXPECT_EQ(stored.chassis, tank0);
	EXPECT_EQ(stored.slots[0].part, cannon0);
	EXPECT_STREQ(stored.name.Text(), "Hunter");

	CUnitDesign newest = armed;
	EXPECT_EQ(state.IsDesignAvailable(newest), 0) << "neither the armour nor the cannon research is done";

	// Armour: the tank's version 1 replaces version 0, and the supply centre is unlocked except on level 1.
	state.AddResearch(Research("RIR_Armour2"));
	EXPECT_EQ(state.FindAvailableChassis(tank0), tank1);
	EXPECT_EQ(state.availableRecords[CTechnologyState::eRecordsDomain1].Find(tank0), -1);
	EXPECT_EQ(state.militaryDesigns[0].chassis, tank1) << "stored designs follow the upgrade";
	EXPECT_NE(state.availableBuildings.Find(supply), -1);
	EXPECT_NE(state.levelAvailableBuildings[0].Find(supply), -1);
	EXPECT_EQ(state.levelAvailableBuildings[1].Find(supply), -1);
	EXPECT_NE(state.levelHeldBackBuildings[1].Find(supply), -1) << "switched off on this level";

	// Cannon: version 1 replaces version 0; the shield research its completion allows is held back.
	state.AddResearch(Research("RIR_Cannon2"));
	EXPECT_EQ(state.FindAvailablePart(cannon0), cannon1);
	EXPECT_EQ(state.militaryDesigns[0].slots[0].part, cannon1);
	EXPECT_EQ(state.IsDesignAvailable(newest), 1);
	EXPECT_EQ(state.availableResearch.Find(Research("RIR_Shield1")), -1);
	EXPECT_NE(state.heldBackResearch.Find(Research("RIR_Shield1")), -1);

	// Switching the level and the research back on makes both available.
	state.SetBuildingEnabled(1, "RIRBAB", 1);
	EXPECT_NE(state.levelAvailableBuildings[1].Find(supply), -1);
	state.SetResearchEnabled("RIR_Shield1", 1);
	EXPECT_NE(state.availableResearch.Find(Research("RIR_Shield1")), -1);

	// Shields: versions 1 and 2 enter in turn; the waiting template can now be built.
	CUnitDesign built;
	EXPECT_EQ(CUnitDesignList::InstantiateDesign(state, list.designs[0], built), 0);
	state.AddResearch(Research("RIR_Shield1"));
	EXPECT_EQ(state.FindAvailableShieldGenerator(shield0), Id("RIR_ShieldGenerator2"));
	ASSERT_EQ(CUnitDesignList::InstantiateDesign(state, list.designs[0], built), 1);
	EXPECT_EQ(built.chassis, tank1);
	EXPECT_EQ(built.shieldGenerator, 1);
}

TEST_F(TechnologyStateTest, ResearchNeedingTwoEntriesEntersOnceAfterBoth)
{
	// Entry "Both" needs "Tunnelling" and "RIR_Armour2": whichever completes first, it enters once, at the second.
	for (const bool tunnellingFirst : {true, false})
	{
		if (FindEntryByName("Both") == -1)
		{
			ParameterDatabase.research.SetSize(ParameterDatabase.research.count + 1, -1, 1);
			CResearchEntry& both = ParameterDatabase.research[ParameterDatabase.research.count - 1];
			both.name = "Both";
			both.race = 1;
			both.requirements.Add(Research("Tunnelling"));
			both.requirements.Add(Research("RIR_Armour2"));
		}
		state.Rebuild(nullptr, 1);
		const i32 both = Research("Both");
		state.AddResearch(Research("BasicConstruction"));
		const i32 first = tunnellingFirst ? Research("Tunnelling") : Research("RIR_Armour2");
		const i32 second = tunnellingFirst ? Research("RIR_Armour2") : Research("Tunnelling");
		state.AddResearch(first);
		EXPECT_EQ(state.availableResearch.Find(both), -1) << tunnellingFirst;
		state.AddResearch(second);
		state.AddResearch(second);
		EXPECT_NE(state.availableResearch.Find(both), -1) << tunnellingFirst;
		EXPECT_EQ(std::count(state.availableResearch.begin(), state.availableResearch.end(), both), 1)
			<< "entered once";
		EXPECT_EQ(state.IsResearchCompleted(second), 1);
		EXPECT_EQ(state.availableResearch.Find(second), -1) << "a completed entry leaves the available research";
	}
	// Numbers from a script or a peer outside the research array complete nothing.
	const i32 completed = state.completedResearch.count;
	for (i32 number : {-1, ParameterDatabase.GetResearchCount(), 0x7FFFFFFF})
	{
		state.AddResearch(number);
	}
	EXPECT_EQ(state.completedResearch.count, completed);
}

TEST_F(TechnologyStateTest, VersionsEnterOnlyAfterThePreviousOne)
{
	// Version 1 of the tank, granted without its predecessor being in the array, does not enter by research.
	state.availableRecords[CTechnologyState::eRecordsDomain1].RemoveAt(
		FindSameTable(state.availableRecords[CTechnologyState::eRecordsDomain1], Id("RIR_Tank0")));
	state.AddResearch(Research("RIR_Armour2"));
	EXPECT_EQ(state.FindAvailableChassis(Id("RIR_Tank1")), -1);

	// The same on a level: a building whose version 0 is not available there is not unlocked there.
	state.Rebuild(nullptr, 1);
	state.OnLevelAdded(2);
	state.AddResearch(Research("RIR_Armour2"));
	EXPECT_NE(state.levelAvailableBuildings[2].Find(Id("RIRBAB")), -1) << "version 0 is inserted";
	EXPECT_EQ(state.levelAvailableBuildings[1].count, 0) << "level 1 is no longer present after the rebuild";

	// Removing a level empties its arrays; -1 removes every level.
	state.OnLevelAdded(3);
	state.OnLevelRemoved(2);
	EXPECT_EQ(state.levelPresent[2], 0);
	EXPECT_EQ(state.levelAvailableBuildings[2].count, 0);
	EXPECT_GT(state.levelAvailableBuildings[3].count, 0);
	state.OnLevelRemoved(-1);
	EXPECT_EQ(state.levelAvailableBuildings[3].count, 0);
}

TEST_F(TechnologyStateTest, SaveAndLoadGiveTheSameBytes)
{
	state.AddStartingResearch(0);
	state.SetResearchEnabled("RIR_Shield1", 0);
	state.SetResearchEnabled("RIR_Shield1", 0); // switched off twice: two entries
	state.SetBuildingEnabled(1, "RIRBAB", 0);
	state.AddResearch(Research("RIR_Cannon2"));
	state.AddResearch(Research("RIR_Armour2"));
	CUnitDesign design;
	design.chassis = Id("RIR_Tank1");
	design.slots[0] = {Id("RIR_Cannon1"), Id("CannonShell")};
	design.scriptGuid.Data1 = 0x12345678;
	const i32 first = state.AddDesign(design);
	design.slots[0].subPart = -1;
	design.name = "Named";
	(void)state.AddDesign(design);
	state.DeleteDesign(first);
	CUnitDesign builder;
	builder.chassis = Id("RIR_Builder");
	(void)state.AddDesign(builder);

	const std::vector<u8> bytes = SaveTechnologyBytes(state);
	CTechnologyState loaded;
	ASSERT_EQ(LoadTechnologyBytes(bytes, loaded), 1);
	EXPECT_EQ(SaveTechnologyBytes(loaded), bytes);
	EXPECT_EQ(loaded.disabledResearch.count, 2);
	EXPECT_EQ(loaded.nextDesignNumber, 3);
	ASSERT_EQ(loaded.deletedDesigns.count, 1);
	EXPECT_EQ(loaded.deletedDesigns[0].slots[0].subPart, Id("CannonShell"));
	ASSERT_EQ(loaded.civilDesigns.count, 1);
	EXPECT_EQ(loaded.civilDesigns[0].chassis, Id("RIR_Builder"));
}

TEST_F(TechnologyStateTest, DamagedSavesAreRefusedOrCleaned)
{
	state.AddStartingResearch(0);
	const std::vector<u8> bytes = SaveTechnologyBytes(state);
	// The completed research follows the owner reference (4 bytes) and the side (4): count, grow step, numbers.
	const size_t completedAt = 8;
	u32 count = 0;
	std::memcpy(&count, bytes.data() + completedAt, 4);
	ASSERT_EQ(count, 2u);
	struct Case
	{
		const char* what;
		size_t at;
		u32 value;
	};
	const Case cases[] = {
		{"a research number past the research array", completedAt + 8, 0x00010000},
		{"a negative research number", completedAt + 8, 0xFFFFFFFF},
		{"research numbers out of order", completedAt + 8, 3},
		{"a count beyond the data", completedAt, 0x40000000},
		{"a grow step beyond the limit", completedAt + 4, 0x7FFFFFFF},
	};
	for (const Case& c : cases)
	{
		std::vector<u8> damaged = bytes;
		std::memcpy(damaged.data() + c.at, &c.value, 4);
		CTechnologyState loaded;
		EXPECT_EQ(LoadTechnologyBytes(damaged, loaded), 0) << c.what;
	}
	for (size_t cut : {size_t{3}, bytes.size() / 2, bytes.size() - 2})
	{
		CTechnologyState loaded;
		EXPECT_EQ(LoadTechnologyBytes(std::vector<u8>(bytes.begin(), bytes.begin() + static_cast<long>(cut)), loaded),
				  0)
			<< "cut at " << cut;
	}

	// A definition that the database no longer has is dropped, the rest of the state stays.
	std::vector<u8> renamed = bytes;
	const std::string name = "RIR_Tank0";
	auto at = std::search(renamed.begin(), renamed.end(), name.begin(), name.end());
	ASSERT_NE(at, renamed.end());
	*at = 'X';
	CTechnologyState loaded;
	ASSERT_EQ(LoadTechnologyBytes(renamed, loaded), 1);
	EXPECT_EQ(loaded.FindAvailableChassis(Id("RIR_Tank0")), -1);
	EXPECT_NE(loaded.FindAvailablePart(Id("RIR_Cannon0")), -1);
}

TEST_F(TechnologyStateTest, LandingBaseIsTheFirstAvailableBuildingOfKind29)
{
	EXPECT_EQ(FindLandingBaseDefinition(state, 1), Id("RIR_TransportCentre"));
	state.SetBuildingEnabled(1, "RIR_TransportCentre", 0);
	EXPECT_EQ(FindLandingBaseDefinition(state, 1), -1) << "switched off on this level";
	EXPECT_EQ(FindLandingBaseDefinition(state, 0), Id("RIR_TransportCentre"));
	for (i32 slot : {2, -1, 4})
	{
		EXPECT_EQ(FindLandingBaseDefinition(state, slot), -1) << slot;
	}
}
