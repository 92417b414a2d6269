#include "app/ProgramEntry.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/LongGameCheck.h"
#include "app/ProgramServices.h"
#include "app/SaveGame.h"
#include "app/SaveNames.h"
#include "app/Session.h"
#include "app/SessionCommands.h"
#include "base/Console.h"
#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/Installation.h"
#include "base/TranslationTable.h"
#include "engine/model/Model.h"
#include "engine/view/View.h"
#include "game/Player.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "platform/Resources.h"
#include "platform/Terminal.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptHostTable.h"
#include "script/ScriptTypeRegistry.h"
#include "scriptapi/ScriptRuntimeStart.h"
#include "world/CommandKindTable.h"
#include "world/ExperienceTable.h"
#include "world/ModelText.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"
#include "world/ShortcutTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
/** The cell under the target of the active view's camera: where the area cheats act. 0 without such a camera. */
i32 ActiveViewCentre(i32& x, i32& y)
{
	const CCamera* camera = Interface.activeView >= 0 ? GetViewCamera(Interface.activeView) : nullptr;
	if (!camera)
	{
		return 0;
	}
	// The session clamps the cell into the level; a target far off the grid must not overflow on the way.
	x = TruncClamped(camera->X, -1, 256);
	y = TruncClamped(camera->Y, -1, 256);
	return 1;
}
} // namespace

void InitProgramText()
{
	if (!GetConsole())
	{
		CreateConsole();
	}
	if (!GetTranslationTable())
	{
		CreateTranslationTable();
	}
	InitSessionHashTables();
	RegisterSessionCommands();
	SetCheatKeysHeld(&CheatKeysHeldOnKeyboard);
	SetCheatViewCentre(&ActiveViewCentre);
	(void)GetConsole()->SetOutput(&AddInterfaceMessage, nullptr);
	(void)LoadLanguageFile();
}

int RunProgramCommandLine(const char* commandLine)
{
	CConsole* console = GetConsole();
	return console ? console->ExecuteConsoleLine(commandLine) : 0;
}

void ShutdownProgramText()
{
	DestroyTranslationTable();
	DestroyConsole();
}

