/*
 * Checks how world objects and whole units are built from definitions and unit designs, and how
 * units are classified. The registered probe classes write what is asked of them into the global
 * Log, and a test script loader answers only for the GUIDs that a test puts on Shelf. The fixture
 * resets both globals, installs that loader and adds the probe definitions before a test body
 * runs, then puts the previous loader back afterwards. Tests provoke failures by setting Log and
 * Shelf before the creation call, then compare the result, the recorded calls and the number of
 * probes still alive.
 */
#include "world/ObjectCreation.h"

#include "base/Guid.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "script/ScriptClass.h"
#include "world/ClassIds.h"
#include "world/ParameterDatabase.h"
#include "world/UnitDesign.h"
#include "world/WorldObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
/** Ids of the probe classes; no class of the game has them. */
constexpr u32 ProbeObjectId = 0x40000001;
constexpr u32 ProbePartId = 0x40000002;
constexpr u32 ProbeUnitId = 0x40400101; // has every bit of a scripted unit (0x400101)

/** What the probe objects were asked to do. */
struct SProbeLog
{
	// Raised by the probe constructor and lowered by the destructor, so a positive value after a
	// test means that a reference was not released.
	i32 live = 0;
	// Counts units and parts together, because both probe classes inherit Setup from CProbeObject.
	i32 setups = 0;
	i32 afterCreates = 0;
	bool refuseLevelPlayer = false;
	// Slot index at which CProbeUnit refuses a part. Only the slot is compared, so the main part
	// and the sub-part of that slot are refused alike; a negative value matches no slot.
	i32 refuseAttachAt = -1;
	std::vector<std::string> calls;
};
SProbeLog Log;

/** A map object that records its calls. */
class CProbeObject : public CWorldObject
{
public:
	static CClassRegistration classRegistration;
	CProbeObject() { ++Log.live; }
	~CProbeObject() override { --Log.live; }
	u32 GetTypeId() const override { return ProbeObjectId; }
	void Setup(i32 variant) override
	{
		++Log.setups;
		Log.calls.push_back("Setup " + std::to_string(variant));
	}
	void AfterCreate() override
	{
		++Log.afterCreates;
		Log.calls.push_back("AfterCreate");
	}
	// Logs the call before it decides, so a refused attempt is visible too. On refusal the owner
	// stays null and the answer is 0, which the creating code has to treat as a failure.
	i32 SetLevelPlayer(CObjectOwner* levelPlayer) override
	{
		Log.calls.push_back("SetLevelPlayer");
		if (Log.refuseLevelPlayer)
		{
			return 0;
		}
		owner = levelPlayer;
		return 1;
	}
	CObjectOwner* owner = nullptr;
};
// Built during static initialisation, this ties the id to the object size and the factory
// function, which is how a definition whose word 0 is ProbeObjectId leads to this class.
CClassRegistration CProbeObject::classRegistration(ProbeObjectId, sizeof(CProbeObject),
												   &CreateRegisteredObject<CProbeObject>);

/** A part. */
class CProbePart : public CProbeObject
{
public:
	// Hides the member inherited from CProbeObject; without its own registration the part id would
	// have no factory.
	static CClassRegistration classRegistration;
	u32 GetTypeId() const override { return ProbePartId; }
};
CClassRegistration CProbePart::classRegistration(ProbePartId, sizeof(CProbePart), &CreateRegisteredObject<CProbePart>);

