/*
 * Fills and updates the controls of a set-up dialog from script and level files, and keeps the
 * chosen game type alive as a script instance. FillSetupLists comes first: it builds the id lists
 * in SetupState whose positions match the rows on screen, so later calls can turn a row number
 * back into a file. Choosing a level or game type, or setting an option, then goes through
 * SetupState to the script and back into the dialog, ending in ApplyRaceRule. ShowHostSettings
 * takes another path: it shows a received record by file id and uses no row lists. Level headers
 * are read on demand and cached.
 */
#include "frontend/SetupLists.h"

#include "base/FileSystem.h"
#include "base/StringArray.h"
#include "base/TranslationTable.h"
#include "controller/PlayerProfileRecord.h"
#include "game/LevelPlayer.h"
#include "gui/Dialog.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/ListBox.h"
#include "level/LevelMap.h"
#include "script/ScriptClass.h"
#include "script/ScriptInstance.h"

#include <cstdio>
#include <cstring>

SSetupState SetupState;

namespace
{
constexpr const char* ComputerPlayerPattern = "Scripts\\AIPlayers\\*.eco";
constexpr const char* GameTypePattern = "Scripts\\GameTypes\\*.eco";
constexpr const char* LevelPattern = "Levels\\*.mis";
/** Load flags of a level read for the lists (as a game loads it). */
constexpr u32 LevelReadVersion = 15;

/** The registered names that match @p pattern, in the file system's order. */
std::vector<std::string> FindNames(const char* pattern)
{
	std::vector<std::string> names;
	CFileSystem* files = GetFileSystem();
	CCountedString found;
	const int search = files ? files->FindFirst(pattern, found) : -1;
	if (search < 0)
	{
		return names;
	}
	// FindFirst has already delivered the first name, so it is stored before FindNext is asked for
	// more. A FindNext result of 0 means another name was found. FindClose is reached only for a
	// search that was opened.
	do
	{
		names.emplace_back(found.Text());
	} while (files->FindNext(search, found) == 0);
	(void)files->FindClose(search);
	return names;
}

/** @p path without its folder and extension. */
std::string BaseName(const std::string& path)
{
	// Both kinds of slash count as separators, and only the last dot is cut: "Levels\a.b.mis"
	// gives "a.b". A name without a dot is returned whole.
	const size_t slash = path.find_last_of("\\/");
	std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
	const size_t dot = name.find_last_of('.');
	return dot == std::string::npos ? name : name.substr(0, dot);
}

/** A file's name for the lists: its header name translated, else its bare file name. */
std::string DisplayName(const std::string& path, GUID* id)
{
	CFileInfo info;
	CFileSystem* files = GetFileSystem();
	if (files && files->FindFile(path.c_str(), &info))
	{
		// The caller's id stays as it was when the file is unknown or has no GUID, so callers set
		// it to the null id beforehand.
		if (id && info.Guid())
		{
			*id = *info.Guid();
		}
		if (!info.headerName.IsEmpty())
		{
			return Translate(info.headerName.Text());
		}
	}
	return BaseName(path);
}

CComboBox* Combo(CDialog* dialog, i32 id)
{
	return dialog ? dynamic_cast<CComboBox*>(dialog->GetControl(id)) : nullptr;
}

// Lets the other helpers treat both kinds of control alike: a combo box yields the list it holds,
// a list box yields itself, and any other control or a null dialog yields null.
CListBox* RowsOf(CDialog* dialog, i32 id)
{
	if (CComboBox* combo = Combo(dialog, id))
	{
		return combo->list;
	}
	return dialog ? dynamic_cast<CListBox*>(dialog->GetControl(id)) : nullptr;
}

void FillRows(CDialog* dialog, i32 id, const std::vector<std::string>& rows)
{
	CListBox* list = RowsOf(dialog, id);
	if (!list)
	{
		return;
	}
	// The old rows go first, so filling a list again replaces its content instead of adding to it.
	// Inserting at Count() appends, which keeps the row numbers equal to the indexes in the
	// vector.
	list->ResetContent();
	for (const std::string& row : rows)
	{
		(void)list->InsertItem(list->Count(), row.c_str(), 0);
	}
}

void SetNumber(CDialog* dialog, i32 id, i64 value)
{
	// The longest 64-bit value takes 20 characters with its sign, so 32 bytes hold any number and
	// the terminator.
	char text[32];
	std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
	dialog->SetControlText(id, text);
}

// The limits are inclusive: width 96 is still small, 97 to 160 medium, 161 to 192 large, and 193
// or more extra large. Only the width is looked at, not the height.
const char* SizeClassKey(u32 width)
{
	if (width <= 96)
	{
		return "translateEditorNewSmall";
	}
	if (width <= 160)
	{
		return "translateEditorNewMedium";
	}
	return width <= 192 ? "translateEditorNewLarge" : "translateEditorNewExtraLarge";
}

/** The resources field: the amount in loads (rounded up) times the money of a load, as the scripts have set them. */
i64 ResourceValue(i32 amount)
{
	// Scripts can change the units per load, so a value of zero or less is replaced by 1 to keep
	// the division valid.
	const i64 divisor = ResourceUnitsPerLoad > 0 ? ResourceUnitsPerLoad : 1;
	// The division comes before the multiplication so that a started load counts as a full one.
	// With 250 units, 100 units per load and 5 money per load: (250 + 99) / 100 = 3 loads, worth
	// 15. The sum is done in 64 bits, so adding to a large amount cannot overflow.
	return (static_cast<i64>(amount) + divisor - 1) / divisor * MoneyPerLoad;
}

void ShowLevelFacts(CDialog* dialog, const CLevelHeader& level)
{
	dialog->SetControlText(eSetupSurface, Translate(level.terrainSetName.Text()));
	dialog->SetControlText(eSetupSizeClass, Translate(SizeClassKey(level.width)));
	SetNumber(dialog, eSetupResources, ResourceValue(level.totalResources));
	SetNumber(dialog, eSetupStartPoints, CountSetupStartPoints(level));
}

/** The level's name for the lists: the land file's level name, else the file name, translated. */
std::string LevelListName(const CLevelHeader& level, const std::string& path)
{
	return Translate(level.levelName.IsEmpty() ? BaseName(path).c_str() : level.levelName.Text());
}

/** A new instance of the game type in @p scriptClass (one reference taken over), with its function 2 called. */
void InstallGameType(CScriptClass* scriptClass)
{
	// The previous instance and class go before the new pointers are stored, since storing them
	// first would lose the references still to be released. A null class therefore leaves no game
	// type installed.
	ReleaseGameType();
	SetupState.gameTypeClass = scriptClass;
	SetupState.gameTypeInstance = scriptClass ? CreateScriptInstance(scriptClass, nullptr) : nullptr;
	if (SetupState.gameTypeInstance)
	{
		(void)CallScriptFunction(SetupState.gameTypeInstance, GameTypeInitFunction);
	}
}

// The state queries on the class take these bytes, because the class is shared code while the
// current option values live in the instance. The pointer belongs to the instance and must not be
// kept past ReleaseGameType.
const u8* InstanceVariables()
{
	return SetupState.gameTypeInstance ? reinterpret_cast<const u8*>(SetupState.gameTypeInstance->Variables())
									   : nullptr;
}

/** Counts the option rows: the commands 4 to 9 that the class declares with a state that is not negative. */
void CountOptionRows()
{
	// The count is cleared before the early return, so without a class or instance there are no
	// option rows and the loops over them do nothing.
	SetupState.optionRowCount = 0;
	const CScriptClass* scriptClass = SetupState.gameTypeClass;
	if (!scriptClass || !SetupState.gameTypeInstance)
	{
		return;
	}
	for (i32 command = FirstOptionCommand; command < FirstOptionCommand + SetupOptionRows; ++command)
	{
		if (scriptClass->GetFunction(command) && scriptClass->GetCommandState(command, InstanceVariables()) >= 0)
		{
			// Rows are packed without gaps. If commands 4, 6 and 9 qualify, rows 0, 1 and 2 stand
			// for them and the count is 3. At most six commands are tried, so the array cannot
			// overflow.
			SetupState.optionCommands[SetupState.optionRowCount++] = command;
		}
	}
}

/** Hides the option rows from @p first on. */
void HideOptionRows(CDialog* dialog, i32 first)
{
	for (i32 row = first; row < SetupOptionRows; ++row)
	{
		SetupShowControl(dialog, eSetupOptionLabel + row, 0);
		SetupShowControl(dialog, eSetupOptionCombo + row, 0);
	}
}

/** Fills the option rows from the class: label, state names, current state (told to the instance). */
void FillOptionRows(CDialog* dialog)
{
	CountOptionRows();
	CScriptClass* scriptClass = SetupState.gameTypeClass;
	// With no game type the count is 0, so the null class pointer is not used here.
	for (i32 row = 0; row < SetupState.optionRowCount; ++row)
	{
		const i32 command = SetupState.optionCommands[row];
		dialog->SetControlText(eSetupOptionLabel + row, scriptClass->GetCommandDescription(command));
		SetupShowControl(dialog, eSetupOptionLabel + row, 1);
		SetupShowControl(dialog, eSetupOptionCombo + row, 1);
		std::vector<std::string> states;
		// The class ends the list of state names with null, and the index of a name is both its
		// state number and its combo row.
		for (u32 index = 0; const char* name = scriptClass->GetCommandStateName(command, index); ++index)
		{
			states.emplace_back(name);
		}
		FillRows(dialog, eSetupOptionCombo + row, states);
		// CountOptionRows kept only commands whose state was not negative, so this state can serve
		// as a row number and be passed to the script as unsigned.
		const i32 state = scriptClass->GetCommandState(command, InstanceVariables());
		SetupSelectRow(dialog, eSetupOptionCombo + row, state);
		(void)CallScriptFunction1(SetupState.gameTypeInstance, command, static_cast<u32>(state));
	}
	HideOptionRows(dialog, SetupState.optionRowCount);
}

/** The races of the selected level: free, or fixed by the start points and not to be changed. */
void ApplyRaceRule(CDialog* dialog, const CLevelDescription& level)
{
	// The script is asked anew on each call, because its answer may depend on the options set so
	// far.
	if (GameTypeRacesFree())
	{
		for (i32 k = 0; k < SetupSlots; ++k)
		{
			SetupEnableControl(dialog, eSetupRaceCombo + k, 1);
		}
		return;
	}
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		const i32 point = NthStartPointInUse(level, k);
		if (point < 0)
		{
			// Start points in use are handed out in order, so the first slot without one means
			// that the later slots have none either. Their race combos are left as they are.
			break;
		}
		SetupSelectRow(dialog, eSetupRaceCombo + k, StartPointRace(level, point));
		SetupEnableControl(dialog, eSetupRaceCombo + k, 0);
	}
}

