// The scripted unit: commands reaching its unit script, waits, the command queue, script changes, save and load,
// the moving unit's script operations and the notifications that reach the script as events.
#include "MoveFixture.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/TempFolder.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "game/LevelPlayer.h"
#include "objects/SpecialEquipment.h"
#include "objects/Weapon.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptClass.h"
#include "script/ScriptHandles.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptInstance.h"
#include "script/ScriptReferences.h"
#include "script/ScriptTestSupport.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/Command.h"
#include "world/CommandKindTable.h"
#include "world/CommandList.h"
#include "world/MapObjectHandles.h"

#include <string>
#include <vector>

namespace
{
/** Variable words of the probe script. */
enum : i32
{
	eProbeKind = 2,   ///< kind of the last command function called
	eProbeResult = 3, ///< what every command function answers
	eProbeTicks = 4,  ///< runs of the state function
	eProbeEvent = 5,  ///< last event raised
	eProbeEventResult = 6,
	eProbeLifetime = 7,  ///< +1 per start (function 3), +100 per stop (function 4)
	eProbeArguments = 8, ///< the last command's arguments (6 words)
	eProbeEventArguments = 14,
	eProbeWords = 16,
};

/** Command kinds of each argument signature 0..6 (the command-kind table's). */
const i32 KindOfSignature[7] = {5, 44, 21, 8, 7, 28, 29};

/** The probe: a unit script that notes what reaches it (see the word enum) and streams its 16 words. */
std::string ProbeScript()
{
	std::string text = "variables 64\nstate idle\nfunction 1 stream\nfunction 3 start\nfunction 4 stop\n";
	for (i32 signature = 0; signature < 7; ++signature)
	{
		text += "function " + std::to_string(KindOfSignature[signature]) + " f" + std::to_string(signature) + "\n";
	}
	for (i32 event : {0, 1, 2, 3, 4, 5, 7})
	{
		text += "event " + std::to_string(event) + " e" + std::to_string(event) + "\n";
	}
	text += "code\n"
			"idle:  0x1600 ecx, [esp+4]\n"
			"       0x1600 eax, [ecx+16]\n"
			"       0x300 eax, 1\n"
			"       0x1600 [ecx+16], eax\n"
			"       0x1600 eax, 0\n"
			"       0x1B00 4\n"
			"start: 0x1600 ecx, [esp+4]\n"
			"       0x1600 eax, [ecx+28]\n"
			"       0x300 eax, 1\n"
			"       0x1600 [ecx+28], eax\n"
			"       0x1B00 4\n"
			"stop:  0x1600 ecx, [esp+4]\n"
			"       0x1600 eax, [ecx+28]\n"
			"       0x300 eax, 100\n"
			"       0x1600 [ecx+28], eax\n"
			"       0x1B00 4\n"
			"stream:\n";
	for (i32 word = 0; word < eProbeWords; ++word)
	{
		text += "       0x1600 eax, [esp+4]\n";
		text += "       0x300 eax, " + std::to_string(4 * word) + "\n";
		text += "       0x1900 eax\n";
		text += "       host ScriptStreamValue\n";
	}
	text += "       0x1B00 4\n";
	auto entry = [&text](const std::string& label, i32 count, i32 kindWord, i32 kind, i32 firstWord, i32 resultWord)
	{
		text += label + ": 0x1600 ecx, [esp+4]\n";
		text += "    0x1600 dword [ecx+" + std::to_string(4 * kindWord) + "], " + std::to_string(kind) + "\n";
		for (i32 i = 0; i < count; ++i)
		{
			text += "    0x1600 eax, [esp+" + std::to_string(8 + 4 * i) + "]\n";
			text += "    0x1600 [ecx+" + std::to_string(4 * (firstWord + i)) + "], eax\n";
		}
		text += "    0x1600 eax, [ecx+" + std::to_string(4 * resultWord) + "]\n";
		text += "    0x1B00 " + std::to_string(4 + 4 * count) + "\n";
	};
	const i32 argumentCounts[7] = {0, 1, 1, 1, 3, 5, 6};
	for (i32 signature = 0; signature < 7; ++signature)
	{
		entry("f" + std::to_string(signature), argumentCounts[signature], eProbeKind, KindOfSignature[signature],
			  eProbeArguments, eProbeResult);
	}
	const i32 eventArguments[8] = {0, 1, 1, 2, 2, 1, 0, 0};
	for (i32 event : {0, 1, 2, 3, 4, 5, 7})
	{
		entry("e" + std::to_string(event), eventArguments[event], eProbeEvent, event, eProbeEventArguments,
			  eProbeEventResult);
	}
	return text;
}

/** Script files in a temporary data folder, with the global file system over them. */
class CScriptFiles
{
public:
	~CScriptFiles()
	{
		DestroyFileSystem();
		RegistrySetPaths(nullptr, nullptr);
	}

	/** Writes a unit script of @p kind with @p guid as "Scripts\Units\<name>.eco" (@p body replaces the assembled
	 * text when not empty) and rebuilds the file system. */
	void Write(const std::string& name, const GUID& guid, u32 kind, const std::string& text,
			   const std::vector<u8>& body = {})
	{
		SHeaderFields header;
		header.name = name;
		header.value = kind;
		header.hasGuid = true;
		header.guid = guid;
		const std::vector<u8> bytes = body.empty() ? AssembleBody(text) : body;
		ASSERT_EQ(
			WriteFileBytes(folder.File("data/Scripts/Units/" + name + ".eco"), EncodeDataFile(header, bytes, false)),
			1);
		Build();
	}

