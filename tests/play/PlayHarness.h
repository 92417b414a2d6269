// The program in a player's hands: the game's own entry and main loop in a window on a virtual display that the
// harness starts itself, input put on the window system's event queue (SDL's real queue) that the main loop pumps, or
// sent as X test events to the program's window, as a desktop's mouse and keyboard send them,
// the state read back through the program's query console commands, and the screen read back from the display.
//
// Each run forks: the child is the program (RunGameProgram with its command line, on the sample data set and a user
// registry that names the chosen renderer), with one more thread, the player, that runs the scenario and writes its
// findings into a pipe; the parent waits for both with a time limit and hands back what the player found.
#pragma once

#include "platform/Types.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/** The three drivers by the kind of render device that starts them. */
enum class EPlayDriver
{
	eOpenGL,
	eDirect3D,
	eGlide,
};

const char* PlayDriverName(EPlayDriver driver);

/** How the player's hands reach the program. */
enum class EPlayInput
{
	eQueue, ///< events put on SDL's queue inside the program; the pointer moves by relative counts
	eX,     ///< the window system's own input: X test events (xdotool) sent to the program's window on the display
};

/** One control of a shown window, as "Query.Windows" prints it. */
struct SShownControl
{
	i32 window = -1;
	i32 id = 0;
	i32 left = 0, top = 0, right = 0, bottom = 0;
	bool enabled = false;
	std::string text;
};

/** A shown top-level window: its place and the interface's name for it ("minimap", "panel", … or "dialog"). */
struct SShownWindow
{
	i32 index = -1; ///< the window's number, as SShownControl::window
	i32 left = 0, top = 0, right = 0, bottom = 0;
	std::string name;
};

/** A unit or building on the local player's level, as "Query.Objects" prints it. */
struct SShownObject
{
	i32 player = -1;
	std::string kind; ///< "unit", "building" or "site" (a construction site)
	std::string handle;
	i32 cellX = 0, cellY = 0;
	i32 screenX = 0, screenY = 0; ///< the middle's place on the screen, y from the top
	bool selected = false;
	i32 command = -1; ///< the kind of the command the object works on, -1 for none
	i32 hitPoints = 0;
	std::string definition; ///< the definition's name
	i32 built = 100;        ///< how far a building has risen, in percent (a construction dome below 100)
	i32 design = -1;        ///< the unit design it was made from, -1 for none
};

/** The active view's camera, as "Query.Camera" prints it: its target in cells and its heading. */
struct SShownCamera
{
	bool shown = false;
	float x = 0.0f, y = 0.0f;
	float angle = 0.0f;
};

/** What the player thread can do inside the running program. All calls wait for the frames they need. */
class CTestPlayer
{
public:
	/** Runs a console line under the world semaphore and answers what it printed. */
	std::string Query(const char* line);
	/** Waits until @p frames more frames were drawn; false when the program stopped drawing (60 s). */
	bool WaitFrames(u32 frames);
	/** Waits until @p test holds, looking once a frame, at most @p seconds. */
	bool WaitFor(const std::function<bool()>& test, double seconds = 20.0);
	/** Lets the game run on to tick @p tick and stops it there: the game thread itself stops before its next tick,
	 * whatever the machine's speed (a thread that looked at the counter now and then would stop it a number of ticks
	 * later that the load decides). A tick already passed stops the game at once. Answers whether the game stands
	 * still at @p tick exactly; @p seconds only bounds a game that does not get there. */
	bool StopAtTick(u32 tick, double seconds = 120.0);
	/** Lets the game run @p ticks ticks from the present one and stops it there, as StopAtTick. */
	bool RunTicks(u32 ticks, double seconds = 120.0);
	/** Lets the game run in steps of @p step ticks, reading the state while it stands still between them, until
	 * @p done holds or @p ticks ticks have passed: the game's course, not the machine's speed, decides what the checks
	 * see. Nothing is drawn for a person meanwhile, so the ticks run as fast as the machine allows (a tick rate far
	 * above the game's fastest); the player's rate comes back before it returns. Not for network games, whose peers
	 * share the rate. Answers whether @p done held. */
	bool RunTicksUntil(u32 ticks, u32 step, const std::function<bool()>& done);
	/** Waits while the game runs on as it does, looking once a frame, until @p test holds; false once the game ran
	 * @p ticks ticks without it (or a game that stands for @p seconds): the bound is the game's course, not the
	 * clock's. */
	bool WaitForTicks(const std::function<bool()>& test, u32 ticks, double seconds = 240.0);
	/** Waits until the active view's camera stands (the same over ten frames): the start view's flight runs by frames,
	 * also while the game stands still, so places on the screen are read once it is over. */
	bool WaitForTheViewToStand(double seconds = 60.0);
	/** Holds the terrain's view distance at @p cells for the rest of the run, from the next frame on: the frame time
	 * steers it otherwise, a quarter of a cell shorter after each slow frame, and on a busy machine it shrinks to a few
	 * cells around the view's target and fogs what a scenario looks at (40 cells, the start, lie beyond the near land).
	 * The least and the largest distance that a view allows both become @p cells, so a frame's time no longer moves it.
	 * For the scenarios that read frames. */
	void PinViewDistance(float cells = 40.0f);
	/** The game's tick counter and whether the game stands still, read between two of its ticks. */
	u32 Tick();
	bool Stopped();

