/*
 * Brings the interface up and down around the shared state in Interface, InterfaceFlags and
 * InterfaceMode. SetInterfaceMode deletes the old views, picks an interface set and calls
 * InitInterface, which records the screen size, loads the set's files and opens either a front end
 * screen or, through BuildGameScreen, the windows around the game views. SetInterfaceLayout
 * repeats just that last step with new edge bits. Windows live in counted slots that
 * CloseInterfaceWindows empties, and InstallInterfaceHooks registers the callbacks through which
 * input, drawing, dialogs and saved games reach this code.
 */
#include "base/DataFile.h"
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "controller/GameController.h"
#include "engine/frame/Cursor.h"
#include "engine/frame/WorldRenderer.h"
#include "engine/texture/Texture.h"
#include "engine/view/View.h"
#include "gui/Dialog.h"
#include "gui/KeyboardState.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/WindowManager.h"
#include "interface/FrontEnd.h"
#include "interface/GameWindows.h"
#include "interface/Interface.h"
#include "interface/InterfaceView.h"
#include "interface/LiveOptions.h"
#include "interface/MessageList.h"
#include "interface/SaveInterfaceHooks.h"

#include <cstdio>
#include <cstring>

i32 InterfaceMode = eInterfaceNone;
// The low four bits are the ones SetInterfaceLayout packs: 9 is 8 (bar at the bottom) plus side 1,
// with the far end bit clear. ResetInterfaceState writes the same value and has to stay in step.
u32 InterfaceFlags = 0x80009;
i32 FullScreenDialogOpen = 0;
SInterfaceState Interface;
i32 (*MissionResultsPending)() = nullptr;

