// The editor's level dialogs: new level, open, save as and level properties. A dialog that changes the level only
// builds the command that does it; the command goes into the editor's queue when the dialog closes.

#include "editor/EditorDialogs.h"

#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "editor/MapEditor.h"
#include "game/Player.h"
#include "gui/Dialog.h"
#include "gui/Font.h"
#include "gui/LookTable.h"
#include "gui/controls/Button.h"
#include "gui/controls/ListBox.h"
#include "gui/controls/Slider.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
/** Dialog message types. */
enum : u32
{
	eMessageCommand = 0,
	eMessageInit = 1,
	eMessageClose = 2,
	eMessageScroll = 276,
	eMessageDoubleClick = 515,
	eMessageEditNotify = 1281,
};

/** Control ids of the level dialogs. */
enum : i32
{
	eIdOk = 1,
	eIdCancel = 2,
	eIdSmall = 1133,
	eIdMedium = 1048,
	eIdLarge = 1134,
	eIdExtraLarge = 1135,
	eIdBase = 1149,
	// The eight surface ids run without a gap, so id minus the first is the surface index: 1140 is
	// surface 3. The loops over the buttons and the terrain set index depend on this.
	eIdSurfaceFirst = 1137,
	eIdSurfaceLast = 1144,
	eIdNormal = 1145,
	eIdLava = 1147,
	eIdShipyards = 1371,
	eIdSeaLevel = 1170,
	eIdLevelName = 1131,
	eIdFileName = 1150,
	// Shares 1132 with the save-as name below; the two belong to different dialogs, and an id is
	// only looked up within its own dialog.
	eIdPropertiesFileName = 1132,
	eIdSaveAsName = 1132,
	eIdLevelList = 1130,
	eIdSortByName = 1393,
	eIdSortByFile = 1394,
};

/** Dialog resources. */
enum : u16
{
	eNewLevelDialog = 128,
	eOpenLevelDialog = 127,
	eSaveAsDialog = 15517,
	ePropertiesDialog = 129,
};

/** What the open dialog builds: the command waiting for the close, and its sides' lists. */
struct SDialogState
{
	// Set by OK and read at the close message, so a dialog closed in another way queues nothing.
	bool newPending = false;
	CMapEditor::CNewLevelRecord newRecord;
	bool openPending = false;
	std::string openName;
	// The chosen surface plus one, which leaves 0 free to mean that no change is waiting.
	i32 terrainSetPending = 0;
	// Runs parallel to fileNames: the same index in both is the same level, so entries must be
	// added, swapped and cleared in pairs.
	std::vector<std::string> displayNames;
	std::vector<std::string> fileNames;
};

// Shared by the new, open and properties procedures; each resets its own pending field on the init
// message, so nothing carries over from an earlier run.
SDialogState DialogState;

// The cast gives null for a missing control as well as for one that is not a button. Checked then
// answers false and Check does nothing, so callers need no test of their own.
CButton* ButtonOf(CDialog* dialog, i32 id)
{
	return dialog ? dynamic_cast<CButton*>(dialog->GetControl(id)) : nullptr;
}

bool Checked(CDialog* dialog, i32 id)
{
	const CButton* button = ButtonOf(dialog, id);
	return button && button->GetCheck();
}

void Check(CDialog* dialog, i32 id, i32 on)
{
	if (CButton* button = ButtonOf(dialog, id))
	{
		button->SetCheck(on);
	}
}

/** The first checked surface button as 0..7, or -1. */
i32 CheckedSurface(CDialog* dialog)
{
	for (i32 id = eIdSurfaceFirst; id <= eIdSurfaceLast; ++id)
	{
		if (Checked(dialog, id))
		{
			return id - eIdSurfaceFirst;
		}
	}
	return -1;
}

/** Land kind from Normal, Shipyards and Lava: 0, 1 or 2; -1 when neither Normal nor Lava is checked. */
i32 CheckedLandKind(CDialog* dialog)
{
	// Shipyards counts only together with Normal. Normal alone gives 0, Normal with Shipyards 1,
	// Lava without Normal 2, and Shipyards alone still gives -1.
	if (Checked(dialog, eIdNormal))
	{
		return Checked(dialog, eIdShipyards) ? 1 : 0;
	}
	return Checked(dialog, eIdLava) ? 2 : -1;
}

