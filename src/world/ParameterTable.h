/** @file
 * `CParameterTable`: one table of the parameter database, a definition and its versions.
 */
#pragma once

#include "base/DynArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"
#include "world/ParameterRecord.h"

class CStream;

/**
 * A table: the side it belongs to, its kind and its records (the definition's versions, version 0 first). The
 * records are owned, each in a block of its own, so that a record stays where it is for as long as the table lives
 * (objects keep a pointer to their definition's record).
 *
 * File form: race (u32), kind (u32), record count R (u32), then R records (CParameterRecord).
 */
class CParameterTable : public CSerializable
{
public:
	/** Table kinds of the plain data records (CRecordLayout); every other kind holds object definitions. */
	enum : i32
	{
		eKindShieldGenerator = 7,
		eKindPlainData = 8,
		eKindSpecialUpdates = 9,
		eKindPlainDataUnchecked = 10,
	};

	/** Most records a table may hold: the record index is the low 16 bits of a record id. */
	static constexpr u32 eMaxRecords = 0x10000;

	CParameterTable() = default;
	CParameterTable(const CParameterTable&) = delete;
	CParameterTable& operator=(const CParameterTable&) = delete;
	CParameterTable(CParameterTable&& other) noexcept;
	CParameterTable& operator=(CParameterTable&& other) noexcept;
	/** Deletes the records. */
	~CParameterTable() override;

	/**
	 * Reads the file form into this empty table. Answers 0 with the stream's status set (2 for a record count above
	 * eMaxRecords or above what the data can hold) when anything fails; the table then holds what was read so far.
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the file form; answers 1 while the stream is good. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** 1 when the table holds object definitions (its kind is none of 7..10). */
	bool HoldsObjectDefinitions() const { return kind < eKindShieldGenerator || kind > eKindPlainDataUnchecked; }
	i32 GetRecordCount() const { return records.count; }
	/** Record @p index, or null outside the table. */
	CParameterRecord* GetRecord(i32 index) const
	{
		return index >= 0 && index < records.count ? records.items[index] : nullptr;
	}
	/** Appends a new, empty record and answers it (null when the table is full). */
	CParameterRecord* AddRecord();
	/** Deletes every record. */
	void RemoveAll();

	i32 race = 0;                         ///< 0 all sides, 1 RIR, 2 ED, 3 LC
	i32 kind = 0;                         ///< table kind
	CDynArray<CParameterRecord*> records; ///< owned
};

/** The database's tables in file order; a table's index is the high half of its records' ids. */
typedef CDynArray<CParameterTable> CParameterTableArray;