// Goes through SetupControlSelection, so a hidden or disabled level list gives null just as an
// empty selection does. Callers then skip the steps that need a level.
const CLevelHeader* SelectedLevel(CDialog* dialog)
{
	const i32 row = SetupControlSelection(dialog, eSetupLevelList);
	if (row < 0 || row >= static_cast<i32>(SetupState.levelIds.size()))
	{
		return nullptr;
	}
	return FindSetupLevel(SetupState.levelIds[static_cast<size_t>(row)]);
}
} // namespace

bool SGuidLess::operator()(const GUID& a, const GUID& b) const
{
	// Compares the bytes as they lie in memory. The order has no meaning for display; the map
	// needs it only to be consistent and to treat equal ids as equal.
	return std::memcmp(&a, &b, sizeof a) < 0;
}

void ReleaseGameType()
{
	if (SetupState.gameTypeInstance)
	{
		// The instance goes before the reference to its class is dropped, since it was created
		// from that class. Clearing the pointer makes a second call skip this block.
		DestroyScriptInstance(SetupState.gameTypeInstance);
		FreeScriptInstance(SetupState.gameTypeInstance);
		SetupState.gameTypeInstance = nullptr;
	}
	ClearScriptClassRef(SetupState.gameTypeClass);
	SetupState.optionRowCount = 0;
}

