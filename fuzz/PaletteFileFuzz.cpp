// Fuzzing entry of the map editor's palette file. Input: the file's text. A small parameter database names the
// records the lines may hit (a building and a unit of a side, trees, stones, a wreck, a bridge, an artefact and two
// markers), so that every destination of the reader, with its bounds, is reached; the object list's rows are made
// from the lines taken.

#include "base/Memory.h"
#include "base/MemoryStream.h"
#include "editor/MapEditor.h"
#include "editor/PaletteFile.h"
#include "world/ParameterDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
void AddDefinition(u16 table, const char* name, i32 classId, i32 word21, i32 word31, i32 race)
{
	i32 words[40] = {};
	words[0] = classId;
	words[21] = word21;
	words[31] = word31;
	(void)ParameterDatabase.AddRecord(table, name, words, 40, "");
	ParameterDatabase.tables.items[table].race = race;
}

void MakeDatabase()
{
	AddDefinition(0, "Base", 0x10101, 0, 0, 1);
	AddDefinition(1, "Tank", 0xC00101, 0, 0, 2);
	AddDefinition(2, "Tree11", 0x201, 0x8, 0, 0);
	AddDefinition(3, "Stone51", 0x201, 0x10, 0, 0);
	AddDefinition(4, "Wreck", 0x201, 0x80, 0, 3);
	AddDefinition(5, "Bridge", 0x201, 0x100, 0, 0);
	AddDefinition(6, "Relic", 0x201, 0x800, 0, 0);
	AddDefinition(7, "Start", 0x80101, 0, 0, 0);
	AddDefinition(8, "Mark", 0x80101, 0, 1, 0);
	AddDefinition(9, "Wall", 0x201, 0x2, 0, 7);
	AddDefinition(10, "Nothing", -1, 0, 0, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool made = (MakeDatabase(), true);
	(void)made;
	if (size > (1u << 20))
	{
		return 0;
	}
	u32 length = static_cast<u32>(size);
	u8* buffer = static_cast<u8*>(AllocZeroed(length + 1));
	if (size != 0)
	{
		std::memcpy(buffer, data, size);
	}
	{
		CEditorPalette palette;
		CMemoryStream stream(&buffer, &length, CStream::eModeRead, static_cast<i32>(length));
		(void)palette.Read(stream);
		for (const CSceneryGroup* groups : {palette.trees, palette.stones})
		{
			for (i32 g = 0; g < CEditorPalette::eGroups; ++g)
			{
				if (groups[g].count > CSceneryGroup::eMaxNames)
				{
					__builtin_trap();
				}
			}
		}
		// The objects page's rows of every list, from the lines as read.
		for (const std::vector<CCountedString>* list :
			 {&palette.categories[0], &palette.categories[1], &palette.units[2], &palette.artefacts})
		{
			for (const CCountedString& line : *list)
			{
				std::string row;
				(void)PaletteListRow(line.Text(), row);
			}
		}
		for (const char* name : palette.bridgeNames)
		{
			if (std::strlen(name) > static_cast<size_t>(CEditorPalette::eMaxBridgeName))
			{
				__builtin_trap();
			}
		}
	}
	FreeMemory(buffer);
	return 0;
}
