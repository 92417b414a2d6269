/** @file
 * Loading parameter files from bytes in memory, as the program loads them, and capturing what the loader reports on
 * the console.
 */
#pragma once

#include "base/Console.h"
#include "base/MemoryBuffer.h"
#include "base/MemoryStream.h"
#include "databuilder/ArchiveWriter.h"
#include "databuilder/ParameterFile.h"
#include "world/ParameterDatabase.h"
#include "world/RecordLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

/** Lines the console printed since the fixture began. */
inline std::vector<std::string>& ConsoleLines()
{
	static std::vector<std::string> lines;
	return lines;
}

/**
 * A console that records its lines, the program's record layouts armed again, and the global database emptied
 * before and after each test.
 */
class CParameterFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		CreateConsole();
		ConsoleLines().clear();
		(void)GetConsole()->SetOutput(
			[](const char* text)
			{
				ConsoleLines().push_back(text);
				return 1;
			},
			nullptr);
		ResetRecordLayouts();
		ParameterDatabase.Clear();
	}
	void TearDown() override
	{
		ParameterDatabase.Clear();
		ResetRecordLayouts();
		DestroyConsole();
	}

	/**
	 * Loads @p bytes into the global database the way the program loads its file; @p compressedLevel 0 reads them
	 * as they are (the stream knows its length), 6 deflates them first and reads through zlib (it does not).
	 */
	static int LoadBytes(const std::vector<u8>& bytes, u32 compressedLevel = 0)
	{
		CBuffer buffer;
		buffer.Set(compressedLevel ? CompressZlib(bytes) : bytes);
		CMemoryStream stream(&buffer.data, &buffer.size, CStream::eModeRead | compressedLevel << 12);
		return LoadParameterStream(ParameterDatabase, stream, "ORVALE.par");
	}
	static int LoadFile(const SParFile& file) { return LoadBytes(EncodeParameterFile(file)); }

	/** 1 when the global database holds nothing at all. */
	static bool DatabaseEmpty()
	{
		return ParameterDatabase.GetTableCount() == 0 && ParameterDatabase.GetResearchCount() == 0 &&
			   ParameterDatabase.nameMap.Count() == 0 && ParameterDatabase.fileNames.count == 0 &&
			   ParameterDatabase.anchorId == -1;
	}

	/** The number of console lines that contain @p text. */
	static int LinesWith(const std::string& text)
	{
		int found = 0;
		for (const std::string& line : ConsoleLines())
		{
			found += line.find(text) != std::string::npos;
		}
		return found;
	}
};
