/*
 * Checks a string class whose copies share one counted block, along with the functions that build,
 * cut, format, hash and stream such strings. Sharing is observed through Block() and RefCount(),
 * and the allocation rules through Capacity(), so many tests pin exact capacities and not only the
 * text. Three states recur: a null variable, the shared empty string and a private block. A change
 * to a shared block must first give the changing string its own. The translation callback is
 * global, so the test that sets it clears it again.
 */
#include "base/CountedString.h"

#include "MemoryBuffer.h"
#include "base/Guid.h"
#include "base/Memory.h"
#include "base/MemoryStream.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// A private string with a chosen capacity and text, made the way the program makes one.
CCountedString MakeString(i32 capacity, const char* text)
{
	// Starts from null, so ReserveString supplies the first block. The capacity must be at least
	// the length of the text, as the copy below does not check it. The copy brings no terminating
	// zero, and the length is set last because ReserveString leaves it at 0.
	CCountedString s(nullptr);
	ReserveString(s, capacity);
	std::memcpy(s.Data(), text, std::strlen(text));
	s.SetLength(static_cast<i32>(std::strlen(text)));
	return s;
}

} // namespace

TEST(CountedString, DefaultHoldsTheSharedEmptyStringAndCopiesShareBlocks)
{
	CCountedString a;
	CCountedString b;
	EXPECT_EQ(a.Block(), b.Block());
	EXPECT_STREQ(a.Text(), "");
	EXPECT_EQ(a.Capacity(), 0);

	CCountedString text("hello");
	EXPECT_EQ(text.RefCount(), 1);
	CCountedString copy = text;
	EXPECT_EQ(copy.Block(), text.Block());
	EXPECT_EQ(text.RefCount(), 2);
	// Giving up the shared block lowers its count from 2 to 1, so the text string is its only
	// holder again.
	copy = a;
	EXPECT_EQ(text.RefCount(), 1);
	const CCountedString& same = text;
	// With a single holder, releasing the old block before taking the new one would free the very
	// text being assigned.
	text = same; // self-assignment keeps the block alive
	EXPECT_STREQ(text.Text(), "hello");
}

TEST(CountedString, NullVariableReadsAsEmptyAndWritesGetABlock)
{
	CCountedString s(nullptr);
	EXPECT_TRUE(s.IsNull());
	EXPECT_STREQ(s.Text(), "");
	EXPECT_EQ(s.Length(), 0);
	// A null variable counts as length 0, so the new block holds 0 + 2 characters.
	s += "ab";
	EXPECT_STREQ(s.Text(), "ab");
	EXPECT_EQ(s.Capacity(), 2);

	CCountedString t(nullptr);
	// Trimming has nothing to remove here but still leaves the variable with a private block
	// instead of null.
	TrimLeft(t);
	EXPECT_FALSE(t.IsNull());
	EXPECT_EQ(t.RefCount(), 1);
}

