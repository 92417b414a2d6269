/** @file
 * `CParameterRecord`: one record of the parameter database, a definition's version or a plain data record.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Serializable.h"
#include "base/StringArray.h"
#include "platform/Types.h"

class CStream;

/**
 * One record: a name, a list of numbers (required research, read by the technology code), and a list of typed
 * values. Each value has a type byte: 0 a 32-bit number; 255 a reference slot, stored as a text in the file, whose
 * number receives a record id when the record layouts are applied; any other type a text.
 *
 * Numbers and texts are kept apart (a text is never read as a number nor a number as a text): `values` holds every
 * value's 32-bit number (0 for a text, -1 for a reference slot until it is resolved), `texts` every value's text
 * (null for a number). Object definitions start with the class id as value 0; the world classes read their values
 * by index through GetWord.
 *
 * File form: name (u32 length and bytes; 0 for none), u32 number count and the numbers, u32 value count, the type
 * bytes, then per value a u32 for type 0 or a text for any other type.
 *
 * Read-only once the database is loaded; read without a lock from every thread (see CParameterDatabase).
 */
class CParameterRecord : public CSerializable
{
public:
	/** Value type bytes; every other type is a text. */
	enum : u8
	{
		eValueNumber = 0,
		eValueReference = 255,
	};

	/** Values read by the world-object root. */
	enum : i32
	{
		eWordClassId = 0,
		eWordModelName = 1,
		eWordGroundMark = 2,
		eWordSoundPack = 7,
		eWordExplosion = 11,
		eWordRemains = 13,
	};

	/** Most numbers and values a record may carry; a larger count in a file is damage. */
	static constexpr u32 eMaxNumbers = 0x10000;
	static constexpr u32 eMaxValues = 0x10000;

	CParameterRecord() = default;
	CParameterRecord(const CParameterRecord&) = delete;
	CParameterRecord& operator=(const CParameterRecord&) = delete;

	/**
	 * Reads the file form into this empty record. Answers 0 with the stream's status set when the data ends early
	 * or a count is larger than the limits above or than the data that remains (status 2); the record may then hold
	 * part of what was read and is to be thrown away.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the file form exactly as Load reads it; answers 1 while the stream is good. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** The record's name, or null when it has none. */
	const char* GetName() const { return name.IsEmpty() ? nullptr : name.Text(); }
	/** Number of values. */
	i32 GetValueCount() const { return values.count; }
	/** Type byte of value @p index; eValueNumber outside the record. */
	u8 GetValueType(i32 index) const
	{
		return index >= 0 && index < valueTypes.count ? valueTypes.items[index] : static_cast<u8>(eValueNumber);
	}
	/** The number of value @p index (a record id for a resolved reference); 0 outside the record. */
	i32 GetWord(i32 index) const { return index >= 0 && index < values.count ? values.items[index] : 0; }
	/** The text of value @p index; null for a number, an empty text or an index outside the record. */
	const char* GetText(i32 index) const
	{
		return index >= 0 && index < texts.count && !texts.items[index].IsEmpty() ? texts.items[index].Text() : nullptr;
	}
	/** The model name (value 1); "" when the record has none. */
	const char* GetModelName() const
	{
		const char* text = GetText(eWordModelName);
		return text ? text : "";
	}
	/** The value numbers, GetValueCount of them (null for a record without values). */
	const i32* GetValues() const { return values.items; }

	/**
	 * Makes this an in-memory record of @p count numeric values copied from @p numbers (null: zeros) under
	 * @p name; value 1 becomes the text @p modelName when that is not empty. For records built by the program rather
	 * than read (see CParameterDatabase::AddRecord).
	 */
	void SetValues(const char* recordName, const i32* numbers, i32 count, const char* modelName);
	/** Writes @p number into value @p index (the layout step's record ids); nothing outside the record. */
	void SetWord(i32 index, i32 number)
	{
		if (index >= 0 && index < values.count)
		{
			values.items[index] = number;
		}
	}

	CCountedString name;      ///< the name; empty for none; unique over the database (the name map's key)
	CDynArray<i32> numbers;   ///< required research numbers; kept and written with the record
	CDynArray<u8> valueTypes; ///< one type byte per value
	CDynArray<i32> values;    ///< one number per value
	CStringArray texts;       ///< one text per value (null for numbers)
};
