#include "base/CountedString.h"

#include "base/CRuntime.h"
#include "base/Guid.h"
#include "base/Memory.h"
#include "base/Stream.h"
#include "platform/Ascii.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The shared empty string: a constant-initialised block, so that it exists before any static initialiser runs and
// needs no release at exit. Its own reference keeps the count above 0.
struct CEmptyBlock
{
	CStringBlock header;
	char text[4];
};
CEmptyBlock emptyBlock = {{1, 0, 0}, {0, 0, 0, 0}};
static_assert(offsetof(CEmptyBlock, text) == sizeof(CStringBlock), "the text follows the header");

CStringBlock* EmptyBlock()
{
	return &emptyBlock.header;
}

// A string whose text would need more than MaxStringCapacity is a request the heap cannot meet.
[[noreturn]] void StringTooLong(i64 n)
{
	std::fprintf(stderr, "Out of memory (string of %lld characters requested)\n", static_cast<long long>(n));
	std::abort();
}

CStringBlock* NewBlock(i64 capacity)
{
	if (capacity < 0)
	{
		capacity = 0;
	}
	if (capacity > MaxStringCapacity)
	{
		StringTooLong(capacity);
	}
	CStringBlock* block =
		static_cast<CStringBlock*>(AllocZeroed(sizeof(CStringBlock) + static_cast<std::size_t>(capacity) + 1));
	block->refCount = 1;
	block->capacity = static_cast<i32>(capacity);
	block->length = 0;
	return block;
}

void ReleaseBlock(CStringBlock* block)
{
	if (block && --block->refCount == 0 && block != EmptyBlock())
	{
		FreeMemory(block);
	}
}

i32 TextLength(const char* text)
{
	if (!text)
	{
		return 0;
	}
	std::size_t n = std::strlen(text);
	if (n > static_cast<std::size_t>(MaxStringCapacity))
	{
		StringTooLong(static_cast<i64>(n));
	}
	return static_cast<i32>(n);
}

// A new string holding the n characters at text followed by the m characters at more (capacity = n + m).
CCountedString JoinText(const char* text, i32 n, const char* more, i32 m)
{
	CCountedString result(nullptr);
	AllocString(result, n + m);
	if (n > 0)
	{
		std::memcpy(result.Data(), text, static_cast<std::size_t>(n));
	}
	if (m > 0)
	{
		std::memcpy(result.Data() + n, more, static_cast<std::size_t>(m));
	}
	return result;
}

// Copy before write: gives a shared (or null) variable a private block with its current text.
void MakeWritable(CCountedString& s)
{
	if (s.IsNull() || s.RefCount() > 1)
	{
		MakeStringUnique(s, s.Length());
	}
}

int CopyKeyUnchanged(CCountedString& out, const char* key)
{
	AssignText(out, key);
	return 1;
}

TranslationCallback translationCallback = CopyKeyUnchanged;
} // namespace

// ---- CCountedString ----

CCountedString::CCountedString() noexcept : block(EmptyBlock())
{
	++block->refCount;
}

CCountedString::CCountedString(const char* text) : block(nullptr)
{
	AssignText(*this, text);
}

CCountedString::CCountedString(const CCountedString& other) noexcept : block(other.block)
{
	if (block)
	{
		++block->refCount;
	}
}

CCountedString::~CCountedString()
{
	ReleaseBlock(block);
}

CCountedString& CCountedString::operator=(const CCountedString& other) noexcept
{
	// The reference is added first, so that assigning a string to itself keeps its block.
	if (other.block)
	{
		++other.block->refCount;
	}
	ReleaseBlock(block);
	block = other.block;
	return *this;
}

CCountedString& CCountedString::operator=(CCountedString&& other) noexcept
{
	if (this != &other)
	{
		ReleaseBlock(block);
		block = other.block;
		other.block = nullptr;
	}
	return *this;
}

CCountedString& CCountedString::operator=(const char* text)
{
	AssignText(*this, text);
	return *this;
}

CCountedString& CCountedString::operator+=(const CCountedString& other)
{
	const char* text = other.Text();
	AppendText(*this, text, TextLength(text));
	return *this;
}

CCountedString& CCountedString::operator+=(const char* text)
{
	AppendText(*this, text, TextLength(text));
	return *this;
}

CCountedString& CCountedString::operator+=(char c)
{
	AppendChar(*this, c);
	return *this;
}

void CCountedString::SetAt(i32 index, char c)
{
	MakeWritable(*this);
	block->Text()[index] = c;
}

void CCountedString::SetLength(i32 length)
{
	if (!block)
	{
		return;
	}
	if (length < 0)
	{
		length = 0;
	}
	if (length > block->capacity)
	{
		length = block->capacity;
	}
	block->length = length;
	block->Text()[length] = 0;
}