namespace
{
/** String-table entries of the file system's registry names, and the size of their buffers. */
constexpr u32 FileSystemKeyString = 7938;
constexpr u32 DataPathString = 7939;
constexpr u32 OutputDirString = 7952;
constexpr int NameSize = 260;
/** The most ticks a headless run takes. */
constexpr u32 MaxHeadlessTicks = 10000000;

/** Console output of a headless run: standard error, a line each. */
int PrintConsoleOutput(const char* text)
{
	PrintTerminalLine(text);
	return 1;
}

/** @p text as a tick count in 1..MaxHeadlessTicks, or 0 when it is not one. */
u32 ParseTickCount(const char* text)
{
	u32 value = 0;
	if (!text || !*text)
	{
		return 0;
	}
	for (const char* c = text; *c; ++c)
	{
		if (*c < '0' || *c > '9')
		{
			return 0;
		}
		value = value * 10 + static_cast<u32>(*c - '0');
		if (value > MaxHeadlessTicks)
		{
			return 0;
		}
	}
	return value;
}

/** The words of a headless run. */
struct CHeadlessOptions
{
	const char* level = nullptr;
	const char* campaign = nullptr;
	u32 ticks = 0;
	const char* save = nullptr;
	const char* load = nullptr;
	/** Computer players of a game without a human (0: the human and a computer player). */
	i32 players = 0;
	u32 reportEvery = 0;
};

/** The fewest and most computer players of a game that plays by itself. */
constexpr u32 MinComputerPlayers = 2;
constexpr u32 MaxComputerPlayers = 4;

/** Reads `LEVEL TICKS` or `--level LEVEL --ticks TICKS [--players K] [--report N] [--save FILE]` (options in any
 * order, each once; --campaign NAME or --load FILE in place of --level, without --players). */
bool ParseHeadlessOptions(int count, const char* const* arguments, CHeadlessOptions& options)
{
	if (count == 2 && arguments[0][0] != '-')
	{
		options.level = arguments[0];
		options.ticks = ParseTickCount(arguments[1]);
		return options.ticks != 0;
	}
	for (int i = 0; i + 1 < count; i += 2)
	{
		const std::string option = arguments[i];
		const char* value = arguments[i + 1];
		if (option == "--level" && !options.level)
		{
			options.level = value;
		}
		else if (option == "--campaign" && !options.campaign)
		{
			options.campaign = value;
		}
		else if (option == "--ticks" && options.ticks == 0)
		{
			options.ticks = ParseTickCount(value);
			if (options.ticks == 0)
			{
				return false;
			}
		}
		else if (option == "--save" && !options.save && *value)
		{
			options.save = value;
		}
		else if (option == "--load" && !options.load && *value)
		{
			options.load = value;
		}
		else if (option == "--report" && options.reportEvery == 0)
		{
			options.reportEvery = ParseTickCount(value);
			if (options.reportEvery == 0)
			{
				return false;
			}
		}
		else if (option == "--players" && options.players == 0)
		{
			const u32 players = ParseTickCount(value);
			if (players < MinComputerPlayers || players > MaxComputerPlayers)
			{
				return false;
			}
			options.players = static_cast<i32>(players);
		}
		else
		{
			return false;
		}
	}
	const int sources = (options.level ? 1 : 0) + (options.campaign ? 1 : 0) + (options.load ? 1 : 0);
	return count % 2 == 0 && sources == 1 && options.ticks != 0 && (options.players == 0 || options.level) &&
		   (options.reportEvery == 0 || !options.campaign);
}

/** Takes the switch @p name (a word without value) out of @p words; true when it was there, once. */
bool TakeSwitch(std::vector<const char*>& words, const char* name)
{
	const auto found =
		std::find_if(words.begin(), words.end(), [name](const char* word) { return std::strcmp(word, name) == 0; });
	if (found == words.end())
	{
		return false;
	}
	words.erase(found);
	return true;
}

/** A headless save's GUID: drawn from the state it saves, so that the same run writes the same file. */
int HeadlessSaveGuid(GUID& out)
{
	const u64 hash = HashSessionState();
	out = GUID{};
	out.Data1 = static_cast<u32>(hash >> 32);
	out.Data2 = static_cast<u16>(hash >> 16);
	out.Data3 = static_cast<u16>(hash);
	return 1;
}

/** A headless save's saved-at field: no time, so that the same run writes the same file. */
void HeadlessSaveClock(u16 out[8])
{
	std::memset(out, 0, 8 * sizeof out[0]);
}

/** Saves the game as a save game to the file @p path (relative to the working folder), titled @p title. 1 written. */
int SaveHeadlessGame(const char* path, const char* title)
{
	std::error_code error;
	const std::filesystem::path full = std::filesystem::absolute(path, error);
	if (error)
	{
		return 0;
	}
	// The file goes into a folder that exists: a mistyped folder is refused rather than made.
	if (!std::filesystem::is_directory(full.parent_path(), error))
	{
		return 0;
	}
	SetSaveGuidSource(&HeadlessSaveGuid);
	SetSaveClockSource(&HeadlessSaveClock);
	WorldSemaphore.acquire();
	const int saved = SaveGameToPath(full.string().c_str(), title);
	WorldSemaphore.release();
	SetSaveGuidSource(nullptr);
	SetSaveClockSource(nullptr);
	return saved;
}
} // namespace

int ProgramStartUp()
{
	CheckInstallation(0);
	const std::string keyName = LoadStringText(FileSystemKeyString, NameSize);
	const std::string dataPathName = LoadStringText(DataPathString, NameSize);
	const std::string outputDirName = LoadStringText(OutputDirString, NameSize);
	SetFileSystem(new CFileSystem(ProgramName, ProgramApplicationGuid, ProgramFileSystemNumber, keyName.c_str(),
								  dataPathName.c_str(), outputDirName.c_str()));
	CheckInstallation(1);
	InitProgramText();
	// What the lower libraries call upward: installed here, once, for the windowed and the headless program.
	InstallProgramServices();
	// Compiled scripts bind their host calls through the host-function table: campaigns and missions need it.
	if (ScriptHostTable.count == 0)
	{
		RegisterScriptBuiltins();
	}
	if (!LoadParameterFile())
	{
		return 0;
	}
	// The experience bonuses come from the parameter file's table: without them veterans fight as recruits.
	LoadExperienceTable();
	// The table of command kinds: without it units take no orders (builders build nothing), after the parameter
	// database and the script types.
	InitCommandKindTable();
	// The keys start on their default bindings (F1 the designer, F2 research, the arrows the camera, ...); a player
	// profile's settings put the player's own in their place.
	ResetKeyBindings();
	return 1;
}

