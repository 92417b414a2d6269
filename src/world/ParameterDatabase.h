/** @file
 * The parameter database: every object definition and data record of the game, found by name and by record id, and
 * the research table; read once at start-up from Parameters\\ORVALE.par.
 */
#pragma once

#include "base/HashMap.h"
#include "base/Serializable.h"
#include "base/StringArray.h"
#include "platform/Types.h"
#include "world/ParameterRecord.h"
#include "world/ParameterTable.h"
#include "world/ResearchEntry.h"

class CStream;
struct GUID;

/** Record names (ASCII letters compared without case) to record ids. */
typedef CNameMap<i32> CNameIdMap;

/**
 * The database: tables of records and the research entries, in file order, with a case-insensitive name map.
 *
 * Record id: (table index << 16) | record index, a table being one definition and its records its versions; -1 is
 * "none". Users take the table as id >> 16 and the record as id & 0xFFFF after testing for -1.
 *
 * Special updates: the table that holds the record "__SPECIAL_UPDATES_FIRST__" (the anchor) is a table of link
 * records (kind 9, `CSpecialUpdateLinkData`: value 0 a record name, value 1 that record's id); special update n is
 * value 1 of record n of that table, counted from its first record.
 *
 * File form: "PAR" and a zero byte, u32 version (153; not checked), u32 table count, u32 grow step, the tables
 * (CParameterTable), u32 research count, u32 grow step, the research entries (CResearchEntry).
 *
 * Ownership and threading: the global `ParameterDatabase` is filled by LoadParameterFile on the main thread before
 * any other thread runs game code and is read-only afterwards, so every thread reads it without a lock. Records stay
 * at their addresses for the database's life.
 */
class CParameterDatabase : public CSerializable
{
public:
	/** The file's first four bytes, "PAR" and a zero byte. */
	static constexpr u32 eMagic = 0x00524150;
	/** The version word written. */
	static constexpr u32 eVersion = 153;
	/** Buckets of the name map. */
	static constexpr u32 eNameBuckets = 199;
	/** Most tables a database may hold: table indices must keep record ids positive. */
	static constexpr u32 eMaxTables = 0x8000;
	/** Most research entries a file may hold. */
	static constexpr u32 eMaxResearchEntries = 0x10000;
	/** Special updates the program reads are 1 .. eSpecialUpdateCount - 1. */
	static constexpr i32 eSpecialUpdateCount = 19;

	CParameterDatabase();
	CParameterDatabase(const CParameterDatabase&) = delete;
	CParameterDatabase& operator=(const CParameterDatabase&) = delete;
	~CParameterDatabase() override;

	/**
	 * Reads a parameter file from @p stream and appends its tables and research entries after those already held
	 * (a second file's tables get the next table indices). All or nothing: the file is read into temporaries first,
	 * and only a complete file is taken over. Answers 0 for a wrong magic (nothing read past it) and for a damaged
	 * file (data that ends early, a count above the limits or above what the data holds: status 2 or 1), leaving
	 * the database as it was; 1 when the file was taken over. The name map and the special updates are not touched
	 * (see LoadParameterFile).
	 */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the file form of everything held, version 153; answers 1 while the stream is good. */
	[[nodiscard]] int Save(CStream& stream) override;

	/**
	 * Enters every named record into the name map with its id, tables and records in order. A name already entered
	 * is skipped and reported on the console; later records are still entered. Answers 1 when there was no
	 * duplicate, else 0. Records without a name are found by id only.
	 */
	int BuildNameHash();
	/** Looks up the anchor "__SPECIAL_UPDATES_FIRST__" and the two linked ids (special updates 1 and 2). */
	void FindSpecialUpdates();

	/** The record id of the record called @p name (ASCII letters compared without case), or -1. */
	i32 FindRecordIdByName(const char* name) const;
	/** The record of @p recordId, or null (also for -1 and for ids outside the tables). */
	const CParameterRecord* GetRecord(i32 recordId) const;
	/** Table @p index, or null. */
	const CParameterTable* GetTable(i32 index) const
	{
		return index >= 0 && index < tables.count ? &tables.items[index] : nullptr;
	}
	i32 GetTableCount() const { return tables.count; }
	/** Research entry @p number, or null. */
	const CResearchEntry* GetResearchEntry(i32 number) const
	{
		return number >= 0 && number < research.count ? &research.items[number] : nullptr;
	}
	i32 GetResearchCount() const { return research.count; }

