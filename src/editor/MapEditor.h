/** @file
 * `CMapEditor`: the controller of the map-editor mode. It takes the game controller's place while the editor runs:
 * the session's editor start makes one, makes it the current controller and calls InitMapEditor; the interface
 * routes keys, held-button strokes and clicks to it, and the game thread calls Tick once per tick.
 *
 * Work that must happen in tick order (tool switches from keys, level loading) goes through a queue of five
 * commands, one executed per tick; brush strokes run directly while the left button is held (OnMouseHeld) and the
 * terrain of the cells a stroke touched is recomputed once, when the click that ends it arrives (ClickGround).
 *
 * Files: MapEditor.cpp (lifecycle, tick, queue, keys, tools and brush sizes), MapEditorBrushes.cpp (altitude,
 * texture and water brushes, scenery), MapEditorPlacement.cpp (objects from the palette).
 *
 * Threads: the tick on the game thread, input on the interface thread; both under the world semaphore, so the
 * editor takes no lock of its own.
 */
#pragma once

#include "controller/GameController.h"
#include "editor/EditorLand.h"
#include "editor/PaletteFile.h"
#include "platform/Types.h"

#include <string>
#include <vector>

class CControl;
class CDialog;
class CPlayer;
class CTabControl;
struct CRect;

/** The map editor's controller. See the file comment. */
class CMapEditor : public CGameController
{
public:
	static constexpr i32 eQueueSlots = 5;
	/** Edge of the brush mask. */
	static constexpr i32 eMaskSize = 30;
	/** Queued command kinds. */
	enum : i32
	{
		eCommandTrash = 301,
		eCommandSetTool = 305,
		eCommandAltitudeShape = 306,
		eCommandNextBrush = 313,
		eCommandPreviousBrush = 314,
		eCommandLarger = 315,
		eCommandSmaller = 316,
		eCommandStart = 4096,
		eCommandNewLevel = 4097,
		eCommandOpenLevel = 4098,
		eCommandTerrainSet = 4100,
		eCommandPlayers = 4101,
	};
	/** Kinds of the object list: what a click on the map places. */
	enum : i32
	{
		eListBuildings = 0,
		eListUnits = 1,
		eListStartPoints = 2,
		eListMarkPoints = 3,
		eListArtefacts = 4,
	};
	/** The editor's menu resource. */
	static constexpr u16 eEditorMenuResource = 126;
	/** The editor menu's commands. */
	enum : i32
	{
		eMenuSave = 40324,
		eMenuNew = 40352,
		eMenuOpen = 40353,
		eMenuProperties = 40355,
		eMenuSaveAs = 40359,
	};
	/** The panel's whole-map buttons, queued as commands of their control id. */
	enum : i32
	{
		ePanelAddTrash = 1052,
		ePanelRemoveTrash = 1053,
		ePanelFillTextures = 1168,
		ePanelSmoothAll = 1236,
		ePanelUndoWater = 1238,
		ePanelShowTunnels = 1239,
		ePanelRemoveWater = 1389,
	};
	/** The panel's pages. */
	enum : i32
	{
		eTabTextures = 0,
		eTabAltitudes = 1,
		eTabObjects = 2,
		eTabSpecial = 3,
		eTabTunnels = 4,
		eTabGenerator = 5,
		eTabView = 6,
	};
	static constexpr i32 ePlayers = 16;
	static constexpr i32 eMarkPoints = 64;
	/** Longest name of a palette line's parts, and of a level or file name from the level dialogs. */
	static constexpr i32 eMaxPartName = 31;
	static constexpr i32 eMaxDialogName = 63;
	/** Buttons of a stroke: none, the left button, the left button with Left Shift. */
	enum : i32
	{
		eButtonsNone = 0,
		eButtonsLeft = 1,
		eButtonsShift = 2,
	};
	/** Altitude brush shapes. */
	enum : i32
	{
		eShapeSmooth = 0,
		eShapeCone = 1,
		eShapeRandom = 2,
		eShapeFlat = 3,
		eShapeMinMax = 4,
		eShapeAverage = 5,
		eShapeEnlarge = 6,
		eShapePassable = 7,
		eShapeConstance = 8,
		eShapeCrack = 9,
		eShapeNormalize = 10,
	};

