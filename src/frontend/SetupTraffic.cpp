/*
 * Runs both ends of network game set-up, from a client's published request to the assembled game.
 * On the host, Step hands each changed request to HandleRequest, which changes the seats or the
 * list of pending sends, and Record turns both into the data to publish. A client goes through
 * RequestMissing, TakeSends and TransferEnded in that order, one file at a time, and its state
 * bits refuse a step taken out of turn. At the start the host draws positions and races once into
 * the start record, and host and clients alike build the game from that record through
 * GameSetupFromStart.
 */
#include "frontend/SetupTraffic.h"

#include "base/DataFileHeader.h"
#include "base/FileSystem.h"
#include "frontend/GameSetupAssembly.h"
#include "level/LevelDescription.h"
#include "net/GameSetup.h"
#include "net/NetSession.h"
#include "platform/Files.h"

#include <algorithm>

namespace
{
/** Race rows 0..6 of the race combos. */
constexpr i32 RaceRows = 7;
/** The cache folder of received set-up files and the pattern of their names. */
constexpr const char* SetupCacheFolder = "Cache\\Setup";
constexpr const char* SetupCachePattern = "Cache\\Setup\\Received????.dat";

// Two overloads keep constness: the host only looks files up, while the client also registers and
// removes them. A null argument selects the program's own file system, which may be null too, so
// callers test the result.
const CFileSystem* FilesOr(const CFileSystem* files)
{
	return files ? files : GetFileSystem();
}

CFileSystem* FilesOr(CFileSystem* files)
{
	return files ? files : GetFileSystem();
}

i32 Publish(CNetSession& session, const SSetupRequest& request)
{
	const std::vector<u8> bytes = WriteSetupRequest(request);
	// An empty byte vector means the request could not be written, so it counts as a failure and
	// the data published before stays in place.
	return !bytes.empty() && session.SetLocalPlayerData(bytes.data(), static_cast<u32>(bytes.size())) ? 1 : 0;
}

/** A disc path from the output folder and a data-file name (backslashes as separators). */
std::string OutputPath(const CFileSystem& files, const std::string& name)
{
	std::string path = std::string(files.GetOutputDir().Text()) + name;
	std::replace(path.begin(), path.end(), '\\', '/');
	return path;
}
} // namespace

std::string SetupFileToSend(const CFileSystem& files, const GUID& id)
{
	CCountedString name;
	// Both a null id and an id without a known file end here, before the name is used for the
	// container lookup.
	if (IsNullGuid(id) || files.FindFileByGuid(name, &id).IsEmpty())
	{
		return {};
	}
	CCountedString container;
	CFileInfo info;
	if (!files.GetContainerName(container, name.Text()).IsEmpty())
	{
		const char* path = files.FindFile(container.Text(), &info);
		return path && info.Guid() && !IsNullGuid(*info.Guid()) ? ToDiskPath(path) : std::string();
	}
	const char* path = files.FindFile(name.Text(), &info);
	return path ? ToDiskPath(path) : std::string();
}

i32 CSetupHost::Seat(u32 player, i32 slot, i32 raceRow)
{
	// Leaving comes before choosing, so a player never holds two slots and the slot just left is a
	// candidate again. Example: player 7 sits in slot 2 and asks for slot 4, which is closed; slot
	// 2 opens, and the search from slot 0 takes the first open slot, at the latest slot 2.
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		if (slots.values[k] == eSlotFirstHuman && slots.playerIds[k] == player)
		{
			slots.values[k] = eSlotOpen;
			slots.playerIds[k] = 0;
		}
	}
	if (slot < 0)
	{
		return -1;
	}
	i32 target = slot < SetupSlots && slots.values[slot] == eSlotOpen ? slot : -1;
	for (i32 k = 0; target < 0 && k < SetupSlots; ++k)
	{
		if (slots.values[k] == eSlotOpen)
		{
			target = k;
		}
	}
	if (target < 0 || slots.playerIds[target] != 0)
	{
		return -1;
	}
	slots.values[target] = eSlotFirstHuman;
	slots.playerIds[target] = player;
	// A race row outside 0..6 does not refuse the seat; it falls back to row 0.
	raceRows[target] = raceRow >= 0 && raceRow < RaceRows ? raceRow : 0;
	return target;
}

