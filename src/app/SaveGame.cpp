#include "app/SaveGame.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/PlayerProfile.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "base/DataFile.h"
#include "base/DataFileHeader.h"
#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/MemoryStream.h"
#include "base/ObjectArchive.h"
#include "base/ResourcePaths.h"
#include "controller/GameController.h"
#include "controller/GameFileActions.h"
#include "engine/frame/PlayerBanners.h"
#include "engine/frame/WorldRenderer.h"
#include "game/LevelPlayer.h"
#include "game/Player.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/Minimap.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"
#include "world/LevelFile.h"
#include "world/ObjectIdTable.h"
#include "world/ParameterDatabase.h"

#include <ctime>

i32 ArtefactRegenerationDivisor = 4;
std::vector<CCountedString> SaveHeaderLevelNames;
std::vector<GUID> SaveHeaderLevelGuids;

namespace
{
/** Mode of a save game's data file: zlib level 6, write or read. */
constexpr u32 SaveWriteMode = CStream::eModeWrite | CStream::eModeZlibLevel6;
constexpr u32 SaveReadMode = CStream::eModeRead | CStream::eModeZlibLevel6;

SaveGuidSource GuidSource = nullptr;
SaveClockSource ClockSource = nullptr;

void LocalTime(u16 out[8])
{
	const std::time_t now = std::time(nullptr);
	std::tm parts{};
	if (const std::tm* local = std::localtime(&now))
	{
		parts = *local;
	}
	out[0] = static_cast<u16>(parts.tm_year + 1900);
	out[1] = static_cast<u16>(parts.tm_mon + 1);
	out[2] = static_cast<u16>(parts.tm_wday);
	out[3] = static_cast<u16>(parts.tm_mday);
	out[4] = static_cast<u16>(parts.tm_hour);
	out[5] = static_cast<u16>(parts.tm_min);
	out[6] = static_cast<u16>(parts.tm_sec);
	out[7] = 0;
}

void WriteU32(CStream& stream, u32 value)
{
	stream.Write(&value, sizeof value);
}

u32 ReadU32(CStream& stream)
{
	u32 value = 0;
	stream.Read(&value, sizeof value);
	return value;
}

i32 CountOccupied(const void* const* table, i32 count)
{
	i32 n = 0;
	for (i32 i = 0; i < count; ++i)
	{
		n += table[i] ? 1 : 0;
	}
	return n;
}

/** Fields 1-10. */
void WriteSaveHeader(CStream& stream, const char* title)
{
	WriteU32(stream, SaveGameVersion);
	WriteCountedString(stream, CCountedString(title));
	u16 time[8];
	(ClockSource ? ClockSource : &LocalTime)(time);
	stream.Write(time, sizeof time);
	CCountedString levelName;
	i32 playTime = -1;
	GetLevelDisplayName(levelName, playTime);
	WriteCountedString(stream, levelName);
	WriteU32(stream, static_cast<u32>(playTime));

	const CStringArray& files = ParameterDatabase.fileNames;
	WriteU32(stream, static_cast<u32>(files.count));
	for (i32 i = 0; i < files.count; ++i)
	{
		GUID guid{};
		u32 word = 0;
		(void)OpenNamedParameterFile(files.items[i].Text(), guid, word);
		WriteCountedString(stream, files.items[i]);
		stream.Write(&guid, sizeof guid);
		WriteU32(stream, word);
	}
	stream.Write(&CurrentTerrainSetGuid, sizeof CurrentTerrainSetGuid);
	WriteU32(stream, static_cast<u32>(CountOccupied(reinterpret_cast<const void* const*>(PlayerTable), MaxPlayers)));
	WriteU32(stream, static_cast<u32>(CountOccupied(reinterpret_cast<const void* const*>(LevelTable), MaxLevelSlots)));
	for (const CLevelMap* level : LevelTable)
	{
		if (!level)
		{
			continue;
		}
		CCountedString land;
		LevelFileBaseName(land, level->description.landGuid);
		WriteCountedString(stream, land);
		stream.Write(&level->description.landGuid, sizeof(GUID));
		const i32 rect[4] = {level->x0, level->y0, level->x1, level->y1};
		stream.Write(rect, sizeof rect);
	}
}

/** What a save's body holds after the header and the mode word, read before anything of it is installed. */
struct SLoadedGame
{
	CLevelMap* levels[MaxLevelSlots] = {};
	CLevelMap* current = nullptr;
	CPlayer* players[MaxPlayers] = {};
	CGameController* controller = nullptr;
	u32 tick = 0;
	CCellRect rect = {};
	u32 fullTick = 0;
	i32 mode = eModeCustom;
	i32 randomSeed = 1;

