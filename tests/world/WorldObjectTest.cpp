/*
 * Pins down what the base world object does: its saved bytes, positions relative to a level,
 * carrier chains, killing, remains, and creation from definitions. CTestUnit and CTestRemains
 * stand in for real units and append what happens to them to the shared events list, which tests
 * clear once their objects exist. The fixture fills the global parameter database and the model
 * and sound pack caches before a test, and resets those globals afterwards. Save tests write into
 * a CBuffer through a memory stream or an archive, close it, and read the same bytes back.
 */
#include "world/WorldObject.h"

#include "app/GameThread.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Explosion.h"
#include "objects/ObjectSpawner.h"
#include "world/ClassIds.h"
#include "world/EffectSpawner.h"
#include "world/LevelFile.h"
#include "world/LiveObject.h"
#include "world/LoadedCarrier.h"
#include "world/ObjectOwner.h"
#include "world/ParameterDatabase.h"
#include "world/SoundPack.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
constexpr u32 TestUnitClassId = 0x70000101;

// Shared by the test units, destructors included, so a test that compares the whole list must
// clear it after creating its objects.
std::vector<std::string> events;

/** A world object with one counted part slot, a fixed mount offset, and a record of what happens to it. */
class CTestUnit : public CWorldObject
{
public:
	static CClassRegistration classRegistration;

	// Releases the part only if ReleaseReferences has not done so already; that method sets the
	// pointer to null, so the part is not released twice.
	~CTestUnit() override
	{
		events.push_back("destroyed");
		if (part)
		{
			part->Release();
		}
	}

	u32 GetTypeId() const override { return TestUnitClassId; }
	int Load(CStream& stream) override
	{
		// The part read inside names this unit as its carrier before `part` holds it.
		const CHolderLoadScope holding(*this, stream);
		if (!CWorldObject::Load(stream))
		{
			return 0;
		}
		// The part follows the common record, in the same order as Save writes it. Changing one of
		// the two methods alone would make the reader take the wrong bytes.
		CObjectArchive::ReadRef(stream, part);
		return 1;
	}
	CWorldObject* GetPart(i32 index) override { return index == 0 ? part : nullptr; }
	int Save(CStream& stream) override
	{
		if (!CWorldObject::Save(stream))
		{
			return 0;
		}
		CObjectArchive::WriteRef(stream, part);
		return 1;
	}
	void ReleaseReferences() override
	{
		events.push_back("references released");
		if (part)
		{
			// The member is cleared before the release, so code that runs while the part is being
			// destroyed no longer finds it through this unit.
			CWorldObject* old = part;
			part = nullptr;
			old->Release();
		}
		if (mapHolds)
		{
			// The flag is cleared first because the Release below may delete this object; after it
			// no member may be touched.
			mapHolds = false;
			Release();
		}
	}
	void GetPartMountOffset(CWorldObject*, CPosition& out) override { out = mountOffset; }
	// Only records the call and leaves both `part` and the carrier pointer of the part alone, so
	// tests have to clear these links themselves.
	i32 DetachPart(CWorldObject*, i32 index) override
	{
		events.push_back("detach " + std::to_string(index));
		return 1;
	}
	void OnDestroyed() override { events.push_back("destroying"); }
	void SpawnExplosion() override
	{
		// Notes the reference count before the base method runs, which shows whether something
		// still holds the object at this moment.
		events.push_back("explosion, alive " + std::to_string(refCount));
		CWorldObject::SpawnExplosion();
	}
	CWorldObject* SpawnRemains(i32 damage, i32 damageFlags) override
	{
		events.push_back("remains " + std::to_string(damage));
		return CWorldObject::SpawnRemains(damage, damageFlags);
	}
	i32 SetPosition(const CPosition& newPosition, u8 newDirection, u8 newPitch, u8 newRoll, i32 flags) override
	{
		// Stands for the map taking a reference when the object is placed.
		if (holdWhenPlaced && !mapHolds)
		{
			mapHolds = true;
			AddRef();
		}
		return CWorldObject::SetPosition(newPosition, newDirection, newPitch, newRoll, flags);
	}

