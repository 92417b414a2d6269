/*
 * Saves active objects through a CObjectArchive into a memory buffer, reads them back and compares
 * the two sides. One test pins the bytes of the record, others pin the references between objects
 * and a record that the load must refuse; the rest check starting values, temperatures,
 * out-of-range fields and exit directions. Each save test runs the same path: build the object,
 * write it and close the archive, then open a second archive over the same buffer and read in the
 * order of writing. A result of 1 from Close means the pass succeeded, so it is asserted before
 * the bytes or the loaded objects are used.
 */
#include "ActiveFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "objects/Weapon.h"
#include "units/Platoon.h"
#include "world/Command.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
// Receives the output of a write stream, which is given the addresses of both fields, and later
// feeds a read stream the same way. It owns the block and frees it on destruction. Copying is
// deleted because two copies would free the same block twice.
struct CBytes
{
	u8* data = nullptr;
	u32 size = 0;
	CBytes() = default;
	CBytes(const CBytes&) = delete;
	CBytes& operator=(const CBytes&) = delete;
	~CBytes() { FreeMemory(data); }
	// Copies the last count bytes. The count must not exceed size, or the start pointer would lie
	// before the block; the caller checks the size first.
	std::vector<u8> Tail(u32 count) const { return std::vector<u8>(data + size - count, data + size); }
};

/** Appends @p value little-endian in @p width bytes. */
void Put(std::vector<u8>& out, u32 value, i32 width)
{
	// The lowest byte goes out first: 0x0203 in 2 bytes becomes 03 02. Bits above the width are
	// dropped.
	for (i32 i = 0; i < width; ++i)
	{
		out.push_back(static_cast<u8>(value >> (8 * i)));
	}
}

// Adds one pair of helpers to the world fixture: FillFields gives a unit recognisable values and
// ExpectSameFields compares two units, normally the saved one and the loaded one.
class CActiveRecordTest : public CActiveWorldTest
{
protected:
	/** Sets every plain field of the active-object record to a value of its own. */
	static void FillFields(CActive* unit)
	{
		// Multi-byte values have differing bytes where possible, so a swapped byte order or a
		// field of the wrong width shows up in the byte comparison.
		unit->designNumber = 0x01020304;
		unit->colourIndex = 0x0B; // one of the 16 player colours: a load refuses others
		unit->disabledCounter = 0x0203;
		unit->calorificCapacity = 0x0405;
		unit->temperature = 0x0607;
		unit->baseTemperature = 0x0809;
		unit->coolingCountdown = 0x0A;
		unit->hasShield = 1;
		unit->shieldGenerator = 2;
		unit->shield = 0x0B0C;
		unit->maxShield = 0x0D0E;
		unit->shieldPeriod = 0x0F;
		// The negative values check that the sign survives: this one is stored in a single byte,
		// upgradeSpending and queuePosition in four.
		unit->shieldCountdown = -3;
		unit->upgradeSpending = -5;
		unit->kills = 0x1234;
		unit->experienceLevel = 5;
		unit->visibleToPrevious = 0x1111;
		unit->seenByCurrent = 0x2222;
		unit->seenByPrevious = 0x3333;
		unit->roleFlags = 0x41;
		unit->bonusFlags = 0x22;
		unit->bonusValues = 0x0321;
		unit->lightMode = 2;
		unit->parkedChangeFlags = 0x30;
		unit->queueFlags = 0x0C;
		unit->queuePosition = -2;
	}

