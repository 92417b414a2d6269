// Fuzz target: the save-game reader. The input is a whole save file, written to the data folder as 000001.sav next
// to the sample levels and their terrain set; its information block is read as the save and load dialogs read it,
// and the whole game is loaded from the front end as the load dialog loads it. A game that loads is torn down again.

#include "FuzzGameStart.h"
#include "FuzzSupport.h"
#include "app/Campaign.h"
#include "app/GameThread.h"
#include "app/SaveGame.h"
#include "app/Session.h"
#include "base/FileSystem.h"
#include "base/TranslationTable.h"
#include "databuilder/DataSet.h"
#include "databuilder/LevelData.h"
#include "editor/LevelObjectText.h"
#include "level/Minimap.h"
#include "level/TerrainSet.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
/** The script machine, the sample parameters and the sample levels, once. */
void StartOnce()
{
	static bool started = false;
	if (started)
	{
		return;
	}
	started = true;
	StartScriptsAndSampleParameters();
	InstallObjectLineHooks();
	CDataSet data(FuzzDataRoot());
	AddLevelSamples(data);
	AddCampaignBaseLevel(data);
	if (data.GetFailures() != 0)
	{
		std::abort();
	}
	GameMode = eModeFrontEnd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	StartOnce();
	if (size > (1u << 20) || !WriteFuzzDataFile("000001.sav", data, size))
	{
		return 0;
	}
	BuildFuzzFileSystem();
	CreateTranslationTable();
	CCountedString name;
	(void)ReadSaveGameInfo("000001.sav", name);
	// A load runs the game thread in the saved mode; the world semaphore keeps it from ticking until it is stopped.
	WorldSemaphore.acquire();
	if (LoadGame("000001.sav", 0))
	{
		GameMode = eModeFrontEnd;
	}
	(void)StartStopGameThread(0);
	TearDownSession();
	ResetCampaign();
	FreeMinimap();
	ClearTerrainSet();
	GameMode = eModeFrontEnd;
	WorldSemaphore.release();
	DestroyTranslationTable();
	DestroyFileSystem();
	return 0;
}