i32 CSetupHost::Apply(u32 player, const SSetupRequest& request)
{
	// The player's ready entry is made before the code is looked at, so a request refused below
	// still leaves an entry with byte 0.
	auto entry = std::find_if(ready.begin(), ready.end(), [&](const auto& e) { return e.first == player; });
	if (entry == ready.end())
	{
		ready.emplace_back(player, 0);
		entry = ready.end() - 1;
	}
	switch (request.code)
	{
	case eRequestHello:
	case eRequestTakeSlot:
		if (request.slot < -1 || request.slot >= SetupSlots)
		{
			return 0;
		}
		// Only a hello resets the ready byte; a later change of slot keeps what the player had
		// reached.
		if (request.code == eRequestHello)
		{
			entry->second = 0;
		}
		(void)Seat(player, request.slot, request.race);
		return 1;
	case eRequestKeepAlive:
		entry->second = 1;
		return 0;
	default:
		return 0;
	}
}

i32 CSetupHost::HandleRequest(CNetSession& session, u32 senderIndex, u32 senderId, const std::vector<u8>& data,
							  bool countingDown)
{
	SSetupRequest request;
	if (data.empty() || !ReadSetupRequest(data.data(), data.size(), request))
	{
		return 1;
	}
	// The id in the body is the sender's word only: the session says who sent it.
	const u32 player = senderId;
	switch (request.code)
	{
	case eRequestHello:
	case eRequestTakeSlot:
	case eRequestKeepAlive:
		return Apply(player, request);
	case eRequestFile:
	case eRequestScriptFile:
	{
		// Null entries of servedFiles are skipped explicitly, because unused entries hold the null
		// id and must not match anything.
		if (countingDown || IsNullGuid(request.file) ||
			std::none_of(std::begin(servedFiles), std::end(servedFiles),
						 [&](const GUID& served) { return !IsNullGuid(served) && served == request.file; }))
		{
			return 0;
		}
		const CFileSystem* fileSystem = FilesOr(files);
		const std::string path = fileSystem ? SetupFileToSend(*fileSystem, request.file) : std::string();
		// The session addresses the receiver by table index, but the pending send is stored under
		// the player id, which is what the later ready and cancel requests are matched by.
		const i32 sendId = path.empty() ? -1 : session.StartFileSend(path, static_cast<i32>(senderIndex));
		if (sendId < 0)
		{
			return 0;
		}
		sends.push_back({player, static_cast<u32>(sendId), request.code == eRequestScriptFile ? SetupSendScript : 0});
		return 1;
	}
	// The client publishes this once its receive is open, so the sends held for it may now run.
	// Those of other players stay held.
	case eRequestReady:
		if (!countingDown)
		{
			for (const SSetupSend& send : sends)
			{
				if (send.player == player)
				{
					(void)session.ReleaseTransfer(send.sendId);
				}
			}
		}
		return 0;
	case eRequestCancel:
		CancelSends(session, player);
		return 0;
	default:
		return 0;
	}
}

i32 CSetupHost::Step(CNetSession& session, bool countingDown)
{
	i32 changed = 0;
	const std::vector<SNetworkPlayerEntry> table = session.PlayerTable();
	const u32 local = session.LocalPlayer();
	for (u32 index = 0; index < table.size(); ++index)
	{
		// The local test comes first, so the host's own changed flag is not taken here. For the
		// others the flag is taken before the data is read, so each change is handled once.
		if (table[index].id == local || !session.TakePlayerDataChanged(index))
		{
			continue;
		}
		std::vector<u8> data;
		(void)session.GetNetworkPlayerData(index, data);
		changed |= HandleRequest(session, index, table[index].id, data, countingDown);
	}
	return changed;
}

