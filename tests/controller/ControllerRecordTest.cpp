/*
 * Saves controllers and their containers to memory, loads them back and checks that nothing is
 * lost, that cut or bad records are refused, and that the arrays and lists keep their growth and
 * ordering rules. WriteController and ReadController pass a controller through an object archive
 * and put a guard word behind it. The controller's local player is cleared before a record is
 * written, and each object is given exactly the holders that a load would give it, because
 * reference counts are part of the bytes compared.
 */
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "controller/ControllerFixture.h"

#include <cstring>

namespace
{
/** The bytes an archive wrote, freed with the buffer. */
struct SRecordBytes
{
	u8* data = nullptr;
	u32 size = 0;
	SRecordBytes() = default;
	// The destructor frees the buffer, so a copy of the struct would free the same memory twice;
	// Copy hands out the bytes instead.
	SRecordBytes(const SRecordBytes&) = delete;
	~SRecordBytes() { FreeMemory(data); }
	std::vector<u8> Copy() const { return std::vector<u8>(data, data + size); }
};

void WriteController(CGameController* controller, SRecordBytes& out)
{
	CObjectArchive archive(new CMemoryStream(&out.data, &out.size, CStreamBase::eModeWrite));
	archive.WriteObjectRef(controller);
	// Written straight after the record: a load that takes one byte too many or too few reads a
	// different word here.
	const u32 guard = 0x5A5AA5A5;
	archive.Write(&guard, 4);
	ASSERT_EQ(archive.Close(), 1);
}

CGameController* ReadController(SRecordBytes& in)
{
	CGameController* loaded = nullptr;
	CObjectArchive archive(new CMemoryStream(&in.data, &in.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	u32 guard = 0;
	archive.Read(&guard, 4);
	EXPECT_EQ(guard, 0x5A5AA5A5u) << "the record reads exactly what it wrote";
	// EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this function
	// returns a pointer.
	EXPECT_EQ(archive.Close(), 1);
	return loaded;
}

CCommandButton Button(i32 kind, const char* text, i32 value, i32 value2)
{
	CCommandButton button;
	button.kind = kind;
	// Derived from the kind so that it differs from it, as 7 gives 21, and two fields mixed up do
	// not look alike.
	button.parameter1 = kind * 3;
	button.enabled = 1;
	button.text = text;
	button.value = value;
	button.text2 = "";
	button.value2 = value2;
	button.text3 = "third";
	return button;
}
} // namespace

class CControllerRecordTest : public CControllerWorldTest
{
protected:
	/** A controller record alone, without the players that a whole save game writes first. */
	void Unbind()
	{
		controller->SetLocalPlayer(nullptr);
		// The markers keep a local player of their own, which is cleared separately.
		controller->orderMarkers.SetLocalPlayer(nullptr);
	}
	/**
	 * An ownerless unit, not placed, that @p list holds alone: the record writes each object's reference count, so
	 * the objects have the holders that loading gives them.
	 */
	CMovingUnit* HeldBy(CLazyList& list)
	{
		CMovingUnit* unit = MakeActive<CMovingUnit>(tank, -1, 0, 0, 0, false);
		// Relies on MakeActive having just put the unit last in the fixture's objects. Taking it
		// out leaves the list below as its holder.
		objects.pop_back();
		(void)list.Add(unit);
		return unit;
	}
};

TEST_F(CControllerRecordTest, SaveLoadSaveGivesTheSameBytes)
{
	Unbind();
	controller->selectionLists[0] = new CLazyList;
	// Slots 0 and 2 get a list and slot 1 stays null, so the record has to cope with both.
	controller->selectionLists[2] = new CLazyList;
	(void)HeldBy(*controller->selectionLists[0]);
	(void)HeldBy(*controller->selectionLists[0]);
	CMovingUnit* grouped = HeldBy(*controller->selectionLists[2]);
	controller->selectionGroups.SetSize(2, 3, 1);
	controller->selectionGroups.items[1].levelSlot = 2;
	// Add takes over a reference instead of making one: HeldBy hands it the unit's first. A second
	// list therefore needs a reference of its own.
	grouped->AddRef();
	(void)controller->selectionGroups.items[1].objects.Add(grouped);
	controller->currentLevel = 2;
	controller->lastSelectionGroup = 1;
	for (i32 i = 0; i < CClickTable::EntryCount; ++i)
	{
		// A different number in each entry, so that a shifted or repeated entry changes the bytes.
		controller->clickTable.entries[i] = 100 + i;
	}
	controller->inputMode = 2;
	controller->pendingCommandKind = 7;
	controller->commandParameters[0] = 12;
	controller->chosenDefinition = tank;
	controller->dragCornerA.x = 5;
	controller->dragCornerB.z = 8192;
	(void)controller->commandButtons.Add(Button(7, "move", 1, 4));
	(void)controller->commandButtons.Add(Button(8, "", 0, -1));
	controller->panelToggleMode = 1;
	controller->eventIndex = 2;
	controller->consoleLines[1] = "line of level 1";
	controller->music.SetMusicPack(2);
	controller->orderMarkers.cells.Add(CMapPoint{3, 4, 5});
	controller->orderMarkers.rangeCircles.push_back(CRangeCircle{{1, 2, 3}, 4, 5});
	controller->orderMarkers.definitionId = plane;
	controller->interfaceMemory.selectionTabGroups[3].SetSize(0, 6, 1);

	SRecordBytes first;
	WriteController(controller, first);
	CGameController* loaded = ReadController(first);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->selectionLists[1], nullptr);
	ASSERT_NE(loaded->selectionLists[0], nullptr);
	EXPECT_EQ(loaded->selectionLists[0]->count, 2);
	ASSERT_EQ(loaded->selectionGroups.count, 2);
	EXPECT_EQ(loaded->selectionGroups.items[0].levelSlot, -1) << "a new group record";
	EXPECT_EQ(loaded->selectionGroups.items[1].objects.items[0], loaded->selectionLists[2]->items[0])
		<< "one object, referred to twice";
	EXPECT_EQ(loaded->commandButtons.count, 2);
	EXPECT_STREQ(loaded->commandButtons.items[0].text.Text(), "move");
	EXPECT_EQ(loaded->chosenDefinition, tank);
	EXPECT_STREQ(loaded->consoleLines[1].Text(), "line of level 1");
	EXPECT_EQ(loaded->music.pack, 2);

	// Saving the loaded controller again covers fields that have no check of their own above, such
	// as the drag corners: a value lost in loading would be written differently here.
	SRecordBytes second;
	WriteController(loaded, second);
	const std::vector<u8> a = first.Copy();
	const std::vector<u8> b = second.Copy();
	EXPECT_EQ(b, a);
	// Finds the place of a mismatch for the message. It stops at the shorter length, so if one
	// record is merely longer, the comparison above reports it alone.
	for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
	{
		if (a[i] != b[i])
		{
			ADD_FAILURE() << "first difference at byte " << i << " of " << a.size() << " and " << b.size();
			break;
		}
	}
	delete loaded;
}

TEST_F(CControllerRecordTest, ADamagedRecordIsRefusedWithoutHarm)
{
	Unbind();
	controller->currentLevel = 3;
	controller->consoleLines[0] = "text";
	(void)controller->commandButtons.Add(Button(7, "move", 1, 4));
	SRecordBytes bytes;
	WriteController(controller, bytes);
	// The last 4 bytes are the guard, so a cut of 5 is the first that takes a byte from the record
	// itself. The loop stops above 8, the length of the reference's id and class id.
	for (u32 cut = bytes.size - 5; cut > 8; cut -= 5)
	{
		u32 size = cut;
		CGameController* loaded = nullptr;
		CObjectArchive archive(new CMemoryStream(&bytes.data, &size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 0) << "cut at " << cut;
	}
	// A current level outside the four slots would index past the selection lists: after the reference's id and
	// class id, the flags word, the local player's reference and four presence bytes.
	const u32 currentLevelAt = 4 + 4 + 4 + 4 + 4 * 1;
	// The sum is 20, so the bytes read and overwritten below are 20 to 23.
	ASSERT_GT(bytes.size, currentLevelAt + 4);
	i32 stored = 0;
	std::memcpy(&stored, bytes.data + currentLevelAt, 4);
	// Finding the 3 set above proves the offset before it is used: if the layout changes, the test
	// stops here instead of damaging some other field.
	ASSERT_EQ(stored, 3) << "the offset of the current level";
	const i32 badLevel = 9;
	std::memcpy(bytes.data + currentLevelAt, &badLevel, 4);
	CGameController* loaded = nullptr;
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(loaded);
	EXPECT_EQ(archive.Close(), 0) << "refused as bad data";
}

TEST(ControllerArrays, ButtonListsKeepTheirStepOnMinusOneAndReadEntriesFresh)
{
	struct SStepCase
	{
		i32 stored;
		i32 expected;
	};
	for (const SStepCase& c : {SStepCase{-1, 7}, SStepCase{12, 12}})
	{
		CCommandButtonArray source(IsBeforeInButtonOrder);
		(void)source.Add(Button(9, "a", 2, 3));
		// A stored step of -1 means that the target keeps its own 7, while a stored 12 replaces
		// it.
		source.growBy = c.stored;
		u8* data = nullptr;
		u32 size = 0;
		{
			CMemoryStream out(&data, &size, CStreamBase::eModeWrite);
			ASSERT_EQ(source.Save(out), 1);
		}
		CCommandButtonArray target;
		target.growBy = 7;
		(void)target.Add(Button(1, "old", 0, 0));
		{
			CMemoryStream in(&data, &size, CStreamBase::eModeRead);
			ASSERT_EQ(target.Load(in), 1);
			EXPECT_EQ(in.status, 0);
		}
		FreeMemory(data);
		EXPECT_EQ(target.growBy, c.expected);
		// One entry, not two: loading replaces the old button rather than adding to it.
		ASSERT_EQ(target.count, 1);
		EXPECT_EQ(target.items[0].kind, 9);
		EXPECT_STREQ(target.items[0].text3.Text(), "third");
	}
}

TEST(ControllerArrays, ButtonOrderIsBySecondWordThenByFirstWordWithinAKind)
{
	struct SOrderCase
	{
		CCommandButton a, b;
		i32 aFirst;
	};
	// The second word decides first: 1 comes before 2 although the first words are 9 and 0. If it
	// is equal, the first word counts within one kind, and for different kinds neither word puts
	// the button first, as the last row shows.
	const SOrderCase cases[] = {
		{Button(7, "", 9, 1), Button(8, "", 0, 2), 1}, {Button(7, "", 0, 2), Button(8, "", 9, 1), 0},
		{Button(7, "", 1, 2), Button(7, "", 3, 2), 1}, {Button(7, "", 3, 2), Button(7, "", 1, 2), 0},
		{Button(7, "", 1, 2), Button(8, "", 3, 2), 0},
	};
	for (const SOrderCase& c : cases)
	{
		EXPECT_EQ(IsBeforeInButtonOrder(c.a, c.b), c.aFirst);
	}
}

TEST(ControllerArrays, IdListsGrowByTenAndStopAtTheirLimit)
{
	CIdList list;
	EXPECT_EQ(list.Append(1), 1);
	EXPECT_EQ(list.capacity, 10) << "an empty list gets ten places";
	for (u32 id = 2; id <= 10; ++id)
	{
		(void)list.Append(id);
	}
	EXPECT_EQ(list.Append(11), 1);
	EXPECT_EQ(list.capacity, 20);
	for (u32 i = 0; i < 11; ++i)
	{
		EXPECT_EQ(list.ids[i], i + 1) << "kept in order";
	}
	CIdList copy;
	copy.Assign(list);
	EXPECT_EQ(copy.count, 11);
	EXPECT_EQ(copy.capacity, 11) << "exactly the other's count";
	// 0xFFFE entries leave room for one more: the next append brings the count to 0xFFFF, and the
	// one after is refused.
	std::vector<u32> many(0xFFFE, 5);
	list.AssignArray(many.data(), static_cast<i32>(many.size()));
	EXPECT_EQ(list.Append(6), 1);
	EXPECT_EQ(list.Append(7), 0) << "a full list refuses rather than wrapping its count";
	EXPECT_EQ(list.count, 0xFFFF);
}

TEST_F(CControllerRecordTest, TheFirstLiveWalkDropsTheDeadAndLeavesNoEmptyList)
{
	CLazyList* held = new CLazyList;
	CMovingUnit* dead = HeldBy(*held);
	CMovingUnit* live = HeldBy(*held);
	// Keeps the unit alive for the test after the list drops it. Release answering 0 at the end
	// shows that the list gave up its own reference and no other.
	dead->AddRef();
	dead->flags &= ~CWorldObject::eFlagAttached;
	EXPECT_EQ(FirstLiveObject(held), live);
	EXPECT_EQ(held->count, 1);
	live->AddRef();
	live->flags &= ~CWorldObject::eFlagAttached;
	// Takes the pointer by reference, unlike the walk above, and so can set it to null once the
	// list is empty.
	FirstLiveInHeldArray(held);
	EXPECT_EQ(held, nullptr);
	EXPECT_EQ(dead->Release(), 0);
	EXPECT_EQ(live->Release(), 0);
}
