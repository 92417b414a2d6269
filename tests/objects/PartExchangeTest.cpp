/*
 * Checks the exchange of a unit's equipment while the game runs. The exchange object takes the
 * unit's slot, hangs the old part under itself, and passes through opening, waiting and closing,
 * one Update at a time; the new part is built when the wait ends, and the last Update answers 0
 * and leaves the slot to the result. During this time the unit's ammunition and design are
 * answered through the exchange. The tests keep a reference to it, since the unit lets go of it at
 * the end, and cover the timing, the combinations of new and old parts, saving in mid-wait and a
 * vehicle that holds on to its tool.
 */
#include "objects/PartExchange.h"

#include "EquipFixture.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "objects/RepairEquipment.h"
#include "objects/Weapon.h"
#include "units/Repairer.h"
#include "world/UnitDesign.h"

#include <vector>

namespace
{
class CPartExchangeTest : public CEquipWorldTest
{
protected:
	i32 exchangeId = -1;
	i32 oldGunId = -1;   ///< carries rockets; 3 ticks to make
	i32 newGunId = -1;   ///< carries rockets; 4 ticks
	i32 plainGunId = -1; ///< carries no rockets; no time
	i32 oldRocketId = -1;
	i32 newRocketId = -1; ///< 2 ticks
	// This and the two below are plain pointers without a reference: they hold as long as
	// something carries the objects, and EquipUnit sets them anew.
	CActive* unit = nullptr;
	CAttachedObject* oldGun = nullptr;
	CWeapon* oldRocket = nullptr; ///< 7 rounds

	void SetUp() override
	{
		CEquipWorldTest::SetUp();
		// The rockets are weapons, which the save archive writes only for registered classes: this use links the
		// weapon's registration into the test program.
		ASSERT_EQ(CWeapon::classRegistration.classId, 0x102u);
		// The top byte gives the part six frames, which the opening and the closing divide between
		// them.
		testModel->FrameCounts = 6u << 24;
		exchangeId = DefinePart("Exchange", 0x1002, {});
		auto gun = [this](const char* name, i32 subMask, i32 ticks)
		{
			return DefinePart(name, 0x2,
							  {{CAttachedObject::eWordPartClassMask, 0x2},
							   {CAttachedObject::eWordSubPartMask, subMask},
							   {CAttachedObject::eWordProductionTime, ticks}});
		};
		// The guns' sub-part mask 0x4 meets the rockets' class mask 0x4, so a rocket fits both the
		// old and the new gun; the plain gun's 0x8 shares no bit with it.
		oldGunId = gun("OldGun", 0x4, 3);
		newGunId = gun("NewGun", 0x4, 4);
		plainGunId = gun("PlainGun", 0x8, 0);
		oldRocketId = DefinePart("OldRocket", 0x2, {{CAttachedObject::eWordPartClassMask, 0x4}});
		newRocketId = DefinePart(
			"NewRocket", 0x2, {{CAttachedObject::eWordPartClassMask, 0x4}, {CAttachedObject::eWordProductionTime, 2}});
		EquipUnit();
	}

	/** A unit of player 0 with the old gun and its old rocket in slot 0. */
	void EquipUnit()
	{
		unit = MakeActive(unitDefinition, 0, 10, 10);
		oldGun = Mount(unit, oldGunId, 0);
		oldRocket = new CWeapon;
		EXPECT_EQ(oldRocket->InitFromDefinition(oldRocketId), 1);
		EXPECT_EQ(oldGun->AttachPart(oldRocket, 0, 0), 1);
		oldRocket->Setup(1);
		// The gun holds the rocket since AttachPart, so the reference from creating it can go and
		// the pointer stays usable.
		oldRocket->Release();
		// Set after Setup, so that the tests find 7 of 10 rounds whatever Setup leaves there.
		oldRocket->maxAmmo = 10;
		oldRocket->ammoCount = 7;
	}

	/** A started exchange in slot 0, held by the test as well (released by the caller). */
	CPartExchange* StartExchange(i32 flags, i32 firstId, i32 secondId)
	{
		CWorldObject* created = CWorldObject::CreateObjectForDefinition(exchangeId);
		CPartExchange* exchange = dynamic_cast<CPartExchange*>(created);
		// EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
		// stand in a function that answers one; the test on the pointer below takes its place.
		EXPECT_NE(exchange, nullptr);
		if (exchange)
		{
			EXPECT_EQ(exchange->StartExchange(unit, flags, 0, firstId, secondId), 1);
		}
		return exchange;
	}