	static void ExpectSameFields(const CActive* a, const CActive* b)
	{
		// EXPECT rather than ASSERT, so one run reports every field that differs instead of
		// stopping at the first.
		EXPECT_EQ(a->designNumber, b->designNumber);
		EXPECT_EQ(a->colourIndex, b->colourIndex);
		EXPECT_EQ(a->disabledCounter, b->disabledCounter);
		EXPECT_EQ(a->calorificCapacity, b->calorificCapacity);
		EXPECT_EQ(a->temperature, b->temperature);
		EXPECT_EQ(a->baseTemperature, b->baseTemperature);
		EXPECT_EQ(a->coolingCountdown, b->coolingCountdown);
		EXPECT_EQ(a->hasShield, b->hasShield);
		EXPECT_EQ(a->shieldGenerator, b->shieldGenerator);
		EXPECT_EQ(a->shield, b->shield);
		EXPECT_EQ(a->maxShield, b->maxShield);
		EXPECT_EQ(a->shieldPeriod, b->shieldPeriod);
		EXPECT_EQ(a->shieldCountdown, b->shieldCountdown);
		EXPECT_EQ(a->upgradeSpending, b->upgradeSpending);
		EXPECT_EQ(a->kills, b->kills);
		EXPECT_EQ(a->experienceLevel, b->experienceLevel);
		EXPECT_EQ(a->visibleToPrevious, b->visibleToPrevious);
		EXPECT_EQ(a->seenByCurrent, b->seenByCurrent);
		EXPECT_EQ(a->seenByPrevious, b->seenByPrevious);
		EXPECT_EQ(a->roleFlags, b->roleFlags);
		EXPECT_EQ(a->bonusFlags, b->bonusFlags);
		EXPECT_EQ(a->bonusValues, b->bonusValues);
		EXPECT_EQ(a->lightMode, b->lightMode);
		EXPECT_EQ(a->parkedChangeFlags, b->parkedChangeFlags);
		EXPECT_EQ(a->queueFlags, b->queueFlags);
		EXPECT_EQ(a->queuePosition, b->queuePosition);
		// FillFields does not set these last three; they carry what the unit got when it was made
		// and placed.
		EXPECT_EQ(a->hitPoints, b->hitPoints);
		EXPECT_EQ(a->position.x, b->position.x);
		EXPECT_EQ(a->visibilityMask, b->visibilityMask);
	}
};

TEST_F(CActiveRecordTest, RecordLayoutFieldByField)
{
	// Player -1 leaves the unit without an owner, and nothing is attached to it, so the references
	// in the record are plain 4-byte zeros and the expected bytes can be written out by hand.
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10, 0, false);
	FillFields(unit);
	CBytes bytes;
	{
		// The inner block ends the archive's life before the buffer is looked at. The buffer
		// itself belongs to bytes and outlives it.
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The order of these calls is the order of the fields in the record. Moving, adding or
	// resizing a field in the save code must be matched here, and changes what existing saves
	// mean.
	std::vector<u8> expected;
	Put(expected, 0, 4);        // owner: none
	Put(expected, 0, 4);        // platoon: none
	// Eight slots of 4 bytes each make 32 bytes, which with the owner and platoon links brings the
	// record to 40.
	for (i32 i = 0; i < 8; ++i) // part and cargo slots: empty
	{
		Put(expected, 0, 4);
	}
	Put(expected, 0x01020304, 4); // design number
	Put(expected, 0x0B, 1);       // colour index
	Put(expected, 0x0203, 2);     // disabled counter
	Put(expected, 0x0405, 2);     // calorific capacity
	Put(expected, 0x0607, 2);     // temperature
	Put(expected, 0x0809, 2);     // base temperature
	Put(expected, 0x0A, 1);       // cooling countdown
	Put(expected, 1, 4);          // has shield
	Put(expected, 2, 4);          // shield generator
	Put(expected, 0x0B0C, 2);     // shield
	Put(expected, 0x0D0E, 2);     // maximum shield
	Put(expected, 0x0F, 1);       // shield period
	// A signed byte is stored in two's complement: 256 - 3 = 253 = 0xFD. The 4-byte negatives
	// below follow the same rule.
	Put(expected, 0xFD, 1);       // shield countdown -3
	Put(expected, 0xFFFFFFFB, 4); // upgrade spending -5
	Put(expected, 0x1234, 2);     // kills
	Put(expected, 5, 1);          // experience level
	Put(expected, 0x1111, 2);     // visible to previous
	Put(expected, 0x2222, 2);     // seen by current
	Put(expected, 0x3333, 2);     // seen by previous
	Put(expected, 0x41, 1);       // role flags
	Put(expected, 0x22, 1);       // bonus flags
	Put(expected, 0x0321, 2);     // bonus values
	Put(expected, 2, 1);          // light mode
	Put(expected, 0x30, 1);       // parked change flags
	Put(expected, 0, 4);          // last attacker: none
	Put(expected, 0, 4);          // pending command: none
	Put(expected, 0x0C, 4);       // queue flags
	Put(expected, 0, 4);          // queue: count
	Put(expected, 0, 4);          // queue: grow step
	Put(expected, 0xFFFFFFFE, 4); // queue position -2
	// Checks the table above against itself: 40 bytes of references and slots, 47 bytes from the
	// design number to the parked change flags, and 24 bytes for the last six entries.
	ASSERT_EQ(expected.size(), 111u);
	// Must come before Tail, which would otherwise reach in front of the buffer. Whatever the
	// archive writes ahead of these 111 bytes is not compared.
	ASSERT_GE(bytes.size, 111u);
	EXPECT_EQ(bytes.Tail(111), expected);

	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->GetTypeId(), 0x101u);
	ExpectSameFields(unit, loaded);
	EXPECT_EQ(loaded->voicePack, nullptr);
	// The read hands the test a reference of its own, which it has to give back.
	loaded->Release();
}

