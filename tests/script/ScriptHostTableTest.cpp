/*
 * Tests the table of host functions that scripts call by index, the stubs that forward such calls
 * to map objects, and the registry that sorts the entries into script types. The first tests pin
 * positions, names, parameters and shared functions, since a shifted entry would make a script run
 * another function. Others run small scripts through a CScriptRig to see which calls arrive and
 * what comes back. The entries are global: the test that removes them installs them again before
 * it ends. ScriptRegistryTest fills the host table and the type list before each of its tests and
 * takes both down afterwards.
 */
#include "ScriptTestSupport.h"
#include "script/ScriptHandles.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/MapObject.h"

#include <cstring>
#include <map>
#include <set>

namespace
{
struct SPosition
{
	i32 index;
	const char* name;
	u8 type;
	const char* params;
	// Differs from params where the call also pops its target: GetHP has no parameters but the
	// signature h, and FindNearestEnemyTarget has i and hi. StoreCamera pops no target, so both
	// strings are equal.
	const char* signature;
};

/** Positions that compiled scripts rely on, with their parameters and what the machine pops. */
const SPosition Positions[] = {
	{0, "GetDistance", eScriptTypeRoot, "iiii", "iiii"},
	{5, "ScriptStreamValue", eScriptTypeRoot, "i", "a"},
	{11, "ScriptStreamCountedRef", eScriptTypeUnitBase, "h", "a"},
	{12, "ScriptAddRef", eScriptTypeUnitBase, "u", "u"},
	{29, "FindNearestEnemyTarget", eScriptTypeUnit, "i", "hi"},
	{55, "GetHP", eScriptTypeUnit, "", "h"},
	{304, "DoNothing3", eScriptTypePlatoon, "ii", "hii"},
	{349, "MemberSetWeaponMode", eScriptTypePlatoon, "iiu", "hiiu"},
	{365, "StoreCamera", eScriptTypeScenarioBase, "i", "i"},
	{367, "StoreCamera", eScriptTypeScenarioBase, "", ""},
	{385, "IsAnyMissionFlag20InMask", eScriptTypeCampaign, "ii", "ii"},
	{398, "SetCampaignMission", eScriptTypeCampaign, "isssiiiiiiiiii", "isssiiiiiiiiii"},
	{400, "DoNothing1", eScriptTypeCampaign, "h", "h"},
	{440, "GetMoneySentToOrbit", eScriptTypePlayer, "", "h"},
	{477, "ScriptStreamObjectRef", eScriptTypePlayer, "h", "a"},
	{480, "SetConsoleText", eScriptTypeMission, "s", "hs"},
	{481, "SetConsoleText2", eScriptTypeMission, "sssssss", "hsssssss"},
	{544, "SetConsoleText2", eScriptTypeMission, "siiiiii", "hsiiiiii"},
	{545, "SetConsoleText2", eScriptTypeMission, "ssssss", "hssssss"},
	{605, "SetConsoleText2", eScriptTypeMission, "ss", "hss"},
	{606, "SetConsoleText2", eScriptTypeMission, "si", "hsi"},
	{607, "AddBriefing", eScriptTypeMission, "sssssss", "hsssssss"},
	{733, "AddBriefing", eScriptTypeMission, "s", "hs"},
	{734, "RegisterGoal", eScriptTypeMission, "isssssss", "hisssssss"},
	{859, "RegisterGoal", eScriptTypeMission, "isi", "hisi"},
	{860, "SetConsoleText", eScriptTypeMission, "s", "hs"},
	{862, "RegisterGoal", eScriptTypeMission, "is", "his"},
	{868, "SetMiningQuantum", eScriptTypeMission, "i", "i"},
	{893, "EnableGoal", eScriptTypeMission, "ii", "hii"},
	{901, "CommandUserArea9", eScriptTypeMissionUnit, "iiiiii", "hiiiiii"},
	{981, "CommandStop", eScriptTypeMissionUnit, "", "h"},
	{1003, "GetMoneySentToOrbit", eScriptTypePlayer, "", "h"},
	{1008, "SetConsoleTextCol", eScriptTypeMission, "is", "his"},
	{1009, "SetConsoleTextCol2", eScriptTypeMission, "isssssss", "hisssssss"},
	{1134, "SetConsoleTextCol2", eScriptTypeMission, "isi", "hisi"},
	{1135, "BroadcastScriptEvent", eScriptTypeScenarioBase, "iiiii", "iiiii"},
	{1136, "CreateUnitAtBase", eScriptTypePlayer, "iiissssss", "hiiissssss"},
	{1137, "ScriptRandom", eScriptTypeRoot, "i", "i"},
	{1147, "CommandUserArea0", eScriptTypePlatoonUnit, "iiiiii", "hiiiiii"},
	{1218, "CommandStop", eScriptTypePlatoonUnit, "", "h"},
	{1221, "ScriptReleaseObject", eScriptTypePlatoonUnit, "h", "h"},
	{1222, "ReturnZero3", eScriptTypeRoot, "iai", "iai"},
	{1223, "ReturnZero2", eScriptTypeRoot, "ai", "ai"},
};

/** The descriptors of a list (none for null). */
std::vector<CScriptMemberDesc*> Items(CScriptMemberList* list)
{
	// The copy holds plain pointers and takes no references, so it must not outlive the list.
	return list ? std::vector<CScriptMemberDesc*>(list->items.begin(), list->items.end())
				: std::vector<CScriptMemberDesc*>();
}

/** Pairs of indexes that must run one function. */
const std::pair<i32, i32> SameFunction[] = {{8, 10},    {480, 860}, {313, 349}, {981, 1218}, {901, 1138},
											{11, 1219}, {12, 1220}, {13, 1221}, {73, 337},   {8, 900}};
} // namespace

