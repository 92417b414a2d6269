/** @file
 * `CGameController` (class id 0x104): the object that runs a game in progress for the human player at this machine.
 *
 * It binds the local player (one `CLevelPlayer`, on the level in view) to the interface: the selection of each level
 * slot, the command buttons, the order markers, the console lines, the music, the in-game menu and the top bars.
 * At most one controller is current (`GameController`); the game-start code creates it, binds it to its player
 * (SetLocalPlayer, then OnGameStarted), ticks it once per game tick after the players and the level maps, and
 * deletes it when the session ends. The controller is written into every save game.
 *
 * Threads: the tick runs on the game thread, input and panel callbacks on the interface thread; both hold the world
 * semaphore, and the controller takes no lock of its own.
 *
 * Files: GameController.cpp (lifecycle, saved record, local player and levels, tick, menu and panel messages),
 * ControllerSelection.cpp (the selection lists and their rules).
 */
#pragma once

#include "base/CountedString.h"
#include "base/Guid.h"
#include "base/Serializable.h"
#include "controller/ClickTable.h"
#include "controller/ControllerArrays.h"
#include "controller/InterfaceMemory.h"
#include "controller/MusicController.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "game/LevelPlayerController.h"
#include "game/UnitDesignList.h"
#include "net/ControllerLink.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/CommandList.h"
#include "world/PointArray.h"
#include "world/Position.h"

#include <vector>

class CCommand;
class CDialog;
class CLevelMap;
class CMenuWindow;
class CPlayer;
class CRecordIo;
class CUnitDesign;
class CWindow;
class CWorldObject;

/** The interface windows whose controls the tick writes: their identity is the interface shell's. */
enum EInterfaceBar : i32
{
	eResourceBar = 0,    ///< controls 8464 (money) and 8465 (power)
	eInformationBar = 1, ///< controls 8464 (temperature or clock), 8465 (wind) and 8466 (console line)
};

/** The interface shell's answer to "which window is this bar"; null (the default) while there is no interface, and
 * then the tick writes nothing there. */
extern CDialog* (*GetInterfaceBar)(EInterfaceBar bar);

/**
 * What the open designer is told of the local player's designs, research, buildings and objects: the controller
 * passes on its own notices (OnDesignAdded, OnDesignChanged, OnResearchCompleted, OnBuildingAdded,
 * OnBuildingRemoved, OnObjectChanged) while a designer is its open dialog. Installed with the designer; a null
 * entry is not called.
 */
struct CDesignerNotices
{
	void (*designAdded)(CDialog* dialog, i32 number) = nullptr;
	void (*designsChanged)(CDialog* dialog, i32 number, i32 other, i32 change) = nullptr;
	void (*researchCompleted)(CDialog* dialog, i32 research) = nullptr;
	/** @p added 1: the local player gained @p building; 0: lost it. */
	void (*buildingListChanged)(CDialog* dialog, CWorldObject* building, i32 added) = nullptr;
	void (*objectChanged)(CDialog* dialog, CWorldObject* object, i32 kind) = nullptr;
};

/** The game controller. See the file comment. */
class CGameController : public CLevelPlayerController
{
public:
	static constexpr i32 eLevelSlots = 4;
	static constexpr i32 eNoCommand = 2; ///< the pending command kind while none waits for a target
	/** The class masks of the selection rules. */
	enum : u32
	{
		eMaskActive = 0x101,
		eMaskBuilding = 0x10101,
		eMaskMovingUnit = 0xc00101,
		eMaskPlatoon = 0x20101,
		eMaskAircraft = 0x40101,
		eMaskTransporter = 0x4040101,
	};
	/** Controls of the bars. */
	enum : i32
	{
		eControlMoney = 8464,
		eControlPower = 8465,
		eControlTemperature = 8464,
		eControlWind = 8465,
		eControlConsoleLine = 8466,
	};

	/** Node of the class registry (class id 0x104). */
	static CClassRegistration classRegistration;

	/** Empty selections, no dialog, menu or pages (see the members' initial values); the click table stays zero until
	 * the mouse input code gives it its no-selection rows. */
	CGameController();
	CGameController(const CGameController&) = delete;
	CGameController& operator=(const CGameController&) = delete;
	/** Destroys the menu, releases the interface's remembered state, the dialog, the pages and every selection. */
	~CGameController() override;

	// ---- Serialisable object ----

	/** 0x104. */
	u32 GetTypeId() const override { return 0x104; }
	/** Reads the record; a failed part marks the stream as bad data and reading goes on. 0 only when the flags word
	 * cannot be read. */
	[[nodiscard]] int Load(CStream& stream) override;
	/** Writes the record; 0 only when the flags word cannot be written. */
	[[nodiscard]] int Save(CStream& stream) override;

	// ---- Virtual operations ----

