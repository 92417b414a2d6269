/** @file
 * A file system built over a temporary data folder, with its own registry files, for the file-system tests.
 */
#pragma once

#include "TempFolder.h"
#include "base/DataFile.h"
#include "base/FileSystem.h"
#include "databuilder/ArchiveWriter.h"
#include "databuilder/DataSet.h"
#include "databuilder/SampleData.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

/** The game's own GUID text, as the file system registers it. */
constexpr const char* TestAppGuidText = "7C41D2B9-3E58-4A6F-0002-000000000002";

/** A test GUID whose last byte is @p n. */
inline GUID TestGuid(u8 n)
{
	return GUID{0x11223344, 0x5566, 0x7788, {0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x00, n}};
}

/** A test GUID that lives as long as the program, for the calls that take a pointer. */
inline const GUID* TestGuidAt(u8 n)
{
	static GUID table[256];
	table[n] = TestGuid(n);
	return &table[n];
}

/** ">" and the GUID's text. */
inline std::string GuidKeyText(const GUID& guid)
{
	CCountedString text;
	GuidToText(text, &guid);
	return std::string(">") + text.Text();
}

/** Header fields with an optional name and GUID. */
inline SHeaderFields TestHeader(const std::string& name, u32 value, const GUID* guid = nullptr)
{
	SHeaderFields fields;
	fields.name = name;
	fields.value = value;
	if (guid)
	{
		fields.hasGuid = true;
		fields.guid = *guid;
	}
	return fields;
}

class CFileSystemFixture : public ::testing::Test
{
protected:
	void TearDown() override
	{
		DestroyFileSystem();
		RegistrySetPaths(nullptr, nullptr);
	}

	/** The data folder on disc (no trailing slash). */
	std::string DataRoot() const { return folder.File("data"); }
	/** The DataPath that registers WDFiles\*.wd, then everything under the data folder. */
	std::string DefaultDataPath() const { return DataRoot() + "/WDFiles\\*.wd;" + DataRoot() + "/>"; }
	/** Disc path of a data-file name under the data folder. */
	std::string DataFile(const std::string& name) const
	{
		std::string path = DataRoot() + "/" + name;
		for (char& c : path)
		{
			if (c == '\\')
				c = '/';
		}
		return path;
	}

	/** Writes an archive to the data folder under @p name (a data-file name such as WDFiles\A.wd). */
	void WriteArchive(const std::string& name, const CArchiveWriter& archive)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name), archive.Build()), 1);
	}
	/** Writes a loose data file (header and body) and sets its last-write time when @p stamp is not 0. */
	void WriteLoose(const std::string& name, const SHeaderFields& header, const std::string& body, u64 stamp = 0,
					bool compressed = false)
	{
		ASSERT_EQ(WriteFileBytes(DataFile(name),
								 EncodeDataFile(header, std::vector<u8>(body.begin(), body.end()), compressed)),
				  1);
		if (stamp)
		{
			ASSERT_EQ(SetDiskFileTime(DataFile(name).c_str(), stamp), 1);
		}
	}

	/**
	 * Writes one registry file: DataPath (even when empty) and OutputDir (when not empty) under FileSystem, in the
	 * machine branch or the user's; the other branch's file is left as it is.
	 */
	void WriteRegistry(const std::string& dataPath, const std::string& outputDir, bool userBranch = false)
	{
		const std::string branch = userBranch ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
		std::string text = "REGEDIT4\r\n\r\n[" + branch + "\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\r\n";
		text += "\"DataPath\"=" + QuoteRegistryText(dataPath) + "\r\n";
		if (!outputDir.empty())
			text += "\"OutputDir\"=" + QuoteRegistryText(outputDir) + "\r\n";
		folder.Write(userBranch ? "user.reg" : "machine.reg", std::vector<u8>(text.begin(), text.end()));
		RegistrySetPaths(folder.File("user.reg").c_str(), folder.File("machine.reg").c_str());
	}

	/** Builds the global file system over @p dataPath, writing to @p outputDir. */
	void Build(const std::string& dataPath, const std::string& outputDir = "")
	{
		WriteRegistry(dataPath, outputDir);
		StartFileSystem();
	}
	/** Builds over the default DataPath with the data folder as output folder. */
	void BuildDefault() { Build(DefaultDataPath(), DataRoot() + "/"); }
	/** Builds the global file system over what the registry files name now. */
	static void StartFileSystem()
	{
		SetFileSystem(new CFileSystem("Orvale.exe", TestAppGuidText, 0x4745, "FileSystem", "DataPath", "OutputDir"));
	}

	/**
	 * Writes the sample data set to the data folder, with what @p add puts in beside it, and the machine registry file
	 * that names the folder as data path (DefaultDataPath) and output folder, as the program's start-up finds them. The
	 * global file system is not built (StartFileSystem builds it). Fails the test when a file could not be written:
	 * call it under ASSERT_NO_FATAL_FAILURE.
	 */
	void WriteSampleDataSet(const std::function<void(CDataSet&)>& add = nullptr)
	{
		CDataSet data(DataRoot());
		BuildSampleData(data);
		if (add)
		{
			add(data);
		}
		data.WriteArchives();
		ASSERT_EQ(data.GetFailures(), 0);
		WriteRegistry(DefaultDataPath(), DataRoot() + "/");
	}

	CFileSystem& Files() { return *GetFileSystem(); }

	/** The body of a data file read through CDataFile; "<missing>" when it does not open. */
	static std::string ReadBody(const char* name, u32 mode = CStream::eModeRead)
	{
		CDataFile file(name, mode);
		if (file.mode == 0)
			return "<missing>";
		std::string body;
		u8 byte = 0;
		for (file.ReadByte(byte); file.status == 0; file.ReadByte(byte))
			body += static_cast<char>(byte);
		return file.status == CStream::eStatusEnd ? body : "<error>";
	}
	/** The body of the data file with @p guid. */
	static std::string ReadBodyByGuid(const GUID& guid)
	{
		CCountedString name;
		GetFileSystem()->FindFileByGuid(name, &guid);
		return name.IsEmpty() ? "<missing>" : ReadBody(name.Text());
	}

	/** Writes a data file through CDataFile and closes it; answers Close's result. */
	static int WriteDataFile(const char* name, const std::string& body, const GUID* guid = nullptr,
							 u32 mode = CStream::eModeWrite, u32 value = 0x1234)
	{
		CDataFile file(name, mode);
		if (file.mode == 0)
			return -1;
		file.WriteHeader(guid, "test", value, 1);
		file.Write(body.data(), static_cast<u32>(body.size()));
		return file.Close();
	}

	CTempFolder folder;
};
