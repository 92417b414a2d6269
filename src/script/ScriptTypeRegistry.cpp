/*
 * Builds the graph of script types at start-up and takes it apart at shutdown. RegisterScriptTypes
 * creates the types in a local CRegistration, then fills them with host functions, events,
 * commands, constants and base links, and finally publishes the class types in ScriptTypeList.
 * Host functions get their numbers from the shared ScriptHostTable as they are constructed, so the
 * order of the registration calls is part of the result. Types and descriptors hold counted
 * references to one another, often in cycles, which is why ShutdownScriptRegistry must cut the
 * links before it empties the list.
 */
#include "script/ScriptTypeRegistry.h"

#include "script/ScriptHostTable.h"
#include "script/ScriptTypes.h"
#include "script/machine/ScriptMachine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the types of ClassTypes, in that order. A position here is not a class index: position 0
// holds the type with classIndex 1.
CRefArray<CScriptTypeDesc> ScriptTypeList;
// The three holders each own a reference of their own, because the int, string and int array types
// are not in ScriptTypeList.
CRefHolder<CScriptTypeDesc> ScriptTypeIntHolder;
CRefHolder<CScriptTypeDesc> ScriptTypeStringHolder;
CRefHolder<CScriptTypeDesc> ScriptTypeArrayHolder;

