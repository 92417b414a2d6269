/*
 * Turns the bytes of a dialog resource into a CDialogTemplate, and converts dialog units and
 * Windows-1252 text for the code that shows the dialog. Parsing goes forward through one
 * CTemplateReader: header, optional font, then the controls, each field starting where the
 * previous one ended. Read errors collect in the reader's failed flag, which is tested after the
 * header and after each control, not after each field. The result is built in a local object and
 * reaches the caller only once the last control has been read.
 */
#include "platform/DialogTemplate.h"

#include "platform/TemplateReader.h"

namespace
{
/** Signature word of an extended template, after its version word 1. */
constexpr u16 ExtendedSignature = 0xFFFF;
/** First word of a name field that is a number. */
constexpr u16 NumberMarker = 0xFFFF;

/** A name-or-number field: 0 empty, 0xFFFF and a number, else a text. */
CDialogNameField ReadNameField(CTemplateReader& reader)
{
	CDialogNameField field;
	if (!reader.Has(2))
	{
		reader.failed = true;
		return field;
	}
	// Looks at the first word, low byte first, without moving the offset: if it is not the marker
	// it already belongs to the text, and Text() has to read it again.
	const u16 first = static_cast<u16>(reader.data[reader.offset] | reader.data[reader.offset + 1] << 8);
	if (first == NumberMarker)
	{
		reader.offset += 2;
		field.isId = true;
		field.id = reader.U16();
		return field;
	}
	field.text = reader.Text();
	return field;
}

bool ReadItem(CTemplateReader& reader, bool extended, CDialogItemTemplate* item)
{
	reader.AlignTo4();
	// The two forms store the style words in opposite order, and only the extended one has a help
	// id.
	if (extended)
	{
		item->helpId = reader.U32();
		item->exStyle = reader.U32();
		item->style = reader.U32();
	}
	else
	{
		item->style = reader.U32();
		item->exStyle = reader.U32();
	}
	item->x = reader.I16();
	item->y = reader.I16();
	item->cx = reader.I16();
	item->cy = reader.I16();
	// The id's width differs too; reading the wrong width would shift every field after it.
	item->id = extended ? reader.U32() : reader.U16();
	const CDialogNameField windowClass = ReadNameField(reader);
	if (windowClass.isId)
	{
		item->classId = windowClass.id;
	}
	else
	{
		item->classId = eControlClassNone;
		item->className = windowClass.text;
	}
	item->text = ReadNameField(reader);
	const u16 extraBytes = reader.U16();
	// The creation data must lie within the bytes before a range over it is formed.
	if (reader.failed || !reader.Has(extraBytes))
	{
		return false;
	}
	item->creationData.assign(reader.data + reader.offset, reader.data + reader.offset + extraBytes);
	reader.offset += extraBytes;
	return !reader.failed;
}
} // namespace

const CDialogItemTemplate* CDialogTemplate::FindItem(u32 id) const
{
	for (const CDialogItemTemplate& item : items)
	{
		if (item.id == id)
		{
			return &item;
		}
	}
	return nullptr;
}