	/** The game and interface modes that "Query.Screen" prints. */
	i32 GameMode();
	i32 InterfaceMode();
	/** The controls of the shown windows. */
	std::vector<SShownControl> Controls();
	/** The shown control @p id, or one with window -1. */
	SShownControl Control(i32 id);
	/** The shown items of the game menu (window -2; popups have id -1), in the order "Query.Windows" prints them. */
	std::vector<SShownControl> MenuItems();
	/** Opens the top bar's menu by a click on its first item and clicks its item @p id; false when it is not there. */
	bool ChooseMenuItem(i32 id);

	/** The shown top-level windows. */
	std::vector<SShownWindow> Windows();
	/** The local player's number (-1 without a game) and the objects on its level. */
	i32 LocalPlayer();
	std::vector<SShownObject> Objects();
	/** The object named @p handle, or one with player -1 when it is gone. */
	SShownObject Object(const std::string& handle);

	/** The active view's camera ({} with shown false without one). */
	SShownCamera Camera();

	/** Moves the pointer to pixel (@p x, @p y): on the queue by relative motion, as the mouse moves it (within a pixel;
	 * a place on the screen's edge exactly, so that it touches the edge); with X input the system pointer is moved
	 * there in the window, and the game's pointer must follow to the pixel. */
	bool MoveTo(i32 x, i32 y);
	/** The cell under the cursor that the last frame picked ({-1, -1} for none). */
	std::pair<i32, i32> CellUnderPointer();
	/** The handle of the object under the cursor that the last frame picked ("" for none). */
	std::string ObjectUnderPointer();
	/** Presses and releases button @p button (SDL's numbering: 1 left, 3 right) where the pointer is. */
	void Click(u8 button = 1);
	/** Drags with button @p button from (@p x0, @p y0) to (@p x1, @p y1): press, move, release. */
	bool Drag(i32 x0, i32 y0, i32 x1, i32 y1, u8 button = 1);
	/** With X input: presses @p button at (@p x0, @p y0), moves the system pointer to (@p x1, @p y1) in @p steps
	 * steps, a frame apart, without waiting for the game's cursor (a drag may hold it in place), and releases. */
	bool DragPast(i32 x0, i32 y0, i32 x1, i32 y1, u8 button, i32 steps);
	/** With X input: the system pointer's place in the program's window ({-1, -1} when it cannot be read). */
	std::pair<i32, i32> SystemPointer();
	/** Moves to the middle of control @p id of a shown window and clicks it; false when no such control is shown. */
	bool ClickControl(i32 id);
	/** Presses and releases the key of SDL scan code @p scancode. */
	void PressKey(i32 scancode);
	/** Presses and releases the keys of @p scancodes one after the other, as a quick typist does, and waits for
	 * frames once after the last. */
	void PressKeys(const std::vector<i32>& scancodes);
	/** Presses (@p down) or releases the key of SDL scan code @p scancode, to hold it while doing something else. */
	void HoldKey(i32 scancode, bool down);
	/** Puts the window system's news that the program's window gained (or lost) the keyboard focus on the queue. */
	void ChangeFocus(bool gained);
	/** The pointer in pixels, as "Query.Pointer" prints it. */
	std::pair<i32, i32> Pointer();
	/** What a click of the game controller does now, as "Query.Pointer" prints it (4 places a building). */
	i32 InputMode();