/** Lava and Shipyards exclude each other: a click on either clears Shipyards while Lava is checked. */
void KeepLavaWithoutShipyards(CDialog* dialog, i32 id)
{
	if (id == eIdLava || (id == eIdShipyards && Checked(dialog, eIdLava)))
	{
		Check(dialog, eIdShipyards, 0);
	}
}

/** The text of control @p id, at most CMapEditor::eMaxDialogName characters (longer text is cut). */
std::string ReadName(CDialog* dialog, i32 id)
{
	// One byte longer than the limit to hold the terminator, and zeroed so that a control that
	// delivers no text reads as an empty name.
	char buffer[CMapEditor::eMaxDialogName + 1] = {};
	(void)dialog->GetControlText(id, buffer, static_cast<i32>(sizeof(buffer)));
	buffer[sizeof(buffer) - 1] = 0;
	return buffer;
}

CTrackBar* TrackBarOf(CDialog* dialog)
{
	return dynamic_cast<CTrackBar*>(dialog->GetControl(eIdSeaLevel));
}

/** Runs the dialog of resource @p id (@p name in the error line) with @p proc, modal; the result of the run, 0 when
 * it could not be built, said on standard error: a level dialog that silently fails leaves the player at a menu that
 * does nothing. */
i32 RunDialog(u16 id, const char* name, DialogProc proc)
{
	// The reference from new belongs to this function and is released on both the failing and the
	// normal path.
	CDialog* dialog = new CDialog;
	if (!dialog->CreateFromResource(id, nullptr))
	{
		std::fprintf(stderr, "orvale: the editor's %s dialog (resource %u) cannot be built\n", name,
					 static_cast<unsigned>(id));
		dialog->Release();
		return 0;
	}
	const i32 result = dialog->Run(proc, 0, 1, 0);
	dialog->Release();
	return result;
}

/** The base name of a listed level file: the part after the folder up to the last dot. */
std::string BaseName(const char* path)
{
	// The dot is searched for after the last backslash only, so a dot in a folder name cannot cut
	// the result. "Levels\a.b.mis" gives "a.b", and a name without a dot is kept whole.
	const char* slash = std::strrchr(path, '\\');
	const char* base = slash ? slash + 1 : path;
	const char* dot = std::strrchr(base, '.');
	return std::string(base, dot ? static_cast<size_t>(dot - base) : std::strlen(base));
}

/** The registered file names that match @p pattern, in the file system's order. */
std::vector<std::string> FindNames(const char* pattern)
{
	std::vector<std::string> names;
	CFileSystem* fileSystem = GetFileSystem();
	CCountedString found;
	// Without a file system the search counts as failed, and the caller gets an empty list.
	const int search = fileSystem ? fileSystem->FindFirst(pattern, found) : -1;
	if (search < 0)
	{
		return names;
	}
	// FindFirst has already delivered the first match in found, so it is stored before FindNext
	// overwrites it.
	do
	{
		names.emplace_back(found.Text() ? found.Text() : "");
	} while (fileSystem->FindNext(search, found) == 0);
	fileSystem->FindClose(search);
	return names;
}

/** Sorts both lists by @p byName's list (byte order) and refills the list box, keeping the selected level. */
void SortLevelList(CDialog* dialog, bool byName)
{
	CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(eIdLevelList));
	std::vector<std::string>& keys = byName ? DialogState.displayNames : DialogState.fileNames;
	std::vector<std::string>& other = byName ? DialogState.fileNames : DialogState.displayNames;
	i32 followed = list ? list->selection : -1;
	// A selection sort: every swap moves the same two entries of both lists, and the selection follows its entry.
	for (size_t i = 0; i < keys.size(); ++i)
	{
		size_t least = i;
		for (size_t j = i + 1; j < keys.size(); ++j)
		{
			// The strict comparison keeps the earliest of equal keys as the least, so equal
			// entries cause no swap by themselves.
			least = keys[j] < keys[least] ? j : least;
		}
		if (least != i)
		{
			std::swap(keys[i], keys[least]);
			std::swap(other[i], other[least]);
			// If the selection is row 2 and rows 0 and 2 are swapped, it becomes 0; if it was row
			// 0 it becomes 2; any other row stays.
			followed = followed == static_cast<i32>(i)
						   ? static_cast<i32>(least)
						   : (followed == static_cast<i32>(least) ? static_cast<i32>(i) : followed);
		}
	}
	if (!list)
	{
		return;
	}
	// The box shows the sorted list itself, so display names or file names depending on the order.
	// Its row numbers then match the indices of both lists, which the open command relies on.
	list->ResetContent();
	for (const std::string& row : keys)
	{
		(void)list->InsertItem(list->Count(), row.c_str(), 0);
	}
	(void)list->SetCurSel(followed);
}
} // namespace

