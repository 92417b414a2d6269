// The content exchange of network games: which banners, unit scripts and cached textures each player holds, and
// the files sent to the players who lack them.
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "controller/ConsoleLines.h"
#include "controller/ContentMessage.h"
#include "controller/GameController.h"
#include "controller/InterfaceMessages.h"
#include "controller/PlayerProfileRecord.h"
#include "engine/frame/PlayerBanners.h"
#include "game/Player.h"
#include "units/CacheListing.h"

#include <algorithm>
#include <cstring>

namespace
{
/** The banner files of a profile. */
constexpr const char* BannerFileName = "BannerUser.tex";
constexpr const char* StatBannerFileName = "BannerUserStat.tex";
/** Names given to received files. */
constexpr const char* ReceivedScriptPattern = "Cache\\??????.eco";
constexpr const char* ReceivedTexturePattern = "Cache\\??????.tex";
/** Header bit of a script that is left out of the choice lists: every received script gets it. */
constexpr u32 ReceivedScriptBit = 0x1000;
/** Script kinds a unit script may have (2 armed unit .. 11 platoon). */
constexpr u32 FirstScriptKind = 2;
constexpr u32 LastScriptKind = 11;
/** Textures carry no flags in their header value. */
constexpr u32 MaxTextureValue = 0xFFFF;
/** The largest file sent: a banner or a unit script is far smaller. */
constexpr u32 MaxSentFile = 16u << 20;

bool Holds(const std::vector<GUID>& list, const GUID& guid)
{
	return std::find(list.begin(), list.end(), guid) != list.end();
}

/** The header GUID of profile file @p fileName in the current profile's folder; zero when it does not exist. */
GUID ProfileFileGuid(const char* fileName)
{
	CFileSystem* files = GetFileSystem();
	CCountedString path(CurrentProfile.folder);
	if (!path.IsEmpty() && path[path.Length() - 1] != '\\')
	{
		path += '\\';
	}
	path += fileName;
	CFileInfo info;
	if (!files || !files->FileExists(path.Text()) || !files->FindFile(path.Text(), &info) || !info.Guid())
	{
		return GUID{};
	}
	return *info.Guid();
}

/** The own unit scripts ("Scripts\Units") into @p own and, with @p all, the cached ones after them. */
void ListUnitScriptGuids(std::vector<GUID>& out, bool all)
{
	CDynArray<GUID> guids;
	i32 unitCount = 0;
	ListCachedScriptGuids(guids, unitCount);
	const i32 n = all ? guids.count : std::min(unitCount, guids.count);
	out.assign(guids.items, guids.items + n);
}

/** The name of the data file with @p guid; empty when unknown. */
CCountedString FileNameOf(const GUID& guid)
{
	CCountedString name;
	if (CFileSystem* files = GetFileSystem())
	{
		files->FindFileByGuid(name, &guid);
	}
	return name;
}

/** Tells the user that content of a peer was dropped. */
void NoteContentDropped()
{
	static CCountedString text;
	WriteInterfaceMessage(CachedTranslation(text, "translateNetMessageContentDropped").Text());
}

/** Loads the banner with @p guid into player @p index's banner slot. */
void ShowBanner(i32 index, const GUID& guid)
{
	const CCountedString name = FileNameOf(guid);
	if (!name.IsEmpty())
	{
		(void)SetBannerImage(name, index);
	}
}
} // namespace

void CGameController::StartContentExchange()
{
	for (i32 i = 0; i < MaxPlayers; ++i)
	{
		contentRecords[i] = CContentRecord{};
		contentRecords[i].present = PlayerTable[i] && PlayerTable[i]->kind == 1 ? 1 : 0;
	}
	contentExchangeComplete = 0;
	pendingUnitScripts.clear();
}

void CGameController::AnnounceContent()
{
	CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	if (!player || player->number < 0 || player->number >= MaxPlayers)
	{
		return;
	}
	CContentRecord& own = contentRecords[player->number];
	SContentAnnouncement announcement;
	announcement.banner = ProfileFileGuid(BannerFileName);
	announcement.statBanner = ProfileFileGuid(StatBannerFileName);
	ListUnitScriptGuids(announcement.unitScripts, true);
	CDynArray<GUID> textures;
	ListCachedTextureGuids(textures);
	announcement.heldTextures.assign(textures.items, textures.items + textures.count);
	for (const GUID& banner : {announcement.banner, announcement.statBanner})
	{
		if (!IsNullGuid(banner))
		{
			announcement.heldTextures.push_back(banner);
		}
	}
	own.banner = announcement.banner;
	own.statBanner = announcement.statBanner;
	own.unitScripts = announcement.unitScripts;
	own.heldTextures = announcement.heldTextures;
	const u32 length = WriteContentAnnouncement(messageBuffer, static_cast<u8>(player->number), announcement);
	if (length)
	{
		Link().QueueNetworkMessage(messageBuffer.data(), length);
	}
	pendingUnitScripts = announcement.unitScripts;
}

