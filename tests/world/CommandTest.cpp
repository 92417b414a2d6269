/*
 * Tests the life of a command: construction from a pool, saving and loading, and the arguments
 * handed on for each signature. Saved definitions are written as names and looked up in
 * ParameterDatabase on loading, so the fixture registers two definitions and the model they use.
 * Writing without a target works on a plain stream, while loading and linked objects go through
 * CObjectArchive. Commands and targets are reference counted, and the tests follow those counts
 * down to the last Release.
 */
#include "world/Command.h"

#include "base/Memory.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "engine/model/Model.h"
#include "world/ClassRegistry.h"
#include "world/CommandKindTable.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
class CommandTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		CModel* model = new CModel;
		model->Name = "CommandTestModel";
		// The model must be in the cache under its name before the records below refer to it by
		// that name. The fixture never deletes it; ClearModelCache drops it in TearDown.
		AddModelToCache(model);
		std::vector<i32> words(15, 0);
		words[0] = static_cast<i32>(0x1);      // a map object
		words[7] = words[11] = words[13] = -1; // no sounds, explosion or remains
		tankId = ParameterDatabase.AddRecord(1, "Tank", words.data(), 15, "CommandTestModel");
		mineId = ParameterDatabase.AddRecord(2, "MineLayer", words.data(), 15, "CommandTestModel");
		InitCommandKindTable();
	}
	void TearDown() override
	{
		ParameterDatabase.Clear();
		ClearModelCache();
	}

	i32 tankId = -1;
	i32 mineId = -1;
};

TEST_F(CommandTest, ConstructorsAndPool)
{
	// Counts are compared with this starting value, so commands alive elsewhere do not matter.
	const u32 live = CommandPool.GetLiveCount();
	CCommand* standard = new CCommand;
	EXPECT_EQ(CommandPool.GetLiveCount(), live + 1);
	EXPECT_EQ(standard->kind, 2);
	EXPECT_EQ(standard->refCount, 1);
	EXPECT_EQ(standard->value, 0);
	EXPECT_EQ(standard->definitionId1, -1);
	EXPECT_EQ(standard->definitionId2, -1);
	EXPECT_EQ(standard->target, nullptr);
	// A new command starts with one reference, so a single Release returns it to the pool.
	standard->Release();
	EXPECT_EQ(CommandPool.GetLiveCount(), live);

	CSerializable* created = CreateObjectByTypeId(0x8004);
	CCommand* fromRegistry = dynamic_cast<CCommand*>(created);
	// The cast gives null both when the registry creates nothing and when it creates another type.
	ASSERT_NE(fromRegistry, nullptr);
	EXPECT_EQ(fromRegistry->kind, 2);
	EXPECT_EQ(fromRegistry->GetTypeId(), 0x8004u);
	fromRegistry->Release();
}

// A reused pool slot keeps its old bytes: the kind constructor must not hand a previous command's second cell on.
TEST_F(CommandTest, KindConstructorClearsAReusedSlot)
{
	CCommand* line = new CCommand(92);
	line->cell2X = 9;
	line->cell2Y = 8;
	line->cell2Layer = 1;
	line->value = 5;
	// Kept only to compare addresses; it must not be read through after the Release.
	void* slot = line;
	line->Release();
	CCommand* next = new CCommand(7);
	// The pool has to hand out the slot just freed. In fresh memory the zero checks below would
	// prove nothing about old bytes.
	ASSERT_EQ(static_cast<void*>(next), slot);
	EXPECT_EQ(next->kind, 7);
	EXPECT_EQ(next->cell2X, 0);
	EXPECT_EQ(next->cell2Y, 0);
	EXPECT_EQ(next->cell2Layer, 0);
	EXPECT_EQ(next->value, 0);
	next->Release();
}