	/** Editor fields at their first values; the textures tool with its brush size; an empty queue. */
	CMapEditor();
	/** Empties the queue and lets go of the prototype; the controller part follows. */
	~CMapEditor() override;

	/**
	 * Prepares the editor on the current level (the editor start built it; the arguments select nothing): the
	 * palette file read, player 0 of side 1 made the local player when there is none, the start command queued,
	 * the tools' values reset. 1.
	 */
	i32 InitMapEditor(i32 width, i32 height, i32 fill);

	/** Keeps the editor's menu. */
	void OnGameStarted() override;

	/** Once per game tick: the pointer's cell and buttons remembered, the waiting question answered, one queued
	 * command executed. 0. */
	i32 Tick() override;
	/** Queues a command of @p kind with @p parameter (and @p text for opening a level); a sixth command waiting is
	 * dropped (0). */
	i32 QueueCommand(i32 kind, i32 parameter, const char* text = nullptr);
	/** Commands waiting in the queue. */
	i32 QueuedCommands() const;

	/** Key @p key (a DirectInput scan code) went down: Escape cancels, else the editor's shortcuts. 1 used. */
	i32 OnKeyDown(i32 key, i32 flags);
	/** Escape: the bridge or tunnel drag started again (its first end forgotten), else a held object let go. */
	void CancelTool();
	/** Starts the bridge drag's markers afresh (narrow with specialSizeIndex 1, else wide): the next two clicks on
	 * the surface choose the ends of a bridge. */
	void RestartBridgeDrag();
	/** A click on cell (@p x, @p y) with the bridge drag on: the cell becomes an end when the bridge can use it; the
	 * second end builds the bridge and the drag starts again. */
	void ClickBridgeEnd(i32 x, i32 y);
	/** The bridge of the selected palette bridge name (bridgeIndex) built at once between the surface cells
	 * (@p x0, @p y0) and (@p x1, @p y1), narrow with specialSizeIndex 1, else wide. 0 when the name is empty or
	 * names no definition, or the planner refuses the two cells. */
	i32 BuildBridge(i32 x0, i32 y0, i32 x1, i32 y1);
	/** Starts the tunnel drag's markers afresh (a wide drag with tunnelWidth 2 or more, else a narrow one): the next
	 * two clicks choose the ends of a tunnel. */
	void RestartTunnelDrag();
	/** One frame of a stroke while the left button is held at @p position (cell x 256, cell y 256). */
	void OnMouseHeld(const CPosition& position, i32 buttons);
	/** The end of a stroke: the heights recentred and the terrain of the stroke's cells recomputed, once. */
	void EndStroke();
	/** A left click on ground cell (@p x, @p y): ends the stroke (recentre, recompute), places an object, or takes
	 * an end of the tunnel drag (the second end digs the tunnel). */
	void ClickGround(i32 x, i32 y) override;
	/** A left click on @p object: with Left Shift and a placing tool the object is deleted; else it becomes the
	 * held object. Takes over the caller's reference. */
	void ClickObject(CWorldObject* object) override;
	/** The right button: the held object let go. 1. */
	i32 OnRightClick() override;

	// ---- Tools and brush sizes (MapEditor.cpp) ----