namespace
{
void ReleaseList(CScriptMemberList*& list)
{
	// The pointer is cleared before the release: releasing descriptors may bring the code back to
	// the same type, which must then find no list.
	CScriptMemberList* old = list;
	list = nullptr;
	if (old)
	{
		old->Release();
	}
}

CScriptTypeDesc* AddToList(CScriptTypeDesc* type, CScriptMemberList*& list, CScriptMemberDesc* desc)
{
	if (!list)
	{
		list = new CScriptMemberList();
	}
	// The AddRef is balanced by the Release below, so the call takes over the reference its caller
	// got from new. The callers here do not release the descriptor afterwards.
	desc->AddRef();
	list->items.Add(desc);
	desc->Release();
	return type;
}

/** A run of event or command signatures with the same parameters. */
struct SSignatureRun
{
	i32 count;
	/** Parameter letters (ScriptTypeOfLetter; u is the unit type, p the player type). */
	const char* params;
	/** Result letter: 'i' or 0 for void. */
	char result;
};

const SSignatureRun RootEvents[] = {{2, "", 'i'}};
// Rows are expanded from left to right into one descriptor per count, 123 events in all. A changed
// count shifts the position of every event after it.
const SSignatureRun UnitBaseEvents[] = {
	{5, "", 'i'},        {1, "iii", 'i'}, {1, "u", 'i'},  {1, "iii", 'i'},  {1, "u", 'i'},       {1, "", 'i'},
	{2, "iii", 'i'},     {4, "u", 'i'},   {4, "i", 'i'},  {4, "u", 'i'},    {2, "", 'i'},        {1, "iiiii", 'i'},
	{12, "iiiiii", 'i'}, {1, "u", 'i'},   {2, "", 'i'},   {3, "i", 'i'},    {1, "", 'i'},        {2, "u", 'i'},
	{12, "", 'i'},       {10, "i", 'i'},  {10, "u", 'i'}, {10, "iii", 'i'}, {30, "iiiiii", 'i'}, {3, "", 'i'},
};
const SSignatureRun CampaignEvents[] = {{1, "", 'i'}};
const SSignatureRun PlayerEvents[] = {{1, "", 'i'}};
const SSignatureRun MissionEvents[] = {{2, "", 'i'}, {6, "i", 'i'}};

const SSignatureRun UnitCommands[] = {
	{1, "", 'i'}, {2, "i", 'i'}, {1, "iu", 'i'}, {1, "ii", 'i'}, {1, "i", 'i'}, {3, "", 'i'},
};
// The campaign's command list gets these 11 first and the 8 of CampaignLastCommands behind them,
// as positions 11 to 18.
const SSignatureRun CampaignFirstCommands[] = {{1, "i", 0}, {1, "ii", 0}, {1, "iii", 0}, {8, "", 0}};
const SSignatureRun CampaignLastCommands[] = {{8, "iiii", 'i'}};
const SSignatureRun MissionFirstCommands[] = {
	{8, "", 0}, {2, "", 'i'}, {1, "ip", 'i'}, {2, "u", 'i'}, {1, "", 'i'},
};
const SSignatureRun MissionLastCommands[] = {{8, "iiii", 'i'}};

struct SConstant
{
	const char* name;
	i32 value;
};

// Values repeat between groups, as findTargetWaterUnit and findEnemyUnit are both 1, but names
// must differ within a type, since AddConstant ignores a repeated one. findTargetAnyUnit is 1 + 2
// + 4 + 8 = 15 and so leaves out findTargetWall, 16.
const SConstant UnitBaseConstants[] = {
	{"findTargetWaterUnit", 1},
	{"findTargetFlyingUnit", 2},
	{"findTargetNormalUnit", 4},
	{"findTargetBuildingUnit", 8},
	{"findTargetAnyUnit", 15},
	{"findTargetWall", 16},
	{"findEnemyUnit", 1},
	{"findAllyUnit", 2},
	{"findNeutralUnit", 4},
	{"findOurUnit", 8},
	{"findNearestUnit", 1},
	{"findWeakestUnit", 2},
	{"findStrongestUnit", 4},
	{"findDisabledUnit", 8},
	{"findSickestUnit", 16},
	{"findDestinationCivilUnit", 1},
	{"findDestinationArmedUnit", 2},
	{"findDestinationRepairerUnit", 4},
	{"findDestinationSupplyUnit", 8},
	{"findDestinationAnyUnit", 15},
	{"notInRange", 0},
	{"inRangeBadAngleAlpha", 1},
	{"inRangeBadAngleBeta", 2},
	{"inRangeBadHit", 3},
	{"inRangeGoodHit", 4},
	{"endCannonFireNoTarget", 0},
	{"endCannonFireNotInRange", 1},
	{"endCannonFireNoAmmo", 2},
	{"cannonTypeLaser", 0},
	{"cannonTypeLaserSDI", 1},
	{"cannonTypeElectric", 2},
	{"cannonTypeMachine", 3},
	{"cannonTypeCannon", 4},
	{"cannonTypeRocket", 5},
	{"cannonTypeAutoRocket", 6},
	{"cannonTypeBallisticRocket", 7},
	{"cannonTypeSonic", 8},
	{"cannonTypeAntiRocket", 9},
	{"cannonTypeDropBomb", 10},
	{"cannonTypeBomb", 11},
	{"cannonTypeIon", 12},
	{"cannonTypePlasma", 13},
	{"cannonTypeSuperPlasma", 14},
};
const SConstant BuilderConstants[] = {
	{"buildNone", 0},         {"buildBuilding", 1},    {"buildWall", 2},
	{"buildTrench", 3},       {"buildFlatTerrain", 4}, {"buildWideBridge", 5},
	{"buildNarrowBridge", 6}, {"buildWideTunnel", 7},  {"buildNarrowTunnel", 8},
};
// The platoon flags and type values share no bits, so they can be combined: platoonHQDefense with
// typeTanks gives 0x40000002. All six together still fit a positive i32.
const SConstant PlatoonConstants[] = {
	{"platoonHQDefense", 0x40000000},
	{"platoonKeepFormation", 0x20000000},
	{"platoonFreeUnits", 0x10000000},
	{"typeHelicopters", 1},
	{"typeTanks", 2},
	{"typeShips", 4},
};

/** The class types in list order with their class indexes. */
struct SClassType
{
	EScriptTypeId type;
	i32 classIndex;
};
// Each class index from 0 to 15 occurs once. The root, the unit base and the scenario base are
// absent and are reached through base links.
constexpr SClassType ClassTypes[] = {
	{eScriptTypeUnit, 1},         {eScriptTypeMissionUnit, 0}, {eScriptTypePlatoon, 11},
	{eScriptTypeCampaign, 12},    {eScriptTypeMission, 14},    {eScriptTypePlayer, 13},
	{eScriptTypeSapper, 3},       {eScriptTypeMiner, 4},       {eScriptTypeSupplyTransporter, 7},
	{eScriptTypeUnarmedUnit, 10}, {eScriptTypeArmedUnit, 2},   {eScriptTypeContainerTransporter, 5},
	{eScriptTypeRepairer, 6},     {eScriptTypeBuilder, 8},     {eScriptTypeArmedFlyingUnit, 9},
	{eScriptTypePlatoonUnit, 15},
};

/** Parameters of a descriptor, terminating null included. */
constexpr i32 MaxParams = 16;

/** The registration in progress: the registration's own reference to each type. */
class CRegistration
{
public:
	// Indexed by EScriptTypeId. Every slot must be filled before the first descriptor is made,
	// since a signature may name a type whose own members come much later.
	CScriptTypeDesc* types[eScriptTypeCount] = {};

