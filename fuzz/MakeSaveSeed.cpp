// orvale_savegameseed: writes the save-game seed, made by the program itself so that it always matches the records
// the program reads.
//
//   orvale_savegameseed <seed folder>
//
// The data folder is the one the SaveGame target reads from (the sample levels and their terrain set, the sample
// parameter database); the sample level is played headless for a few hundred ticks and saved as the load dialog
// would find it. The save is written to <seed folder>/sample-level.sav.

#include "FuzzGameStart.h"
#include "FuzzSupport.h"
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/LevelData.h"
#include "editor/LevelObjectText.h"
#include "level/Minimap.h"
#include "level/TerrainSet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
/** Ticks played before the save: long enough for units to be under way. */
constexpr u32 SeedTicks = 300;

/** The same identity and time in every seed, so that a build makes the same file. */
int SeedGuid(GUID& out)
{
	out = GUID{0x5EED5A7E, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
	return 1;
}

void SeedClock(u16 out[8])
{
	const u16 time[8] = {2026, 1, 1, 4, 12, 0, 0, 0};
	std::copy(time, time + 8, out);
}
} // namespace

int main(int count, char** arguments)
{
	if (count != 2)
	{
		std::fprintf(stderr, "usage: orvale_savegameseed <seed folder>\n");
		return 2;
	}
	StartScriptsAndSampleParameters();
	InstallObjectLineHooks();
	CDataSet data(FuzzDataRoot());
	AddLevelSamples(data);
	AddCampaignBaseLevel(data);
	if (data.GetFailures() != 0)
	{
		std::fprintf(stderr, "orvale_savegameseed: the sample levels were not written\n");
		return 1;
	}
	BuildFuzzFileSystem();
	CreateTranslationTable();
	SetSaveGuidSource(&SeedGuid);
	SetSaveClockSource(&SeedClock);
	int saved = RunHeadlessLevel("Sample", SeedTicks);
	if (saved)
	{
		WorldSemaphore.acquire();
		saved = SaveGame("000001.sav", "Seed", 0);
		WorldSemaphore.release();
	}
	std::vector<u8> bytes;
	if (saved)
	{
		// Saves are written to the output folder that the registry names.
		std::ifstream file(FuzzFolder() + "/out/000001.sav", std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}
	WorldSemaphore.acquire();
	(void)StartStopGameThread(0);
	TearDownSession();
	ResetCampaign();
	FreeMinimap();
	ClearTerrainSet();
	WorldSemaphore.release();
	DestroyTranslationTable();
	DestroyFileSystem();
	if (bytes.empty())
	{
		std::fprintf(stderr, "orvale_savegameseed: the sample level was not played and saved\n");
		return 1;
	}
	std::filesystem::create_directories(arguments[1]);
	std::ofstream out(std::string(arguments[1]) + "/sample-level.sav", std::ios::binary);
	out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	return out.good() ? 0 : 1;
}