void ProgramShutDown()
{
	ReleaseAllModels();
	ParameterDatabase.Clear();
	// The record layouts are applied once to a loaded parameter file: the next start-up's file needs them again, or
	// its references (the platoons, the talk packs, the special records) stay unresolved.
	ResetRecordLayouts();
	ShutdownScriptRegistry();
	ClearScriptHostTable();
	ShutdownProgramText();
	SetFileSystem(nullptr);
}

int RunHeadlessProgram(int count, const char* const* arguments)
{
	// --check, the long-game check, is a switch without value, for a game of computer players only.
	std::vector<const char*> words(arguments, arguments + count);
	const bool check = TakeSwitch(words, "--check");
	CHeadlessOptions options;
	if (!ParseHeadlessOptions(static_cast<int>(words.size()), words.data(), options) || (check && options.players == 0))
	{
		std::fprintf(
			stderr,
			"usage: orvale --headless --level LEVEL --ticks TICKS [--players K [--check]] [--report N] [--save FILE]\n"
			"       orvale --headless --campaign NAME --ticks TICKS [--save FILE]\n"
			"       orvale --headless --load FILE --ticks TICKS [--report N] [--save FILE]\n"
			"       orvale --headless LEVEL TICKS\n"
			"(TICKS and N 1..%u, K computer players %u..%u)\n",
			MaxHeadlessTicks, MinComputerPlayers, MaxComputerPlayers);
		return 1;
	}
	if (!ProgramStartUp())
	{
		std::fprintf(stderr, "orvale: the parameter file did not load\n");
		ProgramShutDown();
		return 1;
	}
	// A headless run writes only the file that --save names: no player, no numbered saves.
	KeepNumberedSaves = false;
	// Without an interface the console's answers and the loaders' errors go to standard error.
	(void)GetConsole()->SetOutput(&PrintConsoleOutput, nullptr);
	(void)ReportMissingProgramServices();
	// Script errors too: standard output carries only the report.
	SetScriptDisplay(&PrintTerminalLine);
	const auto start = std::chrono::steady_clock::now();
	SHeadlessRun run;
	run.ticks = options.ticks;
	run.reportEvery = options.reportEvery;
	run.report = options.reportEvery ? stdout : nullptr;
	CLongGameCheck longGameCheck;
	run.check = check ? &longGameCheck : nullptr;
	int ran = options.campaign ? RunHeadlessCampaign(options.campaign, options.ticks)
			  : options.load   ? RunHeadlessSave(options.load, run)
							   : RunHeadlessGame(options.level, options.players, run);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	if (ran)
	{
		int players = 0;
		for (const CPlayer* player : PlayerTable)
		{
			players += player ? 1 : 0;
		}
		if (options.campaign)
		{
			std::printf("campaign %s tick %u mission %d state %016llx\n", options.campaign, GameTickCounter,
						Campaign.currentMission, static_cast<unsigned long long>(HashSessionState()));
		}
		else
		{
			std::printf("level %s tick %u state %016llx\n", options.level ? options.level : options.load,
						GameTickCounter, static_cast<unsigned long long>(HashSessionState()));
		}
		std::printf("statistics: %u ticks in %.3f s (%.0f ticks a second), %d players\n", options.ticks, seconds,
					seconds > 0 ? options.ticks / seconds : 0.0, players);
		const char* title = options.level ? options.level : options.campaign ? options.campaign : "Headless";
		if (options.save && !SaveHeadlessGame(options.save, title))
		{
			std::fprintf(stderr, "orvale: the state could not be saved to \"%s\"\n", options.save);
			ran = 0;
		}
	}
	else if (options.campaign)
	{
		std::fprintf(stderr, "orvale: the campaign \"%s\" did not start\n", options.campaign);
	}
	else if (options.load)
	{
		std::fprintf(stderr, "orvale: the save game \"%s\" did not load\n", options.load);
	}
	else
	{
		std::fprintf(stderr, "orvale: the level \"%s\" did not load\n", options.level);
	}
	WorldSemaphore.acquire();
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	TearDownSession();
	ProgramShutDown();
	KeepNumberedSaves = true;
	// A game that failed the long-game check ran, but did not pass.
	return !ran ? 1 : longGameCheck.Faults().empty() ? 0 : 2;
}
