/** @file
 * Counted strings: the string type of every name, path, shown text and translation key of the program.
 *
 * A `CCountedString` is one pointer to a shared, reference-counted heap block (`CStringBlock`), or null. Copying a
 * string shares the block; an operation that changes the text first gives the string a private block when the block
 * is shared (copy before write). Blocks are never resized in place: every change of capacity allocates a new block.
 *
 * Threading: reference counts are plain integers, so a block may be shared only by code that runs under one lock
 * (the world lock). Every function below is for the thread that owns the strings it is given.
 */
#pragma once

#include "platform/Types.h"

#include <cstdarg>
#include <cstddef>
#include <initializer_list>

class CStream;
struct GUID;

/**
 * Header of a string block; the text (capacity + 1 bytes, zero-terminated at index length) follows it directly.
 * Invariants: 0 <= length <= capacity, text[length] == 0.
 */
struct CStringBlock
{
	i32 refCount; ///< number of string variables that point to the block; freed at 0
	i32 capacity; ///< characters the block has room for, the terminator not counted
	i32 length;   ///< characters in the text

	char* Text() { return reinterpret_cast<char*>(this + 1); }
	const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};

/** The largest capacity a string block can have. */
constexpr i32 MaxStringCapacity = 0x7FFFFFF0;

/**
 * A counted string variable. A default-constructed string holds a reference on the shared empty string; a string may
 * also be null (the new slots of string arrays and of hash-map nodes), which every writing operation treats as an
 * empty text and every reading operation as "".
 *
 * Cost: copies add one reference; appends allocate a block of exactly the new length (no spare room), so long texts
 * are built with FormatString, which measures once.
 */
class CCountedString
{
public:
	/** The shared empty string, one reference added. */
	CCountedString() noexcept;
	/** A null variable (no block). */
	CCountedString(std::nullptr_t) noexcept : block(nullptr) {}
	/** A private copy of a zero-terminated text (null counts as empty): capacity = length. */
	CCountedString(const char* text);
	/** Shares @p other's block. */
	CCountedString(const CCountedString& other) noexcept;
	/** Takes @p other's block; @p other becomes null. */
	CCountedString(CCountedString&& other) noexcept : block(other.block) { other.block = nullptr; }
	/** Releases the block. */
	~CCountedString();

	/** Shares @p other's block and releases the old one. */
	CCountedString& operator=(const CCountedString& other) noexcept;
	CCountedString& operator=(CCountedString&& other) noexcept;
	/** The assignment rule of AssignText. */
	CCountedString& operator=(const char* text);
	/** Appends (capacity = length afterwards). */
	CCountedString& operator+=(const CCountedString& other);
	CCountedString& operator+=(const char* text);
	CCountedString& operator+=(char c);

	/** The zero-terminated text; "" for a null variable. Valid until the string changes. */
	const char* Text() const { return block ? block->Text() : ""; }
	i32 Length() const { return block ? block->length : 0; }
	/** Capacity of the block; 0 for a null variable. */
	i32 Capacity() const { return block ? block->capacity : 0; }
	/** Reference count of the block; 0 for a null variable. */
	i32 RefCount() const { return block ? block->refCount : 0; }
	bool IsNull() const { return block == nullptr; }
	bool IsEmpty() const { return Length() == 0; }
	/** The block itself (null for a null variable); two strings share a block when these are equal. */
	CStringBlock* Block() const { return block; }

	/** Character at @p index, 0 .. length; not checked. */
	char operator[](i32 index) const { return block->Text()[index]; }
	/** Writes one character in place, copy before write; @p index 0 .. length-1, not checked. */
	void SetAt(i32 index, char c);
	/**
	 * The writable text of the block as it stands, with no copy before write: for filling a block that the caller
	 * has just made with AllocString, MakeStringUnique or ReserveString. Null for a null variable.
	 */
	char* Data() { return block ? block->Text() : nullptr; }
	/** Sets the length after the caller has written the text through Data(); 0 .. capacity, adds the terminator. */
	void SetLength(i32 length);

private:
	CStringBlock* block;

