#include "base/StringArray.h"

#include "platform/Ascii.h"

#include <algorithm>
#include <cstring>

namespace
{
// strcmp order: bytes as unsigned values.
int CompareBytes(const char* a, const char* b)
{
	return std::strcmp(a, b);
}
} // namespace

int CStringArray::Split(const char* text, char separator)
{
	SetSize(0, -1, 1);
	if (!text || !*text)
	{
		return 0;
	}
	const char* piece = text;
	if (separator != 0)
	{
		for (const char* found = std::strchr(piece, separator); found; found = std::strchr(piece, separator))
		{
			SetSize(count + 1, -1, 1);
			AppendText(items[count - 1], piece, static_cast<i32>(found - piece));
			piece = found + 1;
		}
	}
	SetSize(count + 1, -1, 1);
	AssignText(items[count - 1], piece);
	return 1;
}

void CStringArray::Sort(int byteOrder)
{
	int (*compare)(const char*, const char*) = byteOrder ? CompareBytes : CompareAsciiNoCase;
	// A stable sort: no caller depends on the order of equal strings, and a stable one keeps it predictable.
	std::stable_sort(items, items + count,
					 [compare](const CCountedString& a, const CCountedString& b)
					 { return compare(a.Text(), b.Text()) < 0; });
}
