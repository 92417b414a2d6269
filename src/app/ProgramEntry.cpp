#include "app/ProgramEntry.h"

#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/LongGameCheck.h"
#include "app/PlayerProfile.h"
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
#include "game/Census.h"
#include "game/Player.h"
#include "gui/Font.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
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
#include <cstdlib>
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

/** The console's lines while a headless game starts: held until it is known whether it started, so that a refused
 * start says why in one line. */
std::vector<std::string> HeldConsoleLines;
bool HoldConsoleLines = false;

/** Console output of a headless run: standard error, a line each (held while the game starts). */
int PrintConsoleOutput(const char* text)
{
	if (HoldConsoleLines)
	{
		HeldConsoleLines.emplace_back(TextWithoutColourTags(text).Text());
		return 1;
	}
	// A terminal shows no colours: a notice's coloured player name is printed plain.
	PrintTerminalLine(TextWithoutColourTags(text).Text());
	return 1;
}

/** A headless game started: the lines held meanwhile go out; a refused start keeps them for its one line. */
void ReleaseHeldConsoleLines(int loaded)
{
	HoldConsoleLines = false;
	if (loaded)
	{
		for (const std::string& line : HeldConsoleLines)
		{
			PrintTerminalLine(line.c_str());
		}
		HeldConsoleLines.clear();
	}
}

/** The held lines of a refused start, joined into one ("" when there are none). */
std::string HeldConsoleReason()
{
	std::string reason;
	for (const std::string& line : HeldConsoleLines)
	{
		if (line.empty())
		{
			continue;
		}
		reason += reason.empty() ? ": " : "; ";
		reason += line;
	}
	HeldConsoleLines.clear();
	return reason;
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

/** @p text as ranges of tick numbers: "N" (1 to N) or "FIRST-LAST,FIRST-LAST,..."; none when it is not that. */
std::vector<std::pair<u32, u32>> ParseTickRanges(const char* text)
{
	std::vector<std::pair<u32, u32>> ranges;
	const std::string given = text ? text : "";
	for (size_t at = 0; at < given.size();)
	{
		const size_t comma = std::min(given.find(',', at), given.size());
		const std::string range = given.substr(at, comma - at);
		const size_t dash = range.find('-');
		const u32 first = dash == std::string::npos ? 1 : ParseTickCount(range.substr(0, dash).c_str());
		const u32 last = ParseTickCount(dash == std::string::npos ? range.c_str() : range.substr(dash + 1).c_str());
		if (first == 0 || last < first)
		{
			return {};
		}
		ranges.emplace_back(first, last);
		at = comma + 1;
	}
	return ranges;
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
	/** Why the words were refused (empty: not refused). */
	std::string refused;
};

/** The width in cells of the map editor's small map, the narrowest skirmish map. */
constexpr i32 SkirmishMapMinWidth = 96;

/** The fewest and most computer players of a game that plays by itself. */
constexpr u32 MinComputerPlayers = 2;
constexpr u32 MaxComputerPlayers = 4;

/** Notes why the words of a headless run are refused (@p why, one line) and answers false. */
bool RefuseOptions(CHeadlessOptions& options, const std::string& why)
{
	options.refused = why;
	return false;
}

/** Reads `LEVEL TICKS` or `--level LEVEL --ticks TICKS [--players K] [--report N] [--save FILE]` (options in any
 * order, each once; --campaign NAME or --load FILE in place of --level, without --players). A refusal notes why in
 * options.refused. */
bool ParseHeadlessOptions(int count, const char* const* arguments, CHeadlessOptions& options)
{
	char range[80];
	std::snprintf(range, sizeof range, "1..%u", MaxHeadlessTicks);
	if (count == 2 && arguments[0][0] != '-')
	{
		options.level = arguments[0];
		options.ticks = ParseTickCount(arguments[1]);
		return options.ticks != 0 ||
			   RefuseOptions(options, std::string("TICKS \"") + arguments[1] + "\" is not a number " + range);
	}
	if (count == 1 && arguments[0][0] != '-')
	{
		return RefuseOptions(options, std::string("the level \"") + arguments[0] +
										  "\" needs the number of ticks to run after it");
	}
	if (count % 2 != 0)
	{
		return RefuseOptions(options, std::string("the option \"") + arguments[count - 1] + "\" has no value");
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
				return RefuseOptions(options, std::string("--ticks \"") + value + "\" is not a number " + range);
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
				return RefuseOptions(options, std::string("--report \"") + value + "\" is not a number " + range);
			}
		}
		else if (option == "--players" && options.players == 0)
		{
			const u32 players = ParseTickCount(value);
			if (players < MinComputerPlayers || players > MaxComputerPlayers)
			{
				char why[96];
				std::snprintf(why, sizeof why, "--players \"%.32s\" is not a number %u..%u", value, MinComputerPlayers,
							  MaxComputerPlayers);
				return RefuseOptions(options, why);
			}
			options.players = static_cast<i32>(players);
		}
		else
		{
			const bool known = option == "--level" || option == "--campaign" || option == "--ticks" ||
							   option == "--save" || option == "--load" || option == "--report" ||
							   option == "--players";
			return RefuseOptions(options, known && *value ? "the option " + option + " is given twice"
										  : known         ? "the option " + option + " has an empty value"
														  : "unknown option \"" + option + "\"");
		}
	}
	const int sources = (options.level ? 1 : 0) + (options.campaign ? 1 : 0) + (options.load ? 1 : 0);
	if (sources != 1)
	{
		return RefuseOptions(options, sources == 0 ? "one of --level, --campaign and --load is needed"
												   : "only one of --level, --campaign and --load may be given");
	}
	if (options.ticks == 0)
	{
		return RefuseOptions(options, "--ticks is needed");
	}
	if (options.players != 0 && !options.level)
	{
		return RefuseOptions(options, "--players goes with --level only");
	}
	if (options.reportEvery != 0 && options.campaign)
	{
		return RefuseOptions(options, "--report does not go with --campaign");
	}
	return true;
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