	/** Deletes what was read (a refused load). */
	void Discard()
	{
		for (CLevelMap*& level : levels)
		{
			delete level;
			level = nullptr;
		}
		for (CPlayer*& player : players)
		{
			delete player;
			player = nullptr;
		}
		delete controller;
		controller = nullptr;
		current = nullptr;
	}
};

/** The session torn down to the front end, as a load finds it before it installs the loaded game. */
void TearDownToFrontEnd()
{
	(void)SavePlayerProfile();
	FreeMinimap();
	TearDownSession();
	ResetCampaign();
	GameTickCounter = 0;
	ShutdownNetworkSession(eModeFrontEnd);
	(void)StartStopGameThread(0);
	GameMode = eModeFrontEnd;
}

/** Fields 12-23 into @p game and the session's globals that have no owner in the tables (terrain, economy,
 * campaign, minimap). 1 when every field was read. */
i32 ReadSaveBody(CObjectArchive& archive, SLoadedGame& game)
{
	CCountedString terrain;
	ReadCountedString(archive, terrain);
	if (archive.status != 0)
	{
		return 0;
	}
	AdvanceLoadProgress(0);
	if (terrain.Length() > 0)
	{
		if (!IsSafeLevelName(terrain) ||
			!LoadTerrainSet(GetResourceFileGuid(eStringTerrainFile, nullptr, terrain.Text())))
		{
			return 0;
		}
	}
	i32 economy[3] = {};
	archive.Read(economy, sizeof economy);
	if (archive.status != 0)
	{
		return 0;
	}
	ResourceUnitsPerLoad = economy[0];
	MoneyPerLoad = economy[1];
	ArtefactRegenerationDivisor = economy[2] == 0 ? 1 : economy[2];
	if (!LoadCampaignState(archive))
	{
		return 0;
	}
	for (CLevelMap*& level : game.levels)
	{
		archive.ReadObjectRef(level);
	}
	archive.ReadUncountedRef(game.current);
	for (CPlayer*& player : game.players)
	{
		archive.ReadObjectRef(player);
	}
	game.tick = ReadU32(archive);
	archive.Read(&game.rect, sizeof game.rect);
	game.fullTick = ReadU32(archive);
	archive.ReadObjectRef(game.controller);
	if (archive.status != 0 || !LoadMinimapState(archive))
	{
		return 0;
	}
	if (SaveInterfaceHooks.load && !SaveInterfaceHooks.load(archive))
	{
		return 0;
	}
	archive.Read(&game.randomSeed, sizeof game.randomSeed);
	// A current level must be one of the levels read; players must sit at their own number.
	bool currentListed = game.current == nullptr;
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		currentListed = currentListed || game.levels[slot] == game.current;
	}
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		if (game.players[n] && game.players[n]->number != n)
		{
			return 0;
		}
	}
	return archive.status == 0 && currentListed ? 1 : 0;
}