	/** Rebuilds the file system over the data folder. */
	void Build()
	{
		const std::string data = folder.File("data");
		const std::string text =
			"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]"
			"\r\n\"DataPath\"=" +
			QuoteRegistryText(data + "/WDFiles\\*.wd;" + data + "/>") + "\r\n";
		folder.Write("machine.reg", std::vector<u8>(text.begin(), text.end()));
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
		DestroyFileSystem();
		SetFileSystem(new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, "FileSystem",
									  "DataPath", "OutputDir"));
	}

	std::string DataRoot() const { return folder.File("data"); }

	CTempFolder folder;
};

GUID UnitScriptGuid(u8 n)
{
	return GUID{0x5C0A11ED, 0x0B0E, 0x4A11, {0x80, 0, 0, 0, 0, 0, 0, n}};
}

class CScriptedUnitTest : public CMoveWorldTest
{
protected:
	void SetUp() override
	{
		CMoveWorldTest::SetUp();
		ClearScriptHostTable();
		RegisterScriptBuiltins();
		InitCommandKindTable();
		probe = MakeScriptClass(ProbeScript());
		ASSERT_NE(probe, nullptr);
	}

	void TearDown() override
	{
		RemoveAllObjects();
		ReleaseScriptClass(probe);
		ShutdownScriptRegistry();
		ClearScriptHostTable();
		SetScriptHandleResolver(eScriptHandleMapObject, nullptr);
		CMoveWorldTest::TearDown();
	}

	/** A ground unit of player 0 at (@p x, @p y) running the probe (started). */
	CMovingUnit* ProbedUnit(i32 x = 10, i32 y = 10, i32 definition = -1, i32 player = 0)
	{
		CMovingUnit* unit = Unit(definition < 0 ? tank : definition, x, y, player);
		unit->SetScript(probe);
		unit->AfterCreate();
		return unit;
	}

	static u32 Word(CScriptedUnit* unit, i32 n) { return unit->script->Variables()[n]; }
	static void SetWord(CScriptedUnit* unit, i32 n, u32 value) { unit->script->Variables()[n] = value; }

	/** A command of @p kind (the caller holds its one reference). */
	static CCommand* NewCommand(i32 kind) { return new CCommand(static_cast<u16>(kind)); }

	/** Full updates of @p units for @p ticks ticks. */
	static void Run(const std::vector<CMovingUnit*>& units, i32 ticks)
	{
		for (i32 i = 0; i < ticks; ++i)
		{
			++GameTickCounter;
			BeginScriptTick();
			for (CMovingUnit* unit : units)
			{
				unit->Update(0);
			}
		}
	}

	CScriptClass* probe = nullptr;
};

struct SSignatureCase
{
	i32 signature;
	std::vector<u32> expected; ///< the arguments the script receives
	bool changed;              ///< the unit is marked changed
};
} // namespace

TEST_F(CScriptedUnitTest, EachArgumentSignatureReachesTheScriptFunctionOfItsKind)
{
	CMovingUnit* unit = ProbedUnit();
	CMovingUnit* target = Unit(tank, 20, 20, 2);
	const u32 targetHandle = GetScriptMapObjectHandle(target);
	ASSERT_NE(targetHandle, 0u);
	const SSignatureCase cases[] = {
		{0, {}, false},
		{1, {0xFFFFFFFFu}, true}, // the parameter byte 0xFF sign-extended
		{2, {255}, true},         // and zero-extended
		{3, {targetHandle}, false},
		{4, {0xFF, 7, 1}, false},
		{5, {0xFF, 7, 1, 9, 0xFFFFFFFFu}, false}, // the value defaults to -1
		{6, {0xFF, 7, 1, 9, 8, 1}, false},
	};
	for (const SSignatureCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "signature " << c.signature);
		SetWord(unit, eProbeResult, 1);
		unit->flags &= ~CWorldObject::eFlagCommandsChanged;
		CCommand* command = NewCommand(KindOfSignature[c.signature]);
		command->cellX = 0xFF;
		command->cellY = 7;
		command->cellLayer = 1;
		command->cell2X = 9;
		command->cell2Y = 8;
		command->cell2Layer = 1;
		command->SetTarget(target);
		EXPECT_EQ(unit->GiveCommand(command), 1);
		EXPECT_EQ(Word(unit, eProbeKind), static_cast<u32>(KindOfSignature[c.signature]));
		for (size_t i = 0; i < c.expected.size(); ++i)
		{
			EXPECT_EQ(Word(unit, eProbeArguments + static_cast<i32>(i)), c.expected[i]) << "argument " << i;
		}
		EXPECT_EQ((unit->flags & CWorldObject::eFlagCommandsChanged) != 0, c.changed);
		EXPECT_EQ(unit->currentCommand, command) << "a command the script took stays current";
		EXPECT_EQ(unit->IsCommandBusy(), 1);
		unit->DropCommandTarget(0);
		EXPECT_EQ(unit->currentCommand, nullptr) << "the script's EndCommand releases it";
		command->Release();
	}
}

