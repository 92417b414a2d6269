/*
 * Runs the map editor as the current controller, from its start on a loaded level to its deletion.
 * The interface hooks reach it through the MapEditor global: the pointer hook stores the cell and
 * buttons, which Tick reads later, while a held button over ground acts at once. Keys either act
 * directly or queue a command, and Tick takes one command off the queue per call, so level changes
 * and queued tool switches happen in the order they were asked for. StartMapEditorController must
 * find a current level, and the start command that InitMapEditor queues takes effect only at a
 * later Tick.
 */
#include "editor/MapEditor.h"

#include "buildings/Building.h"
#include "controller/ControllerView.h"
#include "controller/GameFileActions.h"
#include "editor/EditorState.h"
#include "editor/ReliefGenerators.h"
#include "editor/TerrainTexturing.h"
#include "editor/TunnelCells.h"
#include "engine/frame/PlayerBanners.h"
#include "game/Player.h"
#include "gui/Menu.h"
#include "gui/controls/TabControl.h"
#include "interface/EditorHooks.h"
#include "level/LevelDescription.h"
#include "level/LevelFiles.h"
#include "level/LevelMap.h"
#include "level/TerrainRecompute.h"
#include "level/TerrainSet.h"
#include "objects/PassiveObject.h"
#include "world/CellGrid.h"
#include "world/ClassIds.h"
#include "world/MapObject.h"
#include "world/ParameterDatabase.h"
#include "world/ShortcutTable.h"
#include "world/WorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Not an owning pointer: it names the same object as GameController, which is the one that gets
// deleted.
CMapEditor* MapEditor = nullptr;

namespace
{
/** The Escape key's scan code. */
constexpr i32 KeyEscape = 1;

// Gives back one counted reference and nulls the pointer, so a second call on the same pointer
// does nothing.
void ReleaseHeld(CWorldObject*& object)
{
	if (object)
	{
		object->Release();
		object = nullptr;
	}
}

// The interface's hooks: the running editor, its keys and the pointer over its view.
CGameController* RunningEditor()
{
	return MapEditor;
}

i32 RunningEditorKeyDown(i32 key, i32 flags)
{
	return MapEditor ? MapEditor->OnKeyDown(key, flags) : 0;
}

// Positions are in 1/256 of a cell, so x 2560 is cell 10. Off the ground both cells become -1,
// which Tick takes as outside. The pointer is stored before the stroke runs, so OnMouseHeld finds
// the present cell and buttons in it.
void RunningEditorPointer(const CPosition& position, bool ground, i32 held, i32 tunnelView)
{
	if (!MapEditor)
	{
		return;
	}
	MapEditor->pointer.x = ground ? position.x / 256 : -1;
	MapEditor->pointer.y = ground ? position.y / 256 : -1;
	MapEditor->pointer.buttons = held;
	MapEditor->pointer.tunnelView = tunnelView;
	if (held && ground)
	{
		MapEditor->OnMouseHeld(position, held);
	}
}
} // namespace

void InstallEditorHooks()
{
	// The hooks look at MapEditor on each call, so they can be installed before an editor exists
	// and stay valid after one is deleted.
	EditorHooks = SEditorHooks{&RunningEditor, &RunningEditorKeyDown, &RunningEditorPointer};
}

void RevealLevel(const CPlayer* player)
{
	const CLevelMap* level = CurrentLevel;
	if (!level || !player)
	{
		return;
	}
	for (i32 plane = 0; plane < 2; ++plane)
	{
		// Fog is kept per block of 4 x 4 cells. The start rounds down and the end rounds up, so
		// partly covered edge blocks are included: x0 = 5 and x1 = 18 give blocks 1 to 4, which
		// hold cells 4 to 19.
		for (i32 by = level->y0 / 4; by < (level->y1 + 3) / 4; ++by)
		{
			for (i32 bx = level->x0 / 4; bx < (level->x1 + 3) / 4; ++bx)
			{
				// Only this player's bits are cleared; the other players' bits in the same word
				// stay. The second plane lies GridBlockCount words after the first.
				FogPlane[plane * GridBlockCount + by * BlockGridSize + bx] &= static_cast<u16>(~player->visionMask);
			}
		}
	}
}