// OK only fills the record and sets the pending flag; the close message queues the command. Init
// and close go on to the default procedure, while handled OK and Cancel clicks return 1 at once.
i32 NewLevelDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CMapEditor* editor = MapEditor;
	switch (type)
	{
	case eMessageInit:
		if (CTrackBar* sea = TrackBarOf(dialog))
		{
			sea->SetRange(0, 12800, 0);
			sea->SetPos(2048);
		}
		for (i32 surface = eIdSurfaceFirst; surface <= eIdSurfaceLast; ++surface)
		{
			Check(dialog, surface, 0);
		}
		if (CControl* ruins = dialog->GetControl(eIdSurfaceLast))
		{
			(void)ruins->Show(0);
		}
		// The mask with 7 keeps the index within 0..7, so the id cannot leave the surface buttons:
		// index 3 checks 1140.
		Check(dialog, eIdSurfaceFirst + (editor ? (editor->terrainSetIndex & 7) : 0), 1);
		Check(dialog, eIdSmall, 1);
		Check(dialog, eIdNormal, 1);
		Check(dialog, eIdShipyards, 1);
		Check(dialog, eIdLava, 0);
		dialog->SetControlText(eIdLevelName, Translate("translateEditorNoname"));
		DialogState.newPending = false;
		break;
	case eMessageCommand:
		KeepLavaWithoutShipyards(dialog, id);
		if (id == eIdOk && editor)
		{
			CMapEditor::CNewLevelRecord record;
			// No checked surface gives -1, which is raised to 0, the first surface. The land kind
			// below is treated the same way.
			const i32 surface = std::max(CheckedSurface(dialog), 0);
			editor->terrainSetIndex = surface;
			// File numbers start at 1 while surfaces start at 0: surface 3 gives "teren4".
			std::snprintf(record.terrainSet, sizeof(record.terrainSet), "teren%d", surface + 1);
			record.landKind = static_cast<u32>(std::max(CheckedLandKind(dialog), 0));
			static constexpr struct
			{
				i32 id;
				u32 width;
				u32 height;
			} Sizes[] = {{eIdSmall, 96, 96},
						 {eIdMedium, 160, 160},
						 {eIdLarge, 192, 256},
						 {eIdExtraLarge, 256, 256},
						 {eIdBase, 64, 80}};
			// The size used when none of the size buttons is checked; otherwise the first checked
			// entry of the table wins.
			record.width = record.height = 64;
			for (const auto& size : Sizes)
			{
				if (Checked(dialog, size.id))
				{
					record.width = size.width;
					record.height = size.height;
					break;
				}
			}
			const CTrackBar* sea = TrackBarOf(dialog);
			// A negative position is raised to 0 before the cast, which would otherwise turn it
			// into a huge unsigned value. Without a slider the init position of 2048 applies.
			record.seaLevel = sea ? static_cast<u32>(std::max(sea->position, 0)) : 2048;
			editor->levelName = ReadName(dialog, eIdLevelName);
			editor->levelFileName = ReadName(dialog, eIdFileName);
			// The record and its flag must be complete before Close, because the close message
			// reads them.
			DialogState.newRecord = record;
			DialogState.newPending = true;
			(void)dialog->Close(-1);
			return 1;
		}
		if (id == eIdCancel)
		{
			(void)dialog->Close(-1);
			return 1;
		}
		break;
	case eMessageClose:
		if (DialogState.newPending && editor)
		{
			(void)editor->QueueNewLevel(DialogState.newRecord);
		}
		// Cleared once it is used, so a further close message cannot queue the same level twice.
		DialogState.newPending = false;
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 OpenLevelDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CMapEditor* editor = MapEditor;
	switch (type)
	{
	case eMessageInit:
	{
		DialogState.openPending = false;
		DialogState.displayNames.clear();
		DialogState.fileNames.clear();
		// Missions are searched first, so a base name that exists with both endings is listed
		// once, from its mission file.
		for (const char* pattern : {"Levels\\*.mis", "Levels\\*.lnd"})
		{
			for (const std::string& path : FindNames(pattern))
			{
				const std::string base = BaseName(path.c_str());
				// Reserved names, names no open command can carry, and a name listed already are left out.
				if (base.empty() || base[0] == '!' || base.size() > static_cast<size_t>(CMapEditor::eMaxDialogName) ||
					std::find(DialogState.fileNames.begin(), DialogState.fileNames.end(), base) !=
						DialogState.fileNames.end())
				{
					continue;
				}
				// A fresh header for each file; when no guid is found nothing is read into it, and
				// no title of the previous file can leak in.
				CLevelHeader header;
				GUID guid{};
				if (FindLevelFileGuid(eMissionFile, base.c_str(), guid))
				{
					(void)ReadLevelHeaders(guid, header, 15);
				}
				const char* name = header.name.Text() ? header.name.Text() : "";
				// The stored title serves as a translation key. An empty title is not looked up,
				// but its entry is still added to keep both lists the same length.
				DialogState.displayNames.emplace_back(name[0] ? Translate(name) : "");
				DialogState.fileNames.push_back(base);
			}
		}
		(void)OpenLevelDialogProc(dialog, eMessageCommand, eIdSortByFile, 0);
		// Marks the order that the sort command just above has applied; that call also puts the
		// rows into the list box for the first time.
		Check(dialog, eIdSortByFile, 1);
		break;
	}
	case eMessageCommand:
	case eMessageDoubleClick:
		if (id == eIdSortByName || id == eIdSortByFile)
		{
			SortLevelList(dialog, id == eIdSortByName);
			return 1;
		}
		// A double click on the list counts as OK.
		if (id == eIdOk || (type == eMessageDoubleClick && id == eIdLevelList))
		{
			const CListBox* list = dynamic_cast<CListBox*>(dialog->GetControl(eIdLevelList));
			const i32 row = list ? list->selection : -1;
			// With no row selected the click is swallowed and the dialog stays open.
			if (row >= 0 && row < static_cast<i32>(DialogState.fileNames.size()))
			{
				// Copied out of the list because the close message clears both lists, while the
				// name is still needed for the command.
				DialogState.openName = DialogState.fileNames[static_cast<size_t>(row)];
				DialogState.openPending = true;
				(void)dialog->Close(-1);
			}
			return 1;
		}
		if (id == eIdCancel)
		{
			(void)dialog->Close(-1);
			return 1;
		}
		break;
	case eMessageClose:
		if (DialogState.openPending && editor)
		{
			(void)editor->QueueCommand(CMapEditor::eCommandOpenLevel, 0, DialogState.openName.c_str());
		}
		DialogState.openPending = false;
		DialogState.displayNames.clear();
		DialogState.fileNames.clear();
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 SaveAsDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CMapEditor* editor = MapEditor;
	// The edit control's notification with parameter 1 takes the same path as the OK button.
	if ((type == eMessageCommand && id == eIdOk) ||
		(type == eMessageEditNotify && id == eIdSaveAsName && parameter == 1))
	{
		const std::string name = ReadName(dialog, eIdSaveAsName);
		// A leading '!' is reserved; the open dialog leaves such names out too. The refusal text
		// starts with '!' itself, so pressing OK on it unchanged is refused again.
		if (!name.empty() && name[0] == '!')
		{
			const std::string refused = std::string("!") + Translate("translateEditorInvalidName");
			dialog->SetControlText(eIdSaveAsName, refused.c_str());
			return 1;
		}
		// Saving happens here, while the dialog is still open, and not through the queue, because
		// a refusal has to keep the dialog up. An empty name, or no editor, closes it without
		// saving.
		if (!name.empty() && editor && !editor->SaveLevelAs(name.c_str()))
		{
			return 1; // the name was refused with its message; the dialog stays for another
		}
		(void)dialog->Close(-1);
		return 1;
	}
	if (type == eMessageCommand && id == eIdCancel)
	{
		(void)dialog->Close(-1);
		return 1;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 LevelPropertiesDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CMapEditor* editor = MapEditor;
	CLevelMap* level = CurrentLevel;
	switch (type)
	{
	case eMessageInit:
	{
		if (CTrackBar* sea = TrackBarOf(dialog))
		{
			sea->SetRange(0, 8190, 0);
			sea->SetPos(level ? level->seaLevel : 2048);
		}
		for (i32 surface = eIdSurfaceFirst; surface <= eIdSurfaceLast; ++surface)
		{
			Check(dialog, surface, 0);
		}
		if (CControl* ruins = dialog->GetControl(eIdSurfaceLast))
		{
			(void)ruins->Show(0);
		}
		// The terrain set's number: the digit in front of the last dot of its file name; none leaves the
		// surface buttons unchecked and the index as it was.
		CCountedString setName;
		const std::string base = BaseName(LevelFileBaseName(setName, CurrentTerrainSetGuid).Text());
		// Only '1' to '8' are accepted. A base name of "teren3" gives '3', so index 2 and button
		// 1139.
		const char digit = base.empty() ? 0 : base.back();
		if (editor && digit >= '1' && digit <= '8')
		{
			editor->terrainSetIndex = digit - '1';
			Check(dialog, eIdSurfaceFirst + editor->terrainSetIndex, 1);
		}
		// The reverse of CheckedLandKind: 0 checks Normal, 1 Normal and Shipyards, 2 Lava alone.
		// Without a level it falls back to 0.
		const i32 kind = level ? level->description.landKind : 0;
		Check(dialog, eIdNormal, kind == 2 ? 0 : 1);
		Check(dialog, eIdLava, kind == 2 ? 1 : 0);
		Check(dialog, eIdShipyards, kind == 1 ? 1 : 0);
		if (editor)
		{
			dialog->SetControlText(eIdLevelName, editor->levelName.c_str());
			dialog->SetControlText(eIdPropertiesFileName, editor->levelFileName.c_str());
		}
		DialogState.terrainSetPending = 0;
		break;
	}
	case eMessageScroll:
		if (id == eIdSeaLevel && level)
		{
			// The slider writes to the level while it moves, not at OK; the terrain itself is
			// recomputed only when the dialog closes.
			level->seaLevel = static_cast<i32>(parameter);
		}
		return 1;
	case eMessageCommand:
		KeepLavaWithoutShipyards(dialog, id);
		if (id == eIdOk && editor)
		{
			const i32 surface = std::max(CheckedSurface(dialog), 0);
			// Only a surface that differs from the current index asks for a new terrain set.
			// Surface 0 is stored as 1, since 0 means none.
			if (surface != editor->terrainSetIndex)
			{
				DialogState.terrainSetPending = surface + 1;
			}
			const i32 kind = CheckedLandKind(dialog);
			// With neither Normal nor Lava checked the kind is -1, and the level keeps the land
			// kind it had.
			if (kind >= 0 && level)
			{
				level->description.landKind = static_cast<u8>(kind);
			}
			editor->levelName = ReadName(dialog, eIdLevelName);
			// An empty name is kept by the editor but does not overwrite the name in the level's
			// description.
			if (!editor->levelName.empty() && level)
			{
				level->description.name = editor->levelName.c_str();
			}
			editor->levelFileName = ReadName(dialog, eIdPropertiesFileName);
			(void)dialog->Close(-1);
			return 1;
		}
		if (id == eIdCancel)
		{
			(void)dialog->Close(-1);
			return 1;
		}
		break;
	case eMessageClose:
		// A waiting terrain set is queued in place of the recompute below. This branch does not
		// ask how the dialog was closed, since the slider may have changed the sea level even when
		// Cancel was pressed.
		if (editor && DialogState.terrainSetPending)
		{
			(void)editor->QueueCommand(CMapEditor::eCommandTerrainSet, DialogState.terrainSetPending);
		}
		else if (level)
		{
			// Sea level and land kind take effect.
			(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
		}
		DialogState.terrainSetPending = 0;
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

i32 CMapEditor::RunNewLevelDialog()
{
	return RunDialog(eNewLevelDialog, "new level", &NewLevelDialogProc);
}

i32 CMapEditor::RunOpenLevelDialog()
{
	return RunDialog(eOpenLevelDialog, "open level", &OpenLevelDialogProc);
}

i32 CMapEditor::RunSaveAsDialog()
{
	return RunDialog(eSaveAsDialog, "save as", &SaveAsDialogProc);
}

i32 CMapEditor::RunPropertiesDialog()
{
	return RunDialog(ePropertiesDialog, "level properties", &LevelPropertiesDialogProc);
}

namespace
{
/** Players dialog: the race buttons of row k are 1307 + 3k (RIR, ED, LC), the delete box of player n 1376 + n. */
constexpr i32 PlayerRaceFirstId = 1307;
// Race ids stay below this one for up to 23 rows: row 22 ends at 1307 + 66 + 2 = 1375. More rows
// would run into the delete ids.
constexpr i32 PlayerDeleteFirstId = 1376;
// Bit n stands for player n. Zeroed on init, since OK only adds bits.
i32 PlayersDeleteMask = 0;
bool PlayersPending = false;

void MakePlayersStatic(CDialog* dialog, const char* text, const CRect& at, u32 style = 0x50000000)
{
	CStatic* label = new CStatic;
	(void)label->Create(dialog, at, style, -1, text, nullptr, ControlPixelLayout);
	label->Release();
}

void MakePlayersButton(CDialog* dialog, i32 id, const char* text, u32 style, const CRect& at)
{
	// The local reference is given up once the button is created; later code reaches the button
	// through the dialog by its id.
	CButton* button = new CButton;
	(void)button->Create(dialog, at, style, id, text, nullptr, ControlPixelLayout);
	button->Release();
}

i32 TextWidth(const char* text)
{
	const CFont* font = LookTableFont(GetLookTable(0));
	// The 40 stands in when there is no font to measure with.
	return font ? MeasureText(text, 0, *font, 0, nullptr).width : 40;
}
} // namespace

i32 PlayersDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	CMapEditor* editor = MapEditor;
	if (type == eMessageInit)
	{
		PlayersPending = false;
		PlayersDeleteMask = 0;
		const CFont* font = LookTableFont(GetLookTable(0));
		// The line height is the unit of the vertical layout; 12 is used without a font.
		const i32 line = font ? MeasureText("Xg", 0, *font, 0, nullptr).height : 12;
		const i32 playerWidth = TextWidth(Translate("translateEditorPlayer"));
		const i32 raceWidth = TextWidth(Translate("translateRaceRIR"));
		const i32 deleteWidth = TextWidth(Translate("translateEditorDelete")) * 3 / 2;
		const i32 rowWidth = playerWidth + 3 * raceWidth + deleteWidth;
		const CRect client = dialog->GetClientRect();
		const i32 players = static_cast<i32>(parameter);
		// The free width is shared out evenly: one column leaves two gaps, two columns three. A
		// client width of 400 with rows of 160 gives (400 - 160) / 2 = 120.
		const i32 margin = (client.Width() - rowWidth * (players > 8 ? 2 : 1)) / (players > 8 ? 3 : 2);
		i32 x = margin;
		MakePlayersStatic(dialog, Translate("translateEditorPlayer"), {x, line, x + playerWidth, 2 * line});
		x += playerWidth;
		for (const char* key : {"translateRaceRIR", "translateRaceED", "translateRaceLC"})
		{
			MakePlayersStatic(dialog, Translate(key), {x, line, x + raceWidth, 2 * line});
			x += raceWidth;
		}
		// Counts the players that exist, while n is the table slot. Race ids go by row and delete
		// ids by n, so the OK branch has to walk the table in the same way.
		i32 row = 0;
		for (i32 n = 0; n < CMapEditor::ePlayers; ++n)
		{
			const CPlayer* player = PlayerTable[n];
			if (!player)
			{
				continue;
			}
			const i32 column = row >= 8 ? 1 : 0;
			const i32 left = margin + column * (rowWidth + line);
			// Rows are one and a half lines apart and start again at the top after eight. With a
			// line of 12, row 9 lands in column 1 at 24 + 18 + 6 = 48.
			const i32 top = 2 * line + (row % 8) * line * 3 / 2 + line / 2;
			char number[12];
			std::snprintf(number, sizeof(number), "%d", n);
			MakePlayersStatic(dialog, number, {left, top, left + playerWidth, top + line}, 0x50000001);
			for (i32 race = 0; race < 3; ++race)
			{
				const i32 bx = left + playerWidth + race * raceWidth;
				const i32 buttonId = PlayerRaceFirstId + 3 * row + race;
				MakePlayersButton(dialog, buttonId, "", 0x50000009 | (race == 0 ? 0x00020000u : 0u),
								  {bx, top, bx + line, top + line});
				// Races are stored from 1 and the buttons count from 0. A race outside 1..3 leaves
				// all three buttons of the row unchecked.
				if (player->race == race + 1)
				{
					if (CButton* button = ButtonOf(dialog, buttonId))
					{
						button->SetCheck(1);
					}
				}
			}
			const i32 dx = left + playerWidth + 3 * raceWidth;
			MakePlayersButton(dialog, PlayerDeleteFirstId + n, Translate("translateEditorDelete"),
							  0x50000003 | ButtonStylePushLike, {dx, top, dx + deleteWidth, top + line});
			++row;
		}
		// Both buttons take the width of the longer label plus a quarter, so the pair can be
		// centred with one line height between them.
		const i32 buttonWidth = std::max(TextWidth(Translate("translateDialogButtonOK")),
										 TextWidth(Translate("translateDialogButtonCancel"))) *
								5 / 4;
		const i32 top = client.bottom - 3 * line;
		const i32 left = (client.Width() - 2 * buttonWidth - line) / 2;
		MakePlayersButton(dialog, eIdOk, Translate("translateDialogButtonOK"), 0x50000000,
						  {left, top, left + buttonWidth, top + line});
		MakePlayersButton(dialog, eIdCancel, Translate("translateDialogButtonCancel"), 0x50000000,
						  {left + buttonWidth + line, top, left + 2 * buttonWidth + line, top + line});
	}
	else if (type == eMessageCommand && id == eIdOk)
	{
		i32 row = 0;
		for (i32 n = 0; n < CMapEditor::ePlayers; ++n)
		{
			CPlayer* player = PlayerTable[n];
			if (!player)
			{
				continue;
			}
			for (i32 race = 0; race < 3; ++race)
			{
				if (Checked(dialog, PlayerRaceFirstId + 3 * row + race))
				{
					// The race changes at once on OK, while deletions wait for the queued command.
					// A row without a checked button keeps its race.
					player->race = race + 1;
				}
			}
			// Deleting players 1 and 3 gives 2 + 8 = 10.
			PlayersDeleteMask |= Checked(dialog, PlayerDeleteFirstId + n) ? 1 << n : 0;
			++row;
		}
		// Set even when the mask is 0, so OK queues the command when only races were changed, or
		// nothing at all.
		PlayersPending = true;
		(void)dialog->Close(-1);
		return 1;
	}
	else if (type == eMessageCommand && id == eIdCancel)
	{
		(void)dialog->Close(-1);
		return 1;
	}
	else if (type == eMessageClose)
	{
		if (PlayersPending && editor)
		{
			(void)editor->QueueCommand(CMapEditor::eCommandPlayers, PlayersDeleteMask);
		}
		PlayersPending = false;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

CDialog* MakePlayersDialog()
{
	i32 players = 0;
	for (const CPlayer* player : PlayerTable)
	{
		players += player ? 1 : 0;
	}
	// The limit of 8 must match the one in PlayersDialogProc, which lays out a second column above
	// it and needs the double width.
	const i32 width = static_cast<i32>((players > 8 ? 400 : 200) * GuiScaleX);
	const i32 height = static_cast<i32>(250 * GuiScaleY);
	CDialog* dialog = new CDialog;
	if (!dialog->Create(0x10400801, CRect{0, 0, width, height}, nullptr))
	{
		dialog->Release();
		return nullptr;
	}
	// The caller takes over the reference and has to release it after the run.
	return dialog;
}

i32 CMapEditor::RunPlayersDialog()
{
	CDialog* dialog = MakePlayersDialog();
	if (!dialog)
	{
		return 0;
	}
	i32 players = 0;
	for (const CPlayer* player : PlayerTable)
	{
		players += player ? 1 : 0;
	}
	// The player count travels as the run's parameter; the init branch reads it to choose between
	// one and two columns.
	const i32 result = dialog->Run(&PlayersDialogProc, static_cast<u32>(players), 1, 0);
	dialog->Release();
	return result;
}