	CWorldObject* part = nullptr;
	CPosition mountOffset;
	// When set, the first SetPosition takes a reference in the name of the map.
	bool holdWhenPlaced = false;
	// True while one reference counts as the map's. The kill test sets it directly, which turns
	// the reference from Create into the map's.
	bool mapHolds = false;
};

// Lets CreateObjectForDefinition turn a record whose word 0 is TestUnitClassId into a CTestUnit.
CClassRegistration CTestUnit::classRegistration(TestUnitClassId, sizeof(CTestUnit), CreateRegisteredObject<CTestUnit>);

/** Whether the remains that SpawnRemains makes are held by the "map". */
bool remainsHeldWhenPlaced = false;

/** The remains class of the tests: a test unit that the map holds when placed, as configured. */
class CTestRemains : public CTestUnit
{
public:
	static CClassRegistration classRegistration;
	// Read once, in the constructor, so a test must set remainsHeldWhenPlaced before the remains
	// are spawned.
	CTestRemains() { holdWhenPlaced = remainsHeldWhenPlaced; }
	// Sets one more bit in the unit's id, 0x71000101 instead of 0x70000101, and must agree with
	// the registration below.
	u32 GetTypeId() const override { return TestUnitClassId | 0x1000000; }
};

CClassRegistration CTestRemains::classRegistration(TestUnitClassId | 0x1000000, sizeof(CTestRemains),
												   CreateRegisteredObject<CTestRemains>);

/** Definition words: class id, model (text), ground mark, ..., sound pack (7), explosion (11), remains (13). */
std::vector<i32> Words(u32 classId, i32 groundMark, i32 soundPack, i32 explosion, i32 remains)
{
	// Fourteen words are the least that reach the remains word at index 13; words that are not set
	// here stay 0.
	std::vector<i32> words(14, 0);
	words[0] = static_cast<i32>(classId);
	words[2] = groundMark;
	words[7] = soundPack;
	words[11] = explosion;
	words[13] = remains;
	return words;
}

class WorldObjectTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		events.clear();
		remainsHeldWhenPlaced = false;
		// A destroyed object shows its explosion.
		savedEffectSpawner = EffectSpawner;
		// Installs the spawner through a global, which is why the former one was saved and is put
		// back in TearDown.
		InstallEffectSpawner();
		model = new CModel;
		model->Name = "TankModel";
		// The top byte holds the frame count of the first animation counter, here 8; the other
		// three bytes stay 0.
		model->FrameCounts = 8u << 24;
		// The test's own reference keeps the model alive when the cache is cleared, so tests can
		// compare and change it through `model` throughout.
		model->AddRef();
		AddModelToCache(model);
		const std::vector<i32> none = Words(0, 0, -1, -1, -1);
		soundId = ParameterDatabase.AddRecord(2, "TankSounds", none.data(), 14, "");
		CSoundPack* pack = new CSoundPack;
		// The pack is found by the id of its record, so it must carry the id that AddRecord just
		// returned.
		pack->recordId = soundId;
		AddSoundPackToCache(pack);
		explosionId = Add(3, "Blast", Words(eClassMine, 0, -1, -1, -1));
		remainsId = Add(4, "Wreck", Words(TestUnitClassId | 0x1000000, 0, -1, -1, -1));
		// The tank is a plain CWorldObject with ground mark 5 and the sound pack, so it shows the
		// behaviour of the base class without overrides.
		tankId = Add(1, "Tank", Words(eClassWorldObject, 5, soundId, -1, -1));
		unitId = Add(1, "Unit", Words(TestUnitClassId, 0, -1, -1, -1));
		// Ticks are stamped into objects and saved with them, so the counter starts at the same
		// value in each test.
		GameTickCounter = 0;
	}
	void TearDown() override
	{
		SetLevelFileMode(0, 0);
		LevelFileOwnerSource = nullptr;
		// Tests put addresses of local levels and players into these tables, so the entries must
		// not outlive the test.
		for (CLevelMap*& map : LevelTable)
		{
			map = nullptr;
		}
		for (CPlayer*& player : PlayerTable)
		{
			player = nullptr;
		}
		ParameterDatabase.Clear();
		ClearSoundPackCache();
		ClearModelCache();
		// Comes after the cache has dropped its reference and gives back the one taken in SetUp.
		ReleaseModel(model);
		EffectSpawner = savedEffectSpawner;
	}

	i32 Add(u16 table, const char* name, const std::vector<i32>& words, const char* modelName = "TankModel")
	{
		return ParameterDatabase.AddRecord(table, name, words.data(), static_cast<i32>(words.size()), modelName);
	}

	template <class T = CWorldObject>
	T* Create(i32 id)
	{
		CWorldObject* object = CWorldObject::CreateObjectForDefinition(id);
		EXPECT_NE(object, nullptr);
		// Gives null when the object is not a T, so a wrong class shows up as a null pointer
		// instead of a bad cast.
		return dynamic_cast<T*>(object);
	}

	CModel* model = nullptr;
	i32 soundId = -1;
	i32 explosionId = -1;
	i32 remainsId = -1;
	i32 tankId = -1;
	i32 unitId = -1;
	SEffectSpawner savedEffectSpawner;
};
} // namespace