	/** The record id that special update @p n links to: value 1 of record n of the anchor's table; -1 when the
	 * database has no anchor, the table no record n, or the value is not a record id. */
	i32 GetSpecialUpdateId(i32 n) const;
	/** The values of record @p n of the table that holds the first linked id's record (special update 1); null when
	 * there is none. */
	const i32* GetLinkedRecordValues(i32 n) const;
	/** Value 0, a text, of record @p n of the table that holds the second linked id's record (special update 2);
	 * null when there is none. */
	const char* GetSpecialName(i32 n) const;

	/** Empties the database: tables, research, file names, name map, anchor and linked ids. */
	void Clear();

	/**
	 * Builds a record in memory (tests, benchmarks): appends it as the next version of table @p table (empty tables
	 * of kind 0 are added up to it), with @p count values copied from @p words and value 1 the text @p modelName
	 * when that is not empty, and enters its name into the name map unless the name is taken. Answers its record id,
	 * or -1 when the table is full.
	 */
	i32 AddRecord(u16 table, const char* name, const i32* words, i32 count, const char* modelName);
	/**
	 * Sets special update @p n to @p recordId in memory (tests): makes the anchor's table (kind 9, anchor as record
	 * 0) when there is none, adds link records up to record n and writes the id as its value 1. Setting -1 without
	 * an anchor changes nothing.
	 */
	void SetSpecialUpdateId(i32 n, i32 recordId);

	CParameterTableArray tables;  ///< index = high half of the record id
	CResearchEntryArray research; ///< index = research number
	CStringArray fileNames;       ///< the parameter files loaded, with their extension ("ORVALE.par")
	CNameIdMap nameMap;           ///< record name to record id
	i32 anchorId = -1;            ///< record id of "__SPECIAL_UPDATES_FIRST__", -1 when the file has none
	i32 firstLinkedId = -1;       ///< special update 1
	i32 secondLinkedId = -1;      ///< special update 2
};

/** The program's parameter database. */
extern CParameterDatabase ParameterDatabase;

/**
 * Loads Parameters\\ORVALE.par (string-table entries 5376 and 5379) into the global database: the file is read
 * through the file system, its records are entered into the name map (BuildNameHash), the record layouts are
 * checked and their references resolved (ValidateRecordLayouts) and the special updates looked up. Answers 0 when
 * the file does not open (the database is left as it was) or is refused as damaged (the database is left empty and
 * the console says why); 1 when it was loaded.
 */
int LoadParameterFile();

/**
 * The whole load of LoadParameterFile from @p stream into @p database, which is emptied first: Load, then, on
 * success, @p fileName appended to the file names, BuildNameHash, ValidateRecordLayouts and FindSpecialUpdates.
 * A refused file is reported on the console, leaving @p database empty. Answers 1 when the file was taken.
 */
int LoadParameterStream(CParameterDatabase& database, CStream& stream, const char* fileName);

/** Index of the first research entry of the global database named @p name (ignoring case), or -1. */
i32 FindEntryByName(const char* name);

/**
 * Finds the parameter file named @p name (with or without its ".par") as Parameters\\<name>.par through the file
 * system and gives its header GUID and header value; answers 1. When there is no such file: the zero GUID, 0, and
 * the answer 0.
 */
int OpenNamedParameterFile(const char* name, GUID& guid, u32& word);

/** 0 when bit 0 of @p a and @p b differs, else 1 when they share any other bit (a carrier's and a part's masks). */
constexpr i32 TargetMaskMatches(i32 a, i32 b)
{
	return ((a ^ b) & 1) ? 0 : ((a & b & ~1) != 0 ? 1 : 0);
}

/** True when a sub-part of definition @p subDefinition fits on a part of definition @p partDefinition: the part's
 * sub-part mask (word 16) against the sub-part's class mask (word 15), by TargetMaskMatches. */
bool SubPartFits(i32 partDefinition, i32 subDefinition);

/** The name of definition @p recordId in the global database, or null. */
const char* GetDefinitionName(i32 recordId);
/** The translation of the key that @p keyFormat makes of @p recordName; empty when there is no name, no translation
 * table or the key is not in it. The look-up adds no key, so that the answer does not change between two calls. */
CCountedString TranslatedName(const char* keyFormat, const char* recordName);
/** The record of definition @p recordId in the global database, or null. */
const CParameterRecord* GetDefinitionRecord(i32 recordId);
/** Value @p index of definition @p recordId in the global database; @p fallback when there is no such record or the
 * record has no such value. */
i32 GetDefinitionValue(i32 recordId, i32 index, i32 fallback);
