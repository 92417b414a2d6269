/*
 * Exercises CDynArray and the array kinds built on it (plain, string, record and reference-counted
 * elements), together with the slot helpers and ParseNumberList. Several tests run tables of
 * cases, so a new edge case usually means a new row. Releases are observed through shared state:
 * element destructors append to releaseLog or lower CRecord::live, and a test that reads either
 * one resets it first. The save tests write through a CMemoryStream into a CBuffer and Close it
 * before the bytes are checked or loaded through a second stream.
 */
#include "base/DynArray.h"

#include "MemoryBuffer.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "base/NumberList.h"
#include "base/ObjectArray.h"
#include "base/RefArray.h"
#include "base/StringArray.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Counts live instances and logs releases, to show what each kind does with dropped elements.
std::vector<int> releaseLog;

// Element for CRefArray. The destructor logs the id, so releaseLog shows which objects lost their
// last reference and in what order.
class CCountedThing : public CRefCounted
{
public:
	explicit CCountedThing(int id) : id(id) {}
	~CCountedThing() override { releaseLog.push_back(id); }
	int id;
};

class CSharedThing : public CSharedObject
{
public:
	explicit CSharedThing(int id) : id(id) {}
	~CSharedThing() override { releaseLog.push_back(id); }
	int id;
};

// A record with its own constructor, destructor, Save and Load.
struct CRecord
{
	// Constructions, copies and moves included, minus destructions. Moving three records to a new
	// block adds three and takes three away, so a missing destructor call shows as a surplus.
	static int live;
	CCountedString name;
	i32 value = 7;
	CRecord() { ++live; }
	CRecord(const CRecord& other) : name(other.name), value(other.value) { ++live; }
	CRecord(CRecord&& other) noexcept : name(static_cast<CCountedString&&>(other.name)), value(other.value) { ++live; }
	CRecord& operator=(const CRecord&) = default;
	~CRecord() { --live; }
	int Save(CStream& stream)
	{
		WriteCountedString(stream, name);
		stream.Write(&value, 4);
		return value >= 0;
	}
	int Load(CStream& stream)
	{
		ReadCountedString(stream, name);
		stream.Read(&value, 4);
		return value >= 0;
	}
};
int CRecord::live = 0;

// A record without Save and Load: its array is not persistent.
struct CTransient
{
	CCountedString text;
	u32 a = 0;
};
} // namespace

TEST(DynArray, NewArrayIsEmpty)
{
	CDynArray<u32> a;
	EXPECT_EQ(a.items, nullptr);
	EXPECT_EQ(a.count, 0);
	EXPECT_EQ(a.capacity, 0);
	EXPECT_EQ(a.growBy, 0);
}

// Filled one at a time: 1, then +4 up to 41, then +count/8, capped at +1024.
TEST(DynArray, AutomaticGrowthSequence)
{
	CDynArray<u32> a;
	std::vector<i32> capacities;
	for (i32 i = 0; i < 20000; ++i)
	{
		i32 before = a.capacity;
		a.Add(static_cast<u32>(i));
		if (a.capacity != before)
		{
			capacities.push_back(a.capacity);
		}
	}
	std::vector<i32> expected = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46};
	ASSERT_GE(capacities.size(), expected.size());
	EXPECT_EQ(std::vector<i32>(capacities.begin(), capacities.begin() + 12), expected);
	// Every growth adds count / 8 clamped to 4 .. 1024.
	for (std::size_t i = 1; i < capacities.size(); ++i)
	{
		// The array grows only when full, so the old capacity equals the count: 37 / 8 = 4 gives
		// 41, and 41 / 8 = 5 gives 46.
		i32 step = capacities[i - 1] / 8;
		step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
		EXPECT_EQ(capacities[i], capacities[i - 1] + step) << "growth " << i;
	}
	EXPECT_EQ(capacities.back() - capacities[capacities.size() - 2], 1024);
	for (i32 i = 0; i < a.count; ++i)
	{
		ASSERT_EQ(a[i], static_cast<u32>(i));
	}
}