void CSetupHost::CancelSends(CNetSession& session, u32 player)
{
	// The session is told first, newest send first, and the entries are erased only afterwards,
	// since their ids are needed for the calls.
	for (auto it = sends.rbegin(); it != sends.rend(); ++it)
	{
		if (player == 0 || it->player == player)
		{
			(void)session.CancelPendingSend(it->sendId);
		}
	}
	std::erase_if(sends, [&](const SSetupSend& send) { return player == 0 || send.player == player; });
}

void CSetupHost::SendEnded(u32 sendId)
{
	std::erase_if(sends, [&](const SSetupSend& send) { return send.sendId == sendId; });
}

SHostSetupRecord CSetupHost::Record(const SHostSetupRecord& head, const std::vector<SNetworkPlayerEntry>& players)
{
	// Head supplies the names, ids, state and option data; the slots, races, players and transfers
	// it carries are all overwritten below.
	SHostSetupRecord record = head;
	auto indexOf = [&](u32 id) -> i32
	{
		for (size_t i = 0; i < players.size(); ++i)
		{
			if (players[i].id == id)
			{
				return static_cast<i32>(i);
			}
		}
		return -1;
	};
	for (i32 k = 0; k < SetupSlots; ++k)
	{
		i32 value = slots.values[k];
		if (value == eSlotFirstHuman)
		{
			// In the host's table every human has the value 256 and is told apart by playerIds;
			// the published value also carries the position in the player list. Example: the
			// player at index 2 is published as 258. A player no longer listed has the slot opened
			// in the host's own table too, not just in the record.
			const i32 index = indexOf(slots.playerIds[k]);
			if (index < 0)
			{
				slots.values[k] = eSlotOpen;
				slots.playerIds[k] = 0;
			}
			value = index < 0 ? eSlotOpen : eSlotFirstHuman + index;
		}
		else if (value > eSlotFirstHuman)
		{
			value = eSlotOpen;
		}
		record.slots[k] = value;
		record.races[k] = static_cast<u8>(raceRows[k]);
	}
	record.players.clear();
	for (const SNetworkPlayerEntry& entry : players)
	{
		record.players.push_back({entry.id, entry.name});
	}
	// Sends to players who have left the list are dropped before the transfers are copied, so each
	// published transfer names a listed player.
	std::erase_if(sends, [&](const SSetupSend& send) { return indexOf(send.player) < 0; });
	record.transfers.clear();
	for (const SSetupSend& send : sends)
	{
		record.transfers.push_back({send.player, send.sendId});
	}
	return record;
}

i32 CSetupClient::RequestMissing(CNetSession& session, const SHostSetupRecord& record)
{
	CFileSystem* fileSystem = FilesOr(files);
	// One download at a time: requested and receiving each hold a single value, so the next
	// missing file is asked for only after TransferEnded or Cancel has cleared both bits.
	if ((state & (eDownloadRequested | eDownloadReceiving)) || !fileSystem)
	{
		return 0;
	}
	const struct
	{
		const GUID* id;
		u32 code;
	} order[] = {{&record.levelFile, eRequestFile},
				 {&record.landFile, eRequestFile},
				 {&record.gameTypeFile, eRequestScriptFile}};
	for (const auto& file : order)
	{
		CCountedString name;
		if (IsNullGuid(*file.id) || !fileSystem->FindFileByGuid(name, file.id).IsEmpty())
		{
			continue;
		}
		SSetupRequest request;
		request.player = session.LocalPlayer();
		request.code = file.code;
		request.file = *file.id;
		// The state changes only after publishing succeeded, so a failed request leaves nothing
		// pending and can be tried again.
		if (!Publish(session, request))
		{
			return -1;
		}
		requested = *file.id;
		state |= eDownloadRequested;
		return 1;
	}
	return 0;
}