// ---- Block management ----

void AllocString(CCountedString& s, i32 n)
{
	s.block = NewBlock(n);
	s.block->length = s.block->capacity;
}

void MakeStringUnique(CCountedString& s, i32 n)
{
	CStringBlock* block = NewBlock(n);
	i32 keep = s.Length() < block->capacity ? s.Length() : block->capacity;
	if (keep > 0)
	{
		std::memcpy(block->Text(), s.Text(), static_cast<std::size_t>(keep));
	}
	block->length = keep;
	ReleaseBlock(s.block);
	s.block = block;
}

void ReserveString(CCountedString& s, i32 n)
{
	CStringBlock* block = NewBlock(n);
	ReleaseBlock(s.block);
	s.block = block;
}

void ReleaseString(CCountedString& s)
{
	ReleaseBlock(s.block);
	s.block = nullptr;
}

// ---- Text operations ----

void AssignText(CCountedString& s, const char* text)
{
	if (!text)
	{
		text = "";
	}
	i32 n = TextLength(text);
	if (s.IsNull())
	{
		AllocString(s, n);
	}
	else if (s.RefCount() > 1 || s.Capacity() < n)
	{
		// The old length is kept as spare room, as the program always did. A text inside the old block stays
		// readable: a shared block survives the release, and a private one is only replaced when it is too small,
		// which a piece of its own text never is.
		i64 capacity = static_cast<i64>(n) + s.Length();
		ReserveString(s, capacity > MaxStringCapacity ? MaxStringCapacity : static_cast<i32>(capacity));
	}
	std::memmove(s.Data(), text, static_cast<std::size_t>(n));
	s.SetLength(n);
}

void AppendText(CCountedString& s, const char* text, i32 k)
{
	if (k < 0 || !text)
	{
		k = 0;
	}
	// The new block is filled before the old one is released, so that text may lie in the old block.
	i64 length = s.Length();
	if (length + k > MaxStringCapacity)
	{
		StringTooLong(length + k);
	}
	CCountedString result = JoinText(s.Text(), static_cast<i32>(length), text, k);
	s = static_cast<CCountedString&&>(result);
}

void AppendChar(CCountedString& s, char c)
{
	AppendText(s, &c, 1);
}

CCountedString ConcatStrings(const CCountedString& a, const CCountedString& b)
{
	return JoinText(a.Text(), a.Length(), b.Text(), TextLength(b.Text()));
}

CCountedString ConcatStringText(const CCountedString& a, const char* text)
{
	return JoinText(a.Text(), a.Length(), text, TextLength(text));
}

CCountedString ConcatTextString(const char* text, const CCountedString& b)
{
	// Assignment then append: the append leaves capacity = length.
	return JoinText(text, TextLength(text), b.Text(), TextLength(b.Text()));
}

CCountedString SubString(const CCountedString& s, i32 start, i32 count)
{
	if (start < 0)
	{
		start = 0;
	}
	if (count < 0)
	{
		count = 0;
	}
	i32 length = s.Length();
	i32 n = 0;
	if (start < length)
	{
		n = count < length - start ? count : length - start;
	}
	return JoinText(s.Text() + (n > 0 ? start : 0), n, nullptr, 0);
}

CCountedString SubStringFrom(const CCountedString& s, i32 start)
{
	i64 count = static_cast<i64>(s.Length()) - start;
	return SubString(s, start, count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(count));
}

CCountedString LeftString(const CCountedString& s, i32 n)
{
	i32 length = s.Length();
	n = n < 0 ? 0 : (n > length ? length : n);
	return SubString(s, 0, n);
}

CCountedString RightString(const CCountedString& s, i32 n)
{
	i32 length = s.Length();
	n = n < 0 ? 0 : (n > length ? length : n);
	return SubString(s, length - n, n);
}

void TrimRight(CCountedString& s)
{
	MakeWritable(s);
	char* text = s.Data();
	i32 length = s.Length();
	while (length > 0 && CrtIsSpace(static_cast<signed char>(text[length - 1])))
	{
		--length;
	}
	s.SetLength(length);
}

void TrimLeft(CCountedString& s)
{
	MakeWritable(s);
	char* text = s.Data();
	i32 length = s.Length();
	i32 n = 0;
	while (n < length && CrtIsSpace(static_cast<signed char>(text[n])))
	{
		++n;
	}
	if (n > 0)
	{
		std::memmove(text, text + n, static_cast<std::size_t>(length - n));
		s.SetLength(length - n);
	}
}

