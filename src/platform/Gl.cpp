#include "platform/Gl.h"

#include "platform/WindowSdl.h"

#include <dlfcn.h>

#include <SDL.h>

#define ORVALE_GL_DEFINE(name, result, params) result(*name) params = nullptr;
ORVALE_GL_FUNCTIONS(ORVALE_GL_DEFINE)
#undef ORVALE_GL_DEFINE

#define ORVALE_GL_ENTRY(name, result, params) {#name, reinterpret_cast<void**>(&name)},
const CGlEntryPoint GlEntryPoints[] = {ORVALE_GL_FUNCTIONS(ORVALE_GL_ENTRY)};
#undef ORVALE_GL_ENTRY
const i32 GlEntryPointCount = sizeof(GlEntryPoints) / sizeof(GlEntryPoints[0]);

class CGlContext
{
public:
	SDL_GLContext sdl = nullptr;
	WindowHandle window = nullptr;
};

namespace
{
// The pixel formats the layer offers: what an SDL OpenGL window can be asked for. All are drawn by the system's
// OpenGL driver, so none is reported as a generic (unaccelerated) format.
struct CFormat
{
	u8 colorBits;
	u8 red, green, blue, alpha;
	u8 depth, stencil;
};
constexpr CFormat Formats[] = {
	{16, 5, 6, 5, 0, 16, 0},
	{24, 8, 8, 8, 0, 24, 0},
	{32, 8, 8, 8, 8, 24, 8},
};
constexpr i32 FormatCount = sizeof(Formats) / sizeof(Formats[0]);

WindowHandle CurrentWindow = nullptr;
GlContext CurrentContext = nullptr;

void Describe(const CFormat& f, CPixelFormatDescriptor& d)
{
	d = CPixelFormatDescriptor{};
	d.Size = sizeof(CPixelFormatDescriptor);
	d.Version = 1;
	d.Flags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
	d.PixelType = PFD_TYPE_RGBA;
	d.ColorBits = f.colorBits;
	d.RedBits = f.red;
	d.GreenBits = f.green;
	d.BlueBits = f.blue;
	d.AlphaBits = f.alpha;
	d.BlueShift = 0;
	d.GreenShift = f.blue;
	d.RedShift = static_cast<u8>(f.blue + f.green);
	d.AlphaShift = static_cast<u8>(f.alpha != 0 ? f.red + f.green + f.blue : 0);
	d.DepthBits = f.depth;
	d.StencilBits = f.stencil;
}

// OpenGL is to be had when SDL can load the system's OpenGL library for its windows.
bool OpenGlAvailable()
{
	static int state = -1;
	if (state < 0)
	{
		state = SDL_GL_LoadLibrary(nullptr) == 0 ? 1 : 0;
		if (state == 1)
		{
			SDL_GL_UnloadLibrary();
		}
	}
	return state == 1;
}
} // namespace

GlLibrary GlLoadLibrary(const char* name)
{
	if (name == nullptr)
	{
		return nullptr;
	}
	return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* GlGetProcAddress(GlLibrary library, const char* name)
{
	// Look the name up in the library's own exports: unlike the context's address query, this answers null for a
	// name the library does not have.
	if (library == nullptr || name == nullptr)
	{
		return nullptr;
	}
	return dlsym(library, name);
}

void GlFreeLibrary(GlLibrary library)
{
	if (library != nullptr)
	{
		dlclose(library);
	}
}

void GlClearEntryPoints()
{
	for (i32 i = 0; i < GlEntryPointCount; ++i)
	{
		*GlEntryPoints[i].Address = nullptr;
	}
}

i32 GlDescribePixelFormat(WindowHandle window, i32 index, u32 size, CPixelFormatDescriptor* out)
{
	if (window == nullptr || !OpenGlAvailable() || index < 1 || index > FormatCount)
	{
		return 0;
	}
	if (out != nullptr && size >= sizeof(CPixelFormatDescriptor))
	{
		Describe(Formats[index - 1], *out);
	}
	return FormatCount;
}

i32 GlChoosePixelFormat(WindowHandle window, const CPixelFormatDescriptor* request)
{
	if (window == nullptr || request == nullptr || !OpenGlAvailable())
	{
		return 0;
	}
	const u32 needed = request->Flags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER);
	for (i32 i = 0; i < FormatCount; ++i)
	{
		CPixelFormatDescriptor d;
		Describe(Formats[i], d);
		if ((d.Flags & needed) == needed && d.PixelType == request->PixelType && d.ColorBits >= request->ColorBits &&
			d.DepthBits >= request->DepthBits)
		{
			return i + 1;
		}
	}
	return 0;
}

i32 GlSetPixelFormat(WindowHandle window, i32 index, const CPixelFormatDescriptor* descriptor)
{
	(void)descriptor;
	if (window == nullptr || index < 1 || index > FormatCount || !OpenGlAvailable())
	{
		return 0;
	}
	const CFormat& f = Formats[index - 1];
	SDL_GL_ResetAttributes();
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.red);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.green);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blue);
	SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alpha);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depth);
	SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencil);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
	// The system picks a window's visual when the window is made, so a new format needs a new window.
	return RebuildSdlWindow(window, true) ? 1 : 0;
}

GlContext GlCreateContext(WindowHandle window)
{
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return nullptr;
	}
	SDL_GLContext sdl = SDL_GL_CreateContext(GetSdlWindow(window));
	if (sdl == nullptr)
	{
		return nullptr;
	}
	// Creating a context makes it current; the caller does that itself.
	SDL_GL_MakeCurrent(CurrentWindow != nullptr ? GetSdlWindow(CurrentWindow) : nullptr,
					   CurrentContext != nullptr ? CurrentContext->sdl : nullptr);
	CGlContext* context = new CGlContext;
	context->sdl = sdl;
	context->window = window;
	return context;
}

i32 GlMakeCurrent(WindowHandle window, GlContext context)
{
	if (context == nullptr)
	{
		SDL_GL_MakeCurrent(nullptr, nullptr);
		CurrentWindow = nullptr;
		CurrentContext = nullptr;
		return 1;
	}
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return 0;
	}
	if (SDL_GL_MakeCurrent(GetSdlWindow(window), context->sdl) != 0)
	{
		return 0;
	}
	CurrentWindow = window;
	CurrentContext = context;
	return 1;
}

i32 GlDeleteContext(GlContext context)
{
	if (context == nullptr)
	{
		return 0;
	}
	if (context == CurrentContext)
	{
		GlMakeCurrent(nullptr, nullptr);
	}
	SDL_GL_DeleteContext(context->sdl);
	delete context;
	return 1;
}

void GlWindowRebuilt(WindowHandle window)
{
	if (window != nullptr && window == CurrentWindow && CurrentContext != nullptr)
	{
		if (!IsOpenGlWindow(window) || SDL_GL_MakeCurrent(GetSdlWindow(window), CurrentContext->sdl) != 0)
		{
			SDL_GL_MakeCurrent(nullptr, nullptr);
			CurrentWindow = nullptr;
			CurrentContext = nullptr;
		}
	}
}

WindowHandle GlGetCurrentWindow()
{
	return CurrentWindow;
}

i32 GlSwapBuffers(WindowHandle window)
{
	if (window == nullptr || !IsOpenGlWindow(window))
	{
		return 0;
	}
	SDL_GL_SwapWindow(GetSdlWindow(window));
	return 1;
}