TEST(ScriptHostTableTest, EntriesStandAtTheirPositions)
{
	for (const SPosition& p : Positions)
	{
		const SScriptHostEntry& e = GetScriptHostEntry(p.index);
		EXPECT_EQ(e.index, p.index);
		EXPECT_STREQ(e.name, p.name) << p.index;
		EXPECT_EQ(e.type, p.type) << p.index;
		EXPECT_STREQ(e.params, p.params) << p.index;
		EXPECT_STREQ(e.signature, p.signature) << p.index;
	}
}

TEST(ScriptHostTableTest, TextFamiliesCountFromSixTextsDownToOneInteger)
{
	// Variant with k extras of kind digits v (text 0, integer 1; first extra most significant) at
	// first + 128 - 2^(k+1) + v.
	const i32 firsts[] = {481, 607, 734, 1009};
	// Each family covers 2 + 4 + ... + 64 = 126 entries, so the one at 481 ends at 606, just
	// before the next at 607.
	for (i32 first : firsts)
	{
		const std::string base = GetScriptHostEntry(first).params;
		// The first entry has all six extras, so cutting six letters leaves the fixed part: s for
		// 481, is for 734.
		const std::string stem = base.substr(0, base.size() - 6);
		for (i32 k = 1; k <= 6; k++)
		{
			for (i32 v = 0; v < (1 << k); v++)
			{
				std::string extras;
				for (i32 j = k - 1; j >= 0; j--)
				{
					extras += (v >> j) & 1 ? 'i' : 's';
				}
				// 2 << k is 2^(k+1). For first 481, k = 1 and v = 1 this is 481 + 128 - 4 + 1 =
				// 606, whose parameters are si. For k = 6 and v = 0 it is 481 itself.
				const SScriptHostEntry& e = GetScriptHostEntry(first + 128 - (2 << k) + v);
				EXPECT_EQ(std::string(e.params), stem + extras) << e.index;
				EXPECT_STREQ(e.name, GetScriptHostEntry(first).name);
			}
		}
	}
}