	/** Waits until the program's entry returned (its main loop ended), at most @p seconds. */
	bool WaitForEnd(double seconds = 30.0);
	/** The front-end screen code that "Query.Screen" prints. */
	i32 FrontEndScreen();

	/** How the input reaches the program in this run. */
	EPlayInput input = EPlayInput::eQueue;

	/** Notes a failed expectation; the scenario goes on. */
	void Fail(const std::string& what);
	std::string findings;
};

/** A scenario: what the player does, with its own checks through CTestPlayer::Fail. */
using PlayScenario = std::function<void(CTestPlayer&)>;

/** The screen of the virtual display: 24-bit pixels, row by row from the top. */
struct SScreen
{
	i32 width = 0;
	i32 height = 0;
	std::vector<u32> pixels;
	/** How many pixels of the rectangle are not black. */
	i32 LitPixels(i32 left, i32 top, i32 right, i32 bottom) const;
};

/** Channels of a screen pixel (red in bits 16-23, as the display keeps it). */
inline i32 PixelRed(u32 p)
{
	return static_cast<i32>(p >> 16 & 0xFF);
}
inline i32 PixelGreen(u32 p)
{
	return static_cast<i32>(p >> 8 & 0xFF);
}
inline i32 PixelBlue(u32 p)
{
	return static_cast<i32>(p & 0xFF);
}

/** A rectangle of the screen, clipped to it when looked at. */
struct SBox
{
	i32 left, top, right, bottom;
};

/** Pixels of @p box for which @p test holds. */
template <typename Test>
i32 CountPixels(const SScreen& screen, const SBox& box, Test test)
{
	i32 count = 0;
	for (i32 y = std::max(box.top, 0); y < std::min(box.bottom, screen.height); ++y)
	{
		for (i32 x = std::max(box.left, 0); x < std::min(box.right, screen.width); ++x)
		{
			count += test(screen.pixels[static_cast<size_t>(y * screen.width + x)]) ? 1 : 0;
		}
	}
	return count;
}

/**
 * Runs the program with @p arguments (after the program name) on @p driver, plays @p scenario, and answers the
 * findings: "" when every expectation held. The program must end by itself after the scenario (the scenario quits it,
 * or the harness asks the main loop to quit). @p screen receives the display's picture taken at the scenario's end.
 * @p input chooses how the player's pointer, buttons and keys reach the program.
 */
std::string PlayProgram(EPlayDriver driver, const std::vector<std::string>& arguments, const PlayScenario& scenario,
						SScreen* screen = nullptr, EPlayInput input = EPlayInput::eQueue);

/** Where the runs that follow write (profiles, saves): runs given the same @p name share one output folder, so that a
 * run finds what an earlier one wrote, as a restarted program does; "" (the start) gives each run a folder of its own.
 */
void SetPlayOutputFolder(const std::string& name);

/** Whether the runs that follow choose the 1024 x 768 mode in full screen (false, the start: in a window). */
void SetPlayFullScreen(bool fullScreen);

/** Reads the program's window from the virtual display now (from the player thread): its client area as the display
 * shows it; false when it cannot be read. */
bool ReadVirtualScreen(SScreen& screen);

/** Writes @p screen as "<name>.ppm" into the folder that ORVALE_PLAY_PICTURES names, for a person looking at the
 * frames; nothing without it. */
void KeepPlayPicture(const SScreen& screen, const char* name);

/** Why the harness cannot run here ("" when it can); with @p input X, also why X test events cannot be sent. */
std::string PlayHarnessProblem(EPlayInput input = EPlayInput::eQueue);

/** The local player's objects whose middle lies in the main view, away from the interface's windows by @p margin. */
std::vector<SShownObject> OwnObjectsInView(CTestPlayer& player, const char* kind, i32 margin);
/** The game menu's item @p id, or one with window -1. */
SShownControl MenuItem(CTestPlayer& player, i32 id);
/** Opens the game menu by a click on its bar and chooses command @p id by a click; false when it is not there. */
bool ChooseGameMenuItem(CTestPlayer& player, i32 id);
/** Makes a design in the designer, by its key and clicks: the first chassis with a weapon slot that takes the first
 * weapon offered, @p name (lower-case letters) typed over the proposed name, the design added and the designer closed.
 * False, with a finding, when the player does not have the design then. */
bool MakeADesign(CTestPlayer& player, const std::string& name);
