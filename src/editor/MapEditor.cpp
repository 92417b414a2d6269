#include "editor/MapEditor.h"

#include "app/SaveGame.h"
#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "editor/EditorState.h"
#include "editor/ReliefGenerators.h"
#include "editor/TerrainTexturing.h"
#include "editor/TunnelCells.h"
#include "engine/frame/PlayerBanners.h"
#include "game/ParameterDatabase.h"
#include "game/Player.h"
#include "gui/Menu.h"
#include "gui/controls/TabControl.h"
#include "level/CellGrid.h"
#include "level/LevelDescription.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "objects/PassiveObject.h"
#include "units/BridgePlanner.h"
#include "world/ClassIds.h"
#include "world/GameRandom.h"
#include "world/MapObject.h"
#include "world/ShortcutTable.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CMapEditor* MapEditor = nullptr;

namespace
{
/** The Escape key's scan code. */
constexpr i32 KeyEscape = 1;

/** Brush edges by size index: altitudes, tunnels, textures and the special tools. */
constexpr i32 AltitudeSizes[5] = {2, 4, 8, 12, 24};
constexpr i32 TextureSizes[5] = {1, 1, 3, 5, 7};

void ReleaseHeld(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}
} // namespace

void RevealLevel(const CPlayer* player)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || !player)
	{
		return;
	}
	for (i32 plane = 0; plane < 2; ++plane)
	{
		for (i32 by = level->y0 / 4; by < (level->y1 + 3) / 4; ++by)
		{
			for (i32 bx = level->x0 / 4; bx < (level->x1 + 3) / 4; ++bx)
			{
				FogPlane[plane * GridBlockCount + by * BlockGridSize + bx] &= static_cast<u16>(~player->visionMask);
			}
		}
	}
}

CMapEditor::CMapEditor()
{
	EditorFlags = eToolTextures;
	sizeIndex = 2;
	ChangeBrushSize(2);
	BuildBrushMask();
}

CMapEditor::~CMapEditor()
{
	ReleaseHeld(prototype);
	ReleaseHeld(heldObject);
	for (CWorldObject*& marker : startMarkers)
	{
		ReleaseHeld(marker);
	}
	if (panelTabs)
	{
		panelTabs->Release();
		panelTabs = nullptr;
	}
	if (MapEditor == this)
	{
		MapEditor = nullptr;
		HookViewLevel(0);
	}
}

i32 CMapEditor::InitMapEditor(i32 width, i32 height, i32 fill)
{
	(void)width;
	(void)height;
	(void)fill;
	objectCategory = 0;
	treeGroupMask = 0;
	stoneGroupMask = 0;
	for (i32& kind : ReplaceableKinds)
	{
		kind = 1;
	}
	(void)palette.Load();
	(void)QueueCommand(eCommandStart, 0);
	ReleaseHeld(prototype);
	paletteItem = -1;
	AutoTexture = 0;
	for (u16& word : WorkLayer)
	{
		word = 0;
	}
	ClearReliefUndo();
	HookViewLevel(1);
	tunnelType = tunnelWidth = showTunnels = tunnelRockMode = 0;
	tunnelVariantMask = 0;
	viewOnTunnels = pointer.tunnelView ? 1 : 0;
	brushForce = 10;
	specialSizeIndex = sizeIndex = altitudeSizeIndex = terrainSizeIndex = 2;
	placeDisabled = 0;
	currentPlayer = 0;
	placeHitPoints = 100;
	dirtyRect[0] = dirtyRect[1] = 1000;
	dirtyRect[2] = dirtyRect[3] = 0;
	// The editor's own player: side 1, the local player on the level.
	if (!PlayerTable[0])
	{
		CPlayer* player = new CPlayer;
		if (player->Setup(1, 1, 1, 1, nullptr))
		{
			PlayerTable[0] = player;
			LoadPlayerBanner(player);
			if (CurrentLevel)
			{
				player->AddLevel(CurrentLevel, 0);
			}
		}
		else
		{
			delete player;
		}
	}
	if (PlayerTable[0] && CurrentLevel)
	{
		SetLocalPlayer(PlayerTable[0]->GetLevelPlayer(GetCurrentLevelSlot()));
	}
	currentPlayerGlobal = 0;
	if (CurrentLevel)
	{
		(void)CurrentLevel->RebuildCellGrid(0);
		(void)RecomputeTerrainRect(*CurrentLevel, CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1,
								   CurrentLevel->y1, 0);
	}
	resourceTotal = 0;
	wreckGroup = 0;
	// The editor's own menu in place of the game's.
	if (menu)
	{
		menu->Release();
	}
	menu = new CMenuWindow;
	(void)menu->BuildFromResource(eEditorMenuResource);
	return 1;
}

void CMapEditor::OnGameStarted()
{
	// The editor's menu was built by InitMapEditor; the game's must not replace it.
	if (!menu)
	{
		menu = new CMenuWindow;
		(void)menu->BuildFromResource(eEditorMenuResource);
	}
}