/** The full path of the file @p path (relative to the working folder) in a folder that exists; empty when the
 * folder does not exist: a mistyped folder is refused rather than made. */
std::string HeadlessSavePath(const char* path)
{
	std::error_code error;
	const std::filesystem::path full = std::filesystem::absolute(path, error);
	if (error || !std::filesystem::is_directory(full.parent_path(), error))
	{
		return std::string();
	}
	return full.string();
}

/** Why the file @p path cannot be loaded (@p load) or written as a save game; empty when it may be tried. A folder, a
 * pipe, a device or a socket is refused before the run: opening a pipe would wait for a writer for ever. */
std::string CheckHeadlessFile(const char* path, bool load)
{
	std::error_code error;
	const std::filesystem::file_status status = std::filesystem::status(path, error);
	if (!std::filesystem::exists(status))
	{
		return load ? "there is no such file" : "";
	}
	if (std::filesystem::is_directory(status))
	{
		return "it is a folder";
	}
	if (!std::filesystem::is_regular_file(status))
	{
		return "it is no regular file (a pipe, a device or a socket)";
	}
	if (load && std::filesystem::file_size(path, error) == 0 && !error)
	{
		return "the file is empty";
	}
	return "";
}

/** Saves the game as a save game to the file @p path (relative to the working folder), titled @p title. 1 written. */
int SaveHeadlessGame(const char* path, const char* title)
{
	const std::string full = HeadlessSavePath(path);
	if (full.empty())
	{
		return 0;
	}
	SetSaveGuidSource(&HeadlessSaveGuid);
	SetSaveClockSource(&HeadlessSaveClock);
	WorldSemaphore.acquire();
	const int saved = SaveGameToPath(full.c_str(), title);
	WorldSemaphore.release();
	SetSaveGuidSource(nullptr);
	SetSaveClockSource(nullptr);
	return saved;
}
/** When the ticks of a headless run began (after its game started). */
std::chrono::steady_clock::time_point HeadlessTicksStart;

/** The game of a headless run started (or not): the clock of its ticks starts, the held lines go out. */
void NoteHeadlessStart(int loaded)
{
	ReleaseHeldConsoleLines(loaded);
	HeadlessTicksStart = std::chrono::steady_clock::now();
}

/** Why the level @p name cannot be played by @p computers computer players (0: a human and a computer player); empty
 * when it can, or when the level's own load is to say why not. */
