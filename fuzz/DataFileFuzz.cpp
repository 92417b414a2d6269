// Fuzz target: a data file as the file system meets it. The input is written to the data folder as Data\Input.wd
// and the file system is built over the folder: the tagged header is read, an archive's directory with it and every
// member entered. Then every registered name is looked up, opened and read to its end (inflating compressed bodies),
// by name and by GUID; the archive is removed again and the file system destroyed.

#include "FuzzSupport.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
/** More body than any input of a few kilobytes may inflate to is not read: the reader's work is done by then. */
constexpr u32 MaxBodyRead = 1 << 20;

void ReadWholeBody(CDataFile& file)
{
	u8 chunk[4096];
	u32 total = 0;
	while (file.mode != 0 && file.status == CStream::eStatusGood && total < MaxBodyRead)
	{
		file.Read(chunk, sizeof(chunk));
		total += sizeof(chunk);
	}
	file.Close();
}

void ReadEveryFile(CFileSystem& files)
{
	std::vector<std::string> names;
	CCountedString name;
	const int search = files.FindFirst(">", name);
	for (int found = search; found >= 0; found = files.FindNext(search, name))
	{
		names.push_back(name.Text());
	}
	if (search >= 0)
	{
		files.FindClose(search);
	}
	for (const std::string& each : names)
	{
		CFileInfo info;
		if (!files.FindFile(each.c_str(), &info))
		{
			continue;
		}
		files.FileExists(each.c_str());
		CCountedString text;
		files.GetContainerName(text, each.c_str());
		GetDiskFilePath(text, each.c_str());
		CDataFile byName(each.c_str(), CStream::eModeRead);
		ReadWholeBody(byName);
		if (const GUID* guid = info.Guid())
		{
			const GUID copy = *guid;
			files.FindFileByGuid(text, &copy);
			CDataFile byGuid(&copy, CStream::eModeRead);
			ReadWholeBody(byGuid);
		}
	}
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (!WriteFuzzDataFile("Data\\Input.wd", data, size))
	{
		return 0;
	}
	BuildFuzzFileSystem();
	CFileSystem& files = *GetFileSystem();
	ReadEveryFile(files);
	files.RemoveFile("Data\\Input.wd");
	DestroyFileSystem();
	return 0;
}