void ReleaseSetupState()
{
	// Scripts are released while the rest of the state is still in place. Emptying the cache ends
	// the life of the headers that FindSetupLevel handed out, so no such pointer may be used
	// afterwards.
	ReleaseGameType();
	SetupState.slotItems.clear();
	SetupState.computerPlayers.clear();
	SetupState.gameTypeIds.clear();
	SetupState.levelIds.clear();
	SetupState.levelCache.clear();
	SetupState.slots = SSetupSlotTable();
}

void InitProgramFileId()
{
	// Reset first, so that a failed lookup leaves the null id and not one from an earlier call.
	SetupState.programId = GUID{};
	CFileInfo info;
	CFileSystem* files = GetFileSystem();
	if (files && files->FindFile("Orvale.exe", &info) && info.Guid())
	{
		SetupState.programId = *info.Guid();
	}
}

std::vector<std::string> SetupRaceRows()
{
	std::vector<std::string> rows;
	// Fixed races from StartPointRace are used directly as row numbers, so the order of the pieces
	// in the translated text decides which name race 1, 2 or 3 shows.
	const CStringArray pieces(Translate("translateInterfaceRaces"), ';');
	for (i32 i = 0; i < pieces.count; ++i)
	{
		rows.emplace_back(pieces.items[i].Text());
	}
	return rows;
}

