/** @file
 * `CGameController` (class id 0x104): the object that runs a game in progress.
 */
#pragma once

#include "base/ObjectArray.h"
#include "base/Serializable.h"
#include "controller/ClickTable.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/CommandList.h"
#include "world/Position.h"
#include "world/WorldObject.h"

// Command buttons, orders and console lines
#include "base/CountedString.h"
#include "base/Guid.h"
#include "controller/ControllerLink.h"
#include "game/LevelPlayer.h"
#include "world/CommandList.h"

#include <vector>

class CCommand;
class CLevelMap;
class CLevelPlayer;
class CUnitDesign;

/**
 * The object that runs a game in progress. So far its class id and registration; the rest follows with the class's own
 * code.
 */
class CGameController : public CFlaggedSerializable
{
public:
	/** Node of the class registry (class id 0x104). */
	static CClassRegistration classRegistration;

	CGameController() = default;

	/** 0x104. */
	u32 GetTypeId() const override { return 0x104; }

	/** Removes @p object from the current selection of its level and refreshes the selection panel; nothing when no
	 * game controller exists (controller/ControllerSelection.cpp). */
	static void DropFromSelection(CWorldObject* object);

	/** The local player on the level in view, or null when there is none (the terrain then draws nothing). */
	CLevelPlayer* GetLocalPlayer() const { return localPlayer; }

	CObjectArray<CWorldObject> selection; ///< the selected objects (counted)
	CLevelPlayer* localPlayer = nullptr;  ///< see GetLocalPlayer; not owned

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
	/** Main-loop frames since the last click feedback. */
	u32 GetFramesSinceFeedback() const;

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
	/** Returns to input mode 0; a building placement stays unless @p alsoPlacement. Leaves the click table as it is. */
	void LeaveInputMode(i32 alsoPlacement);

	/** The selection holder of the current level (selection rules elsewhere). */
	CLazyList** GetSelection() { return &selectionLists[currentLevel & 3]; }
	/** Adds @p object under the selection rules, with the selected mark's @p show flag. 1. */
	i32 AddToSelection(CWorldObject* object, i32 show);
	/** Removes @p object (every object for null) from the current selection. 1. */
	i32 ClearSelection(CWorldObject* object);
	/** Brings the interface up to date after a change of the selection, the click table included. */
	void OnSelectionChanged(i32 keepToggleMode, i32 keepTabs);
	/** Selects in the cell rectangle between (@p ax, @p ay) and (@p bx, @p by) on @p level. 1. */
	i32 SelectInRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, i32 modifier);
	/** Selects in the rectangle with those corners turned to camera heading @p heading. 1. */
	i32 SelectInViewRect(i32 ax, i32 ay, i32 bx, i32 by, i32 level, u32 heading, i32 modifier);
	/** Selects the own moving units in view that match @p object by @p mode; 1 when any was taken. */
	i32 SelectSimilarInView(i32 mode, i32 modifier, CWorldObject* object);
	/** Issues the pending command with the points of a finished placement. */
	void IssuePlacedCommand();

	CLazyList* selectionLists[4] = {}; ///< the selection of each level slot; null when empty
	i32 currentLevel = 0;              ///< level slot of the level in view
	i32 lastSelectionGroup = 0;        ///< -1 after any change of the selection but a group's
	COrderMarkers orderMarkers;        ///< the order markers and their marker modes
	CClickTable clickTable;            ///< the click-command row of each situation for the selection
	i32 feedbackFrame = -10000;        ///< main-loop frame of the last click feedback
	u32 feedbackStyle = 0;             ///< 32 selection, 33-35 commands
	u8 inputMode = 0;                  ///< 0 normal, 1 drag, 2 one target, 3 repeated targets, 4 marker placement
	u8 dragModifier = 0;               ///< 0 replace, 1 add (Control), 2 remove (Alt)
	u32 targetRow = 0;                 ///< the row that modes 2, 3 and 4 put into every entry
	u32 placementAllowed = 0;          ///< mode 4: 0 refuses every click
	u8 markerStyle = 0;                ///< order-marker style of the waiting command
	i32 pendingCommandKind = 2;        ///< the command waiting for a target; 2 none
	i32 dragStartX = -1;               ///< cell where the left button went down; -1 none
	i32 dragStartY = -1;
	u16 dragCornerA[3] = {}; ///< cell x, cell y, height word
	u16 dragCornerB[3] = {};
	u32 dragViewAngle = 0;       ///< camera heading when a corner was last set
	u32 rightButtonArmed = 0;    ///< 1 between a right press and its click
	u8 panelToggleMode = 0;      ///< 0 none, 1 or 2 a panel toggle button is pressed
	CCommandList commandButtons; ///< the commands offered for the selection
	CMouseView mouseView;        ///< the pointer as the interface sees it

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

