// The editor's level commands: a new empty level, saving under a checked name, the editor's menu, and the panel's
// whole-map buttons that the tick runs.

#include "base/TranslationTable.h"
#include "editor/EditorState.h"
#include "editor/MapEditor.h"
#include "editor/TunnelCells.h"
#include "game/Player.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "world/CellGrid.h"
#include "world/GameRandom.h"

#include <cstdio>
#include <cstring>

namespace
{
/** The bits of a cell's water word that are flags, not the water level. */
constexpr u16 WaterFlagBits = 0xE000;
/** The trash mark of a cell's corner kind. */
constexpr u8 TrashBit = 0x08;
} // namespace

i32 CMapEditor::QueueNewLevel(const CNewLevelRecord& record)
{
	if (!QueueCommand(eCommandNewLevel, 0))
	{
		return 0;
	}
	queue[queued - 1].newLevel = record;
	return 1;
}

i32 CMapEditor::MakeNewLevel(const CNewLevelRecord& record)
{
	if (record.width < 16 || record.height < 16 || record.width > GridSize || record.height > GridSize)
	{
		return 0;
	}
	OnLevelDetached();
	RemoveAllLevels();
	CLevelMap* level = new CLevelMap;
	if (!level->InitEmptyLand(static_cast<i32>(record.width), static_cast<i32>(record.height), 0, 0) ||
		!AddLevel(level, 0, -1))
	{
		delete level;
		return 0;
	}
	(void)ResetLevelCells(level, 1);
	char setName[sizeof(record.terrainSet) + 1] = {};
	std::memcpy(setName, record.terrainSet, sizeof(record.terrainSet));
	GUID set{};
	// A terrain set that is not there leaves the one loaded now.
	if (FindLevelFileGuid(eTerrainSetFile, setName, set) && !(set == CurrentTerrainSetGuid))
	{
		(void)LoadTerrainSet(set);
	}
	level->seaLevel = static_cast<i32>(record.seaLevel);
	level->description.landKind = static_cast<u8>(record.landKind <= 2 ? record.landKind : 0);
	level->description.name = levelName.c_str();
	(void)level->RebuildCellGrid(0);
	(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
	OnLevelAttached(level);
	return 1;
}

i32 CMapEditor::SaveLevelAs(const char* name)
{
	if (!name || name[0] == '!' || !IsSafeLevelName(name) || !CurrentLevel)
	{
		lastMessage = Translate("translateEditorInvalidName");
		(void)ShowMessageBox(lastMessage.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
		return 0;
	}
	// The land goes under the level's own name: written over the land file another level was read from, it
	// would take a new GUID there and leave that level's mission naming a land that is gone.
	CurrentLevel->description.landGuid = GUID{};
	return SaveLevel(name, GUID{}, 0);
}

i32 CMapEditor::SaveCurrentLevel()
{
	(void)RecentreHeights(0);
	if (!CheckPlayers(1) || !CheckWrongObjects(0))
	{
		return 0;
	}
	if (levelFileName.empty())
	{
		return RunSaveAsDialog();
	}
	return SaveLevelAs(levelFileName.c_str());
}

i32 CMapEditor::OnEditorMenuCommand(i32 id)
{
	switch (id)
	{
	case eMenuNew:
		(void)RunNewLevelDialog();
		return 1;
	case eMenuOpen:
		(void)RunOpenLevelDialog();
		return 1;
	case eMenuSave:
		(void)SaveCurrentLevel();
		return 1;
	case eMenuSaveAs:
		if (CheckPlayers(1) && CheckWrongObjects(0))
		{
			(void)RunSaveAsDialog();
		}
		return 1;
	case eMenuProperties:
		(void)RunPropertiesDialog();
		return 1;
	default:
		return 0;
	}
}

i32 CMapEditor::RunPanelCommand(i32 kind, i32 parameter)
{
	(void)parameter;
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return 0;
	}
	switch (kind)
	{
	case ePanelAddTrash:
	{
		// One random cell in every s x s block gets the trash mark; a block cut by the level's edge may miss it.
		const i32 step = terrainSizeIndex + 4;
		for (i32 by = level->y0; by < level->y1; by += step)
		{
			for (i32 bx = level->x0; bx < level->x1; bx += step)
			{
				const i32 x = bx + NextGameRandomIndex(step);
				const i32 y = by + NextGameRandomIndex(step);
				if (x < level->x1 - 1 && y < level->y1 - 1)
				{
					(void)SetVertexKind(-1, 1, x, y);
				}
			}
		}
		return 1;
	}
	case ePanelRemoveTrash:
		for (i32 y = level->y0; y < level->y1; ++y)
		{
			for (i32 x = level->x0; x < level->x1; ++x)
			{
				if (CornerKindLayer[CellIndex(x, y)] & TrashBit)
				{
					(void)SetVertexKind(-1, 0, x, y);
				}
			}
		}
		return 1;
	case ePanelUndoWater:
		if (CurrentTool() == eToolWater)
		{
			for (i32 y = level->y0; y < level->y1; ++y)
			{
				for (i32 x = level->x0; x < level->x1; ++x)
				{
					u16& water = WaterLayer[CellIndex(x, y)];
					water = static_cast<u16>((WorkLayer[CellIndex(x, y)] & ~WaterFlagBits) | (water & WaterFlagBits));
				}
			}
			(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
		}
		return 1;
	case ePanelShowTunnels:
		ShowTunnels(parameter);
		return 1;
	case ePanelRemoveWater:
		for (i32 y = level->y0; y < level->y1; ++y)
		{
			for (i32 x = level->x0; x < level->x1; ++x)
			{
				WaterLayer[CellIndex(x, y)] &= WaterFlagBits;
			}
		}
		(void)RecomputeTerrainRect(*level, level->x0, level->y0, level->x1, level->y1, 0);
		return 1;
	default:
		return 0;
	}
}
