/*
 * Both calls first check that SDL's video system is started, then turn SDL's own results into the
 * 1 or 0 callers expect.
 */
#include "platform/Clipboard.h"

#include <SDL.h>

i32 PutClipboardText(const char* text)
{
	if (!SDL_WasInit(SDL_INIT_VIDEO))
	{
		return 0;
	}
	return SDL_SetClipboardText(text ? text : "") == 0 ? 1 : 0;
}

i32 GetClipboardText(std::string& out)
{
	out.clear();
	if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
	{
		return 0;
	}
	char* text = SDL_GetClipboardText();
	if (!text)
	{
		return 0;
	}
	out = text;
	SDL_free(text);
	return out.empty() ? 0 : 1;
}
