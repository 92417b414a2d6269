/*
 * Takes several server connections at once from look-up through the hand-shake; the first readable
 * hello reply ends the others. Pump feeds look-up results and socket events to the handlers. The
 * event handler runs the read or write step that fits the record's state, drops the record when
 * the step fails and otherwise lets Renew choose the next events to watch. LobbyConnections holds
 * the records through shared pointers, so a handler's own copy keeps a record valid after it is
 * dropped. Once the login succeeds, the one remaining record carries zero-terminated lines.
 */
#include "net/LobbyClient.h"

#include "net/LobbyText.h"

#include <algorithm>

std::atomic<CLobbyClient*> ProgramLobbyClient{nullptr};

CLobbyClient::CLobbyClient(CSockets& socketLayer, CLobbyFrontEnd& screens, u16 serverPort)
	: sockets(socketLayer), frontEnd(screens), port(serverPort)
{
}

CLobbyClient::~CLobbyClient()
{
	ReleaseLobbyConnections();
}

int CLobbyClient::StartLobbyLookups(const std::vector<std::string>& hosts)
{
	// Look-ups of the released records are not cancelled here; their late answers match no record
	// and are ignored.
	ReleaseLobbyConnections();
	for (const std::string& host : hosts)
	{
		if (host.empty())
		{
			continue;
		}
		// One look-up per name: the worker reads an IPv4 text itself and asks the resolver only for names.
		auto record = std::make_shared<CLobbyConnection>();
		record->hostName = host;
		record->lookup = sockets.LookupHost(host);
		// Task 0 means that no look-up was started, and Pump reads 0 as a socket event, so such a
		// name gets no record.
		if (record->lookup != 0)
		{
			LobbyConnections.push_back(record);
		}
	}
	return static_cast<int>(LobbyConnections.size());
}

int CLobbyClient::OnLobbyLookupDone(u32 task, bool success, u32 address)
{
	std::shared_ptr<CLobbyConnection> record;
	for (auto it = LobbyConnections.rbegin(); it != LobbyConnections.rend(); ++it)
	{
		if ((*it)->lookup == task && (*it)->socket == InvalidSocket && !(*it)->placeholder)
		{
			record = *it;
			break;
		}
	}
	if (!record)
	{
		return 0;
	}
	record->lookup = 0;
	if (success)
	{
		record->socket = sockets.OpenTcp();
		if (record->socket != InvalidSocket)
		{
			const ESocketResult result = sockets.Connect(record->socket, address, port);
			if (result == eSocketOk)
			{
				OnLobbySocketEvent(record->socket, FD_CONNECT, true);
				return 1;
			}
			if (result == eSocketWouldBlock && sockets.Select(record->socket, FD_CONNECT | FD_CLOSE))
			{
				return 1;
			}
		}
	}
	// The searching screen stays open when every look-up fails; its Back button leaves it.
	Drop(record);
	return 1;
}

std::shared_ptr<CLobbyConnection> CLobbyClient::FindBySocket(SocketId socket) const
{
	// Records still in look-up hold InvalidSocket too, so without this test they would match.
	if (socket == InvalidSocket)
	{
		return nullptr;
	}
	for (auto it = LobbyConnections.rbegin(); it != LobbyConnections.rend(); ++it)
	{
		if ((*it)->socket == socket)
		{
			return *it;
		}
	}
	return nullptr;
}

bool CLobbyClient::Holds(const std::shared_ptr<CLobbyConnection>& record) const
{
	return std::find(LobbyConnections.begin(), LobbyConnections.end(), record) != LobbyConnections.end();
}