i32 NthStartPointInUse(const CLevelDescription& level, i32 k)
{
	for (i32 point = 0; point < SetupSlots; ++point)
	{
		// The flag is tested first, so k counts down only at points in use. With points 0, 2 and 5
		// in use, k = 1 passes point 0 and returns 2, while k = 3 finds nothing and returns -1.
		if ((level.startPoints[point].flags & StartPointInUse) && k-- == 0)
		{
			return point;
		}
	}
	return -1;
}

i32 CountSetupStartPoints(const CLevelDescription& level)
{
	i32 count = 0;
	for (i32 point = 0; point < SetupSlots; ++point)
	{
		count += (level.startPoints[point].flags & StartPointInUse) ? 1 : 0;
	}
	return count;
}

i32 StartPointRace(const CLevelDescription& level, i32 index)
{
	// Bits 2 and 3 hold the race: flags 9 (binary 1001) give 2. Flags 1 give 0, which becomes race
	// 1.
	const i32 race = static_cast<i32>((level.startPoints[index].flags >> 2) & 3);
	return race == 0 ? 1 : race;
}

i32 GameTypeRacesFree()
{
	return SetupState.gameTypeInstance && SendScriptEvent(SetupState.gameTypeInstance, GameTypeRacesFreeEvent) != 0 ? 1
																													: 0;
}

const CLevelHeader* FindSetupLevel(const GUID& id)
{
	auto found = SetupState.levelCache.find(id);
	if (found != SetupState.levelCache.end())
	{
		return &found->second;
	}
	CLevelHeader header;
	if (!ReadLevelHeaders(id, header, LevelReadVersion))
	{
		return nullptr;
	}
	// Entries of a std::map stay in place when others are added, so the pointer remains valid
	// until the cache is cleared. A failed read is not cached and is tried again on the next call.
	return &SetupState.levelCache.emplace(id, header).first->second;
}