	void SetTool(u32 tool);
	/** 0 one step larger, 1 one step smaller, else the current size applied again. */
	void ChangeBrushSize(i32 direction);
	/** 313 next, 314 previous: of the textures, the palette entries or the units. */
	void StepSelection(i32 command);
	void SelectTerrainKind(i32 kind);
	void SelectAltitudeShape(i32 shape);
	/** The altitude mask of the brush size, shape and force. */
	void BuildBrushMask();
	/**
	 * Whether the object of the objects, units or wrecks tool may be placed at cell (@p x, @p y): a building by its
	 * placement test, anything else on a free cell inside the level less its border (on the tunnel level only a dug
	 * cell; never on rock or outside the map). Stores and answers placementValid; other tools leave it.
	 */
	i32 UpdatePlacementValid(i32 x, i32 y);
	/**
	 * Draws the cursor into the marker field of the surface cells (bits 22-26 of the cell word, which the terrain
	 * draws as symbols): 1 a brush or valid footprint cell, 2 an invalid one. The old cursor is cleared first; the
	 * brush square (@p x0, @p y0, @p x1, @p y1, right and bottom exclusive) follows the tool: the altitude mask's
	 * cells, the square of the other brushes (one corner cell for single vertices), the footprint of the object to
	 * place. Stores the marked rectangle in cursorRect.
	 */
	void MarkBrushCursor(i32 x0, i32 y0, i32 x1, i32 y1);
	/** The footprint of the object to place for placeDirection, from the prototype (units: from the units list's
	 * entry); 0 for none. */
	void UpdatePlacementFootprint();
	/** The brush square at cell (@p x, @p y): (x0, y0, x1, y1), right and bottom exclusive. */
	void BrushRect(i32 x, i32 y, i32 out[4]) const;

	// ---- Brushes (MapEditorBrushes.cpp) ----

	void ApplyAltitudeBrush(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons);
	void PaintTexture(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons);
	/** The water tool at vertex (@p x, @p y); answers the cells the flood entered (the stroke's rectangle when no
	 * button is down). */
	CEditorRect ApplyWaterBrush(i32 x, i32 y, i32 buttons);
	/** The crack shape at vertex (@p cx, @p cy): Left Shift starts a crack, the left button extends it. */
	void ApplyCrack(i32 cx, i32 cy, bool extend);
	/** The resources tool: the left button adds resourceForce to each cell of the rectangle (right and bottom
	 * exclusive) up to 255, Left Shift takes it away down to 0; resourceTotal follows. */
	void PaintResources(i32 x0, i32 y0, i32 x1, i32 y1, i32 buttons);
	/** The resource total as the panel shows it: the layer's sum x 250 / 8. */
	u32 ShownResourceTotal() const;
	/** Trees or stones from the enabled groups on random cells of the rectangle (right and bottom exclusive). */
	void ScatterScenery(i32 x0, i32 y0, i32 x1, i32 y1);

	// ---- Placement (MapEditorPlacement.cpp) ----

	/** The prototype from the selected palette entry; 1 when one was made. */
	i32 SelectPaletteDefinition();
	/** Places the selected object at cell (@p cell low 16 bits x, high 16 bits y) on @p level; 1 taken, 0 refused. */
	i32 PlaceObject(u32 cell, i32 level);

	/** The pointer as the interface last reported it: cell (-1 outside the view), buttons (0, 1, 2), tunnel view. */
	struct CEditorPointer
	{
		i32 x = -1;
		i32 y = -1;
		i32 buttons = 0;
		i32 tunnelView = 0;
	};

	/** What a new level is made of: size in cells, sea level, land kind (0 normal, 1 with shipyards, 2 lava) and
	 * the terrain set's name ("teren1" to "teren8"). */
	struct CNewLevelRecord
	{
		u32 width = 0;
		u32 height = 0;
		u32 seaLevel = 0;
		u32 landKind = 0;
		char terrainSet[12] = {};
	};

	/** A queued command. */
	struct CEditorCommand
	{
		i32 kind = 0;
		i32 parameter = 0;
		std::string text;
		CNewLevelRecord newLevel;
	};

	// ---- Levels and their files (EditorLevelFiles.cpp) ----

