/** @file
 * The command-kind table: for each command kind, how the interface asks for its target, on which level it may be
 * given, how its fields reach a unit script and which cursor is shown meanwhile.
 *
 * One global table, filled once at start-up by InitCommandKindTable and read-only afterwards (any thread may read it).
 */
#pragma once

#include "base/DynArray.h"
#include "base/Serializable.h"
#include "platform/Types.h"

/** The record of one command kind. */
struct CCommandKindInfo
{
	i32 kind = 0;
	/** What choosing the command on the command panel does (0 at once, 1/2 target picking, 3-5 and 7 order markers,
	 * 6 kind 249, 8-11 bridge and tunnel planning). */
	u8 panelMode = 0;
	/** 1 surface only, 2 tunnels only, 3 both. */
	u8 layerRule = 3;
	/** How the command's fields become the unit script's arguments (0..6). */
	u8 argumentSignature = 4;
	/** Cursor kind shown while the controller waits for the target. */
	i32 cursor = 0;
	/** Byte handed to the order markers in panel mode 3. */
	u8 markerParameter = 0;
};

/** Layer rule values. */
enum : u8
{
	eLayerSurface = 1,
	eLayerTunnels = 2,
	eLayerBoth = 3,
};

/**
 * 1 when a command whose record has @p layerRule may be given for a target on @p level (0 surface, 1 tunnels): rule 1
 * only level 0, rule 2 only level 1, rule 3 either; any other level or rule answers 0.
 */
i32 IsLevelAllowedByLayerRule(u8 layerRule, i32 level);

/**
 * The records sorted by kind. Stored form (its Load / Save; the program does not save the global table): count u32,
 * growth step u32, then per record kind u32, panel mode, layer rule, signature (a byte each), cursor u32, marker byte.
 */
class CCommandKindTable : public CSerializable
{
public:
	typedef bool (*LessFunction)(const CCommandKindInfo& a, const CCommandKindInfo& b);

	CDynArray<CCommandKindInfo> records;
	/** True when a's kind is below b's. */
	LessFunction less;

	CCommandKindTable();

	u32 GetTypeId() const override { return 0; }
	/** Empties the table, sets the growth step and appends the records in stream order. A count larger than the data
	 * that remains, or a failed read, leaves the table empty, the status set and answers 0. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the stored form; answers 1 when the stream is still good. */
	[[nodiscard]] int Save(CStream& stream) override;

	/** Puts @p record before the first record whose kind is not below its own; answers its index. */
	i32 Insert(const CCommandKindInfo& record);
	/** Index of the first record whose kind is not below @p kind (count when none). */
	i32 LowerBound(i32 kind) const;
	/** The record at @p index (0 .. Count () - 1, not checked). */
	const CCommandKindInfo& GetAt(i32 index) const { return records[index]; }
	i32 Count() const { return records.count; }
	/** Drops every record (the storage is freed). */
	void RemoveAll() { records.SetSize(0, -1, 1); }
};

/** The global table. */
extern CCommandKindTable CommandKindTable;

/** Number of records InitCommandKindTable inserts. */
constexpr i32 CommandKindRecordCount = 252;

/**
 * Empties the global table and fills it with the 252 records of kinds 5 to 294, then builds the command panel's order
 * index and the shortcut index. Called once at start-up, after the parameter database and the script types.
 */
void InitCommandKindTable();

/** The record of @p kind, or null when the table has none (binary search for the lower bound). */
const CCommandKindInfo* GetCommandKindInfo(i32 kind);