i32 CSetupClient::TakeSends(CNetSession& session, const SHostSetupRecord& record)
{
	if (!(state & eDownloadRequested))
	{
		return 0;
	}
	const u32 local = session.LocalPlayer();
	for (const SHostSetupRecord::STransfer& send : record.transfers)
	{
		if (send.player != local)
		{
			continue;
		}
		std::string folder = receiveFolder;
		if (folder.empty())
		{
			const CFileSystem* fileSystem = FilesOr(files);
			folder = fileSystem ? OutputPath(*fileSystem, "Cache") : std::string();
			(void)CreateDiskFolder(folder.c_str());
		}
		// The receive must be open before the ready request goes out, because the host releases
		// the held transfer as soon as it reads that request.
		if (folder.empty() || session.StartFileReceive(send.sendId, folder) < 0)
		{
			return -1;
		}
		SSetupRequest request;
		request.player = local;
		request.code = eRequestReady;
		if (!Publish(session, request))
		{
			return -1;
		}
		// Requested keeps its GUID through this change of state; TransferEnded needs it to check
		// the file that arrives.
		state = (state & ~eDownloadRequested) | eDownloadReceiving;
		receiving = send.sendId;
		return 1;
	}
	return 0;
}

i32 CSetupClient::TransferEnded(CNetSession& session, u32 sendId, i32 status)
{
	if (!(state & eDownloadReceiving) || sendId != receiving)
	{
		return 0;
	}
	// The GUID and the path are copied before the state is cleared, so the client is free for the
	// next request whether or not the file is accepted.
	const GUID file = requested;
	const std::string path = session.TransferPath(sendId);
	state &= ~(eDownloadRequested | eDownloadReceiving);
	receiving = 0;
	requested = GUID{};
	CFileSystem* fileSystem = FilesOr(files);
	if (status != 1 || path.empty() || !fileSystem)
	{
		if (!path.empty())
		{
			(void)DeleteDiskFile(path.c_str());
		}
		return 0;
	}
	return AcceptSetupFile(*fileSystem, path, file);
}

i32 CSetupClient::Cancel(CNetSession& session)
{
	SSetupRequest request;
	request.player = session.LocalPlayer();
	request.code = eRequestCancel;
	// The download is given up locally even if publishing fails; a late end of the transfer is
	// then ignored by TransferEnded.
	state &= ~(eDownloadRequested | eDownloadReceiving);
	requested = GUID{};
	receiving = 0;
	return Publish(session, request);
}

i32 AcceptSetupFile(CFileSystem& files, const std::string& path, const GUID& requested)
{
	CDataFileHeader header;
	CCountedString known;
	// The order matters: the header fields are read only after ReadDataFileHeader succeeded. Files
	// flagged as links are refused as well.
	const bool acceptable = !IsNullGuid(requested) && ReadDataFileHeader(path.c_str(), header) && header.hasGuid &&
							header.guid == requested && files.FindFileByGuid(known, &requested).IsEmpty() &&
							!(header.flags & CFileSystem::eLink);
	if (!acceptable)
	{
		(void)DeleteDiskFile(path.c_str());
		return 0;
	}
	(void)CreateDiskFolder(OutputPath(files, "Cache").c_str());
	(void)CreateDiskFolder(OutputPath(files, SetupCacheFolder).c_str());
	CCountedString name;
	files.NextNumberedFileName(name, SetupCachePattern);
	if (name.IsEmpty() || !IsCacheFileName(name.Text()) ||
		!RenameDiskFile(path.c_str(), OutputPath(files, name.Text()).c_str()))
	{
		(void)DeleteDiskFile(path.c_str());
		return 0;
	}
	// The folder is registered without its trailing separator, whereas OutputPath relies on that
	// separator when it joins folder and name.
	std::string folder = files.GetOutputDir().Text();
	if (!folder.empty() && IsPathSeparator(folder.back()))
	{
		folder.pop_back();
	}
	files.RegisterFile(folder.c_str(), name.Text());
	CCountedString registered;
	// Looking the GUID up again shows whether registration worked: it must now lead to exactly the
	// new cache name.
	if (std::string(files.FindFileByGuid(registered, &requested).Text()) != name.Text())
	{
		// An archive, or a file the table would not take: nothing of it stays.
		files.RemoveFile(name.Text());
		(void)DeleteDiskFile(OutputPath(files, name.Text()).c_str());
		return 0;
	}
	return 1;
}