// Runs SetSize sequences and checks count, capacity, stored growBy and block after each step.
// Growth takes the larger of the requested count and the old capacity plus the step: from 10 with
// growBy 100, asking for 11 yields 110, while asking for 500 yields 500.
TEST(DynArray, SetSizeCases)
{
	struct Step
	{
		i32 newCount;
		// -1 keeps the stored growBy; 0 returns to automatic growth, as in 6 + 4 = 10 for the
		// request of 7.
		i32 growBy;
		// Matters only when the array becomes empty: 1 frees the block, 0 keeps it for reuse.
		int freeWhenEmpty;
		i32 count;
		i32 capacity;
		i32 storedGrowBy;
		bool block;
	};
	struct Case
	{
		const char* name;
		std::vector<Step> steps;
	};
	const Case cases[] = {
		{"first allocation exact, shrink keeps", {{10, -1, 1, 10, 10, 0, true}, {3, -1, 1, 3, 10, 0, true}}},
		{"empty keeps block", {{10, -1, 1, 10, 10, 0, true}, {0, -1, 0, 0, 10, 0, true}}},
		{"empty frees block", {{10, -1, 1, 10, 10, 0, true}, {0, -1, 1, 0, 0, 0, false}}},
		{"fixed step", {{10, 100, 1, 10, 10, 100, true}, {11, -1, 1, 11, 110, 100, true}}},
		{"fixed step, big resize", {{10, 100, 1, 10, 10, 100, true}, {500, -1, 1, 500, 500, 100, true}}},
		{"growth raised to the new count", {{8, -1, 1, 8, 8, 0, true}, {30, -1, 1, 30, 30, 0, true}}},
		{"regrow inside capacity",
		 {{10, -1, 1, 10, 10, 0, true}, {2, -1, 1, 2, 10, 0, true}, {9, -1, 1, 9, 10, 0, true}}},
		{"growBy replaced, then kept",
		 {{4, 2, 1, 4, 4, 2, true}, {5, -1, 1, 5, 6, 2, true}, {7, 0, 1, 7, 10, 0, true}}},
		{"negative count", {{5, -1, 1, 5, 5, 0, true}, {-3, -1, 1, 0, 0, 0, false}}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CDynArray<u32> a;
		for (const Step& step : c.steps)
		{
			for (i32 i = 0; i < a.count; ++i)
			{
				// Marks the live slots so that kept and new ones can be told apart. After
				// shrinking from 10 to 2, slots 2 to 8 may still hold old marks in the block, and
				// growing to 9 must show them as zero.
				a[i] = 0xDEADu;
			}
			i32 oldCount = a.count;
			a.SetSize(step.newCount, step.growBy, step.freeWhenEmpty);
			EXPECT_EQ(a.count, step.count);
			EXPECT_EQ(a.capacity, step.capacity);
			EXPECT_EQ(a.growBy, step.storedGrowBy);
			EXPECT_EQ(a.items != nullptr, step.block);
			for (i32 i = 0; i < a.count; ++i)
			{
				EXPECT_EQ(a[i], i < oldCount ? 0xDEADu : 0u) << "slot " << i;
			}
		}
	}
}

TEST(DynArray, ShrinkingNeverReallocates)
{
	CDynArray<u64> a;
	a.SetSize(100, -1, 1);
	u64* block = a.items;
	// Counts down to 0 with freeWhenEmpty 0, because with 1 the last step would free the block and
	// the address comparison would fail.
	for (i32 n = 99; n >= 0; --n)
	{
		a.SetSize(n, -1, 0);
		EXPECT_EQ(a.items, block);
	}
	a.SetSize(100, -1, 1); // regrows inside the capacity, zeroed
	EXPECT_EQ(a.items, block);
	EXPECT_EQ(a[50], 0u);
}

TEST(DynArray, AddFromItsOwnBlock)
{
	CStringArray a;
	a.Add(CCountedString("first"));
	for (int i = 0; i < 10; ++i)
	{
		a.Add(a[0]); // the source lies in the block the growth replaces
	}
	EXPECT_EQ(a.count, 11);
	EXPECT_STREQ(a[10].Text(), "first");
	// The ten copies and the original share one text block, so its count is 11; growth must move
	// references without adding or losing any.
	EXPECT_EQ(a[0].RefCount(), 11);
}

TEST(StringArray, NewSlotsAreNullAndShrinkReleasesExactlyTheDropped)
{
	CCountedString shared("shared");
	CStringArray a;
	a.SetSize(4, -1, 1);
	for (i32 i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(a[i].IsNull());
		a[i] = shared;
	}
	// Four slots plus the local variable hold the text. Shrinking to one slot gives back exactly
	// three references, and regrowing must show null slots, not the old pointers.
	EXPECT_EQ(shared.RefCount(), 5);
	a.SetSize(1, -1, 1);
	EXPECT_EQ(shared.RefCount(), 2);
	a.SetSize(3, -1, 1);
	EXPECT_TRUE(a[1].IsNull());
	EXPECT_EQ(shared.RefCount(), 2);
	a.SetSize(0, -1, 1);
	EXPECT_EQ(shared.RefCount(), 1);
}

TEST(StringArray, HelpersOnSlots)
{
	CCountedString x("x");
	CCountedString slots[3] = {CCountedString(nullptr), CCountedString("old"), CCountedString(nullptr)};
	const CCountedString source[3] = {x, CCountedString(nullptr), x};
	// The count of x rises from 3 (the variable and two sources) to 5; the null source must also
	// overwrite "old".
	AssignStringArray(slots, source, 3);
	EXPECT_EQ(slots[0].Block(), x.Block());
	EXPECT_TRUE(slots[1].IsNull());
	EXPECT_EQ(x.RefCount(), 5);
	ReleaseStringArray(slots, 3);
	EXPECT_EQ(x.RefCount(), 3);
	EXPECT_TRUE(slots[0].IsNull());

	void* words[3] = {&x, &x, &x};
	ClearWords(words, 2);
	EXPECT_EQ(words[0], nullptr);
	EXPECT_EQ(words[1], nullptr);
	EXPECT_EQ(words[2], &x);
}

// Splits at each separator, so n separators give n + 1 pieces, empty ones included: "," gives two
// empty strings. Null and empty text answer 0 and leave no pieces.
TEST(StringArray, Split)
{
	struct Case
	{
		const char* text;
		char separator;
		int answer;
		std::vector<const char*> pieces;
	};
	const Case cases[] = {
		{"a,,b", ',', 1, {"a", "", "b"}},
		{"a,b,", ',', 1, {"a", "b", ""}},
		{",", ',', 1, {"", ""}},
		{"x", ',', 1, {"x"}},
		{"x", 'x', 1, {"", ""}},
		{"one two  three", ' ', 1, {"one", "two", "", "three"}},
		{"", ',', 0, {}},
		{nullptr, ',', 0, {}},
		{"a,b", '\0', 1, {"a,b"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text ? c.text : "(null)");
		// Starts with two pieces, which Split must discard even when it answers 0.
		CStringArray a("left,over", ',');
		EXPECT_EQ(a.Split(c.text, c.separator), c.answer);
		ASSERT_EQ(a.count, static_cast<i32>(c.pieces.size()));
		if (c.pieces.empty())
		{
			EXPECT_EQ(a.items, nullptr);
		}
		for (i32 i = 0; i < a.count; ++i)
		{
			EXPECT_STREQ(a[i].Text(), c.pieces[i]);
			EXPECT_EQ(a[i].Capacity(), a[i].Length());
		}
	}

	CCountedString text("p;q");
	CStringArray fromString(text, ';');
	EXPECT_EQ(fromString.count, 2);
	EXPECT_EQ(text.RefCount(), 1); // the copy passed by value is released
}

TEST(StringArray, SortBothModes)
{
	const char* input[] = {"delta", "Alpha", "charlie", "bravo", "ALPHA", "echo",
						   "_x",    "Zulu",  "alpha",   "b",     "",      "Bravo"};
	{
		CStringArray a;
		for (const char* text : input)
		{
			a.Add(CCountedString(text));
		}
		// Mode 1 compares raw bytes: upper case comes before '_' (0x5F), which comes before lower
		// case, so "Zulu" precedes "_x" and "alpha".
		a.Sort(1);
		const char* expected[] = {"",      "ALPHA", "Alpha", "Bravo",   "Zulu",  "_x",
								  "alpha", "b",     "bravo", "charlie", "delta", "echo"};
		ASSERT_EQ(a.count, 12);
		for (i32 i = 0; i < a.count; ++i)
		{
			EXPECT_STREQ(a[i].Text(), expected[i]) << i;
		}
	}
	{
		CStringArray a;
		for (const char* text : input)
		{
			a.Add(CCountedString(text));
		}
		// Mode 0 ignores case. It has to fold to lower case, since against upper-case letters
		// (0x41 to 0x5A) '_' would come last.
		a.Sort(0);
		// Equal strings keep their input order; '_' (0x5F) sorts before the letters once they are folded.
		const char* expected[] = {"",      "_x",    "Alpha",   "ALPHA", "alpha", "b",
								  "bravo", "Bravo", "charlie", "delta", "echo",  "Zulu"};
		for (i32 i = 0; i < a.count; ++i)
		{
			EXPECT_STREQ(a[i].Text(), expected[i]) << i;
		}
	}
}

TEST(StringArray, SavedFormRoundTrip)
{
	CBuffer buffer;
	{
		CStringArray a;
		a.Split("one,,three", ',');
		a.growBy = 16;
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(a.Save(out), 1);
		// Marker after the array: it proves that Save adds nothing behind the last string and, on
		// reading, that Load consumes exactly its own bytes.
		out.WriteByte(0x5A);
		ASSERT_EQ(out.Close(), 1);
	}
	// Little-endian count and growBy, then for each string a 4-byte length and its characters
	// without a terminator; the empty string is four zero bytes.
	const u8 expected[] = {3, 0, 0, 0, 16, 0, 0, 0, 3,   0,   0,   0,   'o', 'n', 'e',
						   0, 0, 0, 0, 5,  0, 0, 0, 't', 'h', 'r', 'e', 'e', 0x5A};
	ASSERT_EQ(buffer.size, sizeof(expected));
	EXPECT_EQ(std::memcmp(buffer.data, expected, sizeof(expected)), 0);

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CStringArray b;
	b.Split("x,y,z,w", ',');
	EXPECT_EQ(b.Load(in), 1);
	ASSERT_EQ(b.count, 3);
	EXPECT_EQ(b.growBy, 16);
	EXPECT_STREQ(b[0].Text(), "one");
	EXPECT_STREQ(b[1].Text(), "");
	EXPECT_STREQ(b[2].Text(), "three");
	u8 guard = 0;
	in.ReadByte(guard);
	EXPECT_EQ(guard, 0x5A);
}

TEST(StringArray, LoadRefusesDamagedData)
{
	struct Case
	{
		const char* name;
		std::vector<u8> bytes;
		i32 status;
		i32 growBy;
	};
	// The last column tells how far Load came. 0 means the header was accepted and its growBy
	// stored before the string data failed; 9 means the array's own value survived, because the
	// header was refused, cut short or held -1.
	const Case cases[] = {
		{"growBy -1 keeps the array's own", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'k'}, 0, 9},
		{"count beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 0, 0, 0, 'k'}, 1, 0},
		{"string beyond the data", {1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'k'}, 2, 0},
		{"huge growBy", {1, 0, 0, 0, 0, 0, 0, 0x40, 1, 0, 0, 0, 'k'}, 2, 9},
		{"negative growBy", {1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'k'}, 2, 9},
		{"negative count", {0, 0, 0, 0x80, 0, 0, 0, 0}, 2, 9},
		{"truncated header", {1, 0, 0}, 1, 9},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CBuffer buffer;
		buffer.Set(c.bytes);
		CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
		CStringArray a;
		a.SetSize(2, 9, 1);
		int answer = a.Load(in);
		EXPECT_EQ(in.status, c.status);
		EXPECT_EQ(answer, c.status == 0 ? 1 : 0);
		EXPECT_EQ(a.growBy, c.growBy);
		if (c.status != 0)
		{
			// A failed load leaves no partial result: elements are dropped and the block is freed.
			EXPECT_EQ(a.count, 0);
			EXPECT_EQ(a.items, nullptr);
		}
		else
		{
			ASSERT_EQ(a.count, 1);
			EXPECT_STREQ(a[0].Text(), "k");
		}
	}
}

TEST(DynArray, PlainKindsAreNotSavedUnlessPersistent)
{
	CBuffer buffer;
	CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
	CDynArray<u32> values;
	values.Add(5);
	// Save succeeds but writes nothing for a kind that is not persistent; the expected bytes below
	// hold only the points array.
	EXPECT_EQ(values.Save(out), 1);
	struct CPoint
	{
		i16 x, y, z;
	};
	CDynArray<CPoint, CPersistentPlainKind<CPoint>> points;
	points.Add(CPoint{1, -2, 3});
	EXPECT_EQ(points.Save(out), 1);
	CDynArray<CTransient> transient;
	transient.SetSize(3);
	EXPECT_EQ(transient.Save(out), 1);
	ASSERT_EQ(out.Close(), 1);
	// Count 1, growBy 0, then x, y and z as 2-byte values: -2 is FE FF. That makes 14 bytes.
	const u8 expected[] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0xFE, 0xFF, 3, 0};
	ASSERT_EQ(buffer.size, sizeof(expected));
	EXPECT_EQ(std::memcmp(buffer.data, expected, sizeof(expected)), 0);

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CDynArray<CPoint, CPersistentPlainKind<CPoint>> back;
	EXPECT_EQ(back.Load(in), 1);
	ASSERT_EQ(back.count, 1);
	EXPECT_EQ(back[0].y, -2);
}

TEST(DynArray, RecordKindConstructsDestroysAndSaves)
{
	CRecord::live = 0;
	CBuffer buffer;
	{
		CDynArray<CRecord> a;
		a.SetSize(3, -1, 1);
		EXPECT_EQ(CRecord::live, 3);
		EXPECT_EQ(a[2].value, 7);
		EXPECT_STREQ(a[2].name.Text(), "");
		a[0].name = "zero";
		a[1].name = "one";
		a.SetSize(20, -1, 1); // moves the records to a new block
		EXPECT_EQ(CRecord::live, 20);
		EXPECT_STREQ(a[1].name.Text(), "one");
		a.SetSize(2, -1, 1);
		EXPECT_EQ(CRecord::live, 2);

		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		EXPECT_EQ(a.Save(out), 1);
		ASSERT_EQ(out.Close(), 1);

		// An element whose Save answers 0 sets status 2.
		u8* other = nullptr;
		u32 otherSize = 0;
		CMemoryStream bad(&other, &otherSize, CStreamBase::eModeWrite);
		a[1].value = -1;
		EXPECT_EQ(a.Save(bad), 0);
		EXPECT_EQ(bad.status, CStreamBase::eStatusBadData);
		bad.Close();
		// The stream allocated this block through the pointer it was given, and the caller has to
		// free it.
		FreeMemory(other);
	}
	EXPECT_EQ(CRecord::live, 0);

	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	CDynArray<CRecord> b;
	EXPECT_EQ(b.Load(in), 1);
	ASSERT_EQ(b.count, 2);
	EXPECT_STREQ(b[0].name.Text(), "zero");
	EXPECT_STREQ(b[1].name.Text(), "one");
	EXPECT_EQ(b[1].value, 7);
}

TEST(DynArray, ReferenceKindsReleaseDroppedSlots)
{
	releaseLog.clear();
	{
		CRefArray<CCountedThing> refs;
		refs.Add(new CCountedThing(1));
		refs.Add(new CCountedThing(2));
		refs.Add(new CCountedThing(3));
		CCountedThing* two = refs[1];
		// With this second reference, object 2 survives the shrink that destroys object 3.
		two->AddRef();
		refs.SetSize(1, -1, 1);
		EXPECT_EQ(releaseLog, std::vector<int>({3}));
		EXPECT_EQ(two->refCount, 1);
		EXPECT_EQ(refs.capacity, 5);
		refs.SetSize(2, -1, 1);
		EXPECT_EQ(refs[1], nullptr);
		// The answer is the remaining count; at 0 the object is destroyed and logged as 2, before
		// the array's end logs 1.
		EXPECT_EQ(two->Release(), 0);
	}
	EXPECT_EQ(releaseLog, std::vector<int>({3, 2, 1}));

	releaseLog.clear();
	{
		CObjectArray<CSharedThing> objects;
		objects.Add(new CSharedThing(10));
		objects.Add(new CSharedThing(11));
		objects[1]->AddRef();
		CSharedThing* kept = objects[1];
		objects.SetSize(0, -1, 1);
		EXPECT_EQ(releaseLog, std::vector<int>({10}));
		EXPECT_EQ(kept->refCount, 1);
		kept->Release();
		EXPECT_EQ(releaseLog, std::vector<int>({10, 11}));
	}

	releaseLog.clear();
	{
		CObjectPairArray<CSharedThing, CSharedThing> pairs;
		pairs.SetSize(2, -1, 1);
		EXPECT_EQ(pairs[1].first, nullptr);
		pairs[0].first = new CSharedThing(20);
		pairs[0].second = new CSharedThing(21);
		pairs[1].second = new CSharedThing(22);
	}
	// Pairs go in index order, the second member before the first; the null first of pair 1 logs
	// nothing.
	EXPECT_EQ(releaseLog, std::vector<int>({21, 20, 22}));
}

TEST(NumberList, Cases)
{
	struct Case
	{
		const char* text;
		i32 n;
		std::vector<i32> values;
		i32 stop;
	};
	// A blank field keeps its old value. A field that is not a plain number stops the parse at the
	// field's start, so "5,12a" stores 5 and stops at 2. After the last wanted value a following
	// comma is passed too: "1,2,3,4" with n 2 stops at 4. Prefixes select hexadecimal and octal
	// (017 is 15), and too large a number is clamped to 0x7FFFFFFF.
	const Case cases[] = {
		{"20,50,3:more", 3, {20, 50, 3}, 7},
		{"10, ,7", 3, {10, -1, 7}, 6},
		{"12a", 3, {-1, -1, -1}, 0},
		{"5,12a", 3, {5, -1, -1}, 2},
		{"0x1F, 017 ,\t9", 3, {31, 15, 9}, 13},
		{"1,2,3,4", 2, {1, 2, -1}, 4},
		{"1 , 2", 3, {1, 2, -1}, 5},
		{",,4", 3, {-1, -1, 4}, 3},
		{"-1", 3, {-1, -1, -1}, 0},
		{"7 8", 3, {7, -1, -1}, 2},
		{"08", 3, {-1, -1, -1}, 0},
		{"0x", 3, {-1, -1, -1}, 0},
		{"", 3, {-1, -1, -1}, 0},
		{"3", 0, {-1, -1, -1}, 0},
		{"4294967296", 1, {0x7FFFFFFF, -1, -1}, 10},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		// Untouched entries stay -1, which no accepted number here produces, since a minus sign is
		// refused.
		i32 values[3] = {-1, -1, -1};
		const char* stop = ParseNumberList(c.text, c.n, values);
		EXPECT_EQ(stop - c.text, c.stop);
		EXPECT_EQ(std::vector<i32>(values, values + 3), c.values);
	}
}