void CGameController::ApplyContentMessage(const u8* message, u32 length, i32 sender)
{
	// The sender is the network turn's: a player who does not take part in the exchange sends nothing into it.
	if (!message || length == 0 || sender < 0 || sender >= MaxPlayers || !contentRecords[sender].present)
	{
		return;
	}
	switch (message[0])
	{
	case eMessageAnnounce:
		ApplyContentAnnouncement(message, length, sender);
		return;
	case eMessageBanner:
	case eMessageStatBanner:
		ApplyBannerFile(message, length, sender);
		return;
	case eMessageUnitScript:
		StoreReceivedFile(message, length, sender);
		return;
	default:
		return;
	}
}

void CGameController::ApplyContentAnnouncement(const u8* message, u32 length, i32 sender)
{
	CContentRecord& record = contentRecords[sender];
	SContentAnnouncement announcement;
	// One announcement a player: a second would change what the others already decided to send.
	if (record.announced || !ReadContentAnnouncement(message, length, announcement))
	{
		return;
	}
	record.announced = 1;
	record.banner = announcement.banner;
	record.statBanner = announcement.statBanner;
	record.unitScripts = std::move(announcement.unitScripts);
	record.heldTextures = std::move(announcement.heldTextures);
	const std::vector<GUID>* held = nullptr;
	if (CPlayer* local = localPlayer ? localPlayer->player : nullptr)
	{
		held = local->number >= 0 && local->number < MaxPlayers ? &contentRecords[local->number].heldTextures : nullptr;
	}
	CPlayer* player = PlayerTable[sender];
	if (held && player)
	{
		if (!IsNullGuid(record.banner) && Holds(*held, record.banner))
		{
			ShowBanner(sender, record.banner);
			if (IsNullGuid(record.statBanner))
			{
				player->SetBannerGuid(record.banner);
			}
		}
		if (!IsNullGuid(record.statBanner) && Holds(*held, record.statBanner))
		{
			player->SetBannerGuid(record.statBanner);
		}
	}
	CheckContentExchange();
}

void CGameController::CheckContentExchange()
{
	if (contentExchangeComplete)
	{
		return;
	}
	for (const CContentRecord& record : contentRecords)
	{
		if (record.present && !record.announced)
		{
			return;
		}
	}
	CompleteContentExchange();
}

void CGameController::CompleteContentExchange()
{
	contentExchangeComplete = 1;
	CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	if (!player || player->number < 0 || player->number >= MaxPlayers)
	{
		return;
	}
	const i32 me = player->number;
	// Only the own scripts are offered: a cached script came from a peer, who has it.
	ListUnitScriptGuids(pendingUnitScripts, false);
	const auto everyPeerHolds = [&](const GUID& guid, std::vector<GUID> CContentRecord::*list)
	{
		for (i32 i = 0; i < MaxPlayers; ++i)
		{
			if (i != me && contentRecords[i].present && !Holds(contentRecords[i].*list, guid))
			{
				return false;
			}
		}
		return true;
	};
	std::erase_if(pendingUnitScripts,
				  [&](const GUID& guid) { return everyPeerHolds(guid, &CContentRecord::unitScripts); });
	const CContentRecord& own = contentRecords[me];
	if (!IsNullGuid(own.banner) && !everyPeerHolds(own.banner, &CContentRecord::heldTextures))
	{
		SendFileByGuid(own.banner, eMessageBanner);
	}
	if (!IsNullGuid(own.statBanner) && !everyPeerHolds(own.statBanner, &CContentRecord::heldTextures))
	{
		SendFileByGuid(own.statBanner, eMessageStatBanner);
	}
}

i32 CGameController::CheckContentRequest()
{
	if (!contentExchangeComplete)
	{
		static CCountedString text;
		WriteInterfaceMessage(CachedTranslation(text, "translateNetMessageContentExchangeIncomplete").Text());
	}
	return contentExchangeComplete;
}

void CGameController::SendPendingUnitScript(const GUID& guid)
{
	const auto at = std::find(pendingUnitScripts.begin(), pendingUnitScripts.end(), guid);
	if (at == pendingUnitScripts.end())
	{
		return;
	}
	pendingUnitScripts.erase(at);
	SendFileByGuid(guid, eMessageUnitScript);
}

void CGameController::OnContentPlayerLeft(i32 index)
{
	if (index < 0 || index >= MaxPlayers)
	{
		return;
	}
	// A player who left never announces: he must not hold the exchange up for the rest of the game.
	contentRecords[index].present = 0;
	CheckContentExchange();
}