/** Puts a completely read game into the session's tables and runs it in its saved mode. */
void InstallLoadedGame(SLoadedGame& game)
{
	for (i32 n = 0; n < MaxPlayers; ++n)
	{
		PlayerTable[n] = game.players[n];
		game.players[n] = nullptr;
	}
	GameController = game.controller;
	game.controller = nullptr;
	for (i32 slot = 0; slot < MaxLevelSlots; ++slot)
	{
		LevelTable[slot] = game.levels[slot];
		game.levels[slot] = nullptr;
	}
	for (CLevelMap* level : LevelTable)
	{
		if (!level)
		{
			continue;
		}
		CurrentLevel = level;
		CurrentLevelRect = CCellRect{level->x0, level->y0, level->x1, level->y1};
		if (!GetMinimapInfo().level)
		{
			SetMinimapLevel(level);
		}
		(void)level->PlaceLoadedObjects();
	}
	// Links between levels (a route through a teleport) need every level's regions.
	for (CLevelMap* level : LevelTable)
	{
		if (level)
		{
			level->FinishLoadedObjects();
		}
	}
	if (game.current)
	{
		CurrentLevel = game.current;
	}
	CurrentLevelRect = game.rect;
	GameTickCounter = game.tick;
	FullTickRequest = static_cast<int>(game.fullTick);
	SetGameRandomSeed(game.randomSeed);
	for (CPlayer* player : PlayerTable)
	{
		for (i32 slot = 0; player && slot < MaxLevelSlots; ++slot)
		{
			if (CLevelPlayer* levelPlayer = player->GetLevelPlayer(slot))
			{
				levelPlayer->RegisterPlatoonIds();
			}
		}
	}
	for (const CPlayer* player : PlayerTable)
	{
		LoadPlayerBanner(player);
	}
	// A record without a local player gets the local player's level-player on the current level.
	if (GameController && !GameController->localPlayer)
	{
		for (CPlayer* player : PlayerTable)
		{
			if (player && player->localFlag)
			{
				GameController->SetLocalPlayer(player->GetLevelPlayer(GetCurrentLevelSlot()));
				break;
			}
		}
	}
	if (GameController)
	{
		GameController->OnGameLoaded();
	}
	ShutdownNetworkSession(game.mode);
	(void)StartStopGameThread(1);
	GameMode = game.mode;
	(void)RedrawMinimapRect(-1, -1, -1, -1, -1, 1);
	SetTickRate(GetTickRate());
}

/** Reads a save from @p archive after its header: the mode word and fields 12-23. Outside the front end the running
 * game is copied to @p snapshot first (when given). The session is torn down before the body is read. 1 loaded; 0
 * refused, with the archive closed either way and the session in the front end. */
i32 LoadBody(CObjectArchive& archive, std::vector<u8>* snapshot)
{
	SLoadedGame game;
	game.mode = static_cast<i32>(ReadU32(archive));
	if (archive.status != 0 || game.mode < eModeCampaign || game.mode > eModeEditor)
	{
		ReportLevelError("%s", archive.status == CStream::eStatusEnd ? "the file ends after its save header"
																	 : "its game mode is damaged");
		(void)archive.Close();
		return 0;
	}
	if (snapshot && GameMode < eModeFrontEnd)
	{
		u8* data = nullptr;
		u32 size = 0;
		CObjectArchive copy(new CMemoryStream(&data, &size, CStream::eModeWrite));
		const i32 written = WriteSaveBody(copy, "");
		if (copy.Close() && written && data)
		{
			snapshot->assign(data, data + size);
		}
		FreeMemory(data);
	}
	if (GameMode != eModeFrontEnd)
	{
		TearDownToFrontEnd();
	}
	else
	{
		TearDownSession();
	}
	SetLevelFileMode(0, 0);
	const i32 read = ReadSaveBody(archive, game);
	const i32 status = archive.status;
	// Closing finishes the load: a failure releases the objects the archive made that no variable took.
	if (!archive.Close() || !read)
	{
		ReportLevelError("%s", status == CStream::eStatusEnd           ? "the file ends early: it is cut short"
							   : status == CStream::eStatusDeviceError ? "its compressed data is damaged"
																	   : "its game data is damaged");
		game.Discard();
		TearDownToFrontEnd();
		if (SaveInterfaceHooks.loaded)
		{
			SaveInterfaceHooks.loaded(0);
		}
		return 0;
	}
	InstallLoadedGame(game);
	if (SaveInterfaceHooks.loaded)
	{
		SaveInterfaceHooks.loaded(1);
	}
	// The interface is open again: the information bar shows the pause or the level's console line.
	if (GameController)
	{
		GameController->RefreshAfterLoad();
	}
	return 1;
}

/** Reads the header of @p archive and the rest of a save; see LoadBody. 1 loaded. */
i32 LoadFromArchive(CObjectArchive& archive, std::vector<u8>* snapshot)
{
	CCountedString name;
	GUID terrain{};
	i32 levels = 0;
	i32 players = 0;
	std::vector<CLoadRect> rects;
	SetLevelFileMode(0, 0);
	const i32 code = ReadSaveHeader(archive, name, terrain, levels, rects, players);
	if (code == eSaveHeaderNotASave || code == eSaveHeaderLandMissing)
	{
		if (code == eSaveHeaderNotASave)
		{
			ReportLevelError("its save header is damaged or cut short");
		}
		else
		{
			ReportLevelError("the land \"%s\" it plays on is not in the data set", name.Text());
		}
		(void)archive.Close();
		return 0;
	}
	InitGameLoadProgress(terrain, levels, rects.data(), players);
	return LoadBody(archive, snapshot);
}