i32 CMapEditor::QueueCommand(i32 kind, i32 parameter, const char* text)
{
	if (queued >= eQueueSlots)
	{
		return 0;
	}
	CEditorCommand& command = queue[queued++];
	command.kind = kind;
	command.parameter = parameter;
	command.text = text ? text : "";
	return 1;
}

i32 CMapEditor::QueuedCommands() const
{
	return queued;
}

i32 CMapEditor::Tick()
{
	const bool outside = pointer.x < 0 || pointer.y < 0;
	cursorOutside = outside ? 1 : 0;
	const i32 cellX = outside ? -10 : pointer.x;
	const i32 cellY = outside ? -10 : pointer.y;
	if (markerModeActive && orderMarkers.IsModeOn() && (cellX != lastCursorCell[0] || cellY != lastCursorCell[1]))
	{
		// The drag's markers follow the cursor.
		placementValid =
			outside ? 0 : orderMarkers.TrackCursor(cellX, cellY, pointer.tunnelView ? 1 : 0, 0, 0, currentPlayer);
	}
	if (outside)
	{
		placementValid = CurrentTool() & (eToolObjects | eToolUnits | eToolWrecks) ? 0 : placementValid;
	}
	else
	{
		// Every tick, as the cursor's footprint is drawn: an object placed or removed meanwhile counts.
		(void)UpdatePlacementValid(cellX, cellY);
	}
	i32 rect[4];
	BrushRect(cellX, cellY, rect);
	MarkBrushCursor(rect[0], rect[1], rect[2], rect[3]);
	if ((pointer.tunnelView ? 1 : 0) != viewOnTunnels)
	{
		viewOnTunnels = pointer.tunnelView ? 1 : 0;
		if (CurrentTool() == eToolTunnels && showTunnels)
		{
			ShowTunnels(viewOnTunnels ? 0 : 1);
		}
	}
	if (panelTabs && CurrentTool() == eToolResources)
	{
		ShowDepositUnderCursor();
	}
	if ((EditorFlags & eEditorQuestion) && pendingResult != -1)
	{
		EditorFlags &= ~static_cast<u32>(eEditorQuestion);
		pendingResult = -1;
	}
	if (queued > 0)
	{
		const CEditorCommand command = queue[0];
		for (i32 i = 1; i < queued; ++i)
		{
			queue[i - 1] = queue[i];
		}
		queue[--queued] = CEditorCommand();
		switch (command.kind)
		{
		case eCommandTrash:
			EditorFlags ^= eEditorTrash;
			break;
		case eCommandSetTool:
			SetTool(static_cast<u32>(command.parameter));
			break;
		case eCommandAltitudeShape:
			SelectAltitudeShape(command.parameter);
			break;
		case eCommandNextBrush:
		case eCommandPreviousBrush:
			StepSelection(command.kind);
			break;
		case eCommandLarger:
			ChangeBrushSize(0);
			break;
		case eCommandSmaller:
			ChangeBrushSize(1);
			break;
		case eCommandStart:
		{
			SetTool(eToolTextures);
			CPlayer* player = PlayerTable[currentPlayerGlobal & 15];
			RevealLevel(player);
			resourceTotal = 0;
			(void)RecentreHeights(0);
			CLevelMap* level = CurrentLevel;
			if (level)
			{
				const i32 n = currentPlayerGlobal & 15;
				if (!(level->description.startPoints[n].flags & CStartPoint::eSet))
				{
					const i32 cx = (level->x1 - level->x0) / 2;
					const i32 cy = (level->y1 - level->y0) / 2;
					(void)level->description.SetStartPoint(n, cx, cy);
				}
				level->description.landKind = 1;
			}
			break;
		}
		case eCommandOpenLevel:
		{
			GUID guid{};
			GUID land{};
			const bool mission = FindLevelFileGuid(eMissionFile, command.text.c_str(), guid);
			if (!mission && !FindLevelFileGuid(eLandFile, command.text.c_str(), land))
			{
				break;
			}
			// The old level's players go with it; the players of the new one's start points are made before it is
			// read, so that their objects find their owners.
			OnLevelDetached();
			CLevelHeader header;
			if (mission && ReadLevelHeaders(guid, header, 15))
			{
				for (i32 n = 0; n < ePlayers; ++n)
				{
					const CStartPoint& point = header.startPoints[n];
					const i32 race = static_cast<i32>((point.flags >> 2) & 3);
					CPlayer* player = (point.flags & CStartPoint::eSet) ? new CPlayer : nullptr;
					if (player && player->Setup(static_cast<u16>(1u << n), race ? race : 1, 1, 0, nullptr))
					{
						PlayerTable[n] = player;
						LoadPlayerBanner(player);
					}
					else
					{
						delete player;
					}
				}
			}
			bool opened = mission && StartLevel(guid, 0, 15, 0, 0) && CurrentLevel;
			if (!opened && (!mission || FindLevelFileGuid(eLandFile, command.text.c_str(), land)))
			{
				// A level without its mission file (or with one that failed) opens from its land file alone.
				opened = LoadLandFile(land, 0) && CurrentLevel;
			}
			if (opened)
			{
				(void)RecomputeTerrainRect(*CurrentLevel, CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1,
										   CurrentLevel->y1, 0);
				levelFileName = command.text;
				levelName = CurrentLevel->description.name.Text() ? CurrentLevel->description.name.Text() : "";
				OnLevelAttached(CurrentLevel);
				ShowMarkPoints();
			}
			break;
		}
		case eCommandTerrainSet:
		{
			char name[32];
			std::snprintf(name, sizeof(name), "teren%d", command.parameter);
			GUID guid{};
			if (command.parameter >= 1 && command.parameter <= 8 && FindLevelFileGuid(eTerrainSetFile, name, guid) &&
				LoadTerrainSet(guid))
			{
				const u32 tool = CurrentTool();
				SetTool(eToolNone);
				SetTool(tool);
			}
			break;
		}
		case eCommandNewLevel:
			(void)MakeNewLevel(command.newLevel);
			break;
		case eCommandPlayers:
			for (i32 n = 0; n < ePlayers; ++n)
			{
				if (command.parameter & (1 << n))
				{
					DeleteEditorPlayer(n);
				}
			}
			break;
		default:
			// The panel's whole-map buttons, then the Generator and textures pages' buttons; kinds nobody knows are
			// let go without effect.
			if (RunPanelCommand(command.kind, command.parameter))
			{
				break;
			}
			if (RunReliefButton(command.kind, command.parameter))
			{
				RefreshAfterRelief();
				break;
			}
			(void)RunTextureButton(command.kind, terrainKind);
			break;
		}
	}
	lastCursorCell[0] = cellX;
	lastCursorCell[1] = cellY;
	lastButtons = pointer.buttons;
	return 0;
}