bool ParseDialogTemplate(const u8* data, u32 size, CDialogTemplate* out)
{
	if (out == nullptr)
	{
		return false;
	}
	*out = CDialogTemplate{};
	if (data == nullptr)
	{
		return false;
	}
	CTemplateReader reader{data, size};
	CDialogTemplate result;
	const u32 firstWord = reader.U32();
	// A plain template begins with its style, an extended one with the words 1 and 0xFFFF, which
	// together read as 0xFFFF0001.
	result.extended = (firstWord & 0xFFFF) == 1 && (firstWord >> 16) == ExtendedSignature;
	if (result.extended)
	{
		result.helpId = reader.U32();
		result.exStyle = reader.U32();
		result.style = reader.U32();
	}
	else
	{
		result.style = firstWord;
		result.exStyle = reader.U32();
	}
	const u16 itemCount = reader.U16();
	result.x = reader.I16();
	result.y = reader.I16();
	result.cx = reader.I16();
	result.cy = reader.I16();
	result.menu = ReadNameField(reader);
	result.windowClass = ReadNameField(reader);
	result.caption = reader.Text();
	// The controls follow the font fields directly, so these must be consumed exactly when the
	// style announces them.
	const u32 fontBits = result.extended ? DialogStyleShellFont : DialogStyleSetFont;
	if ((result.style & fontBits) != 0)
	{
		result.hasFont = true;
		result.pointSize = reader.U16();
		if (result.extended)
		{
			result.weight = reader.U16();
			result.italic = reader.U8();
			result.charSet = reader.U8();
		}
		result.faceName = reader.Text();
	}
	if (reader.failed)
	{
		return false;
	}
	// Each control needs at least 18 bytes, so a count that the bytes cannot hold is refused before reserving.
	if (static_cast<u64>(itemCount) * 18 > size)
	{
		return false;
	}
	result.items.resize(itemCount);
	for (CDialogItemTemplate& item : result.items)
	{
		if (!ReadItem(reader, result.extended, &item))
		{
			return false;
		}
	}
	*out = std::move(result);
	return true;
}

bool LoadDialogTemplate(CResourceName name, CDialogTemplate* out)
{
	return LoadModuleTemplate(RT_DIALOG, name, out, ParseDialogTemplate);
}

CDialogBaseUnits MakeDialogBaseUnits(i32 letterWidthSum, i32 lineHeight)
{
	CDialogBaseUnits base;
	// Dividing the sum of 52 widths by 26 gives twice the average, and adding 1 before halving
	// rounds it: a sum of 390 gives 15, then 16 / 2 = 8 for an average of 7.5.
	base.x = (letterWidthSum / 26 + 1) / 2;
	base.y = lineHeight;
	return base;
}

namespace
{
/** a * b / c rounded to the nearest, halves away from zero; c > 0. */
i32 MultiplyDivide(i32 a, i32 b, i32 c)
{
	// The product is taken in 64 bits so that it cannot overflow. Division truncates toward zero,
	// so a negative product is rounded by its magnitude: -3 * 6 / 4 becomes -((18 + 2) / 4) = -5.
	const i64 product = static_cast<i64>(a) * b;
	const i64 half = c / 2;
	return static_cast<i32>(product >= 0 ? (product + half) / c : -((-product + half) / c));
}
} // namespace

i32 DialogUnitsToPixelsX(i32 x, CDialogBaseUnits base)
{
	return MultiplyDivide(x, base.x, 4);
}

i32 DialogUnitsToPixelsY(i32 y, CDialogBaseUnits base)
{
	return MultiplyDivide(y, base.y, 8);
}

namespace
{
// Writes one to three bytes, enough for code points up to 0xFFFF. The euro sign 0x20AC, for
// example, becomes E2 82 AC.
void AppendUtf8(std::string& out, u32 c)
{
	if (c < 0x80)
	{
		out.push_back(static_cast<char>(c));
	}
	else if (c < 0x800)
	{
		out.push_back(static_cast<char>(0xC0 | c >> 6));
		out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
	}
	else
	{
		out.push_back(static_cast<char>(0xE0 | c >> 12));
		out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
		out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
	}
}
} // namespace

std::string Windows1252ToUtf8(const char* text)
{
	std::string out;
	if (text == nullptr)
	{
		return out;
	}
	for (const char* p = text; *p != 0; ++p)
	{
		const u32 byte = static_cast<u8>(*p);
		const u32 c = Windows1252ToUnicode(static_cast<u8>(byte));
		// The loop ends at the zero byte, so a 0 from the lookup can only mean a byte without a
		// character.
		AppendUtf8(out, c != 0 ? c : 0xFFFD);
	}
	return out;
}
