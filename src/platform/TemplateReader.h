/** @file
 * The bounded little-endian reader of the resource template readers (dialog and menu templates): reads never go
 * past the bytes given; a read past the end sets `failed` and yields zeros, so a reader checks once at the end.
 * Platform-internal. Thread-safe: no state beyond the reader itself.
 */
#pragma once

#include "platform/Resources.h"
#include "platform/Types.h"

#include <string>

/** A bounded little-endian reader: any read past the end sets `failed` and yields zeros. */
struct CTemplateReader
{
	const u8* data;
	u32 size;
	u32 offset = 0;
	bool failed = false;

	bool Has(u32 n) const { return !failed && offset <= size && size - offset >= n; }

	u16 U16()
	{
		if (!Has(2))
		{
			failed = true;
			return 0;
		}
		const u16 value = static_cast<u16>(data[offset] | data[offset + 1] << 8);
		offset += 2;
		return value;
	}

	u32 U32()
	{
		const u32 low = U16();
		const u32 high = U16();
		return low | high << 16;
	}

	i16 I16() { return static_cast<i16>(U16()); }

	u8 U8()
	{
		if (!Has(1))
		{
			failed = true;
			return 0;
		}
		return data[offset++];
	}

	void AlignTo4()
	{
		const u32 aligned = (offset + 3) & ~3u;
		// The padding after the last control may be missing at the very end of the bytes.
		offset = aligned <= size ? aligned : size;
	}

	/** A zero-terminated UTF-16 text as Windows-1252. */
	std::string Text()
	{
		std::u16string text;
		for (;;)
		{
			const u16 c = U16();
			if (failed || c == 0)
			{
				break;
			}
			text.push_back(static_cast<char16_t>(c));
		}
		return Utf16ToWindows1252(text.data(), text.size());
	}
};

/**
 * Reads the module's resource @p name of @p type with @p parse; a missing resource empties @p out and answers false.
 */
template <class T>
bool LoadModuleTemplate(u16 type, CResourceName name, T* out, bool (*parse)(const u8*, u32, T*))
{
	const u8* data = nullptr;
	u32 size = 0;
	if (FindModuleResource(MakeIntResource(type), name, &data, &size) == 0)
	{
		if (out != nullptr)
		{
			*out = T{};
		}
		return false;
	}
	return parse(data, size, out);
}