i32 SetSetupSessionMarker(CNetSession& session, u8 marker)
{
	// The name as the session keeps it, whatever its length; the session lists cut what they show.
	u8 name[260] = {};
	const u32 length = session.GetSessionNameData(name, sizeof name);
	if (length == 0)
	{
		return 0;
	}
	// Only the first byte is replaced, and the length that was read is written back, so the rest
	// of the name survives.
	name[0] = marker;
	return session.SetSessionNameData(name, length) ? 1 : 0;
}

void AssembleNetworkStart(const SNetStartChoices& choices, const CLevelDescription& level, const GUID& levelId,
						  i32 localSlotValue, CGameSetup& out, SHostSetupRecord& start)
{
	const i32 n = CountSetupStartPoints(level);
	i32 order[SetupSlots];
	OrderSetupStartPoints(order, n, choices.randomPositions);
	// Races come from the start points only when positions are drawn and races are not free;
	// otherwise each is drawn from the race row of its slot.
	const bool fixedRaces = !choices.racesFree && choices.randomPositions;
	for (i32 m = 0; m < SetupSlots; ++m)
	{
		start.slots[m] = -1;
		start.races[m] = 0;
	}
	// Here j walks the level's start points and m counts those in use. Example: with points 0, 2
	// and 5 in use and order 2, 0, 1, slot 2 starts at point 0, slot 0 at point 2 and slot 1 at
	// point 5.
	for (i32 j = 0, m = 0; j < SetupSlots && m < n; ++j)
	{
		if (!(level.startPoints[j].flags & StartPointInUse))
		{
			continue;
		}
		const i32 k = order[m];
		start.slots[m] = k;
		start.races[m] = static_cast<u8>(fixedRaces ? StartPointRace(level, j) : DrawSetupRace(choices.raceRows[k]));
		++m;
	}
	(void)GameSetupFromStart(choices, start, level, levelId, localSlotValue, out);
}

i32 GameSetupFromStart(const SNetStartChoices& choices, const SHostSetupRecord& start, const CLevelDescription& level,
					   const GUID& levelId, i32 localSlotValue, CGameSetup& out)
{
	const i32 n = CountSetupStartPoints(level);
	SSetupChoices placed;
	placed.network = 1;
	placed.localSlotValue = localSlotValue;
	placed.racesFree = choices.racesFree;
	placed.modeEvent = choices.modeEvent;
	placed.computerPlayers = choices.computerPlayers;
	bool used[SetupSlots] = {};
	for (i32 m = 0; m < n; ++m)
	{
		const i32 k = start.slots[m];
		const i32 race = start.races[m];
		// A slot named twice is refused like one out of range, and the -1 that fills unused
		// entries catches a record with too few start points. On refusal the output is left
		// untouched.
		if (k < 0 || k >= SetupSlots || used[k] || race < eRaceRIR || race > eRaceLC)
		{
			return 0;
		}
		used[k] = true;
		i32 value = choices.slotValues[k];
		// Choices are indexed by slot k, the placed game by start position m. Example: value 258
		// in slot k takes the name at index 2 of playerNames; an index past the list turns the
		// position into an open one.
		if (value >= eSlotFirstHuman)
		{
			const size_t index = static_cast<size_t>(value - eSlotFirstHuman);
			if (index < choices.playerNames.size())
			{
				placed.slotNames[m] = choices.playerNames[index];
			}
			else
			{
				value = eSlotOpen;
			}
		}
		placed.slotValues[m] = value < 0 ? eSlotOpen : value;
		// Rows 1..3 are the races themselves: nothing is drawn again.
		placed.raceRows[m] = race;
	}
	i32 races[SetupSlots];
	AssembleGameSetup(placed, level, levelId, out, races);
	return 1;
}