	/** Queues the making of a new level from @p record; 0 when the queue is full. */
	i32 QueueNewLevel(const CNewLevelRecord& record);
	/** Replaces the level by an empty one of @p record, named levelName (the queued command's work). 1 made. */
	i32 MakeNewLevel(const CNewLevelRecord& record);
	/** Saves the current level as "Levels\<name>.lnd" and ".mis". A name beginning with "!" or one that is no plain
	 * file name is refused with the invalid-name message; 1 written. */
	i32 SaveLevelAs(const char* name);
	/** The menu's Save: heights recentred, both checks, then saved under levelFileName (or Save As without one). 1
	 * saved. */
	i32 SaveCurrentLevel();
	/** A command of the editor's menu (resource 126); 1 when it was the editor's. */
	i32 OnEditorMenuCommand(i32 id);
	/** The panel's level-changing buttons, queued by id and run by the tick; 1 when @p kind was one. */
	i32 RunPanelCommand(i32 kind, i32 parameter);
	/** After a relief run: the level's terrain lighting again and every interface view's camera re-applied where it
	 * stands. */
	void RefreshAfterRelief();
	/** The minimap on the level in view as the editor's current player sees it, redrawn whole. */
	void ShowLevelOnMinimap();
	/** The minimap's cells (@p x0, @p y0) to (@p x1, @p y1), end exclusive, redrawn after a stroke changed them. */
	static void RedrawMinimapCells(i32 x0, i32 y0, i32 x1, i32 y1);
	/** With @p on, a view switched between surface and tunnels re-marks the shown tunnel cells under the cursor. */
	static void HookViewLevel(i32 on);

	// ---- The tab panel (EditorPanel.cpp, EditorPanelPages.cpp) ----

	/** Controls of the panel that the editor reads or writes itself. */
	enum : i32
	{
		eIdShapes = 1072,
		eIdVariants = 1213,
		eIdTextureSize = 1056,
		eIdBrushForce = 1057,
		eIdAltitudeSize = 1097,
		eIdSpecialSize = 1166,
		eIdPointNumber = 1280,
		eIdPrevious = 1281,
		eIdNext = 1282,
		eIdPlayersDialog = 1327,
		eIdObjectList = 1320,
		eIdCategoryCombo = 1322,
		eIdKindCombo = 1323,
		eIdResourcesAll = 1325,
		eIdResourcesDeposit = 1326,
		eIdPointLabel = 1373,
		eIdGeneratorAltitude = 1305,
		eIdGeneratorSharpness = 1307,
	};

	/** The seven pages built into @p tabs (its old pages go); a panel narrower than tall stays empty. 1 built. */
	i32 BuildEditorPanel(CTabControl* tabs);
	/** The pages in order; 0 as soon as one cannot be inserted (those made stay). */
	i32 MapEditorPanel(CTabControl* tabs);
	/** The objects page's controls in @p area of @p page. */
	void BuildObjectsPage(CDialog* page, const CRect& area);
	/** The Special page's four rows of scenery buttons in @p area; @p used = the width and height they take. */
	void CreateSceneryRows(CDialog* page, const CRect& area, i32 used[2]);
	/** Combo box @p id (1322 category, 1323 kind) chose @p row; 1 when it was one of them. */
	i32 OnEditorComboChanged(i32 id, i32 row);
	/** Row @p row of the object list chosen: the player, mark point, palette entry or unit of the row. */
	void OnObjectListChosen(i32 row);
	/** A scroll bar of the panel moved to @p position; 1 when it was one of the editor's bars. */
	i32 OnPanelScroll(i32 id, i32 position);
	/** The size bar of the tool, the tunnel width, the resource total and the player or mark-point number shown. */
	void ShowToolFigures();
	/** The deposit under the pointer in the panel's figure (nothing without a panel). */
	void ShowDepositUnderCursor();
	/** The kind combo box's items for the category, its choice and the point label by the tool. */
	void FillKindCombo();
	/** The panel's controls shown as the tools stand: checked buttons, bars, the objects page and the figures. */
	void UpdatePanelControls();
	/** The panel's control @p id on any page, or null without a panel. */
	CControl* PanelControl(i32 id) const;