// Ends one record and may be called twice for it, because a record no longer listed is left alone.
// Nested event handling depends on this: an inner call may already have dropped the record.
void CLobbyClient::Drop(const std::shared_ptr<CLobbyConnection>& record)
{
	auto found = std::find(LobbyConnections.begin(), LobbyConnections.end(), record);
	if (found == LobbyConnections.end())
	{
		return;
	}
	if (record->socket != InvalidSocket)
	{
		sockets.Close(record->socket);
		record->socket = InvalidSocket;
	}
	record->send.clear();
	record->lineBuffer.clear();
	record->frames.Reset();
	LobbyConnections.erase(found);
	if (LobbyConnections.empty() && !frontEnd.NetworkGameRunning())
	{
		frontEnd.CloseScreen(eScreenConnection);
	}
}

void CLobbyClient::DropOthers(const std::shared_ptr<CLobbyConnection>& keep)
{
	const auto others = LobbyConnections;
	for (const auto& record : others)
	{
		if (record != keep)
		{
			Drop(record);
		}
	}
}

// Closes the sockets directly rather than through Drop, which would change the screen once the
// list is empty.
void CLobbyClient::ReleaseLobbyConnections()
{
	for (const auto& record : LobbyConnections)
	{
		if (record->socket != InvalidSocket)
		{
			sockets.Close(record->socket);
			record->socket = InvalidSocket;
		}
	}
	LobbyConnections.clear();
}

// Dropping the placeholder can leave the list empty, and Drop then makes the screen change that
// the placeholder held back.
void CLobbyClient::RemoveLobbyPlaceholder()
{
	const auto records = LobbyConnections;
	for (const auto& record : records)
	{
		if (record->placeholder)
		{
			Drop(record);
		}
	}
}

bool CLobbyClient::LineModeScreen()
{
	const i32 screen = frontEnd.CurrentScreen();
	return screen == eScreenLobby || screen == eScreenHostSetup || screen == eScreenClientSetup;
}

// The login must have succeeded and the other records must be gone; OnLobbyLoginReply sees to
// both.
bool CLobbyClient::InLineMode(const CLobbyConnection& record) const
{
	return LobbyConnections.size() == 1 && record.state == eLobbyLineMode;
}

bool CLobbyClient::Renew(CLobbyConnection& record)
{
	// The layer reports readiness while it lasts, so the interest set follows from the record's state: bytes to
	// send, a reply awaited, or line mode while a screen that reads the lines is shown; a close is always watched.
	u32 interest = FD_CLOSE;
	if (InLineMode(record))
	{
		// Without a line screen only the close is watched, so unread lines stay in the socket and
		// unsent ones in the send buffer.
		if (LineModeScreen())
		{
			interest |= FD_READ | (record.send.empty() ? 0 : FD_WRITE);
		}
	}
	else if (record.state == eLobbyHelloQueued || record.state == eLobbyLoginQueued)
	{
		interest |= FD_WRITE;
	}
	else if (record.state == eLobbyHelloSent || record.state == eLobbyLoginSent)
	{
		interest |= FD_READ;
	}
	else if (record.state == eLobbyConnecting)
	{
		interest |= FD_CONNECT;
	}
	return sockets.Select(record.socket, interest);
}

// Runs one step for an event and then renews the watch. Methods that queue data call it with
// FD_WRITE to send at once, so it can run nested inside itself. The answer 1 says that a record
// was found, not that it survived.
int CLobbyClient::OnLobbySocketEvent(SocketId socket, u32 event, bool success)
{
	const std::shared_ptr<CLobbyConnection> record = FindBySocket(socket);
	if (!record)
	{
		return 0;
	}
	if (!success)
	{
		Drop(record);
		return 1;
	}
	bool keep = true;
	switch (event)
	{
	case FD_CONNECT:
		if (!SendLobbyHello(record))
		{
			Drop(record);
		}
		return 1;
	case FD_WRITE:
		keep = WriteStep(record);
		break;
	case FD_READ:
		keep = InLineMode(*record) ? ReadLines(record) : ReadFrame(record);
		break;
	case FD_CLOSE:
		keep = false;
		break;
	default:
		break;
	}
	if (!keep)
	{
		Drop(record);
		return 1;
	}
	// The step may have ended the connection itself, so membership and socket are tested before
	// the watch is renewed.
	if (Holds(record) && record->socket != InvalidSocket && !Renew(*record))
	{
		Drop(record);
	}
	return 1;
}

