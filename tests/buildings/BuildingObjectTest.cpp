/*
 * Exercises the building object itself: the state each kind starts in, the accumulator's charge
 * arithmetic, the change to a carried building, and the saved record. A test defines a record,
 * makes a building from it, changes fields by hand and compares them, or sends the object graph
 * through SaveGraph and LoadGraph. Both work on an SRecordBytes, whose buffer the memory stream
 * fills and the struct frees. A loaded building belongs to the test, which pushes it onto the
 * fixture's objects list or releases it. Graphs with cycles have to be taken apart before the
 * fixture lets go.
 */
#include "BuildingFixture.h"
#include "app/GameThread.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"

#include <string>

namespace
{
/** Bytes written by a memory stream, freed at the end. */
struct SRecordBytes
{
	// The memory stream is given the addresses of these two fields and sets them while writing, so
	// the struct has to outlive the archive that uses it.
	u8* data = nullptr;
	u32 size = 0;
	SRecordBytes() = default;
	// Copying is ruled out because the destructor frees the block: two copies would free it twice.
	SRecordBytes(const SRecordBytes&) = delete;
	SRecordBytes& operator=(const SRecordBytes&) = delete;
	~SRecordBytes() { FreeMemory(data); }
	// The last count bytes. The caller has to make sure that count is no larger than size, or the
	// range would begin before the buffer.
	std::vector<u8> Tail(u32 count) const { return std::vector<u8>(data + size - count, data + size); }
	std::vector<u8> All() const { return std::vector<u8>(data, data + size); }
};

// Appends value with its lowest byte first, so 0x0123 at width 2 becomes 23 01. The width may
// exceed eight: the further bytes are zero, since shifting a 64-bit value by 64 or more is
// undefined. The layout test uses this to write runs of zeros, such as 24 bytes for three empty
// arrays.
void PutValue(std::vector<u8>& out, u64 value, i32 width)
{
	for (i32 i = 0; i < width; ++i)
	{
		out.push_back(i < 8 ? static_cast<u8>(value >> (8 * i)) : 0);
	}
}

// A point takes six bytes in the record, x first: 0x0102, 0x0304, 0x0506 gives 02 01 04 03 06 05.
void PutPoint(std::vector<u8>& out, u16 x, u16 y, u16 z)
{
	PutValue(out, x, 2);
	PutValue(out, y, 2);
	PutValue(out, z, 2);
}

/** The first offset at which @p a and @p b differ, or -1 when they are equal. */
i64 FirstDifference(const std::vector<u8>& a, const std::vector<u8>& b)
{
	for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
	{
		if (a[i] != b[i])
		{
			return static_cast<i64>(i);
		}
	}
	// With equal bytes up to the end of the shorter buffer, the difference starts where that one
	// stops: lengths 2 and 3 give 2.
	return a.size() == b.size() ? -1 : static_cast<i64>(a.size() < b.size() ? a.size() : b.size());
}

/** Writes the graph of @p root through an archive. */
void SaveGraph(CWorldObject* root, SRecordBytes& bytes)
{
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
	archive.WriteObjectRef(root);
	// A failed ASSERT leaves this function only; the calling test goes on with whatever was
	// written.
	ASSERT_EQ(archive.Close(), 1);
}

/** Reads back the graph written by SaveGraph. */
CBuilding* LoadGraph(SRecordBytes& bytes)
{
	// Starts as null so that a caller can tell a load that yielded no object. The callers assert
	// on that before they use the pointer.
	CBuilding* loaded = nullptr;
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	// EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
	EXPECT_EQ(archive.Close(), 1);
	return loaded;
}

class CBuildingObjectTest : public CBuildingWorldTest
{
protected:
	void TearDown() override
	{
		// The tick counter is global and the daylight cases move it. Without the reset the next
		// test would start at the phase of the last case.
		GameTickCounter = 0;
		CBuildingWorldTest::TearDown();
	}
};

// Makes one building for each row, with just the definition words that matter to its kind, and
// compares the fields that creation derives from the kind, those words and the time of day. The
// fields after the row's own values must come out the same for each kind.
TEST_F(CBuildingObjectTest, EveryKindStartsInItsOwnState)
{
	// Defined before the table is built, because the silo and plasma cannon rows hold its index
	// both as a definition word and as the expected missileDefinition.
	const i32 missile = Define(2, "Missile", 0, "One");
	i32 aircraftWords[82] = {};
	aircraftWords[0] = 0x101;
	// The launch base row names this aircraft record in its eWordLaunchRecord word and expects
	// 1234 as its own launchPrice, so the price has to be fetched from the other record.
	aircraftWords[CBuilding::eWordLaunchPrice] = 1234;
	const i32 aircraft = ParameterDatabase.AddRecord(3, "Freighter", aircraftWords, 82, "One");
	struct SCase
	{
		i32 kind;
		std::vector<std::pair<i32, i32>> words;
		// Time of day in steps of 64 game ticks.
		u32 dayPhase;
		u8 routine;
		i32 workState;
		i32 powerOutput;
		i32 sunlight;
		i32 workTicks;
		u8 sideOrAngle;
		i32 missileDefinition;
		i32 launchPrice;
	};
	const SCase cases[] = {
		{0, {}, 0, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
		{1, {{CBuilding::eWordRatedPower, 30}}, 0, CBuilding::eRoutineNone, 0, 30, 0, 0, 0, -1, 0},
		{22, {{CBuilding::eWordRatedPower, 7}}, 0, CBuilding::eRoutineNone, 0, 7, 0, 0, 0, -1, 0},
		// Solar kinds: full daylight at phase 120, none at phase 50 (night) or 211.
		{2, {{CBuilding::eWordRatedPower, 80}}, 120, CBuilding::eRoutineNone, 0, 80, 100, 0, 0, -1, 0},
		{2, {{CBuilding::eWordRatedPower, 80}}, 50, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
		{2, {{CBuilding::eWordRatedPower, 80}}, 211, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
		{23, {{CBuilding::eWordRatedPower, 50}}, 120, CBuilding::eRoutineSolarBattery, 33, 50, 100, 0, 0, -1, 0},
		{3, {}, 0, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
		{5, {}, 0, CBuilding::eRoutineProduction, 0, 0, 0, 0, 0, -1, 0},
		{8, {}, 0, CBuilding::eRoutineSupplyCentre, 0, 0, 0, 40, 0, -1, 0},
		{9, {}, 0, CBuilding::eRoutineMine, 0, 0, 0, 0, 1, -1, 0},
		{30, {}, 0, CBuilding::eRoutineMineRefinery, 0, 0, 0, 0, 1, -1, 0},
		{31, {}, 0, CBuilding::eRoutineMineTransportBase, 0, 0, 0, 0, 1, -1, 0},
		{10, {}, 0, CBuilding::eRoutineRefinery, 0, 0, 0, 0, 0, -1, 0},
		{11, {}, 0, CBuilding::eRoutineTransportBase, 0, 0, 0, 0, 0, -1, 0},
		{16, {}, 0, CBuilding::eRoutineTeleport, 0, 0, 0, 0, 0, -1, 0},
		{25, {}, 0, CBuilding::eRoutineTeleport, 0, 0, 0, 0, 0, -1, 0},
		{17, {}, 0, CBuilding::eRoutineNone, 10, 0, 0, 0, 0, -1, 0},
		{20, {{CBuilding::eWordMissileRecord, missile}}, 0, CBuilding::eRoutineSilo, 13, 0, 0, 0, 0, missile, 0},
		{21,
		 {{CBuilding::eWordMissileRecord, missile}},
		 0,
		 CBuilding::eRoutinePlasmaCannon,
		 10,
		 0,
		 0,
		 0,
		 0,
		 missile,
		 0},
		{24, {}, 0, CBuilding::eRoutineWeatherControl, 36, 0, 0, 0, 0, -1, 0},
		{26, {}, 0, CBuilding::eRoutineDome, 0, 0, 0, 0, 0, -1, 0},
		{27, {}, 0, CBuilding::eRoutineLaserWall, 0, 0, 0, 0, 0, -1, 0},
		{28, {{CBuilding::eWordLaunchRecord, aircraft}}, 0, CBuilding::eRoutineLaunchBase, 0, 0, 0, 0, 0, -1, 1234},
		{29, {}, 0, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
		{40, {}, 0, CBuilding::eRoutineNone, 0, 0, 0, 0, 0, -1, 0},
	};
	// Tables 2 and 3 are taken by the missile and the aircraft. Each row then gets a number and a
	// name of its own, as the records of earlier rows stay in the database.
	u16 table = 10;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE("kind " + std::to_string(c.kind) + " at phase " + std::to_string(c.dayPhase));
		// The clock has to be set before Make, since the solar kinds take their sunlight and
		// output at creation. Phase 120 is tick 120 x 64 = 7680.
		GameTickCounter = c.dayPhase << 6;
		const std::string name = "Kind" + std::to_string(table);
		// The name was built beforehand because table++ stands in the same argument list, where
		// the order of evaluation is not fixed.
		CBuilding* building = Make(Define(table++, name.c_str(), c.kind, "One", c.words));
		ASSERT_NE(building, nullptr);
		EXPECT_EQ(building->buildingKind, c.kind);
		EXPECT_EQ(building->tickRoutine, c.routine);
		EXPECT_EQ(building->workState, c.workState);
		EXPECT_EQ(building->powerOutput, c.powerOutput);
		EXPECT_EQ(building->sunlightPercent, c.sunlight);
		EXPECT_EQ(building->workTicks, c.workTicks);
		EXPECT_EQ(building->sideOrAngle, c.sideOrAngle);
		EXPECT_EQ(building->missileDefinition, c.missileDefinition);
		EXPECT_EQ(building->launchPrice, c.launchPrice);
		// The defaults every kind keeps.
		EXPECT_EQ(building->typeNumber, -1);
		EXPECT_EQ(building->switchedOn, 1);
		EXPECT_EQ(building->working, 0);
		EXPECT_EQ(building->destructionTicks, 0x7fff);
		EXPECT_EQ(building->currentProduction, -1);
		EXPECT_EQ(building->productionIndex, -1);
		EXPECT_EQ(building->supplierCapacity, -1);
		EXPECT_EQ(building->supplyMode, 2);
		EXPECT_EQ(building->visibilityTicks, 30);
		EXPECT_EQ(building->headquartersMode, 255);
		EXPECT_EQ(building->IsFlying(), 0);
	}
}

TEST_F(CBuildingObjectTest, AccumulatorChargeDoesNotOverflowForLargeCapacities)
{
	// Capacity 3000 x 16384 = 49,152,000: percent x capacity passes 2^32 from 88 % on.
	AddModel("Gauge", 0x8000, {}, 5);
	struct SCase
	{
		i32 capacity;
		i32 percent;
		// The percentage of capacity x 16384: capacity 2 gives 32768, and 25 percent of that is
		// 8192. At 131071 the full charge is 2,147,467,264, just under the i32 limit of
		// 2,147,483,647; one more unit of capacity would pass it.
		i32 stored;
		// The expected frame is percent x (frames - 1) / 100, rounded down, for the five frames of
		// the Gauge model: 25 gives 100 / 100 = 1, 90 gives 360 / 100 = 3 and 100 gives 4.
		u8 frame;
	};
	const SCase cases[] = {
		{2, 25, 8192, 1},            // the starting charge: (25 x 5 - 25) / 100 = 1
		{2, 100, 32768, 4},          // full: the last frame
		{3000, 100, 49152000, 4},    // 100 x 49,152,000 wraps at 32 bits
		{3000, 90, 44236800, 3},     //
		{131071, 100, 2147467264, 4} // the largest capacity whose charge fits an i32
	};
	u16 table = 20;
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.capacity);
		const std::string name = "Battery" + std::to_string(table);
		CBuilding* battery =
			Make(Define(table++, name.c_str(), 4, "Gauge", {{CBuilding::eWordAccumulatorCapacity, c.capacity}}));
		// The shift by 14 is the factor 16384 from the table above; the result has to fit an i32
		// before any percentage is applied.
		EXPECT_EQ(battery->chargeCapacity, c.capacity << 14);
		EXPECT_EQ(battery->chargeRate, 10);
		battery->SetChargePercent(c.percent);
		EXPECT_EQ(battery->storedCharge, c.stored);
		EXPECT_EQ(battery->animation[2], c.frame);
	}
	// A one-frame model keeps frame 0.
	CBuilding* plain = Make(Define(30, "Plain", 4, "One", {{CBuilding::eWordAccumulatorCapacity, 4}}));
	// No SetChargePercent call came before this, so it checks the charge a new accumulator starts
	// with: a quarter of 65536, which is 16384.
	EXPECT_EQ(plain->storedCharge, (4 << 14) / 4);
	EXPECT_EQ(plain->animation[2], 0);
}

TEST_F(CBuildingObjectTest, CarriedBuildingFliesAndDrawsAsKindEight)
{
	CBuilding* building = Make(Define(2, "Hut", 5, "One", {{CBuilding::eWordRenderKind, 3}}));
	EXPECT_EQ(building->GetRenderKind(), 3);
	// Only the kind field changes here, so both answers below must follow the current kind and not
	// the one in the definition, whose render kind is still 3.
	building->buildingKind = 35;
	EXPECT_EQ(building->GetRenderKind(), 8);
	EXPECT_EQ(building->IsFlying(), 1);
}

// Pins the byte layout of a building's record. The fields get mostly different small values, so
// that two swapped items or one of the wrong width show up, and the expected bytes are then put
// together by hand in the order of saving. A change to the order or width of an item breaks this
// test, and saved records with it.
TEST_F(CBuildingObjectTest, RecordLayoutItemByItem)
{
	const i32 missile = Define(2, "Rocket", 0, "One");
	CBuilding* building = Make(Define(3, "Saved", 5, "One"), false);
	building->typeNumber = 3;
	building->keptKind = 7;
	building->aimPoint = CPosition{0x0102, 0x0304, 0x0506};
	building->switchedOn = 0;
	building->working = 1;
	building->waitingForPower = 1;
	building->powerRetryTicks = 41;
	building->destructionFlags = 2;
	building->destructionTicks = 0x0123;
	building->hasEffects = 1;
	building->effectVisibility = 0x0F0F;
	building->visibilityTicks = 9;
	building->pendingDeliveries = 2;
	// Gives the array one entry, so that its count and contents show up in the record and not just
	// the zeros of an empty one.
	building->deliveryCells.Add(CMapPoint{5, 6, 0});
	building->workState = 39;
	building->powerOutput = 11;
	building->sunlightPercent = 12;
	building->isNetworkRoot = 1;
	building->networkProduction = 13;
	building->networkDemand = 14;
	building->networkDeficit = 15;
	building->networkSurplus = 16;
	building->chargeCapacity = 17;
	building->chargeRate = 18;
	building->storedCharge = 19;
	building->workTicks = 20;
	building->productionQueue.Add(21);
	building->currentProduction = 22;
	building->limitReserved = 1;
	building->reservedLimitCost = 23;
	building->productionIndex = 24;
	building->productionMode = 25;
	building->destinationPoint = CPosition{26, 27, 1};
	building->paymentTicks = 28;
	building->paymentBlocked = 1;
	building->paymentStep = 29;
	building->amountPaid = 30;
	building->amountTotal = 31;
	building->sideOrAngle = 32;
	building->transporterMark = 1;
	building->transporterMarkTick = 33;
	building->resourceCell = CPosition{34, 35, 0};
	building->refining = 1;
	building->refineBatches = 36;
	building->refineTicks = 37;
	building->minerMark = 1;
	building->stock = 38;
	// A database index in memory, but item 38 expects the name in the record, so loading has to
	// look the definition up again.
	building->missileDefinition = missile;
	building->hasTargetPoint = 1;
	building->targetPoint = CPosition{39, 40, 41};
	building->domeCell = CPosition{42, 43, 0};
	building->domeDirection = 128;
	building->levelGround = 1;
	for (i32 i = 0; i < 4; ++i)
	{
		building->groundRect[i] = 44 + i;
	}
	building->stageTicks = 48;
	building->groundHeight = 49;
	building->stageValue = 50;
	// Just the second of the two wall sides is lit, which fixes the order in which the sides are
	// written.
	building->beamOn[1] = 1;
	building->wallLinkFlags = 2;
	building->resourcesSent = 51;
	building->launchPrice = 52;
	building->linkState = 1;
	building->builtUnderDome = 1;
	building->supplyMode = 1;
	building->supplierCapacity = 53;
	building->listValue = 1;
	building->weatherSettings[0] = 54;
	building->weatherSettings[1] = 55;
	building->weatherSettings[2] = 56;
	building->headquartersMode = 4;

	// The buffer is declared before the archive exists and is reused by LoadGraph further down, so
	// it must stay alive to the end of the test.
	SRecordBytes bytes;
	SaveGraph(building, bytes);
	std::vector<u8> expected;
	PutValue(expected, 3, 4);                   // 1 type number
	PutValue(expected, 5, 4);                   // 2 kind
	PutValue(expected, 7, 4);                   // 3 kept kind
	PutPoint(expected, 0x0102, 0x0304, 0x0506); // 4 aim point
	// An absent object is a zero word of four bytes; item 12 writes two of them at once as eight
	// bytes.
	PutValue(expected, 0, 4);                   // 5 power parent: none
	PutValue(expected, 0, 4);                   // 6 power switch
	PutValue(expected, 1, 4);                   // 7 working
	PutValue(expected, 1, 4);                   // 8 waiting for power
	PutValue(expected, 41, 4);                  // 9 retry ticks
	PutValue(expected, 2, 1);                   // 10 destruction flags
	PutValue(expected, 0x0123, 2);              // 11 destruction ticks
	PutValue(expected, 0, 8);                   // 12 two effects: none
	PutValue(expected, 1, 4);                   // 13 has effects
	PutValue(expected, 0x0F0F, 2);              // 14 effect visibility
	PutValue(expected, 9, 1);                   // 15 visibility ticks
	PutValue(expected, 0, 4);                   // 16 pending module: none
	PutValue(expected, 2, 1);                   // 17 pending deliveries
	PutValue(expected, 1, 4);                   // 18 delivery cells: count, step, one point
	PutValue(expected, 0, 4);
	PutPoint(expected, 5, 6, 0);
	PutValue(expected, 39, 4);       // 19 work state
	PutValue(expected, 0, 4);        // 20 parent: none
	// An empty array still takes eight bytes, count and step both zero.
	PutValue(expected, 0, 8);        // 21 modules: empty
	for (u32 value : {11u, 12u, 1u}) // 22
	{
		PutValue(expected, value, 4);
	}
	// An array held by pointer and never created takes one zero byte, unlike the eight bytes of an
	// empty array.
	PutValue(expected, 0, 2);                                  // 23 two absent network arrays
	// 13 to 16 are the network's production, demand, deficit and surplus; 17 to 20 are the charge
	// capacity, charge rate, stored charge and work ticks.
	for (u32 value : {13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u}) // 24, 25
	{
		PutValue(expected, value, 4);
	}
	PutValue(expected, 1, 4); // 26 production queue
	PutValue(expected, 0, 4);
	PutValue(expected, 21, 4);
	for (u32 value : {22u, 1u, 23u, 24u}) // 27
	{
		PutValue(expected, value, 4);
	}
	PutValue(expected, 25, 1);                 // 28 production mode
	PutValue(expected, 0, 4);                  // 29 held object: none
	PutPoint(expected, 26, 27, 1);             // 30 destination
	for (u32 value : {28u, 1u, 29u, 30u, 31u}) // 31 payment
	{
		PutValue(expected, value, 4);
	}
	PutValue(expected, 32, 1); // 32 side or angle
	PutValue(expected, 1, 4);  // 33 transporter mark
	PutValue(expected, 33, 4);
	PutPoint(expected, 34, 35, 0);   // 34 resource cell
	for (u32 value : {1u, 36u, 37u}) // 35 refining
	{
		PutValue(expected, value, 4);
	}
	PutValue(expected, 1, 1);  // 36 miner mark
	PutValue(expected, 38, 4); // 37 stored resources, reserved word
	PutValue(expected, 0, 4);
	// The length comes first, then the characters without a closing zero.
	PutValue(expected, 6, 4); // 38 missile definition by name
	for (char c : std::string("Rocket"))
	{
		expected.push_back(static_cast<u8>(c));
	}
	PutValue(expected, 0, 4);       // 39 missile: none
	PutValue(expected, 1, 4);       // 40 has target point
	PutPoint(expected, 39, 40, 41); // 41 target point
	PutValue(expected, 0, 4);       // 42 dome building: none
	PutPoint(expected, 42, 43, 0);  // 43 dome cell
	// The dome direction and the level ground flag, each widened to four bytes.
	PutValue(expected, 128, 4);     // 44
	PutValue(expected, 1, 4);
	// The four rectangle values 44 to 47, then stage ticks, ground height and stage value.
	for (u32 value : {44u, 45u, 46u, 47u, 48u, 49u, 50u}) // 45 ground rectangle, 46 stage values
	{
		PutValue(expected, value, 4);
	}
	// Nine bytes for each side: one for the absent beam array, four for the missing partner and
	// four for the flag.
	for (u32 beamOn : {0u, 1u}) // 47 wall links: no beams, no partner, beam flag
	{
		PutValue(expected, 0, 1);
		PutValue(expected, 0, 4);
		PutValue(expected, beamOn, 4);
	}
	PutValue(expected, 2, 1);  // 48 wall link flags
	PutValue(expected, 0, 4);  // 49 launch object: none
	PutValue(expected, 51, 4); // 50
	PutValue(expected, 52, 4);
	PutValue(expected, 0, 4); // 51 linked building: none
	// The link state and the mark for a building built under a dome.
	PutValue(expected, 1, 4); // 52
	PutValue(expected, 1, 4);
	PutValue(expected, 1, 1);             // 53 supply mode
	PutValue(expected, 0, 1);             // 54 no suppliers
	PutValue(expected, 53, 4);            // 55 supplier capacity
	PutValue(expected, 0, 24);            // 56, 57 three empty arrays
	PutValue(expected, 1, 4);             // 58 transport centre
	// The three weather settings and the headquarters mode, one byte each.
	for (u32 value : {54u, 55u, 56u, 4u}) // 59
	{
		PutValue(expected, value, 1);
	}
	PutValue(expected, 0, 4); // 60 reserved word
	// Has to be an ASSERT placed before Tail, which would otherwise reach in front of a record
	// that is too short. The bytes ahead of the building's own items are not compared.
	ASSERT_GE(bytes.size, expected.size());
	EXPECT_EQ(bytes.Tail(static_cast<u32>(expected.size())), expected);

	CBuilding* loaded = LoadGraph(bytes);
	ASSERT_NE(loaded, nullptr);
	// Hands the loaded building to the fixture, so that it is let go even when a later check
	// fails.
	objects.push_back(loaded);
	EXPECT_EQ(loaded->missileDefinition, missile);
	// The work routine is not among the items listed above. The load has to derive it from the
	// kind, here 5.
	EXPECT_EQ(loaded->tickRoutine, CBuilding::eRoutineProduction);
	// Saving the loaded building again shows that each item was read back into a field and not
	// just skipped.
	SRecordBytes again;
	SaveGraph(loaded, again);
	EXPECT_EQ(again.size, bytes.size);
	EXPECT_EQ(again.Tail(static_cast<u32>(expected.size())), expected);
}

// Covers the items that the layout test leaves null or empty: references, a cycle of two
// buildings, arrays held by pointer and the nested supply lists. Instead of spelling out the bytes
// it checks the loaded links and then compares two successive saves of loaded graphs.
TEST_F(CBuildingObjectTest, RecordWithLinksRoundTripsByteForByte)
{
	const i32 id = Define(2, "Linked", 1, "One");
	CBuilding* building = Make(id, false);
	CBuilding* other = Make(id, false);
	CBuilding* module = Make(id, false);
	// Each AddRef here supplies the counted reference that the Reset or Add after it takes over.
	// Without it the count would end up one too low when the holder lets go.
	other->AddRef();
	building->powerParent.Reset(other);
	building->AddConnection(module);
	building->networkSources = new CObjectRefArray;
	other->AddRef();
	building->networkSources->Add(other);
	// Present but empty, which is a different case from a null pointer in the record.
	building->wallBeams[0] = new CObjectRefArray;
	building->SetLinkedBuilding(other);
	// Closes the cycle: each building now holds the other, so neither can go away until the links
	// are cut at the end of the test.
	other->SetLinkedBuilding(building);
	building->suppliers = new CObjectRefArray;
	building->supplyTargets[1].resize(1);
	module->AddRef();
	building->supplyTargets[1][0].unit.Reset(module);
	building->supplyTargets[1][0].values[2] = 7;
	building->supplyTargets[1][0].list.Add(8);
	building->supplyRequests.resize(1);
	other->AddRef();
	building->supplyRequests[0].supplier.Reset(other);
	// A kind that only a carrier sets: the work routine follows the loaded kind.
	building->buildingKind = 35;

	SRecordBytes bytes;
	SaveGraph(building, bytes);
	CBuilding* loaded = LoadGraph(bytes);
	ASSERT_NE(loaded, nullptr);
	objects.push_back(loaded);
	EXPECT_EQ(loaded->tickRoutine, CBuilding::eRoutineCarried);
	ASSERT_NE(loaded->GetLinkedBuilding(), nullptr);
	EXPECT_EQ(loaded->GetLinkedBuilding()->GetLinkedBuilding(), loaded) << "the cycle survives";
	// The same building is reached over two paths and must load as one object, not as two equal
	// copies.
	EXPECT_EQ(loaded->powerParent.Get(), loaded->GetLinkedBuilding());
	ASSERT_EQ(loaded->GetConnectedCount(), 1);
	ASSERT_NE(loaded->networkSources, nullptr);
	// Was never created, so it has to come back as null and not as an empty array.
	EXPECT_EQ(loaded->networkConsumers, nullptr);
	EXPECT_EQ(loaded->supplyTargets[1][0].list[0], 8);
	// The archive also writes each object's reference count, which the fixture's own references raise in the
	// original graph: a loaded graph written, read and written again must give the same bytes.
	SRecordBytes again;
	SaveGraph(loaded, again);
	EXPECT_EQ(again.size, bytes.size);
	CBuilding* reloaded = LoadGraph(again);
	ASSERT_NE(reloaded, nullptr);
	objects.push_back(reloaded);
	SRecordBytes third;
	SaveGraph(reloaded, third);
	// Reports the offset of the first differing byte, which is easier to trace to an item than two
	// dumps of the whole buffer.
	EXPECT_EQ(FirstDifference(third.All(), again.All()), -1) << third.size << " bytes against " << again.size;
	// The cycles are broken before the fixture lets go.
	for (CBuilding* graph : {loaded, reloaded})
	{
		// The linked building goes first, while this one still holds the pointer that leads to it.
		graph->GetLinkedBuilding()->ReleaseReferences();
		graph->ReleaseReferences();
	}
	building->ReleaseReferences();
	other->ReleaseReferences();
}

// Fault: a saved module array with a null entry loaded as good, and the first solar update dereferenced it.
TEST_F(CBuildingObjectTest, AModuleArrayWithANullEntryIsRefused)
{
	const i32 id = Define(2, "Holed", 1, "One");
	CBuilding* building = Make(id, false);
	CBuilding* module = Make(id, false);
	building->AddConnection(module);
	ASSERT_EQ(building->modules.Count(), 1);
	// Kept aside because the entry is overwritten without being released. It is put back after
	// saving, so that the building lets its module go in the ordinary way.
	CBuilding* kept = building->modules[0];
	building->modules[0] = nullptr;
	SRecordBytes bytes;
	SaveGraph(building, bytes);
	building->modules[0] = kept;
	CBuilding* loaded = nullptr;
	// LoadGraph is no use here, since it expects Close to report success.
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	EXPECT_EQ(loaded, nullptr);
	EXPECT_EQ(archive.Close(), 0) << "the load is refused";
}

TEST_F(CBuildingObjectTest, TruncatedRecordIsRefusedWithoutCrashing)
{
	CBuilding* building = Make(Define(2, "Cut", 8, "One"), false);
	building->productionQueue.Add(1);
	SRecordBytes bytes;
	SaveGraph(building, bytes);
	// The cuts fall on the last byte, near the end and deeper in the record, so that reading runs
	// out at different items. The record has to be longer than 200 bytes, as the subtraction is
	// unsigned and would wrap.
	for (u32 cut : {bytes.size - 1, bytes.size - 40, bytes.size - 200})
	{
		SCOPED_TRACE(cut);
		// The copy is exactly as long as the cut, so that a read beyond it leaves the allocation
		// instead of finding the rest of the record.
		u8* data = static_cast<u8*>(AllocZeroed(cut));
		std::memcpy(data, bytes.data, cut);
		u32 size = cut;
		CBuilding* loaded = nullptr;
		{
			CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
			archive.ReadObjectRef(loaded);
			EXPECT_EQ(archive.Close(), 0);
		}
		// A refused load may still hand back an object, and its reference then has to be released
		// here.
		if (loaded)
		{
			loaded->Release();
		}
		FreeMemory(data);
	}
}
} // namespace