	/** The panel's events: clicks, tab changes and the editor menu's commands. */
	i32 OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter) override;
	/** Page @p page came to the front: its tool. */
	void OnEditorTabChanged(i32 page);
	/** Button @p id was clicked and is now @p checked (0 or 1); 1 when the panel knew it. */
	i32 OnEditorPanelClick(i32 id, i32 checked);
	/** The buttons OnEditorPanelClick leaves: whole-map commands (queued), switches and the view presets. */
	i32 OnEditorPanelCommand(i32 id, i32 checked);
	/** 1 the editor's camera (far), 0 the game's. */
	static void ApplyCameraPreset(i32 editorPreset);

	// ---- The level dialogs (EditorDialogs.cpp); each runs modal and answers what CDialog::Run answered ----

	i32 RunNewLevelDialog();
	i32 RunOpenLevelDialog();
	i32 RunSaveAsDialog();
	i32 RunPropertiesDialog();
	/** The players dialog: races changed at once, deletions queued as one command. */
	i32 RunPlayersDialog();

	// ---- Objects, points and players (EditorPoints.cpp) ----

	/** The object list's rows for @p kind and @p category (also into the panel's list when there is one). */
	void FillObjectList(i32 kind, i32 category);
	/** The kind the combo boxes choose now (eListBuildings ... eListArtefacts). */
	i32 CurrentListKind() const;
	/** Switches the objects page to @p kind: tool, sub-mode, prototype and list as a choice of the kind combo box. */
	void SelectListKind(i32 kind);
	/** Places the current start point or mark point at cell (@p x, @p y) on @p level; 1 placed. */
	i32 PlacePoint(i32 x, i32 y, i32 level);
	/** A marker object for every mark point of the level. */
	void ShowMarkPoints();
	/** Players without objects removed (when more than one exists), the rest allied; with @p showMessage the players
	 * without a start point are named in a message box and the answer is 0. 1 passed. */
	i32 CheckPlayers(i32 showMessage);
	/** Objects where they cannot stand (units that do not fly on steep or blocked land, buildings and units that
	 * neither hover nor sail in water): with @p remove taken off the map, buildings with their modules (1); else
	 * asked about and 0 while any is left. */
	i32 CheckWrongObjects(i32 remove);
	/** Player @p number, its objects, its start point and its marker removed. */
	void DeleteEditorPlayer(i32 number);
	/** A building deleted by the editor: its modules go with it, it leaves its parent, and the owner's buildings whose
	 * power link it broke look for power again; a placement in progress is tested again at the cursor. Anything that
	 * is not a live building is left alone. */
	void DeleteEditorObject(CWorldObject* object);
	/** The dead entries of @p player's building and module lists dropped; every live building whose power link
	 * leads to a building off the map (or that waits for power) looks for a network again. */
	static void RelinkPlayerBuildings(CLevelPlayer* player);
	/** Player @p number of @p race (1..3) made and shown the whole level; the existing one when there is one. */
	CPlayer* MakeEditorPlayer(i32 number, i32 race);
	/** Left Shift on a marker object: a player's start marker stays; a mark-point marker's point leaves the level's
	 * mark points (and the list in the mark-points sub-mode) and the marker goes off the map. 1 when deleted. */
	i32 DeleteMarker(CWorldObject* object);
	/** Whether @p object is a start-point or mark-point marker. */
	bool IsStartOrMarkMarker(const CWorldObject* object) const;
	/** The object list's rows into the objects page's list box, when the panel is built. */
	void ShowObjectList();
	/** After a level came in: players and markers for its start points, a local player, the tool again. */
	void OnLevelAttached(CLevelMap* level);
	/** Before the level goes: placement ended, markers released, players removed. */
	void OnLevelDetached();

	CEditorPointer pointer;
	CEditorCommand queue[eQueueSlots];
	i32 queued = 0;
	CEditorPalette palette;

	i32 brushSize = 1;
	i32 dirtyRect[4] = {1000, 1000, 0, 0};
	i32 altitudeShape = 0;
	i32 brushKindIndex = 4;
	i32 altitudeSizeValue = 8;
	i32 brushForce = 10;
	i32 altitudeSizeIndex = 2;
	i32 terrainKind = 4;
	i32 terrainSizeValue = 3;
	i32 terrainSizeIndex = 2;
	i32 specialSizeIndex = 2;
	i32 sizeIndex = 2;
	i32 singleVertexTexture = 0;
	i32 objectCategory = 0;
	i32 placeDirection = 0;
	i32 paletteItem = -1;
	i32 listItem = -1;
	i32 placementValid = 1;
	i32 currentPlayer = 0;
	i32 currentPlayerGlobal = 0;
	i32 placeHitPoints = 100;
	i32 placeDisabled = 0;
	CWorldObject* prototype = nullptr;  ///< counted
	CWorldObject* heldObject = nullptr; ///< counted
	i32 resourceTotal = 0;
	u32 stoneGroupMask = 0;
	u32 treeGroupMask = 0;
	i32 wreckGroup = 0;
	i32 cursorOutside = 0;
	i32 lastCursorCell[2] = {0, 0};
	i32 lastButtons = 0;
	i32 pendingResult = 0;
	i32 rememberedHeight = -1;
	i32 resourceForce = 10;
	/** Tunnels page: style row (0 neutral, 1..3 the sides), allowed variants (16 bits), brush width, the show switch,
	 * the rock switch; whether the view showed the tunnel level at the last tick. */
	i32 tunnelType = 0;
	u32 tunnelVariantMask = 0;
	i32 tunnelWidth = 0;
	i32 showTunnels = 0;
	i32 tunnelRockMode = 0;
	i32 viewOnTunnels = 0;
	/** Cells whose marker field shows the cursor (right and bottom exclusive). */
	i32 cursorRect[4] = {0, 0, 0, 0};
	/** Footprint of the object to place (4 x 4 cells and the own cell's place); 0 none. */
	u32 footprintMask = 0;
	i32 lastCrackPoint[2] = {-1, -1};
	/** Altitude mask, row-major; 16 bits, as the random shape's entries reach 100 + force. */
	i16 brushMask[eMaskSize * eMaskSize] = {};

	/** The level's display name (may be a translation key) and its files' base name (empty: never saved). */
	std::string levelName;
	std::string levelFileName;
	/** The terrain set last chosen (set number - 1). */
	i32 terrainSetIndex = 0;
	i32 markPointId = 0;
	/** Each player's start-point marker; counted. */
	CWorldObject* startMarkers[ePlayers] = {};
	/** The object list's rows as shown, and for the start and mark points the number behind each row. */
	std::vector<std::string> listRows;
	std::vector<i32> listNumbers;
	i32 bridgeIndex = 0;
	i32 markerModeActive = 0;
	/** The tab control the panel was built into; counted. */
	CTabControl* panelTabs = nullptr;
	/** The message the last check showed (empty when none). */
	std::string lastMessage;
};

/** The running editor, or null (set by the editor start, cleared when it is deleted). */
extern CMapEditor* MapEditor;

/** The object list's row of palette line @p line ("name # part part part part"): the translated names of those
 * that are records, joined by " + "; names are cut at CMapEditor::eMaxPartName characters. 0 when the first name is
 * no record (the list ends there). */
i32 PaletteListRow(const char* line, std::string& row);

/** The resources of the deposit at cell (@p x, @p y): the sum over the 4-connected cells with resources, inside the
 * level less its first row and column; 0 when the cell has none. */
u32 CountDeposit(i32 x, i32 y, const CLevelMap& level);

/** The whole current level shown to @p player: the hidden bits of its blocks cleared on both fog planes. */
void RevealLevel(const CPlayer* player);

/** Makes a map editor the current controller on the current level and runs InitMapEditor (96, 96, 0). 1 started. */
i32 StartMapEditorController();
/** Hands the interface the running editor, its keys and the pointer over its view (interface/EditorHooks.h). */
void InstallEditorHooks();