TEST(ScriptHostTableTest, SharedFunctionsAndOwners)
{
	std::map<u8, i32> owners;
	i32 distinct = 0;
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		const SScriptHostEntry& e = GetScriptHostEntry(i);
		owners[e.owner]++;
		// A negative sameAs marks the first entry of a function; the others point back to an
		// earlier index.
		if (e.sameAs < 0)
		{
			distinct++;
			continue;
		}
		const SScriptHostEntry& first = GetScriptHostEntry(e.sameAs);
		EXPECT_LT(e.sameAs, i);
		EXPECT_STREQ(e.name, first.name) << i;
		EXPECT_EQ(e.function, first.function) << i;
		// Only the lengths have to agree; the letters of two entries may differ.
		EXPECT_EQ(std::strlen(e.signature), std::strlen(first.signature)) << i;
	}
	// The five owner counts below add up to 1224, enough for the indexes 0 to 1223. Adding an
	// entry or changing its owner shifts these sums.
	EXPECT_EQ(distinct, 1081);
	EXPECT_EQ(owners[eScriptHostScriptApi], 809);
	EXPECT_EQ(owners[eScriptHostUnits], 311);
	EXPECT_EQ(owners[eScriptHostCampaign], 47);
	EXPECT_EQ(owners[eScriptHostBuiltin], 45);
	EXPECT_EQ(owners[eScriptHostEmptyBody], 12);
	for (const auto& [a, b] : SameFunction)
	{
		const SScriptHostEntry& later = GetScriptHostEntry(b);
		// Neither index of a pair has to be the first entry, so both are taken back to their root
		// before they are compared.
		const i32 root = later.sameAs < 0 ? b : later.sameAs;
		const SScriptHostEntry& earlier = GetScriptHostEntry(a);
		EXPECT_EQ(earlier.sameAs < 0 ? a : earlier.sameAs, root) << a << " " << b;
	}
	// 440 and 1003 share a name but are two functions.
	EXPECT_EQ(GetScriptHostEntry(1003).sameAs, -1);
}

TEST(ScriptHostTableTest, OnlyLaterSubsystemsWait)
{
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		const SScriptHostEntry& e = GetScriptHostEntry(i);
		const bool ownNow = e.owner == eScriptHostBuiltin || e.owner == eScriptHostEmptyBody;
		if (ownNow)
		{
			EXPECT_FALSE(IsScriptHostWaiting(e)) << i;
		}
		// The campaign controller installs its functions from above the runtime; so do the mission's end and its
		// notice to the campaign.
		if (e.owner == eScriptHostCampaign || i == 896 || i == 898)
		{
			// These entries share one function until their own is installed. The else keeps them
			// out of the mission rule below, which would demand that they do not wait.
			EXPECT_EQ(e.function, &ScriptHostInstalled) << i;
		}
		else if (e.owner == eScriptHostScriptApi && e.type == eScriptTypeMission)
		{
			EXPECT_FALSE(IsScriptHostWaiting(e)) << i;
		}
		// The script host API runs the unit and platoon-member functions.
		if (e.type == eScriptTypeMissionUnit || e.type == eScriptTypePlatoonUnit)
		{
			EXPECT_FALSE(IsScriptHostWaiting(e)) << i;
		}
	}
	// The virtual-operation stubs run now, and so do the unit type's free-standing functions.
	EXPECT_FALSE(IsScriptHostWaiting(GetScriptHostEntry(55)));
	EXPECT_FALSE(IsScriptHostWaiting(GetScriptHostEntry(337)));
	EXPECT_FALSE(IsScriptHostWaiting(GetScriptHostEntry(0)));
	EXPECT_FALSE(IsScriptHostWaiting(GetScriptHostEntry(102)));
	EXPECT_FALSE(IsScriptHostWaiting(GetScriptHostEntry(279)));
}