/** A scripted unit that keeps its parts and its script class. */
class CProbeUnit : public CProbeObject
{
public:
	static CClassRegistration classRegistration;
	// Lets go of the parts and the script even when creation gave up half way. ReleaseReferences
	// empties both, so running it earlier as well does no harm.
	~CProbeUnit() override { ReleaseReferences(); }
	u32 GetTypeId() const override { return ProbeUnitId; }
	void SetDesignNumber(i32 number) override { designNumber = number; }
	void SetShieldGenerator(i32 index) override { shield = index; }
	i32 AttachPart(CWorldObject* part, i32 index, i32 asSubPart) override
	{
		if (index == Log.refuseAttachAt)
		{
			return 0;
		}
		// The unit keeps the pointer, so it takes its own reference; the creating code can then
		// drop the one it got from making the part.
		part->AddRef();
		parts.push_back(part);
		// Packs slot and sub-part flag into one number: slot 0 gives 0 for its part and 1 for its
		// sub-part, and the part of slot 3 gives 30.
		slots.push_back(index * 10 + asSubPart);
		return 1;
	}
	void SetScript(CScriptClass* scriptClass) override
	{
		// This reference is separate from the one the loader handed out, which is why the count is
		// expected to be 1 once the loading reference is gone.
		scriptClass->AddRef();
		script = scriptClass;
	}
	void ReleaseReferences() override
	{
		for (CWorldObject* part : parts)
		{
			part->Release();
		}
		parts.clear();
		if (script)
		{
			ReleaseScriptClass(script);
			script = nullptr;
		}
	}
	// Starts at -1, as does shield, so a setter that was not called shows up as a wrong value.
	i32 designNumber = -1;
	i32 shield = -1;
	std::vector<CWorldObject*> parts;
	std::vector<i32> slots; ///< slot * 10 + 1 for a sub-part
	CScriptClass* script = nullptr;
};
CClassRegistration CProbeUnit::classRegistration(ProbeUnitId, sizeof(CProbeUnit), &CreateRegisteredObject<CProbeUnit>);

/** The script classes the test loader can make, and the GUIDs asked for. */
struct SScriptShelf
{
	std::vector<GUID> available;
	std::vector<GUID> asked;
};
SScriptShelf Shelf;

// Notes the request before searching, so GUIDs that are not on the shelf appear in the list as
// well. A hit makes a new script class that the caller must release; a miss answers null.
CScriptClass* LoadFromShelf(const GUID& guid)
{
	Shelf.asked.push_back(guid);
	for (const GUID& available : Shelf.available)
	{
		if (available == guid)
		{
			CScriptClass* scriptClass = new CScriptClass;
			scriptClass->guid = guid;
			return scriptClass;
		}
	}
	return nullptr;
}

const SScriptClassLoader ShelfLoader = {&LoadFromShelf, &ReleaseScriptClass};

std::string GuidText(const GUID& guid)
{
	CCountedString text;
	GuidToText(text, &guid);
	return text.Text();
}

class ObjectCreationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Log = SProbeLog();
		Shelf = SScriptShelf();
		// The loader is a global setting, so the former one is kept and restored in TearDown;
		// otherwise later tests would go on loading from Shelf.
		previousLoader = GetScriptClassLoader();
		SetScriptClassLoader(&ShelfLoader);
		CModel* model = new CModel;
		// Must match the model name that Define passes to AddRecord, since the objects find their
		// model in the cache by this name.
		model->Name = "ProbeModel";
		AddModelToCache(model);
		probeId = Define(1, "Probe", ProbeObjectId);
		partId = Define(2, "ProbePart", ProbePartId);
		unitId = Define(3, "ProbeUnit", ProbeUnitId);
		unregisteredId = Define(4, "Nothing", 0x7E000001);
		// Kind 2 selects the second set of default scripts, which the tests that do not change the
		// kind rely on.
		player.kind = 2;
		levelPlayer.player = &player;
	}
	void TearDown() override
	{
		SetScriptClassLoader(previousLoader);
		ParameterDatabase.Clear();
		ClearModelCache();
		EXPECT_EQ(Log.live, 0) << "objects leaked";
	}

	/** A definition in table @p table of class @p classId; word 26 weapon kind, word 38 chassis bits. */
	static i32 Define(u16 table, const char* name, u32 classId, i32 weaponKind = 0, i32 chassisBits = 0)
	{
		std::vector<i32> words(40, 0);
		words[0] = static_cast<i32>(classId);
		// These words refer to other records, and -1 means none. Left at 0 they would not say
		// that.
		words[7] = words[11] = words[13] = -1;
		words[26] = weaponKind;
		words[38] = chassisBits;
		return ParameterDatabase.AddRecord(table, name, words.data(), 40, "ProbeModel");
	}

	// Gives three parts in all: two in slot 0 and one in slot 3, while slot 2 keeps its default
	// and adds none. Tests that count set-ups or compare slot numbers depend on this layout.
	CUnitDesign ProbeDesign() const
	{
		CUnitDesign design;
		design.number = 42;
		design.chassis = unitId;
		design.shieldGenerator = 3;
		design.slots[0] = {partId, partId};
		design.slots[1] = {-1, partId}; // an empty slot: its sub-part is skipped too
		design.slots[3] = {partId, -1};
		return design;
	}

	const SScriptClassLoader* previousLoader = nullptr;
	i32 probeId = -1;
	i32 partId = -1;
	i32 unitId = -1;
	i32 unregisteredId = -1;
	CPlayer player;
	CLevelPlayer levelPlayer;
};