	/** Once, after the game-start code made the controller and its players: builds the in-game menu unless there is
	 * one (the interface shell rebuilds its panel through OnPanelMessage). Does not set the attached flag. */
	virtual void OnGameStarted();
	/** After a save game was read: the markers redrawn, a new in-game menu, the feedback frame reset and the
	 * interface's remembered state emptied (the interface rebuilds its lists). */
	virtual void OnGameLoaded();
	/** Once per game tick, after the players and the level maps; 1. */
	virtual i32 Tick();
	/** A level was added: without a local player, player 0's level player there becomes it. */
	virtual void OnLevelAdded(CLevelMap* map);
	/** A level (null: every level) is unloaded; @p keep leaves its objects in the groups and the interface. */
	virtual void OnLevelRemoved(CLevelMap* map, i32 keep);
	/** Frames since the last click feedback. */
	virtual i32 GetFramesSinceFeedback();
	/** Right button released: nothing; 1. */
	virtual i32 OnRightUp() { return 1; }
	/** The callback of the panel's windows and the in-game menu (its restart item asks AskRestart). */
	virtual i32 OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter);
	/**
	 * The in-game menu's restart item: asks whether to restart the game, the mission or the base (never in a network
	 * session); a Yes restarts from the save written when the level started.
	 */
	void AskRestart();
	/** Empties the selections and console lines of level slot @p slot (-1: every slot) and its selection groups;
	 * @p refresh first resets the order markers and refreshes the interface. */
	virtual void ClearLevelState(i32 slot, i32 refresh);
	/** The in-game menu window (owned), or null. */
	virtual CMenuWindow* GetMenuWindow() { return menu; }

	// ---- Local player and level in view ----

	/** The local player on the level in view, or null when there is none. */
	CLevelPlayer* GetLocalPlayer() const { return localPlayer; }
	/** Binds the controller to @p player (null: none): the old one is detached, the new one attached, the markers,
	 * music and predefined designs follow it, and its level becomes the current level. */
	void SetLocalPlayer(CLevelPlayer* player);
	/** A level player is deleted (its level went): the controller and its markers let go of it. */
	void ForgetLevelPlayer(CLevelPlayer* player);
	/** The menu resource for the session and the loaded levels: 8194 a network game (on any levels), 8192 several
	 * levels (or one not in slot 0), 8195 a campaign, else 8193. */
	static u16 ChooseMenuResource();
	/** Rebuilds the in-game menu from ChooseMenuResource. */
	void BuildMenu();
	/** The console line of the current level into the information bar after a load; the pause text while paused. */
	void RefreshAfterLoad();

	// ---- Selection ----

	/** The holder of the current level's selection list (null while it is empty). */
	CLazyList** GetSelection() { return &selectionLists[CurrentSlot()]; }
	/** Adds @p object under the selection rules (a foreign object, a building or a transporter only alone, never an
	 * aircraft that is not a transporter; an own platoon member brings its platoon); 1. */
	i32 AddToSelection(CWorldObject* object, i32 show);
	/** Removes @p object (its platoon for an own platoon member) or, with null, every object; an emptied list is
	 * deleted; 1. */
	i32 ClearSelection(CWorldObject* object);
	/** Clears, then adds @p object when given; 1. */
	i32 SelectOnly(CWorldObject* object, i32 show);
	/** SelectOnly, then OnSelectionChanged (1, 0); the add's result, or 1. */
	i32 SelectOnlyAndRefresh(CWorldObject* object);
	/** A new platoon of the local player becomes the selection. */
	void SelectNewPlatoon(CWorldObject* platoon);
	/** Refreshes the Platoons tab page when it exists. */
	void RefreshPlatoonsTab();
	/** A platoon took or gave up @p object. */
	void OnPlatoonMemberChanged(CWorldObject* object);
	/** Selection from an interface list (own objects only). */
	void SelectFromList(CWorldObject* object, i32 bringToFront, i32 add, i32 remove);
	/** Selects the visible active objects in cells [ax..bx] x [ay..by] (either order) of @p level; @p modifier 0
	 * replaces, 1 adds, 2 removes; 1. */
	i32 SelectInRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, i32 modifier);
	/** As SelectInRect over the rectangle with opposite corners A and B whose sides follow camera heading
	 * @p heading (0..255 a turn); 1. */
	i32 SelectInViewRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, i32 heading, i32 modifier);
	/**
	 * The outline of SelectInViewRect in cells: A, C1, B, C2, each clamped into the level's cell rectangle
	 * (x0, y0, x1, y1; end exclusive).
	 */
	static void GetViewRectCorners(i32 ax, i32 ay, i32 bx, i32 by, i32 heading, const i32 bounds[4], i32 corners[4][2]);
	/**
	 * The rectangle of SelectInViewRect as one span of cells per grid row: @p rowMin[y] to @p rowMax[y] (both
	 * included; -1 for a row it does not cross). Both arrays hold GridSize entries.
	 */
	static void GetViewRectSpans(i32 ax, i32 ay, i32 bx, i32 by, i32 heading, const i32 bounds[4], i32* rowMin,
								 i32* rowMax);
	/** Own moving units on screen on the view's level that pass filter @p mode (0 all, 1 ground, 2 air, 3 military,
	 * 4 civil, 5 of @p object's definition and first part); 1 when any was taken. */
	i32 SelectSimilarInView(i32 mode, i32 modifier, CWorldObject* object);
	/** The only live object of the selection, or null. */
	CWorldObject* GetSoleSelected();
	/** The first live object is own and a moving unit or a platoon. */
	bool IsSelectionOwnMobile();
	/** The first live object is an own moving unit and no live object is a platoon. */
	bool IsSelectionOwnUnitsOnly();
	/** Upkeep when a selected object changed owner (called by the object). */
	void OnObjectOwnerChanged(CWorldObject* object);
	/** Every 16th tick: drops members that left the world, the grid, the local player's sight or their level. */
	void ValidateSelections();
	/** Every 16th tick: drops dead members of the selection groups; a group follows its transporter. */
	void ValidateSelectionGroups();
	/** The visible cells of the main view, clamped to the level and ordered (left, top, right, bottom). */
	void GetVisibleCellRect(i32 out[4]);
	/** GetVisibleCellRect divided by 4. */
	void GetVisibleBlockRect(i32 out[4]);
	/** Any cell of block (@p bx, @p by) is on screen. */
	bool IsBlockOnScreen(i32 bx, i32 by);
	/** Interface upkeep after a change of the selection (the single place that brings the interface up to date). */
	void OnSelectionChanged(i32 keepToggleMode, i32 keepTabs);
	/** Leaves a drag, a panel toggle or a command waiting for a target; a building placement ends only with
	 * @p alsoPlacement. */
	void LeaveInputMode(i32 alsoPlacement = 1);

	// ---- Saved members, in their saved order ----

	CLevelPlayer* localPlayer = nullptr;          ///< not counted; see GetLocalPlayer
	CLazyList* selectionLists[eLevelSlots] = {};  ///< per level slot; created on first use, owned
	i32 currentLevel = 0;                         ///< level-table slot of the level in view
	u32 bannerRefreshPending = 1;                 ///< 1 until the first tick reloaded the banners
	CSelectionGroupList selectionGroups;          ///< the numbered selection groups
	i32 lastSelectionGroup = 0;                   ///< -1 after any other change of the selection
	COrderMarkers orderMarkers;                   ///< markers and marker modes
	CClickTable clickTable;                       ///< click rows of the current selection
	i32 feedbackFrame = 0;                        ///< frame of the last click feedback
	u32 feedbackStyle = 0;                        ///< cursor style of that feedback
	u8 inputMode = 0;                             ///< 0 normal, 1 drag, 2 and 3 target, 4 placement
	u8 dragModifier = 0;                          ///< 0 none, 1 Control, 2 Alt
	u32 targetRow = 0;                            ///< click row of input modes 2..4
	u32 placementAllowed = 0;                     ///< mode 4: 0 refuses every click
	u8 markerStyle = 0;                           ///< marker style of the waiting command
	i32 pendingCommandKind = eNoCommand;          ///< command waiting for a target
	u32 commandParameters[2] = {};                ///< its parameters
	i32 chosenDefinition = -1;                    ///< definition of a placement mode
	i32 dragStartCell[2] = {-1, -1};              ///< cell under the pointer at the left press
	CMapPoint dragCornerA = {};                   ///< x, y, level x 8192
	CMapPoint dragCornerB = {};                   ///< x, y, level x 8192
	u32 dragViewAngle = 0;                        ///< camera heading when a corner was last set
	u32 rightButtonArmed = 0;                     ///< between a right press and its click
	CCommandButtonArray commandButtons;           ///< commands offered for the selection
	i32 uiRefreshCountdown = 0;                   ///< ticks to the next interface refresh
	i32 allianceDialogDelay = 0;                  ///< ticks before an alliance request may show
	i32 commandButtonRefreshCountdown = 15;       ///< ticks to the next command-button check
	u32 scriptChangeFlag = 0;                     ///< set when a unit script is chosen
	u8 panelToggleMode = 0;                       ///< 0 none, 1 or 2 a panel toggle pressed
	i32 currentTab = 0;                           ///< panel tab last chosen by a click on its tab
	i32 rememberedSelectionGroup = -1;            ///< the Selection page's group between its lifetimes; not saved
	i32 reservedWord = -1;                        ///< saved and loaded only
	CMapPoint lastEventPosition = {0, 0, 0xFFFF}; ///< event position last jumped to
	i32 eventIndex = -1;                          ///< its index among the last three; -1 none
	CUnitDesignList predefinedDesigns;            ///< the race's predefined unit designs
	CCountedString consoleLines[eLevelSlots];     ///< console line of each level slot
	CMusicController music;                       ///< the game's music
	CInterfaceMemory interfaceMemory;             ///< the interface's remembered state, saved last

	// ---- Not saved ----

	i32 refreshAfterResumeCountdown = -1;      ///< -1 idle; 0 pauses again after this tick
	i32 underAttack = 0;                       ///< set when an object of the local player is attacked (NotifyHit)
	u32 underAttackTick = 0;                   ///< the tick of the last attack noted
	CDialog* openDialog = nullptr;             ///< counted; the dialog the controller watches
	CMenuWindow* menu = nullptr;               ///< owned
	CWindow* panelPages[5] = {};               ///< counted: panel, Build, Buildings, Platoons, Selection
	i32 pageIndexes[5] = {-1, -1, -1, -1, -1}; ///< tab index of each page; -1 absent
	i32 lastMoney = 0;                         ///< last shown in the resource bar
	i32 lastPower = -1;                        ///< -1: the next refresh writes it
	i32 lastTemperature = static_cast<i32>(0x80000000); ///< never shown
	i32 lastWind[2] = {static_cast<i32>(0x80000000), static_cast<i32>(0x80000000)};
	CCountedString shownConsoleLine; ///< the console line in the information bar
	u8 lastClockHour = 255;          ///< 255 never shown
	u8 lastClockMinute = 255;
	i32 similarDefinition = -1;     ///< definition (without version) of the last similar-units selection
	i32 similarPartDefinition = -1; ///< and of its first part; -1 none
	i32 requestDialogPlayer = -1;   ///< the asking player of an open alliance request dialog; -1 none

	// ---- In-game dialogs (controller/ControllerDialogs.cpp) ----

	/** 1 for the keyboard commands that open a dialog of the controller (123, 139, 141, 142, 143). */
	static i32 IsDialogCommand(i32 id);
	/** Opens the dialog of keyboard command @p id when no dialog of the controller is open and the command's
	 * conditions hold (the selection, the allies, the loaded levels); it becomes the open dialog. */
	void OpenDialogForCommand(i32 id);
	/** Tick step: drops a closed dialog, closes a request dialog whose request went, refreshes the open dialog, or
	 * opens the request dialog of the first pending alliance request. */
	void TickDialogs();

	/** The wind text: strength and direction of the vector (@p x, @p y) (ConsoleLines.cpp). */
	static void FormatWindText(i32 strength, i32 x, i32 y, CCountedString& out);
	/** The clock text of @p hour (0..24) and @p minute. */
	static void FormatClockText(i32 hour, i32 minute, CCountedString& out);

	// Mouse input and the click table

	/** What the interface knows of the pointer at the time of a mouse operation; it keeps this up to date. */
	struct CMouseView
	{
		CWorldObject* object = nullptr; ///< the object under the pointer; the interface's reference, null for none
		i32 tunnelView = 0;             ///< 1 when the current view shows the tunnel level
		u8 heading = 0;                 ///< camera heading of the main view, 0..255 for a full turn
		u32 buttons = 0;                ///< mouse buttons held: bit 1 the right button
	};

	/** Left button pressed over a 3D view at @p position (cell x * 256, cell y * 256, level * 8192; z 0xFFFF when
	 * the pointer is not over the ground): remembers the drag start. 1. */
	virtual i32 OnLeftDown(const CPosition& position, u32 flags);
	/** The left button is held and the pointer left the pressed cell: starts or follows the selection rectangle. 1. */
	virtual i32 OnLeftDrag(const CPosition& pressPosition, const CPosition& position, u32 buttons);
	/** Left button released: ends a drag with a rectangle selection, else a click. 1. */
	virtual i32 OnLeftUp(const CPosition& position, u32 flags);
	/** Left double click: selects the own units of the clicked unit's kind in view; 0 when it was not on an own
	 * selectable moving unit. */
	virtual i32 OnLeftDoubleClick(const CPosition& position, u32 flags);
	/** Right button pressed: arms the right click. 1. */
	virtual i32 OnRightDown();
	/** Right click: cancels the waiting command or clears the selection when the press was armed. 1. */
	virtual i32 OnRightClick();
	/** The pointer moved without a drag: a placement mode follows it. 1. */
	virtual i32 OnMouseMove(const CPosition& position, u32 flags);
	/** The minimap was clicked for an order: a Move when the selection offers one; 0 when it did not. */
	virtual i32 OnMinimapOrder(const CPosition& position, u32 flags);
	/** The cursor code over ground cell (@p x, @p y). */
	virtual u32 GetCellCursor(i32 x, i32 y);
	/** The cursor code over @p object. */
	virtual u32 GetObjectCursor(CWorldObject* object);

	/** A left click (no drag) at @p position on the object under the pointer or on the ground. */
	void OnClick(const CPosition& position);
	/** A click on ground cell (@p x, @p y): the row of its situation gives the command. */
	virtual void ClickGround(i32 x, i32 y);
	/** A click on @p object: selects it or commands the selection. Takes over the caller's reference to it. */
	virtual void ClickObject(CWorldObject* object);
	/** The click-command row of ground cell (@p x, @p y): 1 within the level's border. */
	virtual i32 GetGroundClickRow(i32 x, i32 y);
	/** The click-command row of a click on @p object. */
	virtual i32 GetObjectClickRow(CWorldObject* object);
	/** Rebuilds the click table for the selection and the input mode. */
	virtual void UpdateClickTable();
	/** The same as UpdateClickTable. */
	virtual void RefreshClickTable() { UpdateClickTable(); }
	/** Right click or Escape: ends a panel toggle, a waiting command or a marker mode, else clears the selection. */
	void CancelOrDeselect();

	/** Issues the pending command with the points of a finished placement. */
	void IssuePlacedCommand();

	CMouseView mouseView; ///< the pointer as the interface sees it

	// Command buttons, orders and console lines
	// ---- Issuing commands and the network messages (controller/ControllerOrders.cpp) ----

	/** The one entry for orders of the local player: queued at once outside a network session, else sent as an order
	 * message that every machine applies with its turn. The caller keeps its reference. */
	void IssueCommand(CCommand* command);

	/** Writes the order message of @p command into the message buffer (@p out points at it); answers its length. */
	u32 SerializeCommand(const u8** out, CCommand* command);
	/** Adds a design to, or removes it from, the local player's designs (queued, or sent in a network session). */
	void AddUnitDesign(const CUnitDesign& design);
	void RemoveUnitDesign(const CUnitDesign& design);
	/** Writes the unit-design message of @p design (type byte 0) into the message buffer; answers its length. */
	u32 SerializeUnitDesign(const u8** out, const CUnitDesign& design);
	/** Reads a unit-design message into @p design; 0 for a refused message. */
	[[nodiscard]] static i32 ReadUnitDesign(const u8* message, u32 length, CUnitDesign& design);
	/** Applies one game message of player @p sender (0..15, as the network turn names him), on every machine in turn
	 * order; malformed and forged messages are dropped. */
	void ApplyNetworkMessage(const u8* message, u32 length, i32 sender);
	/** The order message step of ApplyNetworkMessage. */
	void ApplyNetworkCommand(const u8* message, u32 length, i32 sender);
	/** Runs a session command (kinds 154..160) at once, or queues any other order for @p units. */
	void ExecuteNetworkCommand(CLevelPlayer* levelPlayer, CCommand* command, CLazyList& units, i32 sender);
	/** The pause key. */
	void TogglePause();
	/** The host's changed network settings, sent to every machine. */
	void SendTicksPerTurn(u32 ticks);
	void SendKeepAliveInterval(u32 ticks);
	/** The host reports that player @p index left the session. */
	void SendPlayerLeft(i32 index);
	/**
	 * The game menu's End of a network game (main thread, under the world semaphore). The player leaves at a turn that
	 * every machine runs: his own player-left order, sent on the first call, so that the statistics of his game's end
	 * are those of that turn on every machine (KeepNetworkGameEndStatistics). Answers 1 once he may go: his departure
	 * ran, the figures of this game's end were taken already (the others left before him), or his order did not come
	 * back within a few seconds (the session fell apart; he then goes with the figures he has).
	 */
	i32 LeaveNetworkGame();
	/** Whether this machine's own player's departure from the network game ran (his game has ended). */
	[[nodiscard]] bool HasLeftNetworkGame() const;
	/** The link used: the controller's own or the installed one. */
	CControllerLink& Link();

	CControllerLink* link = nullptr;  ///< not owned; null: GetControllerLink ()
	std::vector<u32> lastSentUnits;   ///< unit ids of this machine's last order message that carried ids
	std::vector<u32> currentUnits;    ///< scratch: the selection's ids of the order being written
	std::vector<u8> messageBuffer;    ///< every outgoing message is written here; grows, never shrinks
	std::vector<u32> senderUnits[16]; ///< each sender's unit ids of his last order message that carried ids
	CLazyList resolvedUnits;          ///< the live units of the order being applied (counted), empty between
	i32 pauseCount = 0;               ///< pauses this player began in this network game
	i32 pausedByMe = 0;               ///< the current network pause is this player's
	i32 pausesOfSender[16] = {};      ///< pauses each player began, as every machine counted them
	i32 networkPauser = -1;           ///< the player whose pause holds the session; -1 none
	u16 leftPlayers = 0;              ///< the players whose player-left order ran in this network game
	i64 departureAskedMs = -1;        ///< when LeaveNetworkGame sent this player's own order (steady ms); -1 not yet

	// ---- Command buttons and panel actions (controller/CommandButtons.cpp) ----

	/** While the panel is shown, puts it back on its remembered page (`currentTab`); the page in front, or -1. */
	i32 GetCurrentTab();
	/** The commands offered for the selection. */
	CCommandList* GetCommandButtons() { return &commandButtons; }
	/** Rebuilds the buttons for the current selection. */
	void BuildCommandButtons();
	/** Every 16th tick: rebuilds the buttons when an own selected object's commands changed. */
	void RefreshCommandButtonsIfNeeded();
	/** Runs button @p button; @p index is its place in the list (value buttons). */
	void ExecuteCommandButton(const CCommandButton& button, i32 index);
	/** The panel's two toggle buttons and their ends. */
	void SetToggleMode1(i32 on);
	void SetToggleMode2(i32 on);
	/** Repeat the recorded orders: while a toggle mode is on, issues 247 (the queue runs in a cycle); mode 0. */
	void EndToggleMode();
	/** Execute the recorded orders: issues 244 (the queue runs once); mode 0. */
	void CancelToggleMode();
	/** The keyboard forms of the toggle commands 242..247. */
	void IssueToggleCommand(i32 kind);
	// The player-level commands of the dialogs and pages.
	void StartResearch(i32 research);
	void CancelResearch(i32 research);
	void ToggleResearchPause(i32 research);
	void DeleteDesign(i32 designId);
	void ReplaceDesign(i32 oldId, i32 newId);
	void OrderProduction(i32 design, i32 add);
	void ChangeUnitParts(CWorldObject* unit, i32 a, i32 b, i32 c, i32 d);
	void ChangeUnitPart(CWorldObject* unit, i32 value);
	void IssueResearchCommand(i32 value);
	void RequestAlliance(i32 player);
	void OfferNeutrality(i32 player);
	void DeclareEnemy(i32 player);
	void AnswerAlliance(i32 player, i32 answer);
	void GiveUnits(i32 player);
	void GiveMoney(i32 player, i32 amount);
	void SetUnitScript(const GUID& guid);
	void CancelConstructionOrder(i32 orderNumber);
	/** Starts placing a building of definition @p recordId for a construction order (292; 293 lays a line of the
	 * wall type 27). */
	void BeginConstructionPlacement(i32 recordId);
	/** Starts placing a building of definition @p recordId for the selected builder (command 28). */
	void BeginBuilderPlacement(i32 recordId);
	/**
	 * A building key: placing the first building of @p kind (@p variant: the tower size for kind 0) that the
	 * interface lists, on the panel's Build page for the LC side, on the builder's pages for the others.
	 */
	void StartBuildingPlacement(i32 kind, i32 variant);

	// ---- Console lines and texts of the bars (controller/ConsoleLines.cpp) ----

	/** Sets level @p level's console line to a copy of @p text (null: empty) and shows it when it is in view. */
	void SetConsoleText(CLevelMap* level, const char* text);
	/** The same, sharing @p text. */
	void SetConsoleTextString(CLevelMap* level, const CCountedString& text);
	/** The text in player @p player's colour. */
	void SetConsoleTextCol(CLevelMap* level, i32 player, const char* text);
	void SetConsoleTextColString(CLevelMap* level, i32 player, const CCountedString& text);
	/** The pause text (1) or the current level's console line (0) into the information bar. */
	void ShowPauseText(i32 show);
	/** A network game paused by @p pauser: "Paused by NAME" in the information bar (until it runs again). */
	void ShowNetworkPauseText(const CPlayer& pauser);
	/** A paused network game runs again. */
	void RefreshAfterNetworkPause(i32 flag);
	/** The next RefreshResourceBar writes both values. */
	void ResetResourceBarValues();
	/** Writes the local player's money and the power of its finished power plants into the resource bar, each when
	 *  it changed since the last write; the tick calls it, and a rebuilt view after ResetResourceBarValues. */
	void RefreshResourceBar();
	/** The notice of an alliance change between players @p a and @p b (kind 0..4) for the local player. */
	void ShowAllianceMessage(i32 a, i32 b, i32 kind);
	/** The question asked before the mission is ended. */
	void FormatEndMissionQuestion(CCountedString& out);

