/*
 * Keeps the connection list and the fields beside it in step, and turns the selected row into
 * network settings. Opening the dialog resets the network game and rebuilds the rows; a new
 * selection swaps the visible fields. Initialize is held back until the fields are complete, and
 * closing towards the session list then builds the settings and opens them once as a trial. When
 * that fails, or the lobby is chosen, Redirect names another screen. The steps share
 * ConnectionScreen, whose items must stay parallel to the list rows.
 */
#include "net/ConnectionScreen.h"

#include "base/TranslationTable.h"
#include "net/LobbyClient.h"
#include "net/NetGameStart.h"
#include "net/ScreenControls.h"

SConnectionScreen ConnectionScreen;

namespace
{
/** The longest text read from a field. */
constexpr size_t FieldLimit = 259;
/** The screens the connection screen leads to. */
constexpr i32 SessionListScreen = 5;
// The ids are screen numbers without the group's bits: 0x8A & 0x1F is 10, 0x85 & 0x1F is 5 and
// 0x84 & 0x1F is 4.
constexpr i32 SearchingScreen = 10;
constexpr i32 ThisScreen = 4;

/** The fields that belong to a kind of connection (the others and the lobby have none). */
std::vector<i32> FieldsOf(ENetConnectionKind kind)
{
	switch (kind)
	{
	case eConnectTcpIp:
		return {eConnectionAddress, eConnectionAddressLabel};
	case eConnectSerial:
		return {eConnectionPort, eConnectionPortLabel, eConnectionBaudLabel, eConnectionBaud};
	case eConnectModem:
		return {eConnectionModems, eConnectionModemsLabel, eConnectionPhoneLabel, eConnectionPhone};
	default:
		return {};
	}
}

bool IsCurrentValid()
{
	return ConnectionScreen.current >= 0 && ConnectionScreen.current < static_cast<i32>(ConnectionScreen.items.size());
}

// Without a valid row this answers eConnectIpx, a kind for which FieldsOf names no controls, so
// callers need no check of their own.
ENetConnectionKind CurrentKind()
{
	return IsCurrentValid() ? ConnectionScreen.items[static_cast<size_t>(ConnectionScreen.current)].kind : eConnectIpx;
}

// Reads the fields of every kind, hidden ones too; the kind passed along with the result decides
// which of them count.
SConnectionFields ReadFields(CDialog* dialog)
{
	SConnectionFields fields;
	fields.address = ScreenControlText(dialog, eConnectionAddress, FieldLimit);
	fields.modem = ScreenControlText(dialog, eConnectionModems, FieldLimit);
	fields.phone = ScreenControlText(dialog, eConnectionPhone, FieldLimit);
	fields.serialPort = ScreenControlText(dialog, eConnectionPort, FieldLimit);
	fields.baudRate = ScreenControlText(dialog, eConnectionBaud, FieldLimit);
	return fields;
}

// Inserting at Count() appends, so row n of the control shows rows[n]. A missing control is
// skipped.
void FillList(CDialog* dialog, i32 id, const std::vector<std::string>& rows)
{
	if (CListBox* list = ScreenList(dialog, id))
	{
		list->ResetContent();
		for (const std::string& row : rows)
		{
			(void)list->InsertItem(list->Count(), row.c_str(), 0);
		}
	}
}

/** Selects row @p row of combo box @p id when it has one. */
void SelectFirst(CDialog* dialog, i32 id)
{
	CComboBox* combo = ScreenControl<CComboBox>(dialog, id);
	if (combo && combo->list && combo->list->Count() > 0)
	{
		(void)combo->SetCurSel(0);
	}
}

i32 ComboCount(CDialog* dialog, i32 id)
{
	const CListBox* list = ScreenList(dialog, id);
	return list ? list->Count() : 0;
}

// The old row's fields must be hidden before current changes, because CurrentKind looks the kind
// up through it.
void SelectConnection(CDialog* dialog, i32 row)
{
	for (i32 id : FieldsOf(CurrentKind()))
	{
		ShowScreenControl(dialog, id, false);
	}
	ConnectionScreen.current = row;
	for (i32 id : FieldsOf(CurrentKind()))
	{
		ShowScreenControl(dialog, id, true);
	}
}

i32 OnInit(CDialog* dialog)
{
	SConnectionScreen& screen = ConnectionScreen;
	(void)ResetProgramNetworkGame();
	if (screen.lobby)
	{
		// Leaving the lobby for this screen ends the lobby connection with the network game.
		screen.lobby->ReleaseLobbyConnections();
		screen.lobby->ResetLobbyLists();
		screen.lobby->LobbyMessageBoxResult = -1;
	}
	// An index from an earlier visit must not be applied to the new rows; with -1 the first
	// SelectConnection hides nothing.
	screen.current = -1;
	screen.items.clear();
	screen.chosenValid = false;
	// The modem only with a modem to pick (the platform has none); the serial link only with a port and a baud rate.
	screen.serial = ReadSerialChoices();
	FillList(dialog, eConnectionPort, screen.serial.ports);
	FillList(dialog, eConnectionBaud, screen.serial.baudRates);
	FillList(dialog, eConnectionModems, {});
	// The counts are read back from the controls, so a missing combo box rules the serial link out
	// just as an empty one does.
	const bool serialLists = ComboCount(dialog, eConnectionPort) > 0 && ComboCount(dialog, eConnectionBaud) > 0;
	const bool lobby = screen.lobby && IsLobbyConfigured();
	screen.items = ListConnectionItems(
		screen.listConnections ? screen.listConnections() : std::vector<SNetConnection>(), lobby, serialLists);
	// The erase has to come before the names are collected, or the list rows would no longer match
	// the indexes of items.
	if (ComboCount(dialog, eConnectionModems) == 0)
	{
		std::erase_if(screen.items, [](const SConnectionItem& item) { return item.kind == eConnectModem; });
	}
	std::vector<std::string> names;
	for (const SConnectionItem& item : screen.items)
	{
		// Only the lobby's name is a translation key; the other names are shown as they were
		// listed.
		names.push_back(item.kind == eConnectLobby ? Translate(item.name.c_str()) : item.name);
	}
	FillList(dialog, eConnectionList, names);
	if (!screen.items.empty())
	{
		if (CListBox* list = ScreenList(dialog, eConnectionList))
		{
			(void)list->SetCurSel(0);
		}
		SelectConnection(dialog, 0);
	}
	SelectFirst(dialog, eConnectionModems);
	SelectFirst(dialog, eConnectionPort);
	// A single baud rate leaves nothing to choose; with several, none is preselected here.
	if (ComboCount(dialog, eConnectionBaud) == 1)
	{
		SelectFirst(dialog, eConnectionBaud);
	}
	return static_cast<i32>(screen.items.size());
}

/** Leaves for another screen than the one the close asked for. */
i32 Redirect(i32 result)
{
	if (ConnectionScreen.redirectClose)
	{
		ConnectionScreen.redirectClose(result);
	}
	// The 0 ends the close message in the callback, so callers can return Redirect's answer
	// directly.
	return 0;
}

// Answers 1 only when the settings were built and the connection opened; every other path
// redirects. Clearing chosenValid first keeps a failed attempt from leaving an earlier choice
// marked as valid.
i32 OnLeaveForSessions(CDialog* dialog)
{
	SConnectionScreen& screen = ConnectionScreen;
	(void)ResetProgramNetworkGame();
	screen.chosenValid = false;
	const ENetConnectionKind kind = CurrentKind();
	if (kind == eConnectLobby)
	{
		const std::vector<std::string> servers = LobbyServerNames();
		// The look-ups start only with a client and at least one server name; when none starts,
		// the player returns to this screen.
		const bool started = screen.lobby && !servers.empty() && screen.lobby->StartLobbyLookups(servers) > 0;
		return Redirect(started ? SearchingScreen : ThisScreen);
	}
	SConnectionSettings settings;
	if (!BuildConnectionSettings(kind, ReadFields(dialog), screen.serial, settings))
	{
		return Redirect(ThisScreen);
	}
	// The connection must open here; the session list opens it again for itself.
	if (!CNetworkGame::Prepare(settings))
	{
		return Redirect(ThisScreen);
	}
	// Stored only after Prepare succeeded, so chosenValid implies settings that opened at that
	// moment.
	screen.chosen = settings;
	screen.chosenValid = true;
	return 1;
}
} // namespace