/** Brings back the game copied by LoadBody; the front end when there is none or it does not load. */
void RestoreSnapshot(std::vector<u8>& snapshot)
{
	if (snapshot.empty())
	{
		return;
	}
	u8* data = snapshot.data();
	u32 size = static_cast<u32>(snapshot.size());
	CObjectArchive archive(new CMemoryStream(&data, &size, CStream::eModeRead, static_cast<i32>(size)));
	(void)LoadFromArchive(archive, nullptr);
}

/** The companion copy: save n (n < 100000) gets a copy of the mission-start save, or the other way round. */
void CopyCompanion(const char* name, bool toCompanion)
{
	const i32 number = ParseSaveFileNumber(name);
	if (number < 0 || number >= eSaveCompanionOffset)
	{
		return;
	}
	CCountedString start;
	CCountedString companion;
	MakeSaveFileName(start, eSaveMissionStart);
	MakeSaveFileName(companion, number + eSaveCompanionOffset);
	const CFileSystem* files = GetFileSystem();
	const char* from = toCompanion ? start.Text() : companion.Text();
	const char* to = toCompanion ? companion.Text() : start.Text();
	if (files && files->FileExists(from))
	{
		(void)CopyDataFile(to, from);
	}
}
} // namespace

void SetSaveGuidSource(SaveGuidSource source)
{
	GuidSource = source;
}

void SetSaveClockSource(SaveClockSource source)
{
	ClockSource = source;
}

i32 WriteSaveBody(CObjectArchive& archive, const char* title)
{
	WriteSaveHeader(archive, title);
	WriteU32(archive, static_cast<u32>(GameMode));
	CCountedString terrain;
	if (!IsNullGuid(CurrentTerrainSetGuid))
	{
		LevelFileBaseName(terrain, CurrentTerrainSetGuid);
	}
	WriteCountedString(archive, terrain);
	const i32 economy[3] = {ResourceUnitsPerLoad, MoneyPerLoad, ArtefactRegenerationDivisor};
	archive.Write(economy, sizeof economy);
	if (!SaveCampaignState(archive))
	{
		return 0;
	}
	for (CLevelMap* level : LevelTable)
	{
		archive.WriteObjectRef(level);
	}
	archive.WriteObjectRef(CurrentLevel);
	for (CPlayer* player : PlayerTable)
	{
		archive.WriteObjectRef(player);
	}
	WriteU32(archive, GameTickCounter);
	archive.Write(&CurrentLevelRect, sizeof CurrentLevelRect);
	WriteU32(archive, static_cast<u32>(FullTickRequest));
	archive.WriteObjectRef(GameController);
	if (!SaveMinimapState(archive))
	{
		return 0;
	}
	if (SaveInterfaceHooks.save && !SaveInterfaceHooks.save(archive))
	{
		return 0;
	}
	archive.Write(&GameRandomSeed, sizeof GameRandomSeed);
	return archive.status == 0 ? 1 : 0;
}