// Builds a unit that uses every kind of link in the record (owner, platoon, part, cargo, attacker,
// queue and pending command) and checks that the loaded links join the loaded objects to each
// other.
TEST_F(CActiveRecordTest, RoundTripKeepsReferences)
{
	CActiveDefinition definition;
	definition.voice = VoicePackId;
	CActive* unit = MakeActive(Define("Saved", definition), 0, 12, 14);
	FillFields(unit);
	// Replaces the queue values from FillFields with ones that fit the two commands added below:
	// position 1 is a valid index in a queue of two.
	unit->queueFlags = CActive::eQueueRunning;
	unit->queuePosition = 1;
	CWorldObject* gun = CWorldObject::CreateObjectForDefinition(unitDefinition);
	ASSERT_NE(gun, nullptr);
	CWeapon* weapon = new CWeapon;
	ASSERT_EQ(weapon->InitFromDefinition(unitDefinition), 1);
	ASSERT_EQ(unit->AttachPart(weapon, 2, 0), 1);
	ASSERT_EQ(unit->AttachCargo(gun, 1), 1);
	// The unit now holds the part and the cargo, so the test gives up the references it got from
	// creating them.
	weapon->Release();
	gun->Release();
	CActive* attacker = MakeActive(unitDefinition, 2, 20, 20);
	// lastAttacker is a plain pointer that counts as a holder, so assigning it directly needs an
	// AddRef first. The same goes for pendingCommand below.
	attacker->AddRef();
	unit->lastAttacker = attacker;
	CCommand* first = new CCommand(7);
	CCommand* second = new CCommand(8);
	// The target is also the last attacker, which gives the loaded copy a second shared object to
	// check.
	second->SetTarget(attacker);
	unit->commandQueue.AddCounted(first);
	unit->commandQueue.AddCounted(second);
	second->AddRef();
	unit->pendingCommand = second;
	// After these releases the first command is held by the queue alone, and the second by the
	// queue and pendingCommand.
	first->Release();
	second->Release();
	CPlatoon* platoon = MakeActive<CPlatoon>(unitDefinition, 0, 0, 0, 0, false);
	unit->SetPlatoonField(platoon);
	ASSERT_NE(unit->voicePack, nullptr);

	CBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		// The players and their level-players are written first, as in a save game. A save game writes the levels
		// before them; this world's level has no land to write, so the level-players leave it out here.
		for (i32 n = 0; n < 4; ++n)
		{
			levelPlayers[n]->levelMap = nullptr;
			archive.WriteObjectRef(players[n]);
		}
		archive.WriteObjectRef(platoon);
		archive.WriteObjectRef(unit);
		// The maps are put back before Close is asserted: a failed ASSERT leaves the test at once,
		// and the level-players would otherwise reach the teardown without a map.
		for (CLevelPlayer* levelPlayer : levelPlayers)
		{
			levelPlayer->levelMap = map;
		}
		ASSERT_EQ(archive.Close(), 1);
	}

	CPlayer* loadedOwners[4] = {};
	CLevelPlayer* loadedPlayers[4] = {};
	CPlatoon* loadedPlatoon = nullptr;
	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		// Reads follow the order of the writes: four players, the platoon, then the unit. The
		// unit's owner and platoon links can then be compared with objects loaded before it.
		for (i32 n = 0; n < 4; ++n)
		{
			archive.ReadObjectRef(loadedOwners[n]);
			// A failed read can leave the player null, so it is tested before its level-player is
			// fetched; the Close check below then reports the failure.
			loadedPlayers[n] = loadedOwners[n] ? loadedOwners[n]->levelPlayers[0] : nullptr;
		}
		archive.ReadObjectRef(loadedPlatoon);
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	ExpectSameFields(unit, loaded);
	EXPECT_EQ(loaded->owner, loadedPlayers[0]);
	EXPECT_EQ(loaded->platoon, loadedPlatoon);
	ASSERT_NE(loaded->GetPart(2), nullptr);
	EXPECT_EQ(loaded->GetPart(2)->GetTypeId(), 0x102u);
	EXPECT_EQ(loaded->GetPart(2)->carrier, loaded);
	ASSERT_NE(loaded->GetCargo(1), nullptr);
	EXPECT_EQ(loaded->GetCargo(1)->carrier, loaded);
	ASSERT_NE(loaded->lastAttacker, nullptr);
	// The attacker was never written by a call of its own but came along with the unit. The copy
	// is a different object, so it is recognised by its position.
	EXPECT_EQ(loaded->lastAttacker->position.x, attacker->position.x);
	ASSERT_EQ(loaded->commandQueue.count, 2);
	EXPECT_EQ(loaded->commandQueue.items[0]->kind, 7);
	EXPECT_EQ(loaded->pendingCommand, loaded->commandQueue.items[1]) << "one command, two holders";
	// One reference from the queue and one from pendingCommand, as on the saved side.
	EXPECT_EQ(loaded->pendingCommand->refCount, 2);
	EXPECT_EQ(loaded->pendingCommand->target, loaded->lastAttacker);
	// The single reference is the test's own. The carrier links of the part and the cargo point
	// back at the unit without being counted.
	EXPECT_EQ(loaded->refCount, 1);
	EXPECT_EQ(loaded->voicePack, nullptr) << "the voice is not stored: the loaded owner's player has none";

	// The unit and the platoon go before the players, because the unit's owner is a level-player
	// that is deleted together with its player.
	loaded->ReleaseReferences();
	loaded->Release();
	loadedPlatoon->Release();
	for (CPlayer* owner : loadedOwners)
	{
		delete owner; // and its level-player
	}
}