// Sends what the socket takes and answers false only when sending fails. Of a 100-byte hello with
// 60 bytes taken, 40 stay at the front and the state stays eLobbyHelloQueued, so Renew asks for
// FD_WRITE again.
bool CLobbyClient::WriteStep(const std::shared_ptr<CLobbyConnection>& record)
{
	if (record->send.empty())
	{
		return true;
	}
	const bool lineMode = InLineMode(*record);
	if (lineMode && !LineModeScreen())
	{
		return true; // the bytes wait for the lobby or a set-up screen
	}
	if (!lineMode && record->state != eLobbyHelloQueued && record->state != eLobbyLoginQueued)
	{
		return true;
	}
	const i32 sent = sockets.Send(record->socket, record->send.data(), static_cast<u32>(record->send.size()));
	if (sent == eSocketWouldBlock)
	{
		return true;
	}
	if (sent < 0)
	{
		return false;
	}
	record->send.erase(record->send.begin(), record->send.begin() + sent);
	if (!lineMode && record->send.empty())
	{
		record->state = record->state == eLobbyHelloQueued ? eLobbyHelloSent : eLobbyLoginSent;
	}
	return true;
}

bool CLobbyClient::ReadLines(const std::shared_ptr<CLobbyConnection>& record)
{
	if (!LineModeScreen())
	{
		return true;
	}
	u8 chunk[4096];
	for (;;)
	{
		const i32 got = sockets.Recv(record->socket, chunk, sizeof chunk);
		if (got == eSocketWouldBlock)
		{
			return true;
		}
		if (got <= 0)
		{
			return false; // closed by the peer, or broken
		}
		record->lineBuffer.insert(record->lineBuffer.end(), chunk, chunk + got);
		for (;;)
		{
			const auto zero = std::find(record->lineBuffer.begin(), record->lineBuffer.end(), u8(0));
			if (zero == record->lineBuffer.end())
			{
				break;
			}
			const std::string line(record->lineBuffer.begin(), zero);
			// The line is copied out and removed before it is handled, since its handling may drop
			// the record, which clears the buffer and would invalidate the iterator.
			record->lineBuffer.erase(record->lineBuffer.begin(), zero + 1);
			LobbyServerLine(line);
			if (!Holds(record) || record->socket == InvalidSocket)
			{
				return true; // the line's handling ended the connection
			}
		}
		// What is left here is an unfinished line; the limit keeps a server that sends no zero
		// byte from growing the buffer without end.
		if (record->lineBuffer.size() > LobbyLineMaximum)
		{
			return false;
		}
		if (static_cast<size_t>(got) < sizeof chunk)
		{
			return true;
		}
	}
}

// Collects one frame, possibly over several events, since the record's frame reader keeps the part
// received so far. A 30-byte frame is asked for as 4 bytes of length and then 26. False makes the
// caller drop the record.
bool CLobbyClient::ReadFrame(const std::shared_ptr<CLobbyConnection>& record)
{
	if (record->state != eLobbyHelloSent && record->state != eLobbyLoginSent)
	{
		return true;
	}
	// Only the bytes of the frame in progress are taken, so that lines that follow the login reply stay in the
	// socket for line mode.
	for (;;)
	{
		u8 chunk[4096];
		const u32 wanted = std::min<u32>(record->frames.Missing(), sizeof chunk);
		const i32 got = sockets.Recv(record->socket, chunk, wanted);
		if (got == eSocketWouldBlock)
		{
			return true;
		}
		if (got <= 0)
		{
			return false;
		}
		u32 used = 0;
		const CLobbyFrameReader::EResult result = record->frames.Add(chunk, static_cast<u32>(got), used);
		if (result == CLobbyFrameReader::eBadLength)
		{
			return false;
		}
		if (result == CLobbyFrameReader::eFrame)
		{
			return record->state == eLobbyHelloSent ? OnLobbyHelloReply(record) != 0 : OnLobbyLoginReply(record) != 0;
		}
	}
}

