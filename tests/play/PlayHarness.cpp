#include "PlayHarness.h"

#include "app/GameThread.h"
#include "app/MainLoop.h"
#include "app/StartUp.h"
#include "base/Console.h"
#include "base/ConsoleCommand.h"
#include "base/GameClock.h"
#include "base/GameTick.h"
#include "engine/frame/FogMode.h"
#include "engine/terrain/TerrainGrid.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "platform/Window.h"
#include "render/devices/DeviceEnumeration.h"
#include "render/devices/RenderDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <SDL.h>

#ifdef ORVALE_COVERAGE
/** The coverage runtime's writer (scripts/reach.sh builds with it), which _exit skips. */
extern "C" int __llvm_profile_write_file(void);
#endif

namespace
{
namespace fs = std::filesystem;

/** Ends a forked child at once (no destructors of the parent's state), keeping its coverage in a coverage build. */
[[noreturn]] void LeaveChild()
{
#ifdef ORVALE_COVERAGE
	__llvm_profile_write_file();
#endif
	_exit(0);
}

/** What the harness set up once for the test program: the display, the data set and its folders. */
struct SPlayWorld
{
	bool tried = false;
	std::string problem;
	std::string display;
	fs::path folder;       ///< the harness's temporary folder, removed at exit
	fs::path screenFolder; ///< where Xvfb keeps its screen (XWD)
	fs::path machineRegistry;
};
SPlayWorld World;

/** The virtual display's server, started by the harness and ended when the test program ends. */
pid_t ServerProcess = -1;

void RemoveWorldFolder()
{
	if (ServerProcess > 0)
	{
		kill(ServerProcess, SIGTERM);
		ServerProcess = -1;
	}
	if (!World.folder.empty())
	{
		std::error_code error;
		fs::remove_all(World.folder, error);
	}
}

/** Starts Xvfb on a free display number (it reports it when ready) and builds the sample data set. */
void SetUpWorld()
{
	if (World.tried)
	{
		return;
	}
	World.tried = true;
	if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
	{
		World.problem = "Xvfb is not installed (apt-get install xvfb)";
		return;
	}
	World.folder = fs::temp_directory_path() / ("orvale_play_" + std::to_string(std::random_device()()));
	fs::create_directories(World.folder);
	std::atexit(&RemoveWorldFolder);
	World.screenFolder = World.folder / "screen";
	fs::create_directories(World.screenFolder);
	const fs::path displayFile = World.folder / "display";
	// Larger than the game's window, which the window system may place anywhere (a new window is centred).
	// Each run's program is a client that comes and goes: the server lives as long as the test program.
	const fs::path pidFile = World.folder / "server";
	const std::string command = "Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp -fbdir \"" +
								World.screenFolder.string() + "\" 3>\"" + displayFile.string() +
								"\" >/dev/null 2>&1 & echo $! >\"" + pidFile.string() + "\"";
	if (std::system(command.c_str()) != 0)
	{
		World.problem = "Xvfb could not be started";
		return;
	}
	std::ifstream(pidFile) >> ServerProcess;
	// A bound for a server that does not come up, not a moment: a busy machine (load 40 on 8 cores) took over 15 s.
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (std::chrono::steady_clock::now() < end && World.display.empty())
	{
		std::ifstream in(displayFile);
		std::string number;
		if (std::getline(in, number) && !in.eof() && !number.empty())
		{
			World.display = ":" + number;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	if (World.display.empty())
	{
		World.problem = "Xvfb did not report a display within 60 seconds";
		return;
	}
	World.machineRegistry = World.folder / "machine.reg";
	const std::string build = std::string("\"") + ORVALE_DATABUILDER + "\" \"" + (World.folder / "data").string() +
							  "\" \"" + World.machineRegistry.string() + "\" >/dev/null";
	if (std::system(build.c_str()) != 0)
	{
		World.problem = "the sample data set could not be built";
	}
}

/** The environment of a program on the virtual display. */
void EnterDisplay(const fs::path& runFolder)
{
	setenv("DISPLAY", World.display.c_str(), 1);
	setenv("SDL_VIDEODRIVER", "x11", 1);
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	setenv("XDG_RUNTIME_DIR", runFolder.c_str(), 1);
	setenv("ORVALE_MACHINE_REGISTRY", World.machineRegistry.c_str(), 1);
	setenv("ORVALE_USER_REGISTRY", (runFolder / "user.reg").c_str(), 1);
}

/** Everything a child writes to the pipe, read until the pipe closes or the time runs out. */
std::string ReadChild(int fd, pid_t child, double seconds, bool* ended)
{
	std::string out;
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<i64>(seconds * 1000));
	*ended = false;
	while (std::chrono::steady_clock::now() < end)
	{
		pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, 200) > 0)
		{
			char buffer[4096];
			const ssize_t n = read(fd, buffer, sizeof buffer);
			if (n > 0)
			{
				out.append(buffer, static_cast<size_t>(n));
				continue;
			}
			*ended = true;
			break;
		}
	}
	close(fd);
	int status = 0;
	if (!*ended)
	{
		kill(child, SIGKILL);
	}
	(void)waitpid(child, &status, 0);
	return out;
}

i32 DeviceKind(EPlayDriver driver)
{
	switch (driver)
	{
	case EPlayDriver::eOpenGL:
		return eDeviceOpenGL;
	case EPlayDriver::eDirect3D:
		return eDeviceDirect3D;
	case EPlayDriver::eGlide:
		return eDeviceGlide;
	}
	return eDeviceNone;
}

/**
 * The name and colour depth of a device of @p driver's kind with a 1024 x 768 mode, found as the program finds them
 * (in a child process, on the virtual display): "name\nbits\n", or "" when there is none.
 */
