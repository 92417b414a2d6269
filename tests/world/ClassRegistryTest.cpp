/*
 * Checks the registry that creates objects from class ids. A table of classes, each with its
 * registration node, expected id and size, drives the creation test and the comparison of id-based
 * membership with the real C++ inheritance. Further tests cover a class id's trip through a memory
 * stream and the pool that explosions are taken from. Objects made through the registry are owned
 * by the test and must end in Discard, which picks the right way to let go of them.
 */
#include "world/ClassRegistry.h"

#include "ai/PlayerAI.h"
#include "ai/ProductionPlanner.h"
#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/RefSerializable.h"
#include "base/SharedObject.h"
#include "buildings/Building.h"
#include "controller/GameController.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelMap.h"
#include "objects/Artefact.h"
#include "objects/AttachedObject.h"
#include "objects/Beam.h"
#include "objects/ContainerEquipment.h"
#include "objects/Debris.h"
#include "objects/Explosion.h"
#include "objects/FollowingEffect.h"
#include "objects/LaserWallBeam.h"
#include "objects/LinkBeam.h"
#include "objects/Mine.h"
#include "objects/Missile.h"
#include "objects/ObjectSpawner.h"
#include "objects/PartExchange.h"
#include "objects/PassiveObject.h"
#include "objects/PickupBase.h"
#include "objects/RepairEquipment.h"
#include "objects/SpecialEquipment.h"
#include "objects/TargetedExplosion.h"
#include "objects/TransientObject.h"
#include "objects/WallConstructionSite.h"
#include "objects/Weapon.h"
#include "scriptapi/MissionScript.h"
#include "units/Aircraft.h"
#include "units/Builder.h"
#include "units/ContainerTransporter.h"
#include "units/DockingAircraft.h"
#include "units/LinkedAircraft.h"
#include "units/Miner.h"
#include "units/MovingUnit.h"
#include "units/Platoon.h"
#include "units/Repairer.h"
#include "units/Sapper.h"
#include "units/ScriptedUnit.h"
#include "units/StartPoint.h"
#include "units/SupplyTransporter.h"
#include "units/Transporter.h"
#include "world/Active.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/WorldObject.h"

#include <set>

#include <gtest/gtest.h>