// Without the game's entries the runtime knows no host function: every index is absent and a machine registers none
// of them, so a call faults; the program machine made meanwhile takes the entries when the game installs them.
TEST(ScriptHostTableTest, WithoutTheGameEntriesNoHostFunctionRuns)
{
	const std::string trace = R"(
state s0
code
s0: 0x1900 5
    host ScriptTraceNumber
    0x1B00 4
)";
	CDisplayCapture display;
	// The entries are global, and the machine is reset with them so that the one used next is made
	// while they are absent.
	SetScriptHostEntries(nullptr);
	ResetScriptMachine();
	EXPECT_STREQ(GetScriptHostEntry(7).name, "");
	EXPECT_STREQ(GetScriptHostEntry(7).signature, "");
	EXPECT_EQ(GetScriptHostEntry(7).function, nullptr);
	// An absent entry still answers the index it was asked for, with empty texts and no function.
	EXPECT_EQ(GetScriptHostEntry(1223).index, 1223);
	{
		// The block ends this rig before the entries come back.
		CScriptRig rig;
		ASSERT_TRUE(rig.Load(trace));
		rig.State(0);
		EXPECT_FALSE(rig.faults.empty()) << "a call of an absent entry faults";
	}

	// Needed for the rest of this test and also for later tests, which expect the full table.
	InstallScriptHostEntries();
	EXPECT_STREQ(GetScriptHostEntry(7).name, "ScriptTraceNumber");
	CScriptMachine& machine = GetScriptMachine();
	CScriptImage image;
	CDynArray<u32> gates;
	FillGateTable(gates);
	// The image is read and relocated by hand, because this part runs on the program's own machine
	// and not on a rig.
	ASSERT_TRUE(ReadBody(AssembleBody(trace), image));
	ASSERT_TRUE(RelocateScriptImage(image, machine, gates));
	u8 variables[16] = {};
	const u32 vars = machine.Memory().Map(variables, sizeof variables, eGuestData);
	SScriptEntryScope scope;
	scope.writable[0] = image.dataAddress;
	machine.Call(image.stateTable[0], {vars}, &scope);
	// This is the value left by a call that came back normally, not an error.
	EXPECT_EQ(machine.GetLastFault(), eFaultReturned);
	// The mapping points at a local array, so it must go before the array does.
	EXPECT_TRUE(machine.Memory().Unmap(vars));
	// The capture spans both runs, so a single 5 shows that the first script printed nothing
	// before it faulted.
	EXPECT_EQ(display.All(), "5");
}

