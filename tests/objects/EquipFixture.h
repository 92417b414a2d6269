/** @file
 * The world of the equipment tests: the active-object test world, whose test model gets four part mounts (model slots
 * 4 to 7) and a sub-part mount, and helpers that define parts and mount them on a carrier.
 */
#pragma once

#include "objects/AttachedObject.h"
#include "world/ActiveFixture.h"

#include <utility>
#include <vector>

/** The test world with part mounts. */
class CEquipWorldTest : public CActiveWorldTest
{
protected:
	/** Table of the part definitions. */
	static constexpr u16 PartTable = 0x40;

	CModel* testModel = nullptr; ///< the model every test definition uses (held by the cache)

	void SetUp() override
	{
		CActiveWorldTest::SetUp();
		testModel = GetModel("TestModel");
		ReleaseModel(testModel);
		// Mount i of a carrier: 1/4 cell ahead of the origin, 64 + 16 i to the right, height 32 (full circle).
		for (i32 i = 0; i < 4; ++i)
		{
			testModel->Slots[4 + i] = CModelSlot{static_cast<i16>(64 + 16 * i), -64, 32, 0, 128};
		}
	}

	/** Sets mount @p slot of the test model: rest direction @p rest and half range @p half. */
	void SetMountArc(i32 slot, i8 rest, u8 half)
	{
		testModel->Slots[4 + slot].Direction = static_cast<u8>(rest);
		testModel->Slots[4 + slot].Angle = half;
	}

	/**
	 * Adds a part definition of class @p classId with the values @p words (index, value) on top of zeros and of -1
	 * for the world object's references; answers its record id.
	 */
	i32 DefinePart(const char* name, u32 classId, const std::vector<std::pair<i32, i32>>& words, i32 count = 44)
	{
		std::vector<i32> values(static_cast<size_t>(count), 0);
		values[0] = static_cast<i32>(classId);
		for (i32 reference : {7, 9, 11, 13})
		{
			values[static_cast<size_t>(reference)] = -1;
		}
		for (const auto& [index, value] : words)
		{
			values[static_cast<size_t>(index)] = value;
		}
		return ParameterDatabase.AddRecord(PartTable, name, values.data(), count, "TestModel");
	}

	/** Creates the part of @p definition, mounts it in slot @p slot of @p carrier and sets it up; the carrier holds it.
	 */
	template <class T = CAttachedObject>
	T* Mount(CActive* carrier, i32 definition, i32 slot)
	{
		CWorldObject* created = CWorldObject::CreateObjectForDefinition(definition);
		T* part = dynamic_cast<T*>(created);
		EXPECT_NE(part, nullptr);
		if (!part)
		{
			if (created)
			{
				created->Release();
			}
			return nullptr;
		}
		EXPECT_EQ(carrier->AttachPart(part, slot, 0), 1);
		part->Setup(2 * slot);
		part->Release();
		return part;
	}

	/** Creates the part of @p definition as the sub-part of @p part and sets it up; @p part holds it. */
	template <class T = CAttachedObject>
	T* MountSub(CAttachedObject* part, i32 definition)
	{
		CWorldObject* created = CWorldObject::CreateObjectForDefinition(definition);
		T* sub = dynamic_cast<T*>(created);
		EXPECT_NE(sub, nullptr);
		if (!sub)
		{
			if (created)
			{
				created->Release();
			}
			return nullptr;
		}
		EXPECT_EQ(part->AttachPart(sub, 0, 0), 1);
		sub->Setup(-1);
		sub->Release();
		return sub;
	}
};