// Copy before write: every in-place change of a shared string leaves the other holders' text alone.
TEST(CountedString, InPlaceChangesCopyBeforeWrite)
{
	struct Case
	{
		const char* name;
		const char* text;
		// A plain function pointer is enough, because the lambdas below capture nothing.
		void (*change)(CCountedString&);
		const char* expected;
	};
	const Case cases[] = {
		{"TrimRight", "  ab  ", [](CCountedString& s) { TrimRight(s); }, "  ab"},
		{"TrimLeft", "  ab  ", [](CCountedString& s) { TrimLeft(s); }, "ab  "},
		{"TrimRight untouched", "ab", [](CCountedString& s) { TrimRight(s); }, "ab"},
		{"SetAt", "abc", [](CCountedString& s) { s.SetAt(1, 'X'); }, "aXc"},
		{"CutLeadingSpan", "key value",
		 [](CCountedString& s)
		 {
			 CCountedString out;
			 CutLeadingSpan(s, out, " ");
		 },
		 " value"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCountedString original(c.text);
		// Makes the block shared, so each change has to separate the two. The "untouched" case
		// shows that TrimRight takes a private block even when no character goes away.
		CCountedString copy = original;
		c.change(copy);
		EXPECT_STREQ(original.Text(), c.text);
		EXPECT_STREQ(copy.Text(), c.expected);
		EXPECT_NE(copy.Block(), original.Block());
		EXPECT_EQ(original.RefCount(), 1);
		EXPECT_EQ(copy.RefCount(), 1);
	}
}

TEST(CountedString, WhiteSpaceIsTheCLocaleSet)
{
	// The space ends the hex escape, since it is no hex digit. Trimming from the right removes the
	// tab and the space and stops at 0xA0.
	CCountedString s("\t\n\v\f\r x\xA0 \t");
	TrimLeft(s);
	TrimRight(s);
	// 0xA0 is no white space in the C locale, even as a negative char.
	EXPECT_STREQ(s.Text(), "x\xA0");
}

// The assignment capacity rule: a shared or too small block is replaced by one of new length + old length.
TEST(CountedString, AssignmentCapacityRule)
{
	struct Case
	{
		const char* name;
		i32 capacity;
		const char* old;
		bool shared;
		const char* text;
		i32 expectedCapacity;
		bool sameBlock;
	};
	// The new text has 10 characters and the old one 3, so a replaced block gets 10 + 3 = 13. The
	// shared case has room for 20 and is still replaced, because writing in place would change the
	// holder's text. A capacity of exactly 10 is enough to keep the block.
	const Case cases[] = {
		{"too small", 4, "abc", false, "0123456789", 13, false},
		{"fits", 20, "abc", false, "0123456789", 20, true},
		{"shared", 20, "abc", true, "0123456789", 13, false},
		{"exact fit", 10, "abc", false, "0123456789", 10, true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CCountedString s = MakeString(c.capacity, c.old);
		// Used only to compare addresses. When the block is replaced, its last holder may be gone,
		// so it must not be read through this pointer.
		CStringBlock* before = s.Block();
		CCountedString holder;
		if (c.shared)
		{
			// The second holder raises the count to 2, which is what makes the assignment below
			// treat the block as shared.
			holder = s;
		}
		s = c.text;
		EXPECT_STREQ(s.Text(), c.text);
		EXPECT_EQ(s.Length(), 10);
		EXPECT_EQ(s.Capacity(), c.expectedCapacity);
		EXPECT_EQ(s.Block() == before, c.sameBlock);
		if (c.shared)
		{
			EXPECT_STREQ(holder.Text(), c.old);
		}
	}

	CCountedString fromNull(nullptr);
	fromNull = "four";
	// A null variable has an old length of 0, hence 4 + 0.
	EXPECT_EQ(fromNull.Capacity(), 4);
	CCountedString empty;
	empty = "four"; // the shared empty string is shared: new block of 4 + 0
	EXPECT_EQ(empty.Capacity(), 4);
}

TEST(CountedString, AppendsLeaveCapacityEqualToLengthAndSparesTheSharedEmptyString)
{
	CCountedString s = MakeString(50, "abc");
	// The append does not use the spare room of 50: the result gets a capacity equal to its
	// length, 3 + 2 = 5.
	s += "de";
	EXPECT_STREQ(s.Text(), "abcde");
	EXPECT_EQ(s.Capacity(), 5);
	s += 'f';
	EXPECT_EQ(s.Capacity(), 6);
	// Source and target are the same block, so its 6 characters must be copied twice before it is
	// released.
	s += s; // appending a string to itself
	EXPECT_STREQ(s.Text(), "abcdefabcdef");
	EXPECT_EQ(s.Capacity(), 12);

	CCountedString empty;
	// Kept to show that the append went to a new block. Writing into this one would change the
	// text of every string that holds the empty block.
	CStringBlock* shared = empty.Block();
	empty += "x";
	EXPECT_NE(empty.Block(), shared);
	EXPECT_STREQ(empty.Text(), "x");
	CCountedString other;
	EXPECT_EQ(other.Block(), shared);
	EXPECT_STREQ(other.Text(), "");
	EXPECT_EQ(shared->length, 0);
	EXPECT_EQ(shared->capacity, 0);
}

TEST(CountedString, BlockManagement)
{
	CCountedString s("abcdef");
	CCountedString keep = s;
	// Keeps the first 3 characters in a private block, which leaves keep as the only holder of the
	// old one.
	MakeStringUnique(s, 3);
	EXPECT_STREQ(s.Text(), "abc");
	EXPECT_EQ(s.Capacity(), 3);
	EXPECT_STREQ(keep.Text(), "abcdef");
	EXPECT_EQ(keep.RefCount(), 1);

	// Reserving drops the text: the length falls to 0 and only the capacity is set.
	ReserveString(s, 8);
	EXPECT_EQ(s.Length(), 0);
	EXPECT_EQ(s.Capacity(), 8);

	ReleaseString(s);
	EXPECT_TRUE(s.IsNull());

	// Sets the length to 4 at once and leaves the characters to the caller. The copy below writes
	// no terminating zero, so the block must already have one behind its 4 characters.
	AllocString(s, 4);
	EXPECT_EQ(s.Length(), 4);
	EXPECT_EQ(s.Capacity(), 4);
	EXPECT_EQ(s.RefCount(), 1);
	std::memcpy(s.Data(), "wxyz", 4);
	EXPECT_STREQ(s.Text(), "wxyz");
}

TEST(CountedString, NewStringsHaveCapacityEqualToLength)
{
	CCountedString hello("hello");
	CCountedString world("world");
	struct Case
	{
		const char* name;
		CCountedString result;
		const char* expected;
	};
	// SubString takes a start and a count, and values out of range are clamped. A start of -3
	// becomes 0 without shortening the count, so a count of 2 still gives "he". A start at or
	// behind the end gives an empty string.
	const Case cases[] = {
		{"ConcatStrings", ConcatStrings(hello, world), "helloworld"},
		{"ConcatStringText", ConcatStringText(hello, "!"), "hello!"},
		{"ConcatTextString", ConcatTextString(">", world), ">world"},
		{"operator+", hello + " " + world, "hello world"},
		{"SubString", SubString(hello, 1, 3), "ell"},
		{"SubString cut", SubString(hello, 3, 10), "lo"},
		{"SubString start beyond", SubString(hello, 5, 2), ""},
		{"SubString negative", SubString(hello, -3, -2), ""},
		{"SubString negative start", SubString(hello, -3, 2), "he"},
		{"SubStringFrom", SubStringFrom(hello, 2), "llo"},
		{"SubStringFrom negative", SubStringFrom(hello, -4), "hello"},
		{"SubStringFrom beyond", SubStringFrom(hello, 9), ""},
		{"LeftString", LeftString(hello, 2), "he"},
		{"LeftString large", LeftString(hello, 99), "hello"},
		{"LeftString negative", LeftString(hello, -1), ""},
		{"RightString", RightString(hello, 2), "lo"},
		{"RightString large", RightString(hello, 99), "hello"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(c.result.Text(), c.expected);
		EXPECT_EQ(c.result.Length(), static_cast<i32>(std::strlen(c.expected)));
		EXPECT_EQ(c.result.Capacity(), c.result.Length());
		// Holds for results that equal the whole source as well: LeftString(hello, 99) is a copy
		// and not a second holder, which the check of hello's count below confirms.
		EXPECT_EQ(c.result.RefCount(), 1);
	}
	EXPECT_STREQ(hello.Text(), "hello");
	EXPECT_EQ(hello.RefCount(), 1);
}

TEST(CountedString, CutLeadingSpan)
{
	CCountedString line("  LOGIN name pass");
	TrimLeft(line);
	CCountedString word;
	// The word ends before the first character of the given set, and that character stays at the
	// front of the line. A caller reading word after word has to trim the line before the next
	// cut.
	CutLeadingSpan(line, word, " \t");
	EXPECT_STREQ(word.Text(), "LOGIN");
	EXPECT_EQ(word.Capacity(), 5);
	EXPECT_STREQ(line.Text(), " name pass");

	CCountedString all("nothing");
	// With no separator in the text, the whole of it becomes the word and the line is left empty.
	CutLeadingSpan(all, word, ",");
	EXPECT_STREQ(word.Text(), "nothing");
	EXPECT_STREQ(all.Text(), "");
}

TEST(CountedString, FindCharStartsAfterStart)
{
	CCountedString s("a.b.c");
	struct Case
	{
		char ch;
		i32 start;
		i32 first;
		i32 last;
	};
	// The search begins at start + 1, so -1 covers the whole string and 0 already misses the 'a'
	// at index 0. The dots stand at 1 and 3: after 1 only the one at 3 is left, for both
	// directions. A start below -1 acts like -1.
	const Case cases[] = {
		{'a', -1, 0, 0},  {'a', 0, -1, -1},  {'.', -1, 1, 3},  {'.', 1, 3, 3},
		{'.', 3, -1, -1}, {'z', -1, -1, -1}, {'c', 4, -1, -1}, {'.', -7, 1, 3},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.ch << " from " << c.start);
		EXPECT_EQ(FindChar(s, c.ch, c.start), c.first);
		EXPECT_EQ(FindLastChar(s, c.ch, c.start), c.last);
	}
}

TEST(CountedString, FormatStringMeasuresThenFormats)
{
	CCountedString s;
	FormatString(s, "%d-%s", 42, "abc");
	EXPECT_STREQ(s.Text(), "42-abc");
	// The capacity is the estimate made before formatting, 36 here, and not the 6 characters of
	// the result.
	EXPECT_EQ(s.Capacity(), 1 + 32 + 3); // '-', a number's 32, the text's 3

	FormatString(s, "100%%");
	EXPECT_STREQ(s.Text(), "100%");
	// "%%" counts as the one character it prints, so "100%%" needs 4.
	EXPECT_EQ(s.Capacity(), 4);

	// A volatile null, so that the compiler's format check lets it through.
	const char* volatile none = nullptr;
	FormatString(s, "[%s]", none);
	// The brackets count 2 and a null text counts 6.
	EXPECT_EQ(s.Capacity(), 2 + 6);

	FormatString(s, "%.2f|%c", 1.5, 'x');
	EXPECT_STREQ(s.Text(), "1.50|x");
	// 128 for the floating-point number, 1 for the bar and 2 for the character.
	EXPECT_EQ(s.Capacity(), 128 + 1 + 2);

	// The star takes its width from the arguments, so 5 belongs to it and 7 is the number printed.
	// The estimate has to step over that extra argument too, or the later ones would be read from
	// the wrong place.
	FormatString(s, "%*d|%-8s|%.2s|%#x", 5, 7, "ab", "abcdef", 255);
	EXPECT_STREQ(s.Text(), "    7|ab      |ab|0xff");

	FormatString(s, "%ld %lld %zu %p", 1L, 2LL, static_cast<std::size_t>(3), static_cast<void*>(nullptr));
	// Only the first six characters are compared, because the text printed for a pointer depends
	// on the C library.
	EXPECT_EQ(std::string(s.Text()).substr(0, 6), "1 2 3 ");

	FormatString(s, "%ls|%lc", L"wide", L'w');
	EXPECT_STREQ(s.Text(), "wide|w");

	// A conversion that outgrows its estimate still gives the whole text.
	FormatString(s, "%f", 1e200);
	EXPECT_EQ(s.Length(), static_cast<i32>(std::strlen(s.Text())));
	EXPECT_GT(s.Length(), 128);
	EXPECT_EQ(std::string(s.Text()).substr(s.Length() - 7), ".000000");

	// An argument may be the string's own text.
	s = "self";
	// Both arguments point into the block that is being replaced, so it must stay alive until the
	// new text is complete.
	FormatString(s, "%s+%s", s.Text(), s.Text());
	EXPECT_STREQ(s.Text(), "self+self");
}

namespace
{
// Stands in for a translation table with a single entry. For another key it hands back the key
// itself and answers 0.
int UpperCaseTranslation(CCountedString& out, const char* key)
{
	if (std::strcmp(key, "greeting") == 0)
	{
		out = "Hello <%0>, from <%1>";
		return 1;
	}
	out = key;
	return 0;
}

i32 Translate(CCountedString& out, const char* key)
{
	// The null pointer ends the argument list, so index 0 is "15", index 1 is "two" and index 2 is
	// already beyond the end.
	return FormatTranslatedText(out, key, "15", "two", static_cast<const char*>(nullptr));
}
} // namespace

TEST(CountedString, FormatTranslatedTextFillsPlaceholders)
{
	struct Case
	{
		const char* text;
		const char* expected;
	};
	// No callback is set yet, so each text serves as its own translation. An index beyond the
	// arguments gives "<null>", even one too large for an integer. Leading zeros are allowed: 007
	// is 7 and has no argument, 00 is 0. Incomplete placeholders are copied unchanged, and in
	// "<<%0>" the second '<' does not start a new one.
	const Case cases[] = {
		{"<%0> units", "15 units"},
		{"a <%1> b <%0> <%1>", "a two b 15 two"},
		{"<%2>", "<null>"},
		{"<%99999999999999999999>", "<null>"},
		{"<%007>|<%00>", "<null>|15"},
		{"x <5 y", "x <5 y"},
		{"<%a>", "<%a>"},
		{"<%12x", "<%12x"},
		{"<%>", "<%>"},
		{"<<%0>", "<<%0>"},
		{"a < b", "a < b"},
		{"end <%1", "end <%1"},
		{"end <", "end <"},
		{"", ""},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		CCountedString out("old");
		Translate(out, c.text);
		EXPECT_STREQ(out.Text(), c.expected);
	}

	CCountedString out;
	FormatTranslatedText(out, "key <%0>", static_cast<const char*>(nullptr));
	EXPECT_STREQ(out.Text(), "key <null>");

	SetTranslationCallback(UpperCaseTranslation);
	FormatTranslatedText(out, "greeting", "Ann", "Bo", static_cast<const char*>(nullptr));
	EXPECT_STREQ(out.Text(), "Hello Ann, from Bo");
	// Capacity: translated length + 1 + the lengths of the arguments.
	EXPECT_EQ(out.Capacity(), 21 + 1 + 5);
	// The callback outlives the test, so it is reset here; the same key then comes back
	// untranslated.
	SetTranslationCallback(nullptr);
	FormatTranslatedText(out, "greeting", static_cast<const char*>(nullptr));
	EXPECT_STREQ(out.Text(), "greeting");
}

TEST(CountedString, EqualsNoCaseAndHashes)
{
	CCountedString name("Data\\Units\\TANK.wd");
	EXPECT_EQ(EqualsNoCase(name, "data\\units\\tank.WD"), 1);
	// One character shorter and, below, one longer: a match of the common part alone is not
	// equality.
	EXPECT_EQ(EqualsNoCase(name, "data\\units\\tank.w"), 0);
	EXPECT_EQ(EqualsNoCase(name, "data\\units\\tank.wdx"), 0);
	EXPECT_EQ(HashString("Data\\Units\\TANK.wd"), HashString("data\\units\\tank.WD"));

	struct Case
	{
		const char* text;
		u32 hash;
	};
	// Each step multiplies the hash by 33 and adds the lower-case character: "ab" gives 97 * 33 +
	// 98 = 3299. With 0xE9 as -23, "a\xE9" gives 3201 - 23 = 3178. Reading the byte as 233 would
	// give another hash.
	const Case cases[] = {
		{"", 0},
		{"a", 97},
		{"A", 97},
		{"ab", 97 * 33 + 98},
		// A byte above 0x7F counts as a negative char: 0xE9 is -23.
		{"\xE9", static_cast<u32>(-23)},
		{"a\xE9", 97u * 33u + static_cast<u32>(-23)},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(HashString(c.text), c.hash);
	}
	// Only ASCII letters fold.
	EXPECT_NE(HashString("\xC4"), HashString("\xE4"));
	EXPECT_EQ(EqualsNoCase(CCountedString("\xC4"), "\xE4"), 0);

	GUID guid = {};
	EXPECT_EQ(HashGuid(guid), 0u);
	// The last of the 16 bytes is added without a further multiplication, so it appears unchanged
	// in the hash.
	guid.Data4[7] = 5;
	EXPECT_EQ(HashGuid(guid), 5u);
	guid.Data1 = 1; // byte 0 in memory: 1 * 33^15 mod 2^32
	u32 expected = 5;
	u32 power = 1;
	// Byte 0 is followed by 15 more steps, each multiplying by 33. The unsigned product wraps
	// modulo 2^32, just as the hash does.
	for (int i = 0; i < 15; ++i)
	{
		power *= 33;
	}
	expected += power;
	EXPECT_EQ(HashGuid(guid), expected);
}

TEST(CountedString, StreamRoundTripWithGuardByte)
{
	const char* texts[] = {"", "a", "abc", "with\ttab and spaces", "\xFF\x01 bytes"};
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite);
		for (const char* text : texts)
		{
			WriteCountedString(out, CCountedString(text));
		}
		// A marker behind the last string. Reading it back intact shows that the reader took
		// exactly the bytes the writer made, neither more nor fewer.
		out.WriteByte(0xA5);
		// The stream is closed before the buffer is read, so that all written data has reached it.
		ASSERT_EQ(out.Close(), 1);
	}
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	for (const char* text : texts)
	{
		CCountedString s;
		ReadCountedString(in, s);
		EXPECT_STREQ(s.Text(), text);
		EXPECT_EQ(s.Capacity(), s.Length());
		EXPECT_EQ(s.RefCount(), 1);
	}
	u8 guard = 0;
	in.ReadByte(guard);
	EXPECT_EQ(guard, 0xA5);
	EXPECT_EQ(in.status, 0);
}