TEST_F(WorldObjectTest, CommonRecordGoldenBytesAndRoundTrip)
{
	CWorldObject* tank = Create(tankId);
	ASSERT_NE(tank, nullptr);
	GameTickCounter = 77;
	tank->SetChangeFlagsNow(0x01);
	GameTickCounter = 78;
	// Adds 0x10 to the 0x01 set one tick earlier, giving 0x11. Only the activity tick moves on to
	// 78, while the event tick stays at 77.
	tank->SetChangeFlags(0x10);
	tank->position = CPosition{0x0512, 0x0334, 0x2010};
	tank->direction = 10;
	tank->pitch = 20;
	tank->roll = 30;
	tank->scale = 1.5f;
	const u8 counters[4] = {1, 2, 3, 4};
	std::memcpy(tank->animation, counters, 4);
	tank->SetLight(200);
	tank->snowCover = 0x93;

	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(tank);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The record takes 56 bytes, with numbers stored low byte first: the scale 1.5 is 0x3FC00000
	// and appears as 00 00 C0 3F. The definition is stored by name, not by id. A change in this
	// list means that existing saves would be read differently.
	const std::vector<u8> expected = {
		1,    0,    0,    0,                          // archive id
		0,    0,    0,    0,                          // class id (CWorldObject)
		3,    0,    0,    0,                          // flags: attached, initialised
		1,    0,    0,    0,                          // reference count
		4,    0,    0,    0,    'T',  'a',  'n', 'k', // definition name
		0x11,                                         // change flags
		77,   0,    0,    0,                          // event tick
		78,   0,    0,    0,                          // activity tick
		0x12, 0x05, 0x34, 0x03, 0x10, 0x20,           // position x, y, z
		10,   20,   30,                               // direction, pitch, roll
		0,    0,    0xC0, 0x3F,                       // scale 1.5
		0,    0,    0,    0,                          // carrier: none
		1,    2,    3,    4,                          // animation counters
		200,                                          // light
		0x93,                                         // snow cover
	};
	EXPECT_EQ(buffer.Bytes(), expected);

	CWorldObject* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->definitionId, tankId);
	// The same pointer, not an equal copy: loading finds the definition by its name and takes the
	// model from the cache.
	EXPECT_EQ(loaded->model, model);
	ASSERT_NE(loaded->soundPack, nullptr);
	EXPECT_EQ(loaded->soundPack->recordId, soundId);
	EXPECT_EQ(loaded->flags, 3u);
	EXPECT_EQ(loaded->refCount, 1);
	EXPECT_EQ(loaded->changeFlags, 0x11);
	EXPECT_EQ(loaded->eventTick, 77u);
	EXPECT_EQ(loaded->activityTick, 78u);
	EXPECT_EQ(loaded->position.x, 0x0512);
	EXPECT_EQ(loaded->position.z, 0x2010);
	EXPECT_EQ(loaded->roll, 30);
	EXPECT_EQ(loaded->scale, 1.5f);
	EXPECT_EQ(loaded->animation[3], 4);
	EXPECT_EQ(loaded->light, 200);
	EXPECT_EQ(loaded->snowCover, 0x93);
	EXPECT_EQ(loaded->carrier, nullptr);
	tank->Release();
	loaded->Release();
}

