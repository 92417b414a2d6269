#include "platform/Window.h"

#include "platform/InputSdl.h"
#include "platform/WindowSdl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>

class CWindow
{
public:
	SDL_Window* sdl = nullptr;
	std::string title;
	bool openGl = false;
	bool fullScreen = false;
};

namespace
{
bool StartVideo()
{
	// A window's close button is a request the program answers (SetWindowCloseHandler), not the end of it.
	SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
	{
		return false;
	}
	WatchDisplayConnection();
	return true;
}

// The off-screen video driver draws OpenGL into a surface of fixed size made with the window; a new size needs a
// new window.
bool SurfaceFollowsWindowSize()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	return driver == nullptr || std::strcmp(driver, "offscreen") != 0;
}

// Whether a message box can be shown. Before video is started (the installation check runs first of all) the
// answer comes from the environment: SDL shows a message box without being initialised.
bool HasDisplay()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	const bool started = driver != nullptr;
	if (!started)
	{
		driver = SDL_getenv("SDL_VIDEODRIVER");
	}
	if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
	{
		return false;
	}
	return started || SDL_getenv("DISPLAY") != nullptr || SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}
} // namespace

WindowHandle CreateMainWindow(const char* title, i32 clientWidth, i32 clientHeight)
{
	if (!StartVideo())
	{
		return nullptr;
	}
	SDL_Window* sdl = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
									   clientWidth, clientHeight, 0);
	if (sdl == nullptr)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return nullptr;
	}
	CWindow* window = new CWindow;
	window->sdl = sdl;
	window->title = title != nullptr ? title : "";
	return window;
}

void DestroyMainWindow(WindowHandle window)
{
	if (window == nullptr)
	{
		return;
	}
	if (window->sdl != nullptr)
	{
		SDL_DestroyWindow(window->sdl);
	}
	delete window;
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool HoldVideoSystem(bool hold)
{
	if (!hold)
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		return true;
	}
	return StartVideo();
}

SDL_Window* GetSdlWindow(WindowHandle window)
{
	return window != nullptr ? window->sdl : nullptr;
}

bool IsOpenGlWindow(WindowHandle window)
{
	return window != nullptr && window->openGl;
}

bool RebuildSdlWindow(WindowHandle window, bool openGl)
{
	if (window == nullptr)
	{
		return false;
	}
	int x = SDL_WINDOWPOS_UNDEFINED;
	int y = SDL_WINDOWPOS_UNDEFINED;
	int w = 640;
	int h = 480;
	Uint32 flags = openGl ? SDL_WINDOW_OPENGL : 0;
	if (window->sdl != nullptr)
	{
		SDL_GetWindowPosition(window->sdl, &x, &y);
		SDL_GetWindowSize(window->sdl, &w, &h);
		flags |= SDL_GetWindowFlags(window->sdl) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS);
	}
	SDL_Window* sdl = SDL_CreateWindow(window->title.c_str(), x, y, w, h, flags);
	if (sdl == nullptr)
	{
		return false;
	}
	if (window->sdl != nullptr)
	{
		SDL_DestroyWindow(window->sdl);
	}
	window->sdl = sdl;
	window->openGl = openGl;
	GlWindowRebuilt(window);
	return true;
}

void GetWindowClientSize(WindowHandle window, i32* width, i32* height)
{
	int w = 0;
	int h = 0;
	if (window != nullptr && window->sdl != nullptr)
	{
		SDL_GetWindowSize(window->sdl, &w, &h);
	}
	if (width != nullptr)
	{
		*width = w;
	}
	if (height != nullptr)
	{
		*height = h;
	}
}

i32 SetWindowClientSize(WindowHandle window, i32 width, i32 height)
{
	if (window == nullptr || window->sdl == nullptr || width <= 0 || height <= 0)
	{
		return 0;
	}
	SDL_SetWindowSize(window->sdl, width, height);
	if (window->openGl && !SurfaceFollowsWindowSize())
	{
		if (!RebuildSdlWindow(window, true))
		{
			return 0;
		}
	}
	int w = 0;
	int h = 0;
	SDL_GetWindowSize(window->sdl, &w, &h);
	if (w != width || h != height)
	{
		return 0;
	}
	// A framed window opens in the middle of the screen: the window manager placed the first, smaller window, and
	// the game's size kept at that corner ran off a screen not much larger than the game.
	if (!window->fullScreen && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_BORDERLESS) == 0)
	{
		SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
	}
	return 1;
}

i32 GetScreenSize(i32* width, i32* height)
{
	*width = 0;
	*height = 0;
	const char* driver = SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : nullptr;
	// The off-screen and dummy drivers make up a display that no one sees.
	if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
	{
		return 0;
	}
	SDL_DisplayMode mode;
	if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
	{
		return 0;
	}
	*width = mode.w;
	*height = mode.h;
	return 1;
}

namespace
{
/** Full screen where the display keeps its mode: the window without frame, centred on the screen. */
i32 ShowBorderlessAtScreenCentre(WindowHandle window, i32 width, i32 height)
{
	i32 screenWidth = 0;
	i32 screenHeight = 0;
	if (GetScreenSize(&screenWidth, &screenHeight) == 0 || width > screenWidth || height > screenHeight)
	{
		return 0;
	}
	SDL_SetWindowBordered(window->sdl, SDL_FALSE);
	if (SetWindowClientSize(window, width, height) == 0)
	{
		return 0;
	}
	SDL_SetWindowPosition(window->sdl, (screenWidth - width) / 2, (screenHeight - height) / 2);
	SDL_RaiseWindow(window->sdl);
	return 1;
}
} // namespace