private:
	/** 1 when cell (@p x, @p y) lies within the current level's closed border (or there is no level). */
	i32 IsInBorder(i32 x, i32 y) const;
	/** Input mode 4: a click on cell (@p x, @p y). */
	void PlacementClick(i32 x, i32 y);
	/** Builds a command of @p kind for (@p x, @p y, @p layer) and @p target (may be null) and issues it, after the
	 * layer rule and with its feedback; nothing when the kind's layer rule refuses @p layer. */
	void IssueClickCommand(i32 kind, i32 x, i32 y, i32 layer, CWorldObject* target);
	/** The first live object of the current selection (detached ones dropped from the front), or null. */
	CWorldObject* FirstSelected();
	/** 1 when the selection may take orders: empty, or its first live object is the local player's. */
	i32 SelectionTakesOrders();
	/** Feedback style and frame of a click. */
	void ShowFeedback(u32 style);
	/** Input mode 0 and no pending command. */
	void ResetInputMode();
	/** The second live object of the current selection, or null (detached ones dropped on the way). */
	CWorldObject* NextLiveAfterFirst();
	/** The cursor code of click row @p row with the feedback style and the selection's kind. */
	u32 CursorCode(i32 row);
	/** The selection modifier by the keys held: 1 Control (add), 2 Alt (remove), else 0 (replace). */
	static u8 HeldSelectionModifier();
	/** Ends a panel toggle mode with the command that ends it; nothing when none is on. */
	void EndPanelToggle();
	/** The current level slot, kept within 0..3. */
	i32 CurrentSlot() const { return currentLevel >= 0 && currentLevel < eLevelSlots ? currentLevel : 0; }
	/** The fields of the saved record in order. */
	void RecordFields(CRecordIo& io);
	/** Writes @p text into control @p id of @p bar; nothing when the bar or the control is missing. */
	static void SetBarText(EInterfaceBar bar, i32 id, const char* text);
	/** Tick step: the interface refresh of every 16th tick. */
	void RefreshInterface();
	/** Tick step: the resource bar, the temperature, the clock and the wind of the level in view. */
	void RefreshBars();
	/** The open dialog: released when hidden; closed (result -1) and released unless it is one that survives a
	 * change of the selection or of the local player. */
	void TrimOpenDialog();
	/** Releases the open dialog. */
	void ReleaseOpenDialog();
	/** Whether @p object is a live member of @p list. */
	static bool IsLiveMember(CLazyList* list, CWorldObject* object);
	/** Own in the sense of the selection: same player bits as the local player's owner. */
	bool IsOwn(CWorldObject* object) const;
	/** Appends @p object to the current list and marks it. */
	void AppendToSelection(CWorldObject* object, i32 show);
	/** Removes entry @p index of list slot @p slot, releasing it; @p unmark clears its mark. */
	void RemoveSelectionEntry(i32 slot, i32 index, bool unmark);
	/** Takes @p object (already in range) into the selection by @p modifier; @p first when it is the first taken. */
	void TakeIntoSelection(CWorldObject* object, i32 modifier, bool first);
	// Keyboard, content exchange, markers and order display