i32 CMapEditor::OnKeyDown(i32 key, i32 flags)
{
	if (flags & 0x80)
	{
		return 1;
	}
	if (key == KeyEscape)
	{
		CancelTool();
		return 1;
	}
	i32 match = -1;
	for (i32 i = 0; i < ShortcutCount && match < 0; ++i)
	{
		match = ShortcutMatchesKey(i, key, eShortcutInEditor, 0) ? i : -1;
	}
	if (match < 0)
	{
		return 0;
	}
	const i32 id = ShortcutTable[match].id;
	// Shortcuts 319..325 pick an altitude shape.
	static constexpr i32 ShapeOfShortcut[7] = {eShapeAverage + 3, eShapeRandom,  eShapeCone,   eShapeFlat,
											   eShapeMinMax,      eShapeAverage, eShapeEnlarge};
	switch (id)
	{
	case 122:
		if (CurrentTool() & (eToolObjects | eToolUnits | eToolWrecks))
		{
			placeDirection = (placeDirection + 1) & 3;
			UpdatePlacementFootprint();
		}
		break;
	case 200:
	case 201:
	case 202:
	case 204:
		GetControllerView().RunInterfaceCommand(id, 1);
		break;
	case 301:
	case 313:
	case 314:
	case 315:
	case 316:
		(void)QueueCommand(id, 0);
		break;
	case 326:
		(void)QueueCommand(eCommandSetTool, eToolAltitudes);
		break;
	case 327:
		(void)QueueCommand(eCommandSetTool, eToolTextures);
		break;
	case 328:
		(void)QueueCommand(eCommandSetTool, eToolResources);
		break;
	case 330:
		if (CurrentLevel)
		{
			(void)RecomputeTerrainRect(*CurrentLevel, CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1,
									   CurrentLevel->y1, 0);
		}
		break;
	case 329:
		if (CurrentLevel)
		{
			(void)LimitSlopes(CurrentLevel->x0, CurrentLevel->y0, CurrentLevel->x1, CurrentLevel->y1, NormalSlopeStep);
		}
		break;
	case 331:
		(void)RecentreHeights(0);
		break;
	case 336:
	case 337:
	case 338:
	case 339:
	case 340:
	{
		static constexpr i32 MenuOfShortcut[5] = {eMenuNew, eMenuSave, eMenuSaveAs, eMenuOpen, eMenuProperties};
		(void)OnEditorMenuCommand(MenuOfShortcut[id - 336]);
		break;
	}
	default:
		if (id >= 319 && id <= 325)
		{
			(void)QueueCommand(eCommandAltitudeShape, ShapeOfShortcut[id - 319]);
		}
		// The menu's shortcuts and the others the editor knows are consumed here.
		break;
	}
	return 1;
}

void CMapEditor::CancelTool()
{
	if (CurrentTool() == eToolBridges)
	{
		placementValid = 0;
		RestartBridgeDrag();
	}
	else if (CurrentTool() == eToolTunnels && markerModeActive)
	{
		placementValid = 0;
		RestartTunnelDrag();
	}
	else if (heldObject)
	{
		(void)ClearSelection(nullptr);
		ReleaseHeld(heldObject);
	}
}

i32 CMapEditor::OnRightClick()
{
	(void)ClearSelection(nullptr);
	ReleaseHeld(heldObject);
	return 1;
}

