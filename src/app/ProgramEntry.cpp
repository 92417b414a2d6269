#include "app/ProgramEntry.h"

#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/Session.h"
#include "base/Console.h"
#include "base/FileSystem.h"
#include "base/Installation.h"
#include "base/TranslationTable.h"
#include "engine/model/Model.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "interface/MessageList.h"
#include "platform/Resources.h"

#include <cstdio>
#include <string>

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

/** The players of a headless game: 0 and 1, each its own side. */
void CreateHeadlessPlayers()
{
	for (i32 n = 0; n < 2; ++n)
	{
		if (PlayerTable[n])
		{
			continue;
		}
		CPlayer* player = new CPlayer;
		player->number = n;
		player->ownBit = static_cast<u16>(1u << n);
		player->visionMask = player->ownBit;
		player->visionComplement = static_cast<u16>(~player->visionMask);
		player->enemyMask = static_cast<u16>(3u & ~player->ownBit);
		player->race = n + 1;
		PlayerTable[n] = player;
	}
}

/** Console output of a headless run: standard error, as the lines stand. */
int PrintConsoleOutput(const char* text)
{
	std::fputs(text, stderr);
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
	return LoadParameterFile();
}

void ProgramShutDown()
{
	ReleaseAllModels();
	ParameterDatabase.Clear();
	ShutdownProgramText();
	SetFileSystem(nullptr);
}

int RunHeadlessProgram(int count, const char* const* arguments)
{
	const u32 ticks = count == 2 ? ParseTickCount(arguments[1]) : 0;
	if (ticks == 0)
	{
		std::fprintf(stderr, "usage: orvale --headless LEVEL TICKS (TICKS 1..%u)\n", MaxHeadlessTicks);
		return 1;
	}
	if (!ProgramStartUp())
	{
		std::fprintf(stderr, "orvale: the parameter file did not load\n");
		ProgramShutDown();
		return 1;
	}
	// Without an interface the console's answers and the loaders' errors go to standard error.
	(void)GetConsole()->SetOutput(&PrintConsoleOutput, nullptr);
	CreateHeadlessPlayers();
	const int ran = RunHeadlessLevel(arguments[0], ticks);
	if (ran)
	{
		std::printf("level %s tick %u state %016llx\n", arguments[0], GameTickCounter,
					static_cast<unsigned long long>(HashSessionState()));
	}
	else
	{
		std::fprintf(stderr, "orvale: the level \"%s\" did not load\n", arguments[0]);
	}
	TearDownSession();
	ProgramShutDown();
	return ran ? 0 : 1;
}