void CLobbyClient::QueueFrame(const std::shared_ptr<CLobbyConnection>& record, std::vector<u8> frame, ELobbyState state)
{
	record->send = std::move(frame);
	record->frames.Reset();
	record->state = state;
}

int CLobbyClient::SendLobbyHello(const std::shared_ptr<CLobbyConnection>& record)
{
	std::vector<u8> frame = BuildLobbyHello(programGuid);
	if (frame.empty())
	{
		return 0;
	}
	QueueFrame(record, std::move(frame), eLobbyHelloQueued);
	return OnLobbySocketEvent(record->socket, FD_WRITE, true);
}

int CLobbyClient::OnLobbyHelloReply(const std::shared_ptr<CLobbyConnection>& record)
{
	SLobbyHelloReply reply;
	const bool good =
		ParseLobbyHelloReply(record->frames.Frame().data(), static_cast<u32>(record->frames.Frame().size()), reply);
	// Must follow the parse, which reads the frame in place. Without it Missing would answer 0 for
	// the next frame, and a read of 0 bytes would count as a close.
	record->frames.Reset();
	if (!good)
	{
		return 0;
	}
	if (reply.status != 0)
	{
		// The caller drops the refused record after the answer 0. The placeholder keeps the list
		// from running empty, so Drop leaves the screen alone until RemoveLobbyPlaceholder runs.
		DropOthers(record);
		auto placeholder = std::make_shared<CLobbyConnection>();
		placeholder->placeholder = true;
		LobbyConnections.push_back(placeholder);
		LobbyMessageBoxResult = -1;
		frontEnd.ShowLobbyMessageBox(reply.text);
		return 0;
	}
	LobbyAddress = reply.address;
	// The server's own list of servers is not stored: the configured list stays the one looked up next time.
	const std::string account = frontEnd.AccountName();
	if (!account.empty() && !sessionPassword.empty())
	{
		SLobbyLogin login;
		login.name = account;
		login.password = sessionPassword;
		pendingName = account;
		pendingPassword = sessionPassword;
		std::vector<u8> frame = BuildLobbyLogin(login);
		if (frame.empty())
		{
			return 0;
		}
		QueueFrame(record, std::move(frame), eLobbyLoginQueued);
		DropOthers(record);
		// WriteStep is called directly, because the event call that brought the reply renews the
		// watch afterwards.
		if (!WriteStep(record))
		{
			return 0;
		}
		return 1;
	}
	record->send.clear();
	DropOthers(record);
	frontEnd.CloseScreen(eScreenLogin);
	return 1;
}

int CLobbyClient::SendLobbyLogin(const SLobbyLogin& login)
{
	if (LobbyConnections.empty())
	{
		return 0;
	}
	const std::shared_ptr<CLobbyConnection> record = LobbyConnections.front();
	// eLobbyLoginSent is accepted too, so a refused login can be tried again on the same
	// connection.
	if (record->socket == InvalidSocket || (record->state != eLobbyHelloSent && record->state != eLobbyLoginSent))
	{
		return 0;
	}
	// The cast to u8 keeps characters above 127 from turning negative and counting as control
	// characters.
	if (login.name.empty() ||
		std::any_of(login.name.begin(), login.name.end(), [](char c) { return c == '"' || u8(c) < 32 || c == 127; }))
	{
		return 0;
	}
	std::vector<u8> frame = BuildLobbyLogin(login);
	if (frame.empty())
	{
		return 0;
	}
	pendingName = login.name;
	pendingPassword = login.password;
	QueueFrame(record, std::move(frame), eLobbyLoginQueued);
	return OnLobbySocketEvent(record->socket, FD_WRITE, true);
}