TEST_F(CScriptedUnitTest, CommandsTheScriptDoesNotTakeFinishAtOnceAndTheQueueMovesOn)
{
	CMovingUnit* unit = ProbedUnit();
	// A kind without a record stays current; no function is called.
	CCommand* unknown = NewCommand(2);
	(void)unit->StartCommand(unknown);
	EXPECT_EQ(unit->currentCommand, unknown);
	EXPECT_EQ(Word(unit, eProbeKind), 0u);
	unknown->Release();
	unit->DropCommandTarget(0);

	// Queued orders: the first answers 0 (not taken), so the second starts at the next update.
	CCommand* record = NewCommand(245);
	EXPECT_EQ(unit->GiveCommand(record), 1);
	record->Release();
	CCommand* first = NewCommand(KindOfSignature[0]);
	CCommand* second = NewCommand(KindOfSignature[4]);
	second->cellX = 12;
	SetWord(unit, eProbeResult, 0);
	EXPECT_EQ(unit->GiveCommand(first), 1);
	EXPECT_EQ(unit->GiveCommand(second), 1);
	Run({unit}, 1);
	EXPECT_EQ(Word(unit, eProbeKind), static_cast<u32>(KindOfSignature[0]));
	EXPECT_EQ(unit->currentCommand, nullptr);
	SetWord(unit, eProbeResult, 1);
	Run({unit}, 1);
	EXPECT_EQ(Word(unit, eProbeKind), static_cast<u32>(KindOfSignature[4]));
	EXPECT_EQ(Word(unit, eProbeArguments), 12u);
	EXPECT_EQ(unit->currentCommand, second);
	first->Release();
	second->Release();
}

TEST_F(CScriptedUnitTest, OrdersReachOnlyUnitsOfTheIssuingPlayerAndNotWhileJammed)
{
	CMovingUnit* unit = ProbedUnit();
	SetWord(unit, eProbeResult, 1);
	struct SIssuerCase
	{
		i32 issuer;
		u8 bonusFlags;
		bool reaches;
	};
	const SIssuerCase cases[] = {
		{-1, 0, true},    // the game's own orders
		{0, 0, true},     // the owner's
		{1, 0, false},    // an ally's: not its unit
		{2, 0, false},    // an enemy peer's
		{0, 0x01, false}, // jammed in this period
		{0, 0x10, false}, // jammed in the previous one
	};
	for (const SIssuerCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "issuer " << c.issuer << " effects " << static_cast<i32>(c.bonusFlags));
		SetWord(unit, eProbeKind, 0);
		unit->bonusFlags = c.bonusFlags;
		CCommand* command = NewCommand(KindOfSignature[0]);
		command->issuingPlayer = static_cast<i8>(c.issuer);
		(void)unit->GiveCommand(command);
		EXPECT_EQ(Word(unit, eProbeKind) != 0, c.reaches) << "given";
		unit->DropCommandTarget(0);
		SetWord(unit, eProbeKind, 0);
		// A queued order that starts after the unit changed hands is checked again where it starts.
		(void)unit->StartCommand(command);
		EXPECT_EQ(Word(unit, eProbeKind) != 0, c.reaches) << "started";
		unit->DropCommandTarget(0);
		command->Release();
	}
}

TEST_F(CScriptedUnitTest, WaitsLastTheirTicksAndHoldBackRequestsGivenMeanwhile)
{
	CMovingUnit* unit = ProbedUnit();
	unit->StartCommand1(0);
	EXPECT_EQ(unit->IsMoveState1(), 1);
	EXPECT_EQ(unit->flags & CScriptedUnit::eFlagStanding, CScriptedUnit::eFlagStanding);
	unit->StepState();
	EXPECT_EQ(unit->IsMoveState1(), 0) << "a wait of 0 lasts one tick";

	unit->StartCommand1(3);
	unit->StartCommand2(14, 10, 0); // a move while waiting is stored, not run
	EXPECT_EQ(unit->HasNoCommand(), 0);
	for (i32 tick = 0; tick < 3; ++tick)
	{
		unit->StepState();
		EXPECT_EQ(unit->unitState, 1) << "tick " << tick;
	}
	unit->StepState();
	EXPECT_EQ(unit->HasNoCommand(), 1) << "the move ran when the wait ended";
	EXPECT_EQ(unit->unitState, 2);

	// A wait given while waiting starts when the current one ends; the first is not cut short.
	CMovingUnit* other = ProbedUnit(30, 30);
	other->StartCommand1(1);
	other->StartCommand1(5);
	other->StepState();
	other->StepState();
	EXPECT_EQ(other->unitState, 1);
	EXPECT_EQ(other->countdown, 5) << "the second wait began";
}

