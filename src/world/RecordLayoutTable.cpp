// The program's record layouts: value counts and references of every object-definition class and plain data class.
#include "world/RecordLayoutTable.h"

#include "world/RecordLayout.h"

namespace
{
/** An object-definition class: its class id and its number of values. */
struct SObjectLayout
{
	u32 classId;
	i32 values;
};

/** A reference of an object-definition class: value @p name holds a record name, value @p id receives its id. */
struct SObjectReference
{
	u32 classId;
	i32 name;
	i32 id;
};

/** A plain data class: its table kind and its number of values. */
struct SDataLayout
{
	const char* recordClass;
	i32 kind;
	i32 values;
};

/** Object definitions, in registration order. */
constexpr SObjectLayout ObjectLayouts[] = {
	{0x0, 14},        // CWorldObject
	{0x10101, 82},    // CBuilding
	{0x102, 37},      // CWeapon
	{0x402, 23},      // CContainerEquipment
	{0x20401, 23},    // CExplosion
	{0x40401, 38},    // CDebris
	{0x4c00101, 60},  // CMiner
	{0x201, 24},      // CPassiveObject
	{0x202, 44},      // CRepairEquipment
	{0x2c00101, 81},  // CBuilder
	{0x100401, 21},   // CBeam
	{0x2100401, 21},  // CLinkBeam
	{0x1100401, 21},  // CLaserWallBeam
	{0x101, 31},      // CActive
	{0x401, 21},      // CTransientObject
	{0x2, 19},        // CAttachedObject
	{0x10401, 36},    // CMissile
	{0x1, 21},        // CMapObject
	{0x80000000, 14}, // CCellMarker
	{0xc00101, 49},   // CMovingUnit
	{0x8c00101, 59},  // CSapper
	{0x801, 24},      // CMine
	{0x1020401, 23},  // targeted explosion
	{0x80401, 33},    // CFollowingEffect
	{0x1002, 19},     // CPartExchange
	{0x802, 25},      // CSpecialEquipment
	{0x40101, 33},    // CAircraft
	{0x20201, 24},    // CPickupBase
	{0x1c00101, 54},  // CSupplyTransporter
	{0x80101, 32},    // marked active
	{0x1040101, 35},  // construction-delivery aircraft
	{0x2040101, 37},  // CDockingAircraft
	{0x4040101, 43},  // CTransporter
	{0x1020201, 27},  // CArtefact
	{0x10004, 57},    // CObjectSpawner
	{0x10201, 24},    // CWallConstructionSite
};

/** References of object definitions, in registration order. */
constexpr SObjectReference ObjectReferences[] = {
	// CWorldObject: sound pack, damage effect, explosion, remains.
	{0x0, 6, 7},
	{0x0, 8, 9},
	{0x0, 10, 11},
	{0x0, 12, 13},
	// CBuilding.
	{0x10101, 34, 35},
	{0x10101, 36, 37},
	{0x10101, 38, 39},
	{0x10101, 40, 41},
	{0x10101, 42, 43},
	{0x10101, 45, 46},
	{0x10101, 47, 48},
	{0x10101, 49, 50},
	{0x10101, 51, 52},
	{0x10101, 54, 55},
	{0x10101, 63, 64},
	{0x10101, 67, 68},
	{0x10101, 69, 70},
	{0x10101, 72, 73},
	{0x10101, 75, 76},
	{0x10101, 79, 80},
	// CWeapon.
	{0x102, 24, 25},
	{0x102, 35, 36},
	// CDebris.
	{0x40401, 22, 23},
	{0x40401, 25, 26},
	{0x40401, 28, 29},
	{0x40401, 31, 32},
	// CMiner.
	{0x4c00101, 58, 59},
	// CPassiveObject: the effect, or a wall piece's construction site.
	{0x201, 22, 23},
	// CBuilder.
	{0x2c00101, 49, 50},
	{0x2c00101, 51, 52},
	{0x2c00101, 79, 80},
	// CActive: voice pack, shield generator table.
	{0x101, 22, 23},
	{0x101, 24, 25},
	// CMissile.
	{0x10401, 24, 25},
	{0x10401, 34, 35},
	// CMovingUnit.
	{0xc00101, 39, 40},
	{0xc00101, 41, 42},
	{0xc00101, 43, 44},
	{0xc00101, 45, 46},
	{0xc00101, 47, 48},
	// CSapper.
	{0x8c00101, 50, 51},
	{0x8c00101, 57, 58},
	// Construction-delivery aircraft.
	{0x1040101, 33, 34},
	// CObjectSpawner.
	{0x10004, 17, 18},
	{0x10004, 22, 23},
	{0x10004, 27, 28},
	{0x10004, 32, 33},
	{0x10004, 37, 38},
	{0x10004, 42, 43},
	{0x10004, 47, 48},
	{0x10004, 52, 53},
};

/** Plain data classes, in registration order. */
constexpr SDataLayout DataLayouts[] = {
	{"CShieldGeneratorData", 7, 5}, {"CSoundPackData", 8, 8},        {"CTalkPackData", 8, 7},
	{"CPlayerTalkPackData", 8, 23}, {"CTalkPackDelaysData", 10, 7},  {"CPlayerTalkPackDelaysData", 10, 23},
	{"CMusicPackData", 10, 19},     {"CMeshButtonData", 10, 5},      {"CPlayerInterfaceMeshesData", 10, 16},
	{"CSpecialMeshData", 10, 2},    {"CExperienceLevelData", 10, 6}, {"CSpecialUpdateLinkData", 9, 2},
	{"CSpecialNameData", 10, 1},
};

/** Values that are never negative. A moving unit's seven step times (terrain classes 0 to 5 and flying): 0 makes the
 * class impassable, and a negative time would let the unit plan a path that it never steps along. */
constexpr SValueFloor ValueFloors[] = {
	{0xc00101, 31, 7},
};
} // namespace

std::span<const SValueFloor> ProgramValueFloors()
{
	return ValueFloors;
}

void RegisterProgramRecordLayouts()
{
	for (const SObjectLayout& layout : ObjectLayouts)
	{
		CRecordLayout::RegisterTypeSize(layout.classId, layout.values * 4);
	}
	for (const SDataLayout& layout : DataLayouts)
	{
		CRecordLayout::RegisterClassSize(layout.recordClass, layout.kind, layout.values * 4);
	}
	for (const SObjectReference& reference : ObjectReferences)
	{
		CRecordLayout::RegisterTypeReference(reference.classId, reference.name * 4, reference.id * 4);
	}
	// A special-update link: value 0 names the record, value 1 receives its id.
	CRecordLayout::RegisterClassReference("CSpecialUpdateLinkData", 9, 0, 4);
}
