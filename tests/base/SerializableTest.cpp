/*
 * Checks how the base object classes are created, counted, destroyed and stored. The tracked
 * classes append to one shared event list from their destructors, so a test clears the list, drops
 * references and then compares the exact order of events. The storage tests write into a memory
 * buffer, close the stream, compare the bytes and load them into a second object. A guard byte
 * after the stored fields shows that loading takes exactly as many bytes as saving wrote.
 */
#include "base/Serializable.h"

#include "MemoryBuffer.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/RefCounted.h"
#include "base/RefSerializable.h"
#include "base/SharedObject.h"
#include "base/StoredValues.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
std::vector<std::string> events;

class CTracked : public CSharedObject
{
public:
	~CTracked() override { events.push_back("destroyed"); }
	// Logs first, then calls the base, so that the attached bit is really cleared and the release
	// runs as it would for an untracked object.
	void ClearAttached() override
	{
		events.push_back("detached");
		CSharedObject::ClearAttached();
	}
};

class CCounted : public CRefCounted
{
public:
	~CCounted() override { events.push_back("counted destroyed"); }
};

class CPlanner : public CRefSerializable
{
public:
	~CPlanner() override { events.push_back("planner destroyed"); }
};

// Fields the constructor leaves alone start zero, because objects come from zeroed memory.
class CUninitialised : public CSerializable
{
public:
	// The constructor is written out with an empty body so that the language does not zero the
	// array itself; zeros found in it can only come from the allocation.
	CUninitialised() {}
	u32 loose[8];
};
} // namespace

TEST(Serializable, RootDefaults)
{
	CSerializable root;
	CBuffer buffer;
	CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
	EXPECT_EQ(root.GetTypeId(), 0u);
	EXPECT_EQ(root.Save(out), 1);
	// Loading from a stream opened for writing would set its status if the root read anything, so
	// the status check below covers both calls.
	EXPECT_EQ(root.Load(out), 1);
	EXPECT_EQ(out.status, 0); // the root touches no stream
	ASSERT_EQ(out.Close(), 1);
	EXPECT_EQ(buffer.size, 0u);
}

TEST(Serializable, ObjectsStartZeroed)
{
	for (int round = 0; round < 4; ++round)
	{
		CUninitialised* object = new CUninitialised;
		for (u32 word : object->loose)
		{
			EXPECT_EQ(word, 0u);
		}
		// Dirties the block before freeing it. If a later round gets the same memory back,
		// leftover 0xAB bytes would show that the allocation did not clear it.
		std::memset(object->loose, 0xAB, sizeof(object->loose));
		delete object;
	}
}