std::string FindDevice(EPlayDriver driver)
{
	int fds[2];
	if (pipe(fds) != 0)
	{
		return "";
	}
	const fs::path runFolder = World.folder / "enumeration";
	fs::create_directories(runFolder);
	const pid_t child = fork();
	if (child == 0)
	{
		close(fds[0]);
		EnterDisplay(runFolder);
		std::string answer;
		WindowHandle window = CreateMainWindow("Devices", 640, 480);
		if (window)
		{
			EnumerateRenderDevices(window);
			// The deepest colour of the first device of the kind, as a player picks on a true-colour desktop.
			i32 bits = 0;
			for (i32 i = 0; i < RenderDevices.count && bits == 0; ++i)
			{
				const CRenderDevice* device = RenderDevices[i];
				for (const CDisplayModeInfo* mode = device ? device->Modes : nullptr; mode; mode = mode->Next)
				{
					if (device->Kind == DeviceKind(driver) && mode->Width == 1024 && mode->Height == 768 &&
						mode->BitsPerPixel > bits)
					{
						bits = mode->BitsPerPixel;
						answer = std::string(device->Name.Text()) + "\n" + std::to_string(bits) + "\n";
					}
				}
			}
		}
		(void)!write(fds[1], answer.data(), answer.size());
		close(fds[1]);
		LeaveChild();
	}
	close(fds[1]);
	bool ended = false;
	return ReadChild(fds[0], child, 60.0, &ended);
}

/** The program's screen, as the harness's user registry sets it. */
constexpr i32 ScreenWidth = 1024;
constexpr i32 ScreenHeight = 768;

/** The name of the output folder the next runs share; "" for a folder of each run's own. */
std::string SharedOutputName;
/** Whether the next runs choose full screen instead of a window. */
bool FullScreenRuns = false;

/** The pipe of the running player, in the child. */
int PlayerPipe = -1;
/** Set in the child when the program's entry returned. */
std::atomic<bool> ProgramEnded{false};
std::mutex QueryLock;
std::string Captured;

int Capture(const char* text)
{
	Captured += text;
	return 1;
}

std::vector<std::string> Words(const std::string& line)
{
	std::istringstream in(line);
	std::vector<std::string> words;
	std::string word;
	while (in >> word)
	{
		words.push_back(word);
	}
	return words;
}

void PushEvent(SDL_Event event)
{
	(void)SDL_PushEvent(&event);
}

/** Where the program's window lies on the virtual display: false while it has none. */
bool ProgramWindowPlace(i32& x, i32& y)
{
	for (Uint32 id = 1; id < 64; ++id)
	{
		if (SDL_Window* window = SDL_GetWindowFromID(id))
		{
			SDL_GetWindowPosition(window, &x, &y);
			return true;
		}
	}
	return false;
}

/** Runs xdotool with @p arguments on the virtual display (the child's DISPLAY); false when it failed. */
bool SendX(const std::string& arguments)
{
	const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
	return std::system(command.c_str()) == 0;
}

/** The X key name of SDL scan code @p scancode ("" for a key the harness does not name). */
std::string XKeyName(i32 scancode)
{
	if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
	{
		return std::string(1, static_cast<char>('a' + (scancode - SDL_SCANCODE_A)));
	}
	if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
	{
		return std::string(1, "1234567890"[scancode - SDL_SCANCODE_1]);
	}
	if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
	{
		return "F" + std::to_string(scancode - SDL_SCANCODE_F1 + 1);
	}
	static const std::pair<i32, const char*> Names[] = {
		{SDL_SCANCODE_RETURN, "Return"},
		{SDL_SCANCODE_ESCAPE, "Escape"},
		{SDL_SCANCODE_BACKSPACE, "BackSpace"},
		{SDL_SCANCODE_TAB, "Tab"},
		{SDL_SCANCODE_SPACE, "space"},
		{SDL_SCANCODE_LEFT, "Left"},
		{SDL_SCANCODE_RIGHT, "Right"},
		{SDL_SCANCODE_UP, "Up"},
		{SDL_SCANCODE_DOWN, "Down"},
		{SDL_SCANCODE_LSHIFT, "Shift_L"},
		{SDL_SCANCODE_LCTRL, "Control_L"},
		{SDL_SCANCODE_LALT, "Alt_L"},
		{SDL_SCANCODE_DELETE, "Delete"},
		{SDL_SCANCODE_HOME, "Home"},
		{SDL_SCANCODE_END, "End"},
		{SDL_SCANCODE_PAGEUP, "Prior"},
		{SDL_SCANCODE_PAGEDOWN, "Next"},
		{SDL_SCANCODE_PAUSE, "Pause"},
		{SDL_SCANCODE_MINUS, "minus"},
		{SDL_SCANCODE_EQUALS, "equal"},
		{SDL_SCANCODE_PRINTSCREEN, "Print"},
		{SDL_SCANCODE_KP_PLUS, "KP_Add"},
		{SDL_SCANCODE_KP_MINUS, "KP_Subtract"},
		{SDL_SCANCODE_NUMLOCKCLEAR, "Num_Lock"},
	};
	for (const auto& [code, name] : Names)
	{
		if (code == scancode)
		{
			return name;
		}
	}
	return "";
}
} // namespace

const char* PlayDriverName(EPlayDriver driver)
{
	switch (driver)
	{
	case EPlayDriver::eOpenGL:
		return "OpenGL";
	case EPlayDriver::eDirect3D:
		return "Direct3D";
	case EPlayDriver::eGlide:
		return "Glide";
	}
	return "";
}

void SetPlayOutputFolder(const std::string& name)
{
	SharedOutputName = name;
}

void SetPlayFullScreen(bool fullScreen)
{
	FullScreenRuns = fullScreen;
}

std::string PlayHarnessProblem(EPlayInput input)
{
	SetUpWorld();
	if (World.problem.empty() && input == EPlayInput::eX && std::system("command -v xdotool >/dev/null 2>&1") != 0)
	{
		return "xdotool is not installed (scripts/deps.sh installs it)";
	}
	return World.problem;
}

// ---- CTestPlayer ----

std::string CTestPlayer::Query(const char* line)
{
	std::lock_guard<std::mutex> lock(QueryLock);
	WorldSemaphore.acquire();
	Captured.clear();
	std::string out;
	CConsole* console = ProgramEnded ? nullptr : GetConsole();
	if (console)
	{
		(void)console->SetOutput(&Capture, line);
		// Back to the interface's message list, where the program prints its console's answers.
		(void)console->SetOutput(&AddInterfaceMessage, nullptr);
		out = Captured;
	}
	WorldSemaphore.release();
	return out;
}

