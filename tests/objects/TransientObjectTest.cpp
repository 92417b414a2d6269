/*
 * Checks objects that live for a set number of updates: how the count runs down to removal, how
 * progress is scaled, and how both counters survive a save. The fixture puts a fresh object on the
 * grid, then a test sets its lifetime and calls Update by hand, one call per tick. The object is
 * taken off the map before its creation reference is given back.
 */
#include "objects/TransientObject.h"

#include "MissileFixture.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"

namespace
{
class CTransientObjectTest : public CMissileWorldTest
{
protected:
	/** A transient object placed in the middle of cell (20, 20); the test holds the creation reference. */
	CTransientObject* MakeTransient()
	{
		i32 values[36] = {};
		values[0] = 0x401;
		values[7] = values[9] = values[11] = values[13] = -1;
		const i32 id = ParameterDatabase.AddRecord(0x52, "Spark", values, 36, "TestModel");
		CTransientObject* object = dynamic_cast<CTransientObject*>(CWorldObject::CreateObjectForDefinition(id));
		EXPECT_NE(object, nullptr);
		// A failed cast is reported above but does not stop the helper, so callers must check for
		// null themselves.
		if (object)
		{
			(void)object->SetPosition(Above(20, 20, 0), 0, 0, 0, 1);
		}
		return object;
	}
};
} // namespace

TEST_F(CTransientObjectTest, LifetimeCountsDownToRemoval)
{
	// {lifetime, the update that removes it (0: none within 10)}
	const struct
	{
		i32 lifetime;
		i32 removedAt;
	} cases[] = {{1, 1}, {3, 3}, {0, 0}, {-4, 0}};
	// With 1 the first update already removes the object; with 0 and -4 no countdown runs and ten
	// updates leave it on the grid.
	for (const auto& c : cases)
	{
		CTransientObject* object = MakeTransient();
		ASSERT_NE(object, nullptr);
		EXPECT_EQ(object->SetLifetime(c.lifetime), 1);
		i32 removedAt = 0;
		for (i32 tick = 1; tick <= 10 && removedAt == 0; ++tick)
		{
			const i32 answer = object->Update(0);
			// Leaving the grid is the sign of expiry, and Update must answer 0 in that same call.
			const bool gone = !(object->flags & CWorldObject::eFlagOnGrid);
			EXPECT_EQ(answer, gone ? 0 : 1) << "lifetime " << c.lifetime << ", tick " << tick;
			removedAt = gone ? tick : 0;
		}
		EXPECT_EQ(removedAt, c.removedAt) << "lifetime " << c.lifetime;
		object->RemoveFromMap(0);
		object->Release();
	}
}

TEST_F(CTransientObjectTest, ProgressNeverDividesByZero)
{
	CTransientObject* object = MakeTransient();
	ASSERT_NE(object, nullptr);
	// Drawn before it was given a lifetime, and with a lifetime of 0 or less: no progress, no division by 0.
	EXPECT_EQ(object->GetLifetimeProgress(256), 0);
	(void)object->SetLifetime(0);
	(void)object->Update(0);
	EXPECT_EQ(object->GetLifetimeProgress(256), 0);
	(void)object->SetLifetime(-3);
	EXPECT_EQ(object->GetLifetimeProgress(256), 0);
	(void)object->SetLifetime(8);
	EXPECT_EQ(object->GetLifetimeProgress(256), 0);
	(void)object->Update(0);
	(void)object->Update(0);
	// Two of the 8 updates have passed: 2 x 256 / 8 = 64.
	EXPECT_EQ(object->GetLifetimeProgress(256), 64);
	object->RemoveFromMap(0);
	object->Release();
}

TEST_F(CTransientObjectTest, RecordKeepsBothLifetimeWords)
{
	CTransientObject* object = MakeTransient();
	ASSERT_NE(object, nullptr);
	(void)object->SetLifetime(9);
	(void)object->Update(0);
	CBuffer bytes;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeWrite));
		archive.WriteObjectRef(object);
		ASSERT_EQ(archive.Close(), 1);
	}
	CTransientObject* loaded = nullptr;
	{
		CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
		archive.ReadObjectRef(loaded);
		EXPECT_EQ(archive.Close(), 1);
	}
	ASSERT_NE(loaded, nullptr);
	// One update made the two words differ, 8 left of 9, so a swapped pair would show.
	EXPECT_EQ(loaded->lifetimeRemaining, 8);
	EXPECT_EQ(loaded->lifetimeTotal, 9);
	loaded->Release();

	// Cut inside the lifetime words: refused.
	bytes.size -= 2;
	CTransientObject* cut = nullptr;
	CObjectArchive archive(new CMemoryStream(&bytes.data, &bytes.size, CStreamBase::eModeRead));
	archive.ReadObjectRef(cut);
	EXPECT_EQ(archive.Close(), 0);
	// A refused read may still have produced an object, whose reference must then be given back.
	if (cut)
	{
		cut->Release();
	}
	object->RemoveFromMap(0);
	object->Release();
}