	CScriptTypeDesc* Type(EScriptTypeId id) const { return types[id]; }

	/** Fills @p out with the types of the letters of @p params (null-terminated). */
	void ParamTypes(const char* params, EScriptTypeId ownType, CScriptTypeDesc* (&out)[MaxParams]) const
	{
		i32 n = 0;
		// Stops at 15 letters to leave room for the null; further letters would be dropped without
		// notice. "iii" fills out[0] to out[2] and puts the null in out[3].
		for (const char* p = params; *p && n < MaxParams - 1; p++)
		{
			out[n++] = types[ScriptTypeOfLetter(*p, ownType)];
		}
		out[n] = nullptr;
	}

	/**
	 * Host functions @p first .. @p last of @p owner: the descriptors are constructed in index order (each appends
	 * its gate address to ScriptHostTable) and added to the member list in the reverse order.
	 */
	void HostFunctions(EScriptTypeId owner, i32 first, i32 last)
	{
		// Sized for the whole host table, so any range fits. Entries are stored relative to first:
		// for 480 to 900, function 900 lies at index 420.
		CScriptMemberDesc* made[ScriptHostFunctionCount];
		for (i32 i = first; i <= last; i++)
		{
			const SScriptHostEntry& entry = GetScriptHostEntry(i);
			if (entry.type != owner)
			{
				Broken(i);
			}
			CScriptTypeDesc* params[MaxParams];
			ParamTypes(entry.params, owner, params);
			CScriptFunctionDesc* desc = new CScriptFunctionDesc(entry.flags & eScriptHostStatic, "",
																types[ScriptTypeOfLetter(entry.result, owner)], params);
			// The descriptor took the table's count as its index, so this holds only if the ranges
			// follow one another without gap or overlap, starting from an empty ScriptHostTable.
			if (desc->hostIndex != i)
			{
				Broken(i);
			}
			made[i - first] = desc;
		}
		// Only the list order is reversed, not the host indexes: for 11 to 13 the list receives
		// 13, 12, 11. A later range for the same owner goes behind the earlier one.
		for (i32 i = last; i >= first; i--)
		{
			types[owner]->AddFunction(made[i - first]);
		}
	}

	// Makes a separate descriptor for each count of a run. Desc must suit the events flag, which
	// alone decides the list it joins.
	template <class Desc, size_t N>
	void Signatures(EScriptTypeId owner, const SSignatureRun (&runs)[N], bool events)
	{
		for (const SSignatureRun& run : runs)
		{
			for (i32 k = 0; k < run.count; k++)
			{
				CScriptTypeDesc* params[MaxParams];
				ParamTypes(run.params, owner, params);
				Desc* desc = new Desc("", types[ScriptTypeOfLetter(run.result, owner)], params);
				if (events)
				{
					types[owner]->AddEvent(desc);
				}
				else
				{
					types[owner]->AddCommand(desc);
				}
			}
		}
	}

