/*
 * Runs the screen that lists, creates and joins network sessions. At its init message OnMessage
 * prepares a new network game in the shared slot; timer messages then ask that game for sessions
 * and keep the table and the visible rows in step. Buttons and double clicks end in Open. A join
 * that gets no answer at once leaves state at eStateConnecting, and OnTimer repeats it until a
 * result comes. Rows show only the entries marked open, so ListedBefore and EntryOfRow translate
 * between table indexes and row numbers.
 */
#include "frontend/SessionList.h"

#include "base/CountedString.h"
#include "base/TranslationTable.h"
#include "gui/MessageBox.h"
#include "net/NetGameStart.h"
#include "net/NetworkFlags.h"
#include "net/ScreenControls.h"

#include <cstring>

CSessionList* SessionList = nullptr;

namespace
{
/** The connection screen, where every failure of the network leads. */
constexpr i32 ConnectionScreenCode = 4;
/** The double click's join command (the client's set-up screen). */
constexpr i32 JoinByDoubleClick = 7;
/** The set-up screens that follow. */
constexpr i32 HostSetupScreen = 6;
constexpr i32 ClientSetupScreen = 7;

// Replaces only the eSessionStateMask bits and keeps the other network flags; the value must lie
// inside that mask.
void SetSessionState(u32 value)
{
	NetworkFlags = (NetworkFlags & ~eSessionStateMask) | value;
}
} // namespace

