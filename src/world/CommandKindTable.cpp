/*
 * Expands a compact list of runs into one record per command kind and answers lookups by binary
 * search. InitCommandKindTable sends each record through Insert, which asks LowerBound for the
 * place that keeps the array ascending by kind, and GetCommandKindInfo depends on that order to
 * find a kind again. Save and Load carry the same records through a stream in array order. Load
 * appends what it reads without sorting, so the stored order has to be ascending for later lookups
 * to work.
 */
#include "world/CommandKindTable.h"

#include "base/Stream.h"
#include "world/CommandPanelOrder.h"
#include "world/ShortcutTable.h"

CCommandKindTable CommandKindTable;

namespace
{
// Looks at the kind alone, which lets LowerBound search with a probe whose other fields keep their
// defaults.
bool KindLess(const CCommandKindInfo& a, const CCommandKindInfo& b)
{
	return a.kind < b.kind;
}

/** A run of consecutive kinds with equal fields. */
struct CKindRun
{
	// Both ends belong to the run: 18 to 20 yields the three records 18, 19 and 20.
	i32 first;
	i32 last;
	u8 panelMode;
	u8 layerRule;
	u8 signature;
	i32 cursor;
	u8 marker;
};

// The complete table; kinds that no run covers have no record.
const CKindRun KindRuns[] = {
	{5, 6, 0, 3, 0, 0, 0},       // CommandStop, CommandLand
	{7, 7, 2, 3, 4, 8, 0},       // CommandMove
	{8, 8, 2, 3, 3, 15, 0},      // CommandAttack
	{9, 9, 2, 3, 4, 15, 0},      // CommandAttackOnPoint
	{10, 10, 1, 3, 3, 3, 0},     // CommandEscort
	{11, 11, 0, 3, 0, 3, 0},     // CommandHoldPosition
	{12, 12, 2, 3, 4, 14, 0},    // CommandPatrol
	{13, 13, 1, 1, 4, 4, 0},     // CommandSetHarvestPoint
	{14, 14, 1, 3, 3, 10, 0},    // CommandRepair
	{15, 15, 1, 3, 3, 11, 0},    // CommandConvert
	{16, 16, 2, 3, 3, 12, 0},    // CommandRepaint
	{17, 17, 2, 3, 3, 13, 0},    // CommandUpgrade
	{18, 20, 0, 3, 1, 0, 0},     //
	{21, 21, 0, 3, 2, 0, 0},     //
	{22, 22, 1, 3, 3, 5, 0},     // CommandSetContainerSource
	{23, 23, 1, 3, 3, 6, 0},     // CommandGetSingleContainer
	{24, 24, 1, 3, 3, 7, 0},     // CommandSetContainerDestination
	{25, 25, 1, 3, 3, 8, 0},     // CommandEnter
	{26, 27, 0, 3, 0, 0, 0},     // CommandSendSupplyRequest, CommandFlyForSupply
	{28, 28, 0, 3, 5, 0, 0},     //
	{29, 29, 4, 1, 6, 18, 0},    // Ditch
	{30, 30, 4, 1, 6, 19, 0},    // Flatten
	{31, 31, 4, 1, 6, 20, 0},    // Wall
	{32, 32, 5, 1, 6, 21, 0},    //
	{33, 33, 8, 1, 6, 22, 0},    // WideBridge
	{34, 34, 9, 1, 6, 22, 0},    // NarrowBridge
	{35, 35, 10, 2, 6, 23, 0},   // WideTunnel
	{36, 36, 11, 2, 6, 23, 0},   // NarrowTunnel
	{37, 39, 7, 3, 6, 24, 0},    // Mine (37)
	{40, 40, 4, 3, 6, 24, 0},    //
	{41, 41, 1, 3, 3, 36, 0},    // CommandSetTransporterSupplyCenter
	{42, 43, 0, 3, 0, 0, 0},     // CommandMoveToSupplyCenterForLoading, KeepFormation
	{44, 46, 0, 3, 1, 0, 0},     // SetLights (44)
	{47, 47, 0, 3, 0, 0, 0},     // PlatoonDispose
	{48, 48, 2, 3, 3, 25, 0},    // PlatoonAddUnit
	{49, 49, 2, 3, 3, 26, 0},    // PlatoonRemoveUnit
	{50, 61, 0, 3, 0, 0, 0},     // PlatoonRotateLeft, PlatoonRotateRight, CommandUserNoParam0..9
	{62, 71, 0, 3, 1, 0, 0},     //
	{72, 81, 1, 3, 3, 37, 0},    // CommandUserObject0..9
	{82, 91, 2, 3, 4, 38, 0},    // CommandUserPoint0..9
	{92, 101, 4, 3, 6, 39, 0},   // CommandUserLine0..9
	{102, 111, 5, 3, 6, 40, 0},  // CommandUserDoubleLine0..9
	{112, 121, 7, 3, 6, 41, 0},  // CommandUserArea0..9
	{122, 124, 0, 3, 0, 0, 0},   // keyboard-shortcut commands
	{135, 154, 0, 3, 0, 0, 0},   //
	{161, 215, 0, 3, 0, 0, 0},   //
	{217, 241, 0, 3, 0, 0, 0},   //
	{248, 248, 1, 1, 4, 16, 0},  // SuperAttack
	{249, 249, 6, 1, 4, 17, 0},  // Upgrade
	{250, 250, 1, 1, 3, 27, 0},  // SetTeleportDestination
	{251, 251, 3, 3, 4, 28, 15}, // SetAssemblyPoint
	{252, 256, 0, 3, 1, 0, 0},   // suppliers' response, transport centre, money transfers
	{257, 257, 0, 3, 0, 0, 0},   // UpgradeAllWeapons
	{258, 258, 0, 3, 1, 0, 0},   // PowerOn / PowerOff
	{259, 259, 0, 3, 0, 0, 0},   // Autodestruction
	{260, 260, 0, 3, 1, 0, 0},   // ProductionNormal / ProductionContinuous
	{262, 262, 1, 1, 4, 29, 0},  // Rain
	{263, 263, 1, 1, 4, 30, 0},  // Snow
	{264, 264, 1, 1, 4, 31, 0},  // RainStorm
	{265, 265, 1, 1, 4, 32, 0},  // MeteorRain
	{266, 266, 1, 1, 4, 33, 0},  // Wind
	{267, 267, 1, 1, 4, 34, 0},  // ClearSky
	{268, 268, 1, 1, 3, 35, 0},  //
	{269, 270, 0, 3, 0, 0, 0},   // CallTransporter, CallResourceTransporter
	{271, 271, 0, 3, 2, 0, 0},   // headquarters' computer-player switches
	{272, 273, 0, 3, 0, 0, 0},   // HeadquatersAIStop, UnloadTransporter
	{274, 274, 0, 3, 2, 0, 0},   // MoveToMission / MoveToBase...
	{275, 277, 0, 3, 0, 0, 0},   // money to / from the transporter, FormPlatoon
	{292, 292, 0, 1, 5, 0, 0},   // player construction order
	{293, 293, 0, 1, 6, 0, 0},   // player construction order of two points
	{294, 294, 0, 1, 5, 0, 0},   // player construction order
};

// Puts out the four bytes as they lie in memory; Load reads its words back the same way.
void WriteU32(CStream& stream, u32 value)
{
	stream.Write(&value, sizeof(value));
}
} // namespace