i32 ConnectionScreenProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		return OnInit(dialog);
	case ListSelectionChanged:
		// The cast turns 0xFFFFFFFF into -1, so a message without a row is ignored and current
		// keeps its value.
		if (id == eConnectionList && static_cast<i32>(parameter) >= 0 &&
			static_cast<i32>(parameter) < static_cast<i32>(ConnectionScreen.items.size()))
		{
			SelectConnection(dialog, static_cast<i32>(parameter));
		}
		return 1;
	case DialogLButtonDblClk:
	{
		CListBox* list = ScreenList(dialog, eConnectionList);
		// A double click counts as pressing Initialize, but only on a usable list with a selected
		// row.
		if (id == eConnectionList && list && !(list->state & (ControlDisabled | ControlHidden)) && list->selection >= 0)
		{
			(void)dialog->SendMessage(DialogButton, eConnectionInitialize, 0);
			return 0;
		}
		return 1;
	}
	case DialogButton:
		// The range test must precede the mask: a control id such as 1221 (0x4C5) would also mask
		// to 5. Answering 0 keeps the screen open while fields are incomplete.
		if (id >= 0 && id < 256 && (id & 0x1F) == SessionListScreen &&
			!ConnectionFieldsComplete(CurrentKind(), ReadFields(dialog)))
		{
			return 0;
		}
		return 1;
	case DialogClosed:
		// The result may carry the group's bits, so both 5 and 0x85 lead to the sessions; Back
		// (129, masked 1) closes without touching the choice.
		if (static_cast<i32>(parameter) >= 0 && parameter < 256 && (parameter & 0x1F) == SessionListScreen)
		{
			return OnLeaveForSessions(dialog);
		}
		return 1;
	default:
		return 1;
	}
}
