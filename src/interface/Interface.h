/** @file
 * The interface shell: the one global state of the on-screen interface around the 3D views, and the code that opens,
 * rebuilds and closes it. It knows the interface mode (a game, the map editor, the front end, nothing yet), the
 * loaded interface set, the layout bits, the shell's top-level windows (one counted reference per slot) and the three
 * game views. The GUI toolkit draws and dispatches; the shell decides what exists.
 *
 * Files: InterfaceShell.cpp (modes, sets, window slots), InterfaceViews.cpp (views, cameras, layout of the views and
 * the compass), InterfaceInput.cpp (events, per-frame step, cursor), TopBar.cpp (top bar, game menu commands, pause
 * and speed), GameWindows.cpp (side windows, sliding chain, extra view bars), MessageList.cpp (message window, lines,
 * text line and chat recipients), InterfaceState.cpp (the block in saved games), FrontEnd.cpp (front-end screens).
 *
 * Main thread, inside the frame's hold of the world semaphore; the game thread reaches the views only through the
 * controller's tick and script functions under the same semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Menu.h"
#include "gui/Window.h"
#include "platform/Types.h"
#include "world/Position.h"

#include <string>
#include <vector>

class CDialog;
class CLevelMap;
class CObjectArchive;
class CSharedObject;
class CTexture;
class CInterfaceView;

/** Values of `InterfaceMode`: 0..3 the game modes of the session, 4 the front end, 5 nothing built. */
enum : i32
{
	eInterfaceFrontEnd = 4,
	eInterfaceNone = 5,
};

/** Bits of `InterfaceFlags`. */
enum : u32
{
	eFlagSideMask = 0x3,         ///< panel side: 0 top, 1 bottom, 2 left, 3 right
	eFlagFarEnd = 0x4,           ///< the map window at the far end of the panel's edge
	eFlagBarAtBottom = 0x8,      ///< the top bar lies at the bottom of the screen
	eFlagPanelShown = 0x10,      ///< bit 4
	eFlagProductionShown = 0x20, ///< bit 5
	eFlagMapShown = 0x40,        ///< bit 6
	eFlagExtraViews = 0x80,      ///< bit 7
	eFlagScreenCodeShift = 8,    ///< bits 8-15: the current front-end screen
	eFlagScreenCodeMask = 0xFF00,
	eFlagPanelRoom = 0x10000,      ///< bit 16: the panel was built leaving room for the map window
	eFlagProductionRoom = 0x20000, ///< bit 17: the production window was built leaving room for the panel
	eFlagSwapOnRightClick = 0x40000,
	eFlagCompass = 0x80000,
	eFlagMissionEnd = 0x100000, ///< bit 20: the front end opens with the mission-end screen
	eFlagQuit = 0x200000,       ///< bit 21: the program quits instead of opening the front end
	eFlagSuspendShift = 30,     ///< bits 30-31: active view + 1 while the views are suspended
};

/** Control ids of the game screen. */
enum : i32
{
	eIdMapButton = 8448,
	eIdPanelButton = 8449,
	eIdViewButton = 8450,
	eIdNextLandButton = 8451,
	eIdLevelName = 8452,
	eIdTunnelsButton = 8453,
	eIdResearchButton = 8454,
	eIdConstructorButton = 8455,
	eIdSwapViews12 = 8456,
	eIdSwapViews10 = 8457,
	eIdSwapViews20 = 8458,
	eIdPanelTabs = 8461,
	eIdMinimap = 8463,
	eIdMoney = 8464,
	eIdEnergy = 8465,
	eIdConsoleField = 8466,
	eIdTextLineEdit = 8480,
	eIdChatLabel = 1387,
};

/** A drag record: the map position under the pointer when a button went down over a view; level -2 for none. */
struct SDragRecord
{
	CPosition position;
	i32 level = -2;
};