void CMapEditor::SetTool(u32 tool)
{
	placementValid = 1;
	const u32 keep = EditorFlags & ~static_cast<u32>(eToolMask);
	if (CurrentTool() == eToolTunnels && tool != eToolTunnels)
	{
		ShowTunnels(0);
		if (markerModeActive)
		{
			orderMarkers.EndMode();
			markerModeActive = 0;
		}
	}
	if (CurrentTool() == eToolBridges && markerModeActive)
	{
		if (orderMarkers.IsModeOn())
		{
			orderMarkers.EndMode();
		}
		markerModeActive = 0;
	}
	switch (tool)
	{
	case eToolNone:
		EditorFlags = keep;
		brushSize = 1;
		return;
	case eToolResources:
	case eToolTrees:
	case eToolStones:
		EditorFlags = keep | tool;
		ChangeBrushSize(2);
		if (tool == eToolResources && CurrentLevel)
		{
			resourceTotal = 0;
			for (i32 y = CurrentLevel->y0; y < CurrentLevel->y1; ++y)
			{
				for (i32 x = CurrentLevel->x0; x < CurrentLevel->x1; ++x)
				{
					resourceTotal += ResourceLayer[CellIndex(x, y)];
				}
			}
		}
		if (tool == eToolTrees)
		{
			treeGroupMask = 0;
		}
		if (tool == eToolStones)
		{
			stoneGroupMask = 0;
		}
		return;
	case eToolTextures:
		EditorFlags = keep | tool;
		sizeIndex = terrainSizeIndex;
		brushKindIndex = terrainKind;
		ChangeBrushSize(-1);
		SelectTerrainKind(terrainKind);
		return;
	case eToolAltitudes:
		EditorFlags = keep | tool;
		sizeIndex = altitudeSizeIndex;
		brushKindIndex = altitudeShape;
		ChangeBrushSize(-1);
		SelectAltitudeShape(altitudeShape);
		return;
	case eToolObjects:
	case eToolUnits:
		EditorFlags = keep | tool;
		placementValid = 0;
		UpdatePlacementFootprint();
		return;
	case eToolWrecks:
		EditorFlags = keep | tool;
		placementValid = 0;
		brushSize = 1;
		footprintMask = 0x3A000008u;
		return;
	case eToolWater:
		EditorFlags = keep | tool;
		brushSize = 1;
		return;
	case eToolTunnels:
		EditorFlags = keep | tool;
		ShowTunnels(showTunnels);
		sizeIndex = tunnelWidth;
		ChangeBrushSize(2);
		return;
	case eToolBridges:
		EditorFlags = keep | tool;
		brushSize = 0;
		RestartBridgeDrag();
		placementValid = 0;
		return;
	default:
		// Not a tool: the tool bits stay as they were.
		return;
	}
}

void CMapEditor::ChangeBrushSize(i32 direction)
{
	if (direction == 0 && sizeIndex <= 3)
	{
		++sizeIndex;
	}
	else if (direction == 1 && sizeIndex > 0)
	{
		--sizeIndex;
	}
	const u32 tool = CurrentTool();
	if (tool == eToolAltitudes)
	{
		if (sizeIndex >= 0 && sizeIndex <= 4)
		{
			altitudeSizeValue = AltitudeSizes[sizeIndex];
		}
		brushSize = altitudeSizeValue;
		if (direction >= 0)
		{
			altitudeSizeIndex = sizeIndex;
		}
	}
	else if (tool == eToolTunnels)
	{
		if (sizeIndex >= 3)
		{
			sizeIndex = 2;
		}
		brushSize = sizeIndex + 1;
	}
	else if (tool == eToolTextures || tool == eToolResources || tool == eToolTrees || tool == eToolStones)
	{
		if (tool == eToolTextures)
		{
			singleVertexTexture = sizeIndex == 0 ? 1 : 0;
		}
		else if (sizeIndex == 0)
		{
			sizeIndex = 1;
		}
		sizeIndex = sizeIndex < 0 ? 0 : (sizeIndex > 4 ? 4 : sizeIndex);
		terrainSizeValue = TextureSizes[sizeIndex];
		brushSize = terrainSizeValue;
		if (direction >= 0)
		{
			(tool == eToolTextures ? terrainSizeIndex : specialSizeIndex) = sizeIndex;
		}
	}
	BuildBrushMask();
	ShowToolFigures();
}

void CMapEditor::StepSelection(i32 command)
{
	const bool next = command == eCommandNextBrush;
	const u32 tool = CurrentTool();
	if (tool == eToolAltitudes)
	{
		SetTool(eToolTextures);
	}
	else if (tool == eToolObjects)
	{
		const i32 count = static_cast<i32>(palette.categories[objectCategory & 3].size());
		const i32 before = paletteItem;
		paletteItem = next ? (paletteItem < count - 1 ? paletteItem + 1 : paletteItem)
						   : (paletteItem > 0 ? paletteItem - 1 : paletteItem);
		if (paletteItem != before)
		{
			(void)SelectPaletteDefinition();
		}
	}
	else if (tool == eToolUnits && objectCategory >= 1 && objectCategory <= 3)
	{
		const i32 count = static_cast<i32>(palette.units[objectCategory].size());
		listItem = next ? (listItem < count - 1 ? listItem + 1 : listItem) : (listItem > 0 ? listItem - 1 : listItem);
	}
	else if (tool == eToolTextures)
	{
		if (next && brushKindIndex <= 6)
		{
			++brushKindIndex;
		}
		else if (!next && brushKindIndex >= 1)
		{
			--brushKindIndex;
		}
		terrainKind = brushKindIndex;
	}
}