TEST(CountedString, ReadCountedStringCases)
{
	struct Case
	{
		const char* name;
		std::vector<u8> bytes;
		const char* expected;
		i32 length;
		i32 status;
	};
	// The bytes are a length of four bytes, lowest first, and then the characters without a
	// terminating zero. A missing or incomplete length gives status 1, a length beyond the
	// remaining data status 2. The 2 GiB case would be negative as a signed number, so a signed
	// comparison could let it pass.
	const Case cases[] = {
		{"three letters", {3, 0, 0, 0, 'a', 'b', 'c'}, "abc", 3, 0},
		{"empty", {0, 0, 0, 0}, "", 0, 0},
		{"no length", {}, "", 0, 1},
		{"short length", {3, 0}, "", 0, 1},
		// A damaged length larger than the data is refused before anything is allocated.
		{"one too long", {4, 0, 0, 0, 'a', 'b', 'c'}, "", 0, 2},
		{"4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "", 0, 2},
		{"2 GiB", {0x00, 0x00, 0x00, 0x80, 'a'}, "", 0, 2},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CBuffer buffer;
		buffer.Set(c.bytes);
		CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
		CCountedString s("previous");
		// Makes the block shared before reading, so the last check of the loop shows that the old
		// text was not overwritten in place.
		CCountedString other = s;
		ReadCountedString(in, s);
		EXPECT_STREQ(s.Text(), c.expected);
		EXPECT_EQ(s.Length(), c.length);
		EXPECT_EQ(s.Capacity(), c.length);
		EXPECT_EQ(s.RefCount(), 1); // a private block, also when refused
		EXPECT_EQ(in.status, c.status);
		EXPECT_STREQ(other.Text(), "previous");
	}
}

TEST(CountedString, ReadOnAFailedStreamGivesAnEmptyPrivateString)
{
	CBuffer buffer;
	buffer.Set({3, 0, 0, 0, 'a', 'b', 'c'});
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead);
	// The failure is set before the read although the data is valid: nothing may be taken from the
	// stream, and the status must stay the one that came first.
	in.status = CStreamBase::eStatusDeviceError;
	CCountedString s("x");
	ReadCountedString(in, s);
	EXPECT_STREQ(s.Text(), "");
	EXPECT_EQ(s.RefCount(), 1);
	EXPECT_EQ(in.status, CStreamBase::eStatusDeviceError);
}