/** The shell's state besides the two named words (see the file comment). */
struct SInterfaceState
{
	i32 screenWidth = 0;
	i32 screenHeight = 0;
	/** The screen that the interface last placed the pointer on; 0 before it first opened. */
	i32 pointerScreenWidth = 0;
	i32 pointerScreenHeight = 0;
	/** Window slots: each holds one counted reference or null. */
	CDialog* topBar = nullptr;
	CDialog* mapWindow = nullptr;
	CDialog* panelWindow = nullptr;
	CDialog* productionWindow = nullptr;
	CDialog* extraViewWindows[2] = {};
	CDialog* messageWindow = nullptr;
	CDialog* frontEndScreen = nullptr;
	CDialog* frontEndDialog = nullptr;
	/** Main view 0, extra views 1 and 2; owned. */
	CInterfaceView* views[3] = {};
	/** The active view (the one that takes keys), -1 for none. */
	i32 activeView = -1;
	/** Answer slots of the front end's exit question and of the end-mission questions; -1 while none is pending. */
	i32 exitAnswer = -1;
	i32 endMissionAnswer = -1;
	/** The compass picture (counted) and where it is drawn. */
	CTexture* compass = nullptr;
	CRect compassRect;
	/** Left, right and middle drag records; the position last reported to the controller and the last drag update. */
	SDragRecord drags[3];
	CPosition currentPosition;
	CPosition dragPosition;
	/** The cursor code of this frame: 36 lets the world under the pointer decide. */
	u32 cursorCode = 36;
	/** Chat recipient 0..18 and its player mask. */
	i32 chatRecipient = 0;
	u32 chatMask = 0;
	/** Frames until the front end's default music starts; 0 idle. */
	i32 musicDelay = 0;
	/** The close result of a front-end screen waiting for its switch (NoPendingClose when none). */
	i32 pendingCloseResult = -0x10000;
	/** Set when the mission ends: the session returns to the front end after the frame's timers. */
	i32 pendingFrontEnd = 0;
	/** The frame of the last sliding-window timer step. */
	u32 slideTimerFrame = 0xFFFFFFFF;
	/** Speeds of the keyboard camera moves and of edge scrolling (set by the options). */
	float keyboardMoveSpeed = 1.0f;
	float edgeScrollSpeed = 1.0f;
};

/** 0 campaign, 1 custom game, 2 network game, 3 map editor, 4 front end, 5 nothing built; 5 at start. */
extern i32 InterfaceMode;
/** Layout, visibility and front-end bits (see the enum); 0x80009 at start. */
extern u32 InterfaceFlags;
extern SInterfaceState Interface;
/** 1 while a full-screen dialog is open (from its opening to its close message); the panel's pages read it, the
 * dialogs set it. */
extern i32 FullScreenDialogOpen;
/** The session's answer whether mission results wait for the mission-end screen; null answers no. */
extern i32 (*MissionResultsPending)();

/**
 * The shell's lifetime around the main loop: the constructor sets the start values, the destructor tears everything
 * down (ShutdownInterface).
 */
class CInterfaceShell
{
public:
	CInterfaceShell();
	~CInterfaceShell();
	CInterfaceShell(const CInterfaceShell&) = delete;
	CInterfaceShell& operator=(const CInterfaceShell&) = delete;
};

/** Start values of the whole state (also used by tests between cases). */
void ResetInterfaceState();
/** Deletes the views, closes every window, releases the compass and shuts the window manager down. */
void ShutdownInterface();
/** Installs the shell's hooks into the toolkit, the engine, the controller and the save-game code; @p frameCounter is
 * the main loop's frame count. */
void InstallInterfaceHooks(u32 (*frameCounter)());

// ---- Shell (InterfaceShell.cpp) ----

/**
 * Stores the screen size and, unless the mode is 5, (re)loads the set @p set and rebuilds the current mode's
 * windows. 1 on success and in mode 5; 0 when a game-screen window could not be built; in the front end what
 * ShowFrontEndScreen answers.
 */
i32 InitInterface(i32 width, i32 height, const char* set, i32 resourcesOnly);
/** Closes and releases window slots: bit 1 of @p keep keeps the game-screen windows, bit 0 the front-end ones. 1. */
i32 CloseInterfaceWindows(i32 keep);
/** The session's one entry at every change of game, level set or front end. */
void SetInterfaceMode(i32 mode, i32 reopen);
/** The options' layout: bar at bottom, panel side 0..3, map at the far end. */
void SetInterfaceLayout(i32 barAtBottom, i32 side, i32 farEnd);
/** Builds the top bar again; the controller then writes its values afresh. */
i32 RebuildTopBar();
/** The set name of the game screen: an empty name and "Interface" stand for "InterfaceRIR". */
const char* GameInterfaceSetName(const char* name);
/** Replaces a slot's window by @p window (a reference of its own added; null empties it), closing the old one. */
void ReplaceSlot(CDialog*& slot, CDialog* window);

// ---- Views (InterfaceViews.cpp) ----