public:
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
	/** The link used: the controller's own or the installed one. */
	CControllerLink& Link();

	CControllerLink* link = nullptr;        ///< not owned; null: GetControllerLink ()
	std::vector<u32> lastSentUnits;         ///< unit ids of this machine's last order message that carried ids
	std::vector<u32> currentUnits;          ///< scratch: the selection's ids of the order being written
	std::vector<u8> messageBuffer;          ///< every outgoing message is written here; grows, never shrinks
	std::vector<u32> senderUnits[16];       ///< each sender's unit ids of his last order message that carried ids
	CLazyList resolvedUnits;                ///< the live units of the order being applied (counted), empty between
	i32 pauseCount = 0;                     ///< pauses this player began in this network game
	i32 pausedByMe = 0;                     ///< the current network pause is this player's
	i32 pausesOfSender[16] = {};            ///< pauses each player began, as every machine counted them
	i32 networkPauser = -1;                 ///< the player whose pause holds the session; -1 none
	i32 refreshAfterResume = -1;            ///< -1 idle; 0: pause again after this tick
	i32 commandButtonRefreshCountdown = 15; ///< ticks to the next rebuild of the command buttons

	// ---- Command buttons and panel actions (controller/CommandButtons.cpp) ----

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
	void EndToggleMode();
	void CancelToggleMode();
	/** The keyboard forms of the toggle commands 242..247. */
	void IssueToggleCommand(i32 kind);
	/** 1 when the selection is the local player's and starts with a moving unit or a platoon. */
	i32 IsSelectionOwnMobile();
	/** 1 when the selection is made of the local player's moving units that belong to no platoon. */
	i32 IsSelectionOwnUnitsOnly();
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

	i32 commandParameters[2] = {}; ///< parameters of the command waiting for a target
	i32 scriptChangeFlag = 0;      ///< set when a unit script was chosen; cleared by the refresh
	i32 allianceDialogDelay = 0;   ///< ticks before an alliance-request dialog may open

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
	/** A paused network game runs again. */
	void RefreshAfterNetworkPause(i32 flag);
	/** The next RefreshResourceBar writes both values. */
	void ResetResourceBarValues();
	/** Writes the local player's money and power into the resource bar. */
	void RefreshResourceBar();
	/** The wind text: strength and direction of the vector (@p x, @p y). */
	static void FormatWindText(i32 strength, i32 x, i32 y, CCountedString& out);
	/** The clock text of @p hour (0..24) and @p minute. */
	static void FormatClockText(i32 hour, i32 minute, CCountedString& out);
	/** The notice of an alliance change between players @p a and @p b (kind 0..4) for the local player. */
	void ShowAllianceMessage(i32 a, i32 b, i32 kind);
	/** The question asked before the mission is ended. */
	void FormatEndMissionQuestion(CCountedString& out);

	CCountedString consoleLines[4];  ///< the console line of each level slot
	CCountedString shownConsoleLine; ///< the console line the information bar shows
	i32 lastMoney = 0;               ///< values last shown in the resource bar; -1 after a reset
	i32 lastPower = 0;
	i32 lastTemperature = static_cast<i32>(0x80000000u); ///< 0x80000000: never shown
	i32 lastWind[2] = {static_cast<i32>(0x80000000u), static_cast<i32>(0x80000000u)};
	u8 lastClockHour = 255; ///< 255: never shown
	u8 lastClockMinute = 255;
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;