	/** Updates @p exchange until it finishes; answers the number of updates in each phase 0, 1 and 2. */
	static std::vector<i32> RunToEnd(CPartExchange* exchange)
	{
		std::vector<i32> perPhase(3, 0);
		for (i32 step = 0; step < 100; ++step)
		{
			// Read before the update, so an update that changes the phase is counted for the phase
			// it leaves.
			const i32 phase = exchange->phase;
			if (phase >= 0 && phase <= 2)
			{
				++perPhase[static_cast<size_t>(phase)];
			}
			if (!exchange->Update(0))
			{
				break;
			}
		}
		return perPhase;
	}
};

TEST_F(CPartExchangeTest, ThreePhasesFromStartToTheNewPartInTheSlot)
{
	EXPECT_EQ(unit->GetAmmo(), 7);
	CPartExchange* exchange =
		StartExchange(CPartExchange::eNewPart | CPartExchange::eNewSubPart, newGunId, newRocketId);
	ASSERT_NE(exchange, nullptr);
	EXPECT_EQ(unit->GetAmmo(), 0) << "the exchange answers no rounds for its slot";
	EXPECT_EQ(unit->GetPart(0), exchange);
	EXPECT_EQ(exchange->GetPart(0), oldGun) << "the old part hangs under the exchange";
	EXPECT_EQ(oldGun->carrier, exchange);
	EXPECT_EQ(exchange->phase, CPartExchange::ePhaseOpening);
	// 4 ticks for the new gun and 2 for the new rocket; the old gun's 3 do not count.
	EXPECT_EQ(exchange->ticksLeft, 6) << "the two new definitions' production times";
	EXPECT_TRUE(exchange->changeFlags & CPartExchange::eChangeStarted);
	EXPECT_EQ(oldGun->GetAmmo(), 7) << "the old gun still answers its rocket's rounds";
	EXPECT_EQ(unit->GetMaxAmmo(), 0);
	EXPECT_EQ(exchange->GetWeaponId(), newGunId);
	EXPECT_EQ(exchange->GetAmmoId(), newRocketId);
	// A second exchange for the occupied slot must be refused and leave the first one in place;
	// the refused one remains the test's to release.
	CPartExchange* second = dynamic_cast<CPartExchange*>(CWorldObject::CreateObjectForDefinition(exchangeId));
	EXPECT_EQ(second->StartExchange(unit, CPartExchange::eNewPart, 0, plainGunId, -1), 0) << "one exchange per slot";
	EXPECT_EQ(unit->GetPart(0), exchange);
	second->Release();

	// Opening: frames 1, 2, 3 of six, then the wait begins.
	for (u8 frame = 1; frame <= 3; ++frame)
	{
		EXPECT_EQ(exchange->Update(0), 1);
		EXPECT_EQ(exchange->animation[0], frame);
	}
	// The fourth update shows no further opening frame but moves on to the wait, whose count has
	// yet to run.
	EXPECT_EQ(exchange->Update(0), 1);
	EXPECT_EQ(exchange->phase, CPartExchange::ePhaseWaiting);
	// Waiting: six ticks, then the new equipment is built on the seventh.
	for (i32 tick = 0; tick < 6; ++tick)
	{
		EXPECT_EQ(exchange->Update(0), 1);
		EXPECT_EQ(exchange->phase, CPartExchange::ePhaseWaiting);
	}
	// The wait has run out, and this update builds the new gun under the exchange; the unit's slot
	// still holds the exchange itself until the closing is done.
	EXPECT_EQ(exchange->Update(0), 1);
	EXPECT_EQ(exchange->phase, CPartExchange::ePhaseClosing);
	EXPECT_TRUE(exchange->changeFlags & CPartExchange::eChangeBuilt);
	CWorldObject* newGun = exchange->GetPart(0);
	ASSERT_NE(newGun, nullptr);
	EXPECT_EQ(newGun->definitionId, newGunId);
	EXPECT_EQ(exchange->GetWeaponId(), newGunId);
	EXPECT_EQ(exchange->GetAmmoId(), newRocketId);
	// Closing: frames 4 and 5, then the exchange leaves the slot to the new gun.
	EXPECT_EQ(exchange->Update(0), 1);
	EXPECT_EQ(exchange->Update(0), 1);
	EXPECT_EQ(exchange->animation[0], 5);
	EXPECT_EQ(exchange->Update(0), 0);
	EXPECT_EQ(unit->GetPart(0), newGun);
	EXPECT_EQ(newGun->carrier, unit);
	EXPECT_EQ(exchange->carrier, nullptr);
	EXPECT_EQ(exchange->refCount, 1) << "only the test still holds the exchange";
	EXPECT_TRUE(unit->flags & CWorldObject::eFlagCommandsChanged);
	// The listener hears of two changes in the whole run; the frames and the waiting ticks report
	// nothing.
	const std::vector<CTalkEvent> expected = {{"changed", 0, 1, 0, false}, {"changed", 0, 2, 0, false}};
	EXPECT_EQ(listener.events, expected);
	exchange->Release();
}

TEST_F(CPartExchangeTest, WhatTheSlotHoldsAfterEachKindOfExchange)
{
	const i32 none = -1;
	const i32 old = -2; ///< the very object that was there before
	const struct
	{
		const char* name;
		i32 flags;
		// The id of what is new, depending on the flags: the part, or with the sub-part flag alone
		// the sub-part. The second id is used when both are new and is -1 otherwise.
		i32 firstId;
		i32 secondId;
		// The production times of the new definitions alone: 4 + 2 = 6 for both, 4 for the new
		// gun, 2 for the new rocket and 0 for the plain gun or for nothing.
		i32 wait;
		i32 part;
		i32 sub;
	} cases[] = {
		{"part and sub-part", 3, newGunId, newRocketId, 6, newGunId, newRocketId},
		{"part alone: the old sub-part fits and stays", 1, newGunId, -1, 4, newGunId, old},
		{"part alone: the old sub-part does not fit", 1, plainGunId, -1, 0, plainGunId, none},
		{"sub-part alone: the part stays", 2, newRocketId, -1, 2, old, newRocketId},
		{"nothing new: the slot empties", 0, -1, -1, 0, none, none},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		RemoveAllObjects();
		// A fresh unit for each case also renews the old gun and rocket pointers, which the checks
		// for the very same object compare with.
		EquipUnit();
		// A design of the unit reads the part and its sub-part, during the exchange what the slot will hold.
		const auto designSlot = [this]
		{
			CUnitDesign design;
			design.InitFromUnit(unit);
			return std::vector<i32>{design.slots[0].part, design.slots[0].subPart};
		};
		EXPECT_EQ(designSlot(), (std::vector<i32>{oldGunId, oldRocketId}));
		CPartExchange* exchange = StartExchange(c.flags, c.firstId, c.secondId);
		ASSERT_NE(exchange, nullptr);
		EXPECT_EQ(exchange->ticksLeft, c.wait);
		// The marker for an old object stands for identity; where ids are compared it becomes the
		// old definition's id.
		const i32 expectedSub = c.sub == old ? oldRocketId : c.sub;
		EXPECT_EQ(exchange->GetWeaponId(), c.part == old ? oldGunId : c.part);
		EXPECT_EQ(exchange->GetAmmoId(), expectedSub);
		const std::vector<i32> held = {c.part == old ? oldGunId : c.part, expectedSub};
		// The design names the outcome from the start, while the slot itself still holds the
		// exchange, and the same list must be read again after the end.
		EXPECT_EQ(designSlot(), held);
		const std::vector<i32> perPhase = RunToEnd(exchange);
		EXPECT_EQ(perPhase[1], c.wait + 1) << "the wait ends on the update after its last tick";
		EXPECT_EQ(designSlot(), held) << "after the exchange";
		CWorldObject* part = unit->GetPart(0);
		if (c.part == none)
		{
			EXPECT_EQ(part, nullptr);
		}
		else
		{
			ASSERT_NE(part, nullptr);
			EXPECT_EQ(part->carrier, unit);
			EXPECT_EQ(part->definitionId, c.part == old ? oldGunId : c.part);
			// An equal id would also fit a rebuilt gun, so the address shows that the old part
			// itself returned to the slot.
			if (c.part == old)
			{
				EXPECT_EQ(part, oldGun);
			}
			CWorldObject* sub = part->GetPart(0);
			EXPECT_EQ(sub ? sub->definitionId : none, expectedSub);
			if (c.sub == old)
			{
				EXPECT_EQ(sub, oldRocket) << "the same object moved over";
				EXPECT_EQ(sub->carrier, part);
			}
		}
		exchange->Release();
	}
}

TEST_F(CPartExchangeTest, OneFrameModelAndNoWaitFinishQuickly)
{
	testModel->FrameCounts = 0;
	CPartExchange* exchange = StartExchange(CPartExchange::eNewPart, plainGunId, -1);
	ASSERT_NE(exchange, nullptr);
	EXPECT_EQ(RunToEnd(exchange), (std::vector<i32>{1, 1, 1}))
		<< "opening and closing take one update each, the wait of 0 ends on its first update";
	EXPECT_EQ(unit->GetPart(0)->definitionId, plainGunId);
	exchange->Release();
}

TEST_F(CPartExchangeTest, RecordRoundTripInTheMiddleOfTheWait)
{
	CPartExchange* exchange =
		StartExchange(CPartExchange::eNewPart | CPartExchange::eNewSubPart, newGunId, newRocketId);
	// Four updates take the exchange through the opening and two go into the wait, so the record
	// is written with the count partly run down.
	for (i32 i = 0; i < 6; ++i)
	{
		exchange->Update(0);
	}
	ASSERT_EQ(exchange->phase, CPartExchange::ePhaseWaiting);
	u8* data = nullptr;
	u32 size = 0;
	{
		// Without its owner: this world's players have no level to save.
		CLevelPlayer* keptOwner = unit->owner;
		unit->owner.Set(nullptr);
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(unit);
		EXPECT_EQ(archive.Close(), 1);
		// The owner is put back once the record is closed, so the unit belongs to its player again
		// for the rest of the test.
		unit->owner.Set(keptOwner);
	}
	CActive* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		ASSERT_EQ(archive.Close(), 1);
	}
	// The write stream leaves its memory to the test, which frees it after the reading archive is
	// closed.
	FreeMemory(data);
	ASSERT_NE(loaded, nullptr);
	auto* loadedExchange = dynamic_cast<CPartExchange*>(loaded->GetPart(0));
	ASSERT_NE(loadedExchange, nullptr);
	EXPECT_EQ(loadedExchange->phase, exchange->phase);
	EXPECT_EQ(loadedExchange->slot, 0);
	EXPECT_EQ(loadedExchange->exchangeFlags, 3);
	EXPECT_EQ(loadedExchange->firstDefinition, newGunId) << "definitions are saved by name";
	EXPECT_EQ(loadedExchange->secondDefinition, newRocketId);
	EXPECT_EQ(loadedExchange->ticksLeft, exchange->ticksLeft);
	ASSERT_NE(loadedExchange->GetPart(0), nullptr);
	// The new gun is not built before the wait ends, so the loaded exchange must still carry the
	// old one.
	EXPECT_EQ(loadedExchange->GetPart(0)->definitionId, oldGunId);
	loaded->ReleaseReferences();
	loaded->Release();
	exchange->Release();
}
TEST_F(CPartExchangeTest, RepairVehicleTakesItsToolAgainAfterTheExchange)
{
	// The vehicle holds its tool: the old tool leaves the slot at the end of the wait, and the vehicle must let go
	// of it and take the new one.
	const i32 oldToolId = DefinePart("OldTool", 0x202, {});
	const i32 newToolId = DefinePart("NewTool", 0x202, {{CAttachedObject::eWordProductionTime, 2}});
	CActiveDefinition vehicle;
	vehicle.classId = 0x20c00101;
	CRepairer* repairer = MakeActive<CRepairer>(Define("Repairer", vehicle), 0, 20, 20);
	CRepairEquipment* oldTool = Mount<CRepairEquipment>(repairer, oldToolId, 1);
	// The vehicle looks for its tool once here; the test does not call this again, so letting go
	// of the old tool and taking the new one must both come from the exchange.
	repairer->FindEquipment();
	ASSERT_EQ(repairer->equipment.Get(), oldTool);

	CPartExchange* exchange = dynamic_cast<CPartExchange*>(CWorldObject::CreateObjectForDefinition(exchangeId));
	ASSERT_NE(exchange, nullptr);
	ASSERT_EQ(exchange->StartExchange(repairer, CPartExchange::eNewPart, 1, newToolId, -1), 1);
	EXPECT_EQ(repairer->equipment.Get(), nullptr) << "no tool while the slot is under exchange";
	// Runs through opening, the tool's 2 ticks of production and closing, after which the new tool
	// stands in slot 1.
	RunToEnd(exchange);
	ASSERT_NE(repairer->GetPart(1), nullptr);
	EXPECT_EQ(repairer->GetPart(1)->definitionId, newToolId);
	EXPECT_EQ(repairer->equipment.Get(), repairer->GetPart(1));
	exchange->Release();
}
} // namespace
