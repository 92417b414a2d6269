// The file system: building the table over 20 archives of 5,000 members each, and look-ups by name and by GUID.
#include "base/FileSystem.h"
#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"
#include "platform/Registry.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace
{
constexpr int ArchiveCount = 20;
constexpr int MembersPerArchive = 5000;
constexpr int MemberCount = ArchiveCount * MembersPerArchive;
constexpr int LookupsPerRun = 100000;

/** GUID of member @p i. */
GUID MemberGuid(u32 i)
{
	return GUID{0x6A1B0000u + i, 0x2C3D, 0x4E5F, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
}

/** Data-file name of member @p i. */
std::string MemberName(int i)
{
	char name[64];
	std::snprintf(name, sizeof(name), "Folder%02d\\Sub%02d\\Member%05d.dat", i / MembersPerArchive, i % 17, i);
	return name;
}

/** The data folder and registry files, written once per run of the program. */
struct CBenchData
{
	CBenchData()
	{
		folder = std::filesystem::temp_directory_path() / "orvale_filesystem_bench";
		std::filesystem::remove_all(folder);
		const std::string root = (folder / "data").string();
		for (int a = 0; a < ArchiveCount; ++a)
		{
			CArchiveWriter archive;
			archive.SetTimeStamp(SampleArchiveStamp + static_cast<u64>(a));
			for (int m = 0; m < MembersPerArchive; ++m)
			{
				const int i = a * MembersPerArchive + m;
				SMemberOptions options;
				options.header.name = "member";
				options.header.value = 0x00014D42;
				options.header.hasGuid = true;
				options.header.guid = MemberGuid(static_cast<u32>(i));
				archive.AddMember(MemberName(i), std::string("body"), options);
			}
			char name[32];
			std::snprintf(name, sizeof(name), "/WDFiles/Archive%02d.wd", a);
			if (!archive.WriteTo(root + name))
				std::fprintf(stderr, "cannot write %s%s\n", root.c_str(), name);
		}
		const std::string machine = (folder / "machine.reg").string();
		std::ofstream(machine) << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" << RegistryProgramKey
							   << "\\FileSystem]\r\n\"DataPath\"=" << QuoteRegistryText(root + "/WDFiles\\*.wd")
							   << "\r\n";
		RegistrySetPaths((folder / "user.reg").string().c_str(), machine.c_str());
		for (int i = 0; i < MemberCount; ++i)
		{
			std::array<char, 40> slot = {};
			const std::string name = MemberName(i);
			name.copy(slot.data(), slot.size() - 1);
			names.push_back(slot);
			guids.push_back(MemberGuid(static_cast<u32>(i)));
		}
	}
	~CBenchData()
	{
		RegistrySetPaths(nullptr, nullptr);
		std::error_code error;
		std::filesystem::remove_all(folder, error);
	}

	std::filesystem::path folder;
	/** Every member's name in one block of fixed slots, so that the table's own memory is what a look-up meets. */
	std::vector<std::array<char, 40>> names;
	std::vector<GUID> guids;
};

CBenchData& BenchData()
{
	static CBenchData data;
	return data;
}

CFileSystem* BuildFileSystem()
{
	return new CFileSystem("Orvale.exe", "7C41D2B9-3E58-4A6F-0002-000000000002", 0x4745, "FileSystem", "DataPath",
						   "OutputDir");
}

/** Building the table: scanning 20 archives and entering 100,000 members with their GUIDs. */
void BM_FileSystemBuild(benchmark::State& state)
{
	BenchData();
	for (auto _ : state)
	{
		CFileSystem* fileSystem = BuildFileSystem();
		benchmark::DoNotOptimize(fileSystem->GetFileCount());
		state.PauseTiming();
		if (fileSystem->GetFileCount() != MemberCount + ArchiveCount + 1)
			state.SkipWithError("not every member was registered");
		delete fileSystem;
		state.ResumeTiming();
	}
}
BENCHMARK(BM_FileSystemBuild)->Unit(benchmark::kMillisecond);

/**
 * 100,000 look-ups by name (FindFile with the entry copied out) over @p state.range(0) different members spread over
 * the whole table: 100,000 meets a cold table entry almost every time, 100 stays in the caches.
 */
void BM_FileSystemFindByName(benchmark::State& state)
{
	CBenchData& data = BenchData();
	CFileSystem* fileSystem = BuildFileSystem();
	const u32 spread = static_cast<u32>(state.range(0));
	CFileInfo info;
	for (auto _ : state)
	{
		for (int i = 0; i < LookupsPerRun; ++i)
		{
			const u32 member = (static_cast<u32>(i) % spread * 7919u) % MemberCount;
			benchmark::DoNotOptimize(fileSystem->FindFile(data.names[member].data(), &info));
		}
	}
	state.SetItemsProcessed(state.iterations() * LookupsPerRun);
	delete fileSystem;
}
BENCHMARK(BM_FileSystemFindByName)->Arg(MemberCount)->Arg(100)->Unit(benchmark::kMillisecond);

/** 100,000 look-ups by GUID (FindFileByGuid) over @p state.range(0) different members, as above. */
void BM_FileSystemFindByGuid(benchmark::State& state)
{
	CBenchData& data = BenchData();
	CFileSystem* fileSystem = BuildFileSystem();
	const u32 spread = static_cast<u32>(state.range(0));
	CCountedString name;
	for (auto _ : state)
	{
		for (int i = 0; i < LookupsPerRun; ++i)
		{
			const u32 member = (static_cast<u32>(i) % spread * 7919u) % MemberCount;
			benchmark::DoNotOptimize(fileSystem->FindFileByGuid(name, &data.guids[member]).Length());
		}
	}
	state.SetItemsProcessed(state.iterations() * LookupsPerRun);
	delete fileSystem;
}
BENCHMARK(BM_FileSystemFindByGuid)->Arg(MemberCount)->Arg(100)->Unit(benchmark::kMillisecond);
} // namespace