public:
	// ---- Keyboard shortcuts, keyboard commands and selection groups (controller/KeyCommands.cpp) ----

	/** Key @p key (a DirectInput scan code) went down or up: while a network game is paused only the pause key
	 * passes (the others are swallowed, 1); else HandleKey. */
	i32 OnKeyDown(i32 key);
	i32 OnKeyUp(i32 key);
	/** Walks the shortcuts in table order; the first that matches the key (and, for a unit command, whose button
	 * the selection offers enabled) acts. 1 when one acted. */
	i32 HandleKey(i32 key, i32 pressed);
	/** Runs keyboard command @p id (122..241; others do nothing), from a key, a panel button or the menu. */
	void ExecuteKeyCommand(i32 id, i32 pressed);
	/** The designer, research, weapon and pause shortcuts while a dialog has the keyboard; @p pauseActed is set when
	 * the pause key acted. 1 when the key was one of them. */
	i32 HandleDialogShortcut(i32 key, i32& pauseActed);
	/** Stores the selection as group @p n (0..9) when its first live member is the local player's. */
	void CreateGroup(i32 n);
	/** Selects group @p n (its local player's members); the same group again centres the view on it. */
	void SelectGroup(i32 n);
	/** Centres the view on the destination point of the one selected own factory or gathering building. */
	void ShowDestinationPoint();
	/** The camera follows the first selected object that is neither a building nor a transporter, or stops. */
	void FollowSelectedUnit();
	/**
	 * Shows the newest of the local player's last three talk events; pressed again while no newer one came, the
	 * view walks back through the older ones (empty entries skipped).
	 */
	void ShowLastTalkEvent();
	/** 1 while a network session runs. */
	i32 IsNetworkGame();

	// ---- Content exchange between network players (controller/ContentExchange.cpp) ----

	/** One player's part of the content exchange. */
	struct CContentRecord
	{
		i32 present = 0;                ///< takes part: a human player when the game started, still in the session
		i32 announced = 0;              ///< his announcement was applied
		std::vector<GUID> unitScripts;  ///< the unit scripts he holds
		std::vector<GUID> heldTextures; ///< the textures of his cache, then his own banners
		GUID banner = {};               ///< his banner; zero when none
		GUID statBanner = {};           ///< his statistics banner; zero when none
	};

	// The network layer drives the exchange: StartContentExchange when its game starts, AnnounceContent at the first
	// tick, ApplyContentMessage for each message of types 3..6 in turn order, OnContentPlayerLeft for a player who
	// left; its link answers IsContentExchangeComplete with CheckContentRequest and SendPendingUnitScript with
	// SendPendingUnitScript. Received files go to the cache folder under fresh numbered names.

	/** Start of a network game: every record cleared, present for each existing human player. */
	void StartContentExchange();
	/** First tick of a network game: announces the local player's banners, unit scripts and cached textures. */
	void AnnounceContent();
	/** A content message (types 3..6) of @p sender as the network turn names him; a malformed or forged message is
	 * dropped whole: a sender outside the exchange, a second announcement, a file its sender did not announce, a GUID
	 * the file system knows already, a header value that is no unit script's or plain texture's. */
	void ApplyContentMessage(const u8* message, u32 length, i32 sender);
	/** 1 once every present player announced. */
	i32 IsContentExchangeComplete() const { return contentExchangeComplete; }
	/** The same for a request that waits for the exchange (a kind-291 order, a design change): while the exchange
	 * is incomplete the user is told that the request is dropped. */
	i32 CheckContentRequest();
	/** Sends unit script @p guid when some peer lacks it and it was not sent yet. */
	void SendPendingUnitScript(const GUID& guid);
	/** Player @p index left the session: he no longer holds the exchange up (a request of his is dropped with a
	 * notice). */
	void OnContentPlayerLeft(i32 index);
	/** Sends the data file of @p guid as a message of @p type (4 banner, 5 statistics banner, 6 unit script); nothing
	 * when the file is unknown or cannot be read whole. */
	void SendFileByGuid(const GUID& guid, u8 type);

	CContentRecord contentRecords[16];    ///< by player index
	i32 contentExchangeComplete = 0;      ///< every present player announced
	std::vector<GUID> pendingUnitScripts; ///< own unit scripts some present peer lacks, not sent yet