TEST_F(WorldObjectTest, ObjectWithoutDefinition)
{
	CWorldObject object;
	// The id -1 is accepted and leaves the object initialised but without a definition.
	ASSERT_EQ(object.InitFromDefinition(-1), 1);
	EXPECT_EQ(object.flags, 3u);
	EXPECT_EQ(object.definition, nullptr);
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		ASSERT_EQ(object.Save(out), 1);
		ASSERT_EQ(out.Close(), 1);
	}
	// The name length right after the flags word and the reference count is 0.
	ASSERT_GE(buffer.size, 12u);
	// Skips the flags and the reference count, 4 bytes each, to reach the length of the definition
	// name.
	EXPECT_EQ(std::vector<u8>(buffer.data + 8, buffer.data + 12), std::vector<u8>(4, 0));
	CWorldObject reader;
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	// Such an object can be saved but not loaded: an empty name leads to no definition, so Load
	// answers 0 and the id stays -1.
	EXPECT_EQ(reader.Load(in), 0);
	EXPECT_EQ(reader.definitionId, -1);
}

TEST_F(WorldObjectTest, LevelFilePositionsAreRelativeToTheLevelOrigin)
{
	CLevelMap level;
	level.x0 = 16;
	level.y0 = 2;
	LevelTable[1] = &level;
	struct Case
	{
		const char* name;
		int levelFileMode;
		i32 slot;
		std::vector<u8> stored;
		int result;
	};
	// The origin counts in cells of 0x100. For x, 0x0500 - 0x1000 wraps in 16 bits to 0xF500; for
	// y, 0x0300 - 0x0200 gives 0x0100; z is not shifted. With no level in the slot the position is
	// stored unshifted and the result is 0.
	const Case cases[] = {
		{"outside level files", 0, 1, {0x00, 0x05, 0x00, 0x03, 0x34, 0x12}, 1},
		{"level origin (16, 2)", 1, 1, {0x00, 0xF5, 0x00, 0x01, 0x34, 0x12}, 1},
		{"no level in the slot", 1, 2, {0x00, 0x05, 0x00, 0x03, 0x34, 0x12}, 0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		SetLevelFileMode(c.levelFileMode, c.slot);
		const CPosition position{0x0500, 0x0300, 0x1234};
		CBuffer buffer;
		{
			CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
			EXPECT_EQ(CWorldObject::WritePosition(out, position), c.result);
			ASSERT_EQ(out.Close(), 1);
		}
		EXPECT_EQ(buffer.Bytes(), c.stored);
		CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
		CPosition read;
		EXPECT_EQ(CWorldObject::ReadPosition(in, read), c.result);
		// The position comes back in the failing case too, because writing and reading both leave
		// out the shift.
		EXPECT_EQ(read.x, position.x);
		EXPECT_EQ(read.y, position.y);
		EXPECT_EQ(read.z, position.z);
	}

	// The common record stores the relative position too, and Load adds the origin back.
	SetLevelFileMode(1, 1);
	CWorldObject* tank = Create(tankId);
	tank->position = CPosition{0x0500, 0x0300, 0};
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(tank);
		ASSERT_EQ(archive.Close(), 1);
	}
	// Sums to 33: archive and class id, flags and reference count, name length, the four letters
	// of the name, change flags, and the two ticks.
	const u32 positionOffset = 8 + 8 + 4 + 4 + 1 + 4 + 4;
	EXPECT_EQ(std::vector<u8>(buffer.data + positionOffset, buffer.data + positionOffset + 4),
			  std::vector<u8>({0x00, 0xF5, 0x00, 0x01}));
	CWorldObject* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	EXPECT_EQ(loaded->position.x, 0x0500);
	EXPECT_EQ(loaded->position.y, 0x0300);
	tank->Release();
	loaded->Release();
}