TEST_F(CommandTest, SaveRecordGoldenBytes)
{
	CCommand* move = new CCommand(7);
	move->cellX = 10;
	move->cellY = 20;
	move->cellLayer = 1;
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		ASSERT_EQ(move->Save(out), 1);
		// The stream is closed before its buffer is compared.
		out.Close();
	}
	// The record is 32 bytes, little-endian. The kind takes two bytes and a cell coordinate or
	// layer one, so x 10, y 20, layer 1 become 0A 14 01. A definition without a name is a zero
	// length.
	const std::vector<u8> golden = {
		0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, // flags, reference count
		0x07, 0x00,                                     // kind
		0x0A, 0x14, 0x01, 0x00, 0x00, 0x00,             // first cell, second cell
		0x00, 0x00, 0x00, 0x00,                         // value
		0x00, 0x00, 0x00, 0x00,                         // definition 1: no name
		0x00, 0x00, 0x00, 0x00,                         // definition 2: no name
		0x00, 0x00, 0x00, 0x00,                         // no target
	};
	EXPECT_EQ(buffer.Bytes(), golden);

	// References are read through an archive.
	CCommand* loaded = new CCommand;
	// A value other than -1, so that the check after loading shows that Load itself resets it.
	loaded->definitionId1 = 3;
	{
		CObjectArchive in(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		ASSERT_EQ(loaded->Load(in), 1);
		EXPECT_EQ(in.status, CStreamBase::eStatusGood);
	}
	EXPECT_EQ(loaded->kind, 7);
	EXPECT_EQ(loaded->cellX, 10);
	EXPECT_EQ(loaded->cellY, 20);
	EXPECT_EQ(loaded->cellLayer, 1);
	EXPECT_EQ(loaded->value, 0);
	EXPECT_EQ(loaded->definitionId1, -1);
	EXPECT_EQ(loaded->definitionId2, -1);
	EXPECT_EQ(loaded->target, nullptr);
	loaded->Release();
	move->Release();
}

TEST_F(CommandTest, IdentifierKindKeepsItsSixteenBytes)
{
	CCommand* order = new CCommand(291);
	for (u32 i = 0; i < 16; ++i)
	{
		reinterpret_cast<u8*>(&order->identifier)[i] = static_cast<u8>(0xA0 + i);
	}
	order->value = 77; // not part of this kind's record
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		ASSERT_EQ(order->Save(out), 1);
		out.Close();
	}
	// Flags and reference count take 8 bytes, the kind 2, the identifier 16 and the target 4. The
	// cells, value and definitions of the usual record are absent, so Save and Load must branch on
	// the kind in the same way.
	ASSERT_EQ(buffer.size, 8u + 2u + 16u + 4u);
	// The identifier starts after the 8 + 2 bytes before it, so its first byte is at offset 10 and
	// its last at 25.
	EXPECT_EQ(buffer.data[10], 0xA0);
	EXPECT_EQ(buffer.data[25], 0xAF);
	CCommand* loaded = new CCommand;
	{
		CObjectArchive in(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		ASSERT_EQ(loaded->Load(in), 1);
		EXPECT_EQ(in.status, CStreamBase::eStatusGood);
	}
	EXPECT_EQ(loaded->kind, 291);
	EXPECT_EQ(std::memcmp(&loaded->identifier, &order->identifier, 16), 0);
	loaded->Release();
	order->Release();
}

