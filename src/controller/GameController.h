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

class CCommand;
class CLevelPlayer;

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
	/** The one entry for orders of the local player; the caller keeps and releases its reference to @p command. */
	void IssueCommand(CCommand* command);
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
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;