TEST_F(ObjectCreationTest, ObjectsFromDefinitionsAreInitialisedOwnedSetUpAndStarted)
{
	CWorldObject* object = CreateObjectFromDefinition(probeId, &levelPlayer, 1);
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->GetTypeId(), ProbeObjectId);
	EXPECT_EQ(object->definitionId, probeId);
	EXPECT_EQ(object->refCount, 1);
	EXPECT_EQ(static_cast<CProbeObject*>(object)->owner, &levelPlayer);
	// The order matters: the owner is known before Setup runs, and AfterCreate comes last, when
	// the object is complete.
	EXPECT_EQ(Log.calls, (std::vector<std::string>{"SetLevelPlayer", "Setup -1", "AfterCreate"}));
	object->Release();

	Log.calls.clear();
	object = CreateObjectFromDefinition(probeId, nullptr, 0);
	ASSERT_NE(object, nullptr);
	// Without an owner and with 0 as the last argument, both SetLevelPlayer and Setup are left
	// out, but the object is still started.
	EXPECT_EQ(Log.calls, (std::vector<std::string>{"AfterCreate"}));
	object->Release();
}

TEST_F(ObjectCreationTest, FailedCreationsAnswerNullAndLeaveNothing)
{
	struct SCase
	{
		const char* what;
		i32 id;
		bool refuse;
	};
	const SCase cases[] = {
		{"unknown definition name (-1)", -1, false},
		{"no such definition", 0x7FFF0000, false},
		{"unregistered class", -2, false},
		{"level-player refused", -3, true},
	};
	for (const SCase& c : cases)
	{
		Log.refuseLevelPlayer = c.refuse;
		// The ids -2 and -3 are only markers in the table, replaced here by the definitions that
		// SetUp made; -1 and 0x7FFF0000 are passed on as they are.
		const i32 id = c.id == -2 ? unregisteredId : c.id == -3 ? probeId : c.id;
		EXPECT_EQ(CreateObjectFromDefinition(id, &levelPlayer, 1), nullptr) << c.what;
		// In the refused case an object had already been made, so a count of 0 proves that it was
		// released again.
		EXPECT_EQ(Log.live, 0) << c.what;
		EXPECT_EQ(Log.afterCreates, 0) << c.what;
	}
}