void CutLeadingSpan(CCountedString& s, CCountedString& out, const char* set)
{
	MakeWritable(s);
	char* text = s.Data();
	i32 length = s.Length();
	i32 n = static_cast<i32>(std::strcspn(text, set ? set : ""));
	if (n > length)
	{
		n = length;
	}
	out = JoinText(text, n, nullptr, 0);
	std::memmove(text, text + n, static_cast<std::size_t>(length - n));
	s.SetLength(length - n);
}

i32 FindChar(const CCountedString& s, char ch, i32 start)
{
	const char* text = s.Text();
	i32 length = s.Length();
	for (i64 i = start < -1 ? 0 : static_cast<i64>(start) + 1; i < length; ++i)
	{
		if (text[i] == ch)
		{
			return static_cast<i32>(i);
		}
	}
	return -1;
}

i32 FindLastChar(const CCountedString& s, char ch, i32 start)
{
	const char* text = s.Text();
	i64 first = start < -1 ? 0 : static_cast<i64>(start) + 1;
	for (i64 i = static_cast<i64>(s.Length()) - 1; i >= first; --i)
	{
		if (text[i] == ch)
		{
			return static_cast<i32>(i);
		}
	}
	return -1;
}

// ---- Translation callback ----

void SetTranslationCallback(TranslationCallback callback)
{
	translationCallback = callback ? callback : CopyKeyUnchanged;
}

TranslationCallback GetTranslationCallback()
{
	return translationCallback;
}

// ---- Streams ----

namespace
{
// Above this size a text whose length the stream cannot vouch for is read piece by piece before its block is made.
constexpr u32 UncheckedReadPiece = 0x10000;

void MakeEmptyPrivate(CCountedString& s)
{
	ReserveString(s, 0);
}
} // namespace

CStream& ReadCountedString(CStream& stream, CCountedString& s)
{
	u32 length = 0;
	stream.Read(&length, sizeof(length));
	if (stream.status != 0)
	{
		MakeEmptyPrivate(s);
		return stream;
	}
	u32 remaining = stream.Remaining();
	if (length > static_cast<u32>(MaxStringCapacity) || (remaining != 0xFFFFFFFFu && length > remaining))
	{
		// A damaged length: refuse it before anything is allocated.
		stream.status = CStreamBase::eStatusBadData;
		MakeEmptyPrivate(s);
		return stream;
	}
	if (remaining != 0xFFFFFFFFu || length <= UncheckedReadPiece)
	{
		ReserveString(s, static_cast<i32>(length));
		// A stream that fails inside the text leaves the stated length with the unread part zero.
		stream.Read(s.Data(), length);
		s.SetLength(static_cast<i32>(length));
		return stream;
	}
	// The stream cannot say how much follows (compressed data): the memory grows only with the bytes that arrive.
	CCountedString text(nullptr);
	ReserveString(text, static_cast<i32>(UncheckedReadPiece));
	u32 got = 0;
	while (got < length && stream.status == 0)
	{
		u32 piece = length - got < UncheckedReadPiece ? length - got : UncheckedReadPiece;
		if (static_cast<u32>(text.Capacity()) < got + piece)
		{
			u64 grown = static_cast<u64>(text.Capacity()) * 2;
			MakeStringUnique(text, static_cast<i32>(grown < length ? grown : length));
		}
		stream.Read(text.Data() + got, piece);
		got += piece;
		text.SetLength(static_cast<i32>(got));
	}
	if (stream.status != 0)
	{
		MakeEmptyPrivate(s);
		return stream;
	}
	if (static_cast<u32>(text.Capacity()) != length)
	{
		MakeStringUnique(text, static_cast<i32>(length));
	}
	s = static_cast<CCountedString&&>(text);
	return stream;
}

CStream& WriteCountedString(CStream& stream, const CCountedString& s)
{
	u32 length = static_cast<u32>(s.Length());
	return stream.Write(&length, sizeof(length)).Write(s.Text(), length);
}

// ---- Comparison and hashing ----

int EqualsNoCase(const CCountedString& s, const char* text)
{
	return EqualsAsciiNoCase(s.Text(), text ? text : "") ? 1 : 0;
}

u32 HashString(const char* text)
{
	u32 h = 0;
	if (!text)
	{
		return 0;
	}
	for (; *text; ++text)
	{
		h = h * 33 + static_cast<u32>(CrtToLower(static_cast<signed char>(*text)));
	}
	return h;
}

u32 HashGuid(const GUID& guid)
{
	const u8* bytes = reinterpret_cast<const u8*>(&guid);
	u32 h = 0;
	for (std::size_t i = 0; i < sizeof(GUID); ++i)
	{
		h = h * 33 + bytes[i];
	}
	return h;
}
