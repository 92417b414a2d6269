/** @file
 * What the game benchmarks share: a fresh data folder, the headless sample game started on the sample data set
 * written there, and the end of a benchmark's game with its folder.
 */
#pragma once

#include "app/GameThread.h"
#include "app/Headless.h"
#include "app/ProgramEntry.h"
#include "app/Session.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "platform/Registry.h"

#include <chrono>
#include <filesystem>
#include <string>

/** A fresh temporary folder for one benchmark's data. */
inline std::filesystem::path BenchFolder()
{
	return std::filesystem::temp_directory_path() /
		   ("orvale-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
}

/** The sample data set written into @p folder (the registry naming it), the program's start-up, and the sample level
 * started as `orvale --headless --level Sample` starts it; false when any of them failed. */
inline bool StartSampleBenchGame(const std::filesystem::path& folder)
{
	CDataSet data((folder / "data").string());
	BuildSampleData(data);
	data.WriteArchives();
	data.WriteMachineRegistry((folder / "machine.reg").string());
	RegistrySetPaths((folder / "user.reg").c_str(), (folder / "machine.reg").c_str());
	return data.GetFailures() == 0 && ProgramStartUp() && RunHeadlessLevel("Sample", 0);
}

/** Ends the game, the program's start-up and the data folder of a benchmark. */
inline void EndBenchGame(const std::filesystem::path& folder)
{
	WorldSemaphore.acquire();
	SetGameMode(eModeFrontEnd);
	WorldSemaphore.release();
	TearDownSession();
	ProgramShutDown();
	RegistrySetPaths(nullptr, nullptr);
	std::error_code error;
	std::filesystem::remove_all(folder, error);
}
