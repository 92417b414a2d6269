/** @file
 * The parameter database: the definitions of every kind of object, found by name and by record id.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "base/Memory.h"
#include "platform/Types.h"

/**
 * One definition record: its 32-bit words and the texts that some words name. Words read by the world classes:
 * 0 the class id of the objects it makes, 1 the model name (kept as text), 2 the ground-mark kind, 7 the sound-pack
 * record id (-1 none), 11 the explosion definition id (-1 none), 13 the remains definition id (-1 none).
 */
class CParameterRecord : public CZeroedAlloc
{
public:
	/** Word numbers read by the world-object root. */
	enum : i32
	{
		eWordClassId = 0,
		eWordModelName = 1,
		eWordGroundMark = 2,
		eWordSoundPack = 7,
		eWordExplosion = 11,
		eWordRemains = 13,
	};

	/** Word @p index; 0 outside the record. */
	i32 GetWord(i32 index) const { return index >= 0 && index < words.count ? words.items[index] : 0; }
	/** The model name (word 1). */
	const char* GetModelName() const { return modelName.Text(); }

	CCountedString name;      ///< the name under which the definition is stored
	CCountedString modelName; ///< the text of word 1
	CDynArray<i32> words;     ///< the record's words
	i32 recordId = -1;        ///< (table index << 16) | version index
};

/**
 * The definitions by record id ((table index << 16) | version index) and by name (compared without regard to case).
 * Filled when the parameter file is loaded, before the game thread exists; read-only afterwards.
 */
class CParameterDatabase
{
public:
	CParameterDatabase() = default;
	CParameterDatabase(const CParameterDatabase&) = delete;
	CParameterDatabase& operator=(const CParameterDatabase&) = delete;
	~CParameterDatabase();

	/** The record id of the definition called @p name (case ignored); -1 when none has that name. */
	i32 FindRecordIdByName(const char* name) const;
	/** The record of @p recordId, or null. */
	const CParameterRecord* GetRecord(i32 recordId) const;

	/**
	 * Adds a definition as the next version of table @p table: @p wordCount words (word 1 is taken from
	 * @p modelName) under @p name. Answers its record id. The loader of the parameter file fills the database this
	 * way.
	 */
	i32 AddRecord(u16 table, const char* name, const i32* wordValues, i32 wordCount, const char* modelName);
	/** Drops every definition. */
	void Clear();

	/** Number of special-update entries. */
	static constexpr i32 eSpecialUpdateCount = 16;
	/** The record id stored in special-update entry @p n (entry 9: the first row of the experience table); -1 for an
	 * empty entry or an index outside the table. */
	i32 GetSpecialUpdateId(i32 n) const { return n >= 0 && n < eSpecialUpdateCount ? specialUpdateIds[n] : -1; }
	/** Stores @p recordId in special-update entry @p n (the parameter file's loader). */
	void SetSpecialUpdateId(i32 n, i32 recordId)
	{
		if (n >= 0 && n < eSpecialUpdateCount)
		{
			specialUpdateIds[n] = recordId;
		}
	}

private:
	CDynArray<CParameterRecord*> records; ///< in the order added
	i32 specialUpdateIds[eSpecialUpdateCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

/** The program's parameter database. */
extern CParameterDatabase ParameterDatabase;

/** 0 when bit 0 of @p a and @p b differs, else 1 when they share any other bit (a carrier's and a part's masks). */
constexpr i32 TargetMaskMatches(i32 a, i32 b)
{
	return ((a ^ b) & 1) ? 0 : ((a & b & ~1) != 0 ? 1 : 0);
}

/** The name of definition @p recordId, or null. */
const char* GetDefinitionName(i32 recordId);
/** The record of definition @p recordId, or null. */
const CParameterRecord* GetDefinitionRecord(i32 recordId);