TEST_F(WorldObjectTest, LevelPlayerReferencesInLevelFiles)
{
	CPlayer player;
	player.number = 3;
	CLevelPlayer& levelPlayer = *new CLevelPlayer; // the player owns and deletes it
	levelPlayer.player = &player;
	levelPlayer.playerNumber = 3;
	// Index 1 is the level slot passed to SetLevelFileMode below; the lookup goes from the player
	// number through PlayerTable to this entry.
	player.levelPlayers[1] = &levelPlayer;
	PlayerTable[3] = &player;
	LevelFileOwnerSource = &FindLevelPlayerOwner; // as the program's start-up installs it
	SetLevelFileMode(1, 1);

	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		// A null reference is stored as -1 and answered with 0, although the bytes are written.
		EXPECT_EQ(CWorldObject::WriteLevelPlayerRef(out, nullptr), 0);
		EXPECT_EQ(CWorldObject::WriteLevelPlayerRef(out, &levelPlayer), 1);
		const i32 others[] = {20, 5};
		out.Write(others, sizeof(others));
		ASSERT_EQ(out.Close(), 1);
	}
	EXPECT_EQ(std::vector<u8>(buffer.data, buffer.data + 8), std::vector<u8>({0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}));

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	// An address that is only compared and not followed. It differs from null, so the test can
	// tell a reference left alone from one set to null.
	CLevelPlayer* const untouched = reinterpret_cast<CLevelPlayer*>(&buffer);
	// -1, a player index, an index outside the table, and a player that does not exist.
	CLevelPlayer* expected[] = {untouched, &levelPlayer, untouched, untouched};
	for (CLevelPlayer* want : expected)
	{
		CLevelPlayer* ref = untouched;
		// Reading succeeds for all four values. An index that finds nobody is not an error and
		// leaves the reference as it was.
		EXPECT_EQ(CWorldObject::ReadLevelPlayerRef(in, ref), 1);
		EXPECT_EQ(ref, want);
	}

	// Without the source the player index finds nobody and the holder keeps its own.
	LevelFileOwnerSource = nullptr;
	CMemoryStream again(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CLevelPlayer* ref = untouched;
	EXPECT_EQ(CWorldObject::ReadLevelPlayerRef(again, ref), 1);
	// The first read consumes the -1 and this one the index 3, which would find the level player
	// if the source were installed.
	EXPECT_EQ(CWorldObject::ReadLevelPlayerRef(again, ref), 1);
	EXPECT_EQ(ref, untouched);
	EXPECT_EQ(again.status, CStreamBase::eStatusGood);
}

TEST_F(WorldObjectTest, UpdateStepsTheAnimationByTheModelsFrames)
{
	CWorldObject* tank = Create(tankId);
	std::vector<int> seen;
	for (int i = 0; i < 9; ++i)
	{
		EXPECT_EQ(tank->Update(0), 1);
		seen.push_back(tank->animation[0]);
	}
	// With 8 frames the counter runs from 0 to 7, so the eighth update returns it to 0 and the
	// ninth gives 1.
	EXPECT_EQ(seen, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 0, 1}));
	model->FrameCounts = 0x00FFFFFF; // top byte 0: one frame
	for (int i = 0; i < 3; ++i)
	{
		tank->Update(0);
		// A frame count of 0 must not be used as a divisor or a limit as it stands; treated as one
		// frame, it brings the counter from 1 back to 0 and keeps it there.
		EXPECT_EQ(tank->animation[0], 0);
	}
	tank->Release();
}