bool CTestPlayer::WaitFrames(u32 frames)
{
	const u32 start = GetFrameCount();
	// A bound for a program that stopped drawing, not a moment: a loaded machine draws a frame in seconds.
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (GetFrameCount() - start < frames)
	{
		if (std::chrono::steady_clock::now() > end)
		{
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

bool CTestPlayer::WaitFor(const std::function<bool()>& test, double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<i64>(seconds * 1000));
	while (std::chrono::steady_clock::now() < end)
	{
		if (test())
		{
			return true;
		}
		if (!WaitFrames(1))
		{
			return false;
		}
	}
	return false;
}

namespace
{
/** The console line the game thread runs at the start of the tick where a scenario stops the game. */
constexpr const char* StopLine = "Play.StopGame";

i32 StopGameThread()
{
	(void)PauseGameThread(1);
	return 1;
}
} // namespace

bool CTestPlayer::StopAtTick(u32 tick, double seconds)
{
	WorldSemaphore.acquire();
	CConsole* console = ProgramEnded ? nullptr : GetConsole();
	if (console && tick > GameTickCounter)
	{
		// A scheduled line runs on the game thread at the start of a tick, before the tick itself: due at the
		// console's tick that begins the game's tick number @p tick, it stops the thread after that tick's run.
		CConsoleCommand entry;
		(void)console->RegisterConsoleCommand(entry.InitIntCommand("%s", &StopGameThread, StopLine));
		(void)console->ScheduleConsoleLine(console->GetCurrentTick() + (tick - GameTickCounter), 0, 1,
										   CConsole::eScheduleAbsolute, StopLine);
		(void)PauseGameThread(0);
	}
	else
	{
		(void)PauseGameThread(1);
	}
	WorldSemaphore.release();
	if (!console)
	{
		return false;
	}
	if (!WaitFor([&] { return Stopped() && Tick() >= tick; }, seconds))
	{
		Fail("the game did not stop at tick " + std::to_string(tick) + ": " + Query("Query.State"));
		return false;
	}
	if (Tick() != tick)
	{
		Fail("the game stopped at tick " + std::to_string(Tick()) + ", not at " + std::to_string(tick));
		return false;
	}
	return true;
}

bool CTestPlayer::RunTicks(u32 ticks, double seconds)
{
	return StopAtTick(Tick() + ticks, seconds);
}

bool CTestPlayer::RunTicksUntil(u32 ticks, u32 step, const std::function<bool()>& done)
{
	// Few frames, each followed by a second of ticks run back to back: under the sanitizers on a busy machine a frame
	// at the game's own pace left room for about one tick (six to ten a second). The rate is the clock's, not the
	// game's: the game's course is the same at any rate. Under the frame lock frames and ticks alternate; it stays.
	constexpr u32 UnthrottledTickRate = 1000;
	constexpr u32 FramesPerSecond = 4;
	const u32 rate = GetTickRate();
	const u64 framePeriod = GetFramePeriod();
	const u64 catchUpBound = GetCatchUpBound();
	SetTickRate(UnthrottledTickRate);
	if (catchUpBound != 0)
	{
		SetFramePacing(FramesPerSecond, 1);
	}
	bool held = done();
	for (u32 run = 0; !held && run < ticks && RunTicks(std::min(step, ticks - run)); run += step)
	{
		held = done();
	}
	SetTickRate(rate);
	if (catchUpBound != 0)
	{
		constexpr u64 second = 1000 * NanosecondsPerMs;
		SetFramePacing(static_cast<u32>(second / framePeriod), static_cast<u32>(second / catchUpBound));
	}
	return held;
}

bool CTestPlayer::WaitForTicks(const std::function<bool()>& test, u32 ticks, double seconds)
{
	const u32 start = Tick();
	bool held = false;
	const auto heldOrPast = [&]
	{
		held = test();
		return held || Tick() - start > ticks;
	};
	// A bound in seconds still ends the wait, for a game that stands: it counts from the last tick the game ran.
	u32 seen = start;
	auto standing = std::chrono::steady_clock::now();
	while (!WaitFor(heldOrPast, 1.0))
	{
		if (Tick() != seen)
		{
			seen = Tick();
			standing = std::chrono::steady_clock::now();
		}
		else if (std::chrono::steady_clock::now() - standing >
				 std::chrono::milliseconds(static_cast<i64>(seconds * 1000)))
		{
			return false;
		}
	}
	return held;
}

bool CTestPlayer::WaitForTheViewToStand(double seconds)
{
	std::string camera;
	const bool stood = WaitFor(
		[&]
		{
			const std::string before = camera;
			(void)WaitFrames(10);
			camera = Query("Query.Camera");
			return camera == before;
		},
		seconds);
	if (!stood)
	{
		Fail("the view did not come to stand: " + camera);
	}
	return stood;
}

void CTestPlayer::PinViewDistance(float cells)
{
	// The view takes the distance up to its least, TerrainDetail^3 / 65536 + 5, and down to its largest at the start
	// of each frame; both from the one expression, so that the two bounds are the same float.
	WorldSemaphore.acquire();
	TerrainDetail = std::cbrt((cells - 5.0f) * 65536.0f);
	MaxTerrainViewDistance = TerrainDetail * TerrainDetail * TerrainDetail / 65536.0f + 5.0f;
	TerrainViewDistance = MaxTerrainViewDistance;
	WorldSemaphore.release();
}

u32 CTestPlayer::Tick()
{
	WorldSemaphore.acquire();
	const u32 tick = GameTickCounter;
	WorldSemaphore.release();
	return tick;
}

bool CTestPlayer::Stopped()
{
	return IsGamePaused() != 0;
}

i32 CTestPlayer::GameMode()
{
	const std::vector<std::string> w = Words(Query("Query.Screen"));
	return w.size() >= 3 ? std::atoi(w[2].c_str()) : -1;
}

i32 CTestPlayer::InterfaceMode()
{
	const std::vector<std::string> w = Words(Query("Query.Screen"));
	return w.size() >= 5 ? std::atoi(w[4].c_str()) : -1;
}

std::vector<SShownControl> CTestPlayer::Controls()
{
	std::vector<SShownControl> controls;
	std::istringstream in(Query("Query.Windows"));
	std::string line;
	i32 window = -1;
	while (std::getline(in, line))
	{
		const std::vector<std::string> w = Words(line);
		if (w.size() >= 2 && w[0] == "window")
		{
			window = std::atoi(w[1].c_str());
		}
		else if (w.size() >= 7 && (w[0] == "control" || w[0] == "pagecontrol"))
		{
			SShownControl c;
			c.window = window;
			c.id = std::atoi(w[1].c_str());
			c.left = std::atoi(w[2].c_str());
			c.top = std::atoi(w[3].c_str());
			c.right = std::atoi(w[4].c_str());
			c.bottom = std::atoi(w[5].c_str());
			c.enabled = w[6] == "1";
			const size_t at = line.find(' ', line.find(w[6], line.find(w[5]) + w[5].size()));
			c.text = at == std::string::npos ? "" : line.substr(at + 1);
			controls.push_back(c);
		}
	}
	return controls;
}

std::vector<SShownControl> CTestPlayer::MenuItems()
{
	std::vector<SShownControl> items;
	std::istringstream in(Query("Query.Windows"));
	std::string line;
	while (std::getline(in, line))
	{
		const std::vector<std::string> w = Words(line);
		if (w.size() >= 6 && w[0] == "menu")
		{
			SShownControl c;
			c.window = -2;
			c.id = std::atoi(w[1].c_str());
			c.left = std::atoi(w[2].c_str());
			c.top = std::atoi(w[3].c_str());
			c.right = std::atoi(w[4].c_str());
			c.bottom = std::atoi(w[5].c_str());
			c.enabled = true;
			const size_t at = line.find(' ', line.find(w[5], line.find(w[4]) + w[4].size()));
			c.text = at == std::string::npos ? "" : line.substr(at + 1);
			items.push_back(c);
		}
	}
	return items;
}

SShownControl CTestPlayer::Control(i32 id)
{
	for (const SShownControl& c : Controls())
	{
		if (c.id == id)
		{
			return c;
		}
	}
	return SShownControl();
}

std::vector<SShownWindow> CTestPlayer::Windows()
{
	std::vector<SShownWindow> windows;
	std::istringstream in(Query("Query.Windows"));
	std::string line;
	while (std::getline(in, line))
	{
		const std::vector<std::string> w = Words(line);
		if (w.size() >= 7 && w[0] == "window")
		{
			SShownWindow shown;
			shown.index = std::atoi(w[1].c_str());
			shown.left = std::atoi(w[2].c_str());
			shown.top = std::atoi(w[3].c_str());
			shown.right = std::atoi(w[4].c_str());
			shown.bottom = std::atoi(w[5].c_str());
			shown.name = w[6];
			windows.push_back(shown);
		}
	}
	return windows;
}

i32 CTestPlayer::LocalPlayer()
{
	const std::vector<std::string> w = Words(Query("Query.Objects"));
	return w.size() >= 2 && w[0] == "local" && w[1] != "none" ? std::atoi(w[1].c_str()) : -1;
}

std::vector<SShownObject> CTestPlayer::Objects()
{
	std::vector<SShownObject> objects;
	std::istringstream in(Query("Query.Objects"));
	std::string line;
	while (std::getline(in, line))
	{
		const std::vector<std::string> w = Words(line);
		if (w.size() >= 11 && w[0] == "object")
		{
			SShownObject o;
			o.player = std::atoi(w[1].c_str());
			o.kind = w[2];
			o.handle = w[3];
			o.cellX = std::atoi(w[4].c_str());
			o.cellY = std::atoi(w[5].c_str());
			o.screenX = std::atoi(w[7].c_str());
			o.screenY = std::atoi(w[8].c_str());
			o.selected = w[10] == "1";
			o.command = w.size() >= 13 ? std::atoi(w[12].c_str()) : -1;
			o.hitPoints = w.size() >= 15 ? std::atoi(w[14].c_str()) : 0;
			o.definition = w.size() >= 17 ? w[16] : "";
			o.built = w.size() >= 19 ? std::atoi(w[18].c_str()) : 100;
			o.design = w.size() >= 21 ? std::atoi(w[20].c_str()) : -1;
			objects.push_back(o);
		}
	}
	return objects;
}

SShownObject CTestPlayer::Object(const std::string& handle)
{
	for (const SShownObject& o : Objects())
	{
		if (o.handle == handle)
		{
			return o;
		}
	}
	return SShownObject();
}

SShownCamera CTestPlayer::Camera()
{
	const std::vector<std::string> w = Words(Query("Query.Camera"));
	SShownCamera camera;
	if (w.size() >= 10 && w[0] == "camera" && w[1] != "-1")
	{
		camera.shown = true;
		camera.x = std::strtof(w[3].c_str(), nullptr);
		camera.y = std::strtof(w[5].c_str(), nullptr);
		camera.angle = std::strtof(w[9].c_str(), nullptr);
	}
	return camera;
}

bool CTestPlayer::Drag(i32 x0, i32 y0, i32 x1, i32 y1, u8 button)
{
	if (!MoveTo(x0, y0))
	{
		return false;
	}
	if (input == EPlayInput::eX)
	{
		(void)SendX("mousedown " + std::to_string(button));
		(void)WaitFrames(2);
		const bool moved = MoveTo(x1, y1);
		(void)WaitFrames(2);
		(void)SendX("mouseup " + std::to_string(button));
		(void)WaitFrames(3);
		return moved;
	}
	SDL_Event event = {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = button;
	event.button.state = SDL_PRESSED;
	PushEvent(event);
	(void)WaitFrames(2);
	const bool moved = MoveTo(x1, y1);
	(void)WaitFrames(2);
	event.type = SDL_MOUSEBUTTONUP;
	event.button.state = SDL_RELEASED;
	PushEvent(event);
	(void)WaitFrames(3);
	return moved;
}

bool CTestPlayer::DragPast(i32 x0, i32 y0, i32 x1, i32 y1, u8 button, i32 steps)
{
	i32 left = 0;
	i32 top = 0;
	if (input != EPlayInput::eX || !MoveTo(x0, y0) || !ProgramWindowPlace(left, top))
	{
		Fail("no drag with the system pointer");
		return false;
	}
	bool sent = SendX("mousedown " + std::to_string(button));
	(void)WaitFrames(2);
	for (i32 step = 1; step <= steps; ++step)
	{
		const i32 x = x0 + (x1 - x0) * step / steps;
		const i32 y = y0 + (y1 - y0) * step / steps;
		sent = SendX("mousemove " + std::to_string(left + x) + " " + std::to_string(top + y)) && sent;
		(void)WaitFrames(1);
	}
	sent = SendX("mouseup " + std::to_string(button)) && sent;
	(void)WaitFrames(3);
	if (!sent)
	{
		Fail("xdotool did not take the drag");
	}
	return sent;
}

std::pair<i32, i32> CTestPlayer::SystemPointer()
{
	i32 left = 0;
	i32 top = 0;
	FILE* pipe = ProgramWindowPlace(left, top) ? popen("xdotool getmouselocation --shell 2>/dev/null", "r") : nullptr;
	if (!pipe)
	{
		return {-1, -1};
	}
	i32 x = -1;
	i32 y = -1;
	char line[128];
	while (std::fgets(line, sizeof line, pipe))
	{
		(void)std::sscanf(line, "X=%d", &x);
		(void)std::sscanf(line, "Y=%d", &y);
	}
	(void)pclose(pipe);
	return x < 0 || y < 0 ? std::pair{-1, -1} : std::pair{x - left, y - top};
}

bool CTestPlayer::MoveTo(i32 x, i32 y)
{
	if (input == EPlayInput::eX)
	{
		// The window's pointer is the desktop's: the game's cursor stands on the pixel where it is moved.
		const i32 tx = std::clamp(x, 0, ScreenWidth - 1);
		const i32 ty = std::clamp(y, 0, ScreenHeight - 1);
		i32 left = 0;
		i32 top = 0;
		if (!ProgramWindowPlace(left, top) ||
			!SendX("mousemove " + std::to_string(left + tx) + " " + std::to_string(top + ty)))
		{
			Fail("the X pointer could not be moved");
			return false;
		}
		if (!WaitFor([&] { return Pointer() == std::pair{tx, ty}; }, 5.0))
		{
			Fail("the cursor did not follow the X pointer to " + std::to_string(tx) + "," + std::to_string(ty) + ": " +
				 Query("Query.Pointer"));
			return false;
		}
		return true;
	}
	// The pointer moves by relative counts scaled by the mouse speed and the resolution factor; a count moves it
	// by more than a pixel, so it ends on the nearest place it can reach, then a second step mends what is left.
	for (i32 attempt = 0; attempt < 3; ++attempt)
	{
		const std::vector<std::string> w = Words(Query("Query.Pointer"));
		if (w.size() < 7)
		{
			Fail("no pointer query");
			return false;
		}
		const i32 px = std::atoi(w[1].c_str());
		const i32 py = std::atoi(w[2].c_str());
		const double scale = std::atof(w[4].c_str()) * std::atof(w[6].c_str());
		// On the screen's edge the pointer must touch it (that scrolls the view): the motion aims past it, where the
		// program stops the pointer.
		const bool edgeX = x <= 0 || x >= ScreenWidth - 1;
		const bool edgeY = y <= 0 || y >= ScreenHeight - 1;
		const bool nearX = edgeX ? px / 8 == std::clamp(x, 0, ScreenWidth - 1) : px / 8 - x >= -1 && px / 8 - x <= 1;
		const bool nearY = edgeY ? py / 8 == std::clamp(y, 0, ScreenHeight - 1) : py / 8 - y >= -1 && py / 8 - y <= 1;
		if (nearX && nearY)
		{
			return true;
		}
		const i32 aimX = edgeX ? (x <= 0 ? -64 : ScreenWidth * 8 + 64) : x * 8 + 4;
		const i32 aimY = edgeY ? (y <= 0 ? -64 : ScreenHeight * 8 + 64) : y * 8 + 4;
		if (scale <= 0.0)
		{
			Fail("the pointer does not move");
			return false;
		}
		SDL_Event event = {};
		event.type = SDL_MOUSEMOTION;
		event.motion.xrel = static_cast<i32>(std::lround((aimX - px) / scale));
		event.motion.yrel = static_cast<i32>(std::lround((aimY - py) / scale));
		PushEvent(event);
		(void)WaitFrames(2);
	}
	const std::string at = Query("Query.Pointer");
	Fail("the pointer did not reach " + std::to_string(x) + "," + std::to_string(y) + ": " + at);
	return false;
}

std::pair<i32, i32> CTestPlayer::CellUnderPointer()
{
	const std::vector<std::string> w = Words(Query("Query.Pointer"));
	return w.size() >= 10 ? std::pair{std::atoi(w[8].c_str()), std::atoi(w[9].c_str())} : std::pair{-1, -1};
}

std::string CTestPlayer::ObjectUnderPointer()
{
	const std::vector<std::string> w = Words(Query("Query.Pointer"));
	// "pointer X Y speed S factor F cell CX CY under HANDLE"
	return w.size() >= 12 && w[11] != "(nil)" && w[11] != "0" ? w[11] : "";
}

void CTestPlayer::Click(u8 button)
{
	if (input == EPlayInput::eX)
	{
		(void)SendX("click " + std::to_string(button));
		(void)WaitFrames(3);
		return;
	}
	SDL_Event event = {};
	event.type = SDL_MOUSEBUTTONDOWN;
	event.button.button = button;
	event.button.state = SDL_PRESSED;
	PushEvent(event);
	event.type = SDL_MOUSEBUTTONUP;
	event.button.state = SDL_RELEASED;
	PushEvent(event);
	(void)WaitFrames(3);
}

bool CTestPlayer::ChooseMenuItem(i32 id)
{
	const std::vector<SShownControl> bar = MenuItems();
	if (bar.empty())
	{
		return false;
	}
	(void)MoveTo((bar.front().left + bar.front().right) / 2, (bar.front().top + bar.front().bottom) / 2);
	Click(1);
	SShownControl item;
	const auto open = [&]
	{
		for (const SShownControl& shown : MenuItems())
		{
			item = shown.id == id ? shown : item;
		}
		return item.window == -2;
	};
	if (!WaitFor(open, 5))
	{
		return false;
	}
	(void)MoveTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	Click(1);
	return true;
}

bool CTestPlayer::ClickControl(i32 id)
{
	const SShownControl c = Control(id);
	if (c.window < 0)
	{
		Fail("control " + std::to_string(id) + " is not shown");
		return false;
	}
	if (!MoveTo((c.left + c.right) / 2, (c.top + c.bottom) / 2))
	{
		return false;
	}
	Click(1);
	return true;
}

namespace
{
/** The window system's news that the key of SDL scan code @p scancode went down or up. */
SDL_Event KeyEvent(i32 scancode, bool down)
{
	SDL_Event event = {};
	event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
	event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
	event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
	return event;
}
} // namespace

void CTestPlayer::PressKey(i32 scancode)
{
	PressKeys({scancode});
}

void CTestPlayer::PressKeys(const std::vector<i32>& scancodes)
{
	if (input == EPlayInput::eX)
	{
		// One xdotool call for the row: a process started per key took most of a typed name's time on a busy machine.
		std::string keys;
		for (const i32 scancode : scancodes)
		{
			if (XKeyName(scancode).empty())
			{
				Fail("key " + std::to_string(scancode) + " has no X name");
				return;
			}
			keys += " " + XKeyName(scancode);
		}
		if (!SendX("key" + keys))
		{
			Fail("keys" + keys + " could not be sent");
		}
		(void)WaitFrames(3);
		return;
	}
	for (const i32 scancode : scancodes)
	{
		PushEvent(KeyEvent(scancode, true));
		PushEvent(KeyEvent(scancode, false));
	}
	(void)WaitFrames(3);
}

void CTestPlayer::HoldKey(i32 scancode, bool down)
{
	if (input == EPlayInput::eX)
	{
		if (XKeyName(scancode).empty() || !SendX((down ? "keydown " : "keyup ") + XKeyName(scancode)))
		{
			Fail("key " + std::to_string(scancode) + " could not be sent");
		}
		(void)WaitFrames(3);
		return;
	}
	PushEvent(KeyEvent(scancode, down));
	(void)WaitFrames(3);
}

void CTestPlayer::ChangeFocus(bool gained)
{
	SDL_Event event = {};
	event.type = SDL_WINDOWEVENT;
	event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
	PushEvent(event);
	(void)WaitFrames(3);
}

std::pair<i32, i32> CTestPlayer::Pointer()
{
	const std::vector<std::string> w = Words(Query("Query.Pointer"));
	return w.size() >= 3 ? std::pair{std::atoi(w[1].c_str()) / 8, std::atoi(w[2].c_str()) / 8} : std::pair{-1, -1};
}

i32 CTestPlayer::InputMode()
{
	const std::vector<std::string> w = Words(Query("Query.Pointer"));
	return w.size() >= 14 && w[12] == "input" ? std::atoi(w[13].c_str()) : -1;
}

bool CTestPlayer::WaitForEnd(double seconds)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<i64>(seconds * 1000));
	while (!ProgramEnded && std::chrono::steady_clock::now() < end)
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return ProgramEnded;
}

i32 CTestPlayer::FrontEndScreen()
{
	const std::vector<std::string> w = Words(Query("Query.Screen"));
	return w.size() >= 7 ? std::atoi(w[6].c_str()) : -1;
}

void CTestPlayer::Fail(const std::string& what)
{
	findings += what + "\n";
}

// ---- the screen ----

i32 SScreen::LitPixels(i32 left, i32 top, i32 right, i32 bottom) const
{
	i32 lit = 0;
	for (i32 y = std::max(top, 0); y < std::min(bottom, height); ++y)
	{
		for (i32 x = std::max(left, 0); x < std::min(right, width); ++x)
		{
			lit += (pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF) != 0 ? 1 : 0;
		}
	}
	return lit;
}

namespace
{
bool ReadWholeScreen(SScreen& screen);

u32 BigEndian(const std::string& bytes, size_t at)
{
	return static_cast<u32>(static_cast<u8>(bytes[at])) << 24 | static_cast<u32>(static_cast<u8>(bytes[at + 1])) << 16 |
		   static_cast<u32>(static_cast<u8>(bytes[at + 2])) << 8 | static_cast<u32>(static_cast<u8>(bytes[at + 3]));
}
} // namespace

void KeepPlayPicture(const SScreen& screen, const char* name)
{
	const char* folder = std::getenv("ORVALE_PLAY_PICTURES");
	if (!folder)
	{
		return;
	}
	const std::string path = std::string(folder) + "/" + name + ".ppm";
	if (FILE* file = std::fopen(path.c_str(), "wb"))
	{
		std::fprintf(file, "P6\n%d %d\n255\n", screen.width, screen.height);
		for (const u32 p : screen.pixels)
		{
			const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
										  static_cast<unsigned char>(p)};
			std::fwrite(rgb, 1, 3, file);
		}
		std::fclose(file);
	}
}