i32 SetWindowFullScreen(WindowHandle window, i32 width, i32 height, i32 bitsPerPixel)
{
	if (window == nullptr || window->sdl == nullptr)
	{
		return 0;
	}
	SDL_DisplayMode wanted = {};
	wanted.w = width;
	wanted.h = height;
	wanted.format = bitsPerPixel <= 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
	SDL_DisplayMode closest = {};
	const int display = SDL_GetWindowDisplayIndex(window->sdl);
	if (display < 0)
	{
		return 0;
	}
	if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr || closest.w != width || closest.h != height)
	{
		return ShowBorderlessAtScreenCentre(window, width, height);
	}
	if (SDL_SetWindowDisplayMode(window->sdl, &closest) != 0)
	{
		return 0;
	}
	SDL_SetWindowSize(window->sdl, width, height);
	if (SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) != 0)
	{
		return 0;
	}
	window->fullScreen = true;
	return 1;
}

bool IsDisplayModeSwitched(WindowHandle window)
{
	return window != nullptr && window->fullScreen;
}

void SetWindowWindowed(WindowHandle window, i32 x, i32 y, i32 width, i32 height)
{
	if (window == nullptr || window->sdl == nullptr)
	{
		return;
	}
	if (window->fullScreen)
	{
		SDL_SetWindowFullscreen(window->sdl, 0);
		window->fullScreen = false;
	}
	SDL_SetWindowBordered(window->sdl, SDL_TRUE);
	SDL_SetWindowTitle(window->sdl, window->title.c_str());
	if (SetWindowClientSize(window, width, height) == 0)
	{
		return;
	}
	SDL_SetWindowPosition(window->sdl, x, y);
}

i32 IsGammaRampAvailable(WindowHandle window)
{
	if (window == nullptr || window->sdl == nullptr)
	{
		return 0;
	}
	// Reading a ramp succeeds even where none can be set (the video system then makes one up): the test is giving
	// the display its own ramp back.
	Uint16 ramp[3][256];
	if (SDL_GetWindowGammaRamp(window->sdl, ramp[0], ramp[1], ramp[2]) != 0)
	{
		return 0;
	}
	return SDL_SetWindowGammaRamp(window->sdl, ramp[0], ramp[1], ramp[2]) == 0 ? 1 : 0;
}

i32 SetWindowGammaRamp(WindowHandle window, const u16* ramp)
{
	if (window == nullptr || window->sdl == nullptr || ramp == nullptr)
	{
		return 0;
	}
	return SDL_SetWindowGammaRamp(window->sdl, ramp, ramp + 256, ramp + 512) == 0 ? 1 : 0;
}

void ShowMouseCursor(i32 show)
{
	if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
	{
		(void)SDL_ShowCursor(show != 0 ? SDL_ENABLE : SDL_DISABLE);
	}
}

i32 IsMouseCursorShown()
{
	return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? 1 : 0;
}

i32 IsWindowActive(WindowHandle window)
{
	if (window == nullptr || window->sdl == nullptr)
	{
		return 0;
	}
	return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0 ? 1 : 0;
}

void BringWindowToFront(WindowHandle window)
{
	if (window != nullptr && window->sdl != nullptr)
	{
		SDL_RaiseWindow(window->sdl);
	}
}

i32 ShowMessageBox(WindowHandle owner, const char* text, const char* caption, u32 flags)
{
	(void)flags;
	const char* shownText = text != nullptr ? text : "";
	const char* shownCaption = caption != nullptr ? caption : "";
	if (HasDisplay() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, shownCaption, shownText,
												 owner != nullptr ? owner->sdl : nullptr) == 0)
	{
		return MessageBoxResultOk;
	}
	std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
	return MessageBoxResultOk;
}

namespace
{
void (*ActivationHandler)(i32 active) = nullptr;
void (*CloseHandler)() = nullptr;
} // namespace

void SetWindowActivationHandler(void (*handler)(i32 active))
{
	ActivationHandler = handler;
}

void SetWindowCloseHandler(void (*handler)())
{
	CloseHandler = handler;
}

i32 PumpWindowEvents()
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
	{
		return 0;
	}
	i32 quit = 0;
	SDL_Event event;
	while (SDL_PollEvent(&event) != 0)
	{
		// One reader of the queue: input goes on to the input layer's buffers in queue order; the focus goes to the
		// activation handler; the window's other events (shown, moved) need nothing more than SDL's own bookkeeping.
		if (IsInputEvent(event))
		{
			TakeInputEvent(event);
		}
		else if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
												   event.window.event == SDL_WINDOWEVENT_FOCUS_LOST))
		{
			if (ActivationHandler)
			{
				ActivationHandler(event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0);
			}
		}
		else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
		{
			if (CloseHandler)
			{
				CloseHandler();
			}
			else
			{
				quit = 1;
			}
		}
		else if (event.type == SDL_QUIT)
		{
			quit = 1;
		}
	}
	return quit;
}