	template <size_t N>
	void Constants(EScriptTypeId owner, const SConstant (&constants)[N])
	{
		for (const SConstant& constant : constants)
		{
			types[owner]->AddConstant(constant.name, constant.value);
		}
	}

	void Base(EScriptTypeId type, EScriptTypeId base) { types[type]->SetBase(types[base]); }

	// Stops the program at once, because a shifted index would bind scripts to the wrong host
	// function.
	[[noreturn]] static void Broken(i32 index)
	{
		std::fprintf(stderr, "script registration: host entry %d out of order\n", index);
		std::abort();
	}
};
} // namespace

CScriptMemberDesc::CScriptMemberDesc(const char* memberName, CScriptTypeDesc* result, CScriptTypeDesc* const* params)
	: name(memberName)
{
	resultType = result;
	if (!result)
	{
		// A null result also skips the parameters. A function without a result therefore needs the
		// void type here, not null.
		return;
	}
	result->AddRef();
	// The list may itself be null, which means no parameters; otherwise it must end with a null.
	// Each type gets a reference for this descriptor.
	for (CScriptTypeDesc* const* p = params; p && *p; p++)
	{
		(*p)->AddRef();
		paramTypes.Add(*p);
	}
}

CScriptMemberDesc::~CScriptMemberDesc()
{
	if (resultType)
	{
		resultType->Release();
	}
}

CScriptFunctionDesc::CScriptFunctionDesc(i32 functionFlags, const char* functionName, CScriptTypeDesc* result,
										 CScriptTypeDesc* const* params)
	: CScriptMemberDesc(functionName, result, params)
{
	flags = functionFlags;
	// Read before the Add, so it is the slot the gate address is about to fill: with 14 entries
	// present the new function becomes 14. Constructing a descriptor uses up an index even if it
	// is never added to a type.
	hostIndex = ScriptHostTable.count;
	ScriptHostTable.Add(CScriptMachine::GetHostAddress(static_cast<u32>(hostIndex)));
}

CScriptTypeDesc::CScriptTypeDesc(const char* typeName, i32 typeKind) : kind(typeKind), name(typeName) {}

CScriptTypeDesc::CScriptTypeDesc(i32 typeKind) : kind(typeKind) {}

CScriptTypeDesc::CScriptTypeDesc(CScriptTypeDesc* elementType) : kind(eScriptKindArray), element(elementType)
{
	if (element)
	{
		element->AddRef();
	}
}

// Not reached while a descriptor still refers back to this type; ClearLinks has to break such
// cycles first.
CScriptTypeDesc::~CScriptTypeDesc()
{
	ReleaseList(members);
	ReleaseList(commands);
	ReleaseList(events);
	SetBase(nullptr);
	if (element)
	{
		element->Release();
	}
}

CScriptTypeDesc* CScriptTypeDesc::AddFunction(CScriptMemberDesc* desc)
{
	return AddToList(this, members, desc);
}

CScriptTypeDesc* CScriptTypeDesc::AddCommand(CScriptMemberDesc* desc)
{
	return AddToList(this, commands, desc);
}

CScriptTypeDesc* CScriptTypeDesc::AddEvent(CScriptMemberDesc* desc)
{
	return AddToList(this, events, desc);
}

// Returns 1 when the constant was added and 0 when this type already has the name, in which case
// the first value stays. Constants of the base are not looked at.
i32 CScriptTypeDesc::AddConstant(const char* constantName, i32 value)
{
	const size_t length = std::strlen(constantName);
	for (const SScriptConstant& constant : constants)
	{
		// Comparing lengths first keeps memcmp within both strings and stops a name from matching
		// a longer one that begins with it.
		if (static_cast<size_t>(constant.name.Length()) == length &&
			std::memcmp(constant.name.Text(), constantName, length) == 0)
		{
			return 0;
		}
	}
	SScriptConstant added;
	added.name = constantName;
	added.value = value;
	constants.Add(added);
	return 1;
}