void CMapEditor::SelectTerrainKind(i32 kind)
{
	if (CurrentTool() != eToolTextures)
	{
		SetTool(eToolTextures);
	}
	brushKindIndex = terrainKind = kind & 7;
}

void CMapEditor::SelectAltitudeShape(i32 shape)
{
	if (shape < 0 || shape > eShapeNormalize)
	{
		return;
	}
	if (CurrentTool() != eToolAltitudes)
	{
		EditorFlags = (EditorFlags & ~static_cast<u32>(eToolMask)) | eToolAltitudes;
		sizeIndex = altitudeSizeIndex;
		ChangeBrushSize(-1);
	}
	brushKindIndex = altitudeShape = shape;
	BuildBrushMask();
}

void CMapEditor::BuildBrushMask()
{
	if (CurrentTool() == eToolTextures)
	{
		return;
	}
	const i32 s = brushSize < 0 ? 0 : (brushSize > eMaskSize - 1 ? eMaskSize - 1 : brushSize);
	const float m = static_cast<float>(s - 1) * 0.5f;
	const i32 h = s / 2;
	const i32 force = brushForce;
	constexpr float Pi = 3.1415925f;
	for (i16& entry : brushMask)
	{
		entry = 0;
	}
	if (brushKindIndex == eShapeCrack)
	{
		for (i32 r = h - 1; r <= h + 1; ++r)
		{
			for (i32 c = h - 1; c <= h + 1; ++c)
			{
				if (r >= 0 && c >= 0 && r < s && c < s)
				{
					brushMask[r * eMaskSize + c] = 1;
				}
			}
		}
		return;
	}
	for (i32 r = 0; r < s; ++r)
	{
		for (i32 c = 0; c < s; ++c)
		{
			const float dr = m - static_cast<float>(r);
			const float dc = m - static_cast<float>(c);
			const float d = std::sqrt(dr * dr + dc * dc);
			if (d >= static_cast<float>(h))
			{
				continue;
			}
			i32 value = 0;
			switch (brushKindIndex)
			{
			case eShapeSmooth:
				value = static_cast<i32>(std::cos(d * Pi / static_cast<float>(s + 1)) * static_cast<float>(force));
				break;
			case eShapeCone:
				value = static_cast<i32>((1.0f - d / static_cast<float>(h)) * static_cast<float>(force));
				break;
			case eShapeRandom:
			case eShapePassable:
			{
				const i32 v = NextGameRandom() - 16383;
				value = static_cast<i32>(std::cos(d * Pi / static_cast<float>(s + 1)) *
											 (static_cast<float>(v) * (1.0f / 16383.0f)) * static_cast<float>(force) +
										 100.0f);
				break;
			}
			case eShapeFlat:
			case eShapeEnlarge:
				value = force & 0xFF;
				break;
			default:
				value = 1;
				break;
			}
			brushMask[r * eMaskSize + c] = static_cast<i16>(value);
		}
	}
}

i32 CMapEditor::UpdatePlacementValid(i32 x, i32 y)
{
	const u32 tool = CurrentTool();
	const CLevelMap* level = CurrentLevel;
	if (!(tool & (eToolObjects | eToolUnits | eToolWrecks)) || !level)
	{
		return placementValid;
	}
	const i32 b = level->borderWidth;
	const bool inner = x >= level->x0 + b && x < level->x1 - b && y >= level->y0 + b && y < level->y1 - b;
	const i32 view = pointer.tunnelView ? 1 : 0;
	if (!inner)
	{
		placementValid = 0;
	}
	else if (tool == eToolObjects && (EditorFlags & (eEditorStartPoints | eEditorMarkPoints)))
	{
		placementValid = view ? 0 : 1;
	}
	else if (tool == eToolObjects && prototype && IsOfClass(prototype, eClassBuilding))
	{
		placementValid = static_cast<CBuilding*>(prototype)->TestPlacement(x, y, view, placeDirection, 0) ? 1 : 0;
	}
	else
	{
		const u32 cell = CellWords[CellIndex(x, y)];
		const u32 terrain = cell & 0xF;
		const bool free = GetOccupancyCode(cell, view) == 0;
		const bool ground = view ? (cell & CellTunnelOpen) != 0 : terrain != eTerrainBorder && terrain != eTerrainRock;
		placementValid = free && ground ? 1 : 0;
	}
	return placementValid;
}

namespace
{
/** The cursor's field of the surface cell word. */
constexpr u32 CursorShift = 22;
constexpr u32 CursorField = 31u << CursorShift;

void SetCursorMark(i32 x, i32 y, u32 value)
{
	if (IsGridCell(x, y, 0))
	{
		u32& word = CellWords[CellIndex(x, y)];
		word = (word & ~CursorField) | (value << CursorShift);
	}
}
} // namespace