bool ReadVirtualScreen(SScreen& screen)
{
	SScreen whole;
	if (!ReadWholeScreen(whole))
	{
		return false;
	}
	// The program's window: the picture is cut to its client area.
	SDL_Window* window = nullptr;
	for (Uint32 id = 1; id < 64 && !window; ++id)
	{
		window = SDL_GetWindowFromID(id);
	}
	i32 x = 0, y = 0, w = 0, h = 0;
	if (window)
	{
		SDL_GetWindowPosition(window, &x, &y);
		SDL_GetWindowSize(window, &w, &h);
	}
	if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > whole.width || y + h > whole.height)
	{
		return false;
	}
	screen.width = w;
	screen.height = h;
	screen.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
	for (i32 row = 0; row < h; ++row)
	{
		std::memcpy(&screen.pixels[static_cast<size_t>(row) * w],
					&whole.pixels[static_cast<size_t>(y + row) * whole.width + x], static_cast<size_t>(w) * 4);
	}
	return true;
}

namespace
{
bool ReadWholeScreen(SScreen& screen)
{
	// Xvfb keeps its screen as an XWD file: a header of big-endian words, a colour map, then the pixels.
	std::ifstream in(World.screenFolder / "Xvfb_screen0", std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (bytes.size() < 100)
	{
		return false;
	}
	const u32 headerSize = BigEndian(bytes, 0);
	const u32 width = BigEndian(bytes, 16);
	const u32 height = BigEndian(bytes, 20);
	const u32 bitsPerPixel = BigEndian(bytes, 44);
	const u32 bytesPerLine = BigEndian(bytes, 48);
	const u32 colours = BigEndian(bytes, 76);
	const size_t start = headerSize + static_cast<size_t>(colours) * 12;
	if (bitsPerPixel != 32 || width == 0 || height == 0 ||
		bytes.size() < start + static_cast<size_t>(bytesPerLine) * height)
	{
		return false;
	}
	screen.width = static_cast<i32>(width);
	screen.height = static_cast<i32>(height);
	screen.pixels.resize(static_cast<size_t>(width) * height);
	for (u32 y = 0; y < height; ++y)
	{
		std::memcpy(&screen.pixels[static_cast<size_t>(y) * width],
					bytes.data() + start + static_cast<size_t>(y) * bytesPerLine, static_cast<size_t>(width) * 4);
	}
	return true;
}
} // namespace

// ---- the run ----

std::string PlayProgram(EPlayDriver driver, const std::vector<std::string>& arguments, const PlayScenario& scenario,
						SScreen* screen, EPlayInput input)
{
	const std::string problem = PlayHarnessProblem(input);
	if (!problem.empty())
	{
		return problem;
	}
	const std::string device = FindDevice(driver);
	if (device.empty())
	{
		return std::string("no ") + PlayDriverName(driver) + " device with a 1024 x 768 mode";
	}
	const size_t newline = device.find('\n');
	const std::string name = device.substr(0, newline);
	const i32 bits = std::atoi(device.substr(newline + 1).c_str());
	static i32 runs = 0;
	const fs::path runFolder = World.folder / ("run" + std::to_string(++runs));
	fs::create_directories(runFolder);
	{
		char dword[32];
		std::ofstream user(runFolder / "user.reg");
		user << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\Graphics\\Default]\n";
		user << "\"Renderer\"=\"" << name << "\"\n";
		for (const auto& [key, value] : {std::pair{"Width", ScreenWidth},
										 {"Height", ScreenHeight},
										 {"BitDepth", bits},
										 {"FullScreen", FullScreenRuns ? 1 : 0}})
		{
			std::snprintf(dword, sizeof dword, "dword:%08x", value);
			user << "\"" << key << "\"=" << dword << "\n";
		}
		user << "\n[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\Intro]\n\"ShowOnStart\"=dword:00000000\n";
		// The program's output folder, outside the data folder as an installed game has it.
		const fs::path output =
			SharedOutputName.empty() ? runFolder / "output" : World.folder / ("output_" + SharedOutputName);
		fs::create_directories(output);
		user << "\n[HKEY_CURRENT_USER\\Software\\Tessavane\\Orvale\\BaseGame\\FileSystem]\n\"OutputDir\"=\""
			 << output.string() << "/\"\n";
	}
	int fds[2];
	if (pipe(fds) != 0)
	{
		return "no pipe";
	}
	const pid_t child = fork();
	if (child == 0)
	{
		close(fds[0]);
		EnterDisplay(runFolder);
		// The desktop's pointer waits in the screen's corner, off the program's window (in a window the cursor
		// follows it): only the scenario's input moves the cursor.
		(void)SendX("mousemove 0 0");
		PlayerPipe = fds[1];
		std::thread player(
			[&]
			{
				CTestPlayer hands;
				hands.input = input;
				// The program is up once its main loop draws: under the sanitizers on a loaded machine its start
				// took over a minute.
				const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
				while (GetFrameCount() < 5 && !ProgramEnded && std::chrono::steady_clock::now() < end)
				{
					std::this_thread::sleep_for(std::chrono::milliseconds(20));
				}
				if (GetFrameCount() < 5)
				{
					hands.Fail("the program drew no frames");
				}
				else
				{
					scenario(hands);
					if (screen)
					{
						SScreen shot;
						(void)hands.WaitFrames(2);
						if (!ReadVirtualScreen(shot))
						{
							hands.Fail("the screen could not be read");
						}
						else
						{
							std::string pixels =
								"screen " + std::to_string(shot.width) + " " + std::to_string(shot.height) + "\n";
							pixels.append(reinterpret_cast<const char*>(shot.pixels.data()), shot.pixels.size() * 4);
							hands.findings = pixels + hands.findings;
						}
					}
				}
				// A scenario that left the program running ends it as an interrupt (Ctrl+C) does.
				if (!ProgramEnded)
				{
					SDL_Event quit = {};
					quit.type = SDL_QUIT;
					PushEvent(quit);
				}
				const std::string& out = hands.findings;
				(void)!write(PlayerPipe, out.data(), out.size());
			});
		std::vector<std::string> words = {"orvale"};
		words.insert(words.end(), arguments.begin(), arguments.end());
		std::vector<const char*> argv;
		for (size_t i = 1; i < words.size(); ++i)
		{
			argv.push_back(words[i].c_str());
		}
		const int code = RunGameProgram(static_cast<int>(argv.size()), argv.data());
		ProgramEnded = true;
		player.join();
		const std::string exit = "\nexit " + std::to_string(code) + "\n";
		(void)!write(PlayerPipe, exit.data(), exit.size());
		close(PlayerPipe);
		LeaveChild();
	}
	close(fds[1]);
	bool ended = false;
	// A bound for a program that hangs: a run under the sanitizers on a loaded machine took over five minutes.
	std::string out = ReadChild(fds[0], child, 900.0, &ended);
	if (!ended)
	{
		return "the program did not end within 900 seconds\n" + out;
	}
	if (out.rfind("screen ", 0) == 0 && screen)
	{
		const size_t line = out.find('\n');
		const std::vector<std::string> size = Words(out.substr(0, line));
		screen->width = std::atoi(size[1].c_str());
		screen->height = std::atoi(size[2].c_str());
		const size_t count = static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height);
		screen->pixels.resize(count);
		std::memcpy(screen->pixels.data(), out.data() + line + 1, count * 4);
		out.erase(0, line + 1 + count * 4);
	}
	const size_t exitAt = out.rfind("\nexit ");
	if (exitAt == std::string::npos)
	{
		return out + "the program ended without its exit line (a crash?)";
	}
	const i32 code = std::atoi(out.c_str() + exitAt + 6);
	out.erase(exitAt);
	if (code != 0)
	{
		out += "the program exited with " + std::to_string(code) + "\n";
	}
	return out;
}