TEST_F(CScriptedUnitTest, MoveRequestsInsideTheLevelSetTheirCodes)
{
	struct SMoveCase
	{
		i32 code;
		i32 z;
		bool flying;
		i32 state; ///< state after the request (0: refused)
		i32 band;  ///< band of a flying unit's target
	};
	const SMoveCase cases[] = {
		{2, 0, false, 2, -1}, {3, 1, false, 2, -1}, {2, 2, false, 0, -1}, // z must be 0 or 1
		{2, 2, true, 0, -1},                                              // for flying units too
		{6, 0, true, 2, 2},                                               // code 6 flies at height 2
		{4, 0, true, 2, 1},   {8, 0, false, 2, -1},
	};
	for (const SMoveCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "code " << c.code << " z " << c.z << (c.flying ? " flying" : ""));
		CMovingUnit* unit = ProbedUnit(10, 10, c.flying ? plane : tank);
		switch (c.code)
		{
		case 2:
			unit->StartCommand2(20, 21, c.z);
			break;
		case 3:
			unit->StartCommand3(20, 21, c.z);
			break;
		case 4:
			unit->StartCommand4(20, 21, c.z);
			break;
		case 6:
			unit->StartCommand6(20, 21, c.z);
			break;
		default:
			unit->StartCommand8(20, 21, c.z);
			break;
		}
		EXPECT_EQ(unit->unitState, c.state);
		if (c.state != 0)
		{
			EXPECT_EQ(unit->targetX, 20);
			EXPECT_EQ(unit->targetY, 21);
		}
		if (c.band >= 0)
		{
			EXPECT_EQ(unit->targetFlags & 3, c.band);
		}
		// Outside the level: nothing.
		unit->StartCommand3(200, 21, 0);
		EXPECT_EQ(unit->HasNoCommand(), 1);
		RemoveAllObjects();
		BuildRegions();
	}
}

TEST_F(CScriptedUnitTest, DirectionsAreCutToEighthsAndWeaponTurnsRounded)
{
	struct SHeadingCase
	{
		i32 dx;
		i32 dy;
		i32 heading; ///< cut to an eighth
	};
	const SHeadingCase cases[] = {
		{256, 0, 64},     {-256, 0, 192},    {0, -256, 0},   {0, 256, 128},
		{256, -256, 32},  {3, -1, 32}, // angle 51, cut down
		{-256, 256, 160}, {-512, -256, 192}, {256, 512, 96}, {1, -300, 0},
	};
	for (const SHeadingCase& c : cases)
	{
		EXPECT_EQ(HeadingOfDelta(c.dx, c.dy) & 0xE0, c.heading) << c.dx << ", " << c.dy;
	}
	EXPECT_EQ(HeadingOfDelta(3, -1), 51);
	EXPECT_EQ(RoundToEighth(15), 32);
	EXPECT_EQ(RoundToEighth(14), 0);
	EXPECT_EQ(RoundToEighth(255), 0) << "wraps at the full turn";

	CMovingUnit* unit = ProbedUnit(10, 10);
	CMovingUnit* east = Unit(tank, 11, 10, 2);
	CMovingUnit* northEast = Unit(tank, 11, 9, 2);
	EXPECT_EQ(unit->GetAngleToObject(east), 64);
	EXPECT_EQ(unit->GetAngleToObject(northEast), 32);
	EXPECT_EQ(unit->GetAngleToObject(nullptr), 0);
	EXPECT_EQ(unit->GetAngleToPoint(11, 5, 0), 0) << "towards the corner of a cell north";
	EXPECT_EQ(unit->GetAngleToPoint(10, 500, 0), 0) << "a cell outside the level";

	// A weapon's turn is counted from its mount's rest direction, not from where its turret points now.
	CWeapon* weapon = new CWeapon;
	unit->parts[0] = weapon;
	weapon->carrier = unit;
	weapon->mountRestDirection = 64;
	weapon->direction = 32;
	EXPECT_EQ(unit->IsWeaponTargetable(0, east), 0);
	EXPECT_EQ(unit->IsWeaponTargetable(0, northEast), 224);
	EXPECT_EQ(unit->IsWeaponTargetable(0, nullptr), 0);
	EXPECT_EQ(unit->IsWeaponTargetable(1, east), 0) << "no second weapon";
	EXPECT_EQ(unit->GetWeaponAngleToPoint(0, 11, 5, 0), 192) << "towards the corner of a cell north";
	EXPECT_EQ(unit->GetWeaponAngleToPoint(0, 10, 500, 0), 0) << "a cell outside the level";
}