	friend void AllocString(CCountedString& s, i32 n);
	friend void MakeStringUnique(CCountedString& s, i32 n);
	friend void ReserveString(CCountedString& s, i32 n);
	friend void ReleaseString(CCountedString& s);
};

// ---- Block management ----

/**
 * Gives @p s a new block with capacity n, length n and reference count 1 (text zero); the caller fills the n
 * characters through Data(). Only for a variable that holds no block: the old pointer is overwritten unreleased.
 */
void AllocString(CCountedString& s, i32 n);

/**
 * Gives @p s a new block of capacity n holding a copy of its text (cut to n characters; a null variable gets an
 * empty block), and the old block loses one reference. Always allocates.
 */
void MakeStringUnique(CCountedString& s, i32 n);

/** Gives @p s a fresh empty block of capacity n; the old block loses one reference. */
void ReserveString(CCountedString& s, i32 n);

/** The block loses one reference (freed at 0); @p s becomes null. */
void ReleaseString(CCountedString& s);

// ---- Text operations ----

/**
 * Assigns a zero-terminated text of n characters (null counts as empty): a null variable gets AllocString (n); a
 * variable whose block is shared or has capacity below n gets ReserveString (n + old length); then the text is
 * copied and the length set to n.
 */
void AssignText(CCountedString& s, const char* text);

/** Appends @p k characters of @p text: MakeStringUnique (length + k), then copies; capacity = length afterwards. */
void AppendText(CCountedString& s, const char* text, i32 k);

/** Appends one character by the rule of AppendText. */
void AppendChar(CCountedString& s, char c);

/** @name New strings (capacity = length; the sources are unchanged) */
///@{
/** a's text followed by b's. */
CCountedString ConcatStrings(const CCountedString& a, const CCountedString& b);
/** a's text followed by a zero-terminated text. */
CCountedString ConcatStringText(const CCountedString& a, const char* text);
/** A zero-terminated text followed by b's text. */
CCountedString ConcatTextString(const char* text, const CCountedString& b);
/** The min(count, length - start) characters from @p start; negative start and count count as 0; empty when start
 * >= length. */
CCountedString SubString(const CCountedString& s, i32 start, i32 count);
/** SubString (s, start, length - start); a negative start yields the whole text. */
CCountedString SubStringFrom(const CCountedString& s, i32 start);
/** The first n characters, n clamped to 0..length. */
CCountedString LeftString(const CCountedString& s, i32 n);
/** The last n characters, n clamped to 0..length. */
CCountedString RightString(const CCountedString& s, i32 n);
///@}

/** @name In-place changes (copy before write when the block is shared) */
///@{
/** Removes the trailing run of white space (CrtIsSpace). */
void TrimRight(CCountedString& s);
/** Removes the leading run of white space; the rest moves to index 0. */
void TrimLeft(CCountedString& s);
/**
 * Cuts the leading span of characters not in the zero-terminated @p set off @p s into @p out (a new string); the
 * character of the set that stopped the span stays at the front of @p s.
 */
void CutLeadingSpan(CCountedString& s, CCountedString& out, const char* set);
///@}

/** Index of the first @p ch at or after index start + 1 (start -1: the whole text), or -1. */
i32 FindChar(const CCountedString& s, char ch, i32 start = -1);
/** Index of the last @p ch at or after index start + 1 (start -1: the whole text), or -1. */
i32 FindLastChar(const CCountedString& s, char ch, i32 start = -1);

// ---- Formatting ----

/**
 * printf-style formatting of @p args into @p s. The output length is estimated first and the text formatted into a
 * block of that capacity; when a conversion outgrows its estimate the text is measured exactly and formatted again,
 * so the result is always complete. Answers the length of the text (0 after an encoding error, with @p s empty).
 */
i32 FormatStringArgs(CCountedString& s, const char* format, va_list args);