/** The local player's objects whose middle lies in the main view, away from the interface's windows by @p margin. */
std::vector<SShownObject> OwnObjectsInView(CTestPlayer& player, const char* kind, i32 margin)
{
	const i32 local = player.LocalPlayer();
	const std::vector<SShownWindow> windows = player.Windows();
	std::vector<SShownObject> found;
	for (const SShownObject& o : player.Objects())
	{
		if (o.player != local || (kind && o.kind != kind))
		{
			continue;
		}
		bool clear =
			o.screenX >= margin && o.screenY >= margin && o.screenX < 1024 - margin && o.screenY < 768 - margin;
		for (const SShownWindow& w : windows)
		{
			clear = clear && !(o.screenX >= w.left - margin && o.screenX < w.right + margin &&
							   o.screenY >= w.top - margin && o.screenY < w.bottom + margin);
		}
		if (clear)
		{
			found.push_back(o);
		}
	}
	return found;
}

/** The game menu's item @p id, or one with window -1. */
SShownControl MenuItem(CTestPlayer& player, i32 id)
{
	for (const SShownControl& item : player.MenuItems())
	{
		if (item.id == id)
		{
			return item;
		}
	}
	return SShownControl();
}

/** Opens the game menu by a click on its bar and chooses command @p id by a click; false when it is not there. */
bool ChooseGameMenuItem(CTestPlayer& player, i32 id)
{
	const std::vector<SShownControl> bar = player.MenuItems();
	if (bar.empty())
	{
		player.Fail("the top bar shows no game menu:\n" + player.Query("Query.Windows"));
		return false;
	}
	const SShownControl& root = bar.front();
	(void)player.MoveTo((root.left + root.right) / 2, (root.top + root.bottom) / 2);
	player.Click(1);
	if (!player.WaitFor([&] { return MenuItem(player, id).window == -2; }, 5))
	{
		player.Fail("the game menu did not open with its item " + std::to_string(id) + ":\n" +
					player.Query("Query.Windows"));
		return false;
	}
	const SShownControl item = MenuItem(player, id);
	(void)player.MoveTo((item.left + item.right) / 2, (item.top + item.bottom) / 2);
	player.Click(1);
	return true;
}