namespace
{
/** The front end's interface set, whatever the options chose for games. */
constexpr const char* FrontEndSetName = "Interface";

/** Closes and releases the window of @p slot; sliding switched off first when @p stopSliding. */
void CloseSlot(CDialog*& slot, bool stopSliding)
{
	CDialog* window = slot;
	// Emptied before the window is closed, so code that runs during Close and looks at the slot
	// finds null, not a window being torn down.
	slot = nullptr;
	if (!window)
	{
		return;
	}
	if (stopSliding)
	{
		window->SetSlideRange(0, 0, 0);
	}
	(void)window->Close(-1);
	RemoveTopLevelWindow(window);
	window->Release();
}

/** Reads line @p n of an interface set into @p out (at most 260 bytes; empty when missing). */
void ReadSetLine(CDataFile& file, char (&out)[261])
{
	out[0] = 0;
	if (file.status == 0)
	{
		file.ReadLine(out, sizeof out, '\n');
	}
	// Text files written on other systems end their lines with a carriage return too.
	const size_t length = std::strlen(out);
	// The length test keeps an empty line from reading out[-1]; a line of five characters ending
	// in a carriage return is cut at out[4].
	if (length > 0 && out[length - 1] == '\r')
	{
		out[length - 1] = 0;
	}
}

/** Loads the three files of the interface set @p set: GUI data, cursor sheet, compass. */
void LoadInterfaceSet(const char* set)
{
	char gui[261];
	char cursor[261];
	char compass[261];
	CDataFile file;
	(void)file.OpenFormatted("Interface", "%s.int", set);
	// The order of these reads is the file format: GUI data name first, then cursor, then compass.
	// A line that can't be read leaves its name empty.
	ReadSetLine(file, gui);
	ReadSetLine(file, cursor);
	ReadSetLine(file, compass);
	(void)file.Close();
	// Large enough for the longest name: 10 characters of folder, 260 of name, 4 of extension and
	// the terminator make 275.
	char path[300];
	std::snprintf(path, sizeof path, "Interface\\%s.dat", gui);
	(void)LoadGuiDataFile(path, Interface.screenWidth, Interface.screenHeight);
	std::snprintf(path, sizeof path, "Interface\\%s.tex", cursor);
	(void)SetCursorTexture(path);
	std::snprintf(path, sizeof path, "Interface\\%s.tex", compass);
	CTexture* picture = GetTexture(path);
	if (Interface.compass)
	{
		(void)ReleaseTexture(Interface.compass);
	}
	Interface.compass = picture;
}

/** Step 7 of InitInterface from the extra view windows on; @p reapplyViews keeps each extra view's own state. */
i32 BuildGameScreen(bool reapplyViews)
{
	// The panel is built against the map window, the production window against the panel.
	const u32 room = ((InterfaceFlags & eFlagMapShown) ? eFlagPanelRoom : 0u) |
					 ((InterfaceFlags & eFlagPanelShown) ? eFlagProductionRoom : 0u);
	// Both room bits are cleared and set afresh, so a panel or map window hidden since the last
	// build leaves no stale room behind.
	InterfaceFlags = (InterfaceFlags & ~static_cast<u32>(eFlagPanelRoom | eFlagProductionRoom)) | room;
	// No dialog slides out over the panel's edge of the game screen.
	SlideForbiddenEdge = static_cast<i32>(InterfaceFlags & eFlagSideMask);
	for (i32 (*build)() : {&CreateExtraViewWindows, &CreateTopBar, &CreateMapWindow, &CreatePanelWindow,
						   &CreateProductionWindow, &CreateMessageWindow})
	{
		// The first builder that fails ends the build with 0; the windows made before it stay in
		// their slots until CloseInterfaceWindows empties them.
		if (!build())
		{
			return 0;
		}
	}
	// LayoutViews reads the rectangles of the extra view windows, so they are placed first, and it
	// does nothing unless the bar, panel, production and both extra view windows exist.
	PlaceExtraViewWindows();
	LayoutViews();
	for (i32 view = 1; view < 3; ++view)
	{
		if (CInterfaceView* extra = Interface.views[view])
		{
			// BuildViews can switch an extra view on while eFlagExtraViews is clear. A layout
			// change keeps that state; a fresh screen goes by the flag alone.
			extra->SetEnabled(reapplyViews ? extra->enabled : (InterfaceFlags & eFlagExtraViews) != 0);
		}
	}
	(void)ClearFocusWindow();
	return 1;
}
} // namespace

void ReplaceSlot(CDialog*& slot, CDialog* window)
{
	// The new reference is taken before the old one is dropped, so passing the window already in
	// the slot can't destroy it. The slot owns this reference and the caller keeps its own.
	if (window)
	{
		window->AddRef();
	}
	CloseSlot(slot, false);
	slot = window;
}

const char* GameInterfaceSetName(const char* name)
{
	return !name || !name[0] || std::strcmp(name, "Interface") == 0 ? "InterfaceRIR" : name;
}

void ResetInterfaceState()
{
	DeleteInterfaceViews();
	(void)CloseInterfaceWindows(0);
	ForgetProductionTabStates(0);
	if (Interface.compass)
	{
		(void)ReleaseTexture(Interface.compass);
	}
	// Overwrites every pointer in the state, so the views, windows and compass must have been
	// released above or their references would be lost.
	Interface = SInterfaceState();
	InterfaceMode = eInterfaceNone;
	InterfaceFlags = 0x80009;
	ResetMessageListSettings();
}

CInterfaceShell::CInterfaceShell()
{
	ResetInterfaceState();
}

CInterfaceShell::~CInterfaceShell()
{
	ShutdownInterface();
}

void ShutdownInterface()
{
	RemoveControllerHookup();
	DeleteInterfaceViews();
	(void)CloseInterfaceWindows(0);
	if (Interface.compass)
	{
		(void)ReleaseTexture(Interface.compass);
		Interface.compass = nullptr;
	}
	(void)ShutdownWindowManager();
	if (FrontEndHooks.endScreens)
	{
		FrontEndHooks.endScreens();
	}
}