CMapEditor::CMapEditor()
{
	// The tool and size index are set before ChangeBrushSize(2), which applies the current size
	// again, and the mask comes last because it depends on that size.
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
	// The global and the view hook are given up only by the editor that is registered, so deleting
	// another instance leaves the running one in place.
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
	// The low corner lies above the high one, which makes the rectangle empty: no cell has been
	// touched by a stroke yet.
	dirtyRect[0] = dirtyRect[1] = 1000;
	dirtyRect[2] = dirtyRect[3] = 0;
	// The editor's own player: side 1, the local player on the level.
	if (!PlayerTable[0])
	{
		// The player enters the table only when Setup succeeds; otherwise it is deleted here and
		// slot 0 stays null, which the code below checks for.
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
	// Outside the branch above, so that a player 0 that existed before the editor started also
	// becomes the local player.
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
	// A full queue drops the new command and keeps the waiting ones; the caller learns it only
	// from the 0.
	if (queued >= eQueueSlots)
	{
		return 0;
	}
	CEditorCommand& command = queue[queued++];
	command.kind = kind;
	command.parameter = parameter;
	// The text is copied, so the caller's buffer may go before the command runs. Null becomes an
	// empty string because std::string cannot be built from null.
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
	// No real cell is negative, so after the pointer has been outside, its return to any cell
	// counts as a move in the test below.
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
		// Only the three placing tools lose their validity here; for the others the value set by
		// drag tracking stands.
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
	// Acts only on the tick where the view changed: going to the tunnels passes 0 to ShowTunnels,
	// coming back to the surface passes 1.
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
	// A pendingResult of -1 means the question is still open; any other value closes it and resets
	// the result for the next one.
	if ((EditorFlags & eEditorQuestion) && pendingResult != -1)
	{
		EditorFlags &= ~static_cast<u32>(eEditorQuestion);
		pendingResult = -1;
	}
	if (queued > 0)
	{
		// Copied out, because the shift below overwrites slot 0 and the command may itself queue
		// others while it runs.
		const CEditorCommand command = queue[0];
		for (i32 i = 1; i < queued; ++i)
		{
			queue[i - 1] = queue[i];
		}
		// With three waiting, slots 1 and 2 move down and slot 2 is reset. The reset matters
		// because QueueCommand does not write newLevel, so a reused slot would otherwise keep the
		// old record.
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
			// The mask keeps the index inside the 16 slots. An empty slot is fine, as RevealLevel
			// returns on a null player.
			CPlayer* player = PlayerTable[currentPlayerGlobal & 15];
			RevealLevel(player);
			resourceTotal = 0;
			(void)RecentreHeights(0);
			CLevelMap* level = CurrentLevel;
			if (level)
			{
				const i32 n = currentPlayerGlobal & 15;
				// A start point that is already set is kept; otherwise one is made from half the
				// level's width and height.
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
			// With neither file found the command ends before OnLevelDetached, so the present
			// level and its players are untouched.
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
					// Bits 2 and 3 of the flags hold the race: binary 10 there gives race 2, and 0
					// falls back to race 1 below. The side is one bit per player, so n = 3 gets
					// side 8.
					const i32 race = static_cast<i32>((point.flags >> 2) & 3);
					CPlayer* player = (point.flags & CStartPoint::eSet) ? new CPlayer : nullptr;
					if (player && player->Setup(static_cast<u16>(1u << n), race ? race : 1, 1, 0, nullptr))
					{
						PlayerTable[n] = player;
						LoadPlayerBanner(player);
					}
					else
					{
						// Reached with null for an unset start point, where delete does nothing,
						// and with a real player whose Setup failed.
						delete player;
					}
				}
			}
			bool opened = mission && StartLevel(guid, 0, 15, 0, 0) && CurrentLevel;
			// The land file is looked up again because the first search skipped it when a mission
			// was found, leaving land empty.
			if (!opened && (!mission || FindLevelFileGuid(eLandFile, command.text.c_str(), land)))
			{
				// A level without its mission file (or with one that failed) opens from its land file alone.
				opened = RequestLandFileLoad(land, 0) && CurrentLevel;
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
			// Parameter 3 names "teren3". Numbers outside 1 to 8, a missing file or a failed load
			// leave the tool alone.
			if (command.parameter >= 1 && command.parameter <= 8 && FindLevelFileGuid(eTerrainSetFile, name, guid) &&
				LoadTerrainSet(guid))
			{
				const u32 tool = CurrentTool();
				// Going through no tool makes the second SetTool a real change of tool and not a
				// repeat of the current one.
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
				// One bit per player: a parameter of 10 (binary 1010) deletes players 1 and 3.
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
		// Whatever the command changed (a new or opened level, its players, a whole-map tool) shows on the minimap.
		ShowLevelOnMinimap();
	}
	// Stored last, since the drag tracking above compares the cursor with the cell of the previous
	// tick.
	lastCursorCell[0] = cellX;
	lastCursorCell[1] = cellY;
	lastButtons = pointer.buttons;
	return 0;
}

i32 CMapEditor::OnKeyDown(i32 key, i32 flags)
{
	// Such keys are answered as used before Escape or any shortcut is tried.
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
	// The first matching entry wins, so the order of the table decides between shortcuts that
	// share a key.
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
			// Steps through 0 to 3 and wraps from 3 to 0. The footprint depends on the direction,
			// so it is worked out again at once.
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
	// These shortcut ids equal the queue's command kinds (trash, next, previous, larger, smaller),
	// so the id is passed on unchanged. Renumbering either side breaks the match.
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
		// Indexed by id - 336, so the order must follow the ids: 336 is New and 338 is Save As.
		static constexpr i32 MenuOfShortcut[5] = {eMenuNew, eMenuSave, eMenuSaveAs, eMenuOpen, eMenuProperties};
		(void)OnEditorMenuCommand(MenuOfShortcut[id - 336]);
		break;
	}
	default:
		// Indexed by id - 319: 321 takes entry 2, the cone, and 319 takes eShapeAverage + 3 = 8,
		// which is eShapeConstance.
		if (id >= 319 && id <= 325)
		{
			(void)QueueCommand(eCommandAltitudeShape, ShapeOfShortcut[id - 319]);
		}
		// The menu's shortcuts and the others the editor knows are consumed here.
		break;
	}
	return 1;
}