void CMapEditor::MarkBrushCursor(i32 x0, i32 y0, i32 x1, i32 y1)
{
	if (CurrentTool() == eToolTunnels)
	{
		// Shown tunnel cells under the old cursor get their tunnel marker back.
		MarkTunnelsUnderCursor();
	}
	else
	{
		for (i32 y = cursorRect[1]; y < cursorRect[3]; ++y)
		{
			for (i32 x = cursorRect[0]; x < cursorRect[2]; ++x)
			{
				SetCursorMark(x, y, 0);
			}
		}
	}
	cursorRect[0] = cursorRect[1] = cursorRect[2] = cursorRect[3] = 0;
	const u32 tool = CurrentTool();
	const CLevelMap* level = CurrentLevel;
	if (tool == eToolNone || cursorOutside || !level || pointer.tunnelView)
	{
		return;
	}
	auto clip = [level](i32 r[4])
	{
		r[0] = r[0] < level->x0 ? level->x0 : r[0];
		r[1] = r[1] < level->y0 ? level->y0 : r[1];
		r[2] = r[2] > level->x1 - 1 ? level->x1 - 1 : r[2];
		r[3] = r[3] > level->y1 - 1 ? level->y1 - 1 : r[3];
	};
	i32 marked[4] = {x0, y0, x1, y1};
	if (tool == eToolAltitudes)
	{
		// Vertices become cells: a cell is marked when its four corners are inside the mask.
		marked[2] = x1 - 1;
		marked[3] = y1 - 1;
		clip(marked);
		for (i32 y = marked[1]; y < marked[3]; ++y)
		{
			for (i32 x = marked[0]; x < marked[2]; ++x)
			{
				const i32 r = y - y0;
				const i32 c = x - x0;
				if (r + 1 < eMaskSize && c + 1 < eMaskSize && brushMask[r * eMaskSize + c] &&
					brushMask[r * eMaskSize + c + 1] && brushMask[(r + 1) * eMaskSize + c] &&
					brushMask[(r + 1) * eMaskSize + c + 1])
				{
					SetCursorMark(x, y, 1);
				}
			}
		}
	}
	else if (tool & (eToolObjects | eToolUnits | eToolWrecks))
	{
		const i32 cx = x0 + brushSize / 2;
		const i32 cy = y0 + brushSize / 2;
		const u32 footprint = footprintMask ? footprintMask : 0x8000u;
		marked[0] = cx - FootprintXOffset(footprint);
		marked[1] = cy - FootprintYOffset(footprint);
		marked[2] = marked[0] + 4;
		marked[3] = marked[1] + 4;
		const i32 b = level->borderWidth;
		for (i32 row = 0; row < 4; ++row)
		{
			for (i32 column = 0; column < 4; ++column)
			{
				const i32 x = marked[0] + column;
				const i32 y = marked[1] + row;
				if (!FootprintHasRowColumn(footprint, row, column) || !level->Contains(x, y))
				{
					continue;
				}
				const bool ring = x < level->x0 + b || x >= level->x1 - b || y < level->y0 + b || y >= level->y1 - b;
				placementValid = ring ? 0 : placementValid;
				SetCursorMark(x, y, ring || !placementValid ? 2 : 1);
			}
		}
	}
	else
	{
		clip(marked);
		if (tool == eToolTextures && singleVertexTexture)
		{
			marked[2] = marked[0] + 1;
			marked[3] = marked[1] + 1;
		}
		for (i32 y = marked[1]; y < marked[3]; ++y)
		{
			for (i32 x = marked[0]; x < marked[2]; ++x)
			{
				SetCursorMark(x, y, placementValid ? 1 : 2);
			}
		}
	}
	for (i32 i = 0; i < 4; ++i)
	{
		cursorRect[i] = marked[i];
	}
}

void CMapEditor::UpdatePlacementFootprint()
{
	const u32 tool = CurrentTool();
	footprintMask = 0;
	if (tool == eToolWrecks)
	{
		footprintMask = 0x3A000008u;
		return;
	}
	if (tool == eToolObjects && prototype && IsMapObject(prototype))
	{
		footprintMask = static_cast<CMapObject*>(prototype)->GetFootprintMask(placeDirection * 64);
	}
}

void CMapEditor::BrushRect(i32 x, i32 y, i32 out[4]) const
{
	const u32 tool = CurrentTool();
	if (tool == eToolNone)
	{
		out[0] = out[2] = x;
		out[1] = out[3] = y;
		return;
	}
	const i32 h = tool == eToolAltitudes ? (brushSize - 1) >> 1 : brushSize / 2;
	out[0] = x - h;
	out[1] = y - h;
	out[2] = x - h + brushSize;
	out[3] = y - h + brushSize;
}