SMissionChoiceHooks MissionChoiceHooks;

i32 InitInterface(i32 width, i32 height, const char* set, i32 resourcesOnly)
{
	if (MissionChoiceHooks.resetButton)
	{
		MissionChoiceHooks.resetButton();
	}
	Interface.screenWidth = width;
	Interface.screenHeight = height;
	GuiScreenWidth = width;
	GuiScreenHeight = height;
	// Without an interface only the screen sizes are recorded; that counts as success and no set
	// is loaded.
	if (InterfaceMode == eInterfaceNone)
	{
		return 1;
	}
	(void)CloseInterfaceWindows(0);
	LoadInterfaceSet(set ? set : "");
	// The pointer opens on the screen's centre; later screens and loads find it where the player left it (the first
	// click after a load goes where the player aims), kept on a screen of a new size.
	if (Interface.pointerScreenWidth == 0)
	{
		// Pointer positions are held in eighths of a pixel: a width of 1024 gives 512 * 8 = 4096.
		PointerX = (width / 2) * 8;
		PointerY = (height / 2) * 8;
	}
	else if (Interface.pointerScreenWidth != width || Interface.pointerScreenHeight != height)
	{
		// Scaled in 64 bits so that the product can't overflow. Going from 800 to 1600 pixels
		// wide, a PointerX of 3200 becomes 6400, the same relative place.
		PointerX = static_cast<i32>(static_cast<i64>(PointerX) * width / Interface.pointerScreenWidth);
		PointerY = static_cast<i32>(static_cast<i64>(PointerY) * height / Interface.pointerScreenHeight);
	}
	Interface.pointerScreenWidth = width;
	Interface.pointerScreenHeight = height;
	PointerWheel = 0;
	MouseResolutionFactor = static_cast<float>(width) * 0.0125f;
	if (resourcesOnly)
	{
		return 1;
	}
	if (InterfaceMode == eInterfaceFrontEnd)
	{
		// Mission end wins over quit; with neither bit set the screen code in bits 8 to 15 is
		// passed, so it can't collide with the negative values.
		return ShowFrontEndScreen((InterfaceFlags & eFlagMissionEnd) ? -1
								  : (InterfaceFlags & eFlagQuit)     ? -2
																	 : static_cast<i32>((InterfaceFlags >> 8) & 0xFF));
	}
	(void)CloseInterfaceWindows(1);
	return BuildGameScreen(false);
}

// Bit 2 of keep spares the game screen's windows and bit 1 the front end's, so 0 closes both
// groups. Empty slots are skipped, which makes repeated calls harmless.
i32 CloseInterfaceWindows(i32 keep)
{
	if (!(keep & 2))
	{
		CloseSlot(Interface.mapWindow, true);
		CloseSlot(Interface.panelWindow, true);
		CloseSlot(Interface.productionWindow, true);
		DetachGameMenu();
		CloseSlot(Interface.topBar, false);
		CloseSlot(Interface.extraViewWindows[0], false);
		CloseSlot(Interface.extraViewWindows[1], false);
		// The lines are the message window's children: they go before it.
		DestroyMessageList();
		CloseSlot(Interface.messageWindow, false);
	}
	if (!(keep & 1))
	{
		CloseSlot(Interface.frontEndScreen, false);
		CloseSlot(Interface.frontEndDialog, false);
	}
	return 1;
}

