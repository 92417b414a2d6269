/*
 * Converts a record between its stream form and parallel arrays of types, numbers and texts that
 * share one index and one length. Load and SetValues set that length; Save walks it. Load and Save
 * must keep the same field order and the same number-or-text test, or the data after the first
 * difference is misread.
 */
#include "world/ParameterRecord.h"

#include "base/Stream.h"
#include "world/ParameterFileChecks.h"

#include <cstring>

namespace
{
/** Smallest stored value: its type byte and a u32 (a number, or a text's length). */
constexpr u32 MinValueBytes = 5;
} // namespace

int CParameterRecord::Load(CStream& stream)
{
	ReadCountedString(stream, name);
	u32 numberCount = 0;
	if (stream.status != CStream::eStatusGood || !ReadParameterCount(stream, numberCount, eMaxNumbers, 4))
	{
		return 0;
	}
	numbers.SetSize(static_cast<i32>(numberCount), -1, 1);
	if (numberCount)
	{
		stream.Read(numbers.items, numberCount * 4);
	}
	u32 valueCount = 0;
	if (stream.status != CStream::eStatusGood || !ReadParameterCount(stream, valueCount, eMaxValues, MinValueBytes))
	{
		return 0;
	}
	const i32 count = static_cast<i32>(valueCount);
	valueTypes.SetSize(count, -1, 1);
	values.SetSize(count, -1, 1);
	texts.SetSize(count, -1, 1);
	if (count)
	{
		stream.Read(valueTypes.items, valueCount);
	}
	// Type bytes 0, 255, 1 are followed by a u32 and two texts, leaving values as the number, -1,
	// 0. The first failed read ends the loop.
	for (i32 i = 0; i < count && stream.status == CStream::eStatusGood; ++i)
	{
		if (valueTypes.items[i] == eValueNumber)
		{
			stream.Read(&values.items[i], 4);
			continue;
		}
		ReadCountedString(stream, texts.items[i]);
		// A reference slot means "none" until the layout step writes a record id into it.
		values.items[i] = valueTypes.items[i] == eValueReference ? -1 : 0;
	}
	return stream.status == CStream::eStatusGood ? 1 : 0;
}

int CParameterRecord::Save(CStream& stream)
{
	WriteCountedString(stream, name);
	const u32 numberCount = static_cast<u32>(numbers.count);
	stream.Write(&numberCount, 4);
	if (numberCount)
	{
		stream.Write(numbers.items, numberCount * 4);
	}
	const u32 valueCount = static_cast<u32>(values.count);
	stream.Write(&valueCount, 4);
	if (valueCount)
	{
		stream.Write(valueTypes.items, valueCount);
	}
	for (i32 i = 0; i < values.count; ++i)
	{
		// A resolved reference goes out as its text; its record id is not stored, so Load starts
		// it at -1 again.
		if (valueTypes.items[i] == eValueNumber)
		{
			stream.Write(&values.items[i], 4);
		}
		else
		{
			WriteCountedString(stream, texts.items[i]);
		}
	}
	return stream.status == CStream::eStatusGood ? 1 : 0;
}

void CParameterRecord::SetValues(const char* recordName, const i32* source, i32 count, const char* modelName)
{
	name = recordName ? recordName : "";
	if (count < 0)
	{
		count = 0;
	}
	// Emptying first discards the old elements, so no earlier type, number or text survives into
	// the new record when the source is null.
	valueTypes.SetSize(0, -1, 1);
	values.SetSize(0, -1, 1);
	texts.SetSize(0, -1, 1);
	valueTypes.SetSize(count, -1, 1);
	values.SetSize(count, -1, 1);
	texts.SetSize(count, -1, 1);
	if (source && count)
	{
		std::memcpy(values.items, source, static_cast<std::size_t>(count) * sizeof(i32));
	}
	// Slot 1 exists only from a count of 2 upwards; with fewer values the model name is dropped.
	if (modelName && *modelName && count > eWordModelName)
	{
		// Value 1 is the model name, a text (type 1).
		valueTypes.items[eWordModelName] = 1;
		values.items[eWordModelName] = 0;
		texts.items[eWordModelName] = modelName;
	}
}