bool MakeADesign(CTestPlayer& player, const std::string& name)
{
	// The designer's controls: the first slot radio (the chassis; the weapon slot of a tank is the third), the first
	// choice, the design's name, the button that adds the design to the list and the close button.
	constexpr i32 firstRadio = 0x6800;
	constexpr i32 firstChoice = 0x6880;
	constexpr i32 nameBox = 0x6025;
	constexpr i32 addButton = 0x6028;
	constexpr i32 closeButton = 0x6029;
	const auto shown = [&](i32 id) { return player.Control(id).window >= 0; };
	player.PressKey(SDL_SCANCODE_F1);
	if (!player.WaitFor([&] { return shown(firstChoice); }, 10))
	{
		player.Fail("the designer offers no chassis:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.WaitFrames(5);
	bool complete = false;
	for (i32 chassis = 0; chassis < 8 && !complete && shown(firstChoice + chassis); ++chassis)
	{
		(void)player.ClickControl(firstRadio);
		(void)player.WaitFrames(2);
		(void)player.ClickControl(firstChoice + chassis);
		if (!player.WaitFor([&] { return shown(firstRadio + 2); }, 2))
		{
			continue;
		}
		(void)player.ClickControl(firstRadio + 2);
		(void)player.WaitFrames(2);
		(void)player.ClickControl(firstChoice);
		complete = player.WaitFor([&] { return shown(addButton); }, 2);
	}
	if (!complete)
	{
		player.Fail("no chassis and weapon made a complete design:\n" + player.Query("Query.Windows"));
		return false;
	}
	(void)player.ClickControl(nameBox);
	// To the name's end, as many backspaces as the proposed name has letters, and the new name, typed in one go.
	std::vector<i32> keys{SDL_SCANCODE_END};
	keys.insert(keys.end(), player.Control(nameBox).text.size() + 1, SDL_SCANCODE_BACKSPACE);
	for (const char letter : name)
	{
		keys.push_back(SDL_SCANCODE_A + (letter - 'a'));
	}
	player.PressKeys(keys);
	(void)player.WaitFrames(2);
	(void)player.ClickControl(addButton);
	const auto designed = [&]
	{
		std::istringstream in(player.Query("Query.Player"));
		for (std::string line; std::getline(in, line);)
		{
			if (line.rfind("design ", 0) == 0 && line.size() > name.size() &&
				line.compare(line.size() - name.size() - 1, name.size() + 1, " " + name) == 0)
			{
				return true;
			}
		}
		return false;
	};
	const bool made = player.WaitFor(designed, 10);
	if (!made)
	{
		player.Fail("the player has no design \"" + name + "\":\n" + player.Query("Query.Player") +
					player.Query("Query.Windows"));
	}
	(void)player.ClickControl(closeButton);
	return made;
}