TEST_F(CommandTest, DefinitionsAndTargetThroughTheArchive)
{
	CWorldObject* tank = CWorldObject::CreateObjectForDefinition(tankId);
	ASSERT_NE(tank, nullptr);
	CCommand* attack = new CCommand(8);
	attack->SetTarget(tank);
	attack->definitionId1 = mineId;
	attack->definitionId2 = tankId;
	attack->cell2X = 3;
	// One reference belongs to this test and one to the command, taken by SetTarget.
	EXPECT_EQ(tank->refCount, 2);

	CBuffer buffer;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(attack);
		// The archive must be closed before the buffer is read back, and the result tells whether
		// writing succeeded.
		EXPECT_EQ(archive.Close(), 1);
	}
	CCommand* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&buffer.data, &buffer.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(loaded->kind, 8);
	EXPECT_EQ(loaded->cell2X, 3);
	EXPECT_EQ(loaded->definitionId1, mineId);
	EXPECT_EQ(loaded->definitionId2, tankId);
	ASSERT_NE(loaded->target, nullptr);
	// The target was saved along with the command, so loading builds a second tank instead of
	// linking to the existing one.
	EXPECT_NE(loaded->target, tank);
	EXPECT_EQ(loaded->target->definitionId, tankId);
	EXPECT_EQ(loaded->target->refCount, 1); // held by the loaded command alone
	EXPECT_EQ(loaded->refCount, 1);

	// A name the database does not know comes back as no definition.
	ParameterDatabase.Clear();
	CCommand* orphan = new CCommand(7);
	{
		CBuffer names;
		CMemoryStream out(&names.data, &names.size, CStreamBase::eModeWrite);
		// Laid out like the golden record: flags, reference count 1, kind 7, cell (1, 2), value 0,
		// then the name length 4 and "Gone", an empty second name and no target.
		const u8 record[] = {0, 0, 0, 0, 1, 0, 0,   0,   7,   0,   1, 2, 0, 0, 0, 0, 0, 0,
							 0, 0, 4, 0, 0, 0, 'G', 'o', 'n', 'e', 0, 0, 0, 0, 0, 0, 0, 0};
		out.Write(record, sizeof(record));
		out.Close();
		CObjectArchive in(new CMemoryStream(&names.data, &names.size, CStreamBase::eModeRead));
		ASSERT_EQ(orphan->Load(in), 1);
		// An unknown name is not an error: the load succeeds, only the definition becomes -1, and
		// the other fields are kept.
		EXPECT_EQ(in.status, CStreamBase::eStatusGood);
	}
	EXPECT_EQ(orphan->definitionId1, -1);
	EXPECT_EQ(orphan->cellY, 2);
	orphan->Release();

	loaded->Release();
	attack->Release();
	// Releasing the command gave back its reference to the tank.
	EXPECT_EQ(tank->refCount, 1);
	tank->Release();
}

TEST_F(CommandTest, ArgumentsBySignature)
{
	CCommand* command = new CCommand(92);
	// The largest byte value shows that coordinates are widened unsigned: it must arrive as 255,
	// not -1.
	command->cellX = 0xFF;
	command->cellY = 2;
	command->cellLayer = 1;
	command->cell2X = 4;
	command->cell2Y = 5;
	command->cell2Layer = 0;
	command->definitionId1 = 0x30001;
	// Signature 1 gives -1 here because the command has no target. Signature 4 passes the first
	// cell with its layer, 5 adds the second cell's x and the first definition, and 6 passes both
	// cells. The definition 0x30001 does not fit in 16 bits, so it must not be narrowed.
	struct
	{
		u8 signature;
		i32 count;
		std::vector<i32> values;
	} cases[] = {
		{0, 0, {}},
		{1, 1, {-1}},
		{2, 1, {255}},
		{4, 3, {255, 2, 1}},
		{5, 5, {255, 2, 1, 4, 0x30001}},
		{6, 6, {255, 2, 1, 4, 5, 0}},
	};
	for (const auto& c : cases)
	{
		CCommandArguments arguments{};
		ASSERT_EQ(GetCommandArguments(*command, c.signature, arguments), 1);
		ASSERT_EQ(arguments.count, c.count) << int(c.signature);
		EXPECT_EQ(std::vector<i32>(arguments.values, arguments.values + c.count), c.values) << int(c.signature);
		EXPECT_EQ(arguments.object, nullptr);
	}
	// Kind 92 passes both cells: its record's signature is 6.
	const CCommandKindInfo* info = GetCommandKindInfo(92);
	ASSERT_NE(info, nullptr);
	CCommandArguments line{};
	ASSERT_EQ(GetCommandArguments(*command, info->argumentSignature, line), 1);
	EXPECT_EQ(line.count, 6);

	CCommandArguments none{};
	// An unknown signature returns 0 and leaves the count at 0, so a caller that loops over the
	// values does nothing.
	EXPECT_EQ(GetCommandArguments(*command, 7, none), 0);
	EXPECT_EQ(none.count, 0);
	command->Release();
}
} // namespace