private:
	/** The steps of ApplyContentMessage. */
	void ApplyContentAnnouncement(const u8* message, u32 length, i32 sender);
	void ApplyBannerFile(const u8* message, u32 length, i32 sender);
	void StoreReceivedFile(const u8* message, u32 length, i32 sender);
	void CompleteContentExchange();
	/** Completes the exchange when every present player announced. */
	void CheckContentExchange();
	/** Speed keys 155..157. */
	void ChangeGameSpeed(i32 id);
	/** Key path: swallowing during a network pause, then HandleKey. */
	i32 OnKey(i32 key, i32 pressed);

public:
	// View centring and selection operations (ViewCentring.cpp). Centring switches the current view between the
	// surface and the tunnels first when the point lies on the other; without a view nothing happens.

	/** Centres the current view on cell (@p x, @p y) of level @p level (0 surface, 1 tunnels). */
	void CenterViewOnPoint(i32 x, i32 y, i32 level);
	/** Centres on @p object (a platoon: its current member). */
	void CenterViewOnObject(CWorldObject* object);
	/** The same for an object of the local level player only. */
	void CenterViewOn(CWorldObject* object);
	/** Centres on the @p index-th live selected object, or the first. */
	void CenterViewOnSelected(i32 index);
	void CenterViewOnFirstSelected();
	/** Centres on the @p index-th platoon of the local player. */
	void CenterViewOnPlatoon(i32 index);
	/** Centres on the target of the @p index-th queued order of the first selected own unit or platoon: its target
	 * object while the local player sees it, or its cell. */
	void CenterViewOnOrderTarget(i32 index);
	/** The @p index-th live selected object (a platoon: its current member) becomes the whole selection. */
	void SelectSelectedAlone(i32 index);
	/** Selects the @p index-th platoon of the local player (added to the selection with @p add); with
	 * @p bringToFront the panel shows its Platoons page. */
	void SelectPlatoon(i32 index, i32 bringToFront, i32 add);
	/** Brings page @p index of the panel to the front. */
	void SelectPanelTab(i32 index);

	// Campaign and save hooks