TEST_F(CScriptedUnitTest, WeaponsAreCountedInSlotOrderAndNotificationsArriveAsEvents)
{
	CMovingUnit* unit = ProbedUnit();
	// Slot 0 carries special equipment with a weapon as its sub-part, slot 1 a weapon: weapons 0 and 1.
	CSpecialEquipment* equipment = new CSpecialEquipment;
	CWeapon* carried = new CWeapon;
	CWeapon* mounted = new CWeapon;
	equipment->subPart = carried;
	unit->parts[0] = equipment;
	unit->parts[1] = mounted;
	carried->cannonType = 7;
	carried->weaponFlags = 2;
	mounted->weaponFlags = 1;
	EXPECT_EQ(unit->GetWeaponCount(), 2);
	EXPECT_EQ(unit->GetCannonType(0), 7);
	EXPECT_EQ(unit->GetCannonType(5), 0);
	EXPECT_EQ(unit->GetWeaponIndex(mounted), 1);
	EXPECT_EQ(unit->IsWeaponFlag2(0), 2) << "the flag itself";
	EXPECT_EQ(unit->IsWeaponFlag2(1), 0);
	EXPECT_EQ(unit->IsWeaponFlag1(-1), 1) << "any weapon";
	unit->SetWeaponMode(-1, 1);
	EXPECT_EQ(carried->mode + mounted->mode, 2) << "every weapon";
	unit->SetWeaponMode(0, 2);
	EXPECT_EQ(carried->mode, 1) << "modes other than 0 and 1 are ignored";

	CMovingUnit* enemy = Unit(tank, 20, 20, 2);
	SetWord(unit, eProbeEventResult, 1);
	EXPECT_EQ(unit->OnAttacked(), 1);
	EXPECT_EQ(Word(unit, eProbeEvent), 0u);
	(void)unit->OnAmmoLow(mounted);
	EXPECT_EQ(Word(unit, eProbeEvent), 1u);
	EXPECT_EQ(Word(unit, eProbeEventArguments), 1u);
	(void)unit->OnAmmoOut(carried);
	EXPECT_EQ(Word(unit, eProbeEvent), 2u);
	EXPECT_EQ(Word(unit, eProbeEventArguments), 0u);
	SetWord(unit, eProbeEventResult, 0);
	EXPECT_EQ(unit->OnWeaponTargetFound(mounted, enemy), 0) << "the script's answer rejects the target";
	EXPECT_EQ(Word(unit, eProbeEvent), 3u);
	EXPECT_EQ(Word(unit, eProbeEventArguments + 1), GetScriptMapObjectHandle(enemy));
	(void)unit->OnCannonEndFire(mounted, 2);
	EXPECT_EQ(Word(unit, eProbeEvent), 4u);
	EXPECT_EQ(Word(unit, eProbeEventArguments), 1u);
	EXPECT_EQ(Word(unit, eProbeEventArguments + 1), 2u) << "no ammunition";
	(void)unit->OnTaskTime(40);
	EXPECT_EQ(Word(unit, eProbeEvent), 5u);
	EXPECT_EQ(Word(unit, eProbeEventArguments), 40u);
	unit->ChangeOwner(levelPlayers[1]);
	EXPECT_EQ(Word(unit, eProbeEvent), 7u);
	EXPECT_EQ(unit->owner, levelPlayers[1]) << "the event comes after the change";
}

TEST_F(CScriptedUnitTest, ScriptsAimTestAndStopTheUnitsWeapons)
{
	CMovingUnit* unit = ProbedUnit(10, 10);
	CWeapon* first = new CWeapon;
	CWeapon* second = new CWeapon;
	unit->parts[0] = first;
	unit->parts[1] = second;
	CMovingUnit* enemy = Unit(tank, 14, 10, 2);

	unit->SetWeaponTarget(1, enemy, 3);
	EXPECT_EQ(first->target, nullptr) << "only weapon 1";
	EXPECT_EQ(second->target, enemy);
	EXPECT_EQ(second->shotsLeft, 3);
	unit->SetWeaponTarget(-1, enemy, 2);
	EXPECT_EQ(first->target, enemy) << "every weapon";
	unit->SetWeaponTarget(-1, nullptr, 2);
	EXPECT_EQ(first->target, enemy) << "no object: nothing changes";

	unit->StopWeapon(0);
	EXPECT_EQ(first->target, nullptr);
	EXPECT_EQ(second->target, enemy) << "the other weapon fires on";
	unit->StopWeapon(-1);
	EXPECT_EQ(second->target, nullptr);

	unit->SetWeaponTargetPoint(0, 500, 10, 0, 1);
	EXPECT_EQ(first->pointTarget, 0) << "a point outside the level is refused";
	unit->SetWeaponTargetPoint(0, 12, 11, 0, 1);
	EXPECT_NE(first->pointTarget, 0);
	EXPECT_EQ(first->aimPoint.x >> 8, 12);

	EXPECT_EQ(unit->GetWeaponReach(0), first->GetSearchRange() * 4);
	EXPECT_EQ(unit->GetWeaponReach(5), 0) << "no weapon 5";
	EXPECT_EQ(unit->GetWeaponHitState(0, nullptr), 0);
	EXPECT_EQ(unit->GetWeaponHitState(5, enemy), 0);
	EXPECT_EQ(unit->GetWeaponHitState(0, enemy), first->CanHitObject(enemy));
	EXPECT_EQ(unit->GetWeaponHitStateAt(0, 500, 10, 0), 0) << "a cell outside the level";
}