TEST_F(ObjectCreationTest, DesignsGiveTheirUnitClassArmedAndFlying)
{
	const i32 moving = Define(10, "Moving", eClassMovingUnit);
	const i32 flyingChassis = Define(11, "Flyer", eClassMovingUnit, 0, 0x20 | 0x7);
	const i32 builder = Define(12, "Builder", eClassBuilder);
	// Kind 1 arms a unit from a main slot, while kinds 2 and 9 do not. As a sub-part even kind 9
	// arms, provided that the main part of the slot is present.
	const i32 gun = Define(13, "Gun", eClassWeapon, 1);
	const i32 kind2 = Define(14, "Kind2", eClassWeapon, 2);
	const i32 kind9 = Define(15, "Kind9", eClassWeapon, 9);
	const i32 repair = Define(16, "Repair", eClassRepairEquipment);
	const i32 container = Define(17, "Container", eClassContainerEquipment);
	struct SCase
	{
		const char* what;
		i32 chassis;
		CUnitDesignSlot slots[4];
		u32 classId;
		i32 armed;
		i32 flying;
	};
	// The first repair or container part in slot order decides the class: a container in slot 1
	// beats a repair part in slot 2, and a repair part in slot 0 beats a container in slot 3. This
	// applies to a moving-unit chassis only; the builder keeps its class and stays unarmed despite
	// its gun.
	const SCase cases[] = {
		{"plain", moving, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, eClassMovingUnit, 0, 0},
		{"repair in slot 2", moving, {{-1, -1}, {-1, -1}, {repair, -1}, {-1, -1}}, eClassRepairer, 0, 0},
		{"container first",
		 moving,
		 {{-1, -1}, {container, -1}, {repair, -1}, {-1, -1}},
		 eClassContainerTransporter,
		 0,
		 0},
		{"repair first", moving, {{repair, -1}, {-1, -1}, {-1, -1}, {container, -1}}, eClassRepairer, 0, 0},
		{"repair as sub-part", moving, {{gun, repair}, {-1, -1}, {-1, -1}, {-1, -1}}, eClassRepairer, 1, 0},
		{"kinds 2 and 9 only", moving, {{kind2, -1}, {kind9, -1}, {-1, -1}, {-1, -1}}, eClassMovingUnit, 0, 0},
		{"a gun", moving, {{-1, -1}, {kind2, -1}, {gun, -1}, {-1, -1}}, eClassMovingUnit, 1, 0},
		{"any weapon sub-part", moving, {{kind2, kind9}, {-1, -1}, {-1, -1}, {-1, -1}}, eClassMovingUnit, 1, 0},
		{"sub-part of an empty slot", moving, {{-1, gun}, {-1, -1}, {-1, -1}, {-1, -1}}, eClassMovingUnit, 0, 0},
		{"flying gun", flyingChassis, {{gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, eClassMovingUnit, 1, 1},
		{"own chassis class", builder, {{gun, -1}, {repair, -1}, {-1, -1}, {-1, -1}}, eClassBuilder, 0, 0},
		{"unknown chassis", 0x7FFF0000, {{gun, -1}, {-1, -1}, {-1, -1}, {-1, -1}}, 0, 0, 0},
	};
	for (const SCase& c : cases)
	{
		CUnitDesign design;
		design.chassis = c.chassis;
		for (i32 i = 0; i < 4; ++i)
		{
			design.slots[i] = c.slots[i];
		}
		// Starting from -1 shows that both outputs are written in each case, even for an unknown
		// chassis, where they must become 0.
		i32 armed = -1;
		i32 flying = -1;
		EXPECT_EQ(GetDesignClassId(design, armed, flying), c.classId) << c.what;
		EXPECT_EQ(armed, c.armed) << c.what;
		EXPECT_EQ(flying, c.flying) << c.what;
	}
}

TEST_F(ObjectCreationTest, DefaultUnitScriptsFollowTheUnitKindAndTheSet)
{
	struct SCase
	{
		u32 classId;
		i32 armed;
		i32 flying;
		i32 set1;
		const char* text;
	};
	// The end of the text carries the choice: the last digit is the unit kind's index, and a 1 two
	// places before it marks the second set, used when set1 is 0. A builder has index 3, so it
	// gets 0003 or 0103. Armed and flying matter for moving units: armed gives 0, unarmed gives 1
	// even when flying, and armed and flying together give 8.
	const SCase cases[] = {
		{eClassMovingUnit, 1, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000000"},
		{eClassMovingUnit, 0, 1, 1, "7c41d2b9-3e58-4a6f-0000-000000000001"},
		{ProbeUnitId, 0, 0, 0, "7c41d2b9-3e58-4a6f-0000-000000000101"},
		{eClassContainerTransporter, 1, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000002"},
		{eClassBuilder, 0, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000003"},
		{eClassBuilder, 0, 0, 0, "7c41d2b9-3e58-4a6f-0000-000000000103"},
		{eClassMiner, 0, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000004"},
		{eClassRepairer, 0, 0, 0, "7c41d2b9-3e58-4a6f-0000-000000000105"},
		{eClassSapper, 1, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000006"},
		{eClassSupplyTransporter, 0, 0, 1, "7c41d2b9-3e58-4a6f-0000-000000000007"},
		{eClassMovingUnit, 1, 1, 0, "7c41d2b9-3e58-4a6f-0000-000000000108"},
	};
	for (const SCase& c : cases)
	{
		GUID guid = {};
		GetDefaultUnitScriptGuid(c.classId, c.armed, c.flying, guid, c.set1);
		EXPECT_EQ(GuidText(guid), c.text) << std::hex << c.classId;
	}
	// None of the cases above leads to index 9, so this entry of the table is checked directly.
	EXPECT_EQ(GuidText(DefaultUnitScriptGuids[0][9]), "7c41d2b9-3e58-4a6f-0000-000000000009");
}

TEST_F(ObjectCreationTest, UnitsFromDesignsGetTheirPartsNumberShieldAndScript)
{
	const GUID own = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
	// Only the design's own script can be loaded here, so falling back to a default would make the
	// creation fail.
	Shelf.available = {own};
	CUnitDesign design = ProbeDesign();
	design.scriptGuid = own;
	CWorldObject* object = CreateObjectWithParts(design, &levelPlayer);
	ASSERT_NE(object, nullptr);
	CProbeUnit* unit = static_cast<CProbeUnit*>(object);
	EXPECT_EQ(unit->refCount, 1);
	EXPECT_EQ(unit->owner, &levelPlayer);
	EXPECT_EQ(unit->designNumber, 42);
	EXPECT_EQ(unit->shield, 3);
	EXPECT_EQ(unit->slots, (std::vector<i32>{0, 1, 30}));
	for (CWorldObject* part : unit->parts)
	{
		EXPECT_EQ(part->refCount, 1) << "the unit holds the part's only reference";
		EXPECT_EQ(part->definitionId, partId);
	}
	ASSERT_NE(unit->script, nullptr);
	EXPECT_EQ(unit->script->guid, own);
	EXPECT_EQ(unit->script->refCount, 1) << "the loading reference was released";
	// The unit and each of its three parts were set up; only the unit was started.
	EXPECT_EQ(Log.setups, 4);
	EXPECT_EQ(Log.afterCreates, 1);
	// The last reference goes, and the destructor releases the three parts and the script;
	// TearDown then expects no live probe.
	unit->Release();
}

TEST_F(ObjectCreationTest, UnitsWithoutALoadableScriptOfTheirOwnGetTheDefault)
{
	const GUID own = GUID{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
	GUID set1 = {};
	GUID set2 = {};
	// Neither armed nor flying, because the parts of ProbeDesign are not weapons and its chassis
	// bits are 0.
	GetDefaultUnitScriptGuid(ProbeUnitId, 0, 0, set1, 1);
	GetDefaultUnitScriptGuid(ProbeUnitId, 0, 0, set2, 0);
	Shelf.available = {set1, set2};
	struct SCase
	{
		const char* what;
		GUID designGuid;
		CLevelPlayer* owner;
		i32 playerKind;
		// The exact sequence of requests. Its last entry is the one that loads, so the loop also
		// expects it as the GUID of the unit's script.
		std::vector<GUID> asked;
	};
	const SCase cases[] = {
		{"no script, no owner", GUID{}, nullptr, 2, {set1}},
		{"no script, player kind 1", GUID{}, &levelPlayer, 1, {set1}},
		{"no script, player kind 2", GUID{}, &levelPlayer, 2, {set2}},
		{"own script missing", own, &levelPlayer, 2, {own, set2}},
	};
	for (const SCase& c : cases)
	{
		Shelf.asked.clear();
		player.kind = c.playerKind;
		CUnitDesign design = ProbeDesign();
		design.scriptGuid = c.designGuid;
		CWorldObject* unit = CreateObjectWithParts(design, c.owner);
		ASSERT_NE(unit, nullptr) << c.what;
		EXPECT_EQ(Shelf.asked, c.asked) << c.what;
		EXPECT_EQ(static_cast<CProbeUnit*>(unit)->script->guid, c.asked.back()) << c.what;
		unit->Release();
	}
}

TEST_F(ObjectCreationTest, AUnitThatCannotBeCompletedIsNotMade)
{
	GUID fallback = {};
	// Set 2, because the owner's player has kind 2. With only this GUID on the shelf, the cases
	// that allow scripts cannot fail for want of one.
	GetDefaultUnitScriptGuid(ProbeUnitId, 0, 0, fallback, 0);
	struct SCase
	{
		const char* what;
		i32 chassis;
		i32 part;
		i32 refuseAttachAt;
		bool scripts;
	};
	// A refusal at slot 3 comes after both parts of slot 0 were attached, so it also tests that a
	// partly built unit is taken apart. The value -2 matches no slot and tells the loop to have
	// the level-player refused instead.
	const SCase cases[] = {
		{"no script at all", unitId, partId, -1, false},
		{"attachment refused", unitId, partId, 3, true},
		{"part of an unregistered class", unitId, unregisteredId, -1, true},
		{"no chassis", -1, partId, -1, true},
		{"level-player refused", unitId, partId, -2, true},
	};
	for (const SCase& c : cases)
	{
		Shelf.available = c.scripts ? std::vector<GUID>{fallback} : std::vector<GUID>{};
		Log.refuseAttachAt = c.refuseAttachAt;
		Log.refuseLevelPlayer = c.refuseAttachAt == -2;
		CUnitDesign design = ProbeDesign();
		design.chassis = c.chassis;
		design.slots[3].part = c.part;
		EXPECT_EQ(CreateObjectWithParts(design, &levelPlayer), nullptr) << c.what;
		EXPECT_EQ(Log.live, 0) << c.what;
		EXPECT_EQ(Log.afterCreates, 0) << c.what;
	}
}
} // namespace

namespace
{
/** An object of any class id whose parts are given (not registered, not counted by the log). */
class CKindProbe : public CWorldObject
{
public:
	explicit CKindProbe(u32 id) : typeId(id) {}
	u32 GetTypeId() const override { return typeId; }
	CWorldObject* GetPart(i32 index) override { return index >= 0 && index < 4 ? parts[index] : nullptr; }
	u32 typeId;
	// Plain pointers without references: the weapon can sit in the turret and the builder at once,
	// and the test must release each probe itself.
	CWorldObject* parts[4] = {};
};

TEST_F(ObjectCreationTest, ExistingUnitsAreClassifiedByTheirPartsAndChassis)
{
	// 40 is 0x28 and the ground chassis has 8, so the two differ only in bit 0x20.
	const i32 flyingChassis = Define(11, "Flyer", eClassMovingUnit, 0, 40);
	const i32 groundChassis = Define(12, "Tank", eClassMovingUnit, 0, 8);
	const i32 gun = Define(13, "Gun", eClassWeapon, 1);
	const i32 kind9 = Define(14, "Kind9", eClassWeapon, 9);
	CKindProbe* weapon = new CKindProbe(eClassWeapon);
	weapon->definition = GetDefinitionRecord(gun);
	CKindProbe* harmless = new CKindProbe(eClassWeapon);
	harmless->definition = GetDefinitionRecord(kind9);
	CKindProbe* turret = new CKindProbe(eClassAttachedObject);
	// The weapon sits one level down, as the turret's first part, so the unit is armed only if the
	// search looks inside its parts.
	turret->parts[0] = weapon;
	CKindProbe* unit = new CKindProbe(eClassMovingUnit);
	unit->definition = GetDefinitionRecord(groundChassis);
	i32 armed = -1;
	i32 flying = -1;
	EXPECT_EQ(GetObjectKindFlags(unit, armed, flying), static_cast<u32>(eClassMovingUnit));
	EXPECT_EQ(armed, 0);
	EXPECT_EQ(flying, 0);
	unit->parts[1] = harmless;
	GetObjectKindFlags(unit, armed, flying);
	EXPECT_EQ(armed, 0) << "weapon kinds 2 and 9 do not arm";
	unit->parts[2] = turret;
	unit->definition = GetDefinitionRecord(flyingChassis);
	GetObjectKindFlags(unit, armed, flying);
	EXPECT_EQ(armed, 1) << "a part's first sub-part arms";
	EXPECT_EQ(flying, 1);
	// Other classes are answered by their id alone.
	CKindProbe* builder = new CKindProbe(eClassBuilder);
	builder->parts[0] = weapon;
	// The gun in slot 0 does not arm a builder, and the flags left over from the previous call
	// must be overwritten with 0.
	EXPECT_EQ(GetObjectKindFlags(builder, armed, flying), static_cast<u32>(eClassBuilder));
	EXPECT_EQ(armed, 0);
	EXPECT_EQ(GetObjectKindFlags(nullptr, armed, flying), 0u);
	for (CKindProbe* probe : {weapon, harmless, turret, unit, builder})
	{
		probe->Release();
	}
}
} // namespace