// At most one of the three happens per key press. Clearing placementValid before a drag restarts
// keeps a click from being taken as an end until the cursor reaches another cell and tracking
// judges it again.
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

// The caller's reference is held to the end and released on the last line, so the object can still
// be used after it was deleted from the map or let go as the held object.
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
		// Markers are tested first because DeleteMarker may refuse, as it does for a player's
		// start marker, whereas the other branch removes the object outright.
		if (IsOfClass(object, eClassMarkedActive))
		{
			(void)DeleteMarker(object);
		}
		else
		{
			// The editor's own reference goes first, so heldObject never names an object that has
			// left the map.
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
		// A second click on the held object works as a toggle and lets it go.
		if (object == heldObject)
		{
			(void)ClearSelection(nullptr);
			ReleaseHeld(heldObject);
		}
		else
		{
			(void)SelectOnly(object, 0);
			ReleaseHeld(heldObject);
			// This reference belongs to heldObject and is separate from the caller's, which is
			// released below.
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
	// The old controller goes first: if it is an editor, its destructor clears MapEditor and
	// switches the view hook off, and InitMapEditor switches the hook on again. Both globals are
	// set before InitMapEditor runs.
	delete GameController;
	CMapEditor* editor = new CMapEditor;
	GameController = editor;
	MapEditor = editor;
	return editor->InitMapEditor(96, 96, 0);
}