// With a capacity of 345 the base temperature is simply the surroundings plus 45, so 0 gives 45,
// 300 gives 345 and -45 gives 0.
TEST_F(CActiveRecordTest, InitialisationAndTemperatures)
{
	CActiveDefinition definition;
	definition.capacity = 345;
	definition.recovers = 1;
	definition.regeneration = 2;
	CActive* unit = MakeActive(Define("Fresh", definition), 2, 10, 10, 0, false);
	// The mask 0xF0 keeps just the flags derived from the definition; the plain definition at the
	// end leaves all four bits clear.
	EXPECT_EQ(unit->flags & 0xF0,
			  CActive::eFlagElectronicsRecover | CActive::eFlagRegeneratesHP | CActive::eFlagRegenerating);
	EXPECT_EQ(unit->calorificCapacity, 345);
	EXPECT_EQ(unit->baseTemperature, 45) << "345 x (0 + 45) / 345";
	EXPECT_EQ(unit->temperature, 45);
	EXPECT_EQ(unit->singleCell, 1) << "a one-cell footprint mask";
	EXPECT_EQ(unit->light, 0);
	EXPECT_EQ(unit->visibilityMask, levelPlayers[2]->visionMask) << "seen by its own side only";
	EXPECT_EQ(unit->colourIndex, 12);
	unit->OnAmbientTemperatureChanged(300);
	EXPECT_EQ(unit->temperature, 345) << "warmer surroundings warm the object at once";
	EXPECT_EQ(unit->coolingCountdown, 0);
	unit->OnAmbientTemperatureChanged(-45);
	EXPECT_EQ(unit->baseTemperature, 0);
	EXPECT_EQ(unit->temperature, 345) << "colder surroundings cool it point by point";
	// Cooling starts a countdown of 10, while the warming step above left it at 0.
	EXPECT_EQ(unit->coolingCountdown, 10);

	CActiveDefinition plain;
	CActive* other = MakeActive(Define("Plain", plain), 2, 10, 10, 0, false);
	EXPECT_EQ(other->flags & 0xF0, 0u);
}