void CGameController::SendFileByGuid(const GUID& guid, u8 type)
{
	CFileSystem* files = GetFileSystem();
	CPlayer* player = localPlayer ? localPlayer->player : nullptr;
	const CCountedString name = FileNameOf(guid);
	if (!files || !player || name.IsEmpty() || !files->FileExists(name.Text()))
	{
		return;
	}
	CFileInfo info;
	(void)files->FindFile(name.Text(), &info);
	// The whole content is read first: a file that cannot be read whole is not sent at all, so no peer stores a
	// truncated copy as if it were the file.
	std::vector<u8> content;
	{
		CDataFile file(&guid, CStream::eModeRead);
		if (file.mode == 0)
		{
			return;
		}
		u8 byte = 0;
		while (file.ReadByte(byte).status == CStream::eStatusGood)
		{
			if (content.size() >= MaxSentFile)
			{
				return;
			}
			content.push_back(byte);
		}
		if (file.status != CStream::eStatusEnd)
		{
			return;
		}
	}
	SContentFile message;
	message.type = type;
	message.guid = guid;
	message.name.assign(info.headerName.Text(), static_cast<size_t>(info.headerName.Length()));
	if (message.name.size() > ContentMaxName)
	{
		message.name.resize(ContentMaxName);
	}
	message.headerValue = info.value;
	message.content = content.data();
	message.contentLength = static_cast<u32>(content.size());
	const u32 length = WriteContentFile(messageBuffer, static_cast<u8>(player->number), message);
	if (length)
	{
		Link().QueueNetworkMessage(messageBuffer.data(), length);
	}
}

void CGameController::ApplyBannerFile(const u8* message, u32 length, i32 sender)
{
	SContentFile file;
	const CContentRecord& record = contentRecords[sender];
	if (!ReadContentFile(message, length, file))
	{
		return;
	}
	// A player sends only the banner he announced, of the kind he announced it as.
	const GUID& announced = file.type == eMessageBanner ? record.banner : record.statBanner;
	if (!record.announced || IsNullGuid(file.guid) || file.guid != announced)
	{
		return;
	}
	CPlayer* local = localPlayer ? localPlayer->player : nullptr;
	const bool held = local && local->number >= 0 && local->number < MaxPlayers &&
					  Holds(contentRecords[local->number].heldTextures, file.guid);
	if (held)
	{
		return;
	}
	StoreReceivedFile(message, length, sender);
	CPlayer* player = PlayerTable[sender];
	if (!player || FileNameOf(file.guid).IsEmpty())
	{
		return;
	}
	if (file.type == eMessageBanner)
	{
		ShowBanner(sender, file.guid);
		if (IsNullGuid(record.statBanner))
		{
			player->SetBannerGuid(file.guid);
		}
	}
	else
	{
		player->SetBannerGuid(file.guid);
	}
}

void CGameController::StoreReceivedFile(const u8* message, u32 length, i32 sender)
{
	SContentFile file;
	CFileSystem* files = GetFileSystem();
	if (!files || !ReadContentFile(message, length, file) || IsNullGuid(file.guid))
	{
		return;
	}
	const CContentRecord& record = contentRecords[sender];
	const bool script = file.type == eMessageUnitScript;
	if (script)
	{
		// A unit script comes only from a player who announced it, and is not taken when this machine holds it.
		CPlayer* local = localPlayer ? localPlayer->player : nullptr;
		if (!record.announced || !Holds(record.unitScripts, file.guid) ||
			(local && local->number >= 0 && local->number < MaxPlayers &&
			 Holds(contentRecords[local->number].unitScripts, file.guid)))
		{
			return;
		}
	}
	// A GUID the file system knows already is never stored again: a received file must not stand beside installed
	// data (a mission or computer-player script, a texture) under the same GUID.
	if (!FileNameOf(file.guid).IsEmpty())
	{
		return;
	}
	// Only the header values of a unit script or a plain texture are taken.
	u32 value = file.headerValue;
	if (script)
	{
		const u32 kind = value & ~ReceivedScriptBit;
		if (kind < FirstScriptKind || kind > LastScriptKind)
		{
			NoteContentDropped();
			return;
		}
		value |= ReceivedScriptBit;
	}
	else if (value > MaxTextureValue)
	{
		NoteContentDropped();
		return;
	}
	CCountedString name;
	files->NextNumberedFileName(name, script ? ReceivedScriptPattern : ReceivedTexturePattern);
	if (name.IsEmpty() || !IsCacheFileName(name.Text()))
	{
		NoteContentDropped();
		return;
	}
	CDataFile out(name.Text(), CStream::eModeWrite | (script ? CStream::eModeZlibLevel6 : 0u));
	if (out.mode == 0)
	{
		NoteContentDropped();
		return;
	}
	out.WriteHeader(&file.guid, file.name.empty() ? nullptr : file.name.c_str(), value, script ? 1 : 0);
	if (file.contentLength)
	{
		out.Write(file.content, file.contentLength);
	}
	// Close puts the file in place and registers it only when everything was written; else nothing is kept.
	if (!out.Close())
	{
		NoteContentDropped();
	}
}