namespace
{
/** Lets go of an object the registry created, by the rule of its root. */
void Discard(CSerializable* object)
{
	// The registry hands back a CSerializable whatever the class, so the root has to be found at
	// run time. Both counted roots are tried before the plain delete, because a counted object has
	// to go through its own Release.
	if (CSharedObject* shared = dynamic_cast<CSharedObject*>(object))
	{
		shared->Release();
	}
	else if (CRefSerializable* counted = dynamic_cast<CRefSerializable*>(object))
	{
		counted->Release();
	}
	else
	{
		delete object;
	}
}

// One row of the table: what a class's node must hold and what an object created from it must
// answer. A class added to the registry is covered by the creation and membership loops only once
// it has a row here.
struct CRegisteredClass
{
	// Shown by the scoped trace, so a failure inside a loop names the class it belongs to.
	const char* name;
	const CClassRegistration* node;
	u32 classId;
	// Taken with sizeof from the class itself, so a node that records the size of a base class or
	// of another class fails the comparison.
	u32 size;
};

// The classes registered so far, with the ids their GetTypeId must answer. Naming each node also links its class.
const CRegisteredClass RegisteredClasses[] = {
	{"CWorldObject", &CWorldObject::classRegistration, eClassWorldObject, sizeof(CWorldObject)},
	{"CMapObject", &CMapObject::classRegistration, eClassMapObject, sizeof(CMapObject)},
	{"CAttachedObject", &CAttachedObject::classRegistration, eClassAttachedObject, sizeof(CAttachedObject)},
	{"CActive", &CActive::classRegistration, eClassActive, sizeof(CActive)},
	{"CTransientObject", &CTransientObject::classRegistration, eClassTransientObject, sizeof(CTransientObject)},
	{"CStartPointObject", &CStartPointObject::classRegistration, eClassMarkedActive, sizeof(CStartPointObject)},
	{"CAircraft", &CAircraft::classRegistration, eClassAircraft, sizeof(CAircraft)},
	{"CScriptedUnit", &CScriptedUnit::classRegistration, eClassScriptedUnit, sizeof(CScriptedUnit)},
	{"CBeam", &CBeam::classRegistration, eClassBeam, sizeof(CBeam)},
	{"CGameController", &CGameController::classRegistration, eClassGameController, sizeof(CGameController)},
	{"CMissionScript", &CMissionScript::classRegistration, eClassMissionScript, sizeof(CMissionScript)},
	{"CLevelMap", &CLevelMap::classRegistration, eClassLevelMap, sizeof(CLevelMap)},
	{"CProductionPlanner", &CProductionPlanner::classRegistration, eClassProductionPlanner, sizeof(CProductionPlanner)},
	{"CPlayer", &CPlayer::classRegistration, eClassPlayer, sizeof(CPlayer)},
	{"CPlayerAI", &CPlayerAI::classRegistration, eClassPlayerAI, sizeof(CPlayerAI)},
	{"CLevelPlayer", &CLevelPlayer::classRegistration, eClassLevelPlayer, sizeof(CLevelPlayer)},
	{"CTransporter", &CTransporter::classRegistration, eClassTransporter, sizeof(CTransporter)},
	{"CDockingAircraft", &CDockingAircraft::classRegistration, eClassDockingAircraft, sizeof(CDockingAircraft)},
	{"CLinkedAircraft", &CLinkedAircraft::classRegistration, eClassLinkedAircraft, sizeof(CLinkedAircraft)},
	{"CArtefact", &CArtefact::classRegistration, eClassArtefact, sizeof(CArtefact)},
	{"CPartExchange", &CPartExchange::classRegistration, eClassPartExchange, sizeof(CPartExchange)},
	{"CRepairEquipment", &CRepairEquipment::classRegistration, eClassRepairEquipment, sizeof(CRepairEquipment)},
	{"CContainerEquipment", &CContainerEquipment::classRegistration, eClassContainerEquipment,
	 sizeof(CContainerEquipment)},
	{"CSpecialEquipment", &CSpecialEquipment::classRegistration, eClassSpecialEquipment, sizeof(CSpecialEquipment)},
	{"CLinkBeam", &CLinkBeam::classRegistration, eClassLinkBeam, sizeof(CLinkBeam)},
	{"CWallConstructionSite", &CWallConstructionSite::classRegistration, eClassWallSegment,
	 sizeof(CWallConstructionSite)},
	{"CMine", &CMine::classRegistration, eClassMine, sizeof(CMine)},
	{"CBuilder", &CBuilder::classRegistration, eClassBuilder, sizeof(CBuilder)},
	{"CRepairer", &CRepairer::classRegistration, eClassRepairer, sizeof(CRepairer)},
	{"CSapper", &CSapper::classRegistration, eClassSapper, sizeof(CSapper)},
	{"CMiner", &CMiner::classRegistration, eClassMiner, sizeof(CMiner)},
	{"CContainerTransporter", &CContainerTransporter::classRegistration, eClassContainerTransporter,
	 sizeof(CContainerTransporter)},
	{"CSupplyTransporter", &CSupplyTransporter::classRegistration, eClassSupplyTransporter, sizeof(CSupplyTransporter)},
	{"CBuilding", &CBuilding::classRegistration, eClassBuilding, sizeof(CBuilding)},
	{"CPlatoon", &CPlatoon::classRegistration, eClassPlatoon, sizeof(CPlatoon)},
	{"CMovingUnit", &CMovingUnit::classRegistration, eClassMovingUnit, sizeof(CMovingUnit)},
	{"CLaserWallBeam", &CLaserWallBeam::classRegistration, eClassLaserWallBeam, sizeof(CLaserWallBeam)},
	{"CDebris", &CDebris::classRegistration, eClassDebris, sizeof(CDebris)},
	{"CTargetedExplosion", &CTargetedExplosion::classRegistration, eClassTargetedExplosion, sizeof(CTargetedExplosion)},
	{"CMissile", &CMissile::classRegistration, eClassMissile, sizeof(CMissile)},
	{"CPickupBase", &CPickupBase::classRegistration, eClassPickupBase, sizeof(CPickupBase)},
	{"CObjectSpawner", &CObjectSpawner::classRegistration, eClassObjectSpawner, sizeof(CObjectSpawner)},
	{"CExplosion", &CExplosion::classRegistration, eClassExplosion, sizeof(CExplosion)},
	{"CWeapon", &CWeapon::classRegistration, eClassWeapon, sizeof(CWeapon)},
	{"CFollowingEffect", &CFollowingEffect::classRegistration, eClassFollowingEffect, sizeof(CFollowingEffect)},
	{"CPassiveObject", &CPassiveObject::classRegistration, eClassPassiveObject, sizeof(CPassiveObject)},
};

/** A class that no node carries. */
class CUnregistered : public CSharedObject
{
public:
	// The creation test asks the registry for this same id and expects null, so no registered
	// class may take it.
	u32 GetTypeId() const override { return 0x12345; }
};
} // namespace

TEST(ClassRegistry, EveryRegisteredClassIsCreatedById)
{
	// Collects the ids of the whole linked list, not just those of the table. Insertion reports
	// false for an id already present, which is how two classes sharing an id are caught.
	std::set<u32> ids;
	for (const CClassRegistration* node = ClassRegistry; node; node = node->next)
	{
		EXPECT_TRUE(ids.insert(node->classId).second) << "class id 0x" << std::hex << node->classId << " twice";
	}
	for (const CRegisteredClass& c : RegisteredClasses)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.node->classId, c.classId);
		EXPECT_EQ(c.node->size, c.size);
		// The node's address alone does not prove that it was linked in. Finding its id among
		// those collected from the list head does.
		EXPECT_EQ(ids.count(c.classId), 1u) << "not in the list";
		CSerializable* object = CreateObjectByTypeId(c.classId);
		// Ends the test on null, since the next lines call into the object.
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->GetTypeId(), c.classId);
		Discard(object);
	}
	// An unknown id must give null and not some default object.
	EXPECT_EQ(CreateObjectByTypeId(0x12345), nullptr);
}