std::string CheckHeadlessLevel(const char* name, i32 computers)
{
	GUID guid{};
	CLevelHeader header;
	if (!IsSafeLevelName(name) || !FindLevelFileGuid(eMissionFile, name, guid))
	{
		return std::string("the level \"") + name + "\" is not in the data set";
	}
	if (computers == 0 || !ReadLevelHeaders(guid, header, 15))
	{
		return std::string();
	}
	// Computer players play skirmish maps, which are at least as wide as the map editor's small map; narrower levels
	// are campaign bases and test fields, where they build a little and go nowhere.
	if (header.width < SkirmishMapMinWidth)
	{
		char why[200];
		std::snprintf(why, sizeof why, "the level \"%.64s\" is no skirmish map (%u x %u cells, less than %d wide)",
					  name, header.width, header.height, SkirmishMapMinWidth);
		return why;
	}
	i32 starts = 0;
	for (const CStartPoint& point : header.startPoints)
	{
		starts += (point.flags & CStartPoint::eSet) ? 1 : 0;
	}
	if (starts >= computers)
	{
		return std::string();
	}
	char why[160];
	std::snprintf(why, sizeof why, "the level \"%.64s\" has %d start points, too few for %d players", name, starts,
				  computers);
	return why;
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
	// The profiles and saves of earlier runs lie in the output folder, which the data path need not name.
	RegisterStoredProfiles();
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
	const bool twice = check && TakeSwitch(words, "--check");
	CHeadlessOptions options;
	if (twice || !ParseHeadlessOptions(static_cast<int>(words.size()), words.data(), options) ||
		(check && options.players == 0))
	{
		const std::string why = !options.refused.empty() ? options.refused
								: twice                  ? std::string("the option --check is given twice")
														 : std::string("--check goes with --players only");
		std::fprintf(stderr, "orvale: %s (orvale --headless --level LEVEL --ticks TICKS, or LEVEL TICKS)\n",
					 why.c_str());
		return 1;
	}
	// A save into a folder that does not exist, or onto what is no file, is refused before the run, not after it.
	if (options.save && HeadlessSavePath(options.save).empty())
	{
		std::fprintf(stderr, "orvale: the folder of \"%s\" does not exist\n", options.save);
		return 1;
	}
	const std::string unsaveable = options.save ? CheckHeadlessFile(options.save, false) : std::string();
	if (!unsaveable.empty())
	{
		std::fprintf(stderr, "orvale: the game cannot be saved to \"%s\": %s\n", options.save, unsaveable.c_str());
		return 1;
	}
	const std::string unloadable = options.load ? CheckHeadlessFile(options.load, true) : std::string();
	if (!unloadable.empty())
	{
		std::fprintf(stderr, "orvale: the save game \"%s\" did not load: %s\n", options.load, unloadable.c_str());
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
	int ran = 0;
	const std::string refused = options.level ? CheckHeadlessLevel(options.level, options.players) : std::string();
	SHeadlessEnd end;
	CLongGameCheck longGameCheck;
	if (refused.empty())
	{
		SHeadlessRun run;
		run.ticks = options.ticks;
		run.reportEvery = options.reportEvery;
		run.report = options.reportEvery ? stdout : nullptr;
		run.end = &end;
		run.check = check ? &longGameCheck : nullptr;
		run.started = &NoteHeadlessStart;
		// The save and load checks compare a loaded game with the straight run tick for tick.
		run.stateTicks = ParseTickRanges(std::getenv("ORVALE_STATE_TICKS"));
		HoldConsoleLines = true;
		HeadlessTicksStart = std::chrono::steady_clock::now();
		ran = options.campaign ? RunHeadlessCampaign(options.campaign, run)
			  : options.load   ? RunHeadlessSave(options.load, run)
							   : RunHeadlessGame(options.level, options.players, run);
		HoldConsoleLines = false;
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - HeadlessTicksStart).count();
	if (ran)
	{
		// The game as it ended: a campaign that went back to the front end is reported as it was before.
		if (options.campaign)
		{
			std::printf("campaign %s tick %u mission %d state %016llx\n", options.campaign, end.tick, end.mission,
						static_cast<unsigned long long>(end.state));
			// What the war of its missions did, counted as for the long games.
			WriteCensus(stdout);
		}
		else
		{
			std::printf("level %s tick %u state %016llx\n", options.level ? options.level : options.load, end.tick,
						static_cast<unsigned long long>(end.state));
		}
		std::printf("statistics: %u ticks in %.3f s (%.0f ticks a second), %d players\n", end.ticksRun, seconds,
					seconds > 0 ? end.ticksRun / seconds : 0.0, end.players);
		const char* title = options.level ? options.level : options.campaign ? options.campaign : "Headless";
		if (options.save && end.ended)
		{
			std::fprintf(stderr, "orvale: the game ended at tick %u: there is no game to save to \"%s\"\n", end.tick,
						 options.save);
			ran = 0;
		}
		else if (options.save && !SaveHeadlessGame(options.save, title))
		{
			std::fprintf(stderr, "orvale: the state could not be saved to \"%s\"\n", options.save);
			ran = 0;
		}
	}
	else if (!refused.empty())
	{
		std::fprintf(stderr, "orvale: %s\n", refused.c_str());
	}
	else
	{
		const std::string why = HeldConsoleReason();
		if (options.campaign)
		{
			std::fprintf(stderr, "orvale: the campaign \"%s\" did not start%s\n", options.campaign, why.c_str());
		}
		else if (options.load)
		{
			std::fprintf(stderr, "orvale: the save game \"%s\" did not load%s\n", options.load, why.c_str());
		}
		else
		{
			std::fprintf(stderr, "orvale: the level \"%s\" did not load%s\n", options.level, why.c_str());
		}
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