TEST_F(CScriptedUnitTest, CommonQueriesAnswerForTheOwner)
{
	CMovingUnit* unit = ProbedUnit(10, 10);
	CMovingUnit* neutral = Unit(tank, 30, 30, 3);
	CMovingUnit* enemy = Unit(tank, 40, 40, 2);
	EXPECT_EQ(unit->IsNeutral(neutral), 8) << "the player's bit, not 1";
	EXPECT_EQ(unit->IsEnemy(enemy), 4);
	EXPECT_EQ(unit->IsEnemy(neutral), 0);
	EXPECT_EQ(unit->IsAlly(unit), 1);
	EXPECT_EQ(unit->IsEnemy(nullptr), 0);
	EXPECT_EQ(unit->GetDistanceTo(13, 14), 5);
	EXPECT_EQ(unit->GetOwnerColourIndex(), 10);
	ResourceLayer[CellIndex(12, 12)] = 40;
	EXPECT_EQ(unit->GetResourceAt(12, 12, 0), 40);
	EXPECT_EQ(unit->HasResourceAt(12, 12, 0), 1);
	EXPECT_EQ(unit->GetResourceAt(12, 12, 1), 0) << "only the surface has resources";
	FogPlane[(12 >> 2) * 64 + (12 >> 2)] = 0x1;
	EXPECT_EQ(unit->IsPointHidden(12, 12, 0), 1);
	EXPECT_EQ(unit->GetResourceAt(12, 12, 0), 0) << "hidden under the fog";
	FogPlane[(12 >> 2) * 64 + (12 >> 2)] = 0;
	map->borderWidth = 4;
	EXPECT_EQ(unit->GetMapLeft(), 5);
	EXPECT_EQ(unit->GetMapBottom(), 128 - 4 - 1);

	// Water (terrain 9) takes chassis kinds 2 and 1, not 0.
	CellWords[CellIndex(15, 15)] = (CellWords[CellIndex(15, 15)] & ~0xFu) | 9;
	EXPECT_EQ(unit->IsCellPassable(15, 15, 0), 0);
	SMoverDefinition boat;
	boat.chassis = 2;
	SMoverDefinition hover;
	hover.chassis = 1;
	EXPECT_NE(MakeActive<CMovingUnit>(DefineMover("Boat", boat), 0, 0, 0, 0, false)->IsCellPassable(15, 15, 0), 0);
	EXPECT_NE(MakeActive<CMovingUnit>(DefineMover("Hover", hover), 0, 0, 0, 0, false)->IsCellPassable(15, 15, 0), 0);
	EXPECT_EQ(unit->IsCellPassable(11, 10, 0), 1) << "open ground";
}

TEST_F(CScriptedUnitTest, SaveAndLoadMidCommandKeepScriptCommandAndWait)
{
	// Without an owner: the record is the unit's own (a level player is saved with the game).
	CMovingUnit* unit = ProbedUnit(12, 10, -1, -1);
	SetWord(unit, eProbeResult, 1);
	CCommand* command = NewCommand(KindOfSignature[4]);
	command->cellX = 33;
	(void)unit->GiveCommand(command);
	command->Release();
	unit->StartCommand1(6);
	Run({unit}, 2);
	ASSERT_EQ(unit->unitState, 1);
	u8* data = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	CMovingUnit* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	loaded->flags &= ~CWorldObject::eFlagOnGrid; // the original still stands there
	ASSERT_NE(loaded->script, nullptr);
	for (i32 word = 2; word < eProbeWords; ++word)
	{
		EXPECT_EQ(Word(loaded, word), Word(unit, word)) << "word " << word;
	}
	ASSERT_NE(loaded->currentCommand, nullptr);
	EXPECT_EQ(loaded->currentCommand->cellX, 33);
	EXPECT_EQ(loaded->unitState, 1);
	EXPECT_EQ(loaded->countdown, unit->countdown);
	EXPECT_EQ(loaded->IsCommandBusy(), 1);
	loaded->DropCommandTarget(0);
	EXPECT_EQ(loaded->currentCommand, nullptr);
	const u32 ticks = Word(loaded, eProbeTicks);
	Run({loaded}, 1);
	EXPECT_EQ(Word(loaded, eProbeTicks), ticks + 1) << "the loaded script runs";
}

TEST_F(CScriptedUnitTest, ScriptChangeKeepsTheOldScriptWhenTheNewOneCannotBeHad)
{
	CScriptFiles files;
	const GUID good = UnitScriptGuid(1);
	const GUID other = UnitScriptGuid(2);
	const GUID wrongKind = UnitScriptGuid(3);
	const GUID broken = UnitScriptGuid(4);
	files.Write("Good", good, 2, ProbeScript());
	files.Write("Other", other, 2, ProbeScript());
	files.Write("Miner", wrongKind, 4, ProbeScript());
	files.Write("Broken", broken, 2, "", std::vector<u8>(40, 0xCD));

	// Unarmed units take kind 10 scripts, armed ones kind 2: give the unit a weapon.
	CMovingUnit* unit = ProbedUnit();
	unit->parts[0] = new CWeapon;
	CScriptInstance* first = unit->script;
	EXPECT_EQ(unit->SetUnitScriptByGuid(GUID{}), 0);
	EXPECT_EQ(unit->SetUnitScriptByGuid(UnitScriptGuid(9)), 0) << "no such file";
	EXPECT_EQ(unit->SetUnitScriptByGuid(wrongKind), 0) << "a miner's script";
	EXPECT_EQ(unit->SetUnitScriptByGuid(broken), 0) << "a file that does not load";
	EXPECT_EQ(unit->script, first) << "refused changes keep the running script";
	Run({unit}, 2);
	EXPECT_EQ(Word(unit, eProbeTicks), 2u) << "and it still runs";

	unit->StartCommand2(20, 10, 0);
	ASSERT_EQ(unit->unitState, 2);
	ASSERT_EQ(unit->SetUnitScriptByGuid(good), 1);
	EXPECT_NE(unit->script, first);
	GUID running;
	unit->GetUnitScriptGuid(running);
	EXPECT_TRUE(running == good);
	EXPECT_EQ(Word(unit, eProbeLifetime), 1u) << "the new script started";
	EXPECT_EQ(unit->HasNoCommand(), 1) << "the command was cleared";
	CScriptInstance* second = unit->script;
	SetWord(unit, eProbeLifetime, 0);
	EXPECT_EQ(unit->SetUnitScriptByGuid(good), 1) << "the running one";
	EXPECT_EQ(unit->script, second);
	EXPECT_EQ(Word(unit, eProbeLifetime), 0u) << "neither stopped nor restarted";

	// Changing the script of selected objects: only the ordering player's own units change.
	CMovingUnit* foreign = ProbedUnit(40, 40, -1, 2);
	foreign->parts[0] = new CWeapon;
	CScriptInstance* foreignScript = foreign->script;
	{
		CLazyList selection;
		for (CMovingUnit* selected : {unit, foreign})
		{
			selected->AddRef();
			selection.Add(selected);
		}
		EXPECT_EQ(levelPlayers[0]->SetScriptsByGuid(other, selection), 1);
	}
	unit->GetUnitScriptGuid(running);
	EXPECT_TRUE(running == other);
	EXPECT_EQ(foreign->script, foreignScript) << "another player's unit keeps its script";
	RemoveAllObjects(); // the units let go of their classes before the file system goes
}