TEST_F(WorldObjectTest, DefaultsOfTheInterface)
{
	CWorldObject* tank = Create(tankId);
	tank->position = CPosition{0x0123, 0x0456, 0x2789};
	tank->direction = 100;
	EXPECT_EQ(tank->MoveBy(0, 0, 200), 1);
	// Directions wrap at 256: 100 + 200 = 300, and 300 - 256 = 44.
	EXPECT_EQ(tank->direction, 44);
	tank->MoveBy(-0x200, 0xFFFF, 0);
	// Coordinates wrap at 16 bits, so x becomes 0xFF23. Likewise, adding 0xFFFF to y acts as -1
	// and turns 0x0456 into 0x0455.
	EXPECT_EQ(tank->position.x, static_cast<u16>(0x0123 - 0x200));
	EXPECT_EQ(tank->position.y, 0x0455);
	tank->position = CPosition{0x0123, 0x0456, 0x2789};

	EXPECT_EQ(tank->GetTypeId(), 0u);
	EXPECT_EQ(tank->GetDesignNumber(), -1);
	EXPECT_EQ(tank->GetVisibilityMask(), 0xFFFF);
	EXPECT_EQ(tank->GetGroundMarkKind(), 5);
	EXPECT_EQ(tank->GetPositionX(), 0x0123);
	EXPECT_EQ(tank->GetPositionY(), 0x0456);
	// The stand point is given in cells, the high byte of the coordinate: 0x0123 gives 1, and
	// 0x0456 gives 4 below.
	EXPECT_EQ(tank->ComputeStandPoint(), 0x01);
	EXPECT_EQ(tank->GetStandPointY(), 0x04);
	EXPECT_EQ(tank->GetStandPointZ(), 1);
	EXPECT_EQ(tank->GetStandPointDirection(), 44);
	EXPECT_EQ(tank->NeedsAmmo(), 0);
	EXPECT_EQ(tank->ReservedUnitQuery(), 0);
	EXPECT_EQ(tank->GetLastAttacker(), nullptr);
	EXPECT_EQ(tank->FindNearestEnemyTarget(1, 2), nullptr);
	EXPECT_EQ(tank->PlaceAtCell(1, 2, 0, 0, 1), 0);
	EXPECT_EQ(tank->AttachPart(tank, -1, 0), 0);
	EXPECT_EQ(tank->GetLiveObject(), nullptr);
	EXPECT_EQ(tank->SetLevelPlayer(nullptr), 1);
	i32 result = 1234;
	EXPECT_EQ(tank->Hit(nullptr, tank->position, 0, 10, 0, &result, 0), 0);
	// The base class takes no damage and does not write the result, so the caller's value must
	// survive.
	EXPECT_EQ(result, 1234);
	CPosition out;
	EXPECT_EQ(&tank->GetTopPosition(out), &out);
	EXPECT_EQ(out.z, 0x2789);
	// With 1 the object leaves the map but keeps flag 2; only the call with 0 clears it.
	tank->RemoveFromMap(1);
	EXPECT_EQ(tank->flags & 2u, 2u);
	tank->RemoveFromMap(0);
	EXPECT_EQ(tank->flags & 2u, 0u);
	tank->Release();
}

TEST_F(WorldObjectTest, MountedObjectsTakeTheirCarriersPlaceAndTurn)
{
	CTestUnit* unit = Create<CTestUnit>(unitId);
	CTestUnit* turret = Create<CTestUnit>(unitId);
	CWorldObject* gun = Create(tankId);
	unit->position = CPosition{0x1000, 0x2000, 0x0010};
	unit->direction = 200;
	unit->mountOffset = CPosition{0x0010, static_cast<u16>(-0x20), 0x0005};
	turret->direction = 50;
	turret->mountOffset = CPosition{0x0001, 0x0002, 0x0003};
	gun->direction = 10;
	// The gun sits on the turret and the turret on the unit. These links hold no references, so
	// the test must undo them before it releases a carrier.
	turret->carrier = unit;
	gun->carrier = turret;

	CPosition where;
	gun->GetWorldPosition(where);
	// The unit's place plus both mount offsets: 0x1000 + 0x10 + 0x01 for x, 0x2000 - 0x20 + 0x02
	// for y, and 0x10 + 5 + 3 for z. The offsets are added as they are, not turned by the
	// direction.
	EXPECT_EQ(where.x, 0x1011);
	EXPECT_EQ(where.y, 0x1FE2);
	EXPECT_EQ(where.z, 0x0018);
	u8 heading = 0;
	gun->GetWorldDirection(heading);
	// The directions along the chain add up, 10 + 50 + 200 = 260, and wrap to 4.
	EXPECT_EQ(heading, static_cast<u8>(260));

	// A carrier cycle (only damaged data makes one) ends instead of running for ever.
	unit->carrier = gun;
	// What the two position calls answer is left open for a cycle; the test asks only that they
	// return.
	gun->GetWorldPosition(where);
	gun->GetWorldDirection(heading);
	EXPECT_EQ(gun->GetLevelPlayer(), nullptr);
	EXPECT_EQ(gun->GetLiveObject(), nullptr);
	unit->carrier = nullptr;

	// Leaving the world detaches from the carrier.
	events.clear();
	gun->ClearAttached();
	// The index -1 stands for the object itself and not for one of its slots.
	EXPECT_EQ(events, std::vector<std::string>({"detach -1"}));
	EXPECT_EQ(gun->model, nullptr);
	EXPECT_EQ(gun->flags & 3u, 0u);
	gun->carrier = nullptr;
	gun->Release();
	turret->carrier = nullptr;
	turret->Release();
	unit->Release();
}