int CLobbyClient::OnLobbyLoginReply(const std::shared_ptr<CLobbyConnection>& record)
{
	SLobbyLoginReply reply;
	const bool good =
		ParseLobbyLoginReply(record->frames.Frame().data(), static_cast<u32>(record->frames.Frame().size()), reply);
	record->frames.Reset();
	if (!good)
	{
		return 0;
	}
	const bool onLogin = frontEnd.CurrentScreen() == eScreenLogin;
	if (reply.status == 1)
	{
		frontEnd.ShowSimilarNames(!reply.text.empty(), reply.similar);
	}
	else if (onLogin)
	{
		frontEnd.ShowSimilarNames(false, {});
	}
	if (reply.status != 0)
	{
		pendingPassword.clear();
		// Status 1 is shown whatever the screen, status 2 only on the login screen; after an
		// automatic log-on the latter changes the screen instead.
		if (reply.status == 1 || (reply.status == 2 && onLogin))
		{
			frontEnd.EnableLoginControls();
			frontEnd.ShowLobbyMessageBox(reply.text);
		}
		else
		{
			frontEnd.CloseScreen(reply.status == 2 ? eScreenLogin : eScreenConnection);
		}
		return 1;
	}
	if (frontEnd.AccountName().empty())
	{
		frontEnd.StoreAccountName(pendingName);
	}
	sessionPassword = pendingPassword;
	pendingPassword.clear();
	// Line mode requires a single record, so the others go before the state changes.
	DropOthers(record);
	record->state = eLobbyLineMode;
	frontEnd.CloseScreen(eScreenLobby);
	return 1;
}

int CLobbyClient::SendLobbyLine(const std::string& text)
{
	if (LobbyConnections.empty())
	{
		return 0;
	}
	const std::shared_ptr<CLobbyConnection> record = LobbyConnections.front();
	if (record->socket == InvalidSocket)
	{
		return 0;
	}
	// A line ends at its first zero byte on the wire, so nothing after one could be sent as part of it.
	const std::string line = text.substr(0, text.find('\0'));
	// The ending zero byte counts too: with 262140 bytes waiting, a 3-byte line just fits and a
	// 4-byte line is refused.
	if (record->send.size() + line.size() + 1 > LobbySendMaximum)
	{
		return 0;
	}
	record->send.insert(record->send.end(), line.begin(), line.end());
	record->send.push_back(0);
	return OnLobbySocketEvent(record->socket, FD_WRITE, true);
}

void CLobbyClient::PostLobbyLine(const std::string& text)
{
	{
		std::lock_guard<std::mutex> guard(postedLock);
		posted.push_back(text);
	}
	sockets.Wake();
}

void CLobbyClient::OnLobbyScreenShown()
{
	if (!LobbyConnections.empty() && LobbyConnections.front()->socket != InvalidSocket)
	{
		// Raised even with nothing queued: the event ends in Renew, which watches FD_READ again
		// now that a line screen is shown.
		OnLobbySocketEvent(LobbyConnections.front()->socket, FD_WRITE, true);
	}
}

void CLobbyClient::Pump(i32 waitMs)
{
	std::vector<SSocketEvent> events;
	sockets.Poll(waitMs, events);
	for (const SSocketEvent& event : events)
	{
		if (event.task != 0)
		{
			OnLobbyLookupDone(event.task, event.success, event.address);
		}
		else
		{
			OnLobbySocketEvent(event.socket, event.event, event.success);
		}
	}
	std::vector<std::string> lines;
	{
		std::lock_guard<std::mutex> guard(postedLock);
		// Swapped out under the lock and sent after it, so posting threads do not wait for socket
		// calls.
		lines.swap(posted);
	}
	for (const std::string& line : lines)
	{
		SendLobbyLine(line);
	}
}