i32 FillSetupLists(CDialog* dialog, i32 network)
{
	// The lists are emptied before anything can fail, so a return of 0 leaves no rows from an
	// earlier fill, though lists built before the failing step keep their new content.
	SetupState.slotItems.clear();
	SetupState.computerPlayers.clear();
	SetupState.gameTypeIds.clear();
	SetupState.levelIds.clear();
	SetupState.slotItems.emplace_back(Translate("translateInterfacePlayerNone"));
	// The place of the profile name depends on the mode. With two computer players a network
	// screen has none, closed, profile, then the computers in rows 3 and 4; otherwise the rows are
	// none, the computers in rows 1 and 2, then the profile in row 3. Code that turns a slot row
	// into an index of computerPlayers must allow for this offset.
	if (network)
	{
		SetupState.slotItems.emplace_back(Translate("translateMultiplayerSlotClosed"));
		SetupState.slotItems.emplace_back(CurrentProfile.name.Text());
	}
	for (const std::string& path : FindNames(ComputerPlayerPattern))
	{
		SetupState.slotItems.push_back(DisplayName(path, nullptr));
		SetupState.computerPlayers.push_back(BaseName(path));
	}
	if (SetupState.computerPlayers.empty())
	{
		return 0;
	}
	if (!network)
	{
		SetupState.slotItems.emplace_back(CurrentProfile.name.Text());
	}

	std::vector<std::string> gameTypeNames;
	for (const std::string& path : FindNames(GameTypePattern))
	{
		GUID id{};
		gameTypeNames.push_back(DisplayName(path, &id));
		// An id is stored even when the file has none (the null id), because the row number of the
		// combo is the index into gameTypeIds.
		SetupState.gameTypeIds.push_back(id);
	}
	if (gameTypeNames.empty())
	{
		return 0;
	}
	FillRows(dialog, eSetupGameType, gameTypeNames);
	SetupSelectRow(dialog, eSetupGameType, 0);

	const std::vector<std::string> races = SetupRaceRows();
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		FillRows(dialog, eSetupRaceCombo + k, races);
		FillRows(dialog, eSetupSlotCombo + k, SetupState.slotItems);
	}

	// The list is not empty here, and its first entry matches row 0 selected above. Installing
	// must come before FillOptionRows, which reads the class and the instance.
	InstallGameType(LoadScriptClassByKey(SetupState.gameTypeIds[0]));
	FillOptionRows(dialog);

	SetupState.slots = SSetupSlotTable();
	// The cache is emptied before the levels are scanned, so their headers are read from the files
	// again on each fill. Pointers from earlier FindSetupLevel calls end here.
	SetupState.levelCache.clear();

	struct SLevelEntry
	{
		std::string name;
		GUID id;
	};
	std::vector<SLevelEntry> levels;
	for (const std::string& path : FindNames(LevelPattern))
	{
		GUID id{};
		CFileInfo info;
		CFileSystem* files = GetFileSystem();
		// Paths containing '!' are left out of the list, as are files without an id, since levels
		// are found again by id. The loop has entries only if FindNames got a file system.
		if (path.find('!') != std::string::npos || !files->FindFile(path.c_str(), &info) || !info.Guid())
		{
			continue;
		}
		id = *info.Guid();
		const CLevelHeader* level = FindSetupLevel(id);
		// A level needs at least two start points among the slots to be offered.
		if (!level || CountSetupStartPoints(*level) < 2)
		{
			continue;
		}
		levels.push_back({LevelListName(*level, path), id});
	}
	if (levels.empty())
	{
		return 0;
	}
	// Selection sort by the bytes of the names: the first of equal names stays first.
	for (size_t i = 0; i < levels.size(); ++i)
	{
		size_t smallest = i;
		for (size_t j = i + 1; j < levels.size(); ++j)
		{
			// strcmp compares byte values, not letters of a language, so "Z" sorts before "a".
			if (std::strcmp(levels[j].name.c_str(), levels[smallest].name.c_str()) < 0)
			{
				smallest = j;
			}
		}
		std::swap(levels[i], levels[smallest]);
	}
	std::vector<std::string> names;
	for (const SLevelEntry& level : levels)
	{
		names.push_back(level.name);
		// Names and ids are appended in the same sorted order, which makes a row of the level list
		// the index of its id.
		SetupState.levelIds.push_back(level.id);
	}
	FillRows(dialog, eSetupLevelList, names);
	return 1;
}

i32 SelectSetupLevel(CDialog* dialog, i32 row, CLevelHeader* out)
{
	if (row < 0 || row >= static_cast<i32>(SetupState.levelIds.size()))
	{
		return 0;
	}
	const CLevelHeader* level = FindSetupLevel(SetupState.levelIds[static_cast<size_t>(row)]);
	if (!level)
	{
		return 0;
	}
	if (out)
	{
		*out = *level;
	}
	// The facts use money values that the game-type script may have set, so SetGameOption writes
	// the resources field again after an option changes.
	ShowLevelFacts(dialog, *level);
	const i32 count = CountSetupStartPoints(*level);
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		// With four start points, slots 0 to 3 become open with row 0 selected, and the others are
		// hidden with no row selected and marked as having no start point.
		const bool used = k < count;
		SetupSelectRow(dialog, eSetupRaceCombo + k, used ? 0 : -1);
		SetupSelectRow(dialog, eSetupSlotCombo + k, used ? 0 : -1);
		SetupShowControl(dialog, eSetupSlotCombo + k, used ? 1 : 0);
		SetupShowControl(dialog, eSetupRaceCombo + k, 0);
		SetupState.slots.values[k] = used ? eSlotOpen : eSlotNoStartPoint;
	}
	// Must follow the loop, which puts the race combos back to row 0 and would otherwise overwrite
	// the fixed races.
	ApplyRaceRule(dialog, *level);
	return 1;
}