i32 IsLevelAllowedByLayerRule(u8 layerRule, i32 level)
{
	if (level == 0)
	{
		// The rule values work as bits, so rule 3 passes this test and the one for tunnels.
		return (layerRule & eLayerSurface) ? 1 : 0;
	}
	if (level == 1)
	{
		return (layerRule & eLayerTunnels) ? 1 : 0;
	}
	return 0;
}

// Only installs the comparison; the table stays empty until InitCommandKindTable or Load fills it.
CCommandKindTable::CCommandKindTable() : less(KindLess) {}

// Halves the range low to high (high excluded) until it is empty. Records before low are below the
// kind and records from high on are not. With kinds 5, 6, 7, 8 and a search for 7, middle 2 lowers
// high to 2, then middle 1 holds 6 and raises low to 2, the answer.
i32 CCommandKindTable::LowerBound(i32 kind) const
{
	CCommandKindInfo probe;
	probe.kind = kind;
	i32 low = 0;
	i32 high = records.count;
	while (low < high)
	{
		// Adding half the distance avoids the overflow that low + high could reach.
		const i32 middle = low + (high - low) / 2;
		if (less(records.items[middle], probe))
		{
			low = middle + 1;
		}
		else
		{
			// Middle may itself be the answer, so it becomes the excluded end and is not skipped
			// as in the other branch.
			high = middle;
		}
	}
	return low;
}