TEST_F(CScriptedUnitTest, SampleUnitScriptMovesStopsAndAttacks)
{
	CScriptFiles files;
	CDataSet data(files.DataRoot());
	AddScriptSamples(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	files.Build();
	CScriptClass* sample = LoadScriptClassByKey(SampleUnitScriptGuid);
	ASSERT_NE(sample, nullptr);

	CMovingUnit* unit = Unit(tank, 10, 10, 0);
	unit->SetScript(sample);
	ReleaseScriptClass(sample);
	unit->AfterCreate();

	// Move: the command stays current until the unit stands on the cell.
	CCommand* move = NewCommand(7);
	move->cellX = 16;
	move->cellY = 12;
	(void)unit->GiveCommand(move);
	move->Release();
	EXPECT_EQ(unit->IsCommandBusy(), 1);
	i32 ticks = 0;
	while (unit->IsCommandBusy() && ticks < 400)
	{
		Run({unit}, 1);
		++ticks;
	}
	EXPECT_EQ(unit->IsCommandBusy(), 0) << "the script ended the move";
	EXPECT_EQ(unit->CellX(), 16);
	EXPECT_EQ(unit->CellY(), 12);

	// Stop is done at once.
	CCommand* stop = NewCommand(5);
	(void)unit->GiveCommand(stop);
	stop->Release();
	EXPECT_EQ(unit->IsCommandBusy(), 0);

	// Attack: the unit drives to the target and gives up once it is gone.
	CMovingUnit* target = Unit(tank, 22, 12, 2);
	CCommand* attack = NewCommand(8);
	attack->SetTarget(target);
	(void)unit->GiveCommand(attack);
	attack->Release();
	EXPECT_EQ(unit->IsCommandBusy(), 1);
	Run({unit}, 60);
	EXPECT_GT(unit->CellX(), 16) << "on its way";
	EXPECT_EQ(unit->IsCommandBusy(), 1);
	// Saved while it attacks, the unit keeps its target (it gave up, the target lost, when the handle was left out
	// of the save): the script holds the target, and the save names it as an object.
	const u32 handle = GetScriptMapObjectHandle(target);
	EXPECT_EQ(unit->script->Variables()[3], handle);
	EXPECT_EQ(GetScriptReferences(unit->script)->GetHeld(eScriptHandleMapObject, handle), 1u);
	// The records are the units' own: their level players, and through them the level, are saved with the game.
	CLevelPlayer* const owners[2] = {unit->owner, target->owner};
	unit->owner.Set(nullptr);
	target->owner.Set(nullptr);
	u8* bytes = nullptr;
	u32 size = 0;
	{
		CObjectArchive archive(new CMemoryStream(&bytes, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		archive.WriteObjectRef(target);
		ASSERT_EQ(archive.Close(), 1);
	}
	unit->owner.Set(owners[0]);
	target->owner.Set(owners[1]);
	CMovingUnit* loaded = nullptr;
	CMovingUnit* loadedTarget = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		archive.ReadObjectRef(loadedTarget);
		ASSERT_EQ(archive.Close(), 1);
	}
	FreeMemory(bytes);
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loadedTarget, nullptr);
	objects.push_back(loaded);
	objects.push_back(loadedTarget);
	ASSERT_NE(loaded->script, nullptr);
	const u32 loadedHandle = GetScriptMapObjectHandle(loadedTarget);
	EXPECT_EQ(loaded->script->Variables()[2], 2u) << "still attacking";
	EXPECT_EQ(loaded->script->Variables()[3], loadedHandle) << "the loaded target";
	EXPECT_EQ(GetScriptReferences(loaded->script)->GetHeld(eScriptHandleMapObject, loadedHandle), 1u);
	target->flags &= ~CWorldObject::eFlagInitialised;
	Run({unit}, 12);
	EXPECT_EQ(unit->IsCommandBusy(), 0);

	// Reporting: an attack on the unit is counted by its script.
	(void)unit->OnAttacked();
	EXPECT_EQ(unit->script->Variables()[7], 1u);

	// The panel offers the script's command rows in kind order.
	CCommandList list;
	unit->FillCommandPanel(list);
	ASSERT_EQ(list.count, 3);
	EXPECT_EQ(list[0].kind, 5);
	EXPECT_EQ(list[1].kind, 7);
	EXPECT_EQ(list[2].kind, 8);
	CCountedString text("unchanged");
	EXPECT_EQ(unit->GetCommandName(9, text), 0);
	EXPECT_STREQ(text.Text(), "unchanged") << "a kind without a row leaves the text";
	EXPECT_EQ(unit->GetCommandName(7, text), 1);
	list.RemoveAll();
	RemoveAllObjects();
}

// Units crowding round their attack target never stood idle, and so never let their weapons search: a whole platoon
// stood beside an enemy without firing. The armed sample script turns automatic fire on whatever the unit does.
TEST_F(CScriptedUnitTest, TheArmedSampleScriptLetsItsWeaponsSearchWhileMovingAndAttacking)
{
	CScriptFiles files;
	CDataSet data(files.DataRoot());
	AddScriptSamples(data);
	data.WriteArchives();
	ASSERT_EQ(data.GetFailures(), 0);
	files.Build();
	for (const i32 kind : {7, 8})
	{
		SCOPED_TRACE(kind == 7 ? "on its way" : "attacking");
		CScriptClass* sample = LoadScriptClassByKey(SampleUnitScriptGuid);
		ASSERT_NE(sample, nullptr);
		CMovingUnit* unit = Unit(tank, 10, 10, 0);
		CWeapon* weapon = new CWeapon;
		unit->parts[1] = weapon;
		unit->SetScript(sample);
		ReleaseScriptClass(sample);
		unit->AfterCreate();
		CMovingUnit* target = Unit(tank, 40, 12, 2);
		// Given its order before it ever stood idle.
		CCommand* order = NewCommand(kind);
		order->cellX = 40;
		order->cellY = 30;
		if (kind == 8)
		{
			order->SetTarget(target);
		}
		(void)unit->GiveCommand(order);
		order->Release();
		Run({unit}, 20);
		EXPECT_EQ(unit->IsCommandBusy(), 1) << "still under way";
		EXPECT_EQ(weapon->mode, 1) << "the weapon looks for targets by itself";
		unit->RemoveFromMap(0);
		target->RemoveFromMap(0);
	}
	RemoveAllObjects(); // the units let go of their classes before the file system goes
}

TEST_F(CScriptedUnitTest, FreeStandingHostFunctionsAnswerForAnyObject)
{
	CMovingUnit* unit = ProbedUnit(10, 12);
	CMovingUnit* flyer = Unit(plane, 30, 31, 2);
	const u32 u = GetScriptMapObjectHandle(unit);
	const u32 f = GetScriptMapObjectHandle(flyer);
	struct SHostCase
	{
		const char* name;
		std::vector<u32> arguments;
		u32 expected;
	};
	const SHostCase cases[] = {
		{"GetDistance", {10, 10, 13, 14}, 5},
		{"GetLastWorldNum", {}, 3},
		{"GetObjectLocationX", {u}, 10},
		{"GetObjectLocationY", {f}, 31},
		{"GetObjectLocationX", {0}, 0},
		{"GetLocationY", {u}, 12},
		{"IsGroundUnit", {u}, 1},
		{"IsGroundUnit", {f}, 0},
		{"IsFlyingUnit", {f}, 1},
		{"IsGroundObject", {f}, 0},
		{"IsBuilder", {u}, 0},
		{"IsBuilding", {u}, 0},
		{"IsInPlatoon", {u}, 0},
		{"IsAlive", {u}, 2},
		{"GetPlayerNumber", {f}, 2},
		{"GetPlayerNumber", {0}, 0xFFFFFFFFu},
		{"GetPlayerMask", {f}, 4},
	};
	std::string text = "variables 16\n";
	std::string code = "code\n";
	i32 n = 0;
	for (const SHostCase& c : cases)
	{
		const std::string label = "s" + std::to_string(n++);
		text += "state " + label + "\n";
		code += label + ":\n";
		for (auto it = c.arguments.rbegin(); it != c.arguments.rend(); ++it)
		{
			code += "    0x1900 imm32 " + std::to_string(*it) + "\n";
		}
		code += std::string("    host ") + c.name + "\n";
		code += "    0x1600 ecx, [esp+4]\n    0x1600 [ecx+8], eax\n    0x1600 eax, 0\n    0x1B00 4\n";
	}
	CScriptClass* asker = MakeScriptClass(text + code);
	ASSERT_NE(asker, nullptr);
	CScriptInstance* instance = CreateScriptInstance(asker, unit);
	ReleaseScriptClass(asker);
	ASSERT_NE(instance, nullptr);
	for (i32 i = 0; i < n; ++i)
	{
		SCOPED_TRACE(cases[i].name);
		instance->Variables()[0] = static_cast<u32>(i);
		instance->Variables()[2] = 0xDEAD;
		TickScriptInstance(instance);
		EXPECT_EQ(instance->Variables()[2], cases[i].expected);
	}
	DestroyScriptInstance(instance);
	FreeScriptInstance(instance);
}