TEST_F(CActiveRecordTest, DamagedValuesFromARecordIndexNothing)
{
	// Values a damaged save can hold: a level beyond the table, a queue position below -2.
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	// Used unchecked, 200 would index far outside ExperienceTable. Row 8 answers for it, and the
	// sight range is the base of 3 plus that row's bonus.
	unit->experienceLevel = 200;
	EXPECT_EQ(unit->GetExperienceBonus(eExperienceSight), ExperienceTable[8][eExperienceSight]);
	EXPECT_EQ(unit->GetSightRange(), 3 + ExperienceTable[8][eExperienceSight]);
	EXPECT_EQ(unit->GetMaxHP(), 180);
	CCommand* command = new CCommand(7);
	unit->commandQueue.AddCounted(command);
	unit->queueFlags = CActive::eQueueRunning;
	// A running queue with this position would read items[-7]. Advancing must leave the position
	// alone and choose no pending command.
	unit->queuePosition = -7;
	unit->AdvanceCommandQueue(command, 1);
	EXPECT_EQ(unit->queuePosition, -7);
	EXPECT_EQ(unit->pendingCommand, nullptr);
	command->Release();
}

TEST_F(CActiveRecordTest, ExitPointSnapsTheDirection)
{
	CActive* unit = MakeActive(unitDefinition, 0, 10, 10);
	// Pairs of given and expected headings in a circle of 256. They fit adding 17, wrapping at 256
	// and cutting down to a multiple of 32: 100 + 17 = 117 gives 96, 14 + 17 = 31 gives 0, and 239
	// + 17 = 256 wraps to 0.
	const std::pair<u8, u8> cases[] = {{0, 0},     {14, 0},  {15, 32}, {31, 32}, {32, 32},
									   {238, 224}, {239, 0}, {255, 0}, {100, 96}};
	for (const auto& [in, out] : cases)
	{
		CPosition at;
		// GetExitPoint changes the heading in place, so each case works on a copy.
		u8 heading = in;
		unit->GetExitPoint(at, heading);
		EXPECT_EQ(heading, out) << static_cast<int>(in);
		EXPECT_EQ(at.x, unit->position.x);
	}
}

TEST_F(CActiveRecordTest, VoiceIsTakenAgainOnLoad)
{
	CActiveDefinition definition;
	definition.voice = VoicePackId;
	// The definition has a voice but the unit has no owner to speak for, so it is saved and loaded
	// without one.
	CActive* unit = MakeActive(Define("Talkative", definition), -1, 12, 14, 0, false);
	CBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	// An owner that speaks, found again by the reader: the record's owner reference is null, so give it after.
	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->voicePack, nullptr);
	loaded->ChangeOwner(levelPlayers[0]);
	EXPECT_NE(loaded->voicePack, nullptr) << "a new owner whose player speaks gives the voice";
	loaded->Release();
}

TEST_F(CActiveRecordTest, PlatoonLinkToAnObjectThatIsNoPlatoonIsBadData)
{
	// The link is read as an active object: one of another class must still refuse the load, as a platoon
	// pointer to a unit would be followed as a platoon later.
	CActive* unit = MakeActive(unitDefinition, -1, 10, 10, 0, false);
	CActive* notPlatoon = MakeActive(unitDefinition, -1, 12, 10, 0, false);
	// The setter accepts an active object of another class, which is how the bad link gets into
	// the save; the class is checked by GetPlatoon and by the load.
	unit->SetPlatoonField(notPlatoon);
	EXPECT_EQ(unit->GetPlatoon(), nullptr) << "an object of another class is no platoon to ask";
	CBytes bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		// Written first and on its own, so the reader gets one good object before it meets the bad
		// link.
		archive.WriteObjectRef(notPlatoon);
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	unit->SetPlatoonField(nullptr);

	CActive* loadedOther = nullptr;
	CActive* loaded = nullptr;
	// This archive is not kept in an inner block, because its status is examined after the failed
	// read and before Close.
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loadedOther);
	EXPECT_NE(loadedOther, nullptr) << "the unit alone is a good record";
	archive.ReadObjectRef(loaded);
	EXPECT_EQ(loaded, nullptr);
	EXPECT_EQ(archive.status, CStreamBase::eStatusBadData);
	// The object read before the failure still belongs to the test. The null test is needed
	// because the EXPECT above does not stop the test.
	if (loadedOther)
	{
		loadedOther->Release();
	}
	EXPECT_EQ(archive.Close(), 0) << "the whole load is abandoned";
}
} // namespace