TEST(ScriptHostTableTest, AStubWithANullTargetAnswersZeroWithoutACall)
{
	// No map-object resolver is installed, so every handle is null for the stubs.
	CScriptRig rig;
	// Handle 0 and the unresolvable 0x55 must both count as null. The script copies esp to ebx
	// before the calls and works both into the result afterwards, so a stub that popped the wrong
	// number of words would spoil the expected 0.
	ASSERT_TRUE(rig.Load(R"(
state s0
state s1
code
s0: 0x1600 ebx, esp
    0x1900 0                   ; null target
    host GetHP
    0x1900 0x55                ; a number that names nothing
    0x1900 3
    0x1900 2
    0x1900 1
    0x1900 0x1234
    host FindObject            ; a sight-range stub: four script arguments
    0x305 ebx, esp
    0x300 eax, ebx
    0x1B00 4
s1: 0x1900 5
    host ScriptRandom
    0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 0u);
	EXPECT_TRUE(rig.faults.empty());
}

namespace
{
/** A map object whose operations note their calls. */
class CStubTarget : public CMapObject
{
public:
	u16 GetHP() override
	{
		calls++;
		return 77;
	}
	// Not counted in calls; the FindObject stub asks for it to fill the radius.
	i32 GetSightRange() override { return 9; }
	/** A search answers a counted reference of the caller's own, which the host call gives back. */
	CWorldObject* FindObject(i32 a, i32 b, i32 c, i32 d, i32 radius) override
	{
		calls++;
		lastArgs = {a, b, c, d, radius};
		if (found)
		{
			// Gives the caller a reference of its own, which the host call has to release again.
			found->AddRef();
		}
		return found;
	}
	i32 IsEnemy(CWorldObject* object) override
	{
		calls++;
		// 1 proves that the argument's handle was resolved to the right object; 2 would show that
		// another one or null came through.
		return object == found ? 1 : 2;
	}
	i32 IsLayingMines() override
	{
		calls++;
		// Must not reach the script: the stub has to turn this target away before calling.
		return 5;
	}
	i32 calls = 0;
	std::vector<i32> lastArgs;
	CWorldObject* found = nullptr;
};

CStubTarget* StubObjects[2];

CSerializable* ResolveStubObject(u32 handle)
{
	// A handle other than these two names nothing. The slots own no reference, so the test keeps
	// the objects alive.
	return handle == 0x10 ? StubObjects[0] : handle == 0x20 ? StubObjects[1] : nullptr;
}

u32 StubObjectHandle(CSerializable* object)
{
	return object == StubObjects[0] ? 0x10 : object == StubObjects[1] ? 0x20 : 0;
}

const SScriptHandleResolver StubResolver = {&ResolveStubObject, &StubObjectHandle};
} // namespace

TEST(ScriptHostTableTest, StubsCallTheOperationOnTheirTarget)
{
	CStubTarget* target = new CStubTarget();
	CStubTarget* other = new CStubTarget();
	// Without this flag the handle would count as dead, as the end of the test shows.
	target->flags |= CWorldObject::eFlagAttached;
	other->flags |= CWorldObject::eFlagAttached;
	target->found = other;
	StubObjects[0] = target;
	StubObjects[1] = other;
	SetScriptHandleResolver(eScriptHandleMapObject, &StubResolver);
	CScriptRig rig;
	// Arguments are pushed last first and the target after them: find pushes 4, 3, 2, 1 and then
	// 0x10, so FindObject sees a = 1 to d = 4.
	ASSERT_TRUE(rig.Load(R"(
state hp
state find
state enemy
state sapper
code
hp:     0x1900 0x10
        host GetHP
        0x1B00 4
find:   0x1900 4
        0x1900 3
        0x1900 2
        0x1900 1
        0x1900 0x10
        host FindObject
        0x1B00 4
enemy:  0x1900 0x20
        0x1900 0x10
        host IsEnemy
        0x1B00 4
sapper: 0x1900 0x10
        host IsLayingMines      ; a sapper stub: the target is not a sapper
        0x1B00 4
)"));
	EXPECT_EQ(rig.State(0), 77u);
	EXPECT_EQ(rig.State(1), 0x20u); // the found object comes back as its handle
	// The script passed only the first four; the 9 is the target's sight range.
	EXPECT_EQ(target->lastArgs, (std::vector<i32>{1, 2, 3, 4, 9}));
	EXPECT_EQ(rig.State(2), 1u);
	// GetHP, FindObject and IsEnemy make three. The sapper call and the call on the dead target
	// must leave it there.
	EXPECT_EQ(target->calls, 3);
	EXPECT_EQ(rig.State(3), 0u);
	EXPECT_EQ(target->calls, 3);
	// A dead object's handle names nothing.
	target->flags &= ~CWorldObject::eFlagAttached;
	EXPECT_EQ(rig.State(0), 0u);
	EXPECT_EQ(target->calls, 3);
	EXPECT_TRUE(rig.faults.empty());
	// The resolver goes before the objects, so no handle can reach a deleted one.
	SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
	StubObjects[0] = StubObjects[1] = nullptr;
	// One release each is enough, since the host call gave back the reference that FindObject
	// took.
	other->Release();
	target->Release();
}

class ScriptRegistryTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearScriptHostTable();
		RegisterScriptBuiltins();
	}
	void TearDown() override
	{
		// Shutting down the registry leaves the host table filled, so the table needs clearing of
		// its own.
		ShutdownScriptRegistry();
		ClearScriptHostTable();
	}

	// The array type derives directly from the root, which makes it a way to a type that has no
	// holder of its own here.
	static CScriptTypeDesc* Root() { return ScriptTypeArrayHolder.Get()->base; }

	/** Host indexes of a type's member list, in list order. */
	static std::vector<i32> MemberIndexes(CScriptTypeDesc* type)
	{
		std::vector<i32> indexes;
		if (type->members)
		{
			for (CScriptMemberDesc* desc : type->members->items)
			{
				indexes.push_back(desc->hostIndex);
			}
		}
		return indexes;
	}
};

TEST_F(ScriptRegistryTest, FillsTheHostTableAndTheTypeList)
{
	ASSERT_EQ(ScriptHostTable.count, ScriptHostFunctionCount);
	for (i32 i = 0; i < ScriptHostFunctionCount; i++)
	{
		EXPECT_EQ(ScriptHostTable[i], CScriptMachine::GetHostAddress(static_cast<u32>(i)));
	}
	// The list keeps its own order, not that of the class indexes; each value from 0 to 15 occurs
	// once.
	const i32 classIndexes[] = {1, 0, 11, 12, 14, 13, 3, 4, 7, 10, 2, 5, 6, 8, 9, 15};
	ASSERT_EQ(ScriptTypeList.count, 16);
	for (i32 i = 0; i < 16; i++)
	{
		EXPECT_EQ(ScriptTypeList[i]->classIndex, classIndexes[i]) << i;
		EXPECT_EQ(ScriptTypeList[i]->kind, eScriptKindClass);
	}
	// List order counts here: 10 down to 0 comes first and the three late indexes follow.
	EXPECT_EQ(MemberIndexes(Root()), (std::vector<i32>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1137, 1223, 1222}));
	EXPECT_EQ(ScriptTypeIntHolder->kind, eScriptKindInt);
	EXPECT_EQ(ScriptTypeStringHolder->kind, eScriptKindString);
	EXPECT_EQ(ScriptTypeArrayHolder->element, ScriptTypeIntHolder.Get());
}