// The release rule: the last release calls ClearAttached only when the attached bit is set, then destroys.
TEST(SharedObject, ReleaseRule)
{
	struct Case
	{
		const char* name;
		bool attached;
		int extraReferences;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{"attached", true, 0, {"detached", "destroyed"}},
		{"not attached", false, 0, {"destroyed"}},
		{"attached, two holders", true, 1, {"detached", "destroyed"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		events.clear();
		CTracked* object = new CTracked;
		// A new object already counts its creator, so one Release without any AddRef destroys it.
		EXPECT_EQ(object->refCount, 1);
		EXPECT_EQ(object->flags, 0u);
		if (c.attached)
		{
			object->SetAttached();
		}
		for (int i = 0; i < c.extraReferences; ++i)
		{
			// The count goes 1, 2, 1; a release that is not the last must log nothing, even with
			// the attached bit set.
			object->AddRef();
			EXPECT_EQ(object->Release(), 1);
			EXPECT_TRUE(events.empty());
		}
		// The object is gone after this line, so only the event list may be looked at.
		EXPECT_EQ(object->Release(), 0);
		EXPECT_EQ(events, c.expected);
	}
}

TEST(SharedObject, SaveAndLoadKeepTheReferenceCount)
{
	CBuffer buffer;
	{
		CTracked object;
		object.flags = 0x101;
		object.refCount = 3;
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(object.Save(out), 1);
		out.WriteByte(0xEE);
		ASSERT_EQ(out.Close(), 1);
		// The object is on the stack and the 3 stood for no real holders; the count returns to its
		// starting value before the destructor runs.
		object.refCount = 1;
	}
	// Flags come first, then the count, each as four bytes with the lowest first: 0x101 gives 01
	// 01 00 00 and 3 gives 03 00 00 00.
	const u8 expected[] = {0x01, 0x01, 0, 0, 3, 0, 0, 0, 0xEE};
	ASSERT_EQ(buffer.size, sizeof(expected));
	EXPECT_EQ(std::memcmp(buffer.data, expected, sizeof(expected)), 0);

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CTracked* loaded = new CTracked;
	EXPECT_EQ(loaded->Load(in), 1);
	EXPECT_EQ(loaded->refCount, 3);
	EXPECT_EQ(loaded->flags, 0x101u);
	u8 guard = 0;
	in.ReadByte(guard);
	EXPECT_EQ(guard, 0xEE);
	// Load replaced the count with 3 although there is one holder. Without this reset the Release
	// below would leave 2 and the object would never be freed; with the flags at 0 it also skips
	// ClearAttached.
	loaded->flags = 0;
	loaded->refCount = 1;
	loaded->Release();
}

TEST(FlaggedSerializable, FlagsWordRoundTrip)
{
	CBuffer buffer;
	CFlaggedSerializable a;
	a.SetAttached();
	a.flags |= 0x80000000u;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(a.Save(out), 1);
		ASSERT_EQ(out.Close(), 1);
	}
	ASSERT_EQ(buffer.size, 4u);
	CFlaggedSerializable b;
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	EXPECT_EQ(b.Load(in), 1);
	EXPECT_EQ(b.flags, 0x80000001u);
	b.ClearAttached();
	// Only bit 0 is the attached bit. Clearing it leaves the top bit alone, and clearing it twice
	// changes nothing more.
	EXPECT_EQ(b.flags, 0x80000000u);
	b.ClearAttached();
	EXPECT_EQ(b.flags, 0x80000000u);
}

TEST(RefCounted, ReleaseAndHolders)
{
	events.clear();
	CCounted* object = new CCounted;
	EXPECT_EQ(object->refCount, 1);
	{
		CRefHolder<CCounted> holder(object); // takes over the creation reference
		// Copying a holder adds a reference, so the count is 2; both holders release at the end of
		// the block and the object is destroyed once.
		CRefHolder<CCounted> second = holder;
		EXPECT_EQ(object->refCount, 2);
		EXPECT_EQ(second.Get(), object);
	}
	EXPECT_EQ(events, std::vector<std::string>({"counted destroyed"}));

	// The holder's deleting destructor: releases the object, frees the holder only with bit 0.
	events.clear();
	auto* heapHolder = new CRefHolder<CCounted>(new CCounted);
	ReleaseCountedRef(heapHolder, 1);
	EXPECT_EQ(events, std::vector<std::string>({"counted destroyed"}));

	auto* emptyHolder = new CRefHolder<CCounted>();
	ReleaseCountedRef(emptyHolder, 1); // null: only the holder goes

	events.clear();
	CRefHolder<CCounted> inPlace(new CCounted);
	// This holder is on the stack, so bit 0 must be clear or the call would free memory that did
	// not come from the heap. The pointer is null afterwards, which keeps the holder's own
	// destructor from releasing the object again.
	ReleaseCountedRef(&inPlace, 0);
	EXPECT_EQ(inPlace.Get(), nullptr);
	EXPECT_EQ(events, std::vector<std::string>({"counted destroyed"}));

	events.clear();
	CPlanner* planner = new CPlanner;
	planner->AddRef();
	EXPECT_EQ(planner->Release(), 1);
	EXPECT_EQ(planner->Release(), 0);
	EXPECT_EQ(events, std::vector<std::string>({"planner destroyed"}));
}

TEST(StoredValues, RoundTripWithGuardByte)
{
	CShortTriple position = {-1, 2, 300};
	CByteTriple colour = {0x10, 0x20, 0x30};
	GUID guid = {0x04030201, 0x0605, 0x0807, {9, 10, 11, 12, 13, 14, 15, 16}};
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(WriteShortTriple(position, out), 1);
		EXPECT_EQ(WriteByteTriple(colour, out), 1);
		EXPECT_EQ(WriteGuid(guid, out), 1);
		out.WriteByte(0x77);
		ASSERT_EQ(out.Close(), 1);
	}
	// Multi-byte numbers are stored lowest byte first: -1 is FF FF, 300 (0x012C) is 2C 01, and the
	// GUID's first field 0x04030201 becomes 1 2 3 4. The GUID's last eight bytes keep their order.
	// In all 6 + 3 + 16 bytes, then the guard.
	const u8 expected[] = {0xFF, 0xFF, 2, 0, 0x2C, 0x01, 0x10, 0x20, 0x30, 1,  2,  3,  4,
						   5,    6,    7, 8, 9,    10,   11,   12,   13,   14, 15, 16, 0x77};
	ASSERT_EQ(buffer.size, sizeof(expected));
	EXPECT_EQ(std::memcmp(buffer.data, expected, sizeof(expected)), 0);

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CShortTriple p = {};
	CByteTriple c = {};
	GUID g = {};
	EXPECT_EQ(ReadShortTriple(p, in), 1);
	EXPECT_EQ(ReadByteTriple(c, in), 1);
	EXPECT_EQ(ReadGuid(g, in), 1);
	EXPECT_EQ(p.x, -1);
	EXPECT_EQ(p.z, 300);
	EXPECT_EQ(c.b, 0x30);
	EXPECT_TRUE(g == guid);
	u8 guard = 0;
	in.ReadByte(guard);
	EXPECT_EQ(guard, 0x77);

	// A short read answers 1 too; the stream's status tells, and the unread part stays as it was.
	CShortTriple keep = {7, 7, 7};
	EXPECT_EQ(ReadShortTriple(keep, in), 1);
	EXPECT_EQ(in.status, CStreamBase::eStatusEnd);
	EXPECT_EQ(keep.x, 7);
}