public:
	/**
	 * Plays video @p name (a plain name: 1-64 letters, digits or underscores) of the "Video" folder through the
	 * program's player (VideoPlayerHook: the file's presence, the profile's list of seen videos, the video player). 1
	 * when it was handed to the player, 0 for a missing or unsafe name or without a player.
	 */
	i32 PlayVideo(const char* name) { return name && VideoPlayerHook ? VideoPlayerHook(name) : 0; }
	/** An object of the local level player was hit: the music turns to battle tracks at its next check. */
	void NoteBattle() { music.NoteBattle(); }

	// Notices of the local level player, forwarded to the interface (CControllerView; ControllerNotices.cpp)
	/** One of the local player's objects was attacked: the under-attack flag is set and stamped with the tick. */
	void NotifyHit();
	void OnBuildingAdded(CWorldObject* building);
	void OnBuildingRemoved(CWorldObject* building);
	void OnUnitAdded(CWorldObject* unit);
	void OnUnitRemoved(CWorldObject* unit);
	/** Research @p number completed: the interface follows, the research's video plays when it has one, and the
	 * predefined designs that it made buildable go to the local player. */
	void OnResearchCompleted(i32 number);
	void OnDesignChanged(i32 number, i32 other, i32 change);
	void OnDesignAdded(const CUnitDesign& design);
	void OnObjectChanged(CWorldObject* object, i32 kind);
	void OnResearchChanged();
	void OnBuildingAvailabilityChanged(i32 recordId, i32 flag);
	/** The program's video player for PlayVideo (installed at start-up; null: no videos). */
	static inline i32 (*VideoPlayerHook)(const char* name) = nullptr;

	// The designer dialog
	/**
	 * Opens the designer: @p mode 0 the unit designer, 1 the building upgrade designer for @p building (an own
	 * building or null). Installed by the dialogs; the hook makes the dialog the controller's open dialog. Null:
	 * the designer commands go to the interface view.
	 */
	static inline void (*OpenDesignerHook)(CGameController& controller, i32 mode, CWorldObject* building) = nullptr;
	/** The open designer's refresh from the tick (money and the paused text). */
	static inline void (*DesignerTickHook)(CDialog* dialog) = nullptr;
	/** The open designer's notices (CDesignerNotices). */
	static inline CDesignerNotices DesignerNotices;
	/** The controller's open dialog when it is a shown designer, else null. */
	CDialog* OpenDesigner() const;
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;

/** The world's listener of selected objects that change owner (installed at start-up): passes the change to the
 * running game controller's OnObjectOwnerChanged; nothing without one. */
void PassSelectedOwnerChange(CWorldObject* object);

/** The level players' notice that one goes (game/ControllerNotices.h): the running game controller forgets it, as it
 * may hold it as its local player; nothing without one. Every game controller installs it as it is made, and so does
 * the start-up. */
void ForgetControllerLevelPlayer(CLevelPlayer* levelPlayer);

/** Whether the renderer drew cell (@p x, @p y) in the last frame: any of its four corner points was marked visible. */
bool IsCellOnScreen(i32 x, i32 y);