TEST_F(ScriptRegistryTest, CountsOfDescriptorsSignaturesAndConstants)
{
	// Every host index is listed once, by the type the table names; events and commands have no index.
	std::set<i32> seen;
	i32 events = 0;
	i32 commands = 0;
	i32 constants = 0;
	std::set<CScriptTypeDesc*> types;
	for (CScriptTypeDesc* type : ScriptTypeList)
	{
		// Types share bases, so the set keeps each one once. The 16 listed types and the expected
		// 19 mean that three bases are reached only through this walk.
		for (CScriptTypeDesc* t = type; t; t = t->base)
		{
			types.insert(t);
		}
	}
	EXPECT_EQ(types.size(), 19u);
	for (CScriptTypeDesc* type : types)
	{
		for (CScriptMemberDesc* desc : Items(type->members))
		{
			// insert reports false for an index that is already there, so one function listed by
			// two types fails here.
			EXPECT_TRUE(seen.insert(desc->hostIndex).second) << desc->hostIndex;
			EXPECT_EQ(desc->flags, GetScriptHostEntry(desc->hostIndex).flags & eScriptHostStatic);
			// One parameter type for each letter of params; the popped target does not count.
			EXPECT_EQ(desc->paramTypes.count,
					  static_cast<i32>(std::strlen(GetScriptHostEntry(desc->hostIndex).params)));
		}
		for (CScriptMemberList* list : {type->events, type->commands})
		{
			for (CScriptMemberDesc* desc : Items(list))
			{
				EXPECT_EQ(desc->hostIndex, -1);
				(list == type->events ? events : commands)++;
			}
		}
		constants += type->constants.count;
	}
	EXPECT_EQ(seen.size(), static_cast<size_t>(ScriptHostFunctionCount));
	EXPECT_EQ(events, 135);
	EXPECT_EQ(commands, 50);
	EXPECT_EQ(constants, 58);
}

TEST_F(ScriptRegistryTest, ConstantsKeepTheirFirstValue)
{
	CScriptTypeDesc* unitBase = ScriptTypeList[0]->base;
	ASSERT_EQ(unitBase->constants.count, 43);
	// A known name answers 0 and keeps its value, so findEnemyUnit stays 1 and does not become 5.
	EXPECT_EQ(unitBase->AddConstant("findEnemyUnit", 5), 0);
	for (const SScriptConstant& c : unitBase->constants)
	{
		if (std::strcmp(c.name.Text(), "findEnemyUnit") == 0)
		{
			EXPECT_EQ(c.value, 1);
		}
	}
	// Names are case-sensitive: the capital F makes this a new constant, the 44th.
	EXPECT_EQ(unitBase->AddConstant("FindEnemyUnit", 5), 1);
	EXPECT_EQ(unitBase->constants.count, 44);
}

TEST_F(ScriptRegistryTest, ShutdownLeavesOnlyTheHeldTypes)
{
	CScriptTypeDesc* root = Root();
	CScriptTypeDesc* unit = ScriptTypeList[0];
	CScriptMemberDesc* desc = root->members->items[0];
	// These two references keep the descriptor and the unit type readable after the shutdown.
	desc->AddRef();
	unit->AddRef();
	ShutdownScriptRegistry();
	EXPECT_EQ(ScriptTypeList.count, 0);
	EXPECT_EQ(desc->refCount, 1); // its list let it go
	EXPECT_EQ(unit->refCount, 1); // only the test holds the unit type
	// Shutdown cuts the links even in a type that is still held, so types and members cannot keep
	// each other alive.
	EXPECT_EQ(unit->base, nullptr);
	EXPECT_EQ(unit->members, nullptr);
	// The test took no reference on root; it is still there because the array type keeps it as its
	// base.
	EXPECT_EQ(root->members, nullptr);
	EXPECT_EQ(ScriptTypeArrayHolder->base, root);
	EXPECT_EQ(ScriptHostTable.count, ScriptHostFunctionCount);
	desc->Release();
	unit->Release();
}