/** Creates the three views for the loaded levels (the step of SetInterfaceMode for the game modes). */
void CreateInterfaceViews();
/** Deletes the three views, no active view, and empties the renderer's view records. */
void DeleteInterfaceViews();
/** 0 when the local player may not see @p level, else 1 after the view shows it. */
i32 SwitchViewToLevel(CLevelMap* level, i32 view, i32 force);
/** Puts the view's current camera on the surface (1) or into the tunnels (0), then calls ViewLevelHook; 1. */
i32 ApplyViewLevel(i32 surface, i32 view);
/** Called by ApplyViewLevel after a view's camera was put on the surface (@p surface 1) or into the tunnels; set by
 * a mode that marks cells by the level in view (the map editor), null otherwise. */
extern void (*ViewLevelHook)(i32 surface, i32 view);
/** The name of the active view's level on the top bar. */
void ShowLevelName();
/** Switches the active view to the next loaded level open to the player. */
void SelectNextLevel();
/** Exchanges the cameras of views @p a and @p b. */
void SwapViews(i32 a, i32 b);
/** Rectangles of the views from the windows around them; nothing while one of those windows is missing. */
void LayoutViews();
/** The compass square in the top-right corner of view @p view. */
void LayoutCompass(i32 view);
/** Switches all views off (1) while a full-screen dialog is open, or back on (0). */
void SuspendGameViews(i32 on);
/** The top bar's View button: shows or hides the extra views. */
i32 SetExtraViewsVisible(i32 show);
/** Makes @p view the active view (also in the renderer). */
void SetActiveView(i32 view);
/** A level loaded during a game gets a camera in every view. */
void AddLevelToViews(CLevelMap* level);
/** A level unloaded during a game leaves the views; answers view 0 or null. */
CInterfaceView* RemoveLevelFromViews(CLevelMap* level);
/** Places a view entry's camera at map position (@p x, @p y) in cells. */
void CenterViewAt(i32 view, i32 x, i32 y);
/** Puts the view's current camera on @p level, at the centre of its cell rectangle; nothing for a level not loaded. */
void CenterCameraOnLevel(i32 view, CLevelMap* level);
/** The level slot the view's current camera looks at, or -1. */
i32 GetViewLevelSlot(i32 view);
/** The view's screen rectangle (zero for a missing view). */
CRect GetViewRect(i32 view);

// ---- Input and cursor (InterfaceInput.cpp) ----

/** The controller's keys: true when it took the key (installed by the game; null takes none). */
extern i32 (*InterfaceControllerKeyDown)(u32 key, u32 modifiers);
extern i32 (*InterfaceControllerKeyUp)(u32 key);
/** Starts the front end's default music when its delay ends; null plays nothing. */
extern void (*InterfaceStartDefaultMusic)();
/** The main loop's frame counter (null: the time handed to UpdateInterfaceFrame). */
extern u32 (*InterfaceFrameCounter)();
/** Draws the compass picture turned by the active camera's heading over the compass rectangle. */
void DrawCompass();
/** Every input event of the input layer: the GUI or the world under the pointer. */
i32 HandleInterfaceInput(u32 code, const void* data, u32 value);
/** Once a frame before the cameras are animated: input, camera drags, wheel, edges, message list, timers. */
void UpdateInterfaceFrame(u32 time);
/** After the 3D views: the compass, then every GUI window. */
void DrawInterface();
/** The engine's per-frame question: which cursor; 36 lets the world decide (GetWorldCursor). */
u32 GetInterfaceCursor();
/** The controller's cursor for @p object or the cell on the active view's level, else 25. */
u32 GetWorldCursor(CSharedObject* object, i32 cellX, i32 cellY);
/** The edge-scroll factor of pointer coordinate @p x on a screen of @p size (the pointer clamped into it). */
float EdgeScrollFactor(i32& x, i32 size);
/** The view under pixel (@p x, @p y): enabled, containing it, no GUI window there; -1 for none. */
i32 ViewUnderPointer(i32 x, i32 y);

// ---- Top bar and game menu (TopBar.cpp) ----

/** Builds the top bar (a step of InitInterface); 1, 0 when the bar could not be made. */
i32 CreateTopBar();
/** The message callback of the game-screen windows and the front-end screens. */
i32 InterfaceDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** The controller's key commands (138 unit designer, 139 research); installed by the game, null runs none. */
extern i32 (*InterfaceKeyCommand)(i32 command);
/** Sets the pressed state of top-bar button @p id. */
void SetTopBarButton(i32 id, i32 pressed);
/** Writes @p name into the bar's level-name label; a name wider than the label gets a tool tip with the whole name
 * (while the option for such tips is on). */