i32 CCommandKindTable::Insert(const CCommandKindInfo& record)
{
	// The search must come before the array grows, because LowerBound would otherwise look at the
	// new, still unfilled last element. A kind that is already present is not replaced: the new
	// record goes in front of it.
	const i32 at = LowerBound(record.kind);
	records.SetSize(records.count + 1, -1, 1);
	// Moves from the end downwards so that each record is copied before its place is overwritten.
	for (i32 i = records.count - 1; i > at; --i)
	{
		records.items[i] = records.items[i - 1];
	}
	records.items[at] = record;
	return at;
}

// The order and width of the fields must match Load exactly, since the stream holds no field
// marks.
int CCommandKindTable::Save(CStream& stream)
{
	WriteU32(stream, static_cast<u32>(records.count));
	WriteU32(stream, static_cast<u32>(records.growBy));
	for (const CCommandKindInfo& record : records)
	{
		WriteU32(stream, static_cast<u32>(record.kind));
		stream.WriteByte(record.panelMode).WriteByte(record.layerRule).WriteByte(record.argumentSignature);
		WriteU32(stream, static_cast<u32>(record.cursor));
		stream.WriteByte(record.markerParameter);
	}
	return stream.status == CStream::eStatusGood ? 1 : 0;
}

int CCommandKindTable::Load(CStream& stream)
{
	// Stored size, not the size of the struct: 4 for the kind, 3 single bytes, 4 for the cursor
	// and 1 for the marker.
	constexpr u32 recordBytes = 12;
	u32 count = 0;
	i32 growBy = 0;
	stream.Read(&count, sizeof(count)).Read(&growBy, sizeof(growBy));
	// Emptied before the status is tested, so that a failed read of the header leaves no old
	// records behind.
	RemoveAll();
	if (stream.status != CStream::eStatusGood)
	{
		return 0;
	}
	// A count that the remaining data cannot hold is refused before anything is allocated.
	const u32 remaining = stream.Remaining();
	// The first test limits count to 178956970, which keeps count * recordBytes from wrapping in
	// the second. A remaining size of 0xFFFFFFFF turns the comparison with the data off.
	if (count > 0x7FFFFFFFu / recordBytes || (remaining != 0xFFFFFFFFu && count * recordBytes > remaining) ||
		growBy < -1 || growBy > MaxStoredGrowBy)
	{
		stream.status = CStream::eStatusBadData;
		return 0;
	}
	// A stored step of -1 leaves the table's current step as it is.
	if (growBy != -1)
	{
		records.growBy = growBy;
	}
	for (u32 i = 0; i < count; ++i)
	{
		CCommandKindInfo record;
		u32 kind = 0;
		u32 cursor = 0;
		stream.Read(&kind, sizeof(kind));
		stream.ReadByte(record.panelMode).ReadByte(record.layerRule).ReadByte(record.argumentSignature);
		stream.Read(&cursor, sizeof(cursor)).ReadByte(record.markerParameter);
		// Tested before the record is added, so a record cut off by the end of the data never
		// enters the table, and the ones read before it are dropped too.
		if (stream.status != CStream::eStatusGood)
		{
			RemoveAll();
			return 0;
		}
		record.kind = static_cast<i32>(kind);
		record.cursor = static_cast<i32>(cursor);
		records.Add(record);
	}
	return 1;
}

void InitCommandKindTable()
{
	// Insert accepts duplicates, so filling the table again without emptying it would store each
	// kind twice.
	CommandKindTable.RemoveAll();
	for (const CKindRun& run : KindRuns)
	{
		for (i32 kind = run.first; kind <= run.last; ++kind)
		{
			CCommandKindInfo record;
			record.kind = kind;
			record.panelMode = run.panelMode;
			record.layerRule = run.layerRule;
			record.argumentSignature = run.signature;
			record.cursor = run.cursor;
			record.markerParameter = run.marker;
			// The runs are listed in ascending order, so each record lands at the end and nothing
			// has to be moved.
			CommandKindTable.Insert(record);
		}
	}
	BuildCommandPanelOrder();
	BuildShortcutIndex();
}

// The pointer leads into the table's own storage, so it holds only as long as the table is not
// changed.
const CCommandKindInfo* GetCommandKindInfo(i32 kind)
{
	const i32 at = CommandKindTable.LowerBound(kind);
	// The lower bound alone proves nothing: for kind 130 it is the record of 135, and for kind 300
	// it equals the count, where no record may be read.
	if (at < CommandKindTable.Count() && CommandKindTable.GetAt(at).kind == kind)
	{
		return &CommandKindTable.GetAt(at);
	}
	return nullptr;
}