namespace
{
/** A new save's GUID into @p guid; 0 when none could be made. No GUID, no save: a file without its header would not
 * be found as a save game, and the old one must stay. */
i32 MakeSaveGuid(GUID& guid)
{
	guid = GUID{};
	return (GuidSource ? GuidSource : &CreateLevelGuid)(guid) ? 1 : 0;
}

/** The header (with @p guid) and the body of a save game into @p archive, a fresh write stream, which the caller
 * closes. 1 when everything was written. */
i32 WriteSaveGame(CObjectArchive& archive, const GUID& guid, const char* title)
{
	if (!(archive.mode & CStream::eModeWrite) || archive.status != 0)
	{
		return 0;
	}
	// The pick under the pointer is the view's, not the game's: its reference would be saved in the object's count, and
	// a save would depend on where the pointer rests. The next frame picks the object again.
	ClearObjectUnderCursor();
	archive.WriteHeader(&guid, title, SaveGameVersion, 1);
	// Objects write their full in-game form, not the level file's.
	SetLevelFileMode(0, 0);
	return WriteSaveBody(archive, title);
}

/** Loads the save game that @p archive reads (positioned at its body), showing @p shownName in the loading dialog;
 * see LoadGame. */
i32 LoadSaveArchive(CObjectArchive& archive, const char* shownName)
{
	if (!(archive.mode & CStream::eModeRead) || archive.status != 0)
	{
		(void)archive.Close();
		return 0;
	}
	OpenLoadingDialog(shownName, 0);
	std::vector<u8> snapshot;
	const i32 loaded = LoadFromArchive(archive, &snapshot);
	CloseLoadingDialog();
	if (!loaded)
	{
		RestoreSnapshot(snapshot);
	}
	return loaded;
}
} // namespace

i32 SaveGame(const char* name, const char* title, i32 companion)
{
	GUID guid;
	if (!name || !title || !MakeSaveGuid(guid))
	{
		return 0;
	}
	CObjectArchive archive(new CDataFile(name, SaveWriteMode));
	const i32 written = WriteSaveGame(archive, guid, title);
	// The data file replaces the old save only when the archive and the file closed well.
	if (!archive.Close() || !written)
	{
		return 0;
	}
	if (companion)
	{
		CopyCompanion(name, true);
	}
	return 1;
}

i32 SaveGameToPath(const char* path, const char* title)
{
	GUID guid;
	if (!path || !title || !MakeSaveGuid(guid))
	{
		return 0;
	}
	// The whole file is made in memory first: a save that fails writes nothing.
	u8* data = nullptr;
	u32 size = 0;
	i32 written = 0;
	{
		CObjectArchive archive(new CMemoryStream(&data, &size, SaveWriteMode));
		written = WriteSaveGame(archive, guid, title);
		written = archive.Close() && written ? 1 : 0;
	}
	if (written)
	{
		CFileStream file;
		written = file.Open(path, CStream::eModeWrite) ? 1 : 0;
		(void)file.Write(data, size);
		written = written && file.status == 0 ? 1 : 0;
		written = file.Close() && written ? 1 : 0;
	}
	FreeMemory(data);
	return written;
}

i32 ReadSaveHeader(CStream& stream, CCountedString& name, GUID& terrainSet, i32& levelCount,
				   std::vector<CLoadRect>& rects, i32& playerCount)
{
	const u32 version = ReadU32(stream);
	CCountedString title;
	ReadCountedString(stream, title);
	if (stream.status != 0 || (version & 0x00FF0000u) != 0 || version > 0x01FFFFFFu)
	{
		return eSaveHeaderNotASave;
	}
	u16 time[8];
	stream.Read(time, sizeof time);
	CCountedString levelName;
	ReadCountedString(stream, levelName);
	(void)ReadU32(stream);
	const u32 files = ReadU32(stream);
	// Each entry takes at least 24 bytes; a count the data cannot hold is refused as it is read.
	for (u32 i = 0; i < files && stream.status == 0; ++i)
	{
		CCountedString file;
		ReadCountedString(stream, file);
		GUID guid;
		stream.Read(&guid, sizeof guid);
		(void)ReadU32(stream);
	}
	stream.Read(&terrainSet, sizeof terrainSet);
	playerCount = static_cast<i32>(ReadU32(stream));
	levelCount = static_cast<i32>(ReadU32(stream));
	if (stream.status != 0 || playerCount < 0 || playerCount > MaxPlayers || levelCount < 0 ||
		levelCount > MaxLevelSlots)
	{
		return eSaveHeaderNotASave;
	}
	SaveHeaderLevelNames.clear();
	SaveHeaderLevelGuids.clear();
	for (i32 i = 0; i < levelCount; ++i)
	{
		CCountedString land;
		ReadCountedString(stream, land);
		GUID guid{};
		stream.Read(&guid, sizeof guid);
		CLoadRect rect{};
		stream.Read(&rect, sizeof rect);
		// The rectangle is the level's own: inside the grid, in multiples of 16 (the load progress multiplies it).
		if (stream.status != 0 || !IsSafeLevelName(land) || !IsValidLevelRect(rect.x0, rect.y0, rect.x1, rect.y1))
		{
			return eSaveHeaderNotASave;
		}
		SaveHeaderLevelNames.push_back(land);
		SaveHeaderLevelGuids.push_back(guid);
		rects.push_back(rect);
	}
	for (const CCountedString& land : SaveHeaderLevelNames)
	{
		if (!ResourceFileExists(eStringLandFile, nullptr, land.Text()))
		{
			name = land;
			return eSaveHeaderLandMissing;
		}
	}
	for (size_t i = 0; i < SaveHeaderLevelNames.size(); ++i)
	{
		if (!(GetResourceFileGuid(eStringLandFile, nullptr, SaveHeaderLevelNames[i].Text()) == SaveHeaderLevelGuids[i]))
		{
			name = SaveHeaderLevelNames[i];
			return eSaveHeaderLandChanged;
		}
	}
	return eSaveHeaderValid;
}

