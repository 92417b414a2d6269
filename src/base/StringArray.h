/** @file
 * `CStringArray`: a growable array of counted strings, with split and sort.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"

/**
 * Array of counted strings. New slots are null strings; shrinking releases exactly the dropped strings. Saved as
 * u32 count, u32 growBy, then each string in its stored form.
 */
class CStringArray : public CDynArray<CCountedString, CStringKind>
{
public:
	CStringArray() = default;
	/** Splits a zero-terminated text at @p separator (see Split). */
	CStringArray(const char* text, char separator) { (void)Split(text, separator); }
	/** Splits the text of @p text at @p separator; the string given is released when the constructor ends. */
	CStringArray(CCountedString text, char separator) { (void)Split(text.Text(), separator); }

	/**
	 * Empties the array (freeing its block) and fills it with the pieces of @p text between occurrences of
	 * @p separator, in order: "a,,b" gives "a", "", "b"; a trailing separator gives an empty last piece; a text
	 * without the separator gives one piece. A zero separator gives the whole text as one piece.
	 * Answers 1 when it split a text, 0 for a null or empty text (the array stays empty).
	 */
	int Split(const char* text, char separator);

	/**
	 * Sorts the strings in place, ascending. @p byteOrder non-zero compares bytes as unsigned values; zero compares
	 * ignoring the case of ASCII letters. Strings that compare equal keep their order (the sort is stable); a null
	 * slot sorts as the empty text.
	 */
	void Sort(int byteOrder);
};