/** FormatStringArgs with a variable argument list. */
[[gnu::format(printf, 2, 3)]] i32 FormatString(CCountedString& s, const char* format, ...);

/**
 * The translation callback: leaves the text of @p key in @p out and answers 1 when it found it. The initial callback
 * copies the key unchanged, so texts looked up before the language is loaded show their keys.
 */
typedef int (*TranslationCallback)(CCountedString& out, const char* key);

/** Installs the translation callback (the translation table installs its lookup at start-up); null restores the
 * initial one. */
void SetTranslationCallback(TranslationCallback callback);

/** The callback installed now. */
TranslationCallback GetTranslationCallback();

/**
 * Looks @p key up through the translation callback and fills its numbered placeholders "<%N>" from the null-terminated
 * list of zero-terminated texts after @p key (argument N counted from 0; "<null>" when the list ends first).
 * Anything that is not a complete placeholder is copied as it stands. Answers the length of the result.
 */
i32 FormatTranslatedText(CCountedString& s, const char* key, ...);

/** One argument of FormatDataText: a number, or a text when @p text is not null. */
struct SDataTextArgument
{
	SDataTextArgument(i64 number) : number(number) {}
	SDataTextArgument(const char* text) : text(text ? text : "") {}
	i64 number = 0;
	const char* text = nullptr;
};

/**
 * A text that data supplies (a translation) with arguments in it, without handing the text to printf: "%%" becomes
 * "%"; each conversion "%d", "%i", "%u", "%x", "%X" or "%s" (with flags "-+ 0#" and a width of up to 2 digits) takes
 * the next argument when that argument is of its kind (a number for the first five, a text for "%s"); everything
 * else, other conversions and conversions without a fitting argument included, is copied as it stands. Answers the
 * length of the result.
 */
i32 FormatDataText(CCountedString& s, const char* format, std::initializer_list<SDataTextArgument> arguments);
/** FormatDataText with one number. */
inline i32 FormatOneInteger(CCountedString& s, const char* format, i64 value)
{
	return FormatDataText(s, format, {SDataTextArgument(value)});
}

// ---- Streams ----

/**
 * Reads the stored form (u32 length, then the bytes) into @p s, a fresh private block of exactly that capacity.
 * - On a stream whose status is not 0 (or turns non-zero reading the length), @p s ends as an empty private string.
 * - A length that the stream cannot deliver (more than remains of a length-limited or memory stream) or that no
 *   string can hold is refused with status 2 before anything is allocated; @p s ends as an empty private string.
 * - A stream that fails inside the text leaves the stated length with the unread part zero; but when the stream
 *   cannot tell what remains (compressed data) a text above 64 KiB is read piece by piece first, and a failure
 *   leaves @p s empty, so that a damaged length never costs more memory than the data that is there.
 * Answers the stream, so reads chain.
 */
CStream& ReadCountedString(CStream& stream, CCountedString& s);

/** Writes the stored form: u32 length, then the bytes, no terminator. Answers the stream. */
CStream& WriteCountedString(CStream& stream, const CCountedString& s);

// ---- Comparison and hashing ----

/** 1 when the string's text equals the zero-terminated @p text ignoring the case of ASCII letters, else 0. */
int EqualsNoCase(const CCountedString& s, const char* text);

/** h = h * 33 + CrtToLower (c) over the text's signed characters, from 0, in unsigned 32-bit arithmetic. */
u32 HashString(const char* text);

/** h = h * 33 + b over the 16 bytes of the GUID in memory order, from 0. */
u32 HashGuid(const GUID& guid);

// ---- Operators as sugar over the named functions ----

inline CCountedString operator+(const CCountedString& a, const CCountedString& b)
{
	return ConcatStrings(a, b);
}
inline CCountedString operator+(const CCountedString& a, const char* text)
{
	return ConcatStringText(a, text);
}
inline CCountedString operator+(const char* text, const CCountedString& b)
{
	return ConcatTextString(text, b);
}