std::string EncodeSessionName(u8 marker, const std::string& visible)
{
	std::string bytes(1, static_cast<char>(marker));
	bytes += visible;
	return EncodeSessionBytes(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
}

u8 DecodeSessionName(const std::string& encoded, std::string& visible)
{
	// Room for one byte per two encoded characters.
	std::vector<u8> bytes(encoded.size() / 2);
	const u32 count = DecodeSessionBytes(encoded, bytes.data(), static_cast<u32>(bytes.size()));
	visible.clear();
	if (count == 0)
	{
		return 0;
	}
	// Starts after the marker byte: decoded bytes '1', 'A', 0, 'B' give the marker '1' and the
	// visible name "A".
	for (u32 n = 1; n < count && bytes[n] != 0; ++n)
	{
		visible += bytes[n] < 0x20 || bytes[n] == 0x7F ? ' ' : static_cast<char>(bytes[n]);
	}
	return bytes[0];
}

CSessionList::CSessionList(std::unique_ptr<CNetworkGame>& gameSlot, const SConnectionSettings& connectionSettings)
	: game(gameSlot), connection(connectionSettings)
{
}

CSessionList::~CSessionList() = default;

std::vector<std::string> CSessionList::ListedNames() const
{
	std::vector<std::string> names;
	for (const SEntry& entry : table)
	{
		std::string visible;
		if (DecodeSessionName(entry.desc.name, visible) == eMarkerOpen)
		{
			names.push_back(visible);
		}
	}
	return names;
}

// For an open entry this is its row; for another entry it is the row it would take. With markers
// '1', '0', '1', index 2 has row 1.
i32 CSessionList::ListedBefore(size_t index) const
{
	i32 count = 0;
	for (size_t n = 0; n < index && n < table.size(); ++n)
	{
		std::string visible;
		count += DecodeSessionName(table[n].desc.name, visible) == eMarkerOpen ? 1 : 0;
	}
	return count;
}

i32 CSessionList::EntryOfRow(i32 row) const
{
	for (size_t n = 0; row >= 0 && n < table.size(); ++n)
	{
		std::string visible;
		// The marker test comes first, so row counts down only at open entries. With markers '1',
		// '0', '1' and row 1, index 0 lowers it to 0, index 1 is passed over and index 2 is
		// returned.
		if (DecodeSessionName(table[n].desc.name, visible) == eMarkerOpen && row-- == 0)
		{
			return static_cast<i32>(n);
		}
	}
	return -1;
}

void CSessionList::SessionFound(CDialog* dialog, const SNetSessionDesc& desc)
{
	CListBox* rows = ScreenList(dialog, eSessionRows);
	// The table's size stands for "not found". The 16 instance bytes identify a session, because
	// its name changes with its marker.
	size_t index = table.size();
	for (size_t n = table.size(); n-- > 0;)
	{
		if (std::memcmp(table[n].desc.instance, desc.instance, 16) == 0)
		{
			index = n;
			break;
		}
	}
	std::string visible;
	const bool listed = DecodeSessionName(desc.name, visible) == eMarkerOpen;
	if (index == table.size())
	{
		// A new entry goes last in the table and its row goes last in the list, so both keep the
		// same order.
		table.push_back({desc, frame});
		if (listed && rows)
		{
			(void)rows->InsertItem(rows->Count(), visible.c_str(), 0);
		}
		return;
	}
	SEntry& entry = table[index];
	if (entry.desc.name != desc.name)
	{
		// The rows stay the listed sessions in table order: a session that is no longer open (whatever its new marker)
		// loses its row, one that opens gets it at its place, one renamed while open gets its new name there.
		std::string oldVisible;
		const bool wasListed = DecodeSessionName(entry.desc.name, oldVisible) == eMarkerOpen;
		// Only entries before this one are counted, so the row is right for both its old and its
		// new marker.
		const i32 row = ListedBefore(index);
		if (rows && wasListed)
		{
			// Read before the row is deleted, so that a renamed session can be selected again.
			const bool selected = rows->selection == row;
			(void)rows->DeleteItem(row);
			if (listed)
			{
				(void)rows->InsertItem(row, visible.c_str(), 0);
				if (selected)
				{
					(void)rows->SetCurSel(row);
				}
			}
		}
		else if (rows && listed)
		{
			(void)rows->InsertItem(row, visible.c_str(), 0);
		}
	}
	entry.desc = desc;
	entry.seen = frame;
}

i32 CSessionList::OnTimer(CDialog* dialog)
{
	++frame;
	if (!game)
	{
		return 1;
	}
	if (state == 0)
	{
		// Hearing comes before ageing: frame also advances while a join waits and no entry is
		// refreshed, so sessions that still answer must be marked as seen first.
		for (const SNetSessionDesc& desc : game->ListSessions())
		{
			SessionFound(dialog, desc);
		}
		CListBox* rows = ScreenList(dialog, eSessionRows);
		// Runs backwards, so that erasing an entry does not shift the ones still to be visited.
		for (size_t n = table.size(); n-- > 0;)
		{
			// The unsigned difference stays right when frame wraps. An entry last seen at frame 10
			// stays through frame 110 and goes at 111.
			if (frame - table[n].seen <= SessionAgeLimit)
			{
				continue;
			}
			std::string visible;
			if (DecodeSessionName(table[n].desc.name, visible) == eMarkerOpen && rows)
			{
				(void)rows->DeleteItem(ListedBefore(n));
			}
			table.erase(table.begin() + static_cast<std::ptrdiff_t>(n));
		}
		ShowStartedSessions(dialog);
		return 1;
	}
	if (state == eStateConnecting && dialog->IsOpen() && !(dialog->dialogState & DialogHidden))
	{
		// Repeats the request with the saved instance and password; eNetConnecting leaves both in
		// place for the next timer message.
		const ENetResult result = game->JoinSession(joinInstance, password, playerName);
		if (result == eNetConnecting)
		{
			return 1;
		}
		password.clear();
		// Idle again before any message box or screen change, because Open refuses every request
		// while state is not 0.
		state = 0;
		SetSessionState(0);
		if (result == eNetOk)
		{
			SetSessionState(eStateClientSetup);
			(void)dialog->Close(ClientSetupScreen);
			return 0;
		}
		if (result == eNetInvalidPassword)
		{
			ShowWrongPassword();
			return 1;
		}
		if (result == eNetDifferentGame)
		{
			ShowDifferentGame();
			return 1;
		}
		(void)dialog->SendMessage(DialogButton, ConnectionScreenCode, 0);
		return 0;
	}
	return 1;
}

void CSessionList::ShowStartedSessions(CDialog* dialog) const
{
	CControl* line = ScreenControl<CControl>(dialog, eSessionStartedLine);
	if (!line)
	{
		return;
	}
	std::string text;
	// The last started session in the table wins; with none, the text stays empty and clears the
	// line.
	for (const SEntry& entry : table)
	{
		std::string visible;
		if (DecodeSessionName(entry.desc.name, visible) == eMarkerGone)
		{
			// The host's set-up writes this marker at the start; its program still answers the search.
			CCountedString said;
			(void)FormatDataText(said, Translate("translateMultiplayerSessionStarted"), {visible.c_str()});
			text = said.Text();
		}
	}
	const char* shown = line->GetWindowText();
	// This runs at each listing timer message, so the control is set only when its text changes.
	if (text != (shown ? shown : ""))
	{
		line->SetText(text.c_str());
	}
}

void CSessionList::ShowDifferentGame()
{
	lastMessage = game->DifferentGameLine();
	(void)ShowMessageBox(lastMessage.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
}

void CSessionList::ShowWrongPassword()
{
	lastMessage = Translate("translateMultiplayerWrongPassword");
	(void)ShowMessageBox(lastMessage.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
}

i32 CSessionList::Open(CDialog* dialog, bool create)
{
	// Only one request runs at a time: a second click during a waiting join does nothing.
	if (state != 0 || !game)
	{
		return 0;
	}
	std::string typedPassword = ScreenControlText(dialog, eSessionPassword, SessionPasswordLimit);
	ENetResult result = eNetFailed;
	if (create)
	{
		const std::string name = ScreenControlText(dialog, eSessionName, SessionNameLimit);
		if (name.empty())
		{
			return 0;
		}
		SNetSessionDesc desc;
		desc.name = EncodeSessionName(eMarkerCreated, name);
		desc.maxPlayers = SessionMaxPlayers;
		sessionName = name;
		result = game->CreateSession(desc, typedPassword, playerName);
	}
	else
	{
		const CListBox* rows = ScreenList(dialog, eSessionRows);
		if (!rows || (rows->state & (ControlDisabled | ControlHidden)) || rows->selection < 0)
		{
			return 0;
		}
		const i32 entry = EntryOfRow(rows->selection);
		if (entry < 0)
		{
			return 0;
		}
		// Copied, because the repeated joins in OnTimer must not depend on the table entry.
		std::memcpy(joinInstance, table[static_cast<size_t>(entry)].desc.instance, 16);
		sessionName.clear();
		password = typedPassword;
		result = game->JoinSession(joinInstance, password, playerName);
	}
	if (result == eNetConnecting)
	{
		// The 0 returned here keeps the list on screen while OnTimer carries the join on.
		state = eStateConnecting;
		SetSessionState(eStateConnecting);
		return 0;
	}
	password.clear();
	if (result == eNetOk)
	{
		// The 1 returned lets the front end go on to the set-up screen, which finds its role in
		// these flags.
		SetSessionState(create ? eStateHostSetup : eStateClientSetup);
		return 1;
	}
	if (result == eNetInvalidPassword)
	{
		ShowWrongPassword();
		return 0;
	}
	if (result == eNetDifferentGame)
	{
		ShowDifferentGame();
		return 0;
	}
	state = 0;
	SetSessionState(0);
	(void)dialog->SendMessage(DialogButton, ConnectionScreenCode, 0);
	return 0;
}

i32 CSessionList::OnMessage(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	(void)parameter;
	switch (type)
	{
	case DialogInit:
		// The old game is destroyed before Prepare runs, so the slot's old and new games never
		// exist together.
		game.reset();
		table.clear();
		state = 0;
		frame = 0;
		NetworkFlags = 0;
		game = CNetworkGame::Prepare(connection);
		if (!game)
		{
			if (redirectClose)
			{
				redirectClose(ConnectionScreenCode);
			}
			return 0;
		}
		return 1;
	case DialogTimer:
		return OnTimer(dialog);
	case DialogLButtonDblClk:
	{
		const CListBox* rows = ScreenList(dialog, eSessionRows);
		// Sent on as a button message, so a double click takes the same path through Open as the
		// join button.
		if (id == eSessionRows && rows && rows->selection >= 0)
		{
			(void)dialog->SendMessage(DialogButton, JoinByDoubleClick, 0);
			return 0;
		}
		return 1;
	}
	case DialogButton:
		if (id == eSessionCreate)
		{
			return Open(dialog, true);
		}
		if (id == eSessionJoin || id == JoinByDoubleClick)
		{
			return Open(dialog, false);
		}
		return 1;
	case DialogClosed:
		// Only the table is emptied; the game stays in its slot for the set-up screen that
		// follows.
		table.clear();
		return 1;
	default:
		return 1;
	}
}

i32 SessionListProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	return SessionList ? SessionList->OnMessage(dialog, type, id, parameter) : 1;
}
