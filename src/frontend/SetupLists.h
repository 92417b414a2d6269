/** @file
 * What the skirmish and network set-up screens share: the lists of computer players, game types and levels, the
 * chosen game type's script with its options, the facts of the chosen level, the slot table, and a client's view of
 * the host's choices.
 *
 * A game-type script is outside code (a client's may come from the host): it only ever runs in the script machine,
 * and a client loads one only by the GUID of a file this machine has (installed, or accepted into its cache).
 *
 * Threading: main thread, under the world semaphore (scripts run).
 */
#pragma once

#include "base/Guid.h"
#include "frontend/SetupRecords.h"
#include "level/LevelDescription.h"
#include "platform/Types.h"

#include <map>
#include <string>
#include <vector>

class CDialog;
class CScriptClass;
class CScriptInstance;

/** Control ids of the set-up screens. */
enum ESetupControl : i32
{
	eSetupStart = 265,
	eSetupBack = 161,
	eSetupLoad = 164,
	eSetupRandomPositions = 1363,
	eSetupGameType = 1316,
	eSetupLevelList = 1297,
	eSetupSurface = 1157,
	eSetupSizeClass = 1341,
	eSetupResources = 1158,
	eSetupStartPoints = 1159,
	eSetupOptionLabel = 1357,
	eSetupOptionCombo = 1118,
	eSetupSlotCombo = 1325,
	eSetupRaceCombo = 1342,
};
/** Option rows of a screen: a game type's commands 4 to 9. */
constexpr i32 SetupOptionRows = 6;
constexpr i32 FirstOptionCommand = 4;
/** Game-type script events: answers non-zero when the players choose their races; event 8 chooses the mode bits. */
constexpr i32 GameTypeRacesFreeEvent = 9;
constexpr i32 GameTypeModeEvent = 8;
/** Class function of a new game-type instance, called before its options are read. */
constexpr i32 GameTypeInitFunction = 2;
/** Start point flags: in use, and the fixed race in bits 2-3. */
constexpr u32 StartPointInUse = 1;

/** `SetupSlotTable`: a value per slot (ESetupSlotValue on the network screens, the combo row on the skirmish
 * screen, -1 for no start point) and the player id seated there. */
struct SSetupSlotTable
{
	i32 values[SetupSlots] = {};
	u32 playerIds[SetupSlots] = {};
};

struct SGuidLess
{
	bool operator()(const GUID& a, const GUID& b) const;
};

/** The set-up screens' shared state (one instance, SetupState). */
struct SSetupState
{
	/** Rows of every slot combo. */
	std::vector<std::string> slotItems;
	/** Computer-player scripts: their base names ("Scripts\AIPlayers\<name>.eco") in search order. */
	std::vector<std::string> computerPlayers;
	/** One file id per row of the game-type combo and of the level list (sorted as shown). */
	std::vector<GUID> gameTypeIds;
	std::vector<GUID> levelIds;
	/** The chosen game type's class and instance (each owns its reference), or null. */
	CScriptClass* gameTypeClass = nullptr;
	CScriptInstance* gameTypeInstance = nullptr;
	/** The commands that option rows 0.. show; the row count. */
	i32 optionCommands[SetupOptionRows] = {};
	i32 optionRowCount = 0;
	SSetupSlotTable slots;
	/** `LevelDescriptionCache`: descriptions read so far, by the mission file's id. */
	std::map<GUID, CLevelHeader, SGuidLess> levelCache;
	/** The program's own file id (the null id when the file system does not know it). */
	GUID programId{};
};
extern SSetupState SetupState;

/** Destroys the game-type instance and releases its class. */
void ReleaseGameType();
/** Empties the lists, the cache and the slot table and releases every script (program exit, tests). */
void ReleaseSetupState();
/** Sets the program id from the file entry of "Orvale.exe". */
void InitProgramFileId();

/** The rows of "translateInterfaceRaces" (split at ';'). */
std::vector<std::string> SetupRaceRows();
/** Slot k's start point: the index of the k-th start point in use among the first SetupSlots, or -1. */
i32 NthStartPointInUse(const CLevelDescription& level, i32 k);
/** Start points in use among the first SetupSlots (a 16th start point has no slot and is never counted). */
i32 CountSetupStartPoints(const CLevelDescription& level);
/** The race (1..3) fixed at start point @p index, 1 when the bits are 0. */
i32 StartPointRace(const CLevelDescription& level, i32 index);

/** The game-type instance answers event 9 with non-zero (no instance: 0). */
[[nodiscard]] i32 GameTypeRacesFree();

/** The description of the level with mission id @p id: from the cache, else read and cached; null when unreadable. */
const CLevelHeader* FindSetupLevel(const GUID& id);

/** Fills the lists of @p dialog; 1, or 0 when no computer player, game type or level is found. */
[[nodiscard]] i32 FillSetupLists(CDialog* dialog, i32 network);
/** Shows level row @p row's facts, opens its slots and sets the races; @p out (may be null) gets a copy. 1, or 0 for a
 * row that is not a level. */
i32 SelectSetupLevel(CDialog* dialog, i32 row, CLevelHeader* out);
/** Changes the game type to row @p row: a new instance, its option rows, the races. */
void SelectGameType(CDialog* dialog, i32 row);
/** Sets option row @p row to @p state. */
void SetGameOption(CDialog* dialog, i32 row, i32 state);
/** Client: shows the host's choices; @p changes bit 0x10 the game type changed, 0x8 the level changed. */
void ShowHostSettings(CDialog* dialog, const SHostSetupRecord& record, u32 changes);
/** Bits of the host's files this machine lacks: 0x4000 game type script, 0x1000 level, 0x2000 land. */
[[nodiscard]] u32 FindMissingSetupFiles(const SHostSetupRecord& record);

/** The selected row of a list or combo box, -1 when none, when it is no list or combo, or disabled or hidden. */
i32 SetupControlSelection(CDialog* dialog, i32 id);
/** The selected row of a list or combo box whatever its state, -1 when none. */
i32 SetupControlRow(CDialog* dialog, i32 id);
/** The text of the selected row of a list or combo box, empty when none. */
std::string SetupControlRowText(CDialog* dialog, i32 id);
/** Selects row @p row (-1 none) of a list or combo box without notifying. */
void SetupSelectRow(CDialog* dialog, i32 id, i32 row);
/** Shows (1) or hides (0) control @p id. */
void SetupShowControl(CDialog* dialog, i32 id, i32 show);
/** Enables (1) or disables (0) control @p id. */
void SetupEnableControl(CDialog* dialog, i32 id, i32 enable);