void SetTopBarLevelName(const char* name);
/** Takes the controller's game menu off the screen with the bar it hangs on (the controller keeps it). */
void DetachGameMenu();
/** Pauses (1) or resumes (0) a single-player game; in other modes answers the game mode and does nothing. */
i32 PauseGame(i32 pause);
/** Ends the mission with @p text in a message box, or at the next timer without a text; 1. */
i32 EndMissionWithMessage(const char* text);

// ---- Side windows (GameWindows.cpp) ----

i32 CreateExtraViewWindows();
i32 CreateMapWindow();
i32 CreatePanelWindow();
i32 CreateProductionWindow();
/** The panel's size across its side. */
i32 GetPanelThickness(i32 across);
/** The free area: the screen without the top bar. */
CRect GetFreeArea();
/** A side window's rectangle, shown or hidden, with its slide axis (1 vertical) and coordinates. */
CRect GetMapWindowRect(i32 shown, i32* vertical, i32* shownAt, i32* hiddenAt);
CRect GetPanelWindowRect(i32 shown, i32 room, i32* vertical, i32* shownAt, i32* hiddenAt);
CRect GetProductionWindowRect(i32 shown, i32 room, i32* vertical, i32* shownAt, i32* hiddenAt);
void PlaceExtraViewWindows();
i32 SetMapVisible(i32 show);
i32 SetPanelVisible(i32 show);
u32 SetProductionVisible(i32 show);
/** Slide-ended chaining and the once-per-frame timer step of the side windows; 1 when it took the message. */
i32 HandleSlidingWindows(CDialog* dialog, u32 type, i32 id, u32 parameter);
/** Whether the window is on screen (its visible bit) and whether it is moving. */
bool IsWindowShown(const CDialog* window);
bool IsWindowSliding(const CDialog* window);

/** The campaign's mission choice, installed by the front end; each does nothing while null. */
struct SMissionChoiceHooks
{
	/** Once per frame, first: 1 while the mission choice screen is requested (it then owns the pointer). */
	i32 (*openScreen)() = nullptr;
	/** After the views were laid out: @p levelSlot is the main view's level slot. */
	void (*showButton)(i32 show, i32 levelSlot) = nullptr;
	/** The interface opened: the button's offers are cleared. */
	void (*resetButton)() = nullptr;
};
extern SMissionChoiceHooks MissionChoiceHooks;

// ---- Message window, text line and chat (MessageList.cpp; the list itself in MessageList.h) ----

i32 CreateMessageWindow();
/** The message window's rectangle and whether its lines grow downwards. */
CRect GetMessageWindowRect(bool* growsDown);
i32 OpenTextLine();
void CloseTextLine();
/** Sends a chat text to the players of the mask with the line this machine shows of it (the echo); the default
 * sends through the game controller's link, whose queue brings the echo back (InterfaceTakeChatLines). */
extern void (*InterfaceSendChat)(const char* text, const char* echo, u32 mask);
/** Moves the chat and lobby lines that arrived into @p lines; the default takes the game controller's link's. */
extern void (*InterfaceTakeChatLines)(std::vector<std::string>& lines);
/** Steps the chat recipient to the next (forward) or previous valid choice; builds its label and mask. */
void NextChatRecipient(CCountedString& label, i32& recipient, u32& mask, i32 forward);

// ---- Saved interface block (InterfaceState.cpp) ----

/** Writes the block; 1. */
i32 SaveInterfaceState(CObjectArchive& archive);
/** Reads the block and keeps it for FinishInterfaceLoad: 1, or 0 when the stream failed (nothing kept). */
i32 LoadInterfaceState(CObjectArchive& archive);
/** After a save game was read: @p loaded 1 builds the loaded game's screen and views (unless the mode is 5) and
 * applies the kept block to them; 0 drops the block and opens the front end. */
void FinishInterfaceLoad(i32 loaded);

// ---- Front end (FrontEnd.cpp) ----

/** Replaces the front-end windows by the screen of @p code (-1 mission end, -2 the recorded code); 1. */
i32 ShowFrontEndScreen(i32 code);
/** Where a centred dialog of @p width x @p height goes. */
CRect CentreDialogRect(i32 width, i32 height, i32 onScreen);
/** The code recorded when the front end opens again after a game: a group's main screen. */
u32 FrontEndReturnCode(u32 code, i32 previousMode);

// ---- The game controller's hookup (ControllerHookup.cpp) ----

/** Sends the game screen's keys and top-bar commands to the running controller and installs the interface as the
 * controller's view (a step of InstallInterfaceHooks). */
void InstallControllerHookup();
/** Undoes InstallControllerHookup (a step of ShutdownInterface). */
void RemoveControllerHookup();