TEST_F(WorldObjectTest, PartsAndCarriersSurviveASave)
{
	CTestUnit* unit = Create<CTestUnit>(unitId);
	CWorldObject* gun = Create(tankId);
	// The reference from Create passes to the unit, so the gun is not released separately.
	unit->part = gun;
	gun->carrier = unit;
	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		ASSERT_EQ(archive.Close(), 1);
	}
	CTestUnit* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loaded->part, nullptr);
	// Loading restores the link to the new unit, not to the one that was saved.
	EXPECT_EQ(loaded->part->carrier, loaded);
	// The carrier link is not counted: the unit has one holder, the part one.
	EXPECT_EQ(loaded->refCount, 1);
	EXPECT_EQ(loaded->part->refCount, 1);
	loaded->part->flags = 0;
	loaded->Release();
	gun->flags = 0;
	// The destructor of the unit releases the gun along with it.
	unit->Release();
}

TEST_F(WorldObjectTest, KillKeepsTheObjectAliveToTheEnd)
{
	CTestUnit* unit = Create<CTestUnit>(unitId);
	// Only "the map" holds the unit.
	unit->mapHolds = true;
	events.clear();
	unit->Kill(0, 0);
	// Kill must hold a reference of its own: one from Create and one from Kill make 2, and letting
	// the map's go leaves the 1 seen at the explosion. Without it the unit would be destroyed
	// before the explosion and the remains. The pointer is dead after the call.
	EXPECT_EQ(events, std::vector<std::string>(
						  {"destroying", "references released", "explosion, alive 1", "remains 0", "destroyed"}));
}

TEST_F(WorldObjectTest, LiveAndSetUpOnGridReadTheFlags)
{
	EXPECT_FALSE(IsLiveObject(nullptr));
	EXPECT_FALSE(IsSetUpOnGrid(nullptr));
	struct SCase
	{
		u32 flags;
		bool live;
		bool setUp;
	};
	const u32 initialised = CWorldObject::eFlagInitialised;
	const u32 onGrid = CWorldObject::eFlagOnGrid;
	// Only the initialised flag makes an object live. Being set up on the grid needs that flag and
	// the grid flag together, and the attached and disabled flags change neither answer.
	const SCase cases[] = {
		{0, false, false},
		{CWorldObject::eFlagAttached, false, false},
		{onGrid, false, false},
		{initialised, true, false},
		{initialised | onGrid, true, true},
		{CWorldObject::eFlagAttached | initialised | onGrid | CWorldObject::eFlagDisabled, true, true},
	};
	CTestUnit* unit = Create<CTestUnit>(unitId);
	for (const SCase& c : cases)
	{
		unit->flags = c.flags;
		EXPECT_EQ(IsLiveObject(unit), c.live) << c.flags;
		EXPECT_EQ(IsSetUpOnGrid(unit), c.setUp) << c.flags;
	}
	unit->flags = 0;
	unit->Release();
}