void SelectGameType(CDialog* dialog, i32 row)
{
	// A row outside the list gives a null class. The current game type is then released, and
	// FillOptionRows hides all option rows.
	CScriptClass* scriptClass = row >= 0 && row < static_cast<i32>(SetupState.gameTypeIds.size())
									? LoadScriptClassByKey(SetupState.gameTypeIds[static_cast<size_t>(row)])
									: nullptr;
	InstallGameType(scriptClass);
	FillOptionRows(dialog);
	if (const CLevelHeader* level = SelectedLevel(dialog))
	{
		ApplyRaceRule(dialog, *level);
	}
}

void SetGameOption(CDialog* dialog, i32 row, i32 state)
{
	// A state of -1 means that no row is selected; it must not reach the script, where the cast to
	// unsigned would turn it into a huge number.
	if (row < 0 || row >= SetupState.optionRowCount || state < 0 || !SetupState.gameTypeInstance)
	{
		return;
	}
	(void)CallScriptFunction1(SetupState.gameTypeInstance, SetupState.optionCommands[row], static_cast<u32>(state));
	if (const CLevelHeader* level = SelectedLevel(dialog))
	{
		ApplyRaceRule(dialog, *level);
		// The script may have changed what a load is worth.
		SetNumber(dialog, eSetupResources, ResourceValue(level->totalResources));
	}
	// One option may change others.
	for (i32 used = 0; used < SetupState.optionRowCount; ++used)
	{
		// Only the selections are read back; the set of rows and their names stay as
		// FillOptionRows built them.
		SetupSelectRow(dialog, eSetupOptionCombo + used,
					   SetupState.gameTypeClass->GetCommandState(SetupState.optionCommands[used], InstanceVariables()));
	}
}

void ShowHostSettings(CDialog* dialog, const SHostSetupRecord& record, u32 changes)
{
	CFileSystem* files = GetFileSystem();
	if (changes & 0x10)
	{
		// Released even if the new file turns out not to be here, so the screen does not go on
		// showing options of the former game type.
		ReleaseGameType();
		CCountedString path;
		if (files && !files->FindFileByGuid(path, &record.gameTypeFile).IsEmpty())
		{
			// Only a file this machine holds, run in the script machine like every script.
			InstallGameType(LoadScriptClassByKey(record.gameTypeFile));
			dialog->SetControlText(eSetupGameType, DisplayName(path.Text(), nullptr).c_str());
		}
		else
		{
			dialog->SetControlText(eSetupGameType, "");
		}
	}
	// Looked up whatever the change bits say, because the slot and race rows further down depend
	// on the level on each call.
	const CLevelHeader* level = nullptr;
	CCountedString levelPath;
	if (files && !IsNullGuid(record.levelFile) && !files->FindFileByGuid(levelPath, &record.levelFile).IsEmpty())
	{
		level = FindSetupLevel(record.levelFile);
	}
	if (changes & 0x8)
	{
		if (level)
		{
			dialog->SetControlText(eSetupLevelList, LevelListName(*level, levelPath.Text()).c_str());
			ShowLevelFacts(dialog, *level);
		}
		else
		{
			for (i32 id :
				 {static_cast<i32>(eSetupLevelList), static_cast<i32>(eSetupSurface), static_cast<i32>(eSetupSizeClass),
				  static_cast<i32>(eSetupResources), static_cast<i32>(eSetupStartPoints)})
			{
				dialog->SetControlText(id, "");
			}
		}
	}
	CScriptInstance* instance = SetupState.gameTypeInstance;
	// The host's option values are the raw variables of its instance. They are copied only when
	// the size matches this instance exactly; otherwise the instance keeps its own values. This
	// has to precede CountOptionRows, which decides from the variables which options are shown.
	if (instance && record.optionData.size() == instance->variableSize)
	{
		std::memcpy(instance->Variables(), record.optionData.data(), record.optionData.size());
	}
	CountOptionRows();
	for (i32 row = 0; row < SetupState.optionRowCount; ++row)
	{
		const i32 command = SetupState.optionCommands[row];
		dialog->SetControlText(eSetupOptionLabel + row, SetupState.gameTypeClass->GetCommandDescription(command));
		// The combo gets just the text of the current state, not a list of states, since a client
		// does not choose options.
		dialog->SetControlText(eSetupOptionCombo + row,
							   SetupState.gameTypeClass->GetCommandStateText(command, InstanceVariables()));
		SetupShowControl(dialog, eSetupOptionLabel + row, 1);
		SetupShowControl(dialog, eSetupOptionCombo + row, 1);
	}
	HideOptionRows(dialog, SetupState.optionRowCount);
	// Without both the level and the game type no slot is shown, even if the record holds slot
	// values.
	const i32 count = level && instance ? CountSetupStartPoints(*level) : 0;
	const i32 racesFree = GameTypeRacesFree();
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		SetupShowControl(dialog, eSetupSlotCombo + k, k < count ? 1 : 0);
		SetupShowControl(dialog, eSetupRaceCombo + k, k < count ? 1 : 0);
		i32 race = 0;
		if (racesFree)
		{
			// The byte 255 stands for no selection and becomes row -1; other values are row
			// numbers.
			race = record.races[k] == 255 ? -1 : record.races[k];
		}
		else if (const i32 point = level ? NthStartPointInUse(*level, k) : -1; point >= 0)
		{
			// Slot k belongs to the k-th start point in use, as on the host.
			race = StartPointRace(*level, point);
		}
		SetupSelectRow(dialog, eSetupRaceCombo + k, race);
		// Race combos are disabled here even when races are free, as this function only displays
		// what the record says.
		SetupEnableControl(dialog, eSetupRaceCombo + k, 0);
	}
	if (CControl* box = dialog->GetControl(eSetupRandomPositions))
	{
		// The checked bit is cleared and set again from the record, leaving the other state bits
		// of the control alone.
		box->state = (box->state & ~ControlChecked) | ((record.state & eHostSetupRandomPositions) ? ControlChecked : 0);
	}
}

