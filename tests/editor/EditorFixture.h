/** @file
 * The map editor on an empty 96 x 96 level of the sample terrain set, with the level fixture's definitions, a few
 * palette definitions of its own (trees, stones, a wreck, a bridge, an artefact, markers) and a running CMapEditor.
 */
#pragma once

#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "level/LevelFixture.h"
#include "world/GameRandom.h"

#include <string>

class CEditorFixture : public CLevelFixture
{
protected:
	/** Passive type words of the palette's scenery. */
	enum : i32
	{
		eTree = 0x8,
		eStone = 0x10,
		eWreck = 0x80,
		eBridge = 0x100,
		eArtefactEntry = 0x800,
	};

	void SetUp() override
	{
		CLevelFixture::SetUp();
		ResetEditorState();
		SetGameRandomSeed(1);
		// Player 1 is made by the editor when its first object is placed.
		delete PlayerTable[1];
		PlayerTable[1] = nullptr;
		SetRace("RIR_Headquarters", 1);
		SetRace("ED_Headquarters", 2);
		SetRace("RIR_Tank0", 1);
		u16 table = 0x100;
		for (const char* name : {"Tree11", "Tree12", "Tree13", "Tree14", "Tree15", "Tree16"})
		{
			AddPassive(table++, name, eTree, 0);
		}
		AddPassive(table++, "Stone31", eStone, 0);
		AddPassive(table++, "Wreck", eWreck, 2);
		AddPassive(table++, "Bridge", eBridge, 1);
		AddPassive(table++, "Relic", eArtefactEntry, 0);
		AddMarker(table++, "MarkMarker", 1);
		AddMarker(table++, "StartMarker", 0);
		ASSERT_EQ(LoadTerrainSet(SampleTerrainSetGuid), 1);
		CLevelMap* level = new CLevelMap;
		ASSERT_EQ(level->InitEmptyLand(96, 96, 0, 0), 1);
		ASSERT_EQ(AddLevel(level, 0, -1), 1);
		ASSERT_EQ(ResetLevelCells(level, 1), 1);
		ASSERT_EQ(StartMapEditorController(), 1);
		editor = MapEditor;
		ASSERT_NE(editor, nullptr);
	}

	void TearDown() override
	{
		delete GameController;
		GameController = nullptr;
		ResetEditorState();
		CLevelFixture::TearDown();
	}

	static void SetRace(const char* name, i32 race)
	{
		const i32 id = ParameterDatabase.FindRecordIdByName(name);
		ASSERT_GE(id, 0) << name;
		ParameterDatabase.tables.items[id >> 16].race = race;
	}

	static void AddPassive(u16 table, const char* name, i32 type, i32 race)
	{
		i32 words[40] = {};
		words[0] = 0x201;
		words[7] = words[9] = words[11] = words[13] = -1;
		words[14] = 100;
		words[21] = type;
		ASSERT_GE(ParameterDatabase.AddRecord(table, name, words, 40, "TestModel"), 0);
		ParameterDatabase.tables.items[table].race = race;
	}

	static void AddMarker(u16 table, const char* name, i32 kind)
	{
		i32 words[40] = {};
		words[0] = 0x80101;
		words[7] = words[9] = words[11] = words[13] = -1; // no sound pack or parts
		words[31] = kind;
		ASSERT_GE(ParameterDatabase.AddRecord(table, name, words, 40, "TestModel"), 0);
	}

	/** Writes the palette file with @p text into the data folder and makes the file system see it. */
	void WritePalette(const std::string& text)
	{
		ASSERT_EQ(WriteFileBytes(DataFile("Parameters\\objdef.txt"), std::vector<u8>(text.begin(), text.end())), 1);
		Rescan();
	}

	static i32 HeightAt(i32 x, i32 y) { return TerrainHeights[CellIndex(x, y)]; }
	static u32 ClassAt(i32 x, i32 y) { return CellWords[CellIndex(x, y)] & 0xF; }
	static u32 PassagesAt(i32 x, i32 y) { return CellWords[CellIndex(x, y)] & 0xF0; }
	static i32 WaterAt(i32 x, i32 y) { return WaterLayer[CellIndex(x, y)] & WaterLevelMask; }

	/** A held stroke of @p frames frames at cell (@p x, @p y), then the click that ends it. */
	void Stroke(i32 x, i32 y, i32 buttons, i32 frames = 1)
	{
		CPosition position;
		position.x = static_cast<u16>(x * 256);
		position.y = static_cast<u16>(y * 256);
		position.z = 0;
		editor->pointer.x = x;
		editor->pointer.y = y;
		editor->pointer.buttons = buttons;
		for (i32 i = 0; i < frames; ++i)
		{
			editor->OnMouseHeld(position, buttons);
		}
		editor->ClickGround(x, y);
	}

	CMapEditor* editor = nullptr;
};