i32 ReadSaveGameInfo(const char* name, CCountedString& out)
{
	CObjectArchive archive(new CDataFile(name ? name : "", SaveReadMode));
	if (!(archive.mode & CStream::eModeRead) || archive.status != 0)
	{
		(void)archive.Close();
		out = name ? name : "";
		return eSaveHeaderLandMissing;
	}
	GUID terrain{};
	i32 levels = 0;
	i32 players = 0;
	std::vector<CLoadRect> rects;
	const i32 code = ReadSaveHeader(archive, out, terrain, levels, rects, players);
	(void)archive.Close();
	return code;
}

i32 LoadLandFile(const GUID& guid, u32 version)
{
	CDataFile file;
	CFileInfo info;
	i32 width = 0;
	i32 height = 0;
	const u32 type =
		OpenLevelFileByGuid(file, eLandFile, guid, info) ? ReadLandHead(file, info.value, width, height) : 0;
	// A version above 0xFFFF names the land file's version in its high word; the low word goes to the land.
	if (!type || (version > 0xFFFF && (version & 0xFFFF0000u) != (type & 0xFFFF0000u)))
	{
		return 0;
	}
	RemoveAllLevels();
	CLevelMap* level = new CLevelMap;
	if (!level->LoadLand(file, guid, width, height, (type & 0xFFFF0000u) | (version & 0xFFFF), 0, 0, 0) ||
		!AddLevel(level, 0, -1))
	{
		delete level;
		if (GameMode != eModeFrontEnd)
		{
			TearDownToFrontEnd();
			GameTickCounter = GameStartTick;
		}
		return 0;
	}
	(void)ResetLevelCells(level, CLevelMap::eRebuildReset);
	return 1;
}

i32 LoadGame(const char* name, i32 companion)
{
	if (!name)
	{
		return 0;
	}
	CObjectArchive archive(new CDataFile(name, SaveReadMode));
	CFileInfo info;
	const CFileSystem* files = GetFileSystem();
	const bool titled = files && files->FindFile(name, &info) && info.headerName.Length() > 0;
	if (!LoadSaveArchive(archive, titled ? info.headerName.Text() : name))
	{
		return 0;
	}
	if (companion)
	{
		CopyCompanion(name, false);
	}
	return 1;
}

i32 LoadGameFromPath(const char* path)
{
	CDataFileHeader header;
	if (!path || !ReadDataFileHeader(path, header))
	{
		ReportLevelError("its file header is damaged or cut short");
		return 0;
	}
	if (header.value != SaveGameVersion)
	{
		ReportLevelError("it is no save game of this version");
		return 0;
	}
	// The body as the file system would open it: after the header, inflated when it was written compressed.
	const u32 mode = CStream::eModeRead | ((header.flags & CFileSystem::eCompressed) ? SaveReadMode : 0);
	CObjectArchive archive(new CFileStream(path, mode, header.bodyOffset, header.bodyLength));
	return LoadSaveArchive(archive, header.name.Length() > 0 ? header.name.Text() : path);
}

void InstallGameFileActions()
{
	GameFileActions = SGameFileActions{
		&SaveGame,  &LoadGame,       &ReadSaveGameInfo, &DeleteSaveGame, &MakeSaveFileName, &GetLevelNameWithTime,
		&QuickSave, &RestartMission, &SaveEndMission,   &LoadLandFile};
}