void CMapEditor::OnMouseHeld(const CPosition& position, i32 buttons)
{
	const i32 x = position.x / 256;
	const i32 y = position.y / 256;
	cursorOutside = 0;
	CLevelMap* level = CurrentLevel;
	if (!level)
	{
		return;
	}
	if (buttons == eButtonsShift)
	{
		(void)RemoveSceneryAt(x, y);
	}
	i32 rect[4];
	BrushRect(x, y, rect);
	i32 clipped[4] = {rect[0] < level->x0 ? level->x0 : rect[0], rect[1] < level->y0 ? level->y0 : rect[1],
					  rect[2] > level->x1 ? level->x1 : rect[2], rect[3] > level->y1 ? level->y1 : rect[3]};
	bool ran = false;
	const u32 tool = CurrentTool();
	if (tool == eToolTunnels && buttons != eButtonsNone && !markerModeActive)
	{
		// Whichever level the view shows; not while the tunnel drag's markers take the clicks.
		DigTunnelCells(rect[0], rect[1], rect[2], rect[3], buttons == eButtonsShift ? eTunnelFill : eTunnelDig);
	}
	if (!pointer.tunnelView && buttons != eButtonsNone)
	{
		switch (tool)
		{
		case eToolTextures:
			if (!(EditorFlags & eEditorTrash) || buttons != eButtonsLeft)
			{
				PaintTexture(clipped[0], clipped[1], clipped[2], clipped[3], buttons);
				ran = true;
			}
			break;
		case eToolWater:
		{
			const CEditorRect box = ApplyWaterBrush(x, y, buttons);
			if (!box.IsEmpty())
			{
				rect[0] = box.left;
				rect[1] = box.top;
				rect[2] = box.right + 1;
				rect[3] = box.bottom + 1;
				ran = true;
			}
			break;
		}
		case eToolResources:
			// Resources change no land: the stroke needs no recompute.
			PaintResources(clipped[0], clipped[1], clipped[2], clipped[3], buttons);
			break;
		case eToolAltitudes:
			ApplyAltitudeBrush(rect[0], rect[1], rect[2], rect[3], buttons);
			--rect[0];
			ran = true;
			break;
		case eToolTrees:
		case eToolStones:
			if (buttons == eButtonsLeft)
			{
				ScatterScenery(clipped[0], clipped[1], clipped[2], clipped[3]);
			}
			else
			{
				RemoveScenery(clipped[0], clipped[1], clipped[2], clipped[3]);
			}
			ran = true;
			break;
		default:
			break;
		}
	}
	if (ran)
	{
		const i32 grown[4] = {rect[0] - 1, rect[1] - 1, rect[2], rect[3]};
		dirtyRect[0] = grown[0] < dirtyRect[0] ? grown[0] : dirtyRect[0];
		dirtyRect[1] = grown[1] < dirtyRect[1] ? grown[1] : dirtyRect[1];
		dirtyRect[2] = grown[2] > dirtyRect[2] ? grown[2] : dirtyRect[2];
		dirtyRect[3] = grown[3] > dirtyRect[3] ? grown[3] : dirtyRect[3];
		dirtyRect[0] = dirtyRect[0] < level->x0 ? level->x0 : dirtyRect[0];
		dirtyRect[1] = dirtyRect[1] < level->y0 ? level->y0 : dirtyRect[1];
		dirtyRect[2] = dirtyRect[2] > level->x1 ? level->x1 : dirtyRect[2];
		dirtyRect[3] = dirtyRect[3] > level->y1 ? level->y1 : dirtyRect[3];
	}
	lastButtons = buttons;
	lastCursorCell[0] = x;
	lastCursorCell[1] = y;
}

void CMapEditor::EndStroke()
{
	CLevelMap* level = CurrentLevel;
	if (level && dirtyRect[0] < dirtyRect[2] && dirtyRect[1] < dirtyRect[3])
	{
		// The heights back in range, then the terrain of every cell the stroke touched, once.
		(void)RecentreHeights(0);
		(void)RecomputeTerrainRect(*level, dirtyRect[0], dirtyRect[1], dirtyRect[2], dirtyRect[3], 0);
	}
	dirtyRect[0] = dirtyRect[1] = 1000;
	dirtyRect[2] = dirtyRect[3] = 0;
}

void CMapEditor::ClickGround(i32 x, i32 y)
{
	lastCursorCell[0] = x;
	lastCursorCell[1] = y;
	CLevelMap* level = CurrentLevel;
	EndStroke();
	if (lastButtons != eButtonsLeft || cursorOutside || x < 0 || y < 0)
	{
		return;
	}
	const u32 tool = CurrentTool();
	if ((tool & (eToolObjects | eToolUnits | eToolWrecks)) && placementValid)
	{
		(void)PlaceObject(static_cast<u32>(x & 0xFFFF) | (static_cast<u32>(y & 0xFFFF) << 16), pointer.tunnelView);
	}
	else if (tool == eToolTextures && (EditorFlags & eEditorTrash) && level)
	{
		i32 rect[4];
		BrushRect(x, y, rect);
		PaintTexture(rect[0] < level->x0 ? level->x0 : rect[0], rect[1] < level->y0 ? level->y0 : rect[1],
					 rect[2] > level->x1 ? level->x1 : rect[2], rect[3] > level->y1 ? level->y1 : rect[3], lastButtons);
	}
	else if (tool == eToolBridges && placementValid)
	{
		ClickBridgeEnd(x, y);
	}
	else if (tool == eToolTunnels && markerModeActive && orderMarkers.IsModeOn())
	{
		// The first click takes one end; the second the other, and the tunnel between them is dug at once. The
		// markers learn the clicked cell first: the click may come before a tick has shown them the cursor there.
		const i32 view = pointer.tunnelView ? 1 : 0;
		(void)orderMarkers.TrackCursor(x, y, view, 0, 1, currentPlayer);
		if (orderMarkers.ClickCell(x, y, view))
		{
			CMapPoint first;
			CMapPoint second;
			orderMarkers.GetDragPoints(first, second);
			(void)DigDraggedTunnel(first.x, first.y, second.x, second.y);
			RestartTunnelDrag();
			placementValid = 0;
		}
	}
}