void CScriptTypeDesc::SetBase(CScriptTypeDesc* newBase)
{
	// The new base is referenced before the old one is released, so setting the same base again
	// cannot drop its last reference in between.
	if (newBase)
	{
		newBase->AddRef();
	}
	CScriptTypeDesc* old = base;
	base = newBase;
	if (old)
	{
		old->Release();
	}
}

// Works up the whole base chain. The caller must hold a reference to the type, as its own
// descriptors may hold the others. Bases shared by several types are cleared repeatedly, which
// does nothing after the first time.
void CScriptTypeDesc::ClearLinks()
{
	ReleaseList(members);
	ReleaseList(commands);
	ReleaseList(events);
	if (base)
	{
		// The base is cleared while this type still holds it; SetBase then gives up that
		// reference.
		base->ClearLinks();
		SetBase(nullptr);
	}
}

void RegisterScriptTypes()
{
	CRegistration r;
	CScriptTypeDesc** t = r.types;
	t[eScriptTypeInt] = new CScriptTypeDesc("", eScriptKindInt);
	t[eScriptTypeString] = new CScriptTypeDesc("", eScriptKindString);
	t[eScriptTypeVoid] = new CScriptTypeDesc("", eScriptKindVoid);
	// Reset takes over this extra reference, while the one from new stays with r until the end.
	t[eScriptTypeInt]->AddRef();
	ScriptTypeIntHolder.Reset(t[eScriptTypeInt]);
	t[eScriptTypeString]->AddRef();
	ScriptTypeStringHolder.Reset(t[eScriptTypeString]);
	t[eScriptTypeIntArray] = new CScriptTypeDesc(t[eScriptTypeInt]);
	t[eScriptTypeIntArray]->AddRef();
	ScriptTypeArrayHolder.Reset(t[eScriptTypeIntArray]);
	t[eScriptTypeRoot] = new CScriptTypeDesc(eScriptKindClass);
	// Covers the ids from eScriptTypeUnit on. Each lower id needs its own line above, because the
	// final loop releases every slot without a null check.
	for (i32 id = eScriptTypeUnit; id < eScriptTypeCount; id++)
	{
		t[id] = new CScriptTypeDesc("", eScriptKindClass);
	}

	// 1-3: the root, the unit base and the unit type.
	r.HostFunctions(eScriptTypeRoot, 0, 10);
	r.Signatures<CScriptEventDesc>(eScriptTypeRoot, RootEvents, true);
	r.Signatures<CScriptEventDesc>(eScriptTypeUnitBase, UnitBaseEvents, true);
	r.Base(eScriptTypeUnitBase, eScriptTypeRoot);
	r.HostFunctions(eScriptTypeUnitBase, 11, 13);
	r.HostFunctions(eScriptTypeUnit, 14, 107);
	r.Signatures<CScriptCommandDesc>(eScriptTypeUnit, UnitCommands, false);
	r.Base(eScriptTypeUnit, eScriptTypeUnitBase);
	r.Constants(eScriptTypeUnitBase, UnitBaseConstants);

	// 4: the unit classes.
	r.HostFunctions(eScriptTypeUnarmedUnit, 108, 110);
	r.Base(eScriptTypeUnarmedUnit, eScriptTypeUnit);
	r.HostFunctions(eScriptTypeArmedUnit, 111, 130);
	r.Base(eScriptTypeArmedUnit, eScriptTypeUnit);
	struct SArmedClass
	{
		EScriptTypeId type;
		i32 first;
		i32 last;
	};
	// Inclusive ranges that continue from 130 of the armed unit and end at 284, just before the
	// platoon's 285. The rows cannot be reordered without renumbering.
	constexpr SArmedClass ArmedClasses[] = {
		{eScriptTypeArmedFlyingUnit, 131, 133}, {eScriptTypeSapper, 134, 157},
		{eScriptTypeMiner, 158, 179},           {eScriptTypeContainerTransporter, 180, 205},
		{eScriptTypeRepairer, 206, 235},        {eScriptTypeSupplyTransporter, 236, 261},
		{eScriptTypeBuilder, 262, 284},
	};
	for (const SArmedClass& armed : ArmedClasses)
	{
		r.HostFunctions(armed.type, armed.first, armed.last);
		r.Base(armed.type, eScriptTypeArmedUnit);
	}
	r.Constants(eScriptTypeBuilder, BuilderConstants);

	// 5-9: platoon, scenario base, campaign, player, mission.
	r.HostFunctions(eScriptTypePlatoon, 285, 351);
	r.Base(eScriptTypePlatoon, eScriptTypeUnitBase);
	r.Constants(eScriptTypePlatoon, PlatoonConstants);
	r.HostFunctions(eScriptTypeScenarioBase, 352, 368);
	r.Base(eScriptTypeScenarioBase, eScriptTypeRoot);
	r.HostFunctions(eScriptTypeCampaign, 369, 400);
	r.Base(eScriptTypeCampaign, eScriptTypeScenarioBase);
	r.Signatures<CScriptEventDesc>(eScriptTypeCampaign, CampaignEvents, true);
	r.Signatures<CScriptCommandDesc>(eScriptTypeCampaign, CampaignFirstCommands, false);
	r.HostFunctions(eScriptTypePlayer, 401, 479);
	r.Base(eScriptTypePlayer, eScriptTypeRoot);
	r.Signatures<CScriptEventDesc>(eScriptTypePlayer, PlayerEvents, true);
	r.HostFunctions(eScriptTypeMission, 480, 900);
	r.Base(eScriptTypeMission, eScriptTypeScenarioBase);
	r.Signatures<CScriptEventDesc>(eScriptTypeMission, MissionEvents, true);
	r.Signatures<CScriptCommandDesc>(eScriptTypeMission, MissionFirstCommands, false);

	// 10-15: mission units, the second player and mission groups, single entries, platoon units, the array base.
	r.HostFunctions(eScriptTypeMissionUnit, 901, 1002);
	r.Base(eScriptTypeMissionUnit, eScriptTypeUnit);
	// Player, mission, scenario base and root return for further ranges because host indexes run
	// across all types: 1003 can only be made after 1002.
	r.HostFunctions(eScriptTypePlayer, 1003, 1007);
	r.HostFunctions(eScriptTypeMission, 1008, 1134);
	r.Signatures<CScriptCommandDesc>(eScriptTypeMission, MissionLastCommands, false);
	r.Signatures<CScriptCommandDesc>(eScriptTypeCampaign, CampaignLastCommands, false);
	r.HostFunctions(eScriptTypeScenarioBase, 1135, 1135);
	r.HostFunctions(eScriptTypePlayer, 1136, 1136);
	r.HostFunctions(eScriptTypeRoot, 1137, 1137);
	r.HostFunctions(eScriptTypePlatoonUnit, 1138, 1221);
	r.Base(eScriptTypePlatoonUnit, eScriptTypeUnit);
	r.Base(eScriptTypeIntArray, eScriptTypeRoot);
	r.HostFunctions(eScriptTypeRoot, 1222, 1223);

	for (const SClassType& classType : ClassTypes)
	{
		CScriptTypeDesc* type = t[classType.type];
		type->classIndex = classType.classIndex;
		// The list gets its own reference, separate from the one r gives up below.
		type->AddRef();
		ScriptTypeList.Add(type);
	}
	// From here on a type lives through the list, the holders, base links and descriptors. The
	// unit base, for example, is kept by the types derived from it.
	for (CScriptTypeDesc*& type : r.types)
	{
		type->Release();
		type = nullptr;
	}
}

void ShutdownScriptRegistry()
{
	// All links are cut before the list lets go. A unit command that takes a unit refers back to
	// its own type and would otherwise keep it alive after the list is emptied.
	for (CScriptTypeDesc* type : ScriptTypeList)
	{
		type->ClearLinks();
	}
	ScriptTypeList.SetSize(0, -1, 1);
}