TEST_F(WorldObjectTest, RemainsAndExplosion)
{
	const i32 wreckingId = Add(1, "Wrecking", Words(TestUnitClassId, 0, -1, explosionId, remainsId));
	struct Case
	{
		const char* name;
		bool held;
	};
	for (const Case& c : {Case{"the map takes the remains", true}, Case{"nothing takes them", false}})
	{
		SCOPED_TRACE(c.name);
		// Must come before SpawnRemains, because the remains read it in their constructor.
		remainsHeldWhenPlaced = c.held;
		CTestUnit* unit = Create<CTestUnit>(wreckingId);
		CTestUnit* turret = Create<CTestUnit>(unitId);
		turret->position = CPosition{0x0300, 0x0400, 0};
		turret->direction = 30;
		turret->mountOffset = CPosition{0x10, 0x20, 0};
		unit->carrier = turret;
		unit->direction = 5;

		CWorldObject* remains = unit->SpawnRemains(0, 0);
		if (c.held)
		{
			ASSERT_NE(remains, nullptr);
			EXPECT_EQ(remains->GetTypeId(), TestUnitClassId | 0x1000000);
			// The remains appear where the mounted unit really is: the turret's 0x0300 and 0x0400
			// plus the offsets 0x10 and 0x20, with direction 30 + 5 = 35.
			EXPECT_EQ(remains->position.x, 0x0310);
			EXPECT_EQ(remains->position.y, 0x0420);
			EXPECT_EQ(remains->direction, 35);
			// The one reference is the map's. SpawnRemains keeps none, so the caller gets a
			// pointer it must not release.
			EXPECT_EQ(remains->refCount, 1);
			remains->ReleaseReferences(); // the map lets go
		}
		else
		{
			// When nothing holds the remains after placing, they are already gone, so null is
			// answered instead of a dangling pointer.
			EXPECT_EQ(remains, nullptr);
		}

		// An explosion definition of another class than the explosions': a spawner from its pool makes it later.
		const u32 spawnersBefore = SpawnerPool.GetLiveCount();
		unit->SpawnExplosion();
		EXPECT_GE(SpawnerPool.GetBlockCount(), 1);
		// The spawner has given its slot back by the time SpawnExplosion returns. The blocks stay
		// with the pool, which is why the block count is only compared with a minimum.
		EXPECT_EQ(SpawnerPool.GetLiveCount(), spawnersBefore);
		unit->carrier = nullptr;
		unit->Release();
		turret->Release();
	}
}

TEST_F(WorldObjectTest, CreatingObjectsForDefinitions)
{
	const i32 playerDefinition = Add(5, "NotOnTheMap", Words(eClassPlayer, 0, -1, -1, -1));
	const i32 missingModel = Add(5, "Invisible", Words(eClassWorldObject, 0, -1, -1, -1), "NoSuchModel");
	const i32 missingSounds = Add(5, "Silent", Words(eClassWorldObject, 0, 0x7FFF0000, -1, -1));
	const i32 unknownClass = Add(5, "Unknown", Words(0x12345, 0, -1, -1, -1));
	// Each id fails for a reason of its own: no definition, an id that is not in the database, a
	// class that is not a map object, a missing model, a missing sound pack, and an unregistered
	// class.
	for (i32 id : {-1, 0x7FFF7FFF, playerDefinition, missingModel, missingSounds, unknownClass})
	{
		EXPECT_EQ(CWorldObject::CreateObjectForDefinition(id), nullptr) << std::hex << id;
	}
	CWorldObject* tank = CWorldObject::CreateObjectForDefinition(tankId);
	ASSERT_NE(tank, nullptr);
	EXPECT_EQ(tank->refCount, 1);
	EXPECT_EQ(tank->flags, 3u);
	EXPECT_EQ(tank->definitionId, tankId);
	EXPECT_EQ(model->RefCount, 3); // the test, the cache, the tank
	tank->Release();
	// The count is back to the two holders from SetUp. Since it was exactly 3 with the tank alive,
	// the failed creations above kept no reference either.
	EXPECT_EQ(model->RefCount, 2);
}

TEST_F(WorldObjectTest, DefinitionReferenceArrays)
{
	CDynArray<i32> ids;
	ids.Add(tankId);
	ids.Add(-1);
	ids.Add(unitId);
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(CWorldObject::WriteDefinitionRefArray(out, ids), 1);
		ASSERT_EQ(out.Close(), 1);
	}
	// A count of 4 bytes, then length and text for each name: 4 + 4 for Tank, a bare length of 0
	// for the id -1, and 4 + 4 for Unit.
	EXPECT_EQ(buffer.size, 4u + 8u + 4u + 8u);
	CDynArray<i32> read;
	{
		CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
		EXPECT_EQ(CWorldObject::ReadDefinitionRefArray(in, read), 1);
	}
	ASSERT_EQ(read.Count(), 3);
	EXPECT_EQ(read[0], tankId);
	EXPECT_EQ(read[1], -1);
	EXPECT_EQ(read[2], unitId);

	// A count beyond the data is refused before anything is allocated.
	buffer.data[3] = 0x7F;
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	EXPECT_EQ(CWorldObject::ReadDefinitionRefArray(in, read), 0);
	EXPECT_EQ(in.status, CStreamBase::eStatusBadData);
	// The array still held three ids from the first read, so a refused read must also empty it.
	EXPECT_EQ(read.Count(), 0);
}
