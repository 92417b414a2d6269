#include "platform/HiddenWindow.h"

#include "platform/WindowSdl.h"

#include <SDL.h>

WindowHandle CreateHiddenWindow(const char* title, i32 clientWidth, i32 clientHeight)
{
	// The window takes no part in the program's events: a termination signal must end the program as usual rather
	// than become a quit event that nobody reads.
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	WindowHandle window = CreateMainWindow(title, clientWidth, clientHeight);
	if (window != nullptr && GetSdlWindow(window) != nullptr)
	{
		SDL_HideWindow(GetSdlWindow(window));
	}
	return window;
}
