#include "platform/WindowSdl.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <SDL.h>

namespace
{
/**
 * The X library's answer to a connection that broke (the display server ended or went away). The library's own
 * answer is exit(), which runs the program's shutdown on whichever thread noticed, while the game thread and the
 * mixer still run: that can wait for ever. Nothing can be drawn or read any more, so the program ends here, at once;
 * files being written are still temporary files then, so nothing that was saved before is damaged, and the system
 * releases the instance lock.
 */
int OnDisplayConnectionLost(Display*)
{
	static const char text[] = "orvale: the connection to the display was lost; the game ends\n";
	(void)!write(STDERR_FILENO, text, sizeof text - 1);
	_exit(1);
}
} // namespace

void WatchDisplayConnection()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	if (driver != nullptr && std::strcmp(driver, "x11") == 0)
	{
		XSetIOErrorHandler(&OnDisplayConnectionLost);
	}
}