u32 FindMissingSetupFiles(const SHostSetupRecord& record)
{
	const struct
	{
		const GUID* id;
		u32 bit;
	} files[] = {{&record.gameTypeFile, 0x4000}, {&record.levelFile, 0x1000}, {&record.landFile, 0x2000}};
	u32 missing = 0;
	CFileSystem* fileSystem = GetFileSystem();
	for (const auto& file : files)
	{
		CCountedString path;
		// A null id means that the host named no such file, so it is not reported. Without a file
		// system each named file counts as missing. If the level and the land are absent, the
		// result is 0x1000 | 0x2000 = 0x3000.
		if (!IsNullGuid(*file.id) && (!fileSystem || fileSystem->FindFileByGuid(path, file.id).IsEmpty()))
		{
			missing |= file.bit;
		}
	}
	return missing;
}

i32 SetupControlSelection(CDialog* dialog, i32 id)
{
	CControl* control = dialog ? dialog->GetControl(id) : nullptr;
	// A hidden or disabled control may still hold a row from earlier use; SetupControlRow is the
	// call that reports it regardless.
	if (!control || (control->state & (ControlDisabled | ControlHidden)))
	{
		return -1;
	}
	return SetupControlRow(dialog, id);
}

i32 SetupControlRow(CDialog* dialog, i32 id)
{
	CListBox* list = RowsOf(dialog, id);
	return list ? list->selection : -1;
}

std::string SetupControlRowText(CDialog* dialog, i32 id)
{
	CListBox* list = RowsOf(dialog, id);
	CCountedString text;
	// A negative result from GetItemText is treated as no text, which covers a list whose
	// selection names no row.
	if (!list || list->GetItemText(list->selection, text) < 0)
	{
		return {};
	}
	return text.Text();
}

void SetupSelectRow(CDialog* dialog, i32 id, i32 row)
{
	// Tried before RowsOf, which would return the list inside a combo; the row has to be set
	// through the combo itself.
	if (CComboBox* combo = Combo(dialog, id))
	{
		(void)combo->SetCurSel(row);
	}
	else if (CListBox* list = RowsOf(dialog, id))
	{
		(void)list->SetCurSel(row);
	}
}

void SetupShowControl(CDialog* dialog, i32 id, i32 show)
{
	if (CControl* control = dialog ? dialog->GetControl(id) : nullptr)
	{
		(void)control->Show(show ? 5 : 0);
	}
}

void SetupEnableControl(CDialog* dialog, i32 id, i32 enable)
{
	if (CControl* control = dialog ? dialog->GetControl(id) : nullptr)
	{
		(void)control->Enable(enable);
	}
}