void SetInterfaceMode(i32 mode, i32 reopen)
{
	DeleteInterfaceViews();
	const char* set = FrontEndSetName;
	if (mode >= eInterfaceFrontEnd)
	{
		CamerasActive = 0;
		SlideForbiddenEdge = -1;
		const u32 code = (InterfaceFlags >> 8) & 0xFF;
		if (code != 0 && MissionResultsPending && MissionResultsPending())
		{
			// InitInterface turns this bit into screen -1, which then takes the place of the code
			// computed below.
			InterfaceFlags |= eFlagMissionEnd;
		}
		// FrontEndReturnCode needs the mode being left, so InterfaceMode may only be overwritten
		// after this.
		InterfaceFlags = (InterfaceFlags & ~static_cast<u32>(eFlagScreenCodeMask)) |
						 (FrontEndReturnCode(code, InterfaceMode) << eFlagScreenCodeShift);
	}
	else
	{
		CamerasActive = 1;
		// The views must exist before InitInterface builds the windows, because LayoutViews then
		// gives them their rectangles.
		CreateInterfaceViews();
		set = GameInterfaceSetName(LiveOptions.interfaceStyle);
	}
	InterfaceMode = mode;
	Interface.chatRecipient = 0;
	if (reopen)
	{
		(void)InitInterface(Interface.screenWidth, Interface.screenHeight, set, 0);
	}
	else
	{
		(void)CloseInterfaceWindows(0);
	}
}

void SetInterfaceLayout(i32 barAtBottom, i32 side, i32 farEnd)
{
	// Bottom bar, side 2 and far end pack to 8 + 4 + 2 = 14; all higher bits are kept. In the
	// front end the bits are just stored, for the next game screen to use.
	InterfaceFlags =
		(InterfaceFlags & ~0xFu) | (barAtBottom ? 8u : 0u) | (farEnd ? 4u : 0u) | (static_cast<u32>(side) & 3u);
	SlideForbiddenEdge = GameMode < eModeFrontEnd ? static_cast<i32>(InterfaceFlags & 3u) : -1;
	if (GameMode >= eModeFrontEnd)
	{
		return;
	}
	(void)CloseInterfaceWindows(1);
	(void)BuildGameScreen(true);
}

i32 RebuildTopBar()
{
	DetachGameMenu();
	CloseSlot(Interface.topBar, false);
	const i32 result = CreateTopBar();
	if (GameController)
	{
		GameController->ResetResourceBarValues();
	}
	return result;
}

namespace
{
CDialog* InterfaceBarOf(EInterfaceBar bar)
{
	// Any value other than eResourceBar selects the message window. The result is null while that
	// window isn't built.
	return bar == eResourceBar ? Interface.topBar : Interface.messageWindow;
}

i32 GameViewsRun()
{
	return GameMode < eModeFrontEnd ? 1 : 0;
}

i32 GamePausedNow()
{
	return IsGamePaused();
}

u32 CursorCode()
{
	return GetInterfaceCursor();
}

i32 HandleInputEvent(u32 event, const void* data, u32 modifiers)
{
	return HandleInterfaceInput(event, data, modifiers);
}
} // namespace

void InstallInterfaceHooks(u32 (*frameCounter)())
{
	InputEventHandler = &HandleInputEvent;
	SetInterfaceDrawer(&DrawInterface);
	// The one frame counter passed in drives the cursor animation, InterfaceFrameCounter and
	// InterfaceTimerFrame alike, so these share a time base.
	CCursorSource cursor;
	cursor.currentCode = &CursorCode;
	cursor.commandCode = &GetWorldCursor;
	cursor.frameCount = frameCounter;
	SetCursorSource(cursor);
	DialogSuspendViews = &SuspendGameViews;
	DialogGameViewsRun = &GameViewsRun;
	DialogCloseTextLine = &CloseTextLine;
	MessageBoxPauseGame = &PauseGame;
	MessageBoxIsGamePaused = &GamePausedNow;
	GetInterfaceBar = &InterfaceBarOf;
	SSaveInterfaceHooks save;
	save.save = &SaveInterfaceState;
	save.load = &LoadInterfaceState;
	save.loaded = &FinishInterfaceLoad;
	SetSaveInterfaceHooks(save);
	InterfaceFrameCounter = frameCounter;
	InterfaceTimerFrame = frameCounter;
	InstallControllerHookup();
	InstallVideoPlayerHooks();
}