TEST(ClassRegistry, MembershipIsABitTest)
{
	// A miner sits deep in the class tree, so one object can show membership in a chain of
	// ancestors. The negative rows are classes outside that chain: another unit, a building and an
	// attached object.
	CSerializable* miner = CreateObjectByTypeId(eClassMiner);
	ASSERT_NE(miner, nullptr);
	const struct
	{
		u32 classId;
		bool member;
	} cases[] = {
		{eClassMovingUnit, true},  {eClassScriptedUnit, true}, {eClassActive, true},    {eClassMapObject, true},
		{eClassWorldObject, true}, {eClassBuilder, false},     {eClassBuilding, false}, {eClassAttachedObject, false},
	};
	for (const auto& c : cases)
	{
		EXPECT_EQ(IsOfClass(miner, c.classId), c.member) << std::hex << c.classId;
	}
	// A null object belongs to no class, so the test answers false without needing an object.
	EXPECT_FALSE(IsOfClass(nullptr, eClassWorldObject));
	// Exact-class tests compare ids.
	EXPECT_NE(miner->GetTypeId(), static_cast<u32>(eClassMovingUnit));
	Discard(miner);
}

// The hot cell queries test an object's type id instead of casting it (MapObjectOf and the moving-unit and building
// tests): each such test must answer as the class tree does, for every class a block list can hold.
TEST(ClassRegistry, TypeIdTestsAgreeWithTheClassTree)
{
	for (const CRegisteredClass& c : RegisteredClasses)
	{
		SCOPED_TRACE(c.name);
		// A live object is needed because dynamic_cast works on its real type. The id-based answer
		// is then compared with the cast on the same object, so an id that does not fit its
		// class's place in the tree shows up here.
		CSerializable* object = CreateObjectByTypeId(c.classId);
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(IsOfClass(object, eClassMapObject), dynamic_cast<CMapObject*>(object) != nullptr);
		EXPECT_EQ(IsOfClass(object, eClassMovingUnit), dynamic_cast<CMovingUnit*>(object) != nullptr);
		EXPECT_EQ(IsOfClass(object, eClassBuilding), dynamic_cast<CBuilding*>(object) != nullptr);
		// MapObjectOf takes a world object, so rows of classes that do not derive from
		// CWorldObject skip this check.
		if (CWorldObject* world = dynamic_cast<CWorldObject*>(object))
		{
			// Compares pointers, not just yes or no. For a world object that is not a map object
			// both sides must be null.
			EXPECT_EQ(MapObjectOf(world), dynamic_cast<CMapObject*>(object));
		}
		Discard(object);
	}
}

TEST(ClassRegistry, ClassIdRoundTripThroughAStream)
{
	CBuffer buffer;
	CSerializable* building = CreateObjectByTypeId(eClassBuilding);
	// Lives on the stack, so it must not be passed to Discard.
	CUnregistered unregistered;
	{
		// The writer has its own scope, so it is closed and destroyed before the buffer is read
		// back.
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(WriteTypeId(out, building), 1);
		// An id that no node carries: nothing written.
		EXPECT_EQ(WriteTypeId(out, &unregistered), 0);
		// A marker directly after the id. Reading it back intact shows that the refused write left
		// no bytes behind and that the later read consumes exactly one id.
		out.WriteByte(0xEE);
		ASSERT_EQ(out.Close(), 1);
	}
	// Four bytes of class id plus the marker. Had the unregistered id been written too, the size
	// would be nine.
	ASSERT_EQ(buffer.size, 5u);
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CSerializable* created = CreateObjectFromStream(in);
	ASSERT_NE(created, nullptr);
	// Only the class travels through the stream, so reading makes a new object and does not find
	// the old one again. Both therefore need their own Discard below.
	EXPECT_NE(created, building);
	EXPECT_EQ(created->GetTypeId(), static_cast<u32>(eClassBuilding));
	u8 guard = 0;
	in.ReadByte(guard);
	EXPECT_EQ(guard, 0xEE);
	// Nothing left: the failed read creates nothing.
	EXPECT_EQ(CreateObjectFromStream(in), nullptr);
	Discard(created);
	Discard(building);
}

TEST(ClassRegistry, PooledClassesComeFromTheirPools)
{
	// The pool is shared by the whole program, so the test compares against the count it finds and
	// does not assume an empty pool.
	const u32 before = ExplosionPool.GetLiveCount();
	CSerializable* explosion = CreateObjectByTypeId(eClassExplosion);
	ASSERT_NE(explosion, nullptr);
	EXPECT_EQ(ExplosionPool.GetLiveCount(), before + 1);
	// Letting go must hand the explosion back to its pool. If it were freed some other way, the
	// live count would stay one too high.
	Discard(explosion);
	EXPECT_EQ(ExplosionPool.GetLiveCount(), before);
}
