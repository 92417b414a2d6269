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
#include "base/Serializable.h"
#include "controller/ControllerArrays.h"
#include "controller/InterfaceMemory.h"
#include "controller/MusicController.h"
#include "controller/OrderMarkers.h"
#include "game/LevelPlayer.h"
#include "game/UnitDesignList.h"
#include "platform/Types.h"
#include "world/ClassRegistry.h"
#include "world/PointArray.h"

class CDialog;
class CLevelMap;
class CMenuWindow;
class CRecordIo;
class CWindow;
class CWorldObject;

/** The click table's saved entries and the two operations the controller needs; the mouse input code owns the full
 * class (click rows and the merge). */
class CClickTable
{
public:
	static constexpr i32 eEntries = 51;

	/** Every entry becomes @p row. */
	void SetAll(u32 row)
	{
		for (u32& entry : entries)
		{
			entry = row;
		}
	}

	u32 entries[eEntries] = {};
};

/** The interface windows whose controls the tick writes: their identity is the interface shell's. */
enum EInterfaceBar : i32
{
	eResourceBar = 0,    ///< controls 8464 (money) and 8465 (power)
	eInformationBar = 1, ///< controls 8464 (temperature or clock), 8465 (wind) and 8466 (console line)
};

/** The interface shell's answer to "which window is this bar"; null (the default) while there is no interface, and
 * then the tick writes nothing there. */
extern CDialog* (*GetInterfaceBar)(EInterfaceBar bar);

/** The game controller. See the file comment. */
class CGameController : public CFlaggedSerializable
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
	/** The callback of the panel's windows and the in-game menu. */
	virtual i32 OnPanelMessage(CWindow* window, i32 message, i32 id, u32 parameter);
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
	/** The menu resource for the loaded levels and the session: 8192 several levels (or one not in slot 0), 8194 a
	 * network game, 8195 a campaign, else 8193. */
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
	/** Leaves a drag or a command waiting for a target. */
	void LeaveInputMode();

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
	i32 currentTab = 0;                           ///< panel tab in front
	i32 reservedWord = -1;                        ///< saved and loaded only
	CMapPoint lastEventPosition = {0, 0, 0xFFFF}; ///< event position last jumped to
	i32 eventIndex = -1;                          ///< its index among the last three; -1 none
	CUnitDesignList predefinedDesigns;            ///< the race's predefined unit designs
	CCountedString consoleLines[eLevelSlots];     ///< console line of each level slot
	CMusicController music;                       ///< the game's music
	CInterfaceMemory interfaceMemory;             ///< the interface's remembered state, saved last

	// ---- Not saved ----

	i32 refreshAfterResumeCountdown = -1;      ///< -1 idle; 0 pauses again after this tick
	CDialog* openDialog = nullptr;             ///< counted; the dialog the controller watches
	CMenuWindow* menu = nullptr;               ///< owned
	CWindow* panelPages[5] = {};               ///< counted: panel, Build, Buildings, Platoons, Selection
	i32 pageIndexes[5] = {-1, -1, -1, -1, -1}; ///< tab index of each page; -1 absent
	i32 lastMoney = 0;                         ///< last shown in the resource bar
	i32 lastPower = 0;
	i32 lastTemperature = static_cast<i32>(0x80000000); ///< never shown
	i32 lastWind[2] = {static_cast<i32>(0x80000000), static_cast<i32>(0x80000000)};
	CCountedString shownConsoleLine; ///< the console line in the information bar
	u8 lastClockHour = 255;          ///< 255 never shown
	u8 lastClockMinute = 255;
	i32 similarDefinition = -1;     ///< definition (without version) of the last similar-units selection
	i32 similarPartDefinition = -1; ///< and of its first part; -1 none

	// Console settings and formatters: declared here for the tick; the console lines code defines them.
	static i32 GetShowTemperature();
	static i32 GetShowClock();
	static CCountedString FormatClockText(i32 hour, i32 minute);
	static CCountedString FormatWindText(i32 strength, i32 x, i32 y);

private:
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
};

/** The game controller of the running game, or null. */
extern CGameController* GameController;

/** Whether the renderer drew cell (@p x, @p y) in the last frame: any of its four corner points was marked visible. */
bool IsCellOnScreen(i32 x, i32 y);