void CMapEditor::RestartTunnelDrag()
{
	if (orderMarkers.IsModeOn())
	{
		orderMarkers.EndMode();
	}
	if (tunnelWidth >= 2)
	{
		orderMarkers.BeginWideTunnel(3);
	}
	else
	{
		orderMarkers.BeginNarrowTunnel(3);
	}
	markerModeActive = 1;
}

void CMapEditor::RestartBridgeDrag()
{
	if (orderMarkers.IsModeOn())
	{
		orderMarkers.EndMode();
	}
	const i32 view = pointer.tunnelView ? 1 : 0;
	if (specialSizeIndex == 1)
	{
		orderMarkers.BeginNarrowBridge(1, view);
	}
	else
	{
		orderMarkers.BeginWideBridge(1, view);
	}
	markerModeActive = 1;
}

void CMapEditor::ClickBridgeEnd(i32 x, i32 y)
{
	if (!markerModeActive || !orderMarkers.IsModeOn())
	{
		return;
	}
	// As with the tunnel drag, the markers learn the clicked cell first; a cell the bridge cannot use takes no end.
	const i32 view = pointer.tunnelView ? 1 : 0;
	placementValid = orderMarkers.TrackCursor(x, y, view, 0, 1, currentPlayer);
	if (!placementValid || !orderMarkers.ClickCell(x, y, view))
	{
		return;
	}
	CMapPoint first;
	CMapPoint second;
	orderMarkers.GetDragPoints(first, second);
	(void)BuildBridge(first.x, first.y, second.x, second.y);
	RestartBridgeDrag();
	placementValid = 0;
}

i32 CMapEditor::BuildBridge(i32 x0, i32 y0, i32 x1, i32 y1)
{
	if (bridgeIndex < 0 || bridgeIndex >= CEditorPalette::eBridges)
	{
		return 0;
	}
	// The palette's line may carry more after the definition's name.
	const char* line = palette.bridgeNames[bridgeIndex];
	const std::string name(line, std::strcspn(line, " \t"));
	const i32 definition = name.empty() ? -1 : ParameterDatabase.FindRecordIdByName(name.c_str());
	CLevelMap* level = CurrentLevel;
	if (definition < 0 || !level)
	{
		return 0;
	}
	// Each piece updates the level's cells as it is laid; the level's recompute keeps the bridge cells.
	return specialSizeIndex == 1 ? BuildNarrowBridge(x0, y0, x1, y1, definition)
								 : BuildWideBridge(x0, y0, x1, y1, definition);
}

void CMapEditor::ClickObject(CWorldObject* object)
{
	// A stroke released over an object ends as one released over the ground.
	EndStroke();
	if (!object)
	{
		return;
	}
	const u32 tool = CurrentTool();
	if (pointer.buttons == eButtonsShift && (tool & (eToolObjects | eToolBridges | eToolUnits | eToolWrecks)))
	{
		if (IsOfClass(object, eClassMarkedActive))
		{
			(void)DeleteMarker(object);
		}
		else
		{
			if (object == heldObject)
			{
				ReleaseHeld(heldObject);
			}
			if (IsOfClass(object, eClassBuilding))
			{
				DeleteEditorObject(object);
			}
			else
			{
				// A bridge piece gives its cell back to the ground; the level's terrain update keeps the other
				// pieces' cells.
				object->RemoveFromMap(0);
			}
		}
	}
	else if (IsOfClass(object, eClassActive))
	{
		if (object == heldObject)
		{
			(void)ClearSelection(nullptr);
			ReleaseHeld(heldObject);
		}
		else
		{
			(void)SelectOnly(object, 0);
			ReleaseHeld(heldObject);
			object->AddRef();
			heldObject = object;
		}
	}
	// A click over an object on the bridges tool takes a bridge end at the cursor's cell all the same; a Left Shift
	// click only deletes, as on the ground.
	if (tool == eToolBridges && placementValid && pointer.buttons == eButtonsLeft && pointer.x >= 0 && pointer.y >= 0)
	{
		ClickBridgeEnd(pointer.x, pointer.y);
	}
	object->Release();
}

i32 StartMapEditorController()
{
	if (!CurrentLevel)
	{
		return 0;
	}
	delete GameController;
	CMapEditor* editor = new CMapEditor;
	GameController = editor;
	MapEditor = editor;
	return editor->InitMapEditor(96, 96, 0);
}