// A compressed stream cannot tell how much data follows: a large stated length is read piece by piece, and a length
// larger than the data leaves an empty string and the stream's end status, without a block of the stated size.
TEST(CountedString, LargeTextsOverACompressedStream)
{
	std::string big(300000, 'q');
	// One different character inside the run, so a piece that is lost, repeated or misplaced while
	// reading would show in the comparison.
	big[12345] = 'Z';
	CBuffer buffer;
	{
		CMemoryStream out(&buffer.data, &buffer.size, CStreamBase::eModeWrite | 0x6000);
		WriteCountedString(out, CCountedString(big.c_str()));
		// Claims almost 2 GiB while only the 4 bytes of "tail" follow.
		u32 lie = 0x7FFFFF00;
		out.Write(&lie, 4).Write("tail", 4);
		ASSERT_EQ(out.Close(), 1);
	}
	// The mode carries the same extra bits as the writing stream, since both ends must agree on
	// the form of the data.
	CMemoryStream in(&buffer.data, &buffer.size, CStreamBase::eModeRead | 0x6000);
	CCountedString s;
	ReadCountedString(in, s);
	ASSERT_EQ(in.status, 0);
	EXPECT_EQ(s.Length(), 300000);
	EXPECT_EQ(s.Capacity(), 300000);
	EXPECT_EQ(std::string(s.Text()), big);

	// Starts at the false length, which is found only if the first read stopped exactly behind its
	// 300000 characters. The string still holds that text, so the checks below also show that it
	// was discarded.
	ReadCountedString(in, s);
	EXPECT_EQ(in.status, CStreamBase::eStatusEnd);
	EXPECT_STREQ(s.Text(), "");
	EXPECT_EQ(s.Capacity(), 0);
}
